// Full-screen fades: one colour over the current viewport.
#pragma once

#include <cstdint>

struct Canvas2D;

// A quad over the current viewport at depth 0.5 in one colour (alpha in the top byte). Kind 0
// draws through system material 3, kinds 1 and 2 through system material 2, any other kind with
// the material in force. The screen, width and height are not used.
void render_DrawFade(Canvas2D* screen, int32_t width, int32_t height, uint32_t colour, int32_t kind);
