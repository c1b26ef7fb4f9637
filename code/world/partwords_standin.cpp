/*
 * Registers nothing: each call reports -1, as for a full object.
 */
#include "world/partwords.h"

int32_t world_AddPartWord(DCB*, uint32_t) { return -1; }
