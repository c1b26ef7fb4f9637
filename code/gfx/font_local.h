// Inside the font modules only.
#pragma once

#include <cstdint>

#include "gfx/font.h"

// Adds a glyph page made from 256x256 pixels (texture and material); with `copy`, a copy of the
// pixels from the main heap goes there. 0, or -1 without memory for the copy.
int32_t font_AddPage(GFont& font, const uint32_t* pixels, uint32_t** copy);
// The extent width of text[0..end) with tags and tabs applied from `style` (the font's scale
// applied, truncated).
int32_t font_LineWidth(const GFont& font, const char* text, const char* end, const FontStyle& style);
