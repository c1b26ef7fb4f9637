// A saved game's load asked of the process's own server: message 0x30 goes out on the loopback link,
// the server answers 0x59 and the client's handler of the answer performs the load and clears the
// pending flag. Without a server there is none to ask; a server that never answers leaves the
// mission to restart clean with the failure reported by the next start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/client.h"
#include "client/mp_controls.h"
#include "engine/util.h"
#include "frontend/profile.h"
#include "frontend/spmenu.h"
#include "mission/mission.h"
#include "mission/mission_start.h"
#include "mission/savegame.h"
#include "net/msg.h"
#include "net/net.h"
#include "net/netmode.h"
#include "program/mission_start_hooks.h"
#include "scratch.h"
#include "server/mpnet.h"
#include "server/server_player.h"
#include "weapons/wpnslots.h"

namespace {

unsigned g_loadRequestNow = 1000;
unsigned loadRequestClock() { return g_loadRequestNow += 50; }

struct MissionLoadRequest : ::testing::Test {
    void SetUp() override {
        // The network layer as a fresh start leaves it, whatever a dedicated host run left in it.
        net_Reset();
        netmode_Reset();
        server_SetNetworked(0);
        server_SetHost(1);
        mission_Reset();
        save_Reset();
        msg_SetClock(loadRequestClock);
        mpnet_InstallNetHooks();
        server_Reset();
        server_Start();
        client_Start();
        client_ClearOutgoing();
        program_InstallMissionStartHooks();
    }
    void TearDown() override {
        client_SetMissionHooks(nullptr);
        client_Stop();
        server_Stop();
        server_Reset();
        net_SetGameHooks(nullptr);
        msg_SetClock(nullptr);
        mission_Reset();
        save_Reset();
        netmode_Reset();
        spmenu_State.loadSlot = -1;
    }
    static void pend(const char* file) {
        save_State.pending = 1;
        str_Copy(save_State.pendingFile, sizeof save_State.pendingFile, file);
    }
    static int32_t sentRequests() {
        int32_t n = 0;
        for (int32_t i = 0; i < client_OutgoingCount; ++i)
            if (client_Outgoing[i].type == 0x30 && client_Outgoing[i].size == 0) ++n;
        return n;
    }
    testutil::ScratchDir dir;
};

TEST_F(MissionLoadRequest, TheServersAnswerPerformsTheLoadAndClearsThePendingFlag) {
    ASSERT_TRUE(testutil::writeFile(dir.file("junk.bmx"), std::string(40, 'x')));
    const struct {
        const char* file;
        int32_t failure;
    } cases[] = {{"missing.bmx", SAVE_FAIL_MISSING}, {"junk.bmx", SAVE_FAIL_READ}};
    MissionStartHooks& h = mstart_State.hooks;
    for (const auto& c : cases) {
        client_ClearOutgoing();
        missionclock_State.exitCode = MISSION_RUNNING;
        pend(c.file);
        ASSERT_EQ(1, h.requestLoad()) << c.file;
        EXPECT_EQ(1, sentRequests()) << "one empty request";
        EXPECT_EQ(1, save_State.pending) << "nothing is loaded before the answer";
        EXPECT_EQ(1, h.awaitLoadAnswer()) << c.file;
        EXPECT_EQ(0, save_State.pending);
        EXPECT_EQ('\0', save_State.pendingFile[0]);
        EXPECT_EQ(c.failure, save_State.failure) << c.file;
        EXPECT_EQ(MISSION_OVER, missionclock_State.exitCode) << "a failed load restarts the mission clean";
    }
}

TEST_F(MissionLoadRequest, NoServerToAskOrNoAnswerInTime) {
    MissionStartHooks& h = mstart_State.hooks;
    pend("missing.bmx");
    // The request is lost on its way: the wait gives up and the next start reports the failure.
    ASSERT_EQ(1, h.requestLoad());
    msg_ClearLoopback(&msg_State.loopbackToServer);
    EXPECT_EQ(-1, h.awaitLoadAnswer());
    EXPECT_EQ(1, save_State.pending) << "the mission start abandons the load, not the wait";
    save_AbandonLoad();
    EXPECT_EQ(0, save_State.pending);
    EXPECT_EQ(SAVE_FAIL_READ, save_State.failure);
    EXPECT_EQ(MISSION_OVER, missionclock_State.exitCode);
    // Without the server's records there is nobody to ask: the start answers at once itself.
    server_Stop();
    client_ClearOutgoing();
    pend("missing.bmx");
    EXPECT_EQ(0, h.requestLoad());
    EXPECT_EQ(0, sentRequests());
}

TEST_F(MissionLoadRequest, TheFrontEndsSlotIsTakenOnceAndTheStartStaysRunning) {
    save_State.hooks.profileNumber = [] { return 3; };
    mission_State.hooks.missionFile = [] { return "camp1.bms"; };
    char name[64];
    ASSERT_TRUE(save_MakeSlotName(3, "camp1.bms", 2, name, sizeof name));
    ASSERT_TRUE(testutil::writeFile(dir.file(name), std::string(40, 'x')));
    const struct {
        int32_t slot;
        int32_t pending;
    } cases[] = {{-1, 0}, {5, 0}, {2, 1}};
    for (const auto& c : cases) {
        save_State.pending = 0;
        missionclock_State.exitCode = MISSION_RUNNING;
        spmenu_State.loadSlot = c.slot;
        EXPECT_EQ(c.pending, save_TakeSlotRequest(mstart_State.hooks.takeLoadSlot())) << c.slot;
        EXPECT_EQ(-1, spmenu_State.loadSlot) << "the choice is used once";
        EXPECT_EQ(c.pending, save_State.pending) << c.slot;
        EXPECT_EQ(MISSION_RUNNING, missionclock_State.exitCode) << "no second restart";
    }
    EXPECT_STREQ(name, save_State.pendingFile);
}

// A networked start with a local player asks the server for the session's loadout (0x2f), the
// class kept as the server has it; a full table of the longest names stays within the list.
TEST_F(MissionLoadRequest, TheSessionsWeaponNamesAskTheServerForTheLoadout) {
    const WeaponListEntry saved[kWeaponListEntries] = {};
    for (int32_t filled : {0, 2, kWeaponListEntries}) {
        std::memcpy(profile_WeaponList, saved, sizeof profile_WeaponList);
        for (int32_t i = 0; i < filled; ++i) {
            profile_WeaponList[i].inUse = 1;
            std::memset(profile_WeaponList[i].name, 'W', sizeof profile_WeaponList[i].name - 1);
        }
        client_ClearOutgoing();
        mstart_State.hooks.sendWeaponNames();
        ASSERT_EQ(1, client_OutgoingCount) << filled;
        EXPECT_EQ(0x2f, client_Outgoing[0].type);
        EXPECT_EQ(0, client_Outgoing[0].data[0]) << "the class is kept";
    }
    std::memcpy(profile_WeaponList, saved, sizeof profile_WeaponList);
}

}  // namespace
