// What the environment's quake does to the object world.
// (Placeholder until the object world exists: there are no active objects to move.)
#pragma once

#include <cstdint>

// Moves every active object by small offsets, one noise step (through `noise`) per object.
void world_QuakeObjects(uint32_t (*noise)());
