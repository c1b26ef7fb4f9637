/*
 * Drives the multiplayer menu code through its button callbacks and reads the results from global
 * state. Most tests use one fixture that resets the menu, mission table, server log, network mode
 * and settings, then set fields of `cfg_Settings` and `mpmenu_State`, call a callback and check
 * what changed. The auto-restart tests go through a file instead: hosting writes `autores.bin`,
 * and reading it back must rebuild the settings, the mission table and the mission cycle. The last
 * test shares none of this state, because it runs the menus in a separate program and checks the
 * text that it prints.
 */
#include "frontend/mpmenu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "autores_writer.h"
#include "engine/bytes.h"
#include "engine/file.h"
#include "free_port.h"
#include "frontend/cfg.h"
#include "frontend/fe.h"
#include "frontend/fe_premenu.h"
#include "frontend/menu.h"
#include "frontend/mtable.h"
#include "frontend/profile.h"
#include "menu_writer.h"
#include "mission/mission.h"
#include "net/net.h"
#include "net/netmode.h"
#include "net/netsock.h"
#include "net/netsvc.h"
#include "sample_data.h"
#include "scratch.h"
#include "server/server.h"
#include "server/server_listing.h"
#include "server/server_log.h"
#include "server/server_player.h"
#include "weapondef_writer.h"
#include "weapons/loadout.h"
#include "write_bytes.h"

namespace {

// The well-formed file that the tests start from: `readBack` accepts it unchanged, so a rejection
// in the damaged-file test is due to the one change made there.
fixtures::AutoResFixture mpDedicatedHost() {
    fixtures::AutoResFixture f;
    f.missionFile = "beta.bms";
    f.gameType = 1;
    // The current mission is the second in the list, which lets the reader's test show that the
    // cycle still starts at entry 0.
    f.maxPlayers = 9;
    f.pilot = 2;
    f.missions = {{"alpha.bms", "Alpha", 1}, {"beta.bms", "", 0}};
    return f;
}

// The code under test keeps its state in globals, so the fixture resets it around each test. A
// test may also call `SetUp` again midway to forget what it did so far, as a restarted program
// would.
struct MpMenuTest : ::testing::Test {
    testutil::ScratchDir dir;
    void SetUp() override {
        mpmenu_Reset();
        mtable_Reset();
        srvlog_Reset();
        premenu_Reset();
        netmode_Reset();
        cfg_SetDefaults();
        profile_Reset();
        // Starts at 1 so that a dedicated host file, which must set it to 0, makes a visible
        // change.
        mission_State.localPlayer = 1;
    }
    void TearDown() override {
        mtable_Reset();
        netmode_Reset();
        mpmenu_Reset();
    }
    // Writes the fixture as a file and returns the reader's verdict: 1 when the file was accepted
    // and applied, 0 when it was refused.
    int32_t readBack(const fixtures::AutoResFixture& f) {
        EXPECT_TRUE(fixtures::writeBytes("autores.bin", fixtures::autoResFile(f)));
        return mpmenu_ReadAutoRestart("autores.bin");
    }
};

TEST_F(MpMenuTest, DedicatedHostFileRebuildsTheMissionCycle) {
    EXPECT_EQ(0, mpmenu_ReadAutoRestart("autores.bin"));  // missing
    ASSERT_EQ(1, readBack(mpDedicatedHost()));
    EXPECT_TRUE(server_IsNetworked() && server_IsHost());
    EXPECT_EQ(0, mission_State.localPlayer);
    EXPECT_EQ(1, mission_State.gameType);
    EXPECT_STREQ("beta.bms", mission_State.missionFile);
    EXPECT_EQ(2, profile_Current);
    // `mpDedicatedHost` sets no game name, so this text is the fixture type's own default, carried
    // through the file.
    EXPECT_STREQ("Sample server", cfg_Settings.game_name);
    ASSERT_EQ(2, srvlog_State.cycleCount);
    EXPECT_STREQ("alpha.bms", srvlog_State.cycle[0].name);
    EXPECT_EQ(1, srvlog_State.cycle[0].value);
    // The file names "beta.bms", entry 1, as its mission, yet the cycle position is 0: the
    // position is not derived from the mission name.
    EXPECT_EQ(0, srvlog_State.cycleCurrent);
    EXPECT_EQ(2, mtable_State.count);
    EXPECT_STREQ("Alpha", mtable_State.missions[0].title);
    EXPECT_EQ(nullptr, mtable_State.missions[0].bank);
}

TEST_F(MpMenuTest, DamagedOrForeignFilesLeaveTheMenus) {
    struct Case {
        const char* what;
        // The lambdas below capture nothing, so they convert to this plain function pointer. Each
        // spoils one property of an otherwise good file.
        void (*change)(fixtures::AutoResFixture&);
    } cases[] = {
        {"a host with a local player", [](fixtures::AutoResFixture& f) { f.localPlayer = 1; }},
        {"not hosting", [](fixtures::AutoResFixture& f) { f.hosting = 0; }},
        {"not networked", [](fixtures::AutoResFixture& f) { f.networked = 0; }},
        {"one byte short", [](fixtures::AutoResFixture& f) { f.sizeChange = -1; }},
        {"one byte long", [](fixtures::AutoResFixture& f) { f.sizeChange = 1; }},
        {"empty", [](fixtures::AutoResFixture& f) { f.sizeChange = -241795; }},
        {"count 129", [](fixtures::AutoResFixture& f) { f.count = 129; }},
        {"count -2", [](fixtures::AutoResFixture& f) { f.count = -2; }},
        {"count beyond the entries", [](fixtures::AutoResFixture& f) { f.count = 3; }},
        {"no mission", [](fixtures::AutoResFixture& f) { f.missions.clear(); }},
        {"pilot 5", [](fixtures::AutoResFixture& f) { f.pilot = 5; }},
        {"settings pilot -1", [](fixtures::AutoResFixture& f) { f.playerIndex = -1; }},
        {"game name without end", [](fixtures::AutoResFixture& f) { f.unterminatedGameName = true; }},
        {"mission name without end", [](fixtures::AutoResFixture& f) { f.unterminatedMissionName = true; }},
        {"game type 10", [](fixtures::AutoResFixture& f) { f.gameType = 10; }},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left behind, so that the zero counts below speak for this
        // case alone.
        SetUp();
        fixtures::AutoResFixture f = mpDedicatedHost();
        c.change(f);
        // A refusal has to be complete. Besides the result 0, the cycle and the mission table stay
        // empty and the game stays off the network, so no part of a bad file is applied before the
        // fault is found.
        EXPECT_EQ(0, readBack(f)) << c.what;
        EXPECT_EQ(0, srvlog_State.cycleCount) << c.what;
        EXPECT_EQ(0, mtable_State.count) << c.what;
        EXPECT_FALSE(server_IsNetworked()) << c.what;
    }
}

TEST_F(MpMenuTest, HostingWritesTheFileThatReadsBack) {
    ASSERT_TRUE(fixtures::writeBytes("startup.bms", {}));
    mtable_State.count = 3;
    for (int i = 0; i < 3; ++i) {
        str_Format(mtable_State.missions[i].fileName, 260, "m%d.bms", i);
        mtable_State.missions[i].loose = i & 1;
        mtable_State.missions[i].defaultLoadoutLength = 4;
        // The loadout holds a NUL between its two names, so a string copy would stop after "AK".
        // Five bytes are copied: the four that the length counts, and the closing NUL.
        std::memcpy(mtable_State.missions[i].defaultLoadout, "AK\0B\0", 5);
    }
    // Picks the second mission, "m1.bms". It becomes the cycle position during hosting and the
    // mission file after the restart.
    mpmenu_State.chosen = 1;
    cfg_Settings.dedicated = 1;
    cfg_Settings.maxplayers = 12;
    cfg_Settings.mp_gametype = 7;
    str_Copy(cfg_Settings.host_password, sizeof cfg_Settings.host_password, "secret");
    // The flag is a global that the fixture does not set itself, so it is raised for this call and
    // cleared right after. The check between is an EXPECT, which lets the clearing line run even
    // when hosting fails.
    fe_AutoRestart = 1;
    EXPECT_EQ(1, starthosting(nullptr, 1));
    fe_AutoRestart = 0;
    // The 12 players configured above give 13 slots for this dedicated host, and the same 13 must
    // come back from the file.
    EXPECT_EQ(13, premenu_State.slots);
    EXPECT_EQ(1, srvlog_State.cycleCurrent);
    const std::vector<uint8_t> bytes = testutil::readFile("autores.bin");
    // This has to be an ASSERT: the comparison at the end reads `bytes` at fixed offsets and would
    // run past a shorter file.
    ASSERT_EQ(kAutoResSize, bytes.size());
    struct stat st {};
    ASSERT_EQ(0, stat("autores.bin", &st));
    // The mask drops the file type bits and leaves the permissions, which must be read and write
    // for the owner and nothing for others.
    EXPECT_EQ(0600u, st.st_mode & 0777u);  // the settings hold the passwords in clear

    // Stands for the restart. Without it the game type 7 and the password would still be in memory
    // from above, and the checks below would pass even if the file held neither.
    SetUp();
    ASSERT_EQ(1, mpmenu_ReadAutoRestart("autores.bin"));
    EXPECT_EQ(7, cfg_Settings.mp_gametype);
    EXPECT_STREQ("secret", cfg_Settings.host_password);
    EXPECT_EQ(13, premenu_State.slots);
    EXPECT_STREQ("m1.bms", mission_State.missionFile);
    EXPECT_EQ(3, srvlog_State.cycleCount);
    EXPECT_EQ(0, srvlog_State.cycleCurrent);  // a restart starts the cycle at its first mission
    EXPECT_EQ(0, std::memcmp("AK\0B\0", mtable_State.missions[2].defaultLoadout, 5));
    std::vector<uint8_t> again(kAutoResSize);
    mpmenu_FormatAutoRestart(again.data());
    // Formats the restored state again and compares one range with the first file: the 1336 bytes
    // from offset 4935 (19 + 4916). That range must survive writing, reading and writing again
    // unchanged.
    EXPECT_EQ(0, std::memcmp(bytes.data() + 19 + 4916, again.data() + 19 + 4916, 1336));
}

// The step comes as text in the button's `param1`, and for `hostgame_inc_BulletSprd` the integer
// selects the setting. `hostslcttype` is the exception: its text is empty and the sign of the
// integer gives the direction. Most cases go one past an end and land on the other, such as 100 +
// 1 to 0 for the time limit, but 3 - 5 for the team lives stops at 1.
TEST_F(MpMenuTest, HostSteppersWrap) {
    MenuButton b{};
    struct Case {
        int32_t (*fn)(void*, int32_t);
        int32_t integer;
        const char* step;
        // Pointing at the global setting lets one loop prepare and check settings that different
        // callbacks change.
        int32_t* setting;
        int32_t from, to;
    } cases[] = {
        {hostgame_inc_players, 1, "1", &cfg_Settings.maxplayers, 50, 1},
        {hostgame_inc_players, 1, "-1", &cfg_Settings.maxplayers, 1, 50},
        {hostgame_inc_players, 1, "1", &cfg_Settings.maxplayers, 60, 1},    // cut to 51, then stepped
        {hostgame_inc_players, 1, "-1", &cfg_Settings.maxplayers, 60, 50},  // 51 - 1
        {hostgame_inc_BulletSprd, 2, "1", &cfg_Settings.time_limit, 100, 0},
        {hostgame_inc_BulletSprd, 2, "-1", &cfg_Settings.time_limit, 0, 100},
        {hostgame_inc_BulletSprd, 9, "-1", &cfg_Settings.numallowablefriendlykills, -1, 50},
        {hostgame_inc_BulletSprd, 9, "1", &cfg_Settings.numallowablefriendlykills, 50, -1},
        {hostgame_inc_BulletSprd, 8, "-5", &cfg_Settings.max_team_lives, 3, 1},
        {hostgame_inc_BulletSprd, 16, "1", &cfg_Settings.timeout, 120, 0},
        {hostgame_inc_BulletSprd, 16, "-1", &cfg_Settings.timeout, 0, 120},
        {hostgame_internet_speed, 1, "1", &cfg_Settings.lkisptype, 18, 0},
        {hostgame_diff, 1, "-1", &cfg_Settings.mp_difficulty, -1, 1},
        {set_replay, 1, "1", &cfg_Settings.replay, 2, 0},
        {set_delay, 1, "-1.9", &cfg_Settings.startdelay, 0, 3},
        {hostslcttype, 1, "", &cfg_Settings.mp_gametype, 8, 0},
        {hostslcttype, -1, "", &cfg_Settings.mp_gametype, 0, 8},
    };
    for (const Case& c : cases) {
        str_Copy(b.param1, sizeof b.param1, c.step);
        *c.setting = c.from;
        c.fn(&b, c.integer);
        EXPECT_EQ(c.to, *c.setting) << c.integer << " " << c.step << " from " << c.from;
    }
    // The score option follows the game type: none for co-operative play.
    cfg_Settings.mp_gametype = 3;
    // Runs after the type changes and before the stepper, so that option 3 acts on the new type's
    // score setting. For type 3 that is `koth_limit`, where 60 + 1 wraps to 1 and not to 0.
    hostgame_OptionTab(nullptr, 1);
    cfg_Settings.koth_limit = 60;
    str_Copy(b.param1, sizeof b.param1, "1");
    hostgame_inc_BulletSprd(&b, 3);
    EXPECT_EQ(1, cfg_Settings.koth_limit);
    cfg_Settings.mp_gametype = 2;
    hostgame_OptionTab(nullptr, 1);
    // Type 2 has no score setting, so option 3 must change nothing. The kill limit is saved first
    // to show that the stepper does not fall back to it.
    const int32_t kills = cfg_Settings.max_kills;
    hostgame_inc_BulletSprd(&b, 3);
    EXPECT_EQ(kills, cfg_Settings.max_kills);
    EXPECT_STREQ("", mpmenu_State.score);
}

// Tabs run from 1 to 4. Type 0 skips tab 2 and service 2 skips tab 4, in both directions. With
// type 0 and service 2, 1 + 1 = 2 is skipped and gives 3; with type 1 and service 2, 1 - 1 wraps
// to 4, which is skipped and gives 3 as well.
TEST_F(MpMenuTest, OptionTabsSkipTeamsForDeathmatchAndTheServiceOnTheLocalNetwork) {
    MenuButton b{};
    struct Case {
        int32_t type, service, from;
        const char* step;
        int32_t to;
    } cases[] = {
        {0, 2, 1, "1", 3}, {0, 2, 3, "-1", 1}, {1, 2, 3, "1", 1},  {1, 2, 1, "-1", 3},
        {1, 1, 3, "1", 4}, {0, 1, 4, "1", 1},  {0, 1, 1, "-1", 4}, {1, 2, 1, "1", 2},
    };
    for (const Case& c : cases) {
        cfg_Settings.mp_gametype = c.type;
        cfg_Settings.mp_service = c.service;
        mpmenu_State.tab = c.from;
        str_Copy(b.param1, sizeof b.param1, c.step);
        hostgame_OptionTab(&b, 1);
        EXPECT_EQ(c.to, mpmenu_State.tab) << c.type << "/" << c.service << " from " << c.from << " by " << c.step;
    }
}

// Some options are shown inverted: options 6, 11 and 12 show 1 when their bit is set, while 4, 5,
// 7 and 10 show 0.
TEST_F(MpMenuTest, MpattribTogglesShowTheirSense) {
    MenuButton b{};
    struct Case {
        int32_t integer;
        uint32_t bit;
        int32_t valueWhenSet;
    } cases[] = {{4, 0x200, 0}, {5, 0x400, 0},   {6, 0x4, 1},     {7, 0x8, 0},
                 {10, 0x1, 0},  {11, 0x8000, 1}, {12, 0x10000, 1}};
    for (const Case& c : cases) {
        cfg_Settings.mpattrib = 0;
        // The option number goes into `param1` as well, because the second call below passes 0 as
        // its integer and the button must still show this option's value.
        str_Format(b.param1, sizeof b.param1, "%d", c.integer);
        hostgame_inc_BulletSprd(&b, c.integer);
        EXPECT_EQ(c.bit, uint32_t(cfg_Settings.mpattrib)) << c.integer;
        // With the integer 0 the call refreshes the button's value from the current bits; the
        // toggle itself was made by the call before.
        hostgame_inc_BulletSprd(&b, 0);
        EXPECT_EQ(c.valueWhenSet, b.value) << c.integer;
    }
}

TEST_F(MpMenuTest, WeaponAvailabilityCycles) {
    // Three selectable weapons that differ only in name. Their order matters below, since a row
    // finds its weapon by position.
    std::vector<fixtures::WeaponDefBlock> blocks;
    for (const char* n : {"RIFLE", "PISTOL", "KNIFE_X"})
        blocks.push_back({n, {{"loadout_selectable", ""}, {"weapon_class", "primary"}, {"charfilter", "cqb"}}, {}});
    ASSERT_TRUE(fixtures::writeBytes("weapon.def", fixtures::weaponDefFile({}, blocks, true)));
    loadout_LoadWeaponDefs();
    // The registry owns its records: the bar is the menu system's allocation.
    auto* barRecord = static_cast<MenuScrollBar*>(std::calloc(1, sizeof(MenuScrollBar)));
    MenuScrollBar& bar = *barRecord;
    bar = MenuScrollBar{};
    str_Copy(bar.name, sizeof bar.name, "sbWeap");
    bar.items = 2;
    menu_RegAdd(&menu_State.scrollbar, bar.name, barRecord, MENU_SCROLLBAR, nullptr);
    // The result is the number of weapons to scroll through, here the three defined above.
    EXPECT_EQ(3, hostgame_weap_scroll(&bar, -1));
    MenuButton row{};
    str_Copy(row.param1, sizeof row.param1, "1");
    // Row 1 plus scroll position 1 gives index 2, which is KNIFE_X, so the clicks below must
    // change that weapon's setting.
    bar.position = 1;  // the row shows the third weapon
    // A reference into the settings, so the checks below see what each click stored.
    int32_t& avail = cfg_Settings.weapon_available[loadout_FindIndex("KNIFE_X")];
    avail = 1;
    // Starting from 1, three clicks go through 0 and 2 and back to 1, which covers the full cycle.
    for (int32_t expected : {0, 2, 1}) {
        hostgame_weapavail(&row, 1);
        EXPECT_EQ(expected, avail);
    }
    MenuButton all{};
    str_Copy(all.param1, sizeof all.param1, "ALL");
    str_Copy(all.param2, sizeof all.param2, "ARMORY");
    // "ALL" applies the value to the whole list instead of one row, and "ARMORY" stands for 2.
    // RIFLE, which no click has touched, shows that the change goes beyond the visible row.
    hostgame_weapavail(&all, 1);
    EXPECT_EQ(2, cfg_Settings.weapon_available[loadout_FindIndex("RIFLE")]);
    EXPECT_EQ(2, avail);
    // The registry owns the bar's record, so `bar` must not be used after this reset. The
    // fixture's `TearDown` resets neither the menus nor the weapon reader, so the test does both
    // itself.
    menu_Reset();
    loadout_ResetReader();
}

// A game's fourth word carries its transport mark: 0x100 is listed for service 2, 0x400 for
// service 1 and 0x200 for service 4. A game with no mark is listed for all three.
TEST_F(MpMenuTest, FoundGamesAreFilteredByTheirTransportMark) {
    NetApiState& net = net_State;
    const uint8_t app[16] = {};
    int count = 0;
    struct Game {
        const char* name;
        uint32_t flags;
        uint32_t type;
    } games[] = {{"plain", 0, 0}, {"lan", 0x100, 9}, {"online", 0x400, 1}, {"internet", 0x200, 3}};
    uint8_t id[16] = {};
    for (const Game& g : games) {
        // Gives each game its own id, so that the four are told apart as separate sessions.
        ++id[0];
        const uint32_t words[4] = {g.type, 0, 0, g.flags};
        net_AddSession(&net, g.name, id, app, 0, 1, 8, words, &count);
    }
    struct Case {
        int32_t service;
        std::vector<std::string> names;
    } cases[] = {{2, {"plain", "lan"}}, {1, {"plain", "online"}}, {4, {"plain", "internet"}}};
    for (const Case& c : cases) {
        cfg_Settings.mp_service = c.service;
        ASSERT_EQ(int32_t(c.names.size()), mpmenu_CollectSessions()) << c.service;
        for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(c.names[i], mtable_State.missions[i].title);
    }
    cfg_Settings.mp_service = 2;
    mpmenu_CollectSessions();
    // Entry 1 is "lan", and its first word, 9, must arrive in the entry's second reserved field.
    EXPECT_EQ(9, mtable_State.missions[1].reserved[1]);
    // More games than the table holds: the first 128 are listed.
    for (int i = 0; i < 140; ++i) {
        // The first id byte stays at 4 and the second runs from 1 to 140, so these ids differ from
        // one another and from the four above.
        id[1] = uint8_t(i + 1);
        const uint32_t words[4] = {0, 0, 0, 0x100};
        net_AddSession(&net, "many", id, app, 0, 1, 8, words, &count);
    }
    // A choice beyond the table must not outlive a new listing. 200 is past the 128 entries, so
    // collecting sets it back to -1, meaning no choice.
    mpmenu_State.chosen = 200;
    EXPECT_EQ(kMpSearchMax, mpmenu_CollectSessions());
    EXPECT_EQ(-1, mpmenu_State.chosen);
    net_ClearSessions();
}

TEST_F(MpMenuTest, FurtherTransportsStartOnTheirDriversOrFailClearly) {
    // The session layer carries TCP/IP only: IPX, modem and serial cable are refused by the driver;
    // a direct internet address opens the socket driver and searches.
    str_Copy(cfg_Settings.internet_address, sizeof cfg_Settings.internet_address, "127.0.0.1");
    str_Copy(cfg_Settings.phone_number, sizeof cfg_Settings.phone_number, "5550100");
    cfg_Settings.mp_gameport = 0;
    struct Case {
        int32_t service;
        int32_t searching;
    } cases[] = {{3, 0}, {5, 0}, {6, 0}, {4, 1}};
    for (const Case& c : cases) {
        cfg_Settings.mp_service = c.service;
        MenuButton b{};
        searchgames(&b, 1);
        EXPECT_EQ(c.service, mpmenu_State.lastConnectKind);
        EXPECT_EQ(c.searching, mpmenu_State.searching) << c.service;
        EXPECT_EQ(c.searching, b.value) << c.service;
        // The button is a toggle, so a second click stops a search that started. A refused service
        // is already stopped, and a click there would try to connect again.
        if (mpmenu_State.searching) searchgames(&b, 1);
        EXPECT_EQ(0, mpmenu_State.searching);
        net_Close();
    }
    // The game port was left at 0, and the last connection, service 4, reports this port in its
    // place.
    EXPECT_EQ(17479, mpmenu_State.lastConnectPort);
}

TEST_F(MpMenuTest, NetworkResetTakesTheGameOffTheListing) {
    // The game must count as networked and hosted before the reset, since taking it off the
    // listing and reporting its end apply to a hosted game.
    server_SetNetworked(1);
    server_SetHost(1);
    server_State.settings.connectionType = 1;
    str_Copy(netsvc_State.results.label, sizeof netsvc_State.results.label, "LBL");
    srvlist_Reset();
    srvlog_Reset();
    // On a little-endian machine this is stored as the bytes 7f 00 00 01, the loopback address, so
    // the report stays on this computer.
    netsvc_State.results.monitorAddress = 0x0100007f;  // the online service's monitor
    netsvc_State.results.monitorPort = 9;
    mpmenu_ResetNetwork();
    // The fixture does not reset the online service's results itself, so the monitor is removed
    // here, before later code could report to it.
    netsvc_State.results.monitorAddress = 0;
    netsvc_State.results.monitorPort = 0;
    EXPECT_STREQ("LBL Port = -1 DELETE", srvlist_State.lastRecord);
    // The hosted session ended: its SERVER report went to the monitor, and the bracket is closed.
    EXPECT_NE(nullptr, std::strstr(srvlog_State.lastReport, "SERVER"));
    EXPECT_EQ(0, srvlog_State.maxPlayers);
    srvlog_Reset();
    EXPECT_FALSE(server_IsNetworked());
    EXPECT_FALSE(server_IsHost());
    netsvc_State.results.label[0] = 0;
    srvlist_Reset();
}

// For service 1 the click only names the next screen. Unlike the join on the local network in the
// next test, it does not put the game into networked mode.
TEST_F(MpMenuTest, OnlineServiceJoinGoesToTheLobbyScreen) {
    cfg_Settings.mp_service = 1;
    MenuButton b{};
    mp_joingame(&b, 1);
    EXPECT_STREQ("Larkspan", mpmenu_State.nextScreen);
    EXPECT_FALSE(server_IsNetworked());
}

TEST_F(MpMenuTest, JoinSetsUpAClientOfTheChosenGame) {
    mtable_State.count = 2;
    str_Copy(mtable_State.missions[1].fileName, 260, "Deathmatch");
    mpmenu_State.chosen = 1;
    cfg_Settings.mp_service = 2;
    MenuButton b{};
    // The button's second parameter names the screen to open after joining, and must come out as
    // `nextScreen`.
    str_Copy(b.param2, sizeof b.param2, "PreGame");
    EXPECT_EQ(1, mpmenu_JoinChosenGame(&b, 1));
    EXPECT_EQ(1, premenu_State.joinIndex);
    EXPECT_TRUE(server_IsNetworked());
    EXPECT_FALSE(server_IsHost());
    EXPECT_EQ(1, mission_State.localPlayer);
    EXPECT_STREQ("PreGame", mpmenu_State.nextScreen);
}

// The found-games list and the host's mission list fill their ten rows alike: the entries from the
// list top, and an empty text on a row before the first entry or past the last.
TEST_F(MpMenuTest, ListRowsShowTheEntriesFromTheListTop) {
    std::vector<fixtures::MenuFileBlock> blocks{{"WND", "W", {{"X", "0"}, {"Y", "0"}}}};
    for (int32_t i = 0; i < kMpRows; ++i)
        blocks.push_back(
            {"BUTTON",
             "bRow" + std::to_string(i),
             {{"WND", "W"}, {"X", "0"}, {"Y", std::to_string(20 * i)}, {"WIDTH", "20"}, {"HEIGHT", "20"}}});
    blocks.push_back({"SCREEN", "S", {{"WND", "W"}}});
    const std::string text = fixtures::buildMenuFile(blocks);
    menu_Reset();
    menu_Init(800, 600);
    menu_State.draw = 0;
    file_SetMemoryFile("rows.mnu", text.data(), int32_t(text.size()));
    ASSERT_EQ(1, menu_LoadFile("rows.mnu"));
    mtable_State.count = 3;
    for (int32_t i = 0; i < 3; ++i) std::snprintf(mtable_State.missions[i].title, 16, "M%d", i);
    // A row's button is found by this prefix and the row number, so it has to match the names
    // "bRow0" to "bRow9" built above.
    std::strcpy(mpmenu_State.rowPrefix, "bRow");
    // With top -2, rows 0 and 1 lie before the list and are empty, rows 2 to 4 show M0 to M2, and
    // the rest are empty. With top 2, only row 0 has an entry, M2.
    for (int32_t top : {-2, 0, 2}) {
        mpmenu_State.top = top;
        mpmenu_FillRows();
        for (int32_t i = 0; i < kMpRows; ++i) {
            const int32_t index = top + i;
            const std::string want = index >= 0 && index < 3 ? "M" + std::to_string(index) : "";
            const MenuButton* b = menu_FindButton(("bRow" + std::to_string(i)).c_str());
            ASSERT_NE(nullptr, b);
            EXPECT_EQ(want, b->display) << "top " << top << " row " << i;
        }
    }
    menu_Reset();
    // The memory file was registered from a local string, so it is withdrawn before that string
    // goes out of scope.
    file_SetMemoryFile("rows.mnu", nullptr, 0);
}

// A LAN search runs the driver's enumeration thread; stopping the search or leaving its screen
// ends that thread, not only the searching flag.
TEST_F(MpMenuTest, StoppingTheSearchOrLeavingItsScreenEndsTheEnumeration) {
    cfg_Settings.mp_service = 2;
    // A free port keeps the search from clashing with another program that already holds a fixed
    // one.
    cfg_Settings.mp_gameport = testutil::freeUdpPort();
    ASSERT_NE(0, cfg_Settings.mp_gameport);
    // The first pass stops by a second click, the second by leaving the screen. The second pass
    // also shows that a search can start again after its thread has ended.
    for (const bool leave : {false, true}) {
        MenuButton b{};
        searchgames(&b, 1);
        // An ASSERT, because the next click toggles: if no search were running, it would start one
        // instead of stopping it.
        ASSERT_EQ(1, mpmenu_State.searching) << leave;
        EXPECT_EQ(1, netsock_EnumThreadLive()) << leave;
        if (leave) uninitmp(nullptr, 0);
        else searchgames(&b, 1);
        EXPECT_EQ(0, mpmenu_State.searching) << leave;
        EXPECT_EQ(0, netsock_EnumThreadLive()) << (leave ? "left the screen" : "stopped the search");
    }
    net_Close();
}

// The sample host screen, left by its Back button after its option tab moved on and the game type
// showed its score window (team deathmatch its score limit, king of the hill its time): the
// screen's own window, every option tab and the score windows are hidden, and the multiplayer
// screen's windows are shown. The screen with its game name field fits.
TEST(HostScreen, BackLeavesNoneOfItsWindowsDrawn) {
    const struct {
        int typeSteps;      // clicks on the game type's up arrow, from deathmatch
        const char* shown;  // the score window that type shows
    } cases[] = {{1, "MP_HGAME_SCORE"}, {3, "MP_HGAME_KOTHTIME"}};
    // Each case gets a new folder and a new process, so the game type steps start from deathmatch
    // again.
    for (const auto& c : cases) {
        testutil::ScratchDir dir;
        ASSERT_TRUE(testutil::copySampleData(dir.path()));
        // Clicks in the 800 x 600 layout: Multiplayer, Host, the game type, the option tab stepper,
        // then Back. The "windows" step lists the shown windows before its own "== windows" line.
        std::string command = "cd " + dir.path() + " && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                              testutil::buildDir() + "/tools/menu_shot " + dir.path() + " --frontend --null";
        std::vector<std::string> steps = {"click 310 205", "click 530 210", "fit"};
        for (int i = 0; i < c.typeSteps; ++i) {
            steps.push_back("click 100 45");
            steps.push_back("frames 20");  // apart, so that two clicks are not one double click
        }
        for (const char* step : {"click 430 45", "windows", "click 50 470", "windows"}) steps.push_back(step);
        // The quotes keep a step such as "click 430 45" together as one shell argument.
        for (const std::string& step : steps) command += " --step '" + step + "'";
        std::string out;
        // Error output is merged into the same pipe, so it appears in the failure messages that
        // print `out`.
        std::FILE* p = popen((command + " 2>&1").c_str(), "r");
        ASSERT_NE(nullptr, p);
        char line[512];
        while (std::fgets(line, sizeof line, p)) out += line;
        // The pipe is read to its end before this wait, because a child blocked on a full pipe
        // would not exit. A result of 0 means the program ran and reported success.
        ASSERT_EQ(0, pclose(p)) << out;
        EXPECT_NE(std::string::npos, out.find("fit HostGame")) << out;
        const size_t tab = out.find("== click 430 45"), onHost = out.find("== windows"),
                     back = out.find("== click 50 470"), left = out.rfind("== windows");
        // Guards the cuts below. A missing marker gives `npos`, the largest value, which breaks
        // the chain for the first three. A missing `left` would still pass `back < left`, so it is
        // tested on its own.
        ASSERT_TRUE(tab < onHost && onHost < back && back < left && left != std::string::npos) << out;
        // A listing comes before its own "== windows" line, so each cut runs from a click's line
        // up to the next such marker and holds the windows shown after that click.
        const std::string host = out.substr(tab, onHost - tab), after = out.substr(back, left - back);
        EXPECT_NE(std::string::npos, host.find("window hostwnd shown")) << host;
        EXPECT_NE(std::string::npos, host.find("window MP_HTEAM shown")) << "the next tab: teams\n" << host;
        EXPECT_NE(std::string::npos, host.find(std::string("window ") + c.shown + " shown")) << host;
        EXPECT_NE(std::string::npos, after.find("screen Multiplayer")) << after;
        EXPECT_NE(std::string::npos, after.find("window mpwnd shown")) << after;
        // Both score windows are checked in both cases, along with the option tabs. The " shown"
        // directly after the name matters: without it, "MP_HGAME" would also match a line for
        // "MP_HGAME_SCORE".
        for (const char* w :
             {"hostwnd", "MP_HGAME", "MP_HTEAM", "MP_HWEAP", "MP_HLARK", "MP_HGAME_SCORE", "MP_HGAME_KOTHTIME"})
            EXPECT_EQ(std::string::npos, after.find(std::string("window ") + w + " shown")) << w << "\n" << after;
    }
}

}  // namespace
