// The local player's mission statistics as the score page and the victory lines show them: the
// host's single-play tally (through the mission hook the program installs) and the saves.
#pragma once

#include <cstdint>

struct MissionStats {
    int32_t objectivesMet, objectivesTotal;  // script awards; the objective total
    int32_t totalEnemies;
    int32_t enemy[6];          // hits on enemies: the player's on each of the three kinds, then the AI's
    int32_t teamUnits[2];      // hits on friendly persons (side 1): the player's, the AI's
    int32_t friendlyUnits[2];  // hits on civilians (side 0): the player's, the AI's
    int32_t saveSlots, savesLeft;
};

void mission_GetStats(MissionStats* out);
// The enemies downed as the pages show them: every enemy counter summed, within 0 .. the enemy total.
int32_t mission_EnemiesDowned(const MissionStats& m);
