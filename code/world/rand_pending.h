// The world's injectable C-library-style generator (0..32767), which thrown ordnance draws from.
#pragma once

#include <cstdint>

int32_t world_Rand();
// Restarts the generator (state 1 at program start).
void world_SeedRand(uint32_t seed);
