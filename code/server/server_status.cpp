/*
 * Turns the server's live state into positioned text lines and draws them on a throttled redraw.
 * server_DrawStatus drives the path: a due check, the load figure, server_StatusLines into the
 * shared srvstat_State, then the scene with the lines first and the overlays over them. Building
 * is kept apart from drawing: the two line builders fill a caller's array through SstBuilder and
 * touch no device, and sst_Draw alone puts such an array on the screen. The console words only
 * flip flags in srvstat_State, which the next redraw reads.
 */
#include "server/server_status.h"

#include "engine/text.h"
#include "gfx/draw2d.h"
#include "gfx/font.h"
#include "gfx/ghw.h"
#include "net/dplay.h"
#include "net/msg.h"
#include "net/net.h"
#include "server/server.h"
#include "server/server_gamestate.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "server/server_win.h"
#include "server/stats.h"
#include "server/team_stats.h"
#include "wire/team_colour.h"
#include "world/game_type.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

SrvstatState srvstat_State;

// The hooks are copied out first because the assignment puts the whole state back to its defaults,
// hooks included. It also clears `started`, so the next server_StatusDue call is due at once.
void srvstat_Reset() {
    const SrvstatHooks hooks = srvstat_State.hooks;
    srvstat_State = SrvstatState{};
    srvstat_State.hooks = hooks;
}

namespace {

constexpr uint32_t kSstWhite = 0xFFFFFFFF;
constexpr uint32_t kSstGrey = 0xFF6F6F6F;
constexpr uint32_t kSstGreen = 0xFF00FF00;
// Rows are 28 units apart from y 48, so row 17 of a column sits at 48 + 28 * 16 = 496, just above
// the message list that the overlays place at 512.
constexpr int32_t kSstColumnLines = 17;

uint32_t sst_TeamColour(int32_t team) { return team == 0 ? kSstGreen : mp_TeamColour(team, kSstWhite); }

// Appends lines to an array the caller owns. Once `capacity` is reached further lines are dropped
// without an error, so `count` never passes the array's end and what is added last is lost first.
struct SstBuilder {
    StatusLine* out;
    int32_t capacity;
    int32_t count = 0;
    StatusLine* add(int32_t x, int32_t y, uint32_t colour, uint32_t flags) {
        if (count >= capacity) return nullptr;
        StatusLine* l = &out[count++];
        *l = StatusLine{};
        l->x = x;
        l->y = y;
        l->colour = colour;
        l->flags = flags;
        return l;
    }
    // A line cut at the line's size (the bank's texts have no fixed length).
    void line(int32_t x, int32_t y, uint32_t colour, uint32_t flags, const char* format, ...) {
        // The slot is claimed before the text is formatted, so a null here means the array is full
        // and the arguments are never read. vsnprintf cuts the text at 95 characters and its
        // terminator.
        StatusLine* l = add(x, y, colour, flags);
        if (!l) return;
        va_list args;
        va_start(args, format);
        std::vsnprintf(l->text, sizeof l->text, format, args);
        va_end(args);
    }
};

const char* sst_Text(const char* key) { return text_Get("Server", key); }

// Adds one line on whichever path it takes, so the grid position of a slot does not depend on the
// slots before it.
void sst_Slot(SstBuilder& b, int32_t slot, int32_t x, int32_t y) {
    const ServerPlayerTable* t = server_State.table;
    if (!t || slot >= t->count) {
        b.line(x, y, kSstWhite, 0, "%s", "");
        return;
    }
    const ServerPlayer* p = &t->players[slot];
    if (!p->inUse) {
        b.line(x, y, kSstWhite, 0, "#%02ld %s", long(slot), sst_Text("STRSRV01"));
        return;
    }
    // Team colours are kept for players in the game; a record in any other state, such as one
    // still joining, is grey.
    const uint32_t colour = p->state == SPS_IN_GAME ? sst_TeamColour(p->team) : kSstGrey;
    if (srvstat_State.trafficMode) {  // the bytes of the last second each way, and the silence
        const NetCounters& c = p->connection.counters;
        if (p->secondsSinceLastPacket > 1)
            b.line(x, y, colour, 0, "#%02ld %5i %3i (%i)", long(slot), c.lastSentBytes, c.lastReceivedBytes,
                   p->secondsSinceLastPacket);
        else b.line(x, y, colour, 0, "#%02ld %5i %3i", long(slot), c.lastSentBytes, c.lastReceivedBytes);
        return;
    }
    char text[96];
    // snprintf returns the length the full text would have had, not what it stored, so `at` can
    // pass the buffer's end. Each append therefore tests `at` first: with `at` at 100, the size 96
    // - 100 would wrap to a huge unsigned value.
    int at = std::snprintf(text, sizeof text, "#%02ld %s:%s", long(slot), server_ClassName(p->charClass), p->name);
    // Robots and the host's own record have no network link, so silence and ping would mean
    // nothing for them.
    if (!p->robot && !p->hostOwn) {
        if (p->secondsSinceLastPacket > 1 && at < int(sizeof text))
            at += std::snprintf(text + at, sizeof text - size_t(at), " (%ld)", long(p->secondsSinceLastPacket));
        if (p->lastPing && at < int(sizeof text))
            std::snprintf(text + at, sizeof text - size_t(at), " [%ld%s]", long(p->lastPing),
                          text_GetOr("Server", "MS", "!ms"));
    }
    b.line(x, y, colour, 0, "%s", text);
}

void sst_TeamPanel(SstBuilder& b, int32_t type) {
    if (type != GAMETYPE_TEAM_DEATHMATCH && type != GAMETYPE_CAPTURE_THE_FLAG && type != GAMETYPE_TEAM_KING_OF_THE_HILL)
        return;
    const SrvwinState& w = srvwin_State;
    b.line(800, 100, kSstWhite, 0, "%s", sst_Text("STRSRV04"));
    b.line(800, 130, kSstWhite, 0, "  %2i %s", w.teamWins[2], sst_Text("STRSRV05"));
    b.line(800, 160, kSstWhite, 0, "  %2i %s", w.teamWins[1], sst_Text("STRSRV06"));
    // What is left after both teams' wins are the missions neither won: 7 played with 3 and 2 wins
    // shows 2.
    b.line(800, 190, kSstWhite, 0, "  %2i %s", w.missionsPlayed - w.teamWins[1] - w.teamWins[2], sst_Text("STRSRV07"));
    b.line(800, 230, kSstWhite, 0, "%s", sst_Text("STRSRV08"));
    // Team 2 comes before team 1, the same order as the wins above. `keys` runs parallel to this
    // array, so the two must be reordered together.
    const int32_t teams[2] = {2, 1};
    const char* keys[2] = {"STRSRV05", "STRSRV06"};
    for (int32_t i = 0; i < 2; ++i) {
        const PlayerStats* s = server_TeamStats(teams[i]);
        const int32_t y = 260 + 30 * i;
        if (type == GAMETYPE_TEAM_KING_OF_THE_HILL) {
            // Shown as minutes and seconds: 125 becomes 2:05.
            const int32_t seconds = srvwin_State.holdSeconds[teams[i]];  // the seconds the team held its zone
            b.line(800, y, kSstWhite, 0, "  %2i:%02i %s", seconds / 60, seconds % 60, sst_Text(keys[i]));
        } else {
            // Which statistics word counts as the score depends on the game type; a team without a
            // statistics record shows 0.
            b.line(800, y, kSstWhite, 0, "  %2i %s", s ? s->word(type == GAMETYPE_TEAM_DEATHMATCH ? 27 : 8) : 0,
                   sst_Text(keys[i]));
        }
    }
}

}  // namespace

const char* server_ClassName(int32_t charClass) {
    static char name[32];
    // Classes 9 to 12 repeat the keys of 5 to 8, so both ranges show the same names. Index 0 is
    // only a filler, since the range test below already sends 0 to "?".
    static constexpr const char* kKeys[] = {"?",      "Brannoch", "Ranger", "Tenth", "SAS",    "Cqb",   "Medic",
                                            "Vudavo", "Gunner",   "Cqb",    "Medic", "Vudavo", "Gunner"};
    const char* key = charClass >= 1 && charClass <= 12 ? kKeys[charClass] : "?";
    std::snprintf(name, sizeof name, "%s", text_Get("ServerCTA", key));
    return name;
}

const char* server_StatusGameType(int32_t gameType) {
    static constexpr const char* kWords[] = {"DM",  "TDM", "COOP", "TKOTH", "KOTH",
                                             "S&D", "A&D", "CTF",  "FBALL", "FMAT"};
    return gameType >= 0 && gameType < 10 ? kWords[gameType] : "UNK";
}

// Time runs at 62 frames a second, so a minute is 3720 frames and an hour 223200. For 230000
// frames the parts are 1, 61 % 60 = 1 and 3709 % 60 = 49, giving "1:01:49".
void server_StatusClock(char* out, int32_t capacity, int32_t frames) {
    std::snprintf(out, static_cast<size_t>(capacity), "%i:%02i:%02i", frames / 223200, frames / 3720 % 60,
                  frames / 62 % 60);
}

// A true result uses up the interval, so ask once per redraw: a second call in the same tick
// returns false.
bool server_StatusDue(uint32_t now) {
    SrvstatState& s = srvstat_State;
    if (!s.started) {
        s.started = 1;
        s.lastRedraw = now - 1000u;
    }
    // The unsigned difference stays right when the millisecond tick wraps: from 0xFFFFFFF0 to 0x10
    // it is 32, which is not yet due.
    if (now - s.lastRedraw < uint32_t(kStatusRedrawMs)) return false;
    s.lastRedraw = now;
    return true;
}

int32_t server_StatusLines(StatusLine* out, int32_t capacity) {
    SstBuilder b{out, capacity};
    const ServerState& server = server_State;
    const int32_t count = server.table ? server.table->count : 0;
    // Slots 1 .. count: the host's own record 0 is not listed; the slot at the count is an empty line.
    for (int32_t slot = 1; slot <= count && count > 1; ++slot) {
        // Columns fill downwards: slot 17 is the last row of the first column, and slot 18 gives k
        // = 1, j = 0, so it starts the second at x 250, y 48.
        const int32_t k = (slot - 1) / kSstColumnLines, j = (slot - 1) % kSstColumnLines;
        sst_Slot(b, slot, 10 + 240 * k, 48 + 28 * j);
    }
    const int32_t type = server.settings.gameType;
    const SrvstatState& s = srvstat_State;
    if (server.settings.connectionType == 1)
        b.line(512, 10, kSstWhite, GFONT_CENTER, "%s %s [%s] (%i)%s", sst_Text("STRSRV02"), s.serverName,
               server_StatusGameType(type), server.appId, server.gameClosed ? " (LOCKED!)" : "");
    else
        b.line(512, 10, kSstWhite, GFONT_CENTER, "%s %s [%s]", sst_Text("STRSRV03"), s.serverName,
               server_StatusGameType(type));
    sst_TeamPanel(b, type);
    if (server.settings.connectionType == 1) {
        int port = 0;
        net_GetLocalPort(&port);
        b.line(10, 10, kSstWhite, 0, "%s 0x%04x", sst_Text("STRSRV09"), unsigned(port));
    }
    // A game without a time limit, or a remaining time below zero, shows no clock.
    if (srvwin_State.limits.timeLimited && srvwin_State.limits.timeRemaining >= 0) {
        char clock[32];
        server_StatusClock(clock, sizeof clock, srvwin_State.limits.timeRemaining);
        b.line(1000, 10, kSstWhite, GFONT_RIGHT, "%s", clock);
    }
    if (s.framesLastSecond > 60) b.line(16, 704, kSstWhite, 0, "%s 63+", sst_Text("STRSRV10"));
    else b.line(16, 704, kSstWhite, 0, "%s %i", sst_Text("STRSRV10"), s.framesLastSecond);
    b.line(200, 704, kSstWhite, 0, "%s %i%%", sst_Text("STRSRV17"), s.busyPercent);
    const int32_t delay = server_GetStartDelay();
    b.line(320, 704, kSstWhite, 0, "%s %i:%02i ", sst_Text("STRSRV24"), delay / 60, delay % 60);
    b.line(512, 704, kSstWhite, 0, "%s %i", sst_Text("STRSRV11"), net_State.playersAdded);
    // Robots are counted here too; only the host's own record is left out.
    int32_t others = 0;
    for (const ServerPlayer* p = server.table ? server.table->inUse.first : nullptr; p; p = p->next)
        if (!p->hostOwn) ++others;
    b.line(700, 704, kSstWhite, 0, "%s %i", sst_Text("STRSRV25"), others);
    int sent = 0, received = 0;
    dplay_MessageCounts(&sent, &received);
    b.line(16, 736, kSstWhite, 0, "%s %i", sst_Text("STRSRV12"), sent);
    b.line(200, 736, kSstWhite, 0, "%s %i", sst_Text("STRSRV13"), received);
    // The dot runs right and back over 32 steps: step 0 is at 700, step 15 at 775, step 16 turns
    // at 780, and step 31 is at 705, next to the start again.
    const int32_t step = s.spinner;
    b.line(step <= 15 ? 700 + 5 * step : 860 - 5 * step, 736, kSstWhite, 0, "%s", ".");
    return b.count;
}

int32_t server_StatusCommand(const char* line) {
    char buffer[64];
    char* words[2] = {};
    // Room for two words is given so that a line with a second word can be told from a single one
    // and refused.
    if (!line || net_SplitArgs(line, buffer, sizeof buffer, words, 2) != 1) return 0;
    int32_t* toggle = strcasecmp(words[0], "TRAFFIC") == 0     ? &srvstat_State.trafficMode
                      : strcasecmp(words[0], "TEAMSTATS") == 0 ? &srvstat_State.teamStatsOn
                                                               : nullptr;
    if (!toggle) return 0;
    *toggle ^= 1;
    return 1;
}

int32_t server_TeamStatsLines(StatusLine* out, int32_t capacity) {
    SstBuilder b{out, capacity};
    const ServerPlayerTable* t = server_State.table;
    const int32_t type = server_State.settings.gameType;
    b.line(512, 110, kSstWhite, GFONT_CENTER, "%s", sst_Text("STRSRV23"));
    // Unlike the status lines this page starts at slot 0, so the host's own record is listed. The
    // limit of 64 fills four columns of 16; slot 17 lands at x 330, y 210.
    for (int32_t i = 0; t && i < 64 && i < t->count; ++i) {
        const ServerPlayer* p = &t->players[i];
        const int32_t x = 130 + 200 * (i / 16), y = 180 + 30 * (i % 16);
        if (!p->inUse) {
            b.line(x, y, kSstWhite, 0, "%s", "--");
            continue;
        }
        // In free-for-all games each player has a team of its own, so team colours would group
        // nobody and the lines stay white.
        const bool plain = gametype_IsFreeForAll(type);
        const uint32_t colour = plain ? kSstWhite : sst_TeamColour(p->team);
        if (type == GAMETYPE_DEATHMATCH || type == GAMETYPE_TEAM_DEATHMATCH)
            b.line(x, y, colour, 0, "%2i %3i %s", i, p->stats.word(27), p->name);
        else if (type == GAMETYPE_TEAM_KING_OF_THE_HILL || type == GAMETYPE_KING_OF_THE_HILL)
            b.line(x, y, colour, 0, "%2i %2i:%02i %s", i, p->stats.word(STATS_ZONE_SECONDS) / 60,
                   p->stats.word(STATS_ZONE_SECONDS) % 60, p->name);
        else if (type >= GAMETYPE_CAPTURE_THE_FLAG && type <= GAMETYPE_FLAGMATCH)
            b.line(x, y, colour, 0, "%2i %2i %s", i, p->stats.word(8), p->name);
        else b.line(x, y, colour, 0, "%2i %2i %s", i, 0, p->name);
    }
    return b.count;
}

namespace {

// The lines in the 2D drawing's regular text font, on the virtual 1024 x 768 screen.
void sst_Draw(const StatusLine* lines, int32_t count) {
    const FontHandle* font = &font_State.shared[FONT_TEXT];
    for (int32_t i = 0; i < count; ++i) {
        const StatusLine& l = lines[i];
        // Centring is tested first, so a line carrying both flags is centred.
        if (l.flags & GFONT_CENTER) font_DrawCenterV(font, l.x, l.y, l.text, l.colour, FONT_FLAG_NOTAGS);
        else if (l.flags & GFONT_RIGHT) font_DrawRightV(font, l.x, l.y, l.text, l.colour, FONT_FLAG_NOTAGS);
        else font_DrawLeftV(font, l.x, l.y, l.text, l.colour, FONT_FLAG_NOTAGS);
    }
}

}  // namespace

void server_DrawTeamStats() {
    // The page needs at most 65 lines, the heading and 64 slots, so 80 is enough; raise it along
    // with the slot limit in server_TeamStatsLines.
    static StatusLine lines[80];
    const SrvstatHooks& h = srvstat_State.hooks;
    if (h.drawBox) h.drawBox(100, 100, 924, 668, sst_Text("STRSRV23"), 255);
    sst_Draw(lines, server_TeamStatsLines(lines, 80));
}

// The order of the calls is the stacking order, with the quit prompt above the other pages. A page
// that is asked for through a hook needs both its question hook and its drawing hook, and its bit
// is set only when it was really drawn: messages and team statistics together give 3.
int32_t server_DrawStatusOverlays() {
    SrvstatState& s = srvstat_State;
    const SrvstatHooks& h = s.hooks;
    int32_t drawn = 0;
    if (h.drawMessageList) h.drawMessageList(10, 512, 600), drawn |= kStatusOverlayMessages;
    if (s.teamStatsOn) server_DrawTeamStats(), drawn |= kStatusOverlayTeamStats;
    if (srvwin_State.gameOver && server_State.settings.gameType != GAMETYPE_COOP && h.drawEndGame)
        h.drawEndGame(), drawn |= kStatusOverlayEndGame;
    if (h.overlayPageOn && h.overlayPageOn() && h.drawOverlayPage) h.drawOverlayPage(), drawn |= kStatusOverlayPage;
    if (h.inputActive && h.inputActive() && h.drawInputLine) h.drawInputLine(50, 480), drawn |= kStatusOverlayInput;
    if (h.quitAsked && h.quitAsked() && h.drawQuitPrompt) h.drawQuitPrompt(), drawn |= kStatusOverlayQuit;
    // Called on each pass and not reported in the bits.
    msg_DrawNetCounters();
    return s.overlaysDrawn = drawn;
}

void server_StatusNoteFrames(int32_t framesLastSecond) { srvstat_State.framesLastSecond = framesLastSecond; }

void server_StatusTakeBusy() {
    SrvstatState& s = srvstat_State;
    // Without the hook the last percentage simply stays.
    if (!s.hooks.takeBusyMs) return;
    const int32_t busy = s.hooks.takeBusyMs();
    s.busyPercent = (busy < 0 ? 0 : busy > 1000 ? 1000 : busy) / 10;
}

void server_DrawStatus() {
    SrvstatState& s = srvstat_State;
    // The device is checked first, so while it is unavailable the short circuit leaves the redraw
    // time untouched, and the first call after it returns can draw at once.
    if (ghw_CheckDevice() != 0 || !server_StatusDue(msg_Now())) return;
    ++s.redraws;
    // Taken before the lines are built, because server_StatusLines prints the percentage.
    server_StatusTakeBusy();
    s.lineCount = server_StatusLines(s.lines, kStatusMaxLines);
    // Wraps at 32 to match the dot's path in server_StatusLines; a larger range would send the dot
    // on past its starting point.
    s.spinner = (s.spinner + 1) % 32;
    // The lines and the spinner have already been updated here, so a scene that fails to begin
    // loses only the picture. Nothing is ended or presented for it.
    if (ghw_BeginScene() != 0) return;
    ghw_SetClearColor(0);
    ghw_SetClearDepth(0.0f);
    ghw_Clear(nullptr, 3);
    sst_Draw(s.lines, s.lineCount);
    server_DrawStatusOverlays();
    ghw_EndScene();
    if (s.hooks.present) s.hooks.present();
    else ghw_Present();
}
