// Writer of "FNT0" font files for tests, fuzz seeds and sample data: from a tiny built-in block
// font or letter font made here, or from the glyph pages of an installed face rendered by the
// graphics layer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gfx/font.h"

namespace fixtures {

struct FontLayout {
    uint32_t designWidth = 800;  // 800 draws the font at its own size
    int32_t pageCount = -1;      // -1: the number of pages given
    int32_t spacing = 0;
    std::array<GGlyph, GFONT_GLYPHS> glyphs{};
    std::vector<std::vector<uint32_t>> pages;  // 256x256 A8R8G8B8 pixels each
};
std::vector<uint8_t> makeFont(const FontLayout& layout);

// A block font: every character from 33 on is a cellWidth x cellHeight glyph inked opaque white
// but for its clear bottom row, so that lines stacked one line height apart stay apart (the
// space is as large and clear). Characters from `secondPageFrom` on (0: none) lie on
// a second page.
FontLayout blockFont(int cellWidth, int cellHeight, int secondPageFrom = 0);

// A letter font: characters 33 to 126 drawn from a built-in 5x9 dot table stretched over a
// cellWidth x cellHeight cell, opaque white on clear, with the cell's last column and row clear.
// The sample data's menus, screens and mission fonts use it so that their texts read as words.
FontLayout letterFont(int cellWidth, int cellHeight);

// The glyph pages of an installed face rendered at `size` points; false when none can be made.
bool systemFont(const char* face, int32_t size, uint32_t flags, FontLayout* out);

}  // namespace fixtures
