// The pilot's commands: the collective steps, the engine rules on the ground and in flight, the
// start delay's lock, the weapon choices with and without wingmen, and the single-play cheats.
#include "ai/pilot.h"
#include "ai/farp.h"
#include "ai/gunship_weapons.h"
#include "ai/team.h"
#include "ai/trun.h"
#include "character/cmd.h"
#include "character/console.h"
#include "engine/sys.h"
#include "gunship_fixture.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "program/gunship_hooks.h"
#include "world/itemdef.h"
#include "world/local_person.h"

#include <string>

namespace {

using gunshiptest::GunshipTest;

int32_t g_pilotDelay = 0;

struct Pilot : GunshipTest {
    void SetUp() override {
        GunshipTest::SetUp();
        gunshipwpn_Reset();
        gunshippilot_Reset();
        g_pilotDelay = 0;
        gunshippilot_State.hooks.startDelay = [] { return g_pilotDelay; };
    }
    void TearDown() override {
        gunshippilot_Reset();
        gunshipwpn_Reset();
        GunshipTest::TearDown();
    }
    int32_t cmd(int32_t command, int32_t a1 = 0, int32_t a2 = 0, int32_t direction = 0) {
        return gunship_PilotCommandDir(command, a1, a2, direction);
    }
    PilotControls& pc() { return gunship_State.pilot; }
};

TEST_F(Pilot, CollectiveStepsClampAt1023) {
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(1, cmd(271));
    EXPECT_EQ(-768, pc().collectiveSteps);
    EXPECT_EQ(-768, pc().analogCollective);
    EXPECT_TRUE(pc().controlBits & PILOT_ANALOG);
    for (int32_t i = 0; i < 3; ++i) cmd(271);
    EXPECT_EQ(-1023, pc().collectiveSteps);
    for (int32_t i = 0; i < 20; ++i) cmd(272);
    EXPECT_EQ(1023, pc().collectiveSteps);
}

TEST_F(Pilot, EngineGearAndBayRules) {
    st()->flags |= GS_LANDED;
    st()->flags &= ~GS_ENGINE;
    // 254 with the engine off: hold low and the engine's toggle.
    EXPECT_EQ(1, cmd(254));
    EXPECT_EQ(13u, pc().controlBits & PILOT_COLLECTIVE_MASK);
    EXPECT_TRUE(pc().toggleBits & PILOT_TOGGLE_ENGINE);
    EXPECT_TRUE(gunshippilot_State.actionBits & 0x400);
    // The collective commands of one frame replace each other.
    cmd(257);
    cmd(258);
    EXPECT_EQ(12u, pc().controlBits & PILOT_COLLECTIVE_MASK);
    pc() = PilotControls{};
    cmd(251);  // the gear stays down on the ground
    EXPECT_EQ(0u, pc().toggleBits);
    st()->flags &= ~GS_GEAR_DOWN;
    cmd(253);  // no bay on a belly landing
    EXPECT_EQ(0u, pc().toggleBits);
    st()->flags &= ~GS_LANDED;
    st()->flags |= GS_ENGINE;
    cmd(252);  // the engine stops only on the ground
    EXPECT_EQ(0u, pc().toggleBits);
    cmd(251);
    cmd(253);
    EXPECT_EQ(PILOT_TOGGLE_GEAR | PILOT_TOGGLE_BAY, pc().toggleBits);
}

TEST_F(Pilot, StartDelayLocksFlightAndFireButNotTheLook) {
    g_pilotDelay = 100;
    InventorySlot* slot = gunship_WeaponSlot();
    const InventorySlot before = *slot;
    EXPECT_EQ(1, cmd(149));
    EXPECT_EQ(before.requestedState, slot->requestedState);
    EXPECT_EQ(1, cmd(258));
    EXPECT_EQ(0u, pc().controlBits);
    EXPECT_EQ(0, cmd(267, 50));
    EXPECT_EQ(0, pc().pedalInput);
    EXPECT_EQ(1, cmd(164, 300));
    EXPECT_EQ(300, pc().lookPitchInput);
    EXPECT_EQ(1, cmd(175, 40));
    EXPECT_EQ(-40, pc().lookYawInput);
    g_pilotDelay = 0;
    EXPECT_EQ(1, cmd(267, 50));
    EXPECT_EQ(-50, pc().pedalInput);
}

TEST_F(Pilot, WeaponChoicesAndTheTable) {
    const struct {
        int32_t command;
        int32_t type;
        uint32_t bit;
    } cases[] = {{201, GSW_CANNON, 0x10000},
                 {202, GSW_HYDRA, 0x20000},
                 {203, GSW_STINGER, 0x40000},
                 {204, GSW_HELLFIRE, 0x80000},
                 {205, GSW_ARTILLERY, 0x100000}};
    for (const auto& c : cases) {
        EXPECT_EQ(1, cmd(c.command));
        EXPECT_EQ(c.type, st()->weaponType);
        EXPECT_TRUE(gunshippilot_State.actionBits & c.bit);
    }
    // Without wingmen 206 does nothing and passes the command on.
    EXPECT_EQ(0, cmd(206));
    EXPECT_EQ(GSW_ARTILLERY, st()->weaponType);
    cmd(211);  // forward from the artillery without wingmen: the cannon
    EXPECT_EQ(GSW_CANNON, st()->weaponType);
    cmd(211, 0, 0, 1);
    EXPECT_EQ(GSW_ARTILLERY, st()->weaponType);
    cmd(232);
    EXPECT_EQ(4, gunshipwpn_State.targetMode);
    cmd(232);
    EXPECT_EQ(6, gunshipwpn_State.targetMode);
    EXPECT_EQ(0, cmd(999));
    cmd(27);
    cmd(27);
    cmd(27);
    cmd(27);
    EXPECT_EQ(0, gunshippilot_State.declutter);
}

TEST_F(Pilot, CheatsActOnlyInSinglePlay) {
    EXPECT_EQ(1, cmd(120, 4));
    for (uint8_t b : st()->stations) EXPECT_EQ(0x21, b);
    cmd(121);
    EXPECT_TRUE(gunshipwpn_State.cheats & GSW_CHEAT_UNLIMITED);
    cmd(124);
    EXPECT_EQ(8, gunshipwpn_State.fireMissions);
    cmd(122);
    EXPECT_EQ(16384, g->hit_points);
    gunshipwpn_Reset();
    server_SetNetworked(1);
    g->hit_points = 10;
    EXPECT_EQ(1, cmd(120, 2));
    EXPECT_EQ(1, cmd(121));
    EXPECT_EQ(1, cmd(122));
    EXPECT_EQ(1, cmd(124));
    EXPECT_EQ(0x21, st()->stations[0]);
    EXPECT_EQ(0u, gunshipwpn_State.cheats);
    EXPECT_EQ(0, gunshipwpn_State.fireMissions);
    EXPECT_EQ(10, g->hit_points);
}

// Page Up held in the gunship, through the keyboard, the command table and the pilot's input class:
// the collective climbs 3 a frame (the fine step up) and the engine lifts the gunship off.
TEST_F(Pilot, PageUpHeldOnTheKeyboardClimbs) {
    itemdef_BindInputClass("pilot", itemdef_Get(0));
    localperson_State.object = g;
    cmd_LoadDefaultTable();
    cmd_ArrangeTable();
    cmd_SetFrameStart(gunship_ClearPilotInputs);
    input_ResetKeyboard();
    missionclock_State.tick = 100;
    cmd_MissionStart();
    st()->rotorSpeed = kGunshipRotorFull;
    const int32_t ground = g->pos[2];
    input_OnKeyDown(0x21, 0);
    for (int32_t f = 1; f <= 120; ++f) {
        cmd_ProcessFrame(++missionclock_State.tick);
        for (int step = 0; step < 4; ++step) {
            gunship_Move(g);
            ++world_State.stepCount;
        }
        if (f == 10) {
            EXPECT_EQ(30, st()->collective);
        }
    }
    input_OnKeyUp(0x21, 0);
    EXPECT_EQ(360, st()->collective);
    EXPECT_GT(g->pos[2], ground + 0x8000);
    cmd_SetFrameStart(nullptr);
    cmd_FlushInput();
    localperson_State.object = nullptr;
}

// With the program's hooks in place the unlimited-munitions cheat tells the player in the message
// lines (single play shows chat there).
TEST_F(Pilot, TheCheatsNoticeReachesTheMessageLines) {
    const MissionHooks keptMission = mission_State.hooks;
    const auto keptEvent = event_State.hooks;
    const auto keptFarp = farp_State.hooks;
    const auto keptEvac = helievac_State.hooks;
    program_InstallGunshipHooks();
    console_Reset();
    cmd(121);
    ASSERT_TRUE(gunshipwpn_State.cheats & GSW_CHEAT_UNLIMITED);
    EXPECT_NE(std::string::npos, std::string(console_State.messages[MSG_HISTORY][0].text).find("STRMISC26"))
        << console_State.messages[MSG_HISTORY][0].text;
    EXPECT_NE(nullptr, helievac_State.hooks.radioLine) << "the evacuation's radio call is spoken";
    console_Reset();
    mission_State.hooks = keptMission;
    event_State.hooks = keptEvent;
    farp_State.hooks = keptFarp;
    helievac_State.hooks = keptEvac;
}

}  // namespace
