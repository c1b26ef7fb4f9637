// The overlay windows: the page cursor, the slot lines and their play time, the bounded end texts,
// the Escape order, the windows the dispatcher draws (by its draw records and, for the status bar,
// by pixels), the zone depth, the score page range and columns, the end-of-game pages of a hostile
// table, the server information text and the statistics file against its golden copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../gfx/objects_fixture.h"
#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/console.h"
#include "character/player.h"
#include "client/client.h"
#include "client/gameover.h"
#include "engine/mem.h"
#include "engine/text.h"
#include "gameover_writer.h"
#include "gfx/canvas.h"
#include "hud/ovl.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/savecheck.h"
#include "scratch.h"
#include "server/game_info.h"
#include "server/server.h"
#include "textbank_writer.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/world_state.h"

namespace {

// The overlay texts the cases read, in a game bank of their own.
std::vector<fixtures::TextBankSection> ovlTestSections() {
    // Two entries carry conversions that do not fit their integer values, "%n kills" and "Page
    // %s". The formatter must refuse them and use the default in the code, which shows by its
    // leading "!". The line breaks in two column titles are there to be carried through.
    return {{"Overlays",
             {{"VIRAVIV5", "Quit?"},
              {"VIRAVIV_SLOTTITLE_LOAD", "Load a saved game"},
              {"VIRAVIV29", "Deathmatch"},
              {"VIRAVIV64", "Team Deathmatch"},
              {"VIRAVIV36", "Name"},
              {"VIRAVIV_SLOTINFO", "Slot %i: %s (%i:%02i:%02i)"},
              {"VIRAVIV_ENDGAMECOND_ENEMYKILLS", "%n kills"},
              {"VIRAVIV_ENDGAMECOND_FLAGS", "%i flags"},
              {"VIRAVIV_STATFIELDSMALL01", "Kills"},
              {"VIRAVIV_STATFIELDSMALL02", "Team\r\nKills"},
              {"VIRAVIV_STATFIELDSMALL03", "Deaths"},
              {"VIRAVIV_STATFIELDSMALL04", "Suicides"},
              {"VIRAVIV_STATFIELDSMALL05", "Zone\n\nTime"},
              {"VIRAVIV_STATVAR03", "Enemy kill"},
              {"VIRAVIV_STATVAR04", "Death"},
              {"PAGE", "Page %s"}}},
            {"client", {{"strcli05", "Blue Team"}, {"strcli06", "Red Team"}}}};
}

// A constant time lets the statistics file be compared with its golden copy byte for byte.
void ovlFixedTime(OvlLocalTime* out) { *out = OvlLocalTime{2026, 12, 15, 9, 5, 7}; }

// The millisecond clock of the tests is a variable, so a case can step to either side of a time
// limit without waiting.
uint32_t g_ovlTestNow = 0;
uint32_t ovlTestClock() { return g_ovlTestNow; }

// Slots 2 and 5 hold readable saves.
int32_t ovlTwoSaves(int32_t, int32_t slot, SaveHeader* header) {
    // Other slots report 0 and leave the header untouched, which callers read as an unreadable
    // slot.
    if (slot != 2 && slot != 5) return 0;
    std::snprintf(header->title, sizeof header->title, "Bridge %d", int(slot));
    // The play time is as many hours as the slot number, so a line built from the wrong header
    // shows at once: slot 5 must read 5:00:00.
    header->playTicks = slot * kOvlTicksPerHour;
    return 1;
}

// Fixture for the window tests. It puts the global states back to their defaults, loads a small
// text bank and turns on recording, so that a test sets a few flags, calls ovl_Draw and reads the
// list of draws without any renderer.
class Overlay : public ::testing::Test {
protected:
    testutil::ScratchDir dir;
    // The client gets a pointer to this table, so it is a member and outlives each draw of the
    // test.
    GameOverTable table{};
    void SetUp() override {
        text_Reset();
        ASSERT_TRUE(fixtures::writeTextBank("ovltext.bin", ovlTestSections()));
        text_State.gameBank = text_LoadBank("ovltext.bin", 4096);
        ASSERT_NE(nullptr, text_State.gameBank);
        ovl_Reset();
        clientgo_Reset();
        cmdact_Reset();
        console_Reset();
        mission_Reset();
        netmode_State = NetModeState{};
        // Recording and the hooks are set after ovl_Reset, so the reset cannot undo them. With
        // recording on, ovl_Draw fills ovl_State.drawn, which Drawn and HasText search.
        ovl_State.recording = 1;
        ovl_State.hooks.localTime = ovlFixedTime;
        ovl_State.hooks.milliseconds = ovlTestClock;
        g_ovlTestNow = 0;
        // The expected box and text positions in the tests below belong to this screen size.
        draw2d_State.screen = Canvas2D{1024, 768, 0, 0, 1023, 767};
    }
    void TearDown() override {
        mem_Free(text_State.gameBank);
        text_Reset();
        ovl_Reset();
        // Runs before the fixture is destroyed, so the client does not keep a pointer to a table
        // that is gone.
        clientgo_Reset();
        client_State.connectionLost = 0;
        client_State.player.respawnCountdown = 0;
        cmdact_Reset();
        console_Reset();
        mission_Reset();
        // The clock flags live in a state of their own and are cleared here by name. A gameover
        // left at 1 would make the next test draw the end-of-game windows.
        missionclock_State.gameover = missionclock_State.paused = 0;
        netmode_State = NetModeState{};
        gameinfo_State = GameInfo{};
        draw2d_Reset();
    }
    // The client reads this same table and not a copy, so a test may change its fields after the
    // call and the next draw sees them.
    void UseTable(const fixtures::GameOverBuild& b) {
        fixtures::buildGameOverTable(b, &table);
        clientgo_State.table = &table;
    }
    // The recorded draws of one kind, as "text@x,y".
    static std::vector<std::string> Drawn(int32_t kind) {
        std::vector<std::string> out;
        // The list holds the last draw alone: ovl_Draw starts it afresh, so a test can draw
        // several times and check each result by itself.
        for (int32_t i = 0; i < ovl_State.drawnCount; ++i) {
            const OvlDrawn& d = ovl_State.drawn[i];
            if (d.kind == kind)
                out.push_back(std::string(d.text) + "@" + std::to_string(d.x1) + "," + std::to_string(d.y1));
        }
        return out;
    }
    // Compares whole texts, not parts, so "Player01" is not found inside a longer line.
    static bool HasText(const std::string& text) {
        for (int32_t i = 0; i < ovl_State.drawnCount; ++i)
            if (text == ovl_State.drawn[i].text) return true;
        return false;
    }
};

}  // namespace

TEST_F(Overlay, SlotLinesShowPlayTimeInHoursMinutesSeconds) {
    // There are 62 ticks to a second, so an hour is 3600 * 62 = 223200. Part seconds are dropped:
    // 3719 ticks are one short of a minute and show 0:00:59. A negative time counts as 0.
    struct Case {
        int32_t ticks;
        const char* text;
    } cases[] = {{223199, "Slot 3: Ridge (0:59:59)"},
                 {223200, "Slot 3: Ridge (1:00:00)"},
                 {3719, "Slot 3: Ridge (0:00:59)"},
                 {-5, "Slot 3: Ridge (0:00:00)"}};
    for (const Case& c : cases) {
        char out[64];
        ovl_FormatSlotLine(out, sizeof out, 3, "Ridge", c.ticks);
        EXPECT_STREQ(c.text, out) << c.ticks;
    }
    // Unreadable slot: an empty line; a null output: 0.
    char out[64] = "stale";
    // An unreadable slot still returns 1, with the old text removed; 0 is kept for a missing
    // output buffer.
    EXPECT_EQ(1, ovl_GetSlotInfo(1, out, sizeof out));
    EXPECT_STREQ("", out);
    EXPECT_EQ(0, ovl_GetSlotInfo(1, nullptr, 64));
    ovl_State.hooks.checkSlot = ovlTwoSaves;
    EXPECT_EQ(1, ovl_GetSlotInfo(5, out, sizeof out));
    EXPECT_STREQ("Slot 5: Bridge 5 (5:00:00)", out);
}

TEST_F(Overlay, PageCursorStopsInSinglePlayAndWrapsWhenNetworked) {
    // In single play the cursor moves forward only when the next page's start is known, that is
    // not 0, and it stops at either end; a step of 2 is ignored. Networked, it goes round four
    // pages, 0 to 3, and the starts do not matter.
    struct Case {
        bool networked;
        int32_t cursor, nextStart, step, expected;
    } cases[] = {
        {false, 9, 1, 1, 9},  // the last page
        {false, 2, 0, 1, 2},  // the next page's start is not known
        {false, 2, 7, 1, 3}, {false, 0, 7, -1, 0}, {false, 4, 0, -1, 3}, {false, 4, 7, 2, 4},
        {true, 0, 0, -1, 3}, {true, 3, 0, 1, 0},   {true, 1, 0, 1, 2},
    };
    for (const Case& c : cases) {
        // A step of 0 resets the cursor and the page starts, so no case inherits values from the
        // one before.
        ovl_MovePageCursor(0);
        netmode_State.networked = c.networked;
        ovl_State.pageCursor = c.cursor;
        // Page 9 is the last, so it has no next start to write; without this check the case would
        // store past the array.
        if (c.cursor + 1 < kOvlPages) ovl_State.pageStarts[c.cursor + 1] = c.nextStart;
        ovl_MovePageCursor(c.step);
        EXPECT_EQ(c.expected, ovl_State.pageCursor) << c.networked << " " << c.cursor << " " << c.step;
    }
    // A start away from the cursor is set to show that the reset clears the whole list and not
    // just the current entry.
    ovl_State.pageStarts[4] = 3;
    ovl_MovePageCursor(0);
    EXPECT_EQ(0, ovl_State.pageCursor);
    EXPECT_EQ(0, ovl_State.pageStarts[4]);
}

TEST_F(Overlay, MessagesAndEndTextsAreBounded) {
    // Empty and null messages add no line, so the newest history entry is still blank.
    ovl_ShowMessage("");
    ovl_ShowMessage(nullptr);
    EXPECT_EQ(0, console_State.messages[MSG_HISTORY][0].text[0]);
    ovl_ShowMessage("Bridge taken");
    EXPECT_STREQ("Bridge taken", console_State.messages[MSG_HISTORY][0].text);

    // The return value counts the terminator: "Won" gives 3 + 1 = 4. The second argument is stored
    // as the won flag.
    EXPECT_EQ(4, ovl_SetEndMessage("Won", 1));
    EXPECT_EQ(1, ovl_State.won);
    EXPECT_STREQ("Won", ovl_State.endMessage);
    const std::string longText(3000, 'x');
    // A text that is too long is cut to kOvlTextSize - 1 characters, so the returned size is the
    // full buffer.
    EXPECT_EQ(kOvlTextSize, ovl_SetEndMessage(longText.c_str(), 0));
    EXPECT_EQ(size_t(kOvlTextSize - 1), std::strlen(ovl_State.endMessage));
    EXPECT_EQ(kOvlTextSize, ovl_SetEndReason(longText.c_str()));
    EXPECT_EQ(size_t(kOvlTextSize - 1), std::strlen(ovl_State.endReason));
    // A null reason is stored as an empty text, whose size is the terminator alone.
    EXPECT_EQ(1, ovl_SetEndReason(nullptr));
    EXPECT_STREQ("", ovl_State.endReason);
}

TEST_F(Overlay, EscapeClosesTheFirstOpenWindowInItsOrder) {
    // The rows stand in the order in which Escape closes the windows, and the loop depends on that
    // order. The pause is not a CmdActState field, so its null pointer sends the test to the
    // mission clock.
    struct Case {
        const char* name;
        int32_t CmdActState::*flag;  // null for the pause
    } order[] = {{"pause", nullptr},
                 {"emotes", &CmdActState::emoteMenu},
                 {"quit", &CmdActState::quitPrompt},
                 {"recent", &CmdActState::recentMessages},
                 {"help", &CmdActState::helpPage},
                 {"briefing", &CmdActState::briefing}};
    // Each round opens one window less. With open at 2, the quit prompt and the three after it are
    // open; one Escape must clear the prompt and leave the other three at 1.
    for (size_t open = 0; open < std::size(order); ++open) {
        // Everything from this entry on is open; Escape closes exactly this one.
        cmdact_Reset();
        missionclock_State.paused = 0;
        for (size_t i = open; i < std::size(order); ++i) {
            if (order[i].flag) cmdact_State.*order[i].flag = 1;
            else missionclock_State.paused = 1;
        }
        cmd_Execute(CMD_ESCAPE, 0, 0, 0, 0);
        for (size_t i = open; i < std::size(order); ++i) {
            const int32_t v = order[i].flag ? cmdact_State.*order[i].flag : mission_paused;
            EXPECT_EQ(i == open ? 0 : 1, v) << order[open].name << " open, checking " << order[i].name;
        }
    }
    // With nothing open, the same key opens the quit prompt.
    cmdact_Reset();
    missionclock_State.paused = 0;
    cmd_Execute(CMD_ESCAPE, 0, 0, 0, 0);
    EXPECT_EQ(1, cmdact_State.quitPrompt);
    // Single play after the mission is over: nothing.
    cmdact_Reset();
    missionclock_State.gameover = 1;
    cmd_Execute(CMD_ESCAPE, 0, 0, 0, 0);
    EXPECT_EQ(0, cmdact_State.quitPrompt);
}

TEST_F(Overlay, QuitPromptListsReadableSlotsOnly) {
    // Six slots may be used, but no save is readable yet, so the prompt is drawn without the load
    // list.
    mission_State.savesAllowed = 6;
    cmdact_State.quitPrompt = 1;
    ovl_Draw(&draw2d_State.screen);
    EXPECT_EQ((std::vector<std::string>{"@280,340"}), Drawn(OVL_DRAWN_BOX));
    EXPECT_TRUE(HasText("Quit?"));

    ovl_State.hooks.checkSlot = ovlTwoSaves;
    // Counts the readable slots, here 2 and 5, not the six allowed.
    EXPECT_EQ(2, ovl_CountSavedGames());
    ovl_Draw(&draw2d_State.screen);
    const std::vector<std::string> boxes = Drawn(OVL_DRAWN_BOX);
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ("Load a saved game@128,60", boxes[1]);
    // The load box is found by its top edge at 60. It is 24 units deeper for each readable slot:
    // 140 + 2 * 24 = 188.
    for (int32_t i = 0; i < ovl_State.drawnCount; ++i) {
        if (ovl_State.drawn[i].kind == OVL_DRAWN_BOX && ovl_State.drawn[i].y1 == 60) {
            EXPECT_EQ(140 + 24 * 2, ovl_State.drawn[i].y2);
        }
    }
    EXPECT_TRUE(HasText("Slot 2: Bridge 2 (2:00:00)"));
    EXPECT_TRUE(HasText("Slot 5: Bridge 5 (5:00:00)"));
    // Networked: the prompt alone.
    netmode_State.networked = 1;
    ovl_Draw(&draw2d_State.screen);
    EXPECT_EQ(1u, Drawn(OVL_DRAWN_BOX).size());
    mission_State.savesAllowed = 0;
    EXPECT_EQ(0, ovl_CountSavedGames());
}

TEST_F(Overlay, WindowsFollowTheirFlagsAndTheGameOver) {
    cmdact_State.emoteMenu = 1;
    cmdact_State.scorePage = 1;
    missionclock_State.paused = 1;
    ovl_Draw(&draw2d_State.screen);
    EXPECT_TRUE(HasText("1 - "));
    EXPECT_TRUE(HasText("9 - "));
    // The comparison fixes the order as well as the positions. The emote title has no entry in the
    // test bank, so the "!" default appears.
    EXPECT_EQ((std::vector<std::string>{"@128,280", "!Emotes@128,180", "@310,320"}), Drawn(OVL_DRAWN_BOX));
    // Once the mission is over the score page and the emotes go; the connection-lost box becomes
    // the exit command.
    missionclock_State.gameover = 1;
    client_State.connectionLost = 1;
    ovl_Draw(&draw2d_State.screen);
    EXPECT_FALSE(HasText("1 - "));
    EXPECT_EQ(1u, Drawn(OVL_DRAWN_BOX).size());  // the pause box
}

TEST_F(Overlay, StatusMeterTurnsRedAndFillsFromTheMiddle) {
    // 2880 counts as full, so 1440 is half, and the bar's record gives that in thousandths as
    // "500". The bar is the first thing recorded, which is why drawn[0] is read.
    client_State.player.respawnCountdown = 1440;
    ovl_Draw(&draw2d_State.screen);
    ASSERT_EQ(1u, Drawn(OVL_DRAWN_BAR).size());
    EXPECT_EQ(0xFF00FF00u, ovl_State.drawn[0].colour);
    EXPECT_STREQ("500", ovl_State.drawn[0].text);
    // Past half way the colour has changed: 2241 of 2880 is about 78 % and must already be red.
    client_State.player.respawnCountdown = 2241;
    ovl_Draw(&draw2d_State.screen);
    EXPECT_EQ(0xFFFF0000u, ovl_State.drawn[0].colour);
    client_State.player.respawnCountdown = 2880;  // full: the text alone
    ovl_Draw(&draw2d_State.screen);
    EXPECT_EQ(0u, Drawn(OVL_DRAWN_BAR).size());
}

// Runs on the rendering fixture and gets none of the set-up in Overlay, so its test resets the
// overlay state itself.
class OverlayPixels : public gfxtest::LayerTest {};

TEST_F(OverlayPixels, StatusBarIsGreenInItsFilledMiddle) {
    // At 512 by 384 each screen pixel covers two canvas units, so a canvas position is halved to
    // find its pixel.
    Start(GFX_BACKEND_GL, 512, 384);
    ovl_Reset();
    clientgo_Reset();
    draw2d_State.screen = Canvas2D{512, 384, 0, 0, 511, 383};
    client_State.player.respawnCountdown = 1440;  // half full
    BeginCleared();
    ovl_Draw(&draw2d_State.screen);
    const std::vector<uint32_t> px = EndAndSnapshot();
    // There is no TearDown for these states here, so the test puts them back as soon as the
    // picture has been taken.
    clientgo_Reset();
    client_State.player.respawnCountdown = 0;
    draw2d_Reset();
    // Canvas (412, 80)-(612, 90) is screen (206, 40)-(306, 45); the fill spans 100 canvas units.
    EXPECT_EQ(0x00ff00u, px[size_t(42) * 512 + 256] & 0xffffff);
    // The half-full bar is filled around its centre, from column 231 to 281. Column 215 is inside
    // the bar's frame but outside the fill, and row 60 is below the bar; both must still be black.
    // The mask leaves alpha out of the comparison.
    EXPECT_EQ(0u, px[size_t(42) * 512 + 215] & 0xffffff);
    EXPECT_EQ(0u, px[size_t(60) * 512 + 256] & 0xffffff);
}

TEST_F(Overlay, DeepestZoneWins) {
    ASSERT_TRUE(dcb_AllocArrays());
    dcb_ClearAll();
    ItemDef zoneDef{};
    zoneDef.id = 6006;
    DCB* self = &dcb_Arrays.people[0];
    self->def_index = 1;
    localperson_State.object = self;
    // Positions and radii are 16.16 fixed point, so 10 << 16 is ten units.
    const int32_t r = 10 << 16;
    // The person stands at the origin, and the depth is the part of the radius left between person
    // and edge: at distance 2 of 10 it is 80 %, at 5 it is 50 %.
    const int32_t offsets[3] = {5 << 16, 2 << 16, 12 << 16};  // 50 %, 80 %, outside
    for (int i = 0; i < 3; ++i) {
        DCB& z = dcb_Arrays.items[i];
        z.def_index = 1;
        z.def = &zoneDef;
        z.radius = r;
        z.pos[0] = offsets[i];
    }
    dcb_Arrays.itemCount = 3;
    mission_State.gameType = 4;
    EXPECT_EQ(80, ovl_ZoneDepth());
    // The person's side is 0, so the 80 % zone drops out and the 50 % one becomes the deepest.
    dcb_Arrays.items[1].side = 1;  // another team's zone does not count
    EXPECT_EQ(50, ovl_ZoneDepth());
    // Game type 0 has no zones to stand in, and -1 says so; 0 would read as a depth.
    mission_State.gameType = 0;
    EXPECT_EQ(-1, ovl_ZoneDepth());
    localperson_State.object = nullptr;
    // The item definition is a local variable, so the items that point to it are cleared before it
    // goes out of scope.
    dcb_ClearAll();
}

TEST_F(Overlay, ScorePageRangeByGameTypeAndPlayers) {
    // In game type 0 the pages start at 0, a second opens at 18 players and a third at 35. The
    // team types open on page 2; page 3 exists even with one player, and the 33rd player brings
    // page 4.
    struct Case {
        int32_t gameType, players, page, last;
    } cases[] = {{0, 17, 0, 0}, {0, 18, 0, 1}, {0, 34, 0, 1}, {0, 35, 0, 2},
                 {1, 32, 2, 3}, {7, 1, 2, 3},  {1, 33, 2, 4}};
    for (const Case& c : cases) {
        mission_State.gameType = c.gameType;
        fixtures::GameOverBuild b;
        b.players = c.players;
        UseTable(b);
        ovl_SetScoreLayout();
        EXPECT_EQ(c.page, ovl_State.scorePage) << c.gameType << "/" << c.players;
        EXPECT_EQ(0, ovl_State.firstPage);
        EXPECT_EQ(c.last, ovl_State.lastPage) << c.gameType << "/" << c.players;
    }
    // The last case left pages 0 to 4, so a step back from 0 goes round to 4 and a step forward
    // returns to 0.
    ovl_State.scorePage = 0;
    ovl_ChangeScorePage(-1);
    EXPECT_EQ(4, ovl_State.scorePage);
    ovl_ChangeScorePage(1);
    EXPECT_EQ(0, ovl_State.scorePage);
}

TEST_F(Overlay, ColumnsKeepTheirMinimumsAndShareTheSpare) {
    fixtures::GameOverBuild b;
    b.fields = 6;  // fields 0, 2, 4 shown on the standard page
    UseTable(b);
    // The smallest table needs 110 for the names and 3 * 50 for the columns, 260 in all. Given
    // 100, it keeps these widths and starts at the left edge passed in, running past the right
    // one.
    ovl_LayoutScoreColumns(40, 100);  // narrower than the table
    EXPECT_EQ(40, ovl_State.tableLeft);
    EXPECT_EQ(110, ovl_State.nameWidth);
    ASSERT_EQ(3, ovl_State.columnCount);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(50, ovl_State.columns[i].width);
    EXPECT_EQ(4, ovl_State.columns[2].field);
    // A centre is the column's left edge and half its width: 40 + 110 + 2 * 50 + 25 = 275.
    EXPECT_EQ(40 + 110 + 100 + 25, ovl_State.columns[2].centre);
    // Spare 1000 - 260 = 740: the table moves right by 185, each column grows by 370 / 4 = 92.
    ovl_LayoutScoreColumns(0, 1000);
    // A quarter of the spare width is left free on the left, 740 / 4 = 185. Half of it, 370, is
    // shared by the name column and the three fields, 92 each, so the names get 110 + 92 = 202.
    EXPECT_EQ(185, ovl_State.tableLeft);
    EXPECT_EQ(202, ovl_State.nameWidth);
    EXPECT_EQ(142, ovl_State.columns[0].width);
    EXPECT_EQ(185 + 202 + 3 * 142, ovl_State.tableRight);
    // The advanced view shows the fields that the standard page skips, so all six become columns
    // and column 1 is field 1.
    ovl_ToggleAdvancedStats();
    ovl_LayoutScoreColumns(0, 1000);
    EXPECT_EQ(6, ovl_State.columnCount);
    EXPECT_STREQ("Team\r\nKills", ovl_State.columns[1].title);
}

TEST_F(Overlay, FieldValuesByKind) {
    struct Case {
        int32_t kind, value;
        const char* screen;
        const char* file;
    } cases[] = {{3, -1, "-", "-"},           {19, -1, "-1", "-1"}, {3, 7, "7", "7"},   {5, 125, " 2:05", "2:05"},
                 {5, 3605, "60:05", "60:05"}, {5, -1, "-", "-"},    {0, 4, "??", "??"}, {31, 4, "??", "??"}};
    for (const Case& c : cases) {
        char screen[24], file[24];
        ovl_FormatFieldValue(screen, sizeof screen, c.kind, c.value, false);
        ovl_FormatFieldValue(file, sizeof file, c.kind, c.value, true);
        EXPECT_STREQ(c.screen, screen) << c.kind << " " << c.value;
        EXPECT_STREQ(c.file, file) << c.kind << " " << c.value;
    }
}

TEST_F(Overlay, GameTypeNamesAndWinConditions) {
    EXPECT_STREQ("Deathmatch", ovl_GetGameTypeName(0));
    // Type 9 shares the name of type 0. Types 10 and -1 lie outside the list and give an empty
    // text, not a null pointer.
    EXPECT_STREQ("Deathmatch", ovl_GetGameTypeName(9));
    EXPECT_STREQ("Team Deathmatch", ovl_GetGameTypeName(1));
    EXPECT_STREQ("", ovl_GetGameTypeName(10));
    EXPECT_STREQ("", ovl_GetGameTypeName(-1));
    char out[64];
    // Each limit is a kind and its value. Kind 5 has a usable text in the bank, the text of kind 1
    // has the wrong conversion, and kind 42 has no text, so the last two come out with the
    // default.
    GameInfoLimit flags{5, 3}, kills{1, 20}, odd{42, 7};
    ovl_FormatWinCondition(out, sizeof out, &flags);
    EXPECT_STREQ("3 flags", out);
    ovl_FormatWinCondition(out, sizeof out, &kills);  // "%n" in the bank: the default
    EXPECT_STREQ("!?? 20", out);
    ovl_FormatWinCondition(out, sizeof out, &odd);
    EXPECT_STREQ("!?? 7", out);
}

TEST_F(Overlay, EndGameWaitsForTheStatisticsAndSixSeconds) {
    mission_State.gameType = 1;
    netmode_State.networked = 1;
    missionclock_State.gameover = 1;
    fixtures::GameOverBuild b;
    b.players = 6;
    b.statsReceived = 0;
    b.overTick = 1000;
    UseTable(b);
    ovl_SetScoreLayout();
    // The clock is already well past six seconds after the end, but the statistics are missing, so
    // the team totals stay.
    g_ovlTestNow = 9000;
    ovl_Draw(&draw2d_State.screen);
    EXPECT_TRUE(HasText("!Blue Team : 12"));
    table.statsReceived = 1;
    // Now the statistics are there and the time is what is missing: 1000 + 6000 = 7000, and 6999
    // is one millisecond short.
    g_ovlTestNow = 6999;
    ovl_Draw(&draw2d_State.screen);
    EXPECT_TRUE(HasText("!Red Team : 9"));
    // At exactly six seconds the totals give way to the score page.
    g_ovlTestNow = 7000;
    ovl_Draw(&draw2d_State.screen);
    EXPECT_FALSE(HasText("!Red Team : 9"));
    // Page 2: blue then red with their team rows.
    EXPECT_TRUE(HasText("Player01"));
    EXPECT_TRUE(HasText("Player02"));
    EXPECT_TRUE(HasText("Blue Team"));
    EXPECT_TRUE(HasText("Red Team"));
    EXPECT_TRUE(HasText("!Page 3 of 4"));  // "Page %s" in the bank: the default
}

TEST_F(Overlay, HostileGameOverTablesDrawOnlyWhatTheyHold) {
    mission_State.gameType = 0;
    netmode_State.networked = 1;
    missionclock_State.gameover = 1;
    fixtures::GameOverBuild b;
    b.players = 3;
    // These counts and the row are far beyond the arrays of the table, so the drawing code must
    // limit them before it uses them as indexes.
    b.playerCount = 100000;
    b.fieldCount = 9999;
    b.localRow = 70000;
    UseTable(b);
    table.players[1].team = 9;                                   // an unknown team: not drawn
    std::memset(table.players[2].name, 'N', kGameOverNameSize);  // no end inside the field
    table.fields[0].kind = 77;
    ovl_SetScoreLayout();
    EXPECT_EQ(2, ovl_State.lastPage);  // counted as the 64 rows the table holds
    ovl_State.advanced = 1;
    g_ovlTestNow = 10000;
    ovl_Draw(&draw2d_State.screen);
    EXPECT_TRUE(HasText("Player01"));
    EXPECT_FALSE(HasText("Player02"));
    // The name fills its field with no terminator, so exactly kGameOverNameSize characters must
    // appear and nothing from the bytes behind it.
    EXPECT_TRUE(HasText(std::string(kGameOverNameSize, 'N')));
    EXPECT_TRUE(HasText("??"));
    // A field count of 9999 is cut to the number of fields the table can hold.
    EXPECT_EQ(kGameOverFields, ovl_State.columnCount);
    // Negative counts are treated as none, so no columns are laid out.
    table.playerCount = -4;
    table.fieldCount = -1;
    ovl_Draw(&draw2d_State.screen);
    EXPECT_EQ(0, ovl_State.columnCount);
}

TEST_F(Overlay, ServerInformationPages) {
    GameInfo& info = gameinfo_State;
    info = GameInfo{};
    std::strcpy(info.gameName, "Night Ops");
    std::memset(info.mission, 'M', sizeof info.mission);  // no end inside the field
    info.gameType = 0;
    info.maxPlayers = 16;
    // The index into points also picks the name: 3 reads VIRAVIV_STATVAR03. The sign decides the
    // heading, with positive values under the points and negative ones under the penalties.
    info.points[3] = 10;
    info.points[4] = -5;
    info.limitCount = 2;
    // The first limit has a text in the bank and the second has none, so one list shows both a
    // bank text and a default.
    info.limits[0] = GameInfoLimit{5, 3};
    info.limits[1] = GameInfoLimit{8, 30};
    std::string text;
    ovl_BuildServerInfo(1, &text);
    EXPECT_EQ("", text);  // not yet valid
    // Until valid is set, even a filled structure gives an empty page.
    info.valid = 1;
    ovl_BuildServerInfo(1, &text);
    EXPECT_NE(std::string::npos, text.find("!Servername:\tNight Ops\r\n"));
    EXPECT_NE(std::string::npos, text.find("\t" + std::string(sizeof info.mission, 'M') + "\r\n"));
    EXPECT_NE(std::string::npos, text.find("!Gametype:\tDeathmatch\r\n"));
    EXPECT_NE(std::string::npos, text.find("!Win Condition:\t3 flags\r\n\t!?? 30\r\n\r\n\r\n\r\n\r\n"));
    EXPECT_NE(std::string::npos, text.find("!Points:\r\nEnemy kill:\t+10\r\n\r\n!Penalties:\r\nDeath:\t-5\r\n"));
    ovl_BuildServerInfo(2, &text);
    // The bank has no explanations for these two entries, so the key itself is shown after a "!".
    EXPECT_EQ("<b>Enemy kill<-b>\r\n!VIRAVIV_STATVAREXP03\r\n\r\n<b>Death<-b>\r\n!VIRAVIV_STATVAREXP04\r\n\r\n", text);
    // The string still holds page 2, so this also shows that a page without content clears it.
    ovl_BuildServerInfo(3, &text);
    EXPECT_EQ("", text);
}

TEST_F(Overlay, StatisticsFileMatchesItsGoldenCopyAndCountsOn) {
    // The sample data's texts, as the headless shot writes the same file with them.
    mem_Free(text_State.gameBank);
    ASSERT_TRUE(fixtures::writeStartupTextBanks(dir.path()));
    text_State.gameBank = text_LoadBank("gametext.bin", 4096);
    ASSERT_NE(nullptr, text_State.gameBank);
    mission_State.gameType = 1;
    fixtures::GameOverBuild b;
    b.players = 4;
    b.fields = 5;
    UseTable(b);
    // The return value is the number in the file name, so 0 stands for Stats000.txt.
    EXPECT_EQ(0, ovl_WriteStatsFile());
    const std::string golden = testutil::readText(testutil::sourceDir() + "/tests/hud/golden/Stats000.txt");
    EXPECT_EQ(golden, testutil::readText("Stats000.txt"));
    // The text of a table the client does not hold is the same.
    clientgo_State.table = nullptr;
    std::string text;
    ovl_FormatStatsText(&table, 1, OvlLocalTime{2026, 12, 15, 9, 5, 7}, &text);
    EXPECT_EQ(golden, text);
    clientgo_State.table = &table;
    // Number 0 is taken by now, so the next call writes 1 and leaves the first file alone.
    EXPECT_EQ(1, ovl_WriteStatsFile());
    EXPECT_TRUE(testutil::fileExists("Stats001.txt"));
    EXPECT_FALSE(testutil::fileExists("Stats001.txt.tmp"));
    // Every free number below 999 taken: nothing is written.
    ovl_State.statsCounter = 0;
    // Files 000 and 001 exist already and this loop adds 002 to 998. The search starts again from
    // 0, finds no free number and must not go on to 999.
    for (int n = 2; n < 999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Stats%03d.txt", n);
        ASSERT_TRUE(testutil::writeFile(name, std::string()));
    }
    EXPECT_EQ(-1, ovl_WriteStatsFile());
    EXPECT_FALSE(testutil::fileExists("Stats999.txt"));
    clientgo_State.table = nullptr;
    // Without a table there is nothing to write, and the result is again -1.
    EXPECT_EQ(-1, ovl_WriteStatsFile());
}

TEST_F(Overlay, ObjectivesListShownConditionsAndCrossTheMetOnes) {
    uint8_t* raw = world_State.missionHeader.raw;
    const uint8_t list[4] = {7, 9, 11, 0};  // positions 1..3, then the end of the list
    for (int n = 0; n < 4; ++n) raw[188 + n] = list[n];
    // The bits are numbered by list position counted from 1, not by the values 7, 9 and 11, so bit
    // 0 stays unused. Position 2 is in the list but not shown.
    event_State.winDirectiveBits = (1u << 1) | (1u << 3);  // positions 1 and 3 shown
    event_State.winBits = 1u << 3;                         // position 3 met
    cmdact_State.objectives = 0xFF;
    ovl_Draw(&draw2d_State.screen);
    const std::vector<std::string> boxes = Drawn(OVL_DRAWN_BOX);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("@8,136", boxes[0]);
    // The lines are told apart by colour: grey ones outline the box of each shown condition, four
    // to a square, and red ones cross out a met condition.
    int32_t outlines = 0, crosses = 0;
    for (int32_t i = 0; i < ovl_State.drawnCount; ++i) {
        const OvlDrawn& d = ovl_State.drawn[i];
        if (d.kind != OVL_DRAWN_LINE) continue;
        outlines += d.colour == 0xFFE0E0E0u;
        crosses += d.colour == 0xFFFF0000u;
    }
    EXPECT_EQ(8, outlines);  // two squares
    EXPECT_EQ(6, crosses);   // one thick cross
    // The mission header is global, so the test takes its bytes out again by hand.
    for (int n = 0; n < 4; ++n) raw[188 + n] = 0;
    event_State.winDirectiveBits = event_State.winBits = 0;
}

TEST_F(Overlay, RecentMessagesShowTheSixteenNewestOldestFirst) {
    for (int i = 0; i < 20; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "line %02d", i);
        console_AddMessage(line, 0xFFFFFFFFu, 930);
    }
    cmdact_State.recentMessages = 1;
    ovl_Draw(&draw2d_State.screen);
    std::vector<std::string> texts;
    // The messages are picked out by their left edge at 34, which leaves out the window's other
    // texts.
    for (int32_t i = 0; i < ovl_State.drawnCount; ++i)
        if (ovl_State.drawn[i].kind == OVL_DRAWN_TEXT && ovl_State.drawn[i].x1 == 34)
            texts.push_back(ovl_State.drawn[i].text);
    ASSERT_EQ(16u, texts.size());
    EXPECT_EQ("line 04", texts.front());
    EXPECT_EQ("line 19", texts.back());
}

TEST_F(Overlay, TextEntryRowsAndTheHintColourOfTheColourChoice) {
    console_State.entry.mode = 3;
    std::snprintf(console_State.entry.text, sizeof console_State.entry.text, "go");
    // The first row is at 80 and each further one 30 lower, so row 2 is at 140. For a huge row the
    // position is held at half the integer range and does not overflow.
    const struct { int32_t row, y; } rows[] = {{0, 80}, {2, 140}, {INT32_MAX, INT32_MAX / 2}};
    for (const auto& r : rows) {
        console_State.entry.row = r.row;
        ovl_Draw(&draw2d_State.screen);
        EXPECT_EQ((std::vector<std::string>{"go@230," + std::to_string(r.y)}), Drawn(OVL_DRAWN_TEXT)) << r.row;
    }
    // Choices 0 to 5 pick a hint colour; 6 and -1 are outside the list and fall back to white.
    const struct {
        int32_t choice;
        uint32_t colour;
    } hints[] = {{0, 0xFFFFFFFFu}, {2, 0xFF80FF80u}, {5, 0xFF80FFFFu}, {6, 0xFFFFFFFFu}, {-1, 0xFFFFFFFFu}};
    for (const auto& h : hints) {
        cmdact_State.colourChoice = h.choice;
        // The colour is picked up when a mission starts, so changing the choice has no effect on
        // the hint until this call.
        ovl_InitMission();
        EXPECT_EQ(h.colour, ovl_State.hintColour) << h.choice;
    }
}

TEST_F(Overlay, TheStatisticsFileIsWrittenOnceAGameWhenTheStatisticsArrive) {
    netmode_State.networked = 1;
    missionclock_State.gameover = 1;
    mission_State.gameType = 1;
    fixtures::GameOverBuild b;
    b.players = 4;
    b.fields = 5;
    UseTable(b);
    // The game is over but its statistics are still to come, so the first two draws may lay out
    // the pages but not write a file.
    table.statsReceived = 0;
    cmdact_State.saveScores = 1;
    // The game-over state lays the pages out once; a page the player chose is kept.
    ovl_Draw(&draw2d_State.screen);
    EXPECT_EQ(2, ovl_State.scorePage);
    // Moves off the opening page, so a layout repeated on the next draw would show as a jump back
    // to 2.
    ovl_ChangeScorePage(1);
    ovl_Draw(&draw2d_State.screen);
    EXPECT_EQ(3, ovl_State.scorePage);
    EXPECT_FALSE(testutil::fileExists("Stats000.txt"));
    // The statistics arrive: the layout again and, with "Save Scores" on, one file for the game.
    table.statsReceived = 1;
    ovl_Draw(&draw2d_State.screen);
    EXPECT_EQ(2, ovl_State.scorePage);
    EXPECT_TRUE(testutil::fileExists("Stats000.txt"));
    // A further draw with the same statistics must not write again; a second file would be
    // Stats001.txt.
    ovl_Draw(&draw2d_State.screen);
    EXPECT_FALSE(testutil::fileExists("Stats001.txt"));
    // The next game writes its own; with the setting off nothing is written.
    ovl_InitMission();
    ovl_Draw(&draw2d_State.screen);
    EXPECT_TRUE(testutil::fileExists("Stats001.txt"));
    cmdact_State.saveScores = 0;
    ovl_InitMission();
    ovl_Draw(&draw2d_State.screen);
    EXPECT_FALSE(testutil::fileExists("Stats002.txt"));
    // The call reports -1 when it writes no file.
    EXPECT_EQ(-1, ovl_FollowGameOver());
}
