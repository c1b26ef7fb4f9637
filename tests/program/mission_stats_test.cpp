// The mission statistics the score page and the victory lines show: the host's single-play tally
// as the program hands it to the mission, and the saves; without the hook every counter is 0.
#include <gtest/gtest.h>

#include <vector>

#include "mission/mission.h"
#include "mission/mission_stats.h"
#include "multiplayer/server_tally.h"
#include "program/mission_hooks.h"

namespace {

TEST(MissionStats, TheScorePageCountsWhatTheTallyCounted) {
    const MissionHooks kept = mission_State.hooks;
    srvtally_Reset();
    SrvtallyState& t = srvtally_State;
    t.scriptAwards = 2;
    t.objectiveSlots = 3;
    t.enemyTotal = 12;
    t.enemyHits[0] = 4;
    t.enemyHits[1] = 1;
    t.enemyHits[2] = 2;
    t.aiHits[TALLY_AI_ENEMY] = 3;
    t.friendlyHits = 1;
    t.aiHits[TALLY_AI_FRIENDLY] = 5;
    t.civilianHits = 6;
    t.aiHits[TALLY_AI_CIVILIAN] = 7;
    mission_State.savesAllowed = 5;
    mission_State.savesLeft = 4;

    MissionStats m{};
    mission_State.hooks = mission_DefaultHooks();
    mission_GetStats(&m);
    EXPECT_EQ(0, m.totalEnemies + m.enemy[0] + m.teamUnits[0] + m.friendlyUnits[0] + m.objectivesMet);
    EXPECT_EQ(4, m.savesLeft);

    program_InstallMissionHooks();
    mission_GetStats(&m);
    EXPECT_EQ(2, m.objectivesMet);
    EXPECT_EQ(3, m.objectivesTotal);
    EXPECT_EQ(12, m.totalEnemies);
    EXPECT_EQ((std::vector<int32_t>{4, 1, 2, 3, 0, 0}), std::vector<int32_t>(m.enemy, m.enemy + 6));
    EXPECT_EQ(1 + 5, m.teamUnits[0] + m.teamUnits[1]);
    EXPECT_EQ(6 + 7, m.friendlyUnits[0] + m.friendlyUnits[1]);
    EXPECT_EQ(5, m.saveSlots);
    EXPECT_EQ(4, m.savesLeft);

    srvtally_Reset();
    mission_State.hooks = kept;
    mission_State.savesAllowed = mission_State.savesLeft = 0;
}

}  // namespace
