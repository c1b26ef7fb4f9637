// The status display of a dedicated server: instead of the world, the player slots with their
// class, name, team colour and link state, a header naming the server and the game, a team panel
// in team games, a status bar and a spinner, at most four times a second. server_StatusLines builds
// the lines (text, place, colour, alignment); server_DrawStatus (server/server_gamestate.h) puts them
// on the virtual screen in the 2D drawing's regular text font.
#pragma once

#include <cstdint>

struct StatusLine {
    char text[96];
    int32_t x, y;
    uint32_t colour;
    uint32_t flags;  // GFONT_CENTER, GFONT_RIGHT, or 0 for left-aligned
};

constexpr int32_t kStatusMaxLines = 128;

// What the status screen draws over its lines and how it shows the frame: the HUD's overlays and
// the mission's presentation live above this layer, so the program installs them. A missing hook
// draws nothing; a missing present hook presents through the device.
struct SrvstatHooks {
    void (*drawMessageList)(int32_t x, int32_t y, int32_t width) = nullptr;
    void (*drawEndGame)() = nullptr;
    int32_t (*overlayPageOn)() = nullptr;
    void (*drawOverlayPage)() = nullptr;
    int32_t (*inputActive)() = nullptr;
    void (*drawInputLine)(int32_t x, int32_t y) = nullptr;
    int32_t (*quitAsked)() = nullptr;
    void (*drawQuitPrompt)() = nullptr;
    void (*drawBox)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption, int32_t alpha) = nullptr;
    void (*present)() = nullptr;
    // The main loop's busy milliseconds since the last call (the status bar's load figure).
    int32_t (*takeBusyMs)() = nullptr;
};

// The overlays the last redraw drew (bits), for tools and tests.
enum : int32_t {
    kStatusOverlayMessages = 1,
    kStatusOverlayTeamStats = 2,
    kStatusOverlayEndGame = 4,
    kStatusOverlayPage = 8,
    kStatusOverlayInput = 16,
    kStatusOverlayQuit = 32,
};
constexpr int32_t kStatusRedrawMs = 250;

struct SrvstatState {
    uint32_t lastRedraw = 0;
    int32_t started = 0;      // the first call sets lastRedraw to now - 1000
    int32_t spinner = 0;      // 0..31
    int32_t trafficMode = 0;  // the player lines show traffic figures instead of names
    int32_t teamStatsOn = 0;  // the team-statistics page is drawn over the lines
    int32_t framesLastSecond = 0;
    int32_t busyPercent = 0;
    char serverName[32] = {};
    StatusLine lines[kStatusMaxLines] = {};
    int32_t lineCount = 0;
    int32_t redraws = 0;
    int32_t overlaysDrawn = 0;
    SrvstatHooks hooks;
};
extern SrvstatState srvstat_State;
// Back to the start state; the installed hooks stay.
void srvstat_Reset();

// The text of section "ServerCTA" for the character class (one static buffer until the next call).
const char* server_ClassName(int32_t charClass);
// The display's game-type word ("UNK" for an unknown type).
const char* server_StatusGameType(int32_t gameType);
// Builds the display's lines; their count (at most capacity).
int32_t server_StatusLines(StatusLine* out, int32_t capacity);
// The status bar's figures: the frames the mission drew in its last second (noted once a second),
// and the loop's busy share of a second, taken from the loop at every redraw (at most 1000 ms).
void server_StatusNoteFrames(int32_t framesLastSecond);
void server_StatusTakeBusy();
// The clock text of a time-limit countdown in frames ("%i:%02i:%02i").
void server_StatusClock(char* out, int32_t capacity, int32_t frames);
// Whether a call at `now` redraws (250 ms since the last redraw); notes the tick when it does.
bool server_StatusDue(uint32_t now);
// The team-statistics page's lines; their count.
int32_t server_TeamStatsLines(StatusLine* out, int32_t capacity);
// The operator's console words of the display, one word alone on the line (any letter case):
// "TRAFFIC" switches the player lines between names and traffic figures, "TEAMSTATS" the
// team-statistics page on and off. 1 when the line was one of them, else 0 (nothing changed).
int32_t server_StatusCommand(const char* line);
void server_DrawTeamStats();
// The pages over the status lines, in their order, each while it is asked for (the hooks above);
// the bits of those drawn.
int32_t server_DrawStatusOverlays();
