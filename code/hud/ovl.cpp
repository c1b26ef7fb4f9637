// The overlay state and its small changes: mission start and end, message lines, the end texts,
// the save-slot lines and the page cursor.
#include "hud/ovl.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "character/cmdact.h"
#include "character/console.h"
#include "client/gameover.h"
#include "engine/text.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/font.h"
#include "hud/hud.h"
#include "hud/hud_draw.h"
#include "hud/keyhelp.h"
#include "hud/ovl_local.h"
#include "mission/mission.h"
#include "mission/mission_controls.h"
#include "mission/savecheck.h"
#include "net/netmode.h"
#include "platform/platform.h"
#include "world/game_type.h"
#include "world/world_state.h"

// Holds the single overlay state record and the functions that change it without drawing.
// ovl_InitMission clears what belongs to one game; after that ovl_Draw calls ovl_FollowGameOver on
// each frame, which picks the score layout and then starts the statistics file. Message, end-text
// and save-slot functions turn mission data into bounded text, with the slot check and the clock
// replaceable through the state's hooks. The page cursor here depends on the page starts that the
// briefing window stores while drawing. The table helpers at the end clamp what the game-over
// table claims before it is used as a count or index.
OverlayState ovl_State;

void ovl_Reset() { ovl_State = OverlayState{}; }

namespace {

// Copies a text from outside (it may come from the server) cut to the buffer; the kept length with
// the end.
int32_t ovlCopyBounded(char* out, const char* text) {
    // Stopping at 1023 leaves room for the end in a 1024-byte buffer: a 2000-character text
    // returns 1024, a null text stores an empty string and returns 1.
    const size_t n = text ? strnlen(text, size_t(kOvlTextSize - 1)) : 0;
    if (n) std::memcpy(out, text, n);
    out[n] = 0;
    return int32_t(n) + 1;
}

// The profile is ignored, so the default check finds the same save for any profile.
int32_t ovlDefaultCheckSlot(int32_t, int32_t slot, SaveHeader* header) {
    char name[64];
    save_MakeSlotName(slot, name, sizeof name);
    return world_CheckSaveFile(name, header);
}

}  // namespace

// ---- helpers shared by the overlay files ----

const char* ovlText(const char* key, const char* fallback) { return text_GetOr("Overlays", key, fallback); }

const FontHandle* ovlTextFont() { return &font_State.shared[FONT_TEXT]; }
const FontHandle* ovlMediumFont() { return &font_State.shared[FONT_DISPLAY]; }
const FontHandle* ovlLargeFont() { return &font_State.shared[FONT_DISPLAY_LARGE]; }

uint32_t ovlMilliseconds() {
    return ovl_State.hooks.milliseconds ? ovl_State.hooks.milliseconds() : uint32_t(plat_Milliseconds());
}

bool ovlTeamGame(int32_t gameType) { return gametype_IsTeamVersus(gameType); }

const char* ovlTeamName(int32_t team) {
    static const char* const keys[5] = {"strcli19", "strcli05", "strcli06", "strcli17", "strcli18"};
    // A team outside 0..4 gets the "strcli01" text instead of reading past the five keys.
    return text_Get("client", team >= 0 && team < 5 ? keys[team] : "strcli01");
}

// ---- mission start and end ----

void ovl_InitMission() {
    OverlayState& s = ovl_State;
    s.coopName[0] = 0;
    const char* mission = mission_State.missionFile;
    if (mission_State.gameType == GAMETYPE_COOP && strnlen(mission, sizeof mission_State.missionFile) >= 6) {
        // Reads two digits from the file name; the length test of 6 keeps index 5 inside the name.
        // "c03m07" gives 3 and 7, so the key is STR_VC03M07. A pair that is not two digits counts
        // as 0.
        auto digits = [&](int32_t at) {
            const char a = mission[at], b = mission[at + 1];
            return (a >= '0' && a <= '9' && b >= '0' && b <= '9') ? (a - '0') * 10 + (b - '0') : 0;
        };
        char key[32];
        std::snprintf(key, sizeof key, "STR_VC%02iM%02i", digits(1), digits(4));
        std::snprintf(s.coopName, sizeof s.coopName, "%s", text_GetMission("Mission Names", key));
    }
    // Cursor and page starts are cleared together, because starts left from another briefing would
    // let the cursor step to pages this one does not have.
    s.pageCursor = 0;
    std::memset(s.pageStarts, 0, sizeof s.pageStarts);
    s.endMessage[0] = s.endReason[0] = 0;
    cmdact_ShutPages();
    s.scorePage = s.firstPage = s.lastPage = 0;
    s.advanced = s.forceSmall = 0;
    // With these back at 0 the next game-over table is laid out afresh and its statistics can be
    // written once more.
    s.tableSeen = s.statsSeen = s.statsWritten = 0;
    // A colour choice outside 0..5 falls back to the first entry.
    const int32_t choice = cmdact_State.colourChoice;
    s.hintColour = kOvlHintColours[choice >= 0 && choice < 6 ? choice : 0];
    // The help pages list the bindings the session starts with.
    keyhelp_BuildPages();
}

int32_t ovl_FollowGameOver() {
    OverlayState& s = ovl_State;
    const GameOverTable* t = ovlTable();
    if (!t) return -1;
    // ovl_SetScoreLayout notes what it laid out, so a layout the caller made is kept.
    if (!s.tableSeen || (t->statsReceived && !s.statsSeen)) ovl_SetScoreLayout();
    // Either setting is enough. Until the write has been tried this is tested again on each call,
    // so turning the setting on at the end page still produces the file.
    if (!t->statsReceived || !(ovl_SaveScores || cmdact_State.saveScores) || s.statsWritten) return -1;
    // Set before the write, so a failed write is not tried again on the next frame.
    s.statsWritten = 1;
    return ovl_WriteStatsFile();
}

void ovl_FreeMission() {
    // The overlays hold no pictures of their own: the boxes and fonts belong to the mission.
    ovl_State.columnCount = 0;
}

// ---- message lines and end texts ----

void ovl_ShowMessage(const char* text) {
    if (!text || !text[0]) return;
    console_AddMessage(text, 0xFFFFFFFFu, kOvlMessageTicks);
}

int32_t ovl_ShowNewObjective(int32_t index, int32_t isWin, int32_t show) {
    // Positions 1..8 of the win list (header bytes 188..195) and of the lose list (196..203).
    if (!show || index < 1 || index > 8) return 0;
    // The header byte is the number of the text, not the position: a win byte of 7 looks up
    // STRWINDIRECTIVE007.
    const uint8_t number = world_State.missionHeader.raw[(isWin ? 187 : 195) + index];
    char key[40];
    std::snprintf(key, sizeof key, isWin ? "STRWINDIRECTIVE%03i" : "STRLOSEDIRECTIVE%03i", int(number));
    const char* directive = text_GetMission(isWin ? "WinConditions" : "LoseConditions", key);
    // Tested before the first line is added, so the "new objective" heading never appears without
    // its directive.
    if (std::strlen(directive) < 2) return 0;
    console_AddMessage(text_GetMission("Misc", "STRMISC_NEWOBJECTIVE"), 0xFFFFFFFFu, kOvlMessageTicks);
    console_AddMessage(directive, 0xFFFFFFFFu, kOvlMessageTicks);
    return 1;
}

int32_t ovl_SetEndMessage(const char* text, int32_t won) {
    ovl_State.won = won;
    return ovlCopyBounded(ovl_State.endMessage, text);
}

int32_t ovl_SetEndReason(const char* text) { return ovlCopyBounded(ovl_State.endReason, text); }

// ---- save slots ----

int32_t ovl_CountSavedGames() {
    const int32_t slots = mission_State.savesAllowed;
    if (slots <= 0) return 0;
    auto check = ovl_State.hooks.checkSlot ? ovl_State.hooks.checkSlot : ovlDefaultCheckSlot;
    int32_t n = 0;
    for (int32_t slot = 1; slot <= slots && slot <= 9; ++slot) {
        SaveHeader header{};
        // Counts readable saves in slots 1 to 9 at most; gaps are allowed, so the result is not
        // the highest used slot.
        if (check(0, slot, &header)) ++n;
    }
    return n;
}

void ovl_FormatSlotLine(char* out, int32_t size, int32_t slot, const char* name, int32_t ticks) {
    if (!out || size <= 0) return;
    // Negative times show as 0:00:00. For example 230702 ticks are 223200 + 2 * 3720 + 62, which
    // prints 1:02:01.
    const int32_t t = ticks < 0 ? 0 : ticks;
    const int32_t hours = t / kOvlTicksPerHour;
    const int32_t minutes = (t % kOvlTicksPerHour) / kOvlTicksPerMinute;
    const int32_t seconds = (t % kOvlTicksPerMinute) / kOvlTicksPerSecond;
    constexpr const char* kDefault = "%i. %s  %i:%02i:%02i";
    // "dsddd" names the argument types in the order passed; it must change together with the
    // default format and the arguments.
    text_FormatData(out, size, ovlText("VIRAVIV_SLOTINFO", kDefault), "dsddd", kDefault, slot, name ? name : "", hours,
                    minutes, seconds);
}

int32_t ovl_FormatSlotInfo(int32_t profile, int32_t slot, char* out, int32_t size) {
    if (!out || size <= 0) return 0;
    out[0] = 0;
    auto check = ovl_State.hooks.checkSlot ? ovl_State.hooks.checkSlot : ovlDefaultCheckSlot;
    SaveHeader header{};
    if (!check(profile, slot, &header)) return 1;
    // The title may fill its header field without an end, so the copy has one byte more and is
    // ended here.
    char title[sizeof header.title + 1];
    const size_t n = strnlen(header.title, sizeof header.title);
    std::memcpy(title, header.title, n);
    title[n] = 0;
    ovl_FormatSlotLine(out, size, slot, title, header.playTicks);
    return 1;
}

int32_t ovl_GetSlotInfo(int32_t slot, char* out, int32_t size) { return ovl_FormatSlotInfo(0, slot, out, size); }

// ---- page cursor ----

void ovl_MovePageCursor(int32_t step) {
    OverlayState& s = ovl_State;
    if (step == 0) {
        s.pageCursor = 0;
        std::memset(s.pageStarts, 0, sizeof s.pageStarts);
        return;
    }
    if (server_IsNetworked()) {
        // The remainder of a negative number is negative in C++, hence the second step: from page
        // 0 back by 1 gives (-1 + 4) % 4 = 3.
        s.pageCursor = ((s.pageCursor + step) % 4 + 4) % 4;
        return;
    }
    // A start of 0 means no known next page. ovlDrawBriefing stores that start while drawing the
    // current page, so a page has to be drawn before the cursor can move past it.
    if (step == 1 && s.pageCursor < kOvlPages - 1 && s.pageStarts[s.pageCursor + 1] != 0) ++s.pageCursor;
    else if (step == -1 && s.pageCursor > 0) --s.pageCursor;
}

// ---- score page range ----

void ovl_SetScoreLayout() {
    OverlayState& s = ovl_State;
    const GameOverTable* t = ovlTable();
    const int32_t players = t ? ovlPlayers(t) : 0;
    s.tableSeen = t ? 1 : 0;
    s.statsSeen = t && t->statsReceived ? 1 : 0;
    s.firstPage = 0;
    if (ovlTeamGame(mission_State.gameType)) {
        // Team games open on page 2, but firstPage stays 0, so stepping back still reaches pages 0
        // and 1.
        s.scorePage = 2;
        s.lastPage = players > 32 ? 4 : 3;
    } else {
        s.scorePage = 0;
        // Seventeen players fit a page here: 17 need page 0 alone, 18 to 34 add page 1 and 35 or
        // more add page 2.
        s.lastPage = players <= 17 ? 0 : players <= 34 ? 1 : 2;
    }
}

void ovl_ChangeScorePage(int32_t step) {
    OverlayState& s = ovl_State;
    s.scorePage += step;
    // Overshooting lands on the opposite end whatever the step size: with a last page of 3, a step
    // of 1 from 3 goes to 0.
    if (s.scorePage < s.firstPage) s.scorePage = s.lastPage;
    else if (s.scorePage > s.lastPage) s.scorePage = s.firstPage;
}

void ovl_ToggleAdvancedStats() { ovl_State.advanced ^= 1; }

// ---- the game-over table, checked ----

const GameOverTable* ovlTable() { return client_GetGameOverTable(); }

int32_t ovlPlayers(const GameOverTable* t) {
    // A null table or negative count gives 0 and a large count is cut to the array size, so loops
    // up to this result stay inside players.
    return !t || t->playerCount < 0 ? 0 : t->playerCount > kGameOverPlayers ? kGameOverPlayers : t->playerCount;
}

int32_t ovlFields(const GameOverTable* t) {
    return !t || t->fieldCount < 0 ? 0 : t->fieldCount > kGameOverFields ? kGameOverFields : t->fieldCount;
}

void ovlName(const GameOverTable* t, int32_t row, char* out, int32_t size) {
    if (size <= 0) return;
    out[0] = 0;
    if (!t || row < 0 || row >= ovlPlayers(t)) return;
    const char* name = t->players[row].name;
    // The name may fill its field without an end, so the search is bounded by the field first and
    // the copy then by the caller's buffer.
    size_t n = strnlen(name, sizeof t->players[row].name);
    if (n > size_t(size - 1)) n = size_t(size - 1);
    std::memcpy(out, name, n);
    out[n] = 0;
}
