// Pictures: tiling into power-of-two textures, whole and cell drawing, handle diagnostics.
#include "gfx/image.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <new>

#include "engine/bytes.h"
#include "engine/mem.h"
#include "gfx/draw2d.h"
#include "gfx/ghw_local.h"
#include "gfx/material.h"
#include "gfx/texture.h"

namespace {

// Head of the list of live pictures, newest first. The constructor and destructor keep it, and
// ghw_ImageValidate trusts a handle only if it is found here.
GImage* g_images = nullptr;

// Every picture call but validation, freeing all and the log records who called it (its return
// address) with what.
void recordCall(const void* caller, const void* first) {
    // Each call overwrites the last record, and creation, SetPixels and the bad-handle box read it
    // back. It therefore has to be made before any of them runs.
    ghw_State.imageDiag.caller = reinterpret_cast<uintptr_t>(caller);
    ghw_State.imageDiag.handle = reinterpret_cast<uintptr_t>(first);
}

void reportBadHandle(const char* message) {
    char text[256];
    str_Format(text, sizeof text, "%s\r\n%s\r\n\r\n%s%08" PRIXPTR " %08" PRIXPTR, message,
               "QA - Please include the following data when reporting the problem",
               "Call stack: ", ghw_State.imageDiag.caller, ghw_State.imageDiag.handle);
    ghw_ShowMessage("ZEdu", text);
}

// Counts nested pixel setting; a nested call is logged, not refused.
struct SetGuard {
    // The destructor takes the count down again on every way out, including the early return for a
    // bad handle.
    SetGuard() {
        if (++ghw_State.imageDiag.setDepth > 1) ghw_Log("GImage semaphore error!!\n");
    }
    ~SetGuard() { --ghw_State.imageDiag.setDepth; }
    SetGuard(const SetGuard&) = delete;
    SetGuard& operator=(const SetGuard&) = delete;
};

// A screen vertex of the quadrilateral drawing.
GScreenVertex quadVertex(float x, float y, float u, float v, uint32_t color) {
    // The same u and v fill both coordinate pairs.
    return GScreenVertex{x, y, ghw_DrawDepth(), 1.0f, color, 0xFF000000u, u, v, u, v};
}

}  // namespace

// Doubles from 1 until the side or the limit is reached. Side 300 gives 512 under a limit of 1024
// and 256 under a limit of 256.
int32_t ghw_ImageTileSide(int32_t side, int32_t limit) {
    int32_t t = 1;
    while (t < side && t < limit) t <<= 1;
    // The last doubling can pass a limit that is no power of two, so it is cut back to the limit;
    // a limit of 0 or less gives 1.
    return std::min(t, std::max(limit, 1));
}

// ---------------------------------------------------------------------------------------------

GImage::GImage() : head(GHW_KIND_IMAGE) {
    next = g_images;
    g_images = this;
}

// Releases the tiles, then takes the picture off the live list so that its handle stops
// validating. Walking the links themselves lets the head be unlinked like any other entry.
GImage::~GImage() {
    FreeTiles();
    for (GImage** p = &g_images; *p; p = &(*p)->next)
        if (*p == this) {
            *p = next;
            break;
        }
}

void GImage::FreeTiles() {
    if (!hasTiles) return;
    // Covers the whole array, not just the grid, because a SetPixels that ran out of memory leaves
    // later slots empty. Resetting each slot keeps a freed pointer from being released twice.
    for (GImageTile& t : tiles) {
        if (t.texture) ghw_TextureFree(t.texture);
        if (t.material) ghw_MaterialFree(t.material);
        t = GImageTile{};
    }
    tilesAcross = tilesDown = 0;
    hasTiles = 0;
}

namespace {

// A tile's texels from the picture (w pixels a row) at (left, top): its used part copied, the part
// outside the picture transparent black.
void fillTile(uint32_t* buf, const GImageTile& t, const uint32_t* pixels, int32_t w, int32_t left, int32_t top) {
    // Cleared each time because RefillTiles reuses one buffer, and texels of the previous tile
    // would otherwise show in the unused part. Rows are copied singly since the tile and the
    // picture differ in row length.
    std::memset(buf, 0, size_t(t.tileWidth) * size_t(t.tileHeight) * 4);
    for (int32_t y = 0; y < t.usedHeight; ++y)
        std::memcpy(buf + size_t(y) * t.tileWidth, pixels + size_t(top + y) * w + size_t(left),
                    size_t(t.usedWidth) * 4);
}

}  // namespace

// Every check comes before the first texture write, so false means the old tiles are untouched and
// SetPixels can build new ones.
bool GImage::RefillTiles(const uint32_t* pixels, int32_t w, int32_t h, uint32_t blend, uint32_t flags) {
    if (!hasTiles || w != width || h != height || blend != tileBlend || flags != tileFlags) return false;
    const GhwCaps& caps = ghw_CurrentCaps();
    // The device limits are read afresh, so tiles cut under other limits are refused. A first tile
    // that was never made has width 0 and fails here as well.
    if (tiles[0].tileWidth != ghw_ImageTileSide(w, caps.maxTexWidth) ||
        tiles[0].tileHeight != ghw_ImageTileSide(h, caps.maxTexHeight))
        return false;
    const int32_t count = tilesAcross * tilesDown;
    for (int32_t k = 0; k < count; ++k) {
        const GImageTile& t = tiles[k];
        // A tile the device shrank (a texture size limit) or could not make is made anew.
        if (!t.texture || !t.material || !t.texture->texture || t.texture->width != t.tileWidth ||
            t.texture->height != t.tileHeight)
            return false;
    }
    // All tiles of a picture have one size, so a single buffer serves them in turn.
    const size_t tilePixels = size_t(tiles[0].tileWidth) * size_t(tiles[0].tileHeight);
    auto* buf = static_cast<uint32_t*>(mem_AllocNamed(tilePixels * 4, 0, 0, "GImage tile"));
    if (!buf) return false;
    int32_t k = 0;
    for (int32_t r = 0; r < tilesDown; ++r) {
        for (int32_t c = 0; c < tilesAcross; ++c, ++k) {
            const GImageTile& t = tiles[k];
            fillTile(buf, t, pixels, w, c * t.tileWidth, r * t.tileHeight);
            ghw_TextureUpdate(t.texture, buf);
        }
    }
    mem_Free(buf);
    return true;
}

// Refuses bad input first, then tries to reuse the tiles, and only then frees them and cuts the
// picture anew. A call refused for its arguments or its tile count leaves the old picture
// drawable, though filledAt already names the new caller.
int32_t GImage::SetPixels(const uint32_t* pixels, int32_t w, int32_t h, uint32_t blend, uint32_t flags) {
    filledAt = ghw_State.imageDiag.caller;
    if (!pixels || w < 1 || h < 1) return -1;
    const GhwCaps& caps = ghw_CurrentCaps();
    const int32_t tw = ghw_ImageTileSide(w, caps.maxTexWidth), th = ghw_ImageTileSide(h, caps.maxTexHeight);
    // Rounds up. With limits of 256, a 600x300 picture gets 256x256 tiles, (600 + 255) / 256 = 3
    // across and 2 down; the last column uses 88 texels and the bottom row 44.
    const int32_t across = (w + tw - 1) / tw, down = (h + th - 1) / th;
    // The product is taken in 64 bits so that huge sizes cannot wrap round to a small count. The
    // bound is the length of the `tiles` array.
    if (int64_t{across} * down > GIMAGE_MAX_TILES) {
        ghw_Logf("GImage: %ldx%ld needs %ldx%ld tiles, more than %d\n", long(w), long(h), long(across), long(down),
                 GIMAGE_MAX_TILES);
        return -1;
    }
    if (RefillTiles(pixels, w, h, blend, flags)) {
        // The picture is whole again until ghw_ImageSetCells sets a cell height after this
        // returns.
        cellHeight = 0;
        return 0;
    }
    FreeTiles();
    width = w;
    height = h;
    tileBlend = blend;
    tileFlags = flags;
    tilesAcross = across;
    tilesDown = down;
    // Set before the first tile is made, so that FreeTiles will release a grid left half built by
    // the return below.
    hasTiles = 1;
    const size_t tilePixels = size_t(tw) * size_t(th);
    int32_t k = 0;
    for (int32_t r = 0; r < down; ++r) {
        for (int32_t c = 0; c < across; ++c, ++k) {
            auto* buf = static_cast<uint32_t*>(mem_AllocNamed(tilePixels * 4, 0, 0, "GImage tile"));
            if (!buf) return -1;
            GImageTile& tile = tiles[k];
            tile.tileWidth = tw;
            tile.tileHeight = th;
            tile.usedWidth = std::min(tw, w - c * tw);
            tile.usedHeight = std::min(th, h - r * th);
            fillTile(buf, tile, pixels, w, c * tw, r * th);
            char name[64];
            str_Format(name, sizeof name, "GIMG:%p:%ld", static_cast<void*>(this), long(k));
            // The name joins the picture's address and the tile number, which keeps live tiles
            // apart. Clamping stops opposite edges of a tile from blending; it is added only here,
            // so tileFlags still compares equal to the caller's flags.
            tile.texture = ghw_TextureCreateFromPixels(name, buf, tw, th, 0, flags | GTEX_CLAMP);
            // A failed texture does not stop the loop or change the result. The tile stays without
            // a material, and RefillTiles then refuses the grid, so the next SetPixels tries
            // again.
            if (tile.texture) tile.material = ghw_MaterialCreate(tile.texture, blend);
            mem_Free(buf);
        }
    }
    cellHeight = 0;
    return 0;
}

namespace {

// The texture rectangle's horizontal half: u of the first texel centre to the last used one.
void tileU(const GImageTile& t, float* left, float* right) {
    *left = 0.5f / float(t.tileWidth);
    *right = *left + float(t.usedWidth) / float(t.tileWidth);
}

bool drawable(const GImage& image) { return image.hasTiles && image.tilesAcross > 0 && image.tilesDown > 0; }

}  // namespace

int32_t GImage::Draw(const int32_t* rect, uint32_t color) {
    if (!drawable(*this) || !rect) return -1;
    // Screen pixels per picture pixel. A 600 wide picture in a 300 wide rectangle has scale 0.5,
    // and its tiles of 256, 256 and 88 texels cover 128, 128 and 44 pixels.
    const float sx = float(rect[2] - rect[0]) / float(width), sy = float(rect[3] - rect[1]) / float(height);
    ghw_SetDrawColor(color);
    float y = float(rect[1]);
    for (int32_t r = 0; r < tilesDown; ++r) {
        const GImageTile* row = &tiles[r * tilesAcross];
        // Tiles of a row share one used height, so the first speaks for all of them.
        const float bottom = y + float(row[0].usedHeight) * sy;
        float x = float(rect[0]);
        for (int32_t c = 0; c < tilesAcross; ++c) {
            const GImageTile& t = row[c];
            const float x1 = x + float(t.usedWidth) * sx;
            float uv[4];
            tileU(t, &uv[0], &uv[2]);
            // Shifted by half a texel like tileU: 44 used rows of 256 run from 0.5/256 to
            // 44.5/256.
            uv[1] = 0.5f / float(t.tileHeight);
            uv[3] = uv[1] + float(t.usedHeight) / float(t.tileHeight);
            const float screen[4] = {x, y, x1, bottom};
            ghw_MaterialSelect(t.material, 0);
            ghw_DrawTexturedRect(uv, screen);
            // Each tile starts at the very value where its neighbour ended, which leaves no gap
            // from rounding.
            x = x1;
        }
        y = bottom;
    }
    return 0;
}

// Works in 64 bits so that a large cell number cannot overflow. The row is chosen by the cell's
// top line alone, so a cell is expected to lie within one tile row. With a cell height of 0, every
// cell comes out as an empty strip at the top of row 0.
int32_t GImage::FindCell(int32_t cell, int32_t* row, int32_t* top, int32_t* bottom) const {
    const int64_t cellTop = int64_t{cell} * cellHeight, cellBottom = cellTop + cellHeight;
    if (cellTop < 0 || cellBottom > height) return GHW_ERR_BADADAPTER;
    int64_t rowTop = 0;
    for (int32_t r = 0; r < tilesDown; ++r) {
        const int64_t rowBottom = rowTop + tiles[r * tilesAcross].usedHeight;
        if (rowTop <= cellTop && cellTop < rowBottom) {
            *row = r;
            *top = int32_t(cellTop - rowTop);
            *bottom = int32_t(cellBottom - rowTop);
            return 0;
        }
        rowTop = rowBottom;
    }
    return -1;
}

int32_t GImage::DrawCell(const int32_t* rect, uint32_t color, int32_t cell) {
    if (!drawable(*this) || !rect) return -1;
    int32_t r = 0, top = 0, bottom = 0;
    // The row and lines are filled in only on 0; any other result goes to the caller before the
    // draw colour changes.
    if (int32_t e = FindCell(cell, &r, &top, &bottom)) return e;
    // There is no vertical scale: the cell is stretched over the full height of the rectangle, and
    // only the widths are shared out among the tiles.
    const float sx = float(rect[2] - rect[0]) / float(width);
    ghw_SetDrawColor(color);
    float x = float(rect[0]);
    for (int32_t c = 0; c < tilesAcross; ++c) {
        const GImageTile& t = tiles[r * tilesAcross + c];
        const float x1 = x + float(t.usedWidth) * sx, half = 0.5f / float(t.tileHeight);
        float uv[4];
        tileU(t, &uv[0], &uv[2]);
        uv[1] = float(top) / float(t.tileHeight) + half;
        uv[3] = float(bottom) / float(t.tileHeight) + half;
        const float screen[4] = {x, float(rect[1]), x1, float(rect[3])};
        ghw_MaterialSelect(t.material, 0);
        ghw_DrawTexturedRect(uv, screen);
        x = x1;
    }
    return 0;
}

// Each tile of the cell's row covers its own share of the quadrilateral: the corners of that
// share lie on the top and bottom edges at the fractions of the picture width where the tile
// starts and ends. (A row of one tile covers the whole quadrilateral.)
int32_t GImage::DrawCellQuad(const float* quad, uint32_t color, int32_t cell) {
    if (!drawable(*this) || !quad) return -1;
    int32_t r = 0, top = 0, bottom = 0;
    if (int32_t e = FindCell(cell, &r, &top, &bottom)) return e;
    ghw_SetDrawColor(color);
    // The point at fraction f of the way from a to b, for x and y.
    auto along = [](const float* a, const float* b, float f, float* out) {
        out[0] = a[0] + (b[0] - a[0]) * f;
        out[1] = a[1] + (b[1] - a[1]) * f;
    };
    int32_t x0 = 0;
    for (int32_t c = 0; c < tilesAcross; ++c) {
        const GImageTile& t = tiles[r * tilesAcross + c];
        // Added up in whole picture pixels, so one tile's f1 and the next one's f0 come from the
        // same integer and their shared corners match exactly.
        const float f0 = float(x0) / float(width), f1 = float(x0 + t.usedWidth) / float(width);
        x0 += t.usedWidth;
        float tl[2], tr[2], br[2], bl[2];
        along(&quad[0], &quad[2], f0, tl);
        along(&quad[0], &quad[2], f1, tr);
        // The bottom edge is walked from bottom-left (6) to bottom-right (4), against the corner
        // order, so that a fraction means the same side as on the top edge.
        along(&quad[6], &quad[4], f1, br);
        along(&quad[6], &quad[4], f0, bl);
        float lu, ru;
        tileU(t, &lu, &ru);
        const float half = 0.5f / float(t.tileHeight);
        const float tv = float(top) / float(t.tileHeight) + half, bv = float(bottom) / float(t.tileHeight) + half;
        enum { CAPACITY = 32 };
        // The first four entries are the corners; the rest is room for the vertices clipping may
        // add.
        GScreenVertex v[CAPACITY] = {quadVertex(tl[0], tl[1], lu, tv, color), quadVertex(tr[0], tr[1], ru, tv, color),
                                     quadVertex(br[0], br[1], ru, bv, color), quadVertex(bl[0], bl[1], lu, bv, color)};
        ghw_MaterialSelect(t.material, 0);
        // Kept across both triangles, so the second is clipped with the vertex count the first one
        // left.
        int32_t count = 4;
        static const uint16_t kTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const uint16_t* tri : kTriangles) {
            uint16_t fan[GHW_CLIP_MAX_INDICES];
            const int32_t n = ghw_ClipTriangle(v, &count, CAPACITY, tri, fan, 4);
            // A triangle that yields no indices is skipped.
            if (n > 0) ghw_DrawIndexedPrimitive(GFXPT_TRIANGLEFAN, v, count, fan, n);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------

bool ghw_ImageValidate(const GImage* image) {
    // Compares addresses without reading through the handle, so a pointer to a deleted picture can
    // be tested. If a new picture has taken the same address, the old handle passes as that
    // picture.
    for (const GImage* p = g_images; p; p = p->next)
        if (p == image) return true;
    if (!image) {
        reportBadHandle("Application is trying to use a NULL GImage handle");
    } else if (ghw_State.imageDiag.invalidReports < 2) {
        reportBadHandle("Application is trying to use an invalid GImage handle");
        ++ghw_State.imageDiag.invalidReports;
    }
    return false;
}

GImage* ghw_ImageCreate(const char* tag) {
    // The return address must be taken in the public function itself; from inside a shared helper
    // it would point back into this code instead of at the caller. Here the tag's address fills
    // the handle's place in the record.
    recordCall(__builtin_return_address(0), tag);
    GImage* image = new (std::nothrow) GImage();
    if (image) image->createdAt = ghw_State.imageDiag.caller;
    return image;
}

// The handle is recorded unchecked, so a bad one raises no box here.
int32_t ghw_ImageMark(GImage* image) {
    recordCall(__builtin_return_address(0), image);
    return 0;
}

int32_t ghw_ImageFree(GImage* image) {
    recordCall(__builtin_return_address(0), image);
    if (!ghw_ImageValidate(image)) return -1;
    delete image;
    return 0;
}

int32_t ghw_ImageSetPixels(GImage* image, const uint32_t* pixels, int32_t width, int32_t height, uint32_t blend,
                           uint32_t flags) {
    // Recorded before validation so that a bad-handle box names this call's caller.
    recordCall(__builtin_return_address(0), image);
    SetGuard guard;
    if (!ghw_ImageValidate(image)) return -1;
    return image->SetPixels(pixels, width, height, blend, flags);
}

int32_t ghw_ImageSetCells(GImage* image, const uint32_t* pixels, int32_t width, int32_t height, int32_t cellHeight,
                          uint32_t blend, uint32_t flags) {
    recordCall(__builtin_return_address(0), image);
    SetGuard guard;
    if (!ghw_ImageValidate(image)) return -1;
    const int32_t r = image->SetPixels(pixels, width, height, blend, flags);
    // Has to follow SetPixels, which resets the cell height to 0 when it succeeds.
    image->cellHeight = cellHeight;
    return r;
}

int32_t ghw_ImageDraw(GImage* image, const int32_t* rect, uint32_t color) {
    recordCall(__builtin_return_address(0), image);
    return ghw_ImageValidate(image) ? image->Draw(rect, color) : -1;
}

int32_t ghw_ImageDrawCell(GImage* image, const int32_t* rect, uint32_t color, int32_t cell) {
    recordCall(__builtin_return_address(0), image);
    return ghw_ImageValidate(image) ? image->DrawCell(rect, color, cell) : -1;
}

int32_t ghw_ImageDrawCellQuad(GImage* image, const float* quad, uint32_t color, int32_t cell) {
    recordCall(__builtin_return_address(0), image);
    return ghw_ImageValidate(image) ? image->DrawCellQuad(quad, color, cell) : -1;
}

// Each delete unlinks the head in the destructor, which moves g_images on until the list is empty.
void ghw_ImageFreeAll() {
    while (g_images) delete g_images;
}

// Only reads the list and leaves the recorded caller and handle as they were, so logging does not
// disturb the diagnostics.
void ghw_LogImages() {
    for (const GImage* p = g_images; p; p = p->next)
        ghw_Logf("GImage:  %08" PRIxPTR "   %ldx%ld  %ld  %s\n", reinterpret_cast<uintptr_t>(p), long(p->width),
                 long(p->height), long(p->cellHeight), p->note);
}
