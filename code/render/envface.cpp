/*
 * Clears the bound target to opaque black at the farthest depth, if a device exists.
 */
#include "render/envface.h"

#include "gfx/ghw.h"

void mission_DrawEnvCubeFace(const MatrixF*, int32_t, int32_t) {
    if (GfxDevice* d = ghw_GetDevice()) d->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
}
