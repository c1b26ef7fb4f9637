// The wakes' pool (see wake.h).
#include "terrain/wake.h"

#include <cstring>

WakeState wake_State;

void wake_Reset() { wake_State = WakeState{}; }

void water_AddWake(int32_t x, int32_t y, float strength) {
    for (WakeRing& w : wake_State.rings) {
        if (w.inUse) continue;
        // Clears the low 17 bits, which rounds down for negative values too: 0x35000 becomes
        // 0x20000, and -1 becomes -0x20000.
        w.x = x & -0x20000;
        w.y = y & -0x20000;
        w.inUse = 1;
        w.strength = strength;
        w.opacity = 0.0f;
        w.age = 0;
        return;
    }
}

void water_TickWakes() { water_AgeWakes(); }

void trn_AddWake(int32_t a, int32_t b, int32_t, float c) { water_AddWake(a, b, c); }

void water_AgeWakes() {
    int i = 0;
    // The first free ring ends the walk, which is enough only because the rings stay packed.
    while (i < WAKE_RINGS && wake_State.rings[i].inUse) {
        WakeRing& w = wake_State.rings[i];
        ++w.age;
        // At strength 1 the opacity is 0.5 at age 6, 1.0 at age 12 and 0.5 again at age 22.
        if (w.age < 12) {
            w.opacity = float(w.age) * 0.083333336f * w.strength;
        } else if (w.age < 32) {
            w.opacity = float(32 - w.age) * 0.05f * w.strength;
        } else {
            // Dies: the later rings move down one place and the one now here is aged in turn.
            std::memmove(&wake_State.rings[i], &wake_State.rings[i + 1], sizeof(WakeRing) * size_t(WAKE_RINGS - 1 - i));
            // The move leaves the last place as it was, so it is cleared here.
            wake_State.rings[WAKE_RINGS - 1] = WakeRing{};
            continue;
        }
        ++i;
    }
}
