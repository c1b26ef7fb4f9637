/*
 * Both calls return without reading their arguments, so null pointers are accepted.
 */
#include "world/reaction.h"

void world_BlastReaction(DCB*, const AmmoDef*, DCB*) {}
void world_SecondaryReaction(DCB*, int32_t, int32_t, const int32_t*, DCB*) {}
