// Box frames: styles made from a border, a tile and a monogram picture, and their drawing.
#include "gfx/box.h"

#include <strings.h>
#include <algorithm>
#include <cstring>

#include "engine/bytes.h"
#include "engine/mem.h"
#include "gfx/draw2d.h"
#include "gfx/ghw_local.h"
#include "gfx/imagefile.h"
#include "gfx/material.h"
#include "gfx/texture.h"

namespace {

// Keeps a fixed table of panel styles and draws boxes from them. A style is reserved by name, then
// loaded from three pictures into textures, materials and cell rectangles, and can then be drawn
// at any size. Drawing depends on the frame material, so a style that was reserved but not loaded
// draws nothing. Loading replaces the objects a style held, and freeing the table releases them
// and makes the entries available again.
BoxStyle g_styles[BOX_MAX_STYLES];
// Entries below this count are in use. Styles are only appended, and the array does not move, so a
// pointer from box_Add keeps its address; box_FreeAll ends its use.
int32_t g_count = 0;

constexpr uint32_t kFrameBlend = 0x651, kMonogramBlend = 0x622, kDrawFlags = 0x300000;
constexpr float kQuadDepth = 0.5f;

// Column and row of each cell in the border picture's grid, in cell-table order.
constexpr int32_t kCellPlace[BOX_CELLS][2] = {
    {0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}, {0, 3}, {1, 3}, {2, 3}, {1, 1},
};

// The first texture pair is for stage 0, the border or other picture, and the second for stage 1,
// where the frame material has the tile.
GScreenVertex boxVertex(float x, float y, uint32_t color, float u0, float v0, float u1, float v1) {
    return GScreenVertex{x, y, kQuadDepth, 1.0f, color, 0xFF000000u, u0, v0, u1, v1};
}

// Releases the materials before the textures they were built on. Clearing the pointers keeps a
// second call from freeing twice and makes box_Draw skip the style.
void freeStyleObjects(BoxStyle* s) {
    for (GMaterial* m : {s->frameMaterial, s->centreMaterial, s->monogramMaterial})
        if (m) ghw_MaterialFree(m);
    for (GTexture* t : {s->frameTexture, s->tileTexture, s->centreTexture, s->monogramTexture})
        if (t) ghw_TextureFree(t);
    s->frameMaterial = s->centreMaterial = s->monogramMaterial = nullptr;
    s->frameTexture = s->tileTexture = s->centreTexture = s->monogramTexture = nullptr;
}

GTexture* styleTexture(const char* prefix, const BoxStyle* s, const uint32_t* pixels, int32_t w, int32_t h,
                       int32_t mipmaps, uint32_t flags) {
    char name[64];
    // The style's address goes into the name, so the same kind of texture gets a different name in
    // each style.
    str_Format(name, sizeof name, "%s%p", prefix, static_cast<const void*>(s));
    return ghw_TextureCreateFromPixels(name, pixels, w, h, mipmaps, flags);
}

// The centre cell (columns c..2c-1, rows d..2d-1) as its own texture, so that it can repeat.
GTexture* centreTexture(const BoxStyle* s, const ImageRec& border, int32_t c, int32_t d) {
    auto* px = static_cast<uint32_t*>(mem_AllocNamed(size_t(c) * size_t(d) * 4, 0, 0, "temp"));
    if (!px) return nullptr;
    // Row y of the cell starts at pixel (d + y) * width + c: in a 64 x 64 border, where c and d
    // are 16, the first row starts at 16 * 64 + 16 = 1040.
    for (int32_t y = 0; y < d; ++y)
        std::memcpy(px + size_t(y) * c, border.pixels + size_t(d + y) * border.width + c, size_t(c) * 4);
    GTexture* t = styleTexture("BoxCtr", s, px, c, d, 0, GTEX_16_A4R4G4B4);
    mem_Free(px);
    return t;
}

void fillCells(BoxStyle* s, int32_t w, int32_t h) {
    // Whole-number quarters: a width of 66 still gives 16, and the last two pixel columns belong
    // to no cell.
    const int32_t c = w >> 2, d = h >> 2;
    for (int32_t i = 0; i < BOX_CELLS; ++i) {
        const int32_t col = kCellPlace[i][0], row = kCellPlace[i][1];
        // Both edges are moved half a pixel to hit pixel centres. In a 64 x 64 border the top edge
        // cell, column 1 and row 0, spans u from 16.5 / 64 to 32.5 / 64 and v from 0.5 / 64 to
        // 16.5 / 64.
        s->cells[i] = BoxCell{c,
                              d,
                              {(float(col * c) + 0.5f) / float(w), (float(row * d) + 0.5f) / float(h),
                               (float((col + 1) * c) + 0.5f) / float(w), (float((row + 1) * d) + 0.5f) / float(h)}};
    }
}

void quad(const BoxStyle* s, int32_t cell, float x0, float y0, float x1, float y1, uint32_t color) {
    const float screen[4] = {x0, y0, x1, y1};
    box_DrawTexturedQuad(s->cells[cell].uv, screen, s->tileWidth, s->tileHeight, color);
}

// A row of the frame: cells[i] spans xs[i] to xs[i + 1].
void frameRow(const BoxStyle* s, const int32_t* cells, const float* xs, int32_t count, float y0, float y1,
              uint32_t color) {
    // xs must hold one more value than there are cells, since neighbours share an edge.
    for (int32_t i = 0; i < count; ++i) quad(s, cells[i], xs[i], y0, xs[i + 1], y1, color);
}

}  // namespace

// Names are not checked for duplicates: a second style of the same name takes its own entry, but
// box_Find returns the first.
BoxStyle* box_Add(const char* name) {
    if (g_count >= BOX_MAX_STYLES || !name) return nullptr;
    BoxStyle* s = &g_styles[g_count++];
    *s = BoxStyle{};
    str_Copy(s->name, sizeof s->name, name);
    return s;
}

// A null name finds nothing, as the loop does not start.
BoxStyle* box_Find(const char* name) {
    for (int32_t i = 0; name && i < g_count; ++i)
        if (strcasecmp(g_styles[i].name, name) == 0) return &g_styles[i];
    return nullptr;
}

int32_t box_Count() { return g_count; }

// The old objects are freed only after border and tile have been read and the border is large
// enough. A failed load therefore leaves the style as it was: empty if new, still drawable if it
// was loaded before.
void box_LoadAll(BoxStyle* s, const char* borderFile, const char* tileFile, const char* monogramFile) {
    if (!s) return;
    ImageRec border, tile, mono;
    // All three records are cleared first because all three are freed at the end, even when a
    // failed read means the later ones were not attempted.
    image_Clear(&border);
    image_Clear(&tile);
    image_Clear(&mono);
    const bool framed = image_ReadTGA(&border, borderFile) == IMAGE_OK && image_ReadTGA(&tile, tileFile) == IMAGE_OK;
    // Below 4 pixels the quarter size would be 0, and box_Draw divides by it.
    if (framed && (border.width < 4 || border.height < 4)) {
        ghw_Logf("box_LoadAll: %s is smaller than 4 x 4\n", borderFile);
    } else if (framed) {
        const bool monogram = image_ReadTGA(&mono, monogramFile) == IMAGE_OK;
        // Everything the style held goes, so that loading a style again leaks nothing.
        freeStyleObjects(s);
        s->frameTexture = styleTexture("BoxTexA", s, border.pixels, border.width, border.height, 0,
                                       GTEX_ONE_LEVEL | GTEX_16_A4R4G4B4);
        s->tileTexture = styleTexture("BoxTexB", s, tile.pixels, tile.width, tile.height, 1, GTEX_ONE_LEVEL);
        // Pairs the border with the tile as second texture, which is why the frame's quads carry
        // two sets of texture coordinates.
        s->frameMaterial = ghw_MaterialCreate2(s->frameTexture, s->tileTexture, kFrameBlend, 2);
        if (monogram) {
            s->monogramTexture = styleTexture("BoxMG", s, mono.pixels, mono.width, mono.height, 0, GTEX_ONE_LEVEL);
            s->monogramMaterial = ghw_MaterialCreate(s->monogramTexture, kMonogramBlend);
        }
        fillCells(s, border.width, border.height);
        // If this fails, the centre material is not made and the box is drawn without its filled
        // inside.
        s->centreTexture = centreTexture(s, border, border.width >> 2, border.height >> 2);
        if (s->centreTexture) s->centreMaterial = ghw_MaterialCreate(s->centreTexture, kFrameBlend);
        const int32_t margins[4] = {16, 24, 16, 24};
        std::memcpy(s->margins, margins, sizeof margins);
        s->tileWidth = float(tile.width);
        s->tileHeight = float(tile.height);
        // Zero marks a style without a monogram, and box_Draw tests it before dividing by it.
        s->monogramAspect = monogram ? float(mono.width) / float(mono.height) : 0.0f;
    }
    image_Free(&border);
    image_Free(&tile);
    image_Free(&mono);
}

void box_DrawTexturedQuad(const float* t, const float* r, float tileWidth, float tileHeight, uint32_t color) {
    auto corner = [&](float x, float y, float u, float v) {
        // Stage 1 follows the screen position, not the quad: with a 64-pixel tile, x = 100 gives
        // 100.5 / 64, about 1.57. Quads that share an edge get the same value there, so the
        // pattern runs on across the frame's cells.
        return boxVertex(x, y, color, u, v, (x + 0.5f) / tileWidth, (y + 0.5f) / tileHeight);
    };
    // Strip order: top left, top right, bottom left, bottom right.
    const GScreenVertex v[4] = {corner(r[0], r[1], t[0], t[1]), corner(r[2], r[1], t[2], t[1]),
                                corner(r[0], r[3], t[0], t[3]), corner(r[2], r[3], t[2], t[3])};
    ghw_DrawPrimitive(GFXPT_TRIANGLESTRIP, v, 4);
}

// Draws the inside, then the monogram, then the frame, so the border lands on top of whatever it
// overlaps. The margins, corners and edge thickness follow the scale; the title width is taken in
// pixels as given.
void box_Draw(const BoxStyle* s, const int32_t* rect, int32_t titleWidth, float scale, int32_t alpha) {
    if (!s || !s->frameMaterial || !rect) return;
    // The low 24 bits of a are zero, so adding works like combining: alpha 128 gives 0x807F7F7F.
    // Clamping keeps an alpha above 255 from wrapping round.
    const uint32_t a = uint32_t(std::clamp(alpha, 0, 255)) << 24, k = a + 0x7F7F7F;
    const float left = float(rect[0]), top = float(rect[1]), right = float(rect[2]), bottom = float(rect[3]);
    const float c = float(s->cells[BOX_TOP_LEFT].width), d = float(s->cells[BOX_TOP_LEFT].height);

    // The inside, the centre cell repeating from the screen origin.
    const float il = left + float(s->margins[0]) * scale, it = top + float(s->margins[1]) * scale;
    // At scale 1 a box of 0, 0, 200, 100 has its inside from 16, 24 to 184, 76.
    const float ir = right - float(s->margins[2]) * scale, ib = bottom - float(s->margins[3]) * scale;
    if (s->centreMaterial) {
        auto corner = [&](float x, float y) {
            // One repeat per c pixels of screen, whatever the scale, so the centre pattern does
            // not grow with the box.
            const float u = (x + 0.5f) / c, v = (y + 0.5f) / d;
            return boxVertex(x, y, k, u, v, u, v);
        };
        const GScreenVertex v[4] = {corner(il, it), corner(ir, it), corner(il, ib), corner(ir, ib)};
        ghw_MaterialSelect(s->centreMaterial, kDrawFlags);
        ghw_DrawPrimitive(GFXPT_TRIANGLESTRIP, v, 4);
    }

    // The monogram, fitted by its aspect into the middle of the inside.
    if (s->monogramMaterial && s->monogramAspect > 0) {
        float ml = il, mt = it, mr = ir, mb = ib;
        const float aspect = s->monogramAspect;
        // The inside is wider than the picture needs, so the height decides. For an inside of 168
        // x 52 and aspect 2, the width is 104, centred on x = 100: from 48 to 152.
        if (ir - il > (ib - it) * aspect) {
            const float half = (ib - it) * aspect / 2, mid = (il + ir) / 2;
            ml = mid - half, mr = mid + half;
        } else {
            // Otherwise the width decides, and the height follows from dividing by the aspect.
            const float half = (ir - il) / aspect / 2, mid = (it + ib) / 2;
            mt = mid - half, mb = mid + half;
        }
        const float whole[4] = {0, 0, 1, 1}, screen[4] = {ml, mt, mr, mb};
        ghw_MaterialSelect(s->monogramMaterial, kDrawFlags);
        // The monogram's material has one texture, so the tile size of 1 merely fills the second
        // coordinates. The lower grey makes it darker than the frame.
        box_DrawTexturedQuad(whole, screen, 1, 1, a + 0x282828);
    }

    // The frame.
    ghw_MaterialSelect(s->frameMaterial, kDrawFlags);
    const float cw = c * scale, ch = d * scale;
    if (titleWidth) {
        const float tw = float(titleWidth);
        const int32_t cells[5] = {BOX_TITLE_CORNER, BOX_TITLE_BAND, BOX_TITLE_END, BOX_TOP, BOX_TOP_RIGHT};
        // With left 0, right 200, corners of 16 and a title of 80 the edges are 0, 16, 96, 112,
        // 184 and 200. The title must leave room for three corners, here at most 152, or the top
        // edge would start to the right of its end.
        const float xs[6] = {left, left + cw, left + cw + tw, left + cw + tw + cw, right - cw, right};
        frameRow(s, cells, xs, 5, top, top + ch, k);
    } else {
        const int32_t cells[3] = {BOX_TOP_LEFT, BOX_TOP, BOX_TOP_RIGHT};
        const float xs[4] = {left, left + cw, right - cw, right};
        frameRow(s, cells, xs, 3, top, top + ch, k);
    }
    // The sides fill the height between the corner rows, so the box should be at least two scaled
    // corners high.
    quad(s, BOX_LEFT, left, top + ch, left + cw, bottom - ch, k);
    quad(s, BOX_RIGHT, right - cw, top + ch, right, bottom - ch, k);
    const int32_t cells[3] = {BOX_BOTTOM_LEFT, BOX_BOTTOM, BOX_BOTTOM_RIGHT};
    const float xs[4] = {left, left + cw, right - cw, right};
    frameRow(s, cells, xs, 3, bottom - ch, bottom, k);
}

// Resets the entries as well as the count, so later searches find nothing and box_Add starts again
// at the first entry.
void box_FreeAll() {
    for (int32_t i = 0; i < g_count; ++i) {
        freeStyleObjects(&g_styles[i]);
        g_styles[i] = BoxStyle{};
    }
    g_count = 0;
}
