/*
 * Puts the game's global state into the condition where one named overlay window shows, then reads
 * back what a frame drew and undoes the setup. overlayShot_Begin borrows banks and fonts that are
 * not loaded yet, installs fixed save-slot and clock hooks and sets the flags of the window. The
 * caller draws a frame, may ask overlayShot_Misfits for texts that overrun their boxes, and ends
 * with overlayShot_End. g_overlayShot carries the ownership flags and the saved network mode from
 * Begin to End, and holds the one end-of-game table that the windows and the statistics text
 * share.
 */
#include "overlay_shot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cine_writer.h"
#include "gameover_writer.h"
#include "pfx_scene.h"
#include "sample_objectives.h"
#include "textbank_writer.h"
#include "write_bytes.h"

#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/console.h"
#include "client/gameover.h"
#include "engine/mem.h"
#include "engine/text.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "hud/keyhelp.h"
#include "hud/ovl.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/savecheck.h"
#include "server/game_info.h"
#include "server/score.h"
#include "server/server.h"

namespace fixtures {

namespace {

// What Begin has to hand over to End. An own flag is set when Begin did the loading itself, so
// that End leaves alone what the caller had loaded before.
struct OverlayShotRun {
    bool ownBanks = false;
    bool ownMissionBank = false;
    bool ownFonts = false;
    GameOverTable table{};
    NetModeState netmode{};
};
OverlayShotRun g_overlayShot;

// Answers for slots 1 and 2 only; 0 marks the others as empty. 3720 is 62 * 60 and 223200 is 60 *
// 3720, so at 62 ticks a second the play times come to 12:05 and 1:03:00.
int32_t overlayShotSaves(int32_t, int32_t slot, SaveHeader* header) {
    if (slot != 1 && slot != 2) return 0;
    std::snprintf(header->title, sizeof header->title, slot == 1 ? "Before the bridge" : "Village taken");
    header->playTicks = slot == 1 ? 3720 * 12 + 62 * 5 : 223200 + 3720 * 3;
    return 1;
}

void overlayShotTime(OvlLocalTime* out) { *out = OvlLocalTime{2026, 12, 15, 9, 5, 7}; }
// A constant clock, so that anything timed by this hook looks the same in each run.
uint32_t overlayShotClock() { return 60000; }

// The folder's banks, loose or from its "resource.pff" (mounted when the loose file is missing).
TextBank* overlayShotBank(const char* name, int32_t id) {
    if (TextBank* bank = text_LoadBank(name, id)) return bank;
    return pfxScene_MountPack(".") ? text_LoadBank(name, id) : nullptr;
}

void overlayShotFillInfo() {
    GameInfo& info = gameinfo_State;
    info.valid = 1;
    std::snprintf(info.gameName, sizeof info.gameName, "Sample Server");
    std::snprintf(info.mission, sizeof info.mission, "Sample Mission");
    info.gameType = 1;
    info.maxPlayers = 16;
    info.points[3] = 10;
    info.points[4] = -5;
    // Must match the number of limits entries filled below it.
    info.limitCount = 1;
    info.limits[0] = GameInfoLimit{1, 25};
}

}  // namespace

std::vector<TextBankSection> overlayShot_MissionTextSections(const std::string& briefing) {
    std::vector<TextBankSection> sections = {{"info",
                                              {{"title", "Sample Mission"},
                                               {"briefing", briefing},
                                               {"briefing2", "Keep your squad together and watch the tree line."}}},
                                             {"CineText", sampleCineTexts()}};
    for (TextBankSection& t : sampleObjectiveTexts(sampleObjectives(), sampleMustNots()))
        sections.push_back(std::move(t));
    return sections;
}

bool overlayShot_AddMissionTexts(const std::string& folder) {
    const std::string briefing =
        "An enemy squad holds the crossing east of your start. Reach the crossing and defeat the squad "
        "holding it. A friendly patrol works the same ground: keep your fire off it.";
    return writeTextBank(folder + "/sample.bin", overlayShot_MissionTextSections(briefing));
}

// Exact, case-sensitive match. Keep the list in step with the branches of overlayShot_Begin, which
// opens no window for a name it doesn't know.
bool overlayShot_Known(const std::string& n) {
    for (const char* k : {"quit", "score", "briefing", "objectives", "recent", "emotes", "pause", "help", "legend",
                          "endgame", "endstats", "serverinfo"})
        if (n == k) return true;
    return false;
}

// Rebuilds the shared table on each call, so a reference from an earlier call, or from
// overlayShotEndTable, then shows this content too.
const GameOverTable& overlayShot_Table() {
    GameOverBuild b;
    b.players = 4;
    b.fields = 5;
    buildGameOverTable(b, &g_overlayShot.table);
    return g_overlayShot.table;
}

namespace {

// The end-of-game window's table: the columns the program's default score table gives a team
// deathmatch, so that the pages show the titles a played game shows.
const GameOverTable& overlayShotEndTable() {
    ScoreRule rules[kScoreRuleCount] = {};
    score_BuildTable(rules);
    const ScoreRule* rule = score_GetRule(rules, 1);
    GameOverBuild b;
    b.players = 6;
    // Without a rule the field count is 0, which also keeps the loop below from touching the null
    // rule. Columns beyond kGameOverFields are dropped.
    b.fields = rule ? std::min(rule->columnCount, kGameOverFields) : 0;
    buildGameOverTable(b, &g_overlayShot.table);
    for (int32_t f = 0; f < b.fields; ++f)
        g_overlayShot.table.fields[f] = GameOverField{rule->columns[f].field, rule->columns[f].shown};
    return g_overlayShot.table;
}

}  // namespace

// Works without overlayShot_Begin: a game bank already loaded is used and kept, otherwise one is
// borrowed for the formatting. The text is a string of its own, so the bank can go before the file
// is written. The result tells only whether the write worked.
bool overlayShot_WriteStats(const std::string& path) {
    const bool ownBank = !text_State.gameBank;
    if (ownBank) text_State.gameBank = overlayShotBank("gametext.bin", 4096);
    std::string text;
    OvlLocalTime time{};
    overlayShotTime(&time);
    ovl_FormatStatsText(&overlayShot_Table(), 1, time, &text);
    if (ownBank) {
        mem_Free(text_State.gameBank);
        text_State.gameBank = nullptr;
    }
    return writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

void overlayShot_Begin(const std::string& name, int32_t page) {
    OverlayShotRun& r = g_overlayShot;
    // The game bank stands for both banks: if it is loaded, the key help bank is not looked at.
    // Pair each Begin with one End, since a second Begin would find the borrowed bank, clear this
    // flag and leave the bank loaded.
    r.ownBanks = !text_State.gameBank;
    if (r.ownBanks) {
        text_State.gameBank = overlayShotBank("gametext.bin", 4096);
        text_State.keyHelpBank = overlayShotBank("keyhelp.bin", 4097);
    }
    // Saved before the end-of-game and server information branches switch networked on; End puts
    // the whole record back.
    r.netmode = netmode_State;
    // The mission's fonts for the screen's width, as a mission start loads them.
    r.ownFonts = !font_State.shared[FONT_DISPLAY_LARGE].font;
    if (r.ownFonts) mission_LoadFonts(draw2d_State.screen.width > 0 ? draw2d_State.screen.width : 1024);
    ovl_State.recording = 1;
    ovl_State.hooks.checkSlot = overlayShotSaves;
    ovl_State.hooks.milliseconds = overlayShotClock;
    CmdActState& a = cmdact_State;
    if (name == "quit") {
        mission_State.savesAllowed = 3;
        a.quitPrompt = 1;
    } else if (name == "score") {
        a.scorePage = 1;
    } else if (name == "briefing") {
        if (!text_State.missionBank) {
            text_State.missionBank = text_LoadBank("sample.bin", 0x3000);
            // Set only after a successful load, so End never frees a bank the caller had or one
            // that wasn't found.
            r.ownMissionBank = text_State.missionBank != nullptr;
        }
        a.briefing = 2;
        ovl_State.pageCursor = page;
    } else if (name == "objectives") {
        a.objectives = 255;
    } else if (name == "recent") {
        console_AddMessage("Bridge taken", 0xFFFFFFFFu, 930);
        console_AddChatMessage("Sniper on the ridge", 0xFF00FF00u, 930);
        a.recentMessages = 1;
    } else if (name == "emotes") {
        a.emoteMenu = 1;
    } else if (name == "pause") {
        missionclock_State.paused = 1;
    } else if (name == "help") {
        keyhelp_BuildPages();
        // Pages are reached by stepping on from where the build leaves off: page 2 takes two
        // steps, 0 or less takes none.
        for (int32_t i = 0; i < page; ++i) keyhelp_StepPage(1);
        a.helpPage = 1;
    } else if (name == "legend") {
        a.mapHelpPage = 1;
    } else if (name == "endgame" || name == "endstats") {
        netmode_State.networked = 1;
        missionclock_State.gameover = 1;
        mission_State.gameType = 1;
        clientgo_State.table = &overlayShotEndTable();
        ovl_State.advanced = name == "endstats";
        // Written after overlayShotEndTable has built the same table, so the build can't overwrite
        // it.
        g_overlayShot.table.statsReceived = 1;
        ovl_SetScoreLayout();
        // firstPage and lastPage are read after the layout call above. A page outside them leaves
        // the current score page as it is.
        ovl_State.scorePage = page >= ovl_State.firstPage && page <= ovl_State.lastPage ? page : ovl_State.scorePage;
    } else if (name == "serverinfo") {
        netmode_State.networked = 1;
        overlayShotFillInfo();
        // The same value as for the briefing; what differs here is the networked mode and the
        // filled game information.
        a.briefing = 2;
        // Wraps the page into 0..3, so 5 gives page 1.
        ovl_State.pageCursor = page & 3;
    }
}

// Run it while the fonts of the frame are still loaded, because the widths are measured anew here
// and End may free them.
std::vector<std::string> overlayShot_Misfits() {
    std::vector<std::string> out;
    const int32_t screenWidth = draw2d_State.screen.width > 0 ? draw2d_State.screen.width : 1024;
    for (int32_t i = 0; i < ovl_State.drawnCount; ++i) {
        const OvlDrawn& d = ovl_State.drawn[i];
        if (d.kind != OVL_DRAWN_TEXT || !d.font || !d.font->font || !d.text[0]) continue;
        // The box it stands in: the last one drawn before it around its anchor.
        const OvlDrawn* box = nullptr;
        // Searches backwards and stops at the first hit, so a text in a small box on top of a
        // large one is held against the small one. Edges count as inside.
        for (int32_t j = i - 1; j >= 0 && !box; --j) {
            const OvlDrawn& b = ovl_State.drawn[j];
            if (b.kind == OVL_DRAWN_BOX && d.x1 >= b.x1 && d.x1 <= b.x2 && d.y1 >= b.y1 && d.y1 <= b.y2) box = &b;
        }
        if (!box) continue;
        // Turns screen pixels into units of a 1024-wide screen, in which the anchors and boxes are
        // compared: 300 pixels on a 2048-wide screen become 150. The product is 64-bit so that it
        // can't overflow before the division.
        const int32_t width = int32_t(int64_t(font_TextWidth(d.text, d.font)) * 1024 / screenWidth);
        // For a text, x2 holds the alignment: 1 centred on x1, 2 ending at it, otherwise starting
        // there. With x1 500 and width 100, left is 450, 400 or 500.
        const int32_t left = d.x2 == 1 ? d.x1 - width / 2 : d.x2 == 2 ? d.x1 - width : d.x1;
        if (left >= box->x1 && left + width <= box->x2) continue;
        char line[256];
        std::snprintf(line, sizeof line, "text \"%s\" at %d..%d leaves its box %d..%d", d.text, left, left + width,
                      box->x1, box->x2);
        out.push_back(line);
    }
    return out;
}

// The lines are built first, while the overlay state is still as the frame left it; the clean-up
// after them changes that state. Needs a Begin before it, whose saved network mode it restores.
std::vector<std::string> overlayShot_End() {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < ovl_State.drawnCount; ++i) {
        const OvlDrawn& d = ovl_State.drawn[i];
        char line[200];
        static const char* const kinds[5] = {"?", "box", "text", "line", "bar"};
        const char* kind = d.kind >= 1 && d.kind <= 4 ? kinds[d.kind] : kinds[0];
        if (d.kind == OVL_DRAWN_TEXT)
            std::snprintf(line, sizeof line, "%s %d,%d %08X %s", kind, d.x1, d.y1, d.colour, d.text);
        else std::snprintf(line, sizeof line, "%s %d,%d-%d,%d %s", kind, d.x1, d.y1, d.x2, d.y2, d.text);
        lines.push_back(line);
    }
    if (cmdact_State.helpPage)
        lines.push_back(std::string("help ") + keyhelp_State.titleLine + " | " + keyhelp_State.pageLine + " | " +
                        keyhelp_State.lines[0].binding + " " + keyhelp_State.lines[0].text);
    OverlayShotRun& r = g_overlayShot;
    cmd_CloseOverlays();
    missionclock_State.paused = missionclock_State.gameover = 0;
    netmode_State = r.netmode;
    clientgo_Reset();
    gameinfo_State.valid = 0;
    ovl_State.recording = 0;
    ovl_State.advanced = 0;
    if (r.ownFonts) mission_FreeFonts();
    r.ownFonts = false;
    ovl_State.hooks.checkSlot = nullptr;
    ovl_State.hooks.milliseconds = nullptr;
    if (r.ownMissionBank) {
        mem_Free(text_State.missionBank);
        // Cleared so that the next briefing shot sees no bank and loads it again.
        text_State.missionBank = nullptr;
        r.ownMissionBank = false;
    }
    if (r.ownBanks) {
        mem_Free(text_State.gameBank);
        mem_Free(text_State.keyHelpBank);
        text_State.gameBank = text_State.keyHelpBank = nullptr;
    }
    return lines;
}

}  // namespace fixtures
