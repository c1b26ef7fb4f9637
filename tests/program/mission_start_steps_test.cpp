// The mission start's steps the program reaches in the server, the client and the front end: the
// server's loading state with its mission counter, the server information rebuilt and read, the
// client's frame count, the pilot's settings on a first start and the weapon names of a restart.
#include <gtest/gtest.h>

#include <cstring>

#include "client/client.h"
#include "client/client_roster.h"
#include "client/mp_controls.h"
#include "client/session_info.h"
#include "engine/startup.h"
#include "engine/util.h"
#include "frontend/cfg.h"
#include "frontend/mtable.h"
#include "frontend/profile.h"
#include "frontend/spmenu.h"
#include "hud/hud_state.h"
#include "mission/mission.h"
#include "mission/mission_start.h"
#include "net/msg.h"
#include "net/net.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "program/dedicated_host.h"
#include "program/mission_start_hooks.h"
#include "server/mpnet.h"
#include "server/server_handlers.h"
#include "server/server_log.h"
#include "server/server_mission.h"
#include "server/server_player.h"
#include "weapons/loadout.h"
#include "weapons/profile_settings.h"
#include "world/dcb.h"

namespace {

unsigned g_startStepsNow = 5000;
unsigned startStepsClock() { return g_startStepsNow += 10; }

struct MissionStartSteps : ::testing::Test {
    void SetUp() override {
        netmode_Reset();
        server_SetNetworked(0);
        server_SetHost(1);
        mission_Reset();
        msg_SetClock(startStepsClock);
        mpnet_InstallNetHooks();
        server_Reset();
        server_Start();
        client_Start();
        srvmission_Reset();
        session_Reset();
        program_InstallMissionStartHooks();
        program_InstallHostStart();
    }
    void TearDown() override {
        client_SetMissionHooks(nullptr);
        client_Stop();
        server_Stop();
        server_Reset();
        net_SetGameHooks(nullptr);
        msg_SetClock(nullptr);
        mission_Reset();
        netmode_Reset();
        srvmission_Reset();
        session_Reset();
        profile_Reset();
        spmenu_State.chosen = nullptr;
        main_State.noReload = 0;
        weaponprofile_State.settings = savedWeapons;
        std::memset(profile_WeaponList, 0, sizeof profile_WeaponList);
        loadout_Reset();
    }
    const FeWeaponSettings savedWeapons = fe_WeaponSettings;
};

// Each mission a host begins counts once; the loading state, the tick value and the words are the
// mission's own whatever the last mission left.
TEST_F(MissionStartSteps, AHostBeginningAMissionCountsItAndStartsLoading) {
    srvmission_State.words[0] = 7;
    srvmission_State.words[1] = -3;
    for (uint32_t mission = 1; mission <= 2; ++mission) {
        mstart_State.hooks.serverLoading();
        EXPECT_EQ(1, server_StatusTimes()->kind) << mission;
        EXPECT_EQ(mission, srvmission_State.missionCounter);
        EXPECT_EQ(62, srvmission_State.tickValue);
        EXPECT_EQ(0, srvmission_State.words[0]);
        EXPECT_EQ(0, srvmission_State.words[1]);
        server_StatusTimes()->SetKind(3, msg_Now());
    }
}

// Single play's host rebuilds its block (a new version) and reads it back in place; a dedicated
// server, with no player of its own, rebuilds it for the clients alone.
TEST_F(MissionStartSteps, TheServerInformationIsRebuiltAndReadByALocalPlayer) {
    str_Copy(mission_State.missionFile, sizeof mission_State.missionFile, "camp2.bms");
    mission_State.gameType = 3;
    const struct {
        int32_t localPlayer;
        const char* missionName;  // what the process's server information holds afterwards
    } cases[] = {{1, "camp2.bms"}, {0, "kept"}};
    for (const auto& c : cases) {
        mission_State.localPlayer = c.localPlayer;
        str_Copy(session_State.info.missionName, sizeof session_State.info.missionName, "kept");
        const uint32_t version = srvmsg_State.serverInfoVersion;
        mstart_State.hooks.serverInformation();
        EXPECT_EQ(version + 1, srvmsg_State.serverInfoVersion) << c.localPlayer;
        EXPECT_GT(srvmsg_State.serverInfoLength, 0);
        EXPECT_STREQ(c.missionName, session_State.info.missionName) << c.localPlayer;
        if (c.localPlayer) {
            EXPECT_EQ(3, session_State.info.gameType);
            EXPECT_STREQ(cfg_Settings.game_name[0] ? cfg_Settings.game_name : "Untitled",
                         session_State.info.serverName);
        }
    }
}

// A networked host with a player of its own sizes its client's roster from the game's player slots
// (capped at 51); a dedicated host and single play leave the roster alone.
TEST_F(MissionStartSteps, ANetworkedHostsPlayerGetsARosterOfTheGamesSlots) {
    const struct {
        int32_t networked, localPlayer, slots, expected;  // expected -1: no roster made
    } cases[] = {{1, 1, 12, 12}, {1, 1, 80, 51}, {1, 0, 12, -1}, {0, 1, 12, -1}};
    for (const auto& c : cases) {
        client_RosterFree();
        server_SetNetworked(c.networked);
        mission_State.localPlayer = c.localPlayer;
        server_State.settings.sessionSlots = c.slots;
        mstart_State.hooks.sessionInformation();
        if (c.expected < 0) {
            EXPECT_EQ(nullptr, client_Roster()) << c.networked << c.localPlayer;
            continue;
        }
        ASSERT_NE(nullptr, client_Roster()) << c.slots;
        EXPECT_EQ(c.expected, client_Roster()->count);
        EXPECT_EQ(c.expected, client_State.rosterSize);
    }
    client_RosterFree();
}

// A networked host's series of missions starts the monitor's figures with the settings' maximum
// players; single play keeps its figures.
TEST_F(MissionStartSteps, ANetworkedHostStartsItsStatusFiguresWithTheSeries) {
    const int32_t savedMax = cfg_Settings.maxplayers;
    cfg_Settings.maxplayers = 12;
    for (int32_t networked : {0, 1}) {
        srvlog_Reset();
        server_SetNetworked(networked);
        mission_StartServer();
        EXPECT_EQ(networked ? 12 : 0, srvlog_State.maxPlayers) << networked;
        EXPECT_EQ(0, server_StatusTimes()->kind);
    }
    cfg_Settings.maxplayers = savedMax;
    srvlog_Reset();
}

// A pure client's server-owned object asks the server for its state: 0x0d with the object's
// combined index, sent once (no lifetime).
TEST_F(MissionStartSteps, AServerOwnedObjectAsksTheServerForItsState) {
    ASSERT_EQ(1, dcb_AllocArrays());
    DCB* item = &dcb_Arrays.items[3];
    client_ClearOutgoing();
    mstart_State.hooks.requestObjectState(item);
    ASSERT_EQ(1, client_OutgoingCount);
    EXPECT_EQ(0x0d, client_Outgoing[0].type);
    EXPECT_EQ(0, client_Outgoing[0].lifetime);
    ASSERT_EQ(2, client_Outgoing[0].size);
    EXPECT_EQ(dcb_PersonIndex(item) - 1, int32_t(get_u16le(client_Outgoing[0].data)));
    client_ClearOutgoing();
    dcb_FreeArrays();
}

TEST_F(MissionStartSteps, TheClientsFrameCountStartsOverWithEachMission) {
    client_State.frameCount = 4321;
    mstart_State.hooks.resetClientFrame();
    EXPECT_EQ(0u, client_State.frameCount);
}

// A first start publishes the pilot and shows the HUD; "/noreload" wins over the pilot's choice.
TEST_F(MissionStartSteps, AFirstStartAppliesThePilotsSettings) {
    profile_State.current = &profile_State.pilots[1];
    profile_State.current->autoReload = 1;
    profile_State.current->characterClass = 7;
    for (int32_t noReload : {0, 1}) {
        main_State.noReload = noReload;
        hud_State.hidden = 1;
        weaponprofile_State.settings = FeWeaponSettings{};
        mstart_State.hooks.applyProfile();
        EXPECT_EQ(7, fe_WeaponSettings.characterType) << noReload;
        EXPECT_EQ(noReload ? 0 : 1, fe_WeaponSettings.autoReload) << noReload;
        EXPECT_EQ(0, hud_State.hidden);
    }
    // Without a current pilot nothing of a pilot is applied.
    profile_State.current = nullptr;
    weaponprofile_State.settings = FeWeaponSettings{};
    mstart_State.hooks.applyProfile();
    EXPECT_EQ(0, fe_WeaponSettings.characterType);
}

// A restart in place equips the player from the pilot's list, else the chosen mission's default
// list, else the fallback rifle alone; the availability follows the chosen mission's limits.
TEST_F(MissionStartSteps, ARestartTakesTheWeaponNamesInTheirOrderOfPrecedence) {
    static MissionEntry entry{};
    const char entryList[] = "WPN_M21\0WPN_KNIFE\0";
    std::memcpy(entry.defaultLoadout, entryList, sizeof entryList);
    for (int32_t& v : entry.limits) v = 0;
    const char pilotList[] = "WPN_M60\0WPN_AT4\0WPN_KNIFE\0";
    const struct {
        bool pilot, chosen;
        const char* first;
        int32_t names;
        int32_t availability;
    } cases[] = {
        {true, true, "WPN_M60", 3, 0},
        {false, true, "WPN_M21", 2, 0},
        {false, false, "WPN_CAR15AUTO", 1, 1},
    };
    for (const auto& c : cases) {
        profile_Reset();
        if (c.pilot) {
            profile_State.current = &profile_State.pilots[0];
            std::memcpy(profile_State.current->loadouts[0], pilotList, sizeof pilotList);
        }
        spmenu_State.chosen = c.chosen ? &entry : nullptr;
        std::memset(profile_WeaponList, 0xAB, sizeof profile_WeaponList);
        mstart_State.hooks.copyWeaponNames();
        EXPECT_STREQ(c.first, profile_WeaponList[0].name) << c.first;
        int32_t names = 0;
        while (names < kWeaponListEntries && profile_WeaponList[names].inUse) ++names;
        EXPECT_EQ(c.names, names) << c.first;
        EXPECT_EQ(c.availability, loadout_State.settings.availability[0]) << c.first;
    }
    // A mission entry's list without its closing zeros is read no further than its own bytes.
    profile_Reset();
    std::memset(entry.defaultLoadout, 'W', sizeof entry.defaultLoadout);
    spmenu_State.chosen = &entry;
    mstart_State.hooks.copyWeaponNames();
    EXPECT_EQ(1, profile_WeaponList[0].inUse);
    EXPECT_EQ(0, profile_WeaponList[1].inUse);
}

}  // namespace
