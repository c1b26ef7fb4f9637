// What the environment's quake does to the object world.
#pragma once

#include <cstdint>

// Moves every active object (the items in use that nothing carries and that are not destroyed) by
// small offsets in x, y and heading, one noise step (through `noise`, 12 bits) per object.
void world_QuakeObjects(uint32_t (*noise)());

// Makes a noise area that AI hears: a 16.16 position, its size, the maker's flags and a kind, with
// no source object and the standard lifetime (world/services.h has the full form).
void world_AddNoiseArea(const int32_t position[3], int32_t size, uint32_t flags, int32_t kind);
