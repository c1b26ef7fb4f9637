// Installed fonts through fontconfig (face lookup) and FreeType (anti-aliased rendering).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstring>

#include "platform/sysfont.h"

struct SysFont {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool emboldenGlyphs = false;  // the face found is lighter than asked for
    bool slantGlyphs = false;     // the face found is upright but italic was asked for
    int ascent = 0;
    int height = 0;
};

namespace {

// Windows-1252 codes 0x80..0x9F; the other codes of the set are their own Unicode values.
const uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Code 0x80 gives 0x20AC through the table, while 0xE9 is outside its range and passes through
// unchanged.
uint32_t unicodeOf(uint8_t ch) { return ch >= 0x80 && ch < 0xA0 ? kCp1252High[ch - 0x80] : ch; }

// The file and face index fontconfig picks for a family and style; false when it finds none.
bool findFace(const char* family, bool bold, bool italic, FcChar8 path[1024], int* index) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must run before FcFontMatch, which expects a pattern completed with the
    // configuration's rules and the defaults. The match is the nearest font, so an unknown family
    // normally still yields some face.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* file = nullptr;
    // The string belongs to the match pattern, so it is copied out before that pattern is
    // destroyed.
    bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (found) {
        // At most 1023 bytes are copied, which leaves the last of the 1024 for the terminator.
        size_t n = std::min<size_t>(std::strlen(reinterpret_cast<const char*>(file)), 1023);
        std::copy(file, file + n, path);
        path[n] = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
    }
    FcPatternDestroy(match);
    return found;
}

void destroyFont(SysFont* font) {
    if (!font) return;
    // The face goes first because it belongs to the library. Either member may still be null,
    // since createFont also comes here after a step that failed half-way.
    if (font->face) FT_Done_Face(font->face);
    if (font->library) FT_Done_FreeType(font->library);
    delete font;
}

SysFont* createFont(const char* face, int pixelHeight, bool bold, bool italic) {
    FcChar8 path[1024];
    int index = 0;
    // The order matters: a null family name never reaches fontconfig, and fontconfig is
    // initialised before the first lookup.
    if (!face || pixelHeight < 1 || !FcInit() || !findFace(face, bold, italic, path, &index)) return nullptr;
    SysFont* font = new SysFont;
    // Each step needs the one before it, and the first failure skips the rest. Every font has a
    // library instance of its own, which destroyFont ends with it.
    if (FT_Init_FreeType(&font->library) != 0 ||
        FT_New_Face(font->library, reinterpret_cast<const char*>(path), index, &font->face) != 0 ||
        FT_Set_Pixel_Sizes(font->face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
        destroyFont(font);
        return nullptr;
    }
    FT_Select_Charmap(font->face, FT_ENCODING_UNICODE);
    // Synthesis is switched on only where the face found lacks the style, so a face that is really
    // bold or italic is not thickened or slanted twice.
    font->emboldenGlyphs = bold && !(font->face->style_flags & FT_STYLE_FLAG_BOLD);
    font->slantGlyphs = italic && !(font->face->style_flags & FT_STYLE_FLAG_ITALIC);
    const FT_Size_Metrics& m = font->face->size->metrics;
    // Metrics are in 1/64 pixel, and both parts round up so that the cell does not cut a partly
    // covered row. An ascender of 784 (12.25 pixels) gives (784 + 63) >> 6 = 13; a descender of
    // -224 gives (224 + 63) >> 6 = 4, so the height is 17.
    font->ascent = static_cast<int>((m.ascender + 63) >> 6);
    font->height = font->ascent + static_cast<int>((-m.descender + 63) >> 6);
    return font;
}

// Loads a character's glyph, synthesised to the asked style; false when the face cannot.
bool loadGlyph(SysFont* font, uint8_t ch, bool render) {
    // A character the face lacks has index 0, which loads the face's own missing-glyph shape and
    // does not count as a failure.
    FT_UInt glyph = FT_Get_Char_Index(font->face, unicodeOf(ch));
    if (FT_Load_Glyph(font->face, glyph, FT_LOAD_DEFAULT) != 0) return false;
    // Slanting and thickening work on the loaded glyph, so they come before rendering. Measuring
    // and drawing both pass through here and therefore see the same changed advance.
    if (font->slantGlyphs) FT_GlyphSlot_Oblique(font->face->glyph);
    if (font->emboldenGlyphs) FT_GlyphSlot_Embolden(font->face->glyph);
    return !render || FT_Render_Glyph(font->face->glyph, FT_RENDER_MODE_NORMAL) == 0;
}

// The advance is rounded to the nearest pixel: 480 units (7.5 pixels) give (480 + 32) >> 6 = 8. A
// glyph that cannot be loaded has width 0 but keeps the font's line height.
void measureChar(SysFont* font, uint8_t ch, int* width, int* height) {
    *width = loadGlyph(font, ch, false) ? static_cast<int>((font->face->glyph->advance.x + 32) >> 6) : 0;
    *height = font->height;
}

void drawChar(SysFont* font, uint8_t ch, uint32_t* pixels, int width, int height, int x, int y) {
    int cellWidth = 0, cellHeight = 0;
    measureChar(font, ch, &cellWidth, &cellHeight);
    auto inside = [&](int px, int py) { return px >= 0 && py >= 0 && px < width && py < height; };
    // The whole cell is blackened before the glyph is loaded, so a character that cannot be
    // rendered leaves an empty cell and no old pixels.
    for (int py = y; py < y + cellHeight; ++py)
        for (int px = x; px < x + cellWidth; ++px)
            if (inside(px, py)) pixels[static_cast<size_t>(py) * width + px] = 0;
    // This loads the glyph again because measureChar did not render it; the face has one glyph
    // slot, and each load replaces its contents.
    if (!loadGlyph(font, ch, true)) return;
    const FT_GlyphSlot slot = font->face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    // The baseline lies ascent pixels below the cell's top, and bitmap_top counts upwards from it.
    // With y = 10, ascent 13 and bitmap_top 9 the first row lands at 14.
    const int left = x + slot->bitmap_left, top = y + font->ascent - slot->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row)
        for (unsigned col = 0; col < bm.width; ++col) {
            const int px = left + static_cast<int>(col), py = top + static_cast<int>(row);
            // Rows are stepped by pitch, not width, because a bitmap row may be padded.
            const uint32_t grey = bm.buffer[static_cast<ptrdiff_t>(row) * bm.pitch + col];
            // Clipping is to the buffer, not the cell, so a glyph that overhangs its cell can mark
            // pixels beside it.
            if (!inside(px, py) || grey == 0) continue;
            uint32_t& dst = pixels[static_cast<size_t>(py) * width + px];
            // The brighter value wins, so an overhang does not darken what is already there. The
            // multiplication copies the grey into all three channels: 0x80 becomes 0x808080.
            dst = std::max(dst & 0xFF, grey) * 0x010101u;
        }
}

}  // namespace

const SysFontBackend* plat_SysFontFreeType() {
    static const SysFontBackend backend = {"freetype", createFont, destroyFont, measureChar, drawChar};
    return &backend;
}
