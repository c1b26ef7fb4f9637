// The tracked-round list: flying rounds and flares that seekers may lock on to. (Stand-in until the
// rounds in flight exist: the list stays empty unless a caller fills it.)
#pragma once

#include <cstdint>

struct DCB;

constexpr int32_t kTrackedRounds = 128;
struct TrackedRound {
    DCB* object;
    int32_t radius;
    int32_t pos[3];
    int32_t life;  // steps left
};
extern TrackedRound round_tracked[kTrackedRounds];
extern int32_t round_trackedCount;
