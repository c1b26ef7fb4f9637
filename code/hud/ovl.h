// The overlay windows in front of a running mission: quit prompt with the load-slot list, score
// page, briefing and server information, objectives, recent messages, emotes, pause, connection
// lost, start delay, armory hint, zone and status meters, the text-entry line and the end-of-game
// pages with their statistics file. The command handler sets the window flags (cmdact_State); this
// module reads them and draws on the 1024 x 768 canvas.
//
// Everything that comes from the server (end texts, names, the game-over table) is bounded here:
// texts are cut to their buffers, every count and index of the table is checked before use, and
// data-supplied formats go through text_FormatData.
#pragma once

#include <cstdint>
#include <string>

#include "hud/hud_controls.h"

struct Canvas2D;
struct GameOverTable;
struct SaveHeader;

constexpr int32_t kOvlTextSize = 1024;    // the end message and end reason
constexpr int32_t kOvlPages = 10;         // briefing page starts
constexpr int32_t kOvlColumns = 24;       // the name column and up to 23 fields
constexpr int32_t kOvlDrawnMax = 512;     // draw records kept per frame while recording
constexpr int32_t kOvlStatusRed = 2240;   // status meter ticks that are still green
constexpr int32_t kOvlStatusFull = 2880;  // status meter ticks of an empty bar
constexpr int32_t kOvlMessageTicks = 930;
constexpr int32_t kOvlTicksPerHour = 223200, kOvlTicksPerMinute = 3720, kOvlTicksPerSecond = 62;
constexpr int32_t kOvlStatsFileLimit = 999;  // "Stats%03ld.txt" numbers 0..998 are written
constexpr uint32_t kOvlEndGameWaitMs = 6000;

// One column of the score table (canvas units).
struct OvlColumn {
    char title[64];
    int32_t left, centre, width;
    int32_t field;  // index into the table's field list
};

struct OvlLocalTime {
    int32_t year, month, day, hour, minute, second;
};

// What the overlays reach outside the HUD and the clocks the tests inject. Null entries use the
// defaults: the loadout screen closed, the local clock, the platform's millisecond clock,
// save_MakeSlotName with world_CheckSaveFile.
struct OverlayHooks {
    int32_t (*loadoutOpen)();
    void (*localTime)(OvlLocalTime* out);
    uint32_t (*milliseconds)();
    int32_t (*checkSlot)(int32_t profile, int32_t slot, SaveHeader* header);
};

// A draw the overlays made (kept while recording, for tests and the headless tools).
enum : int32_t { OVL_DRAWN_BOX = 1, OVL_DRAWN_TEXT = 2, OVL_DRAWN_LINE = 3, OVL_DRAWN_BAR = 4 };
struct FontHandle;
struct OvlDrawn {
    int32_t kind;
    const FontHandle* font;  // a text's font
    int32_t x1, y1, x2, y2;  // a text's anchor is (x1, y1); x2 its alignment (0 left, 1 centre, 2 right)
    uint32_t colour;
    char text[96];
};

// The hint colours of the mission start, by the text colour choice (0..5) of the colour command.
constexpr uint32_t kOvlHintColours[6] = {0xFFFFFFFFu, 0xFFFF8080u, 0xFF80FF80u, 0xFF8080FFu, 0xFFFFFF80u, 0xFF80FFFFu};

struct OverlayState {
    int32_t pageCursor = 0;  // briefing page (single play) or server information page (networked)
    int32_t pageStarts[kOvlPages] = {};
    int32_t won = 0;
    char endMessage[kOvlTextSize] = {};
    char endReason[kOvlTextSize] = {};
    char coopName[64] = {};
    // Score pages.
    int32_t scorePage = 0, firstPage = 0, lastPage = 0;
    int32_t advanced = 0, forceSmall = 0;
    int32_t tableLeft = 0, tableRight = 0, columnCount = 0, nameWidth = 0;
    OvlColumn columns[kOvlColumns] = {};
    int32_t statsCounter = 0;  // the statistics file number to try next; lives for the whole run
    // What the overlay has seen of this game's end: the table, the statistics, the automatic write.
    int32_t tableSeen = 0, statsSeen = 0, statsWritten = 0;
    // The overlay palette (the mission start sets it).
    uint32_t textColour = 0x0000FF00u, promptColour = 0xFF00FF00u, alertColour = 0xFFFF0101u;
    uint32_t hintColour = 0xFFFFFF00u;
    OverlayHooks hooks = {};
    // Draw records.
    int32_t recording = 0;
    int32_t drawnCount = 0, drawnTotal = 0;
    OvlDrawn drawn[kOvlDrawnMax] = {};
};
extern OverlayState ovl_State;
// The start state (the statistics file counter back to 0 too).
void ovl_Reset();

// ---- windows and message lines ----
// Mission start: the co-op name, the page and window state, the hint colour, the game's end unseen.
void ovl_InitMission();
// Follows the game-over table: the score layout when the table and again when the statistics
// arrive, and then, with the "Save Scores" setting on, the statistics file once a game. The file
// number written, else -1.
int32_t ovl_FollowGameOver();
void ovl_FreeMission();
void ovl_Draw(Canvas2D* canvas);
// The message with colour -1 for 930 ticks; nothing for a null or empty text.
void ovl_ShowMessage(const char* text);
// The "new objective" line and the directive of win (isWin 1) or lose list position `index`; 1 when
// lines were added.
int32_t ovl_ShowNewObjective(int32_t index, int32_t isWin, int32_t show);
// Copies at most 1023 characters and the end; the length kept, the end included.
int32_t ovl_SetEndMessage(const char* text, int32_t won);
int32_t ovl_SetEndReason(const char* text);
int32_t ovl_CountSavedGames();
// The slot info line of a readable save, else an empty text; 0 for a null output, else 1.
int32_t ovl_FormatSlotInfo(int32_t profile, int32_t slot, char* out, int32_t size);
int32_t ovl_GetSlotInfo(int32_t slot, char* out, int32_t size);
// The line itself: "VIRAVIV_SLOTINFO" with slot, name, hours, minutes and seconds of `ticks`.
void ovl_FormatSlotLine(char* out, int32_t size, int32_t slot, const char* name, int32_t ticks);
void ovl_DrawQuitPrompt(Canvas2D* canvas);
void ovl_DrawInputLine(Canvas2D* canvas, int32_t x, int32_t y);
void ovl_DrawMessageLines(Canvas2D* canvas, int32_t x, int32_t unused, int32_t y);
void ovl_DrawRecentMessages(Canvas2D* canvas);
// The deepest king-of-the-hill zone around the local player in percent; -1 when none qualifies.
int32_t ovl_ZoneDepth();

// ---- score pages, server information, statistics file ----
void ovl_SetScoreLayout();
void ovl_LayoutScoreColumns(int32_t left, int32_t right);
void ovl_DrawScoreHeader(int32_t y, uint32_t colour);
void ovl_DrawPlayerRow(int32_t player, int32_t y, uint32_t colour);
void ovl_DrawTeamRow(int32_t team, int32_t y, uint32_t colour);
void ovl_DrawEndGame();
void ovl_DrawServerInfo();
// The server information text of a page 0..3 (lines end "\r\n").
void ovl_BuildServerInfo(int32_t page, std::string* out);
const char* ovl_GetGameTypeName(int32_t gameType);
struct GameInfoLimit;
void ovl_FormatWinCondition(char* out, int32_t size, const GameInfoLimit* entry);
// A value of a field kind: on screen (forFile false) or in the statistics file.
void ovl_FormatFieldValue(char* out, int32_t size, int32_t kind, int32_t value, bool forFile);
// The row colour of a team (the overlay text colour for others) and the pulse of the local row.
uint32_t ovl_TeamColour(int32_t team);
uint32_t ovl_PulseRow(uint32_t colour, int32_t frameCounter);
// The statistics file's text of a table (CR LF lines).
void ovl_FormatStatsText(const GameOverTable* table, int32_t gameType, const OvlLocalTime& time, std::string* out);
