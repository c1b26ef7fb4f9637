// The wakes: short-lived rings where a rotor downwash meets the water. The downwash adds them, they
// age once a tick, and the water draws each one (render/water_wake.cpp).
#pragma once

#include <cstdint>

constexpr int WAKE_RINGS = 128;

struct WakeRing {
    int32_t inUse;
    int32_t x, y;  // 16.16, rounded down to a multiple of 2 units
    int32_t age;
    float strength;
    float opacity;
};

// The wake module's record: the rings in use, kept packed at the front.
struct WakeState {
    WakeRing rings[WAKE_RINGS] = {};
};
extern WakeState wake_State;
void wake_Reset();

// Starts a ring at the first free place; nothing when all are in use.
void water_AddWake(int32_t x, int32_t y, float strength);
// Once a tick: each ring grows to its strength over 12 ticks, fades over the next 20 and is gone.
void water_AgeWakes();
// The world tick's step of the wakes (water_AgeWakes).
void water_TickWakes();
// The terrain's way in for the downwash: a ring at (a, b) of strength c; the third argument is unused.
void trn_AddWake(int32_t a, int32_t b, int32_t ignored, float c);
