#include "world/rand_pending.h"

namespace {
uint32_t g_state = 1;
}

// Until the world's generator exists: the classic linear congruential sequence on its own state.
int32_t world_Rand() {
    g_state = g_state * 1103515245u + 12345u;
    return static_cast<int32_t>((g_state >> 16) & 0x7FFF);
}

void world_SeedRand(uint32_t seed) { g_state = seed; }
