// Fonts rendered at run time from an installed face into the same glyph pages as font files.
//
// Characters are drawn white on black at four times the page resolution into a 1024x1024 sheet,
// packed in rows; a full sheet is optionally thickened or outlined, reduced to 256x256 and becomes
// one page.
#include <cstring>
#include <vector>

#include "engine/bytes.h"
#include "gfx/font.h"
#include "gfx/font_local.h"
#include "platform/sysfont.h"

namespace {

constexpr int kSheet = 1024;
constexpr int kLastChar = 254;

const SysFontBackend* g_backend = nullptr;

const SysFontBackend& backend() { return g_backend ? *g_backend : *plat_SysFontFreeType(); }

using Sheet = std::vector<uint32_t>;

// One thickening step: every 2x2 block with enough ink becomes solid white.
Sheet thicken(const Sheet& src) {
    Sheet out = src;
    for (int y = 0; y < kSheet - 1; ++y)
        for (int x = 0; x < kSheet - 1; ++x) {
            const size_t i = size_t(y) * kSheet + size_t(x);
            const uint32_t sum =
                (src[i] & 0xFF) + (src[i + 1] & 0xFF) + (src[i + kSheet] & 0xFF) + (src[i + kSheet + 1] & 0xFF);
            if (sum >= 255) out[i] = out[i + 1] = out[i + kSheet] = out[i + kSheet + 1] = 0xFFFFFFFFu;
        }
    return out;
}

Sheet thickenTimes(Sheet sheet, int times) {
    for (int i = 0; i < times; ++i) sheet = thicken(sheet);
    return sheet;
}

// Halves a square of `side` pixels by 2x2 averaging: grey (from blue) into all three colours,
// alpha averaged.
Sheet halveSheet(const Sheet& src, int side) {
    const int half = side / 2;
    Sheet out(size_t(half) * half);
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < half; ++x) {
            const size_t i = size_t(2 * y) * side + size_t(2 * x);
            const uint32_t q[4] = {src[i], src[i + 1], src[i + side], src[i + side + 1]};
            uint32_t grey = 0, alpha = 0;
            for (uint32_t p : q) grey += p & 0xFF, alpha += p >> 24;
            grey /= 4;
            out[size_t(y) * half + x] = (alpha / 4) << 24 | grey * 0x010101u;
        }
    return out;
}

// Turns a full sheet into the pixels of one 256x256 page.
Sheet finishPage(Sheet sheet, uint32_t flags) {
    if (flags & GFONT_RENDER_THICK) sheet = thickenTimes(std::move(sheet), 2);
    if (flags & GFONT_RENDER_OUTLINE) {
        const Sheet thick = thickenTimes(sheet, 4);
        for (size_t i = 0; i < sheet.size(); ++i) {
            const uint32_t alpha = thick[i] >> 24;
            sheet[i] = (sheet[i] & 0xFFFFFF) ? (sheet[i] & 0xFFFFFF) | alpha << 24 : (alpha >> 1) << 24;
        }
    } else {
        for (uint32_t& p : sheet) p = (p & 0xFF) << 24 | 0xFFFFFF;
    }
    Sheet page = halveSheet(halveSheet(sheet, kSheet), kSheet / 2);
    for (uint32_t& p : page) {
        const uint32_t alpha = p >> 24, grey = p & 0xFF;
        if (alpha == 0) continue;
        const uint32_t g = grey * 255 / alpha > 255 ? 255 : grey * 255 / alpha;
        p = alpha << 24 | g * 0x010101u;
    }
    return page;
}

// The cell of one character on the sheet.
struct Cell {
    int width, height, advance, rowStep, inset;
};

Cell cellOf(int measuredWidth, int measuredHeight, int32_t pointSize, uint32_t flags) {
    Cell c{(measuredWidth + 7) & ~3, (measuredHeight - 1) & ~3, 0, 0, 4};
    c.advance = c.width + 12;
    c.rowStep = c.height + 8;
    if (flags & GFONT_RENDER_ITALIC) {
        c.advance += (pointSize / 16) * 4;
        c.width += (pointSize / 32) * 4;
    }
    if (flags & GFONT_RENDER_THICK) c.width += 4, c.advance += 8, c.rowStep += 8, c.height += 4;
    if (flags & GFONT_RENDER_OUTLINE) c.inset = 12, c.advance += 16, c.width += 12, c.height += 8, c.rowStep += 8;
    return c;
}

}  // namespace

void ghw_FontSetSystemBackend(const SysFontBackend* b) { g_backend = b; }

int32_t GFont::CreateFromSystemFont(const char* face, int32_t size, uint32_t flags) {
    FreePages();
    str_Copy(name, sizeof name, face ? face : "");
    // Glyphs are drawn at twice the size; no character may be taller than the sheet.
    if (size < 1 || size > kSheet * 72 / 96 / 2) return GFONT_E_FAIL;
    pointSize = 2 * size;
    styleFlags = flags;
    scale = 1.0f;
    spacing = (flags & GFONT_RENDER_OUTLINE) ? -3 : 0;
    if (flags & GFONT_RENDER_ITALIC) spacing -= size / 16;
    // Character height in pixels at 96 dots per inch, rounded as the system's MulDiv rounds.
    const int pixelHeight = (pointSize * 96 + 36) / 72;
    const SysFontBackend& sys = backend();
    SysFont* font = sys.create(face, pixelHeight, flags & GFONT_RENDER_BOLD, flags & GFONT_RENDER_ITALIC);
    if (!font) return GFONT_E_FAIL;

    Sheet sheet(size_t(kSheet) * kSheet, 0);
    const bool keep = flags & GFONT_RENDER_KEEP;
    int32_t result = 0;
    auto finish = [&] {
        const Sheet page = finishPage(sheet, flags);
        if (font_AddPage(*this, page.data(), keep ? &renderedPages[pageCount] : nullptr) != 0) result = GFONT_E_FAIL;
        std::fill(sheet.begin(), sheet.end(), 0);
    };
    int px = 0, py = 0;
    for (int ch = GFONT_FIRST_CHAR; ch <= kLastChar && result == 0; ++ch) {
        if (ch >= 127 && ch <= 129) continue;
        int mw = 0, mh = 0;
        sys.measure(font, uint8_t(ch), &mw, &mh);
        const Cell c = cellOf(mw, mh, pointSize, flags);
        if (px + c.advance > kSheet) py += c.rowStep, px = 0;
        if (py + c.rowStep > kSheet) {
            finish();
            px = py = 0;
            if (pageCount == GFONT_MAX_PAGES) break;  // the characters left keep their records
        }
        sys.draw(font, uint8_t(ch), sheet.data(), kSheet, kSheet, px + c.inset, py);
        glyphs[ch - GFONT_FIRST_CHAR] = GGlyph{pageCount, px / float(kSheet), py / float(kSheet),
                                               (px + c.width) / float(kSheet), (py + c.height) / float(kSheet)};
        px += c.advance;
    }
    if (result == 0 && pageCount < GFONT_MAX_PAGES) finish();
    sys.destroy(font);
    if (result != 0) FreePages();
    return result;
}
