// Moving a character against the world.
// (Stand-in until character movement exists: nothing is ever in the way.)
#pragma once

#include <cstdint>

struct DCB;

// Moves the character's body (`bottom` and `top` above its feet, 16.16) from prev_pos to pos;
// the remaining fall distance, 1.0 (0x10000) or more when nothing was met.
int32_t world_MoveCharacter(DCB* character, int32_t bottom, int32_t top);
