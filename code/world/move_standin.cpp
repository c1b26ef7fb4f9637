/*
 * Leaves everyone in place and reports 1.0 above the ground.
 */
#include "world/move.h"

int32_t world_MoveCharacter(DCB*, int32_t, int32_t) { return 0x10000; }
