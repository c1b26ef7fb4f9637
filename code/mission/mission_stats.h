// The local player's mission statistics as the score page shows them. (Stand-in until the mission
// keeps them: every counter 0 but the saves left.)
#pragma once

#include <cstdint>

struct MissionStats {
    int32_t objectivesMet, objectivesTotal;
    int32_t totalEnemies;
    int32_t enemy[6];
    int32_t teamUnits[2];
    int32_t friendlyUnits[2];
    int32_t saveSlots, savesLeft;
};

void mission_GetStats(MissionStats* out);
