/*
 * Gathers the installed hook's tally and the save counters, and sums enemy hits for display.
 */
#include "mission/mission_stats.h"

#include <algorithm>

#include "mission/mission.h"

void mission_GetStats(MissionStats* out) {
    if (!out) return;
    *out = MissionStats{};
    mission_State.hooks.tallyStats(out);
    out->saveSlots = mission_State.savesAllowed;
    out->savesLeft = mission_State.savesLeft;
}

int32_t mission_EnemiesDowned(const MissionStats& m) {
    int64_t downed = 0;
    for (int32_t hits : m.enemy) downed += hits;
    // The inner max keeps clamp's bounds ordered; 12 hits against 10 enemies give 10.
    return int32_t(std::clamp<int64_t>(downed, 0, std::max(m.totalEnemies, 0)));
}
