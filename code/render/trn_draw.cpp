// Terrain drawing (see trn_draw.h).
//
// Tile texture of a cached patch: the target's x runs along the patch's columns (world +x) and its
// y along its rows (world -y), matching the patch vertices' first texture pair (0..1 over the
// cell). A tile of level L covers 1024 >> L samples; flat-ground patches all share one entry.
#include "render/trn_draw.h"
#include "render/stage_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/math.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/imagefile.h"
#include "gfx/light.h"
#include "gfx/material.h"
#include "gfx/r3d.h"
#include "gfx/target.h"
#include "gfx/texture.h"
#include "render/foliage.h"
#include "render/render_util.h"
#include "render/water.h"
#include "terrain/trn.h"
#include "terrain/trn_cells.h"
#include "terrain/trn_lod.h"

// Draws the ground in two stages that share one tile cache, held in this state. First
// trn_RenderTile claims a cache entry and paints its texture from colour map, noise, stamps,
// scorch marks and shadows; then trn_DrawPatches looks the entry up under the same level, key and
// bases and binds it to the patch. New marks are only recorded and empty the entries they touch,
// so they show once trn_RenderTile paints those tiles again. Entries age by cullCounter. The
// textures and tile targets must be created after the device exists. The map view bypasses the
// cache and draws the colour-map quadrants directly.
TrnDrawState trndraw_State;

void trndraw_Reset() {
    // Rebuilt in place: the record is too large for a temporary on the stack.
    std::destroy_at(&trndraw_State);
    std::construct_at(&trndraw_State);
}

namespace {

constexpr uint32_t kNoDepthBlend = 0x700000;  // no z write, no z test, no culling
// Added by blendedMaterial for the scorch marks, which drawDecals draws with an alpha reference of
// 128; the tile strip goes without it.
constexpr uint32_t kAlphaTestFlag = 0x40000;
// Each channel is 128, so a doubling modulate gives 2 * 128 / 255, about 1.004, which is full
// brightness to within rounding.
constexpr uint32_t kGrey = 0xFF808080u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kFoliageFvf = 0x152;  // position, normal, diffuse, one texture pair: 36 bytes

// Indexed by decal kind. The null slot leaves kind 3 without a material, so drawDecals skips such
// a mark; the event functions pick 0 to 2 at random, or 4.
const char* const kScorchFiles[TRN_SCORCH_KINDS] = {"trscrch1.tga", "trscrch2.tga", "trscrch3.tga", nullptr,
                                                    "qburn01.tga"};

// Owns the textures and materials of the terrain. trn_ReleaseTextures puts the pointers back to
// null, and the drawing code treats a null material as a layer to leave out.
struct Textures {
    // Quadrant q holds row half q & 1 and column half q >> 1 of the colour map. trn_RenderTile
    // computes its index by the same rule, so the two must change together.
    GTexture* colormap[4] = {};
    GMaterial* colormapMat[4] = {};
    GTexture* detail = nullptr;
    GTexture* bump = nullptr;
    GTexture* clip = nullptr;
    // Placeholder picture that compositeMat holds whenever no shadow target is plugged into it.
    GTexture* temp = nullptr;
    GTexture* noise = nullptr;
    GMaterial* noiseMat = nullptr;
    GMaterial* compositeMat = nullptr;  // the shadow target over a tile
    GTexture* scorch[TRN_SCORCH_KINDS] = {};
    GMaterial* scorchMat[TRN_SCORCH_KINDS] = {};
    GTexture* strip = nullptr;
    GMaterial* stripMat = nullptr;
    // Both are 0 while no strip is loaded, and drawStamps then draws nothing.
    int32_t stripColumns = 0, stripCells = 0;
    GMaterial* terrainMat = nullptr;
} g_tex;

uint32_t (*g_decalSource)() = nullptr;
// A source set through trn_SetDecalRandom replaces math_Rand1, so a caller can decide the sequence
// that picks the marks.
uint32_t decalRandom() { return g_decalSource ? g_decalSource() : math_Rand1(); }

// ---- permutation records: one stage of our own choosing, the texture its first arguments

GPermRecord stageRecord(uint32_t src, uint32_t dest, bool blend, uint32_t colourOp, uint32_t alphaOp,
                        uint32_t colourArg2, uint32_t alphaArg2) {
    // Argument 1 is the texture for both colour and alpha, so SELECTARG1 passes the texture
    // through and argument 2 counts only for the modulating operations.
    return render_StageRecord(1, blend, src, dest,
                              {{colourOp, GFXTA_TEXTURE, colourArg2, alphaOp, GFXTA_TEXTURE, alphaArg2}});
}

// The colour operation of the passes whose colour is 0xFF808080 on devices with texOpCaps
// (doubled back to the texture's own brightness) and white elsewhere.
uint32_t halfColourOp() { return ghw_CurrentCaps().texOpCaps ? GFXTOP_MODULATE2X : GFXTOP_MODULATE; }
// Must go with a material built on halfColourOp. Grey under the plain modulate would halve the
// brightness, and white under the doubling one would double it.
uint32_t halfColour() { return ghw_CurrentCaps().texOpCaps ? kGrey : kWhite; }

// Opaque copy: blending is off and the alpha comes from the texture alone. The colour is
// multiplied by the vertex colour, so trn_RenderTile draws it in white to keep the picture as it
// is, while the map view passes a tint.
GMaterial* copyMaterial(GTexture* t) {
    const GPermRecord r = stageRecord(GFXBLEND_ONE, GFXBLEND_ZERO, false, GFXTOP_MODULATE, GFXTOP_SELECTARG1,
                                      GFXTA_DIFFUSE, GFXTA_DIFFUSE);
    return ghw_MaterialCreateCustom(t, &r, kNoDepthBlend | 0x1000000);
}
// Ordinary alpha blending. The colour may be doubled by halfColourOp but the alpha never is, so
// the vertex alpha keeps its plain meaning on both kinds of device.
GMaterial* blendedMaterial(GTexture* t, bool alphaTest) {
    const GPermRecord r = stageRecord(GFXBLEND_SRCALPHA, GFXBLEND_INVSRCALPHA, true, halfColourOp(), GFXTOP_MODULATE,
                                      GFXTA_DIFFUSE, GFXTA_DIFFUSE);
    return ghw_MaterialCreateCustom(t, &r, kNoDepthBlend | 0x1000000 | (alphaTest ? kAlphaTestFlag : 0));
}
// Multiplies what is there by twice the texture: mid-grey leaves it as it was.
GMaterial* modulateMaterial(GTexture* t, bool twice) {
    // The source factor DESTCOLOR gives s * d, and SRCCOLOR on the destination adds d * s again,
    // hence 2 * s * d. With ZERO there the result is s * d, which can only darken: that is the
    // form used for shadows.
    const GPermRecord r = stageRecord(GFXBLEND_DESTCOLOR, twice ? GFXBLEND_SRCCOLOR : GFXBLEND_ZERO, true,
                                      halfColourOp(), GFXTOP_SELECTARG1, GFXTA_DIFFUSE, GFXTA_DIFFUSE);
    return ghw_MaterialCreateCustom(t, &r, kNoDepthBlend);
}
// The patches: tile texture x the level's terrain colour (texture factor), then the detail
// texture doubled over it through the second coordinate pair.
GMaterial* terrainMaterial() {
    const GPermRecord r = render_StageRecord(
        2, false, GFXBLEND_ONE, GFXBLEND_ZERO,
        {{GFXTOP_MODULATE, GFXTA_TEXTURE, GFXTA_TFACTOR, GFXTOP_SELECTARG1, GFXTA_TFACTOR, GFXTA_DIFFUSE},
         {GFXTOP_MODULATE2X, GFXTA_TEXTURE, GFXTA_CURRENT, GFXTOP_SELECTARG1, GFXTA_CURRENT, GFXTA_CURRENT}});
    // Stage 0 stays empty here because trn_DrawPatches puts in each patch's own tile. The other
    // three pointers are taken now, so those textures must already be loaded.
    GTexture* textures[4] = {nullptr, g_tex.detail, g_tex.bump, g_tex.clip};
    // Patch strips alternate their winding, so the terrain is drawn without culling.
    return ghw_MaterialCreateCustom3(textures, &r, 0, 0x400000);
}

// The lights that touch a patch's box (16.16 world): in use, on, nearest first.
const uint16_t* patchLights(const TerrainPatchEntry& p, int32_t* count) {
    *count = 0;
    if (!p.node) return nullptr;
    const float* b = p.node->box;
    // Clamped while still a double, since converting an out-of-range value to an integer is
    // undefined. For example 3.5 becomes 229376.
    auto fix = [](double v) { return int32_t(std::clamp(v * 65536.0, -2147483648.0, 2147483647.0)); };
    // The box is stored as (row, height, column), low corner in 0..2 and high corner in 3..5.
    // World y is the negated row, so the lowest y comes from the highest row: base 512 with rows 0
    // to 32 gives y from -544 to -512.
    const int32_t boxMin[3] = {fix(double(p.colBase) + b[2]), fix(-(double(p.rowBase) + b[3])), fix(b[1])};
    const int32_t boxMax[3] = {fix(double(p.colBase) + b[5]), fix(-(double(p.rowBase) + b[0])), fix(b[4])};
    return light_SelectForObject(boxMin, boxMax, count, 64);
}

// ---- fixed texels

uint32_t g_noiseState = 0;
// The state must not be 0, because the shifts and xors would then return 0 for ever.
// trn_MakeNoiseTexels seeds it before the first call.
uint32_t noiseNext() {
    // xorshift32: our own sequence, the same on every run.
    uint32_t x = g_noiseState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return g_noiseState = x;
}

// Takes the pointer by reference and clears it, so a second release does nothing.
void freeTexture(GTexture*& t) {
    if (t) ghw_TextureFree(t);
    t = nullptr;
}

// Pre-transformed quad corners over (l, t)-(r, b) with texture corners in the order top-left,
// top-right, bottom-left, bottom-right.
void drawQuad(const float s[4], const float uv[4][2], uint32_t colour) {
    GScreenVertex v[4] = {};
    // This corner order is what a four-vertex strip needs to make two triangles that fill the
    // rectangle.
    const float xs[4] = {s[0], s[2], s[0], s[2]}, ys[4] = {s[1], s[1], s[3], s[3]};
    for (int i = 0; i < 4; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].z = 0.0f;
        // With a reciprocal w of 1 the positions are plain screen pixels and the texture is
        // interpolated without perspective.
        v[i].rhw = 1.0f;
        v[i].diffuse = colour;
        v[i].specular = 0xFF000000u;
        v[i].u0 = v[i].u1 = uv[i][0];
        v[i].v0 = v[i].v1 = uv[i][1];
    }
    ghw_DrawPrimitive(GFXPT_TRIANGLESTRIP, v, 4);
}
// Both arrays are left, top, right, bottom; the four texture corners are put together from the two
// opposite ones.
void drawRect(const float s[4], const float t[4], uint32_t colour) {
    const float uv[4][2] = {{t[0], t[1]}, {t[2], t[1]}, {t[0], t[3]}, {t[2], t[3]}};
    drawQuad(s, uv, colour);
}

// ---- tile cache

int32_t tileSpan(int32_t level) { return TRN_MAP_SIZE >> std::clamp(level, 0, 10); }

// A key of -1 is what marks an entry as free. The target pointer is left alone, so a caller that
// wants the texture memory back must free it first.
void emptyEntry(TileCacheEntry& e) {
    e.level = -1;
    e.key = -1;
    e.rowBase = e.colBase = TRN_TILE_EMPTY_BASE;
    e.lastUse = 0;
}

// The entry a patch uses: flat ground is one shared entry.
struct TileId {
    int32_t level, key, rowBase, colBase;
};
// Rendering and binding both build their identity here. For flat ground the caller's level and
// bases are dropped, so flat patches at different places find the same entry and one texture
// serves them.
TileId tileId(int32_t level, uint32_t key, int32_t rowBase, int32_t colBase) {
    if (key & TRN_KEY_NO_TERRAIN) return {0, int32_t(TRN_KEY_NO_TERRAIN), 0, 0};
    return {level, int32_t(key), rowBase, colBase};
}
// An emptied entry cannot match: a caller's key of all ones has the no-terrain bit set and tileId
// has already replaced it.
int32_t findTile(const TileId& id) {
    for (int32_t i = 0; i < TRN_TILE_CACHE; ++i) {
        const TileCacheEntry& e = trndraw_State.tiles[i];
        if (e.level == id.level && e.key == id.key && e.rowBase == id.rowBase && e.colBase == id.colBase) return i;
    }
    return -1;
}

// World square of an entry: x from (column base + column origin), -y from (row base + row
// origin), both over the tile's span (16.16).
void tileSquare(const TileCacheEntry& e, int64_t* lowX, int64_t* highX, int64_t* lowY, int64_t* highY) {
    // 64-bit because world coordinates in 16.16 leave the 32-bit range from 32768 units on.
    const int64_t span = int64_t(tileSpan(e.level)) << 16;
    // The key holds the row in its low half and the column in its high half. The entry's base
    // already gives the sector, so only the offset within 512 is added: column base 512 with
    // column 576 at level 4 gives 512 + 64, an x from 576 to 640.
    const int64_t row = (e.key & 0xFFFF) & 1023, col = ((uint32_t(e.key) >> 16) & 1023);
    *lowX = (int64_t(e.colBase) + (col & 511)) << 16;
    *highX = *lowX + span;
    *highY = -((int64_t(e.rowBase) + (row & 511)) << 16);
    *lowY = *highY - span;
}

// The ends are included, so squares that merely touch count as overlapping and a mark ending
// exactly on a tile border is handled on both sides of it.
bool overlaps(int64_t aLow, int64_t aHigh, int64_t bLow, int64_t bHigh) { return aLow <= bHigh && bLow <= aHigh; }

// Paints the recorded marks that reach this tile, in the order they were added, so a later mark
// lies over an earlier one.
void drawDecals(const TileCacheEntry& e, float size) {
    // The flat entry is shared by many places and has no world square of its own, so a mark on it
    // would show up at each of them.
    if (e.key < 0 || (uint32_t(e.key) & TRN_KEY_NO_TERRAIN)) return;
    int64_t lx, hx, ly, hy;
    tileSquare(e, &lx, &hx, &ly, &hy);
    // Texels per 16.16 unit. A 256-texel tile over 64 samples gives 256 / (64 * 65536) = 1 /
    // 16384, so a mark 0x8000 wide covers 2 texels.
    const double perUnit = double(size) / double(hx - lx);
    for (int32_t i = 0; i < trndraw_State.decalCount; ++i) {
        const TerrainDecal& d = trndraw_State.decals[i];
        // Checks the kind before it is used as an index, and skips a kind whose picture is not
        // loaded.
        if (d.kind < 0 || d.kind >= TRN_SCORCH_KINDS || !g_tex.scorchMat[d.kind]) continue;
        if (!overlaps(lx, hx, d.lowX, d.highX) || !overlaps(ly, hy, d.lowY, d.highY)) continue;
        // Columns run with x, rows with -y: the decal's high y is the top of the tile.
        const float s[4] = {float((d.lowX - lx) * perUnit) - 0.5f, float((hy - int64_t(d.highY)) * perUnit) - 0.5f,
                            float((d.highX - lx) * perUnit) - 0.5f, float((hy - int64_t(d.lowY)) * perUnit) - 0.5f};
        const float t[4] = {0, 0, 1, 1};
        ghw_MaterialSelect(g_tex.scorchMat[d.kind], 0);
        ghw_SetAlphaRef(128);
        drawRect(s, t, halfColour());
    }
}

// Paints the map's placed strip cells, 16 x 16 world units each, that reach into this tile.
void drawStamps(const TileCacheEntry& e, float size) {
    const MpTileData& tiles = trn_State.map.tiles;
    if (!tiles.block || !g_tex.stripMat || g_tex.stripCells <= 0 || (uint32_t(e.key) & TRN_KEY_NO_TERRAIN)) return;
    int64_t lx, hx, ly, hy;
    tileSquare(e, &lx, &hx, &ly, &hy);
    const double perUnit = double(size) / double(hx - lx);
    // Keeps the divisions and remainders below away from zero.
    const int32_t columns = std::max(g_tex.stripColumns, 1);
    const int32_t rows = (g_tex.stripCells + columns - 1) / columns;
    const TerrainMapData& map = trn_State.map;
    // The fixed-function tint is halved per channel. The mask removes the bit each channel shifts
    // into its neighbour: 0xFF8040 shifts to 0x7FC020 and is masked to 0x7F4020.
    uint32_t colour = trn_PixelShaderPath() ? (ghw_CurrentCaps().texOpCaps ? map.tintHalf : map.tint)
                                            : (((map.tint >> 1) & 0x7F7F7F) | 0xFF000000u);
    // Stops at the smaller of the two numbers, so records that were announced but not loaded are
    // not read.
    const int32_t n = std::min(tiles.loaded, tiles.count);
    for (int32_t i = 0; i < n; ++i) {
        const MpTileRecord rec = trn_TileRecord(tiles, i);
        const int64_t x0 = rec.x, x1 = x0 + (int64_t(16) << 16);
        // The record's y runs the opposite way to world y. Negated it is the stamp's lower edge,
        // and the stamp extends 16 units up from there.
        const int64_t y0 = -int64_t(rec.y), y1 = y0 + (int64_t(16) << 16);
        // The cell test drops records that name a cell beyond the loaded strip, which may be
        // smaller than the map expects.
        if (!overlaps(lx, hx, x0, x1) || !overlaps(ly, hy, y0, y1) || rec.tile >= g_tex.stripCells) continue;
        const float s[4] = {float((x0 - lx) * perUnit) - 0.5f, float((hy - y1) * perUnit) - 0.5f,
                            float((x1 - lx) * perUnit) - 0.5f, float((hy - y0) * perUnit) - 0.5f};
        const float cu = 1.0f / float(columns), cv = 1.0f / float(rows);
        // Cells are numbered along the rows of the strip: with 4 columns, cell 5 is column 1 of
        // row 1.
        const float t[4] = {float(rec.tile % columns) * cu, float(rec.tile / columns) * cv,
                            float(rec.tile % columns + 1) * cu, float(rec.tile / columns + 1) * cv};
        ghw_MaterialSelect(g_tex.stripMat, 0);
        trn_DrawTileStamp(t, s, colour, rec.flags);
    }
}

}  // namespace

// ---------------------------------------------------------------- textures

void trn_MakeClipTexels(uint32_t out[16]) {
    // The left two columns are transparent and the right two opaque, over the same mid-grey, so
    // only the alpha has an edge.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r * 4 + c] = (c < 2 ? 0x00000000u : 0xFF000000u) | 0x808080u;
}

void trn_MakeNoiseTexels(uint32_t* out, int32_t side) {
    // Reseeded on each call, so the same side length yields the same texels whenever the textures
    // are rebuilt.
    g_noiseState = 0x2545F491u;
    for (int64_t i = 0; i < int64_t(side) * side; ++i) {
        const uint32_t r = noiseNext();
        // One offset from -8 to 7 is shared by the three channels; bit 3 of r is set exactly when
        // it is not negative.
        const int32_t t = int32_t(r & 15) - 8;
        uint32_t px = 0xFF000000u;
        for (int ch = 0; ch < 3; ++ch) {
            const int32_t d = int32_t(noiseNext() & 3);
            // The small per-channel part pushes further away from zero, and the cast to a byte
            // turns the -128 into +128. Offset 5 with d = 2 gives -121, stored as 135; offset -6
            // with d = 3 gives -137, stored as 119. Texels thus stay within 117 to 138, around the
            // mid-grey that changes nothing.
            const int32_t v = (r & 8) ? t + d - 128 : t - d - 128;
            px |= uint32_t(uint8_t(v)) << (16 - 8 * ch);
        }
        out[i] = px;
    }
}

void trn_CreateDeviceTextures() {
    // Releasing first lets this be called again, for instance after a change of settings, without
    // leaking the earlier set.
    trn_ReleaseTextures();
    if (!ghw_GetDevice()) return;
    // The same rule as in trn_CreateTileTargets. The noise below is built at this size, one noise
    // texel to one tile pixel.
    trndraw_State.tileSize = trn_HighDetail() ? 256 : 128;
    // Colour-map quadrants: the picture itself on the pixel-shader path, else the premultiplied map.
    std::vector<uint32_t> source;
    if (trn_PixelShaderPath()) {
        ImageRec img;
        image_Clear(&img);
        // The quadrant copy assumes a map of exactly this size; any other picture leaves source
        // empty and the map already in memory is used instead.
        if (image_ReadTGA(&img, trn_State.settings.colorMap) == IMAGE_OK && img.pixels && img.width == TRN_MAP_SIZE &&
            img.height == TRN_MAP_SIZE)
            source.assign(img.pixels, img.pixels + size_t(TRN_MAP_SIZE) * TRN_MAP_SIZE);
        image_Free(&img);
    }
    if (const uint32_t* map = trn_State.map.colorMap; source.empty() && map)
        source.assign(map, map + size_t(TRN_MAP_SIZE) * TRN_MAP_SIZE);
    if (!source.empty()) {
        std::vector<uint32_t> quarter(size_t(TRN_QUADRANT_SIZE) * TRN_QUADRANT_SIZE);
        for (int q = 0; q < 4; ++q) {
            // Quadrant 1 is the second half of the rows with the first half of the columns, and
            // quadrant 2 the reverse. Rows are copied singly because a row of the full map is
            // twice as long as one of the quadrant.
            const int rowHalf = q & 1, colHalf = q >> 1;
            for (int r = 0; r < TRN_QUADRANT_SIZE; ++r)
                std::memcpy(&quarter[size_t(r) * TRN_QUADRANT_SIZE],
                            &source[size_t(rowHalf * TRN_QUADRANT_SIZE + r) * TRN_MAP_SIZE +
                                    size_t(colHalf) * TRN_QUADRANT_SIZE],
                            TRN_QUADRANT_SIZE * 4);
            char name[24];
            std::snprintf(name, sizeof name, "Colormap%d", q);
            g_tex.colormap[q] = ghw_TextureCreateFromPixels(name, quarter.data(), TRN_QUADRANT_SIZE, TRN_QUADRANT_SIZE,
                                                            0, GTEX_ONE_LEVEL);
            g_tex.colormapMat[q] = copyMaterial(g_tex.colormap[q]);
        }
    }
    if (trn_State.settings.detailMap[0]) {
        g_tex.detail = ghw_CurrentCaps().texOpCaps ? r3d_LoadTexture(trn_State.settings.detailMap, 0, 0)
                                                   : r3d_LoadTextureBright(trn_State.settings.detailMap, 0, 0);
        // The bump map is derived from the detail picture for the pixel-shader path; elsewhere the
        // pointer stays null.
        if (trn_PixelShaderPath()) g_tex.bump = r3d_LoadBumpTexture(trn_State.settings.detailMap, 0, 0, 0.03125f);
    }
    uint32_t clip[16];
    trn_MakeClipTexels(clip);
    g_tex.clip = ghw_TextureCreateFromPixels("PolyTrnClip", clip, 4, 4, 0, GTEX_ONE_LEVEL | GTEX_POINT);
    std::vector<uint32_t> temp(128 * 128);
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 128; ++c) temp[size_t(r) * 128 + c] = ((r ^ c) & 1) ? 0xFFFFC040u : 0xFFFF40C0u;
    g_tex.temp = ghw_TextureCreateFromPixels("PolyTrnTemp", temp.data(), 128, 128, 0, GTEX_ONE_LEVEL);
    const int32_t side = trndraw_State.tileSize;
    std::vector<uint32_t> noise(size_t(side) * side);
    trn_MakeNoiseTexels(noise.data(), side);
    g_tex.noise = ghw_TextureCreateFromPixels("PolyTrnNoise", noise.data(), side, side, 0, GTEX_ONE_LEVEL);
    g_tex.noiseMat = modulateMaterial(g_tex.noise, true);
    // Built on the placeholder because the shadow target may not exist yet; trn_RenderTile swaps
    // the real texture in for one draw.
    g_tex.compositeMat = modulateMaterial(g_tex.temp, false);
    for (int k = 0; k < TRN_SCORCH_KINDS; ++k) {
        if (!kScorchFiles[k]) continue;
        g_tex.scorch[k] = r3d_LoadTexture(kScorchFiles[k], 0, 0);
        // A picture that fails to load leaves its kind without a material, and marks of that kind
        // are then not drawn.
        if (g_tex.scorch[k]) g_tex.scorchMat[k] = blendedMaterial(g_tex.scorch[k], true);
    }
    trn_LoadTileStrip(trn_State.settings.tileStrip);
    // Has to follow the detail, bump and clip textures, whose pointers terrainMaterial stores in
    // the material.
    g_tex.terrainMat = terrainMaterial();
}

// Replaces the tile strip and can be called on its own. Returns 0, or -1 with no strip in place
// when there is no name, no device or no usable picture.
int32_t trn_LoadTileStrip(const char* name) {
    // The material goes before the texture it refers to, and the counts are cleared before any
    // early return so that drawStamps never uses those of the old strip.
    render_FreeMaterial(g_tex.stripMat);
    freeTexture(g_tex.strip);
    g_tex.stripColumns = g_tex.stripCells = 0;
    if (!name || !name[0] || !ghw_GetDevice()) return -1;
    ImageRec img;
    image_Clear(&img);
    if (image_ReadTGA(&img, name) != IMAGE_OK || !img.pixels || img.width < 64 || img.height < 64) {
        image_Free(&img);
        std::fprintf(stderr, "Polytrn: tile strip %s is missing or smaller than one 64 x 64 cell\n", name);
        return -1;
    }
    g_tex.stripColumns = img.width / 64;
    // Only whole 64 x 64 cells count: a 200 x 130 picture gives 3 columns by 2 rows, 6 cells.
    g_tex.stripCells = g_tex.stripColumns * (img.height / 64);
    g_tex.strip =
        ghw_TextureCreateFromPixels("PolyTrn tilestrip", img.pixels, img.width, img.height, 0, GTEX_ONE_LEVEL);
    image_Free(&img);
    g_tex.stripMat = blendedMaterial(g_tex.strip, false);
    return g_tex.strip ? 0 : -1;
}

// Materials are freed before the textures they point at. The pointers and counts end up empty, so
// trn_CreateDeviceTextures can begin with this call even when nothing was loaded.
void trn_ReleaseTextures() {
    for (GMaterial** m : {&g_tex.noiseMat, &g_tex.compositeMat, &g_tex.terrainMat, &g_tex.stripMat})
        render_FreeMaterial(*m);
    for (int q = 0; q < 4; ++q) {
        render_FreeMaterial(g_tex.colormapMat[q]);
        freeTexture(g_tex.colormap[q]);
    }
    for (int k = 0; k < TRN_SCORCH_KINDS; ++k) {
        render_FreeMaterial(g_tex.scorchMat[k]);
        freeTexture(g_tex.scorch[k]);
    }
    for (GTexture** t : {&g_tex.detail, &g_tex.bump, &g_tex.clip, &g_tex.temp, &g_tex.noise, &g_tex.strip})
        freeTexture(*t);
    g_tex.stripColumns = g_tex.stripCells = 0;
}

// ---------------------------------------------------------------- targets and buffers

void trn_CreateTileTargets() {
    // Starts from an empty cache, since targets made for another tile size cannot be reused.
    trn_FreeTileTargets();
    if (!ghw_GetDevice()) return;
    const int32_t side = trndraw_State.tileSize = trn_HighDetail() ? 256 : 128;
    trndraw_State.tilesRendered = 0;
    // The cache's targets are made when a tile is first drawn into them: a view that needs few
    // tiles never holds (nor clears) the texture memory of all of them.
    trndraw_State.tileTargets = 1;
    // Twice the tile's side: the composite draw shrinks the whole shadow picture onto the tile,
    // which softens its edges.
    trndraw_State.shadowTarget = ghw_TargetCreateEx(side * 2, side * 2, 1);
}

// Entries are emptied along with their targets, so none claims a picture that is gone. Clearing
// tileTargets keeps trn_RenderTile from making new targets until trn_CreateTileTargets has run.
void trn_FreeTileTargets() {
    for (TileCacheEntry& e : trndraw_State.tiles) {
        if (e.target) ghw_TargetFree(e.target);
        e.target = nullptr;
        emptyEntry(e);
    }
    if (trndraw_State.shadowTarget) ghw_TargetFree(trndraw_State.shadowTarget);
    trndraw_State.shadowTarget = nullptr;
    trndraw_State.tileTargets = 0;
}

void trn_RecreateBuffers() {
    trn_RecreatePatchCache();
    trn_InitFoliage(TRN_MAP_SIZE, 32, trn_State.map.depth);
}

void trn_ReleaseBuffers() {
    trn_ReleasePatchCache();
    trn_ReleaseFoliage();
}

// Gives up the patch and foliage buffers; trn_DeviceRestored is the other half and must follow
// before patches are drawn again.
void trn_DeviceLost() {
    trn_ReleasePatchCache();
    trn_ReleaseFoliage();
}

void trn_DeviceRestored() {
    trn_RecreatePatchCache();
    trn_RecreateFoliage();
    // What was painted into the targets cannot be relied on after a device loss, so the entries
    // are emptied and each tile is painted anew on its next request. The target objects themselves
    // are kept.
    for (TileCacheEntry& e : trndraw_State.tiles) {
        e.level = -1;
        e.key = -1;
        e.lastUse = 0;
    }
}

// ---------------------------------------------------------------- tile textures

void trn_NextCullFrame() { ++trndraw_State.cullCounter; }

// Makes sure the cache holds this tile. A hit only renews its age; a miss takes over an entry,
// records the new identity in it and paints the layers from the bottom up.
void trn_RenderTile(int32_t level, uint32_t key, int32_t rowBase, int32_t colBase) {
    const TileId id = tileId(level, key, rowBase, colBase);
    if (int32_t hit = findTile(id); hit >= 0) {
        trndraw_State.tiles[hit].lastUse = trndraw_State.cullCounter;
        return;
    }
    // The oldest entry not used in this or the previous cull (an empty one first); none: the tile
    // waits.
    int32_t victim = -1;
    // An age must exceed 1 to win. At cullCounter 10 an entry last used at 9 is kept, one last
    // used at 8 may be taken, and an empty one beats both through its maximal age.
    int64_t oldest = 1;
    for (int32_t i = 0; i < TRN_TILE_CACHE; ++i) {
        const TileCacheEntry& e = trndraw_State.tiles[i];
        const int64_t age = e.key == -1 ? INT64_MAX : int64_t(trndraw_State.cullCounter) - e.lastUse;
        if (age > oldest) {
            oldest = age;
            victim = i;
        }
    }
    if (victim < 0) return;
    TileCacheEntry& e = trndraw_State.tiles[victim];
    e.level = id.level;
    e.key = id.key;
    e.rowBase = id.rowBase;
    e.colBase = id.colBase;
    e.lastUse = trndraw_State.cullCounter;
    if (!ghw_GetDevice()) return;
    if (!e.target && trndraw_State.tileTargets)
        e.target = ghw_TargetCreate(trndraw_State.tileSize, trndraw_State.tileSize);
    if (!e.target) return;
    // Runs before the tile's own target is selected, because the shadows are drawn into a separate
    // target that is laid over the tile at the end.
    const int32_t shadows = trn_ShadowsOn() ? trn_RenderTileShadows(&e) : 0;

    const float size = float(trndraw_State.tileSize);
    if (ghw_TargetSelect(e.target, GHW_TARGET_KEEP_COLOR, 1.0f) != 0) return;
    ++trndraw_State.tilesRendered;
    GfxDevice* dev = ghw_GetDevice();
    // Saved because painting a tile changes the factor, and put back before returning.
    const uint32_t oldFactor = ghw_TextureFactor();
    ghw_SetTextureFactor(kGrey);
    dev->SetRenderState(GFXRS_COLORWRITEENABLE, 0xF);
    // The half-pixel shift lines texel centres up with pixel centres, so a texture of the tile's
    // size is copied without blur.
    const float screen[4] = {-0.5f, -0.5f, size - 0.5f, size - 0.5f};
    const bool flat = (key & TRN_KEY_NO_TERRAIN) != 0;
    const int32_t row = int32_t(key & 0xFFFF) & 1023, col = int32_t((key >> 16) & 0xFFFF) & 1023;
    // Column 600 with row 100 gives 2 * 1 + 0 = 2, the quadrant numbering used when the colour map
    // was split.
    const int32_t quadrant = 2 * ((col >> 9) & 1) + ((row >> 9) & 1);
    if (GMaterial* m = g_tex.colormapMat[flat ? 0 : quadrant]) {
        const float span = float(tileSpan(level));
        // Position within the quadrant: column 576 at level 4 runs from 64 / 512 = 0.125 to 128 /
        // 512 = 0.25. For flat ground the four values are 0, so the tile takes the single colour
        // at the corner of quadrant 0.
        const float t[4] = {flat ? 0.0f : float(col & 511) / 512.0f, flat ? 0.0f : float(row & 511) / 512.0f,
                            flat ? 0.0f : (float(col & 511) + span) / 512.0f,
                            flat ? 0.0f : (float(row & 511) + span) / 512.0f};
        ghw_MaterialSelect(m, 0);
        drawRect(screen, t, kWhite);
    }
    // From here on alpha is not written, so the tile keeps the alpha of the colour map whatever
    // the later layers carry.
    dev->SetRenderState(GFXRS_COLORWRITEENABLE, 0x7);
    if (trndraw_State.noiseOn && g_tex.noiseMat) {
        const float t[4] = {0, 0, 1, 1};
        ghw_MaterialSelect(g_tex.noiseMat, 0);
        drawRect(screen, t, halfColour());
    }
    // The order decides the look: stamps cover the noise, scorch marks lie over the stamps, and
    // the shadows come last so that they darken everything below them.
    if (!flat) drawStamps(e, size);
    drawDecals(e, size);
    if (shadows && trndraw_State.shadowTarget && g_tex.compositeMat) {
        g_tex.compositeMat->SetTexture(0, &trndraw_State.shadowTarget->texture);
        const float t[4] = {0, 0, 1, 1};
        ghw_MaterialSelect(g_tex.compositeMat, 0);
        drawRect(screen, t, halfColour());
        // Puts the placeholder back, so the material holds no pointer into a shadow target that
        // trn_FreeTileTargets may free.
        g_tex.compositeMat->SetTexture(0, g_tex.temp);
    }
    dev->SetRenderState(GFXRS_COLORWRITEENABLE, 0xF);
    ghw_SetTextureFactor(oldFactor);
    ghw_TargetDeselect(e.target);
}

// Draws one strip cell over the screen rectangle s. Bit 1 of flags mirrors left to right, bit 2
// top to bottom and bit 4 turns the picture; they apply in that order, and turning before
// mirroring would give a different picture.
void trn_DrawTileStamp(const float t[4], const float s[4], uint32_t colour, int32_t flags) {
    // The sign follows the direction of the texture rectangle, so the inset points inward for a
    // reversed one too. Without it, filtering would pull in the neighbouring cells.
    const float hu = 0.5f / 64.0f * (t[2] > t[0] ? 1.0f : -1.0f), hv = 0.5f / 64.0f * (t[3] > t[1] ? 1.0f : -1.0f);
    // Corners: top-left, top-right, bottom-left, bottom-right, pulled half a texel inward (in cell
    // units of 64 texels, close enough for every strip width the stamps use).
    float uv[4][2] = {{t[0] + hu, t[1] + hv}, {t[2] - hu, t[1] + hv}, {t[0] + hu, t[3] - hv}, {t[2] - hu, t[3] - hv}};
    if (flags & 1)
        for (int r = 0; r < 4; r += 2) std::swap(uv[r], uv[r + 1]);
    if (flags & 2) {
        std::swap(uv[0], uv[2]);
        std::swap(uv[1], uv[3]);
    }
    if (flags & 4) {
        // A quarter turn: each corner takes the texture corner of the one before it clockwise.
        const float tl[2] = {uv[0][0], uv[0][1]};
        // The old top-left corner was saved because this assignment overwrites it and the
        // top-right corner needs it last. The picture ends up turned clockwise.
        uv[0][0] = uv[2][0], uv[0][1] = uv[2][1];
        uv[2][0] = uv[3][0], uv[2][1] = uv[3][1];
        uv[3][0] = uv[1][0], uv[3][1] = uv[1][1];
        uv[1][0] = tl[0], uv[1][1] = tl[1];
    }
    drawQuad(s, uv, colour);
}

// Returns the cache index, or -1 when the tile is not there. It also renews the entry's age, so a
// tile still being drawn is not taken over in the next cull.
int32_t trn_BindTileTexture(int32_t level, uint32_t key, int32_t rowBase, int32_t colBase) {
    const int32_t hit = findTile(tileId(level, key, rowBase, colBase));
    if (hit >= 0) trndraw_State.tiles[hit].lastUse = trndraw_State.cullCounter;
    if (!g_tex.terrainMat) return hit;
    GTarget* t = hit >= 0 ? trndraw_State.tiles[hit].target : nullptr;
    // A miss binds null rather than leaving the previous patch's tile in place.
    g_tex.terrainMat->SetTexture(0, t ? &t->texture : nullptr);
    return hit;
}

// ---------------------------------------------------------------- drawing the patches

void trn_DrawViewRecord(const TerrainView* view) {
    GfxDevice* dev = ghw_GetDevice();
    if (!dev || !view) return;
    dev->SetRenderState(GFXRS_AMBIENT, 0xFFFFFF);
    trn_DrawPatches(view);
    r3d_LightingOff();
}

void trn_DrawPatches(const TerrainView* view) {
    GfxDevice* dev = ghw_GetDevice();
    // Cleared ahead of the early return, so a frame that draws nothing reports zero rather than
    // the last frame's numbers.
    std::memset(trndraw_State.patchesDrawn, 0, sizeof trndraw_State.patchesDrawn);
    trndraw_State.triangles = 0;
    if (!dev || !view || !g_tex.terrainMat) return;
    dev->SetVertexShader(kTerrainFvf);
    // The terrain material is selected once; between patches only its tile texture (stage 0) and
    // the level's colour (the texture factor) change, written straight to the device with the
    // layer's state cache kept in step.
    uint32_t factors[TRN_LIGHT_LEVELS];
    for (int l = 0; l < TRN_LIGHT_LEVELS; ++l) {
        // The clamp is needed because trn_SetLightColours may store values above 1. 0.707 gives
        // 180.8, cut to 180, and 1.2 gives 255.
        auto channel = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        const float* c = trndraw_State.colour[l];
        factors[l] = 0xFF000000u | channel(c[0]) << 16 | channel(c[1]) << 8 | channel(c[2]);
    }
    GhwDevice& gd = ghw_Device();
    const uint32_t oldFactor = ghw_TextureFactor();
    // Stage 0 is emptied before the selection, which makes the null start value of boundTile true
    // on the device.
    g_tex.terrainMat->SetTexture(0, nullptr);
    ghw_SetTextureFactor(factors[0]);
    ghw_MaterialSelect(g_tex.terrainMat, 0);
    GfxMatrix world{};
    for (int i = 0; i < 4; ++i) world.m[i][i] = 1.0f;
    GfxVertexBuffer* boundVb = nullptr;
    GfxTexture* boundTile = nullptr;
    for (int32_t i = 0; i < trn_State.walk.visibleCount; ++i) {
        const TerrainPatchEntry& p = trn_State.walk.visible[i];
        PatchDraw draw;
        if (trn_GetPatch(p.level, p.key, p.morph, &draw) != 0 || draw.indexCount < 3) continue;
        if (p.level >= 0 && p.level < 8) ++trndraw_State.patchesDrawn[p.level];
        // Patch vertices are in (row, height, column) space, so the row base moves along x and the
        // column base along z.
        world.m[3][0] = float(p.rowBase);
        world.m[3][2] = float(p.colBase);
        dev->SetTransform(GFXTS_WORLD, world);
        if (draw.vb != boundVb) {
            dev->SetStreamSource(0, draw.vb, sizeof(TerrainVertex));
            boundVb = draw.vb;
        }
        dev->SetIndices(draw.ib, uint32_t(draw.firstVertex));
        const int32_t tile = trn_BindTileTexture(p.level, p.key, p.rowBase, p.colBase);
        GTarget* target = tile >= 0 ? trndraw_State.tiles[tile].target : nullptr;
        GfxTexture* tileTex = target ? target->m_pTex : nullptr;
        if (tileTex != boundTile) {
            dev->SetTexture(0, tileTex);
            boundTile = tileTex;
        }
        // A level outside the table takes the colour of the nearest end.
        const uint32_t factor = factors[std::clamp(p.level, 0, TRN_LIGHT_LEVELS - 1)];
        if (factor != gd.applied.textureFactor) {
            dev->SetRenderState(GFXRS_TEXTUREFACTOR, factor);
            gd.applied.textureFactor = gd.desired.textureFactor = factor;
        }
        const uint32_t type = draw.kind == 1 ? GFXPT_TRIANGLESTRIP : GFXPT_TRIANGLELIST;
        // A strip of n indices makes n - 2 triangles, a list n / 3.
        const int32_t prims = draw.kind == 1 ? draw.indexCount - 2 : draw.indexCount / 3;
        const uint32_t span = uint32_t(std::max(draw.vertexSpan, 1));
        dev->DrawIndexedPrimitive(type, 0, span, uint32_t(draw.firstIndex), uint32_t(prims));
        trndraw_State.triangles += prims;
        // On the enhanced path each dynamic light touching the patch adds its own pass, set up by
        // the lights (the pixel-shader form on that path, else the fixed-function one).
        int32_t lights = 0;
        const uint16_t* handles = trn_EnhancedPath() && light_State.poolCount > 0 ? patchLights(p, &lights) : nullptr;
        if (lights <= 0) continue;
        for (int32_t k = 0; k < lights; ++k) {
            // A handle that no longer leads to a light is passed over, so the patch merely gets
            // fewer passes.
            if (!light_Get(handles[k])) continue;
            if (trn_PixelShaderPath()) light_SetupTerrainPassShader(handles[k], 1);
            else light_SetupTerrainPass(handles[k], 1);
            dev->DrawIndexedPrimitive(type, 0, span, uint32_t(draw.firstIndex), uint32_t(prims));
            trndraw_State.triangles += prims;
        }
        // Back to the plain patch material for the next patch.
        g_tex.terrainMat->SetTexture(0, nullptr);
        ghw_MaterialSelect(g_tex.terrainMat, 0);
        // The reselected material has no tile in stage 0. Forgetting the bound one forces the next
        // patch to set its texture, even if it shares the tile of this patch.
        boundTile = nullptr;
    }
    // Foliage batches of the tiles near the camera, faded out from 28 units, lit by the foliage
    // light factor of the sun and sky colours.
    ghw_SetTextureFactor(trn_FoliageLightFactor());
    for (int32_t i = 0; i < trn_State.walk.foliageCount; ++i) {
        const TerrainFoliageTile& t = trn_State.walk.foliage[i];
        for (int32_t kind = 0; kind < TRN_FOLIAGE_KINDS; ++kind) {
            FoliageBatch batch;
            if (trn_GetFoliageBatch(kind, t.key, &batch) != 0 || batch.indexCount < 3) continue;
            dev->SetVertexShader(kFoliageFvf);
            // Fades by 0.025 per unit beyond 28: 48 units gives 0.5, and from 68 units on the
            // foliage is fully transparent.
            const float alpha = t.distance <= 28.0f ? 1.0f : std::max(0.0f, 1.0f - (t.distance - 28.0f) * 0.025f);
            GfxMaterial m{};
            m.diffuse = {0.8f, 1.0f, 0.7f, alpha};
            m.ambient = m.diffuse;
            dev->SetMaterial(m);
            world.m[3][0] = float(t.rowBase);
            world.m[3][2] = float(t.colBase);
            dev->SetTransform(GFXTS_WORLD, world);
            dev->SetStreamSource(0, batch.vb, 36);
            dev->SetIndices(batch.ib, uint32_t(batch.firstVertex));
            dev->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, uint32_t(std::max(batch.vertexCount, 1)),
                                      uint32_t(batch.firstIndex), uint32_t(batch.indexCount / 3));
        }
    }
    ghw_SetTextureFactor(oldFactor);
}

// ---------------------------------------------------------------- decals

void trn_SetDecalRandom(uint32_t (*source)()) { g_decalSource = source; }

// Records a mark and empties the tiles under it; the painting happens in trn_RenderTile. Once the
// list is full further marks are dropped, until trn_ResetDecals clears it.
void trn_AddDecal(int32_t kind, int32_t x, int32_t y, int32_t halfWidth, int32_t halfHeight) {
    if (trndraw_State.decalCount >= TRN_MAX_DECALS) return;
    auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    // Widened before taking the absolute value, since the lowest 32-bit number has no positive
    // counterpart. A negative half size thus counts as its magnitude.
    const int64_t hw = std::abs(int64_t(halfWidth)), hh = std::abs(int64_t(halfHeight));
    TerrainDecal& d = trndraw_State.decals[trndraw_State.decalCount++];
    d = {kind, clamp32(x - hw), clamp32(y - hh), clamp32(x + hw), clamp32(y + hh)};
    const int32_t low[2] = {d.lowX, d.lowY}, high[2] = {d.highX, d.highY};
    trn_InvalidateRect(low, high);
}

void trn_TileSquare(const TileCacheEntry* e, int64_t* lowX, int64_t* highX, int64_t* lowY, int64_t* highY) {
    tileSquare(*e, lowX, highX, lowY, highY);
}

// Empties the entries whose squares touch the rectangle, given in 16.16 world units. They keep
// their targets for reuse, but until trn_RenderTile runs for them trn_BindTileTexture finds
// nothing.
void trn_InvalidateRect(const int32_t low[2], const int32_t high[2]) {
    if (!low || !high) return;
    for (TileCacheEntry& e : trndraw_State.tiles) {
        if (e.key == -1 || e.level < 0) continue;
        int64_t lx, hx, ly, hy;
        tileSquare(e, &lx, &hx, &ly, &hy);
        if (overlaps(lx, hx, low[0], high[0]) && overlaps(ly, hy, low[1], high[1])) {
            e.key = -1;
            e.lastUse = 0;
        }
    }
}

void trn_ScorchForEvent(int32_t x, int32_t y, int32_t eventKind) {
    switch (eventKind) {
    // Half sizes are 16.16: 0x4000 is a quarter unit, so this mark is half a unit across. Kinds 2
    // and 7 make one 8 units across, and kind 8 one of 24 by 40. The random draw happens even when
    // the list is full, so the sequence does not depend on how many marks exist.
    case 1: trn_AddDecal(int32_t(decalRandom() % 3), x, y, 0x4000, 0x4000); break;
    case 2:
    case 7: trn_AddDecal(int32_t(decalRandom() % 3), x, y, 0x40000, 0x40000); break;
    case 8: trn_AddDecal(4, x, y, 0xC0000, 0x140000); break;
    default: break;
    }
}

// Chooses the picture as trn_ScorchForEvent does, but the caller gives the size and the mark is
// square.
void trn_ScorchSizedForEvent(int32_t x, int32_t y, int32_t eventKind, int32_t halfSize) {
    if (eventKind == 1 || eventKind == 2 || eventKind == 7)
        trn_AddDecal(int32_t(decalRandom() % 3), x, y, halfSize, halfSize);
    else if (eventKind == 8) trn_AddDecal(4, x, y, halfSize, halfSize);
}

void trn_ResetDecals() {
    trndraw_State.decalCount = 0;
    // The marks are part of the painted tiles, so clearing the list alone would leave them
    // visible.
    for (TileCacheEntry& e : trndraw_State.tiles) {
        e.key = -1;
        e.lastUse = 0;
    }
    // The tile noise stays on across missions: every start looks the same.
}

void trn_SetLightColours(uint32_t sun, uint32_t sky) {
    float shaded[3];
    for (int ch = 0; ch < 3; ++ch) {
        const float s = float((sun >> (16 - 8 * ch)) & 255), k = float((sky >> (16 - 8 * ch)) & 255);
        for (int l = 0; l < TRN_LIGHT_LEVELS; ++l) {
            // The sum is stored unclamped and can reach 1.707; trn_DrawPatches clamps it when
            // packing. The levels get the same colour.
            trndraw_State.colour[l][ch] = s / 255.0f * 0.707f + k / 255.0f;
            trndraw_State.white[l][ch] = 1.0f;
        }
        const float sum = s * 0.707f + k;
        // Share of the light that remains where the sun is blocked. Sun 200 and sky 100 give 100 /
        // 241.4 * 255, about 105. With no light at all the result is 255, which avoids dividing by
        // zero and leaves the ground undarkened.
        shaded[ch] = sum > 0.0f ? std::min(255.0f, k / sum * 255.0f) : 255.0f;
    }
    for (int l = 0; l < TRN_LIGHT_LEVELS; ++l) trndraw_State.colour[l][3] = trndraw_State.white[l][3] = 1.0f;
    trndraw_State.shadedGround =
        0xFF000000u | uint32_t(shaded[0]) << 16 | uint32_t(shaded[1]) << 8 | uint32_t(shaded[2]);
}

// ---------------------------------------------------------------- map view

int32_t trn_DrawMapView(const TrnMapViewRecord* v) {
    // Written as a negated comparison so that a NaN scale is rejected along with zero and negative
    // ones.
    if (!v || !v->centre || !v->rect || !(v->scale > 0.0f) || !std::isfinite(v->scale)) return 0;
    const float* r = v->rect;
    const float sx = (r[0] + r[2]) * 0.5f, sy = (r[1] + r[3]) * 0.5f;
    const float diag = std::hypot(r[2] - r[0], r[3] - r[1]);
    // Half the diagonal would just cover the rectangle at any rotation; 0.8 leaves a margin. A 400
    // x 300 rectangle at scale 2 gives 500 * 0.8 * 2 = 800.
    const double radius = double(diag) * 0.8 * v->scale;  // world units
    // The transform is shared state: the offset heading is for the drawing here, and both later
    // exits set the plain heading again for whoever uses the transform next.
    trn_SetMapView(v->centre[0], v->centre[1], v->scale, sx, sy, v->heading - 0x40000000u);
    int32_t triangles = 0;
    // The limit keeps the sector numbers below within an integer and the loops finite; the negated
    // form also catches a NaN.
    if (!ghw_GetDevice() || !(radius < 1.0e7)) {
        trn_SetMapView(v->centre[0], v->centre[1], v->scale, sx, sy, v->heading);
        return 0;
    }
    ghw_SetClipRect(r);
    const double cx = v->centre[0] / 65536.0, cny = -(v->centre[1] / 65536.0);
    // Floor rather than truncation, so x = -100 falls in sector -1 and not in sector 0. Rows use
    // the negated y, which grows with the row number.
    const int32_t c0 = int32_t(std::floor((cx - radius) / 512.0)), c1 = int32_t(std::floor((cx + radius) / 512.0));
    const int32_t r0 = int32_t(std::floor((cny - radius) / 512.0)), r1 = int32_t(std::floor((cny + radius) / 512.0));
    for (int32_t sr = r0; sr <= r1; ++sr)
        for (int32_t sc = c0; sc <= c1; ++sc) {
            const int32_t entry = trn_SectorEntryAt(sc, sr);
            // Entries from 1 up name a quadrant. Lower ones borrow quadrant 0 with texture
            // coordinates of 0, which paints the sector in one flat colour as trn_RenderTile does
            // for flat ground.
            GMaterial* m = g_tex.colormapMat[entry >= 1 ? entry - 1 : 0];
            if (!m) continue;
            // Corners: top-left (row 0, column 0), top-right, bottom-left, bottom-right.
            GScreenVertex verts[4 + 32] = {};
            for (int k = 0; k < 4; ++k) {
                // Bit 0 of k picks the column side and bit 1 the row side. The sum is 64-bit and
                // clamped below, because sectors far out do not fit 16.16 in 32 bits.
                const int64_t wx = (int64_t(sc) * 512 + (k & 1) * 512) << 16;
                const int64_t wy = -((int64_t(sr) * 512 + (k >> 1) * 512) << 16);
                TrnPoint p{int32_t(std::clamp<int64_t>(wx, INT32_MIN, INT32_MAX)),
                           int32_t(std::clamp<int64_t>(wy, INT32_MIN, INT32_MAX)), 0};
                float out[3];
                trn_WorldToMapView(out, &p);
                GScreenVertex& o = verts[k];
                o.x = out[0];
                o.y = out[1];
                o.z = 0.99f;
                o.rhw = 1.0f;
                o.diffuse = v->colour;
                o.specular = 0xFF000000u;
                o.u0 = o.u1 = entry >= 1 ? float(k & 1) : 0.0f;
                o.v0 = o.v1 = entry >= 1 ? float(k >> 1) : 0.0f;
            }
            int32_t count = 4;
            const uint16_t tris[2][3] = {{0, 1, 2}, {1, 3, 2}};
            std::vector<uint16_t> indices;
            for (const auto& tri : tris) {
                uint16_t fan[GHW_CLIP_MAX_INDICES];
                // Clipping may append vertices to verts and raise count, which is why the array
                // has room beyond the four corners and both triangles share it.
                const int32_t n = ghw_ClipTriangle(verts, &count, int32_t(std::size(verts)), tri, fan, 4);
                // The clipped outline is a convex polygon, cut into triangles around its first
                // corner: 5 corners give 3 triangles, and fewer than 3 add nothing.
                for (int32_t k = 2; k < n; ++k) indices.insert(indices.end(), {fan[0], fan[k - 1], fan[k]});
            }
            // The sector lies wholly outside the clip rectangle.
            if (indices.empty()) continue;
            ghw_MaterialSelect(m, 0);
            ghw_DrawIndexedPrimitive(GFXPT_TRIANGLELIST, verts, count, indices.data(), int32_t(indices.size()));
            triangles += int32_t(indices.size() / 3);
        }
    trn_SetMapView(v->centre[0], v->centre[1], v->scale, sx, sy, v->heading);
    return triangles;
}
