// The graphics layer's bitmap font: font files, measuring, inline tags and drawing.
//
// Font file "FNT0" (little-endian):
//   offset 0     4       tag "FNT0"
//   offset 4     u32     design width w; the font's scale is 800 / w
//   offset 8     i32     page count, 0 to 16
//   offset 12    i32     spacing
//   offset 16    16      four words, not read (written as zero)
//   offset 32    4480    224 glyph records of 20 bytes for the characters 32 to 255:
//                        page (i32), left, top, right, bottom (f32, page coordinates 0 to 1)
//   offset 4512          the pages, 262144 bytes each: 256x256 pixels of A8R8G8B8, rows from the top
// Every glyph's page and rectangle must lie inside the pages the file holds.
#include "gfx/font.h"
#include "gfx/frame_report.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/bytes.h"
#include "engine/mem.h"
#include "gfx/draw2d.h"
#include "gfx/font_local.h"
#include "gfx/ghw_local.h"
#include "gfx/material.h"
#include "gfx/texture.h"

namespace {

// Head of an intrusive list linked through GFont::next. The constructor pushes each font at the
// front, the destructor unlinks it, and fontListed walks it to tell a live handle from a stale
// one.
GFont* g_fonts = nullptr;

constexpr size_t kGlyphBytes = 20;
constexpr size_t kHeaderBytes = 32 + GFONT_GLYPHS * kGlyphBytes;
constexpr size_t kPagePixels = size_t(GFONT_PAGE_SIDE) * GFONT_PAGE_SIDE;
constexpr size_t kPageBytes = kPagePixels * 4;
constexpr int kBatchGlyphs = 64;

bool unitRange(float lo, float hi) { return lo >= 0.0f && lo <= hi && hi <= 1.0f; }  // false for NaN

// Why a font file image cannot be used, or null when it can.
const char* fileProblem(const uint8_t* b, size_t size) {
    // The size test must come first, since the reads up to the page data rely on the header and
    // glyph table being present.
    if (size < kHeaderBytes || std::memcmp(b, "FNT0", 4) != 0) return "not an FNT0 font file";
    if (get_u32le(b + 4) == 0) return "design width 0";
    const int32_t pages = get_i32le(b + 8);
    if (pages < 0 || pages > GFONT_MAX_PAGES) return "page count outside 0 to 16";
    const int32_t spacing = get_i32le(b + 12);
    if (spacing < -GFONT_PAGE_SIDE || spacing > GFONT_PAGE_SIDE) return "spacing outside -256 to 256";
    // Dividing the bytes after the header avoids multiplying a count taken from the file. The
    // subtraction cannot wrap because the size was checked above, and a partial page rounds down:
    // one and a half pages of data count as one.
    if ((size - kHeaderBytes) / kPageBytes < size_t(pages)) return "file shorter than its pages";
    for (int i = 0; i < GFONT_GLYPHS; ++i) {
        const uint8_t* g = b + 32 + i * kGlyphBytes;
        const int32_t page = get_i32le(g);
        // A file with no pages may still name page 0 in its glyphs, so a font holding just
        // measurements passes; drawing then runs no page pass.
        if (page < 0 || page >= (pages > 0 ? pages : 1)) return "glyph on a page the file does not hold";
        // Left is paired with right and top with bottom, so later code can rely on widths and
        // heights that are not negative and on texel origins inside the page.
        if (!unitRange(get_f32le(g + 4), get_f32le(g + 12)) || !unitRange(get_f32le(g + 8), get_f32le(g + 16)))
            return "glyph rectangle outside its page";
    }
    return nullptr;
}

// A measure or pen position as a whole number, held inside the 32-bit range.
int32_t toInt(float v) {
    // The test is negated so that NaN also lands here. 2147483520 is the largest float below 2^31,
    // so the cast on the next line stays in range.
    if (!(v > -2147483520.0f)) return INT32_MIN;
    return v < 2147483520.0f ? int32_t(v) : INT32_MAX;
}

// One byte per switch, bold lowest: bold and italic set to 1 give 0x00010001.
uint32_t packFlags(const FontStyle& s) {
    return uint32_t(s.bold) | uint32_t(s.underline) << 8 | uint32_t(s.italic) << 16 | uint32_t(s.tagsOff) << 24;
}

// Colour with red, green and blue doubled (each at most 255), alpha kept.
uint32_t doubled(uint32_t c) {
    uint32_t out = c & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        // For example 0xFF905020 becomes 0xFFFFA040: 0x90 doubles to 0x120 and is held at 0xFF,
        // while 0x50 and 0x20 become 0xA0 and 0x40.
        uint32_t v = ((c >> shift) & 0xFF) * 2;
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

// One texel of colour channel c over destination d with the texel's alpha a.
uint32_t blendChannel(uint32_t c, uint32_t s, uint32_t a, uint32_t d, bool blue) {
    // Blue truncates twice in integers, the other channels once at the end, so equal inputs can
    // differ by one: c 128, s 255, a 255, d 0 gives 126 for blue and 127 otherwise. The
    // destination weighs 256 - a, so alpha 0 keeps it exactly and alpha 255 still lets 1/256
    // through. The result stays within 255 and cannot spill into the next channel when shifted.
    if (blue) return (a * (c * s / 256) + (256 - a) * d) / 256;
    return uint32_t(std::floor(double(c) * s * a / 65536.0 + double(d) * (256 - a) / 256.0));
}

// ---- the walk shared by measuring and both kinds of drawing

enum class FontToken { Glyph, Tab, NewLine, Skip };

// ParseTag on a text that ends at `end`.
bool parseTagIn(const char* text, const char* end, int32_t* pos, FontStyle* style) {
    const char* p = text + *pos + 1;
    // Without a closing '>' before the end, nothing has been changed yet and the caller can treat
    // '<' as a plain character. Finding it here is also what lets the loops below run to '>'
    // without testing for the end.
    if (!std::memchr(p, '>', size_t(end - p))) return false;
    bool on = true;
    // Letters act from left to right and '-' turns off those after it: "<b-i>" switches bold on
    // and italic off. The 0x20 bit folds upper case into lower case.
    for (; *p != '>'; ++p) {
        switch (*p | 0x20) {
        case '-': on = false; break;
        case 'b': style->bold = on; break;
        case 'i': style->italic = on; break;
        case 'u': style->underline = on; break;
        // Takes the rest of the tag as hex digits, so later letters are no longer style switches.
        // "<cFF8000>" gives 0xFFFF8000, an 'o' anywhere restores the base colour, and a value of
        // zero, as with no digits, keeps the current colour.
        case 'c': {
            uint32_t value = 0;
            bool base = false;
            for (++p; *p != '>'; ++p) {
                const char c = *p;
                if ((c | 0x20) == 'o') base = true;
                else if (c >= '0' && c <= '9') value = value << 4 | uint32_t(c - '0');
                else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') value = value << 4 | uint32_t((c | 0x20) - 'a' + 10);
            }
            if (base) style->color = style->baseColor;
            else if (value != 0) style->color = value | 0xFF000000u;
            // Steps back so that the outer loop's increment lands on '>' and ends there instead of
            // running past it.
            --p;
            break;
        }
        case 't': {
            // Decimal digits up to '>'. The bound stops growth at six digits, at most 999999, so
            // the value cannot overflow; zero or no digits leaves the tab size alone.
            int32_t value = 0;
            for (++p; *p != '>'; ++p)
                if (*p >= '0' && *p <= '9' && value < 100000) value = value * 10 + (*p - '0');
            if (value != 0) style->tabSize = value;
            --p;
            break;
        }
        default: break;
        }
    }
    *pos = int32_t(p + 1 - text);
    return true;
}

// Classifies the character at text[pos] and steps past it, or past the tag it starts (the style
// then changed).
FontToken nextToken(const char* text, const char* end, int32_t* pos, FontStyle* style, uint8_t* ch) {
    const uint8_t c = uint8_t(text[*pos]);
    *ch = c;
    // A failed parse leaves the position alone, so an unclosed '<' falls through and is drawn as a
    // glyph.
    if (c == '<' && !style->tagsOff && parseTagIn(text, end, pos, style)) return FontToken::Skip;
    ++*pos;
    if (c == '\t') return FontToken::Tab;
    if (c == '\n') return FontToken::NewLine;
    // Codes 127 to 129 are dropped along with the control characters. Whatever is returned as a
    // Glyph is at least 32, which glyphOf needs for its index.
    return c >= 32 && (c < 127 || c > 129) ? FontToken::Glyph : FontToken::Skip;
}

// The character must be at least GFONT_FIRST_CHAR, as there is no check here; nextToken and
// GetCharSize filter lower codes beforehand.
const GGlyph& glyphOf(const GFont& f, uint8_t ch) { return f.glyphs[ch - GFONT_FIRST_CHAR]; }

// The space glyph's rectangle sets the height of a line for the whole font, in unscaled page
// pixels.
float lineHeight(const GFont& f) {
    const GGlyph& space = f.glyphs[0];
    return (space.bottom - space.top) * GFONT_PAGE_SIDE;
}

// Unscaled pen step: a glyph 0.0625 of a page wide is 16 pixels, and with spacing 2 it advances
// 17.
float advance(const GFont& f, uint8_t ch) {
    const GGlyph& g = glyphOf(f, ch);
    return (g.right - g.left) * GFONT_PAGE_SIDE + float(f.spacing) - 1.0f;
}

// The pen after a tab: the next multiple of the tab size from the line start.
float tabStop(float pen, float lineStart, int32_t tabSize) {
    // With tab size 32, a pen 40 past the line start goes to 64, and one already at 64 goes on to
    // 96. The tab size must be above zero, which both callers test; a pen left of the line start
    // returns to it.
    const float x = pen - lineStart;
    return lineStart + (x < 0 ? 0.0f : (std::floor(x / float(tabSize)) + 1.0f) * float(tabSize));
}

// The widest line of a text (unscaled) and its number of lines.
void measure(const GFont& f, const char* text, const char* end, FontStyle style, float* widest, int32_t* lines) {
    // The style is a private copy, so tags met here do not reach the caller. The width grows on
    // glyphs alone, so a trailing tab adds nothing, while a trailing newline still counts as a
    // line.
    float x = 0;
    *widest = 0;
    *lines = 1;
    for (int32_t pos = 0; text + pos < end;) {
        uint8_t ch = 0;
        switch (nextToken(text, end, &pos, &style, &ch)) {
        case FontToken::Tab:
            if (style.tabSize > 0) {
                x = tabStop(x, 0, style.tabSize);
                break;
            }
            // A tab size of zero makes a tab as wide as a space; layout follows the same rule.
            ch = ' ';
            [[fallthrough]];
        case FontToken::Glyph:
            x += advance(f, ch);
            if (x > *widest) *widest = x;
            break;
        case FontToken::NewLine:
            x = 0;
            ++*lines;
            break;
        case FontToken::Skip: break;
        }
    }
}

// The style a drawing or measuring call starts from: the caller's record, or the call's colour
// with the font's tab size; the drawing flags switch styles on.
FontStyle startStyle(const GFont& f, uint32_t color, uint32_t flags, const FontStyle* given) {
    // A caller's record takes precedence over the colour argument and the font's tab size. The
    // flags can switch a style on but not off.
    FontStyle s = given ? *given : FontStyle{0, 0, 0, 0, color, color, f.tabSize};
    if (flags & GFONT_BOLD) s.bold = 1;
    if (flags & GFONT_ITALIC) s.italic = 1;
    if (flags & GFONT_UNDERLINE) s.underline = 1;
    if (flags & GFONT_NOTAGS) s.tagsOff = 1;
    return s;
}

// Lays a text out line by line from (x, y) and hands every glyph, with its pen position, row and
// the style in force, to `onGlyph`; returns the style at the end. `scaled` walks the device
// drawing (float pens, scales); otherwise whole pixels at the font's own size.
template <class OnGlyph>
FontStyle layout(const GFont& f, const char* text, float x, float y, float xScale, float yScale, uint32_t flags,
                 FontStyle style, bool scaled, OnGlyph onGlyph) {
    const float sx = scaled ? xScale * f.scale : 1.0f, sy = scaled ? yScale * f.scale : 1.0f;
    const char* line = text;
    for (;;) {
        // Each line is parsed up to its own end, so a tag must close on the line where it opens;
        // otherwise its '<' is drawn.
        const char* lineEnd = line + std::strcspn(line, "\n");
        float start = x;
        if (flags & (GFONT_CENTER | GFONT_RIGHT)) {
            float widest = 0;
            int32_t lines = 0;
            // Measures with a copy of the style, so the walk below meets the same tags again from
            // the same starting state.
            measure(f, line, lineEnd, style, &widest, &lines);
            // The width is cut to a whole number before xScale applies: 100.6 at font scale 1.25
            // is 125.75, cut to 125, and xScale 2 makes it 250. Centred text then starts 125 left
            // of x. Centring wins if both flags are set.
            const float extent = std::trunc(widest * f.scale) * (scaled ? xScale : 1.0f);
            start = x - ((flags & GFONT_CENTER) ? extent * 0.5f : extent);
        }
        if (!scaled) start = std::trunc(start);
        const float row = scaled ? y : std::trunc(y);
        float pen = start;
        for (int32_t pos = 0; line + pos < lineEnd;) {
            uint8_t ch = 0;
            FontToken t = nextToken(line, lineEnd, &pos, &style, &ch);
            if (t == FontToken::Tab && style.tabSize > 0) {
                pen = tabStop(pen, start, style.tabSize);
                continue;
            }
            if (t == FontToken::Tab) ch = ' ';
            else if (t != FontToken::Glyph) continue;
            const GGlyph& g = glyphOf(f, ch);
            const float width = sx * (g.right - g.left) * GFONT_PAGE_SIDE;
            onGlyph(g, pen, row, width, sy, style);
            // Rounds the pen to a whole pixel after each glyph. With pen 10, width 7.5, sx 1.25
            // and spacing 0 the sum before rounding is 16.25, so the next glyph starts at 16.
            pen = std::floor(sx * (float(f.spacing) - 1.0f) + width + pen + 0.5f);
        }
        if (!*lineEnd) return style;
        y += lineHeight(f) * sy;
        line = lineEnd + 1;
    }
}

// Glyph quads and underlines of one page, drawn in batches of 64.
class PageBatch {
public:
    // The material is borrowed, not owned. There is no flush on destruction, so the user must call
    // Flush after the last glyph or the remaining batch is lost.
    PageBatch(GMaterial* material, uint32_t materialFlags) : material_(material), flags_(materialFlags) {}

    void Glyph(const GGlyph& g, float p, float y, float gw, float gh, float z, uint32_t color, float slant) {
        if (quads_ == kBatchGlyphs) FlushGlyphs();
        // The bottom coordinate reaches half a texel further (1/512 of a 256-texel page); DrawText
        // adds the same half texel to the quad's height so the two stay in proportion.
        const float u0 = g.left, u1 = g.right, v0 = g.top, v1 = g.bottom + 1.0f / 512;
        // The slant moves the top corners right and the bottom corners left by the same amount,
        // which leans the glyph without moving its middle.
        const GScreenVertex bl = vertex(p - slant - 0.5f, y + gh - 0.5f, z, color, u0, v1);
        const GScreenVertex tl = vertex(p + slant - 0.5f, y - 0.5f, z, color, u0, v0);
        const GScreenVertex br = vertex(p + gw - slant - 0.5f, y + gh - 0.5f, z, color, u1, v1);
        const GScreenVertex tr = vertex(p + gw + slant - 0.5f, y - 0.5f, z, color, u1, v0);
        GScreenVertex* v = glyphVerts_ + quads_ * 6;
        // Two triangles that share the edge from top left to bottom right and wind the same way.
        v[0] = bl, v[1] = tl, v[2] = br, v[3] = tr, v[4] = br, v[5] = tl;
        ++quads_;
    }
    void Underline(float x, float y, float width, float z, uint32_t color) {
        // Underlines fill their own buffer with their own count, since bold text adds two per
        // glyph and plain text may add none.
        if (lines_ == kBatchGlyphs) FlushLines();
        lineVerts_[lines_ * 2] = vertex(x - 0.5f, y, z, color, 0, 0);
        lineVerts_[lines_ * 2 + 1] = vertex(x - 0.5f + width, y, z, color, 0, 0);
        ++lines_;
    }
    void Flush() {
        FlushGlyphs();
        FlushLines();
    }

private:
    static GScreenVertex vertex(float x, float y, float z, uint32_t color, float u, float v) {
        return GScreenVertex{x, y, z, 1.0f, color, 0, u, v, u, v};
    }
    void FlushGlyphs() {
        if (!quads_) return;
        ghw_MaterialSelect(material_, flags_);
        ghw_DrawPrimitive(GFXPT_TRIANGLELIST, glyphVerts_, quads_ * 6);
        quads_ = 0;
    }
    void FlushLines() {
        if (!lines_) return;
        ghw_MaterialSelect(ghw_GetSysMaterial(1), 0x300000);
        ghw_DrawPrimitive(GFXPT_LINELIST, lineVerts_, lines_ * 2);
        lines_ = 0;
    }

    GMaterial* material_;
    uint32_t flags_;
    GScreenVertex glyphVerts_[kBatchGlyphs * 6];
    GScreenVertex lineVerts_[kBatchGlyphs * 2];
    int quads_ = 0, lines_ = 0;
};

}  // namespace

int32_t font_LineWidth(const GFont& f, const char* text, const char* end, const FontStyle& style) {
    float widest = 0;
    int32_t lines = 0;
    measure(f, text, end, style, &widest, &lines);
    return toInt(widest * f.scale);
}

namespace {

// Keeps the style a text ended in, in the font and in the caller's record.
void storeStyle(GFont& f, const FontStyle& s, FontStyle* out) {
    // The order is colour, packed switches, colour again, base colour, tab size; lastStyle must
    // hold these five words.
    const uint32_t last[5] = {s.color, packFlags(s), s.color, s.baseColor, uint32_t(s.tabSize)};
    std::memcpy(f.lastStyle, last, sizeof last);
    // The record is both input and output, so a following call can continue in the style this text
    // ended in. Styles switched on by flags are kept in it too.
    if (out) *out = s;
}

}  // namespace

// ---- GFont

bool GFont::ParseTag(const char* text, int32_t* pos, FontStyle* style) {
    if (!text || !pos || !style) return false;
    const size_t length = std::strlen(text);
    // The position must be on a character of the text. At the terminator the parser would start
    // reading one past the end.
    return *pos >= 0 && size_t(*pos) < length && parseTagIn(text, text + length, pos, style);
}

GFont::GFont() : head(GHW_KIND_FONT), next(g_fonts) { g_fonts = this; }

GFont::~GFont() {
    FreePages();
    // Walks the links rather than the fonts, so removing the head needs no special case.
    for (GFont** p = &g_fonts; *p; p = &(*p)->next)
        if (*p == this) {
            *p = next;
            break;
        }
}

GFont* ghw_FontCreate() { return new (std::nothrow) GFont; }

// Whether a pointer is a live font.
static bool fontListed(const GFont* font) {
    // Compares addresses without reading through the argument, so a pointer to a font already
    // freed can be tested.
    for (const GFont* f = g_fonts; f; f = f->next)
        if (f == font) return true;
    return false;
}

int32_t ghw_FontFree(GFont* font) {
    // Freeing null succeeds, whereas ghw_FontFreePages reports null as a bad handle.
    if (!font) return 0;
    if (!fontListed(font)) return GHW_ERR_BADHANDLE;
    delete font;
    return 0;
}

int32_t ghw_FontFreePages(GFont* font) { return fontListed(font) ? font->FreePages() : GHW_ERR_BADHANDLE; }

int32_t GFont::FreePages() {
    // Goes over every slot rather than up to pageCount, because a failed font_AddPage leaves a
    // texture and material in a slot not yet counted. Materials go before the textures they were
    // made from, and clearing the pointers makes a repeated call harmless.
    for (int i = 0; i < GFONT_MAX_PAGES; ++i) {
        if (pageMaterials[i]) ghw_MaterialFree(pageMaterials[i]);
        if (pageTextures[i]) ghw_TextureFree(pageTextures[i]);
        if (renderedPages[i]) mem_Free(renderedPages[i]);
        if (filePages[i]) mem_Free(filePages[i]);
        pageMaterials[i] = nullptr;
        pageTextures[i] = nullptr;
        renderedPages[i] = nullptr;
        filePages[i] = nullptr;
    }
    pageCount = 0;
    return 0;
}

// Fills slot pageCount without checking it, so the caller must keep the count below
// GFONT_MAX_PAGES. The count rises last; on failure the caller has to run FreePages to release
// what the slot already holds.
int32_t font_AddPage(GFont& f, const uint32_t* pixels, uint32_t** copy) {
    const int32_t i = f.pageCount;
    char name[64];
    // The font's address and the page index keep the names of live fonts' pages distinct.
    str_Format(name, sizeof name, "GFONT%8llX:%02ld", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&f)),
               static_cast<long>(i));
    f.pageTextures[i] = ghw_TextureCreateFromPixels(name, pixels, GFONT_PAGE_SIDE, GFONT_PAGE_SIDE, 0,
                                                    GTEX_CLAMP | GTEX_ONE_LEVEL | GTEX_16_A4R4G4B4);
    f.pageMaterials[i] = ghw_MaterialCreate(f.pageTextures[i], 0x651);
    if (copy) {
        *copy = static_cast<uint32_t*>(mem_Alloc(kPageBytes, 4));
        if (!*copy) return -1;
        std::memcpy(*copy, pixels, kPageBytes);
    }
    f.pageCount = i + 1;
    return 0;
}

int32_t ghw_FontLoad(GFont* font, const void* image, size_t size) {
    return font ? font->LoadFromMemory(image, size) : GHW_ERR_BADHANDLE;
}

int32_t GFont::LoadFromMemory(const void* image, size_t size) {
    const uint8_t* b = static_cast<const uint8_t*>(image);
    if (const char* problem = b ? fileProblem(b, size) : "no font file image") {
        ghw_Logf("GFont::LoadFromMemory: %s\n", problem);
        return -1;
    }
    // Comes after the check, so a rejected image leaves the loaded font untouched. It also resets
    // pageCount to 0, which keeps i below in step with the slot font_AddPage fills.
    FreePages();
    // A design width of 640 gives a scale of 1.25.
    scale = 800.0f / float(get_u32le(b + 4));
    spacing = get_i32le(b + 12);
    for (int i = 0; i < GFONT_GLYPHS; ++i) {
        const uint8_t* g = b + 32 + i * kGlyphBytes;
        glyphs[i] = GGlyph{get_i32le(g), get_f32le(g + 4), get_f32le(g + 8), get_f32le(g + 12), get_f32le(g + 16)};
    }
    const int32_t pages = get_i32le(b + 8);
    std::vector<uint32_t> pixels(kPagePixels);
    for (int32_t i = 0; i < pages; ++i) {
        const uint8_t* src = b + kHeaderBytes + size_t(i) * kPageBytes;
        for (size_t k = 0; k < kPagePixels; ++k) pixels[k] = get_u32le(src + k * 4);
        // keepCopies must be set before loading: the copies are the pixels DrawTextTabbed reads,
        // while DrawText uses the textures.
        if (font_AddPage(*this, pixels.data(), keepCopies ? &filePages[i] : nullptr) != 0) {
            ghw_Logf("GFont::LoadFromMemory: out of memory for page %ld\n", static_cast<long>(i));
            // Drops the pages added so far; the scale, spacing and glyph table of the new image
            // stay in place.
            FreePages();
            return -1;
        }
    }
    return 0;
}

// Negative sizes become 0, which makes tabs act as spaces. Text drawn with a caller's style record
// uses that record's tab size instead.
void GFont::SetTabSize(int32_t size) { tabSize = size < 0 ? 0 : size; }

int32_t ghw_FontSetTabSize(GFont* font, int32_t size) {
    if (!font) return GHW_ERR_BADHANDLE;
    font->SetTabSize(size);
    return 0;
}

int32_t GFont::GetCharSize(int32_t ch, int32_t* width, int32_t* height) const {
    if (!width || !height) return -1;
    // Just the low byte counts, so -1 asks for character 255.
    uint8_t c = uint8_t(ch);
    // A tab reports the full tab size, unscaled, not the distance to the next stop.
    if (c == '\t' && tabSize != 0) {
        *width = tabSize;
    } else {
        if (c == '\t') c = ' ';
        if (c < GFONT_FIRST_CHAR) {
            *width = *height = 0;
            return -1;
        }
        *width = toInt(std::floor(scale * advance(*this, c) + 0.5f));
    }
    *height = toInt(lineHeight(*this) * scale);
    return 0;
}

int32_t ghw_FontGetCharSize(GFont* font, int32_t ch, int32_t* width, int32_t* height) {
    return font ? font->GetCharSize(ch, width, height) : GHW_ERR_BADHANDLE;
}

int32_t GFont::GetTextExtent(const char* text, int32_t* width, int32_t* height, const FontStyle* style) const {
    if (!text || !width || !height) return -1;
    float widest = 0;
    int32_t lines = 0;
    // An empty text measures as width 0 and one line high. The colour passed is irrelevant to
    // measuring.
    measure(*this, text, text + std::strlen(text), startStyle(*this, 0, 0, style), &widest, &lines);
    *width = toInt(widest * scale);
    *height = toInt(float(lines) * lineHeight(*this) * scale);
    return 0;
}

int32_t ghw_FontGetTextExtent(GFont* font, const char* text, int32_t* width, int32_t* height, const FontStyle* style) {
    return font ? font->GetTextExtent(text, width, height, style) : GHW_ERR_BADHANDLE;
}

int32_t GFont::DrawText(float x, float y, uint32_t color, const char* text, float xScale, float yScale, uint32_t flags,
                        float z, FontStyle* style) {
    const FontStyle start = startStyle(*this, color, flags, style);
    // Returning here leaves the caller's style record as it was.
    if (!ghw_GetDevice() || !text) return -1;
    framerep_NoteText(text);
    const uint32_t materialFlags = (flags & GFONT_ZTEST) ? 0x100000 : 0x300000;
    FontStyle end = start;
    // Lays the whole text out once per page and draws that page's glyphs, so each batch needs one
    // material. Every pass begins from the same start style; carrying the style over would apply
    // the tags twice and shift the pens.
    for (int32_t page = 0; page < pageCount; ++page) {
        PageBatch batch(pageMaterials[page], materialFlags);
        end = layout(*this, text, x, y, xScale, yScale, flags, start, true,
                     [&](const GGlyph& g, float pen, float row, float gw, float sy, const FontStyle& s) {
                         if (g.page != page) return;
                         const float gh = (g.bottom + 1.0f / 512 - g.top) * GFONT_PAGE_SIDE * sy;
                         const float slant = s.italic ? gh * 0.125f : 0.0f;
                         // Bold is a second copy one pixel to the right. Its underline is also one
                         // pixel higher, which thickens the line.
                         for (int copy = 0; copy <= (s.bold ? 1 : 0); ++copy) {
                             batch.Glyph(g, pen + float(copy), row, gw, gh, z, s.color, slant);
                             if (s.underline)
                                 batch.Underline(pen + float(copy), row + gh - 1.5f - float(copy), gw, z,
                                                 doubled(s.color));
                         }
                     });
        batch.Flush();
    }
    storeStyle(*this, pageCount ? end : start, style);
    return 0;
}

int32_t ghw_FontDrawText(GFont* font, float x, float y, uint32_t color, const char* text, float xScale, float yScale,
                         uint32_t flags) {
    return font ? font->DrawText(x, y, color, text, xScale, yScale, flags, 0.5f, nullptr) : GHW_ERR_BADHANDLE;
}

int32_t GFont::DrawTextTabbed(float x, float y, uint32_t color, const char* text, uint32_t flags, FontStyle* style) {
    const FontStyle start = startStyle(*this, color, flags, style);
    if (!text) return -1;
    // Writes one target pixel if it lies inside the buffer, passing the old value so the callback
    // can blend. The 64-bit coordinates keep a pen clamped to the 32-bit limits from overflowing
    // when offsets are added.
    auto put = [&](int64_t px, int64_t py, auto&& value) {
        if (targetBuffer && px >= 0 && py >= 0 && px < targetPitch && py < targetRows) {
            uint32_t& d = targetBuffer[size_t(py) * size_t(targetPitch) + size_t(px)];
            d = value(d);
        }
    };
    FontStyle end = start;
    for (int32_t page = 0; page < pageCount; ++page) {
        const uint32_t* src = filePages[page];
        end = layout(*this, text, x, y, 1, 1, flags, start, false,
                     [&](const GGlyph& g, float pen, float row, float, float, const FontStyle& s) {
                         // A page without a kept copy draws nothing, but the layout still runs, so
                         // the style at the end of the text is stored all the same.
                         if (g.page != page || !src) return;
                         const int32_t cols = int32_t((g.right - g.left) * GFONT_PAGE_SIDE);
                         // Takes one row more than the rectangle's height, 17 for a 16-pixel
                         // glyph; the loop's page limit stops that row from reading past the
                         // bottom. The underline goes on this last row.
                         const int32_t rows = int32_t((g.bottom - g.top) * GFONT_PAGE_SIDE) + 1;
                         const int32_t sx = int32_t(g.left * GFONT_PAGE_SIDE), sy = int32_t(g.top * GFONT_PAGE_SIDE);
                         const int32_t px = toInt(pen), py = toInt(row);
                         for (int copy = 0; copy <= (s.bold ? 1 : 0); ++copy)
                             for (int32_t r = 0; r < rows && sy + r < GFONT_PAGE_SIDE; ++r)
                                 for (int32_t c = 0; c < cols && sx + c < GFONT_PAGE_SIDE; ++c) {
                                     const uint32_t texel = src[size_t(sy + r) * GFONT_PAGE_SIDE + size_t(sx + c)];
                                     // The second copy of bold text blends over what the first one
                                     // wrote, because put reads the target again each time.
                                     put(int64_t(px) + c + copy, int64_t(py) + r, [&](uint32_t d) {
                                         const uint32_t a = texel >> 24;
                                         // The loop fills just the three colour channels, so a
                                         // blended pixel is stored with alpha 0, even where the
                                         // texel is fully transparent.
                                         uint32_t out = 0;
                                         for (int shift = 0; shift < 24; shift += 8)
                                             out |= blendChannel((s.color >> shift) & 0xFF, (texel >> shift) & 0xFF, a,
                                                                 (d >> shift) & 0xFF, shift == 0)
                                                    << shift;
                                         return out;
                                     });
                                 }
                         // Drawn once even for bold, replacing the pixels with the plain style
                         // colour, alpha included, not the doubled colour DrawText uses.
                         if (s.underline)
                             for (int32_t c = 0; c < cols; ++c)
                                 put(int64_t(px) + c, int64_t(py) + rows - 1, [&](uint32_t) { return s.color; });
                     });
    }
    storeStyle(*this, pageCount ? end : start, style);
    return 0;
}
