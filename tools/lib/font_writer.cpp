/*
 * Builds font file bytes from a FontLayout and makes such layouts in two ways: blockFont computes
 * a grid of solid cells, and systemFont copies what the graphics layer rendered. A caller may
 * change the layout before makeFont turns it into a header, a glyph table and raw pixels.
 */
#include "font_writer.h"

#include <cstring>

#include "engine/bytes.h"

namespace fixtures {

namespace {
constexpr size_t kPagePixels = size_t(GFONT_PAGE_SIDE) * GFONT_PAGE_SIDE;
}

std::vector<uint8_t> makeFont(const FontLayout& layout) {
    // Any count from 0 up goes into the header as given, so it can differ from the number of pages
    // written below.
    const int32_t pages = layout.pageCount < 0 ? int32_t(layout.pages.size()) : layout.pageCount;
    // Glyph records of 20 bytes start at 32; header bytes 16 to 31 stay zero.
    std::vector<uint8_t> out(32 + GFONT_GLYPHS * 20);
    std::memcpy(out.data(), "FNT0", 4);
    put_u32le(&out[4], layout.designWidth);
    put_i32le(&out[8], pages);
    put_i32le(&out[12], layout.spacing);
    for (int i = 0; i < GFONT_GLYPHS; ++i) {
        uint8_t* g = &out[32 + size_t(i) * 20];
        const GGlyph& glyph = layout.glyphs[size_t(i)];
        put_i32le(g, glyph.page);
        put_f32le(g + 4, glyph.left);
        put_f32le(g + 8, glyph.top);
        put_f32le(g + 12, glyph.right);
        put_f32le(g + 16, glyph.bottom);
    }
    for (const std::vector<uint32_t>& page : layout.pages)
        for (size_t k = 0; k < kPagePixels; ++k) {
            uint8_t b[4];
            // A short page is filled up with zeros and a long one is cut, so each page takes the
            // same number of bytes.
            put_u32le(b, k < page.size() ? page[k] : 0);
            out.insert(out.end(), b, b + 4);
        }
    return out;
}

FontLayout blockFont(int cellWidth, int cellHeight, int secondPageFrom) {
    FontLayout f;
    const int side = GFONT_PAGE_SIDE, stepX = cellWidth + 2, stepY = cellHeight + 2;
    const int perRow = (side - 1) / stepX;
    // Clear pixels are white with zero alpha, so ink and ground differ in alpha alone.
    f.pages.assign(secondPageFrom ? 2 : 1, std::vector<uint32_t>(kPagePixels, 0x00FFFFFFu));
    int slot[2] = {0, 0};
    for (int ch = GFONT_FIRST_CHAR; ch < GFONT_FIRST_CHAR + GFONT_GLYPHS; ++ch) {
        const int page = secondPageFrom && ch >= secondPageFrom ? 1 : 0;
        // Each page has its own counter, so the second page fills from its top left corner too.
        const int n = slot[page]++;
        const int x = 1 + (n % perRow) * stepX, y = 1 + (n / perRow) * stepY;
        if (y + cellHeight >= side) continue;  // the page is full: the character stays empty
        f.glyphs[size_t(ch - GFONT_FIRST_CHAR)] =
            GGlyph{page, float(x) / side, float(y) / side, float(x + cellWidth) / side, float(y + cellHeight) / side};
        if (ch == ' ') continue;
        for (int r = y; r < y + cellHeight - 1; ++r)
            for (int c = x; c < x + cellWidth; ++c) f.pages[size_t(page)][size_t(r) * side + size_t(c)] = 0xFFFFFFFFu;
    }
    return f;
}

bool systemFont(const char* face, int32_t size, uint32_t flags, FontLayout* out) {
    GFont font;
    if (font.CreateFromSystemFont(face, size, flags | GFONT_RENDER_KEEP) != 0) return false;
    *out = FontLayout{};
    out->designWidth = 800;
    out->spacing = font.spacing;
    std::memcpy(out->glyphs.data(), font.glyphs, sizeof font.glyphs);
    // The pixels must be copied before FreePages gives the rendered pages back.
    for (int32_t i = 0; i < font.pageCount; ++i)
        out->pages.emplace_back(font.renderedPages[i], font.renderedPages[i] + kPagePixels);
    font.FreePages();
    return true;
}

}  // namespace fixtures
