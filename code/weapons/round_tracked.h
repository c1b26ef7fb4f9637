// The decoy ring: flying rounds and flares that seekers may lock on to. Flares register and refresh
// themselves (round_UpdateDecoy); the round tick ages the entries; the target scan reads them. The
// ring itself is round_State.tracked (round.h).
#pragma once

#include <cstdint>

struct DCB;

constexpr int32_t kTrackedRounds = 128;
struct TrackedRound {
    DCB* object;     // null: free
    int32_t radius;  // 16.16: the object's bounding radius at creation, 2.0 after a refresh
    int32_t pos[3];
    int32_t life;  // ticks left
};
