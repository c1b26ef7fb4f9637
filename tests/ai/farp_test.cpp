// The arming point: its layout file, the menu's options under the rules, the quick service once a
// landing with the gear down, the menu's restore option, the counts filled from the stations, and the
// pad taken off from excluded in a networked game that is not co-operative.
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/farp.h"
#include "ai/gunship_weapons.h"
#include "character/cmd.h"
#include "engine/sys.h"
#include "gunship_fixture.h"
#include "ldo_writer.h"
#include "world/classes.h"

namespace {

using gunshiptest::GunshipTest;
using gunshiptest::U;

int32_t g_farpGameType = 0;

struct Farp : GunshipTest {
    DCB* padA = nullptr;
    DCB* padB = nullptr;
    void SetUp() override {
        GunshipTest::SetUp();
        gunshipwpn_Reset();
        farp_Reset();
        gunship_State.log = [](const char*) { return 0; };
        ItemDef* pad = itemdef_Grow();
        pad->id = kFarpPadItem;
        pad->category = 6;
        padA = placePad(0, 0);
        padB = placePad(1, 500 * U);
        g_farpGameType = 0;
        farp_State.hooks.gameType = [] { return g_farpGameType; };
        farp_EnableTypes();
    }
    void TearDown() override {
        farp_Reset();
        gunshipwpn_Reset();
        GunshipTest::TearDown();
    }
    DCB* placePad(int32_t slot, int32_t x) {
        DCB* p = &dcb_Arrays.decorations[slot];
        *p = DCB{};
        p->def_index = 2;
        p->def = itemdef_Get(1);
        p->pos[0] = x;
        p->bounds_radius = 8 * U;
        dcb_Arrays.decorationCount = std::max(dcb_Arrays.decorationCount, slot + 1);
        return p;
    }
    // The gunship stands still at x with the gear down (landed or not) and its periodic event runs.
    void standAt(int32_t x, bool landed, bool gearDown = true) {
        g->pos[0] = x;
        for (int a = 0; a < 3; ++a) g->vel[a] = 0;
        uint32_t& f = st()->flags;
        f = landed ? (f | GS_LANDED) : (f & ~GS_LANDED);
        f = gearDown ? (f | GS_GEAR_DOWN) : (f & ~GS_GEAR_DOWN);
        gunship_Event(g, OBJ_EVENT_DECIDE, 0);
    }
    std::string path = "/tmp/farp_test_" + std::to_string(::getpid()) + ".def";
};

TEST_F(Farp, LayoutFile) {
    ASSERT_TRUE(fixtures::writeFarpPos(path, {{"FARPPOSX", {"100.9"}},
                                              {"farpposy", {"-20.7"}},
                                              {"fontcolor", {"255", "0", "0"}},
                                              {"highlight", {"300", "-5", "16"}},
                                              {"iconpos", {"17", "1", "1"}},
                                              {"iconpos", {"16", "5", "6"}},
                                              {"ARMHP", {"14", "1", "1"}},
                                              {"ARMHP", {"13", "7", "8"}},
                                              {"displaypiece", {"9", "x.tga"}},
                                              {"displaypiece", {"1", "thirteen_char"}},
                                              {"displaypiece", {"0", "twelve_c.tga"}},
                                              {"Stingercount", {"3", "4"}}}));
    farp_State.posPath = path.c_str();
    farp_LoadPos();
    std::remove(path.c_str());
    const FarpLayout& l = farp_State.layout;
    EXPECT_EQ(100, l.x);
    EXPECT_EQ(-20, l.y);
    EXPECT_EQ(0xFFFF0000u, l.colour[2]);
    EXPECT_EQ(0xFFFF0010u, l.colour[3]);
    EXPECT_EQ(5, l.icon[16][0]);
    EXPECT_EQ(8, l.armhp[13][1]);
    EXPECT_STREQ("twelve_c.tga", l.piece[0]);
    EXPECT_STREQ("", l.piece[1]);
    EXPECT_EQ(3, l.count[1][0]);
    EXPECT_EQ(4, farp_State.skippedLines);
}

// A line short of its x, y or blue leaves the layout as it was, even right after a full line whose
// later words the reader's buffer still holds.
TEST_F(Farp, ShortLinesChangeNothing) {
    const struct {
        fixtures::FarpPosLine full, shortLine;
    } cases[] = {
        {{"iconpos", {"3", "4", "5"}}, {"iconpos", {"3"}}},
        {{"iconpos", {"3", "4", "5"}}, {"iconpos", {"3", "6"}}},
        {{"ARMHP", {"2", "7", "8"}}, {"ARMHP", {"2"}}},
        {{"fontcolor", {"1", "2", "5"}}, {"fontcolor", {"255"}}},
        {{"FARPCOLOR", {"1", "2", "5"}}, {"FARPCOLOR", {"255", "9"}}},
        {{"highlight", {"1", "2", "5"}}, {"highlight", {}}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(fixtures::writeFarpPos(path, {c.full}));
        farp_State.posPath = path.c_str();
        farp_LoadPos();
        const FarpLayout before = farp_State.layout;
        ASSERT_TRUE(fixtures::writeFarpPos(path, {c.full, c.shortLine}));
        farp_LoadPos();
        std::remove(path.c_str());
        const FarpLayout& l = farp_State.layout;
        EXPECT_EQ(0, std::memcmp(&before.icon, &l.icon, sizeof l.icon)) << c.shortLine.first;
        EXPECT_EQ(0, std::memcmp(&before.armhp, &l.armhp, sizeof l.armhp)) << c.shortLine.first;
        EXPECT_EQ(0, std::memcmp(&before.colour, &l.colour, sizeof l.colour)) << c.shortLine.first;
    }
}

TEST_F(Farp, OptionsSkipWhatTheRulesForbid) {
    const struct {
        int32_t offRule;
        int32_t command, from, to;
    } cases[] = {
        {-1, 335, 3, 4},           {GSW_P_STORES, 335, 3, 5}, {GSW_P_HYDRA, 335, 3, 4}, {GSW_P_STORES, 336, 6, 5},
        {GSW_P_STORES, 336, 5, 3}, {GSW_P_HYDRA, 336, 2, 0},  {-1, 335, 7, 0},          {-1, 336, 0, 7}};
    for (const auto& c : cases) {
        farp_Reset();
        if (c.offRule >= 0) farp_State.rules[c.offRule] = 0;
        farp_State.menuOpen = 1;
        farp_State.menu.selection = c.from;
        EXPECT_EQ(1, farp_MenuInput(c.command, 0, 0, 0, 0));
        EXPECT_EQ(c.to, farp_State.menu.selection) << c.offRule << " " << c.command << " " << c.from;
    }
    farp_Reset();
    farp_State.rules[GSW_P_STORES] = 0;
    farp_State.rules[GSW_P_HYDRA] = 0;
    farp_State.menuOpen = 1;
    farp_State.menu.selection = 3;
    farp_MenuInput(335, 0, 0, 0, 0);
    EXPECT_EQ(7, farp_State.menu.selection);
}

TEST_F(Farp, QuickServiceOnceALandingWithTheGearDown) {
    standAt(0, false);  // a new gunship counts as serviced until it first lifts off
    g->hit_points = 10;
    st()->stations[0] = 0x03;
    standAt(0, true, false);
    EXPECT_EQ(0, farp_State.services);
    standAt(0, true);
    standAt(0, true);
    EXPECT_EQ(1, farp_State.services);
    EXPECT_EQ(0x43, st()->stations[0]);
    EXPECT_EQ(1000, g->hit_points);
    EXPECT_STREQ("FARP_REPAIRDONE", farp_State.lastRadio);
    standAt(0, false);
    standAt(0, true);
    EXPECT_EQ(2, farp_State.services);
    // Far from every pad: nothing.
    standAt(250 * U, false);
    standAt(250 * U, true);
    EXPECT_EQ(2, farp_State.services);
}

TEST_F(Farp, MenuOpensWithTheEngineOffAndOptionZeroTwiceRestores) {
    gunship_DefaultLoadout(g, 0);
    st()->flags &= ~GS_ENGINE;
    standAt(0, true);
    ASSERT_EQ(1, farp_State.menuOpen);
    EXPECT_EQ(8, farp_State.keyMode);
    EXPECT_EQ(6, farp_State.menu.counts[0]);  // counts from the stations
    EXPECT_EQ(4, farp_State.menu.counts[1]);
    EXPECT_EQ(4, farp_State.menu.counts[2]);
    EXPECT_EQ(14, farp_State.menu.counts[3]);
    EXPECT_EQ(1, farp_State.menu.stores);
    const uint8_t opening[14] = {3, 3, 3, 3, 3, 3, 5, 5, 1, 1, 5, 5, 1, 1};
    farp_MenuInput(335, 0, 0, 0, 0);  // Hydra
    farp_MenuInput(332, 0, 0, 0, 0);  // one fewer
    farp_MenuInput(332, 0, 0, 0, 0);
    EXPECT_EQ(0, st()->stations[5]);
    EXPECT_EQ(4, farp_State.menu.counts[0]);
    EXPECT_EQ(1, farp_MenuInput(4242, 0, 0, 0, 0));  // any command is consumed
    farp_MenuInput(337, 0, 0, 0, 0);
    EXPECT_EQ(1, farp_State.menuOpen);
    farp_MenuInput(337, 0, 0, 0, 0);
    EXPECT_EQ(0, farp_State.menuOpen);
    EXPECT_TRUE(st()->flags & GS_ENGINE);
    for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(opening[i], gunship_StationType(st()->stations[i])) << i;
    EXPECT_EQ(0x43, st()->stations[5]);
    EXPECT_EQ(0, farp_MenuInput(334, 0, 0, 0, 0));  // closed: passed on
}

// The menu takes each command the person gives while it is open and then empties the command
// queues and the keys, as any menu over the game does; the keys the person bound and the keys he
// holds drive the gunship again once it closes.
TEST_F(Farp, TheMenuLeavesThePersonsKeysAsHeBoundThem) {
    cmd_LoadDefaultTable();
    cmd_ArrangeTable();
    CommandDef& forward = cmd_State.table[CMD_MOVE_FORWARD];
    ASSERT_EQ(CMD_MOVE_FORWARD, forward.number);
    cmd_SetBinding(CMD_MOVE_FORWARD, {forward.flags, 'I', 0, 0, 0, 0, 0});
    cmd_MissionStart();
    gunship_DefaultLoadout(g, 0);
    st()->flags &= ~GS_ENGINE;
    standAt(0, true);
    ASSERT_EQ(1, farp_State.menuOpen);
    farp_MenuInput(337, 0, 0, 0, 0);
    farp_MenuInput(337, 0, 0, 0, 0);
    ASSERT_EQ(0, farp_State.menuOpen);
    EXPECT_EQ('I', cmd_State.table[CMD_MOVE_FORWARD].key) << "the person's binding";
    input_OnKeyDown('I', 0);
    cmd_PollHeldKeys();
    input_ClearKeyTable();
    int32_t count = 0, forwards = 0;
    const GameCommand* queued = cmd_QueueEntries(&count);
    for (int32_t i = 0; i < count; ++i) forwards += queued[i].command == uint32_t(CMD_MOVE_FORWARD);
    EXPECT_EQ(1, forwards) << "the held key moves the gunship on";
    cmd_Reset();
}

TEST_F(Farp, PresetBAndTheMenuDrawsOnTheNullCanvas) {
    st()->flags &= ~GS_ENGINE;
    gunship_ClearStations(g);
    st()->flags &= ~GS_STORES;
    standAt(0, true);
    ASSERT_EQ(1, farp_State.menuOpen);
    farp_MenuInput(343, 0, 0, 0, 0);  // selects preset B
    EXPECT_EQ(6, farp_State.menu.selection);
    farp_MenuInput(343, 0, 0, 0, 0);  // and takes it
    const uint8_t b[14] = {0x43, 0x43, 0x21, 0x21, 0x15, 0x15, 0x43, 0x43, 0x21, 0x21, 0x43, 0x43, 0x15, 0x15};
    for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(b[i], st()->stations[i]) << i;
    // Without its background only the panel draws; with it every piece, label and count.
    farp_State.drawCalls = 0;
    EXPECT_EQ(1, farp_DrawMenu());
    EXPECT_EQ(1, farp_State.drawCalls);
    static int32_t s_pictures, s_texts;
    s_pictures = s_texts = 0;
    farp_State.hooks.drawPicture = [](const HudPicture*, int32_t, int32_t, int32_t, int32_t, uint32_t) {
        ++s_pictures;
    };
    farp_State.hooks.drawText = [](const char*, int32_t, int32_t, uint32_t, int32_t, int32_t) { ++s_texts; };
    EXPECT_EQ(1, farp_DrawMenu());
    // Background, stub wings, 6 weapon icons, stores icon, 14 stations, the bar.
    EXPECT_EQ(1 + 1 + 6 + 1 + 14 + 1, s_pictures);
    EXPECT_EQ(7 + 2 + 4, s_texts);
    farp_MenuInput(330, 0, 0, 0, 0);
    EXPECT_EQ(0, farp_DrawMenu());
}

TEST_F(Farp, ANetworkedGameExcludesThePadTakenOffFrom) {
    standAt(0, false);
    server_SetNetworked(1);
    standAt(0, true);
    EXPECT_EQ(1, farp_State.services);
    standAt(0, false);  // take-off: pad A is now the used pad
    EXPECT_FALSE(farp_IsFarpPad(padA));
    EXPECT_TRUE(farp_IsFarpPad(padB));
    standAt(0, true);
    EXPECT_EQ(1, farp_State.services);
    standAt(500 * U, false);
    standAt(500 * U, true);
    EXPECT_EQ(2, farp_State.services);
    standAt(500 * U, false);
    EXPECT_TRUE(farp_IsFarpPad(padA));
    standAt(0, true);
    EXPECT_EQ(3, farp_State.services);
    // Co-operative play never excludes a pad.
    g_farpGameType = 2;
    standAt(0, false);
    standAt(0, true);
    EXPECT_EQ(4, farp_State.services);
}

}  // namespace
