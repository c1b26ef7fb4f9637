/*
 * Empty bodies, so both calls return at once and change nothing.
 */
#include "world/debris_pending.h"

void debris_CullForFrame() {}
void debris_DrawPlacedModels() {}
