/*
 * Gives scar_AddHit an empty body, so calling it has no effect.
 */
#include "render/scar.h"

void scar_AddHit(DCB*, void*, const int32_t*, int32_t) {}
