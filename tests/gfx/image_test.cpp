// Pictures: tiling by the device's texture limit, cells, handle diagnostics, and the pixels of
// tiled pictures drawn on the headless GL device.
#include "gfx/image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bytes.h"
#include "gfx/draw2d.h"
#include "gfx/texture.h"
#include "objects_fixture.h"

namespace {

constexpr uint32_t OPAQUE_TEXTURE = 0x430;  // colour and alpha from the texture, no blending

// Message boxes land here instead of on the screen. The list is global because the hook is a plain
// function with no object to write to.
std::vector<std::string> g_boxes;
// Caption and text are joined with a bar, so one string comparison covers both.
void captureBox(const char* caption, const char* text) { g_boxes.push_back(std::string(caption) + "|" + text); }

// Shared set-up for the picture tests. It redirects message boxes and resets the layer but starts
// no device, because each test must choose the texture limit before the start.
class Pictures : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        g_boxes.clear();
        ghw_SetMessageBox(captureBox);
        ghw_Reset();
    }
    // The caps filter is cleared here for the derived fixture too, which installs one. Left in
    // place, it would shrink the texture limit of devices started by later tests.
    void TearDown() override {
        gfx_SetCapsFilter(nullptr);
        ghw_SetMessageBox(nullptr);
        LayerTest::TearDown();
    }
    // The null device with a texture limit of `maxTex` in both directions.
    void StartNull(uint32_t maxTex) {
        // The hook edits the adapter's capabilities as part of the start, so the limit is in place
        // before any picture is cut into tiles.
        Start(GFX_BACKEND_NULL, 64, 48,
              [maxTex](GfxNullAdapter& a) { a.caps.maxTextureWidth = a.caps.maxTextureHeight = maxTex; });
    }
};

// A picture of distinct opaque pixels.
std::vector<uint32_t> pattern(int w, int h) {
    // Red grows by 6 a column and green by 7 a row, so each stays inside its byte up to column 42
    // and row 36 (both 252). The pictures compared pixel by pixel are at most 40 x 32. Larger ones
    // overlap between channels, but there only the tile layout is checked.
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 7) << 8 | uint32_t(x + y));
    return px;
}

// Rows [top, top + h) and columns [0, w) of a picture or a snapshot `stride` wide, without alpha.
std::vector<uint32_t> block(const std::vector<uint32_t>& px, int stride, int top, int w, int h) {
    std::vector<uint32_t> out;
    // Rows are stride apart, not w: in a snapshot 48 wide, row 16 starts at index 768. Alpha is
    // masked off because the pattern is opaque while snapshots come back without alpha.
    for (int y = top; y < top + h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(px[size_t(y) * stride + x] & 0xFFFFFF);
    return out;
}

}  // namespace

TEST_F(Pictures, LargePicturesAreCutIntoPowerOfTwoTilesWithinTheTextureLimit) {
    struct Case {
        uint32_t maxTex;
        int w, h;
        int tileW, tileH, across, down, lastUsedW, lastUsedH;
    };
    // Without a limit in the way, 640 x 480 takes one tile rounded up to 1024 x 512. With a limit
    // of 256 it needs 3 x 2 tiles, and the last one holds 640 - 512 = 128 columns and 480 - 256 =
    // 224 rows. A height of 257 costs a second tile for a single row.
    const Case cases[] = {
        {2048, 640, 480, 1024, 512, 1, 1, 640, 480},
        {256, 640, 480, 256, 256, 3, 2, 128, 224},
        {256, 1, 1, 1, 1, 1, 1, 1, 1},
        {256, 256, 257, 256, 256, 1, 2, 256, 1},
    };
    for (const Case& c : cases) {
        // Each case needs a device with its own limit. The base TearDown is called directly, so
        // the message box hook stays in place between cases.
        if (started) LayerTest::TearDown();
        StartNull(c.maxTex);
        std::vector<uint32_t> px = pattern(c.w, c.h);
        GImage* image = ghw_ImageCreate("test");
        ASSERT_NE(nullptr, image);
        ASSERT_EQ(0, ghw_ImageSetPixels(image, px.data(), c.w, c.h, OPAQUE_TEXTURE, 0));
        EXPECT_EQ(c.across, image->tilesAcross) << c.w << "x" << c.h << " max " << c.maxTex;
        EXPECT_EQ(c.down, image->tilesDown);
        // The last tile, index 5 for 3 x 2, is the one that can be partly used. Its texture still
        // has the full tile size.
        const GImageTile& last = image->tiles[c.across * c.down - 1];
        EXPECT_EQ(c.tileW, last.tileWidth);
        EXPECT_EQ(c.tileH, last.tileHeight);
        EXPECT_EQ(c.lastUsedW, last.usedWidth);
        EXPECT_EQ(c.lastUsedH, last.usedHeight);
        ASSERT_NE(nullptr, last.texture);
        EXPECT_EQ(c.tileW, last.texture->width);
        EXPECT_NE(nullptr, last.material);
        // Each tile owns one texture, and freeing the picture must give all of them back.
        EXPECT_EQ(c.across * c.down, ghw_LiveCount(GHW_KIND_TEXTURE));
        EXPECT_EQ(0, ghw_ImageFree(image));
        EXPECT_EQ(0, ghw_LiveCount(GHW_KIND_TEXTURE));
    }
}

// With 16-pixel tiles, 144 x 64 needs 9 * 4 = 36 and is refused, while 128 x 64 needs 8 * 4 = 32
// and just fits.
TEST_F(Pictures, RefusesBadInputAndPicturesOfMoreThan32Tiles) {
    StartNull(16);
    GImage* image = ghw_ImageCreate("test");
    std::vector<uint32_t> px = pattern(16 * 9, 16 * 4);
    const int32_t rect[4] = {0, 0, 10, 10};
    EXPECT_EQ(-1, ghw_ImageDraw(image, rect, 0xFFFFFFFF)) << "no pixels yet";
    EXPECT_EQ(-1, ghw_ImageSetPixels(image, px.data(), 16 * 9, 16 * 4, 0, 0)) << "36 tiles";
    EXPECT_EQ(-1, ghw_ImageSetPixels(image, nullptr, 4, 4, 0, 0));
    EXPECT_EQ(-1, ghw_ImageSetPixels(image, px.data(), 0, 4, 0, 0));
    // The refused calls must not leave a half-built picture behind, and the same handle then
    // accepts valid pixels.
    EXPECT_EQ(0, image->hasTiles);
    ASSERT_EQ(0, ghw_ImageSetPixels(image, px.data(), 16 * 8, 16 * 4, 0, 0)) << "32 tiles fit";
    EXPECT_EQ(32, ghw_LiveCount(GHW_KIND_TEXTURE));
    // Bad arguments with a live handle are reported by the return value alone. Boxes are for bad
    // handles.
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Pictures, CellsOutsideTheStripAreRefused) {
    StartNull(256);
    GImage* image = ghw_ImageCreate("cells");
    std::vector<uint32_t> px = pattern(32, 256);
    // 256 rows in cells of 64 make four cells, numbered 0 to 3, so 4 and -1 are the nearest values
    // outside on either side.
    ASSERT_EQ(0, ghw_ImageSetCells(image, px.data(), 32, 256, 64, OPAQUE_TEXTURE, 0));
    EXPECT_EQ(64, image->cellHeight);
    const int32_t rect[4] = {0, 0, 32, 64};
    // Four x, y corner pairs, clockwise from the top left.
    const float quad[8] = {0, 0, 32, 0, 32, 64, 0, 64};
    struct Case {
        int32_t cell, result;
    };
    for (const Case& c : {Case{0, 0}, Case{3, 0}, Case{4, GHW_ERR_BADADAPTER}, Case{-1, GHW_ERR_BADADAPTER}}) {
        EXPECT_EQ(c.result, ghw_ImageDrawCell(image, rect, 0xFFFFFFFF, c.cell)) << c.cell;
        EXPECT_EQ(c.result, ghw_ImageDrawCellQuad(image, quad, 0xFFFFFFFF, c.cell)) << c.cell;
    }
    // Multiplying this cell number by the height of 64 overflows a 32-bit int, so the range has to
    // be checked without relying on that product.
    EXPECT_EQ(GHW_ERR_BADADAPTER, ghw_ImageDrawCell(image, rect, 0xFFFFFFFF, 0x7FFFFFFF)) << "no overflow";
    // Pixels set again end the strip.
    ASSERT_EQ(0, ghw_ImageSetPixels(image, px.data(), 32, 256, OPAQUE_TEXTURE, 0));
    // A cell height of 0 marks a picture that is not a strip.
    EXPECT_EQ(0, image->cellHeight);
}

TEST_F(Pictures, BadHandlesRaiseAtMostTwoBoxesButNullHandlesAlways) {
    StartNull(256);
    GImage* live = ghw_ImageCreate("live");
    // Freed at once but its address kept, which gives a handle that is not null and no longer
    // known.
    GImage* stale = ghw_ImageCreate("stale");
    ASSERT_EQ(0, ghw_ImageFree(stale));
    const int32_t rect[4] = {0, 0, 1, 1};
    // Six calls make four boxes: null, stale, stale, then silence for the third stale handle, then
    // null again. The live handle raises none.
    EXPECT_EQ(-1, ghw_ImageFree(nullptr));
    EXPECT_EQ(-1, ghw_ImageDraw(stale, rect, 0));
    EXPECT_EQ(-1, ghw_ImageFree(stale));
    EXPECT_EQ(-1, ghw_ImageDrawCell(stale, rect, 0, 0));  // third unknown handle: refused silently
    EXPECT_EQ(-1, ghw_ImageSetPixels(nullptr, nullptr, 1, 1, 0, 0));
    EXPECT_TRUE(ghw_ImageValidate(live));
    ASSERT_EQ(4u, g_boxes.size());
    // Position 0 requires the box to start with exactly this caption and text. The call stack
    // after it varies, so it is not compared.
    EXPECT_EQ(0u, g_boxes[0].find("ZEdu|Application is trying to use a NULL GImage handle\r\n"
                                  "QA - Please include the following data when reporting the problem\r\n\r\n"
                                  "Call stack: "));
    EXPECT_NE(std::string::npos, g_boxes[0].rfind(" 00000000")) << "the handle recorded";
    EXPECT_NE(std::string::npos, g_boxes[1].find("invalid GImage handle"));
    EXPECT_NE(std::string::npos, g_boxes[2].find("invalid GImage handle"));
    EXPECT_NE(std::string::npos, g_boxes[3].find("NULL GImage handle"));
    // Null handles are left out of this count, so they neither use up the limit of two nor are
    // silenced by it.
    EXPECT_EQ(2, ghw_State.imageDiag.invalidReports);
}

TEST_F(Pictures, LiveImagesAreLoggedAndFreedWithAllObjects) {
    StartNull(256);
    GImage* image = ghw_ImageCreate("log");
    std::vector<uint32_t> px = pattern(300, 20);
    // 300 columns exceed the limit of 256, so this picture has more than one tile texture to clean
    // up.
    ASSERT_EQ(0, ghw_ImageSetCells(image, px.data(), 300, 20, 10, OPAQUE_TEXTURE, 0));
    str_Copy(image->note, sizeof image->note, "menu");
    ghw_DestroyAllObjects();
    const std::string log = testutil::readText("ghw.txt");
    // The line gives the size, the cell height and the note, which identifies a picture that was
    // still alive.
    EXPECT_NE(std::string::npos, log.find("   300x20  10  menu\n")) << log;
    // The test never frees the image itself, so both counts reach 0 through ghw_DestroyAllObjects.
    EXPECT_EQ(0, ghw_LiveCount(GHW_KIND_IMAGE));
    EXPECT_EQ(0, ghw_LiveCount(GHW_KIND_TEXTURE)) << "tile textures freed";
}

// ---- pixels on the GL device, with the texture limit forced down to 16

class PicturePixels : public Pictures {
protected:
    // Larger than the pictures drawn, so that pixels outside them can be checked as well.
    static constexpr int SW = 48, SH = 40;
    void SetUp() override {
        Pictures::SetUp();
        // Must be installed before Start, so that the device begins with the limit of 16. The
        // inherited TearDown removes it.
        gfx_SetCapsFilter([](GfxDeviceCaps* c) { c->maxTextureWidth = c->maxTextureHeight = 16; });
        Start(GFX_BACKEND_GL, SW, SH);
        // The clip rectangle covers the whole target, so no missing pixel can be blamed on
        // clipping.
        const float clip[4] = {0, 0, float(SW), float(SH)};
        ghw_SetClipRect(clip);
    }
    // Point sampling keeps neighbouring pixels from blending, which the exact comparisons need.
    // EXPECT is used because ASSERT cannot return from a function that yields a value.
    GImage* Picture(const std::vector<uint32_t>& px, int w, int h, int cellHeight) {
        GImage* image = ghw_ImageCreate("pixels");
        EXPECT_EQ(0, ghw_ImageSetCells(image, px.data(), w, h, cellHeight, OPAQUE_TEXTURE, GTEX_POINT));
        return image;
    }
};

TEST_F(PicturePixels, TiledPictureDrawsEveryPixelInPlace) {
    const int w = 40, h = 20;  // 3 x 2 tiles of 16 x 16
    std::vector<uint32_t> px = pattern(w, h);
    GImage* image = Picture(px, w, h, 0);
    // 40 columns are 16 + 16 + 8 and 20 rows are 16 + 4, so the drawing crosses tile seams both
    // ways and includes partly filled tiles.
    ASSERT_EQ(6, image->tilesAcross * image->tilesDown);
    BeginCleared();
    const int32_t rect[4] = {0, 0, w, h};
    ASSERT_EQ(0, ghw_ImageDraw(image, rect, 0xFFFFFFFF));
    std::vector<uint32_t> shot = EndAndSnapshot();
    EXPECT_EQ(block(px, w, 0, w, h), block(shot, SW, 0, w, h));
    // The first pixel of row 20, just under the picture, still has the cleared colour. Unused rows
    // of the lower tiles must not be drawn.
    EXPECT_EQ(0u, shot[size_t(h) * SW]) << "nothing below the picture";
}

TEST_F(PicturePixels, PixelsSetAgainAtTheSameSizeAreWrittenIntoTheSameTextures) {
    const int w = 40, h = 20;  // 3 x 2 tiles of 16 x 16
    GImage* image = Picture(pattern(w, h), w, h, 0);
    // Each texture made is marked, so that a texture made anew (which may take a freed one's
    // address) is told apart.
    GTexture* made[6];
    for (int k = 0; k < 6; ++k) {
        made[k] = image->tiles[k].texture;
        made[k]->checksum = 0xC0DE00u + uint32_t(k);
    }
    // A page drawn again: every pixel changed, the picture's textures kept.
    std::vector<uint32_t> again = pattern(w, h);
    // Flips all the colour bits and leaves alpha at 0xFF, so no pixel keeps its old colour and
    // stale texture contents would show.
    for (uint32_t& p : again) p ^= 0x00FFFFFFu;
    // The cell height goes from 0 to 20 here, and the textures are still kept: it is not among the
    // things that force new tiles.
    ASSERT_EQ(0, ghw_ImageSetCells(image, again.data(), w, h, h, OPAQUE_TEXTURE, GTEX_POINT));
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(made[k], image->tiles[k].texture) << "tile " << k;
        // The address alone proves little, since a new texture may get a freed one's. The mark
        // survives only if the texture object itself was kept.
        EXPECT_EQ(0xC0DE00u + uint32_t(k), image->tiles[k].texture->checksum) << "tile " << k;
    }
    EXPECT_EQ(6, ghw_LiveCount(GHW_KIND_TEXTURE));
    EXPECT_EQ(h, image->cellHeight);
    BeginCleared();
    const int32_t rect[4] = {0, 0, w, h};
    ASSERT_EQ(0, ghw_ImageDraw(image, rect, 0xFFFFFFFF));
    std::vector<uint32_t> shot = EndAndSnapshot();
    EXPECT_EQ(block(again, w, 0, w, h), block(shot, SW, 0, w, h));
    // Another size, blend or set of flags makes the tiles anew.
    struct Case {
        int w, h;
        uint32_t blend, flags;
    };
    // Each case is compared with the picture the one before it left. A height of 19 still needs 3
    // x 2 tiles, so the changed size alone brings new textures, even with the same tile count.
    for (const Case& c : {Case{w, h - 1, OPAQUE_TEXTURE, GTEX_POINT}, Case{w, h, OPAQUE_TEXTURE, 0},
                          Case{w, h, 0x300600, GTEX_POINT}}) {
        // Marked again in each pass, because the rebuild in the pass before replaced the marked
        // texture.
        image->tiles[0].texture->checksum = 0xC0DEu;
        std::vector<uint32_t> px = pattern(c.w, c.h);
        ASSERT_EQ(0, ghw_ImageSetPixels(image, px.data(), c.w, c.h, c.blend, c.flags));
        EXPECT_NE(0xC0DEu, image->tiles[0].texture->checksum)
            << c.w << "x" << c.h << " blend " << c.blend << " flags " << c.flags;
        // Still six, so the old textures were freed when the new ones were made.
        EXPECT_EQ(6, ghw_LiveCount(GHW_KIND_TEXTURE));
    }
}

TEST_F(PicturePixels, CellsDrawTheirRowsIntoRectanglesAndQuadrilaterals) {
    // A strip 40 wide (three tiles across) of four 8-row cells, two tile rows down.
    const int w = 40, h = 32, cell = 8;
    std::vector<uint32_t> px = pattern(w, h);
    GImage* image = Picture(px, w, h, cell);
    BeginCleared();
    const int32_t rect[4] = {0, 0, w, cell};
    ASSERT_EQ(0, ghw_ImageDrawCell(image, rect, 0xFFFFFFFF, 3));  // rows 24..31, in the second tile row
    // Places cell 1 at rows 16 to 23 of the target, clear of the first cell at rows 0 to 7, so
    // both can be checked in one snapshot.
    const float quad[8] = {0, 16, float(w), 16, float(w), 16 + cell, 0, 16 + cell};
    ASSERT_EQ(0, ghw_ImageDrawCellQuad(image, quad, 0xFFFFFFFF, 1));  // rows 8..15
    std::vector<uint32_t> shot = EndAndSnapshot();
    // The picture row and the target row differ in both checks, so a cell drawn from the wrong
    // rows cannot match by chance.
    EXPECT_EQ(block(px, w, 24, w, cell), block(shot, SW, 0, w, cell));
    EXPECT_EQ(block(px, w, 8, w, cell), block(shot, SW, 16, w, cell));
}
