/*
 * Gives two calls empty bodies, so making them has no effect.
 */
#include "terrain/trn_render.h"

void trn_SetFoliageEntries() {}
void sky_SetCloudMap2(const char*) {}
