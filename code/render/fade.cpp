/*
 * Draws one flat-coloured quad over the current viewport, with the material chosen by the kind.
 */
#include "render/fade.h"

#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/material.h"

void render_DrawFade(Canvas2D*, int32_t, int32_t, uint32_t colour, int32_t kind) {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    ghw_GetViewport(&left, &top, &right, &bottom);
    if (kind == 0) ghw_MaterialSelect(ghw_GetSysMaterial(3), 0);
    else if (kind == 1 || kind == 2) ghw_MaterialSelect(ghw_GetSysMaterial(2), 0);
    auto corner = [colour](int32_t x, int32_t y) {
        return GScreenVertex{float(x), float(y), 0.5f, 1.0f, colour, 0, 0, 0, 0, 0};
    };
    // Strip order: triangles 0-1-2 and 1-2-3 share the diagonal from top right to bottom left and
    // fill the rectangle.
    const GScreenVertex quad[4] = {corner(left, top), corner(right, top), corner(left, bottom), corner(right, bottom)};
    ghw_DrawPrimitive(GFXPT_TRIANGLESTRIP, quad, 4);
}
