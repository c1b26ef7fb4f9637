#include "mission/mission_stats.h"

#include "mission/mission.h"

void mission_GetStats(MissionStats* out) {
    if (!out) return;
    *out = MissionStats{};
    mission_State.hooks.tallyStats(out);
    out->saveSlots = mission_State.savesAllowed;
    out->savesLeft = mission_State.savesLeft;
}
