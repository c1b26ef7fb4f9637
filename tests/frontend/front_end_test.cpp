/*
 * Drives the front end without a running menu or game: the tests plant values in the shared state
 * structures, call a screen's callbacks or a loop state's init and pump directly, and read the
 * outcome back from that same state. What a step decides shows up as the next loop state, an error
 * number with its status text, or the mission file left in place. Because those structures are
 * process-wide globals, the fixtures put them back to a known start, and tests that touch further
 * globals restore those themselves. The join tests build on the common fixture with a networked
 * client, the single-play tests with a small mission table and a button to pass to the callbacks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "character/session_values.h"
#include "client/client.h"
#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/sys.h"
#include "frontend/fe.h"
#include "frontend/fe_credits.h"
#include "frontend/fe_premenu.h"
#include "frontend/loadout_menu.h"
#include "frontend/menu.h"
#include "frontend/profile.h"
#include "frontend/spmenu.h"
#include "menu_writer.h"
#include "mislist_writer.h"
#include "mission/mission.h"
#include "net/local_player.h"
#include "net/net.h"
#include "net/netmode.h"
#include "program/loop.h"
#include "scratch.h"
#include "server/server.h"
#include "server/server_log.h"
#include "weapons/loadout.h"
#include "wire/mpwire.h"

namespace {

// Common ground for the tests here. Set-up brings the front end's globals to their defaults;
// tear-down drops only what could reach into a later test: loaded credits, the network mode and
// the queued loop state.
class FrontEnd : public ::testing::Test {
protected:
    // Files are written under this directory but opened by bare name, as in
    // fe_LoadCredits("nlist.kda"), so a test must create its files here for the code to find them.
    testutil::ScratchDir dir;
    void SetUp() override {
        // The heaps outlive a single test, so they are set up only when no region exists yet. Both
        // init calls answer 0 on success.
        ASSERT_TRUE(mem_State.tempHeap.region || mem_InitTemp() == 0);
        ASSERT_TRUE(mem_State.sysHeap.region || mem_InitSys() == 0);
        sys_State.keyboard = KeyboardState{};  // no key an earlier test left down (Escape ends a join)
        fe_Reset();
        premenu_Reset();
        spmenu_Reset();
        mtable_Reset();
        profile_Reset();
        missionclock_State.exitCode = 0;
        fe_AutoRestart = 0;
        netmode_Reset();
        cfg_SetDefaults();
        // Has to follow profile_Reset: the tests, and the code they call, reach the pilot through
        // this pointer.
        profile_State.current = &profile_State.pilots[0];
        loop_SetNextState(nullptr);
    }
    void TearDown() override {
        credits_Clear();
        netmode_Reset();
        loop_SetNextState(nullptr);
    }
};

// With no bank to search, the key comes back between question marks, so an absent text stays
// visible on screen. A 400-letter key would make 404 characters; the result is cut at 255 and is
// still terminated.
TEST_F(FrontEnd, MissingTextShowsItsKey) {
    EXPECT_STREQ("??STRE_SYSTEM??", fe_TextOrMissing(nullptr, "Generic Error Strings", "STRE_SYSTEM"));
    const std::string longKey(400, 'K');
    EXPECT_EQ(255u, std::strlen(fe_TextOrMissing(nullptr, "Menu", longKey.c_str())));
}

// Loads a script with and without its settings block and checks the linked list of lines it leaves
// in credits_State, how a text is turned into its shown form, and how blank lines affect the
// positions.
TEST_F(FrontEnd, CreditsScript) {
    fixtures::CreditsScript script;
    script.env = false;
    script.lines = {{"a_b@c", "F1"}, {"<CR>", ""}, {"<cr>", ""}, {"100%_sure", "F1"}};
    ASSERT_TRUE(testutil::writeFile(dir.file("nlist.kda"), fixtures::creditsText(script)));
    ASSERT_NE(0, fe_LoadCredits("nlist.kda"));
    // No "ENV": the defaults, the spacing scaled by the menu's height.
    const CreditsState& s = credits_State;
    // A height of 600 gives a rate of 1.0, one of 480 gives 0.8. The height is read from
    // menu_State because the fixture does not set up a menu of its own.
    EXPECT_EQ(1.0f * static_cast<float>(menu_State.height) / 600.0f, s.scrollRate);
    EXPECT_EQ(400, s.centerX);
    EXPECT_EQ(100, s.topY);
    EXPECT_EQ(600, s.bottomY);
    // Four script lines make two entries: "<CR>", in either letter case, adds distance but no
    // entry of its own.
    ASSERT_NE(nullptr, s.first);
    ASSERT_NE(nullptr, s.first->next);
    EXPECT_EQ(nullptr, s.first->next->next);
    char shown[128];
    // An underscore is shown as a space and "@" as a comma. The percent sign in the second line
    // must come through unchanged, so the text may not be treated as a format string.
    credits_ShowText(s.first->text, shown, sizeof shown);
    EXPECT_STREQ("a b,c", shown);
    credits_ShowText(s.first->next->text, shown, sizeof shown);
    EXPECT_STREQ("100% sure", shown);

    // Two "<CR>" lines leave twice the spacing beside the line's own.
    script.env = true;
    script.spacing = 30;
    script.lines = {{"one", "F1"}, {"<CR>", ""}, {"<CR>", ""}, {"two", "F1"}};
    ASSERT_TRUE(testutil::writeFile(dir.file("nlist.kda"), fixtures::creditsText(script)));
    ASSERT_NE(0, fe_LoadCredits("nlist.kda"));
    // The spacing is read back from the state and not taken as the script's 30, since the loaded
    // value depends on the menu's height. With a loaded spacing of 30, "two" would sit 90 below
    // "one": 30 for the line itself and 30 for each "<CR>".
    const float step = static_cast<float>(credits_State.spacing);
    EXPECT_EQ(3.0f * step, credits_State.first->next->y - credits_State.first->y);
    EXPECT_EQ(0, fe_LoadCredits("missing.kda"));
}

// A name list is a run of terminated names closed by an empty one. The copy stops at that empty
// name and returns the position just after it, here list + 7, where the unrelated "zz" begins, so
// a caller can go on reading whatever follows the list.
TEST_F(FrontEnd, NameListsCopyWithinTheirLength) {
    char out[8];
    std::memset(out, 'x', sizeof out);
    const char list[] = "ab\0cd\0\0zz";
    const char* end = fe_CopyNameList(out, list, sizeof out);
    EXPECT_EQ(0, std::memcmp(out, "ab\0cd\0\0", 7));
    EXPECT_EQ(list + 7, end);
    // A list longer than the room still ends with an empty name.
    const char longList[] = "abcdefghij\0\0";
    // Six bytes leave room for four letters at the most, because the last two must hold the end of
    // the name and the empty name that closes the list.
    fe_CopyNameList(out, longList, 6);
    EXPECT_EQ('\0', out[4]);
    EXPECT_EQ('\0', out[5]);
}

// The clock runs at 62 ticks a second, so an hour is 3600 * 62 = 223200 ticks and one tick less
// still reads 0:59:59. Parts of a second are dropped (61 ticks give 0) and a negative count gives
// zeros. The largest count is 34636833 seconds, which is 9621:20:33.
TEST_F(FrontEnd, PlayTimeSplitsIntoHoursMinutesSeconds) {
    struct Case {
        int32_t ticks, h, m, s;
    };
    for (const Case& c : {Case{223199, 0, 59, 59}, Case{223200, 1, 0, 0}, Case{61, 0, 0, 0}, Case{-5, 0, 0, 0},
                          Case{INT32_MAX, 9621, 20, 33}}) {
        // Starting from -1 shows that all three results are written, even when the answer is zero.
        int32_t h = -1, m = -1, s = -1;
        spmenu_SplitTicks(c.ticks, &h, &m, &s);
        EXPECT_EQ(c.h, h) << c.ticks;
        EXPECT_EQ(c.m, m) << c.ticks;
        EXPECT_EQ(c.s, s) << c.ticks;
    }
}

TEST_F(FrontEnd, SaveListIsNewestFirst) {
    fe_State.saves[0].createdHigh = 1;
    fe_State.saves[0].createdLow = 5;
    fe_State.saves[1].createdHigh = 2;
    fe_State.saves[1].createdLow = 0;
    fe_State.saves[2].createdHigh = 1;
    // The low half has its top bit set, so it must be compared as unsigned: read as a signed
    // number it would be -1 and "c" would sort after "a".
    fe_State.saves[2].createdLow = 0xFFFFFFFFu;
    std::strcpy(fe_State.saves[0].fileName, "a");
    std::strcpy(fe_State.saves[1].fileName, "b");
    std::strcpy(fe_State.saves[2].fileName, "c");
    // The high halves decide first and the low halves only break ties: "b" leads with 2, then "c"
    // and "a" share 1 and the larger low half goes first.
    fe_SortSaveGames(3);
    EXPECT_STREQ("b", fe_State.saves[0].fileName);
    EXPECT_STREQ("c", fe_State.saves[1].fileName);
    EXPECT_STREQ("a", fe_State.saves[2].fileName);
}

// All three saves are marked, but the last one has no file on disk. The play callback must pass
// over it and take "two.bmx", the later of the two that exist, then queue the game loop and ask
// the menus to exit.
TEST_F(FrontEnd, LoadGamePlaysTheLaterSelectionThatStillExists) {
    ASSERT_TRUE(testutil::writeFile(dir.file("one.bmx"), "x"));
    ASSERT_TRUE(testutil::writeFile(dir.file("two.bmx"), "x"));
    fe_State.saveCount = 3;
    std::strcpy(fe_State.saves[0].fileName, "one.bmx");
    std::strcpy(fe_State.saves[1].fileName, "two.bmx");
    std::strcpy(fe_State.saves[2].fileName, "gone.bmx");
    fe_State.saves[0].selected = fe_State.saves[1].selected = 1;
    fe_State.saves[2].selected = 1;
    loadgame_play(nullptr, 1);
    EXPECT_STREQ("two.bmx", mission_State.missionFile);
    EXPECT_EQ(&mission_GameLoop, loop_GetNextState());
    EXPECT_EQ(1, fe_State.exitRequest);

    // Only a deleted selection: nothing happens.
    loop_SetNextState(nullptr);
    fe_State.exitRequest = 0;
    // This leaves only the save without a file marked, so there is nothing to play and the menus
    // must stay up.
    fe_State.saves[0].selected = fe_State.saves[1].selected = 0;
    loadgame_play(nullptr, 1);
    EXPECT_EQ(nullptr, loop_GetNextState());
    EXPECT_EQ(0, fe_State.exitRequest);
}

// An exit code of 2 means the program is to end: the pump reports itself finished at once with no
// next state queued, and the menus are not loaded on the way.
TEST_F(FrontEnd, PostMenuEndsTheProgramWithoutTheMenus) {
    missionclock_State.exitCode = 2;
    fe_PostMenuInit();
    EXPECT_EQ(1, fe_PostMenuPump());
    EXPECT_EQ(nullptr, loop_GetNextState());
    EXPECT_EQ(0, fe_State.menusLoaded);

    // An auto-restarting server whose mission ended normally ends and removes its file.
    ASSERT_TRUE(testutil::writeFile(dir.file("autores.bin"), "x"));
    // With auto-restart on, the init step turns exit code 1 into 2 and deletes "autores.bin",
    // after which the pump ends just as in the first half.
    fe_AutoRestart = 1;
    missionclock_State.exitCode = 1;
    fe_PostMenuInit();
    EXPECT_EQ(2, missionclock_State.exitCode);
    EXPECT_FALSE(testutil::fileExists(dir.file("autores.bin")));
    EXPECT_EQ(1, fe_PostMenuPump());
    EXPECT_EQ(0, fe_State.menusLoaded);
}

// A hosting server set to cycle goes to the next mission of its rotation (wrapping) with that
// mission's loose-file flag; set to replay it starts the same mission again.
TEST_F(FrontEnd, CyclingHostPlaysTheRotationsNextMission) {
    server_SetNetworked(1);
    server_SetHost(1);
    server_InitMissionCycle(3);
    server_AddMissionCycle("a.bms", 0);
    server_AddMissionCycle("b.bms", 1);
    server_AddMissionCycle("c.bms", 0);
    // Puts the rotation on its last entry, so the first advance has to wrap to "a.bms".
    server_SetCurrentMission("c.bms");
    std::snprintf(mission_State.missionFile, sizeof mission_State.missionFile, "c.bms");
    mission_State.missionOnDisk = 0;
    // Replay 2 advances and 1 repeats. Starting from c the walk is a, b, b again, c, a; "b.bms"
    // was added with a loose-file flag of 1, so the flag must change together with the name and
    // survive the replay.
    const struct {
        int32_t replay;
        const char* mission;
        int32_t onDisk;
    } steps[] = {{2, "a.bms", 0}, {2, "b.bms", 1}, {1, "b.bms", 1}, {2, "c.bms", 0}, {2, "a.bms", 0}};
    for (const auto& step : steps) {
        premenu_State.replay = step.replay;
        // Unlike code 2, which ends the program in the test above, 3 lets the host go on to the
        // pre-menu state.
        missionclock_State.exitCode = 3;
        loop_SetNextState(nullptr);
        fe_PostMenuInit();
        EXPECT_EQ(1, fe_PostMenuPump());
        EXPECT_EQ(&fe_PreMenu, loop_GetNextState());
        EXPECT_STREQ(step.mission, mission_State.missionFile);
        EXPECT_EQ(step.onDisk, mission_State.missionOnDisk);
    }
    srvlog_Reset();
}

// Without networking the init step goes straight to state 4 and the first pump finishes and queues
// the game loop. The call counter proves that the network layer was left alone.
TEST_F(FrontEnd, SinglePlayerPassesPreMenuWithoutTheNetwork) {
    fe_PreMenuInit();
    EXPECT_EQ(4, premenu_State.preGameState);
    EXPECT_EQ(1, fe_PreMenuPump());
    EXPECT_EQ(&mission_GameLoop, loop_GetNextState());
    EXPECT_EQ(0, premenu_State.networkCalls);
}

// Checks the flag word a host announces and how a listed game is read from it. The first two rows
// differ only in the login setting, 0x400 against 0xC00, so 0x800 marks a service 1 host that does
// not ask for the login. The service 2 row carries that bit even with the login setting at 1.
TEST_F(FrontEnd, HostFlagsFollowTheSettings) {
    struct Case {
        int32_t service, login, gametype, attrib;
        const char* hostPw;
        const char* redPw;
        uint32_t flags;
    };
    for (const Case& c :
         {Case{1, 1, 0, 0, "", "", 0x400}, Case{1, 0, 0, 0, "", "", 0xC00}, Case{2, 1, 1, 4, "pw", "r", 0x91C},
          Case{4, 0, 4, 4, "", "r", 0xA00}, Case{5, 0, 3, 0, "pw", "", 0x800}}) {
        cfg_Settings.mp_service = c.service;
        cfg_Settings.hostrequireslarkspanlogin = c.login;
        cfg_Settings.mp_gametype = c.gametype;
        cfg_Settings.mpattrib = c.attrib;
        str_Copy(cfg_Settings.host_password, sizeof cfg_Settings.host_password, c.hostPw);
        str_Copy(cfg_Settings.red_password, sizeof cfg_Settings.red_password, c.redPw);
        EXPECT_EQ(c.flags, fe_HostSessionFlags()) << c.service << " " << c.gametype;
    }
    // A game flagged 0x400 is listed for service 1 and not for service 2.
    EXPECT_TRUE(fe_SessionMatchesType(0x400, 1));
    EXPECT_FALSE(fe_SessionMatchesType(0x400, 2));
    EXPECT_TRUE(fe_SessionMatchesType(0x000, 6));
    EXPECT_STREQ("CVTIMEOUT", fe_ServerAnswerKey(-3));
    EXPECT_STREQ("WRONGMOD", fe_ServerAnswerKey(-22));
    // Codes without a key of their own, whether negative or positive, fall back to the general
    // "CVUNKNOWN".
    EXPECT_STREQ("CVUNKNOWN", fe_ServerAnswerKey(-23));
    EXPECT_STREQ("CVUNKNOWN", fe_ServerAnswerKey(1));
}

// Settings are brought into range as they are copied into the session options. A kill limit of 500
// becomes 65000 while 20 passes through, the upstream setting is held between 0 and 5 (9 gives 5,
// -3 gives 0), and 60 players on service 1 give 51 slots.
TEST_F(FrontEnd, SessionOptionsMapTheirLimits) {
    cfg_Settings.max_kills = 500;
    cfg_Settings.dirtyupstream = 9;
    cfg_Settings.mp_service = 1;
    cfg_Settings.maxplayers = 60;
    fe_ApplySessionOptions();
    EXPECT_EQ(65000, premenu_State.options.killLimit);
    EXPECT_EQ(5, premenu_State.options.dirtyUpstream);
    EXPECT_EQ(51, premenu_State.options.slots);
    cfg_Settings.max_kills = 20;
    cfg_Settings.dirtyupstream = -3;
    fe_ApplySessionOptions();
    EXPECT_EQ(20, premenu_State.options.killLimit);
    EXPECT_EQ(0, premenu_State.options.dirtyUpstream);
}

// A networked client that is not the host, on a freshly reset network layer. The two role flags
// are set after the base set-up so that its resets cannot undo them; the network is shut down
// before the base tear-down runs.
class PreMenuJoin : public FrontEnd {
protected:
    void SetUp() override {
        FrontEnd::SetUp();
        net_Reset();
        server_SetNetworked(1);
        server_SetHost(0);
    }
    void TearDown() override {
        net_Shutdown();
        FrontEnd::TearDown();
    }
    // Enters one game into the session list as if a search had found it. It carries this program's
    // own application id, and the session flags travel in the last of the four words.
    void listGame(uint32_t flags) {
        const uint8_t id[16] = {1};
        const uint32_t words[4] = {2, 0, 0, flags};
        int count = 0;
        net_AddSession(&net_State, "game", id, net_State.applicationId, 1, 1, 8, words, &count);
    }
};

// A game flagged as protected, with no password entered, must not simply fail: error 1 comes
// together with the password window, so the player can supply one. The first pump only moves from
// step 0 to step 2; the second one tries the join.
TEST_F(PreMenuJoin, ProtectedGameAsksForThePassword) {
    cfg_Settings.mp_service = 2;
    listGame(FE_SESSION_LAN | FE_SESSION_PASSWORD);
    fe_PreMenuInit();
    fe_PreMenuPump();  // step 0 -> 2
    fe_PreMenuPump();  // join
    EXPECT_EQ(1, premenu_State.error);
    EXPECT_EQ(1, premenu_State.passwordWindow);
    // No text is found for the key in these tests, so the status line shows the key itself between
    // question marks. That lets the checks tell one message from another.
    EXPECT_STREQ("??CVNEEDPW??", premenu_State.statusText);
}

TEST_F(PreMenuJoin, ServiceAddressTooShortFailsAtOnce) {
    cfg_Settings.mp_service = 1;
    str_Copy(premenu_State.lobby[0], 32, "1.2.3.4");
    str_Copy(premenu_State.lobby[1], 32, "4000");
    // Setting the step by hand skips the init and the first pump and lands directly on the join.
    // The join is refused from the lobby strings alone, which is why the network call count must
    // still be 0.
    premenu_State.step = 2;
    fe_PreMenuPump();
    EXPECT_EQ(2, premenu_State.error);
    EXPECT_STREQ("??CVSTATCLIENTERR??", premenu_State.statusText);
    EXPECT_EQ(0, premenu_State.networkCalls);
}

TEST_F(PreMenuJoin, JoinAnswerGivesUpAfterItsTime) {
    premenu_State.step = 4;
    premenu_State.joinAnswer = [] { return 0; };
    // An answer of 0 means none has come yet. The loop allows kPremenuAnswerFrames + 1 pumps and
    // stops early once an error is set; each pump must return 0, the one that gives up included,
    // so the state stays on screen to show its message.
    for (int32_t i = 0; i <= kPremenuAnswerFrames && premenu_State.error == 0; ++i) EXPECT_EQ(0, fe_PreMenuPump());
    EXPECT_EQ(2, premenu_State.error);
    EXPECT_STREQ("??CVTIMEOUT??", premenu_State.statusText);
    // A fresh state drops the error, the status text and the frames already waited, so the second
    // half starts as a new join.
    premenu_State = PreGameState{};
    premenu_State.step = 4;
    // Answer -7 is a refused team password: it opens the team password window on the very first
    // pump, without waiting.
    premenu_State.joinAnswer = [] { return -7; };
    fe_PreMenuPump();
    EXPECT_EQ(1, premenu_State.teamPasswordWindow);
    EXPECT_STREQ("??CVBADSPASS??", premenu_State.statusText);
}

TEST_F(PreMenuJoin, ALostConnectionAnswersTheJoinAsTimedOut) {
    premenu_Reset();  // the join answer is the client's poll
    client_State.admissionCode = 0;
    // The admission code of 0 alone would mean to keep waiting. The lost connection must override
    // it, so that a single pump gives the timeout message and the player does not sit through the
    // whole wait.
    client_State.connectionLost = 1;
    premenu_State.step = 4;
    fe_PreMenuPump();
    // Cleared by hand so that the flag does not carry over into later tests.
    client_State.connectionLost = 0;
    EXPECT_EQ(2, premenu_State.error);
    EXPECT_STREQ("??CVTIMEOUT??", premenu_State.statusText);
}

TEST_F(PreMenuJoin, HostingOnATransportThatDoesNotOpenFails) {
    cfg_Settings.mp_service = 5;  // modem: no such device here
    // The hosting flag sends step 0 to step 1, where the session is opened, and not to step 2,
    // where a client joins. An open that fails is error 3, distinct from the 1 and 2 of the join
    // tests.
    premenu_State.hosting = 1;
    fe_PreMenuInit();
    fe_PreMenuPump();  // step 0 -> 1
    fe_PreMenuPump();  // the session does not open
    EXPECT_EQ(3, premenu_State.error);
    EXPECT_STREQ("??STRE_NOINITPRO??", premenu_State.statusText);
    EXPECT_EQ(0, fe_OpenNetSession());
}

// On a networked first start the options take the pilot's class and the weapon list of that
// class's kind, and the local player is armed from them. After a restart the options must be left
// as they are.
TEST_F(FrontEnd, NetworkedFirstStartTakesThePilotsClassAndItsList) {
    PilotRecord& p = *profile_State.current;
    str_Copy(p.loadouts[2], sizeof p.loadouts[2], "WPN_RIFLE");  // the list of the second kind
    server_SetNetworked(1);
    // Classes outside 5 to 12 move to the nearer end: 2 becomes 5 and 40 becomes 12. Classes 6 and
    // 10 share the one list filled above, so both rows expect "WPN_RIFLE". The last row has a
    // restart count of 1 and expects the values planted before the call.
    struct Case {
        int32_t pilotClass, restarts, wantClass;
        const char* wantList;
    } cases[] = {{10, 0, 10, "WPN_RIFLE"},
                 {6, 0, 6, "WPN_RIFLE"},
                 {2, 0, 5, "WPN_CAR15AUTO"},
                 {40, 0, 12, "WPN_M60"},
                 {8, 0, 8, "WPN_M60"},
                 {7, 0, 7, "WPN_M21"},
                 {6, 1, -1, ""}};
    // Lists 1, 3 and 4 are empty: the class's built-in list stands in.
    for (const Case& c : cases) {
        p.characterClass = c.pilotClass;
        mission_State.restartCounter = c.restarts;
        // The planted -1 and empty list make it visible whether the call wrote anything, and stop
        // one row's result from passing for the next one's.
        premenu_State.options.characterClass = -1;
        premenu_State.options.loadout[0] = '\0';
        fe_ApplySessionOptions();
        EXPECT_EQ(c.wantClass, premenu_State.options.characterClass) << c.pilotClass;
        EXPECT_STREQ(c.wantList, premenu_State.options.loadout) << c.pilotClass;
        EXPECT_EQ(0, premenu_State.options.lobbyLoginLength[0]);
        // A loadout holds its names back to back. "WPN_M60" takes eight bytes with its terminator,
        // so the second name starts at offset 8.
        if (std::strcmp(c.wantList, "WPN_M60") == 0) {
            const char* second = premenu_State.options.loadout + std::strlen(premenu_State.options.loadout) + 1;
            EXPECT_STREQ("WPN_RemmingtonSG", second);
        }
        // The restart row applies no class and no list, so the local player's values say nothing
        // about it.
        if (c.restarts != 0) continue;
        // The local player plays the class with the list's weapons.
        EXPECT_EQ(c.wantClass, server_LocalCharClass) << c.pilotClass;
        EXPECT_STREQ(c.wantList, profile_WeaponList[0].name) << c.pilotClass;
        EXPECT_EQ(c.wantList[0] ? 1 : 0, profile_WeaponList[0].inUse) << c.pilotClass;
    }
    // The restart counter, the local player and the weapon list are outside the fixture's set-up,
    // so they are put back here.
    mission_State.restartCounter = 0;
    localplayer_Reset();
    std::memset(profile_WeaponList, 0, sizeof profile_WeaponList);
}

// The mission name of a joined game comes from the host, so it may only be a plain file name:
// slashes of either kind, a drive colon and an empty name are refused, and so are game types 10
// and -1. A refusal answers 2 and must leave the current mission file alone, which "before.bms"
// makes visible.
TEST_F(FrontEnd, AJoinedGameIsTakenOnlyWithAPlainMissionNameAndAKnownType) {
    struct Case {
        const char* file;
        int32_t type, want;
    } cases[] = {{"sample_tdm.bms", 1, 0}, {"../kqv.cfg", 1, 2}, {"/etc/x.bms", 1, 2}, {"a\\b.bms", 1, 2},
                 {"c:x.bms", 1, 2},        {"", 1, 2},           {"ok.bms", 10, 2},    {"ok.bms", -1, 2}};
    for (const Case& c : cases) {
        str_Copy(mission_State.missionFile, sizeof mission_State.missionFile, "before.bms");
        EXPECT_EQ(c.want, premenu_TakeJoinedGame(c.file, c.type)) << c.file << " " << c.type;
        EXPECT_STREQ(c.want == 0 ? c.file : "before.bms", mission_State.missionFile) << c.file;
    }
    // Still the type from the first, accepted row: the later rows with types 10 and -1 did not
    // overwrite it.
    EXPECT_EQ(1, mission_State.gameType);
}

// Builds the block a client sends when it joins, then reads it back with the receiving side's own
// parser, so both ends must agree on the layout. Classes 0 and 1 are sent as 5, the lowest class;
// 7 and 12 go through unchanged.
TEST_F(FrontEnd, PlayerDataCarriesTeamPasswordTeamAndClass) {
    struct Case {
        int32_t pilotClass;
        const char* password;
        int32_t team;
        uint16_t wantClass;
    } cases[] = {{7, "red", 2, 7}, {12, "", 0, 12}, {1, "x", 1, 5}, {0, "", 0, 5}};
    for (const Case& c : cases) {
        profile_State.current->characterClass = c.pilotClass;
        str_Copy(cfg_Settings.team_password, sizeof cfg_Settings.team_password, c.password);
        premenu_State.teamPreference = c.team;
        int length = 0;
        const uint8_t* data = premenu_BuildPlayerData(FE_SESSION_LAN, &length);
        NetPlayerData parsed{};
        ASSERT_EQ(0, msg_ParsePlayerData(data, length, &parsed)) << c.pilotClass;
        WirePlayerBlock block{};
        ASSERT_EQ(0, wire_ReadPlayerBlock(parsed.playerBlock, WIRE_PLAYER_BLOCK, &block));
        EXPECT_STREQ(c.password, block.teamPassword);
        EXPECT_EQ(c.team, block.team);
        EXPECT_EQ(c.wantClass, block.charClass) << c.pilotClass;
    }
}

// The pilot's face, as the pilot screen steps it, gives the face the person wears and the team the
// player data asks for; a face index the table does not hold is the first face.
TEST_F(FrontEnd, ThePilotsFaceGivesTheTeamThePlayerDataAsksFor) {
    struct Case {
        int32_t face, wantFace, wantKind, wantTeam;
    } cases[] = {{0, 0, 0, 0}, {2, 2, 1, 0}, {3, 3, 0, 1}, {4, 4, 0, 2}, {9, 0, 0, 0}, {-1, 0, 0, 0}};
    for (const Case& c : cases) {
        profile_State.current->face = c.face;
        // The team preference is not set here, unlike in the test above, so the team in the block
        // has to come from the face alone: face 3 asks for team 1, face 4 for team 2, the others
        // for 0.
        fe_ApplySessionOptions();
        int length = 0;
        const uint8_t* data = premenu_BuildPlayerData(FE_SESSION_LAN, &length);
        NetPlayerData parsed{};
        ASSERT_EQ(0, msg_ParsePlayerData(data, length, &parsed)) << c.face;
        WirePlayerBlock block{};
        ASSERT_EQ(0, wire_ReadPlayerBlock(parsed.playerBlock, WIRE_PLAYER_BLOCK, &block));
        EXPECT_EQ(c.wantTeam, block.team) << c.face;
        EXPECT_EQ(c.wantFace, fe_Session.face) << c.face;
        EXPECT_EQ(c.wantKind, fe_Session.faceKind) << c.face;
    }
    profile_State.current->face = 0;
    sessionvalues_Reset();
}

// A pilot in campaign 1 who has reached campaign 2, with a mission table filled in place of a
// loaded list.
class SinglePlayer : public FrontEnd {
protected:
    // Stands in for the clicked or hovered element. The callbacks take their argument from param1
    // as text: a row number for the mission callbacks, a step for the campaign chooser.
    MenuButton button{};
    void SetUp() override {
        FrontEnd::SetUp();
        mtable_State.count = 3;
        // A row number counts within its own list and not within this table. Row 0 is "c1.bms" in
        // campaign 1, "c2.bms" in campaign 2 and "ia.bms" in the instant-action list.
        const struct {
            const char* name;
            int32_t campaign;
            uint32_t bits;
        } rows[] = {
            {"c1.bms", 1, MIS_LIST_CAMPAIGN}, {"c2.bms", 2, MIS_LIST_CAMPAIGN}, {"ia.bms", 0, MIS_LIST_INSTANT}};
        for (int i = 0; i < 3; ++i) {
            MissionEntry& e = mtable_State.missions[i];
            str_Copy(e.fileName, sizeof e.fileName, rows[i].name);
            e.campaign = rows[i].campaign;
            e.listBits = rows[i].bits;
        }
        profile_State.current->campaign = 1;
        profile_State.current->highestCampaign = 2;
    }
};

// The two ends behave differently. Going up from 2 passes the pilot's highest campaign and wraps
// to 1; going down from 1 stays at 1 and does not jump to the highest.
TEST_F(SinglePlayer, ChooserWrapsAboveTheHighestCampaign) {
    str_Copy(button.name, sizeof button.name, "bCAMP_Chooser");
    struct Case {
        int32_t from, step, to;
    };
    for (const Case& c : {Case{1, -1, 1}, Case{1, 1, 2}, Case{2, 1, 1}, Case{2, -1, 1}}) {
        profile_State.current->campaign = c.from;
        str_Format(button.param1, sizeof button.param1, "%d", c.step);
        SetCampaign_chooser(&button, 1);
        EXPECT_EQ(c.to, profile_State.current->campaign) << c.from << " " << c.step;
    }
    // The last case ends in campaign 1, and the name's key carries the number with two digits.
    EXPECT_STREQ("??CAMPAIGN_NAME01??", button.display);
}

TEST_F(SinglePlayer, HoverPreviewsUntilAClick) {
    str_Copy(button.param1, sizeof button.param1, "0");
    MissionHoverIn_ia(&button, 1);
    EXPECT_STREQ("ia.bms", mission_State.missionFile);
    MissionHoverIn_camp(&button, 1);
    EXPECT_STREQ("c1.bms", mission_State.missionFile);
    // Once a row is clicked, hovering over other rows must not replace the mission file, or the
    // start button would run whatever the mouse last crossed.
    SetMission_ia(&button, 1);  // the click confirms the instant-action row
    EXPECT_STREQ("ia.bms", mission_State.missionFile);
    MissionHoverIn_camp(&button, 1);
    EXPECT_STREQ("ia.bms", mission_State.missionFile);
    // A campaign change drops the choice; hovering previews again.
    button.param1[0] = '1';
    SetCampaign_chooser(&button, 1);
    // Back to a row number: the chooser has just read the "1" as a step, from campaign 1 to 2, so
    // row 0 now means "c2.bms".
    button.param1[0] = '0';
    EXPECT_EQ(nullptr, spmenu_State.chosen);
    MissionHoverIn_camp(&button, 1);
    EXPECT_STREQ("c2.bms", mission_State.missionFile);
}

TEST_F(SinglePlayer, StartRunsTheChosenMissionOrChangesScreen) {
    str_Copy(button.param1, sizeof button.param1, "0");
    SetMission_camp(&button, 1);
    ASSERT_NE(nullptr, spmenu_State.chosen);
    // Starting a single-play mission makes this machine a host without networking, sets game type
    // 2, queues the game loop and asks the menus to exit.
    newgame_Start(&button, 1);
    EXPECT_EQ(&mission_GameLoop, loop_GetNextState());
    EXPECT_EQ(1, fe_State.exitRequest);
    EXPECT_EQ(0, server_IsNetworked());
    EXPECT_EQ(1, server_IsHost());
    EXPECT_EQ(2, mission_State.gameType);
    EXPECT_EQ(1, spmenu_State.starts);

    loop_SetNextState(nullptr);
    // With this name as the mission file, start runs no game: nothing is queued and the count of
    // starts stays at 1.
    str_Copy(mission_State.missionFile, sizeof mission_State.missionFile, "vezuv.uzi");
    newgame_Start(&button, 1);
    EXPECT_EQ(nullptr, loop_GetNextState());
    EXPECT_EQ(1, spmenu_State.starts);
    // Any value other than the click's 1 is not a start here: 5 is simply handed back.
    EXPECT_EQ(5, newgame_Start(&button, 5));
}

// Menu callbacks are plain functions without a context argument, so the recorder below has to
// write to a global. The entries have the form "name:value".
std::vector<std::string> g_feCalls;
int32_t feRecord(void* element, int32_t value) {
    const MenuButton* b = menu_AsButton(element);
    g_feCalls.push_back(std::string(b ? b->name : "-") + ":" + std::to_string(value));
    return 1;
}

// Back on the loadout screen after the mission's opening movie played, its set-up starts the game
// and nothing more of that screen is done: no buttons refreshed, no group default chosen.
TEST_F(SinglePlayer, LoadoutScreenAfterTheMovieStartsTheGameAndEndsTheActivation) {
    MissionEntry& e = mtable_State.missions[0];
    // The movie flag, together with the movie name in param, makes this a mission with an opening
    // movie.
    e.listBits = MIS_LIST_CAMPAIGN | MIS_PLAY_BINK;
    str_Copy(e.param, sizeof e.param, "none.bik");
    str_Copy(button.param1, sizeof button.param1, "0");
    SetMission_camp(&button, 1);
    ASSERT_EQ(&e, spmenu_State.chosen);
    menu_Reset();
    ASSERT_EQ(1, menu_Init(800, 600));
    const std::string text = fixtures::buildMenuFile(
        {{"WND", "W", {{"X", "0"}, {"Y", "0"}}},
         {"BUTTON", "bG", {{"WND", "W"}, {"CALLBACK", "rec"}, {"GROUP", "1"}, {"WIDTH", "9"}, {"HEIGHT", "9"}}},
         {"SCREEN",
          "LO",
          {{"WND", "W"}, {"INIT_CALLBACK", "initLoadoutSP"}, {"GROUP", "1"}, {"GROUP_DEFAULT_BUTTON", "bG"}}}});
    file_SetMemoryFile("menus.mnu", text.data(), static_cast<int32_t>(text.size()));
    ASSERT_EQ(1, menu_LoadFile("menus.mnu"));
    // Only the loadout set-up is the real callback, copied in from the program's table; the button
    // gets the recorder, bound with the value 7. The empty name ends the table.
    MenuCallbackEntry table[] = {{"initLoadoutSP", nullptr, 0}, {"rec", feRecord, 7}, {"", nullptr, 0}};
    for (const MenuCallbackEntry* c = menu_CallbackTable(); c->name[0]; ++c)
        if (std::strcmp(c->name, "initLoadoutSP") == 0) table[0] = *c;
    // A name missing from the program's table would leave the function null and the test would
    // then prove nothing about the set-up.
    ASSERT_NE(nullptr, table[0].fn);
    menu_BindCallbacks(table);
    fe_InstallLoadoutHooks();
    struct Case {
        int32_t moviePlayed;
        const LoopState* next;
        bool defaultChosen;
    } cases[] = {{0, nullptr, true}, {1, &mission_GameLoop, false}};
    for (const Case& c : cases) {
        spmenu_State.moviePlayed = c.moviePlayed;
        loop_SetNextState(nullptr);
        g_feCalls.clear();
        menu_ActivateScreen("LO", 0);
        EXPECT_EQ(c.next, loop_GetNextState()) << c.moviePlayed;
        // The recorder's bound value of 7 marks the group default being chosen. It is searched for
        // because other calls to the button may be recorded as well; after the movie the record
        // has to be empty altogether.
        const bool chosen = std::find(g_feCalls.begin(), g_feCalls.end(), "bG:7") != g_feCalls.end();
        EXPECT_EQ(c.defaultChosen, chosen) << c.moviePlayed;
        if (c.moviePlayed) {
            EXPECT_TRUE(g_feCalls.empty()) << "no button refreshed";
        }
    }
    // Only the activation after the movie counted as a start.
    EXPECT_EQ(1, spmenu_State.starts);
    loadout_Reset();
    menu_Reset();
    // Removes the memory file, which would otherwise still stand in for "menus.mnu" in later
    // tests.
    file_SetMemoryFile("menus.mnu", nullptr, 0);
}

// The loadout screens edit the published pilot's own lists: single play its list 0 (and offer the
// chosen mission's saves and default list), a networked class the list of its kind.
TEST_F(SinglePlayer, TheLoadoutScreensEditThePilotsOwnLists) {
    str_Copy(button.param1, sizeof button.param1, "0");
    SetMission_camp(&button, 1);
    MissionEntry& e = mtable_State.missions[0];
    e.maxSaves = 3;
    std::memset(e.defaultLoadout, 0, sizeof e.defaultLoadout);
    // Copied as 16 raw bytes because a string copy would stop after the first name: 8 for
    // "WPN_AT4", 7 for "WPN_M9" and one more zero, the empty name that ends the list.
    std::memcpy(e.defaultLoadout, "WPN_AT4\0WPN_M9\0", 16);
    PilotRecord& p = *profile_State.current;
    std::memset(p.loadouts, 0, sizeof p.loadouts);
    str_Copy(p.loadouts[0], sizeof p.loadouts[0], "WPN_M21");
    p.characterClass = 10;
    profile_Publish();
    // Static so that the hook below can write to it without a capture; a lambda with a capture
    // would not convert to a plain function pointer.
    static int32_t saves;
    saves = -1;
    loadout_SetMenuHooks({nullptr, [](const char*, int32_t value) { saves = value; }, nullptr, nullptr, nullptr});
    MenuButton toLoadout{};
    str_Copy(toLoadout.param1, sizeof toLoadout.param1, "LO");
    SP_changeloadout(&toLoadout, 1);
    ASSERT_EQ(1, loadout_RunMenuCommand("initLoadoutSP", nullptr, 0));
    EXPECT_EQ(3, saves);
    // Compares addresses and not contents: the screen has to edit the pilot's own list in place,
    // or changes made there would be lost.
    EXPECT_EQ(p.loadouts[0], loadout_State.screen.list);
    LoadoutElement useDefault{0, "", 0};
    loadout_RunMenuCommand("UseDefaultLoadout", &useDefault, 1);
    EXPECT_STREQ("WPN_AT4", p.loadouts[0]);
    EXPECT_STREQ("WPN_M9", p.loadouts[0] + 8);
    ASSERT_EQ(1, loadout_RunMenuCommand("initLoadoutMP", nullptr, 0));
    EXPECT_EQ(p.loadouts[2], loadout_State.screen.list) << "class 10 keeps the list of class 6";
    loadout_Reset();
    menu_Reset();
}

// Single play arms the player with the pilot's list, else the mission's default list, else the
// built-in single-player list.
TEST_F(SinglePlayer, SessionLoadoutFallsBackFromThePilotToTheMissionToTheBuiltInList) {
    str_Copy(button.param1, sizeof button.param1, "0");
    SetMission_camp(&button, 1);
    MissionEntry& e = mtable_State.missions[0];
    ASSERT_EQ(&e, spmenu_State.chosen);
    struct Case {
        const char* pilot;
        const char* mission;
        const char* want;
    } cases[] = {{"WPN_M21", "WPN_AT4", "WPN_M21"}, {"", "WPN_AT4", "WPN_AT4"}, {"", "", "WPN_CAR15AUTO"}};
    for (const Case& c : cases) {
        // Clears the whole list first, since copying a single name leaves any names behind it in
        // place and the list would not end where the row expects.
        std::memset(profile_State.current->loadouts[0], 0, sizeof profile_State.current->loadouts[0]);
        str_Copy(profile_State.current->loadouts[0], sizeof profile_State.current->loadouts[0], c.pilot);
        std::memset(e.defaultLoadout, 0, sizeof e.defaultLoadout);
        str_Copy(e.defaultLoadout, sizeof e.defaultLoadout, c.mission);
        premenu_State.options.loadout[0] = '\0';
        fe_ApplySessionOptions();
        EXPECT_STREQ(c.want, premenu_State.options.loadout) << c.want;
        EXPECT_STREQ(c.want, profile_WeaponList[0].name) << c.want;
    }
    std::memset(profile_WeaponList, 0, sizeof profile_WeaponList);
}

}  // namespace
