// What the dead player's panel reads through the program: the player's medic word beside the
// client's timers, the call-medic command's binding (none while nothing calls it) and the frames
// since the player's death (a host's death tick; a pure client's own count).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "character/cmd.h"
#include "character/player.h"
#include "mission/mission.h"
#include "mission/mission_panels.h"
#include "net/netmode.h"
#include "program/mission_panel_hooks.h"
#include "world/dcb.h"
#include "world/local_person.h"

namespace {

struct MissionPanelHooksTest : ::testing::Test {
    void SetUp() override {
        std::copy(std::begin(cmd_State.table), std::end(cmd_State.table), savedTable.begin());
        savedObject = localperson_State.object;
        mission_Reset();
        mpanel_Reset();
        program_InstallMissionPanelHooks();
        localperson_State.object = &person;
    }
    void TearDown() override {
        std::copy(savedTable.begin(), savedTable.end(), std::begin(cmd_State.table));
        localperson_State.object = savedObject;
        missionclock_State.tick = 0;
        mpanel_Reset();
        mission_Reset();
        netmode_Reset();
    }
    std::vector<CommandDef> savedTable = std::vector<CommandDef>(kCommandSlots);
    DCB* savedObject = nullptr;
    DCB person{};
};

TEST_F(MissionPanelHooksTest, MedicWordAndCallMedicBinding) {
    int32_t timers[4] = {0, 0, 0, -1};
    person.revive_word = 1;
    mpanel_State.hooks.timers(timers);
    EXPECT_EQ(1, timers[3]) << "a medic is on the way";
    person.revive_word = 0;
    mpanel_State.hooks.timers(timers);
    EXPECT_EQ(0, timers[3]);

    for (CommandDef& c : cmd_State.table)
        if (c.number == CMD_MEDIC_REQ) c.key = c.mouse = 0, c.joy = 0;
    cmd_State.table[0] = CommandDef{};
    cmd_State.table[0].number = CMD_MEDIC_REQ;
    EXPECT_EQ(nullptr, mpanel_State.hooks.callMedicKey()) << "not bound";
    cmd_State.table[0].key = 'M';
    const char* key = mpanel_State.hooks.callMedicKey();
    ASSERT_NE(nullptr, key);
    EXPECT_FALSE(std::string(key).empty());
}

TEST_F(MissionPanelHooksTest, FramesSinceDeathFromTheHostsDeathTick) {
    const struct {
        int32_t host, deathTick, tick;
        int32_t frames;
    } cases[] = {
        {1, 100, 160, 60},   // the host stamped the death
        {1, 0, 160, 110},    // no stamp yet: the panel's own count
        {0, 100, 160, 110},  // a pure client counts its panel's frames
    };
    for (const auto& c : cases) {
        server_SetNetworked(1);
        server_SetHost(c.host);
        person.death_tick = c.deathTick;
        missionclock_State.tick = c.tick;
        mpanel_State.deadSince = 50;
        EXPECT_EQ(c.frames, mpanel_State.hooks.framesSinceDeath()) << c.host << " " << c.deathTick;
    }
}

}  // namespace
