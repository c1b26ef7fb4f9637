// Box frames: styles from TGA pictures, their cells, freeing, and the frames drawn on the
// headless GL device.
#include "gfx/box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/material.h"
#include "gfx/texture.h"
#include "image_fixtures.h"
#include "objects_fixture.h"

namespace {

// Cell colours of the test border picture, by grid column and row (column 3 unused).
constexpr uint32_t kCellColor[4][4] = {
    {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000},  // top-left, top, top-right
    {0xFFFFFF00, 0xFF404040, 0xFF00FFFF, 0xFF000000},  // left, centre, right
    {0xFFFF00FF, 0xFF808000, 0xFF008080, 0xFF000000},  // bottom-left, bottom, bottom-right
    {0xFF800000, 0xFF008000, 0xFF000080, 0xFF000000},  // title corner, band, end
};

// Pixels are 0xAARRGGBB, row by row, w * h of them. A failed write is recorded as a fatal failure
// but returns from this helper alone; the calling test runs on.
void writeTga(const char* name, int w, int h, const std::vector<uint32_t>& px) {
    const std::vector<uint8_t> file = fixtures::makeTgaArgb(w, h, px);
    ASSERT_TRUE(testutil::writeFile(name, file.data(), file.size()));
}

// A border picture of 4 x 4 cells of `cell` pixels, each cell one colour.
void writeBorder(const char* name, int cell) {
    const int side = cell * 4;
    std::vector<uint32_t> px;
    // Integer division finds the cell: with 4-pixel cells the picture is 16 x 16, and pixel x = 5,
    // y = 0 falls in column 1, row 0, which is green.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) px.push_back(kCellColor[y / cell][x / cell]);
    writeTga(name, side, side, px);
}

void writeSolid(const char* name, int w, int h, uint32_t color) {
    writeTga(name, w, h, std::vector<uint32_t>(size_t(w) * h, color));
}

// Common ground for the box tests. The styles live in a global table, so they are freed after each
// test, before the base class tears down its own part.
class Boxes : public gfxtest::LayerTest {
protected:
    void TearDown() override {
        box_FreeAll();
        LayerTest::TearDown();
    }
    // "border.tga" (cells of `cell` pixels), a mid-grey "boxtile.tga" (the frame material doubles
    // it, so it leaves the frame's colours as they are) and a white 4 x 2 "monogram.tga".
    BoxStyle* StdBox(int cell = 4, bool withMonogram = true) {
        // The pictures go to disk first because box_LoadAll reads them by name. Without the
        // monogram its name is still passed on, which is how a test gets a style with that one
        // picture missing.
        writeBorder("border.tga", cell);
        writeSolid("boxtile.tga", 2, 2, 0xFF808080);
        if (withMonogram) writeSolid("monogram.tga", 4, 2, 0xFFFFFFFF);
        BoxStyle* s = box_Add("stdbox");
        box_LoadAll(s, "border.tga", "boxtile.tga", "monogram.tga");
        return s;
    }
    // Counts the draw calls recorded since the last ClearCalls; each comparison adds 1 or 0.
    int Draws() const {
        int n = 0;
        for (const GfxCall& c : Calls()) n += c.op == GFXCALL_DRAW;
        return n;
    }
};

}  // namespace

TEST_F(Boxes, StylesAreFoundByNameWithoutCaseAndTheTableHoldsEight) {
    Start(GFX_BACKEND_NULL);
    BoxStyle* first = box_Add("stdbox");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, box_Find("STDBOX"));
    EXPECT_EQ(nullptr, box_Find("other"));
    // Starts at 1 because "stdbox" already holds a slot. Adding the same name again is allowed and
    // takes a new slot each time.
    for (int i = 1; i < BOX_MAX_STYLES; ++i) EXPECT_NE(nullptr, box_Add("more"));
    EXPECT_EQ(nullptr, box_Add("ninth"));
    // Among styles of one name the lookup gives the earliest, here slot 1, right behind the first
    // style.
    EXPECT_EQ(first, box_Find("more") - 1);
    box_FreeAll();
    EXPECT_EQ(0, box_Count());
    EXPECT_EQ(nullptr, box_Find("stdbox"));
}

TEST_F(Boxes, CellsCutTheBorderPictureIntoAGridOfQuarters) {
    Start(GFX_BACKEND_NULL);
    BoxStyle* s = StdBox(16);  // a 64 x 64 border
    ASSERT_NE(nullptr, s->frameMaterial);
    struct Case {
        BoxCellIndex cell;
        float uv[4];
    };
    // Edges are shifted by half a pixel. BOX_RIGHT is column 2, row 1, so its left edge is (2 * 16
    // + 0.5) / 64 and its right edge one cell further, 48.5 / 64. The bottom row therefore ends at
    // 64.5 / 64, slightly past 1.
    const Case cases[] = {
        {BOX_TOP_LEFT, {0.5f / 64, 0.5f / 64, 16.5f / 64, 16.5f / 64}},
        {BOX_RIGHT, {32.5f / 64, 16.5f / 64, 48.5f / 64, 32.5f / 64}},
        {BOX_TITLE_END, {32.5f / 64, 48.5f / 64, 48.5f / 64, 64.5f / 64}},
        {BOX_CENTRE, {16.5f / 64, 16.5f / 64, 32.5f / 64, 32.5f / 64}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(16, s->cells[c.cell].width);
        EXPECT_EQ(16, s->cells[c.cell].height);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(c.uv[i], s->cells[c.cell].uv[i]) << c.cell << " " << i;
    }
    // The monogram is 4 x 2 pixels, hence 2; the tile width is the 2 pixels of boxtile.tga.
    EXPECT_FLOAT_EQ(2.0f, s->monogramAspect);
    EXPECT_FLOAT_EQ(2.0f, s->tileWidth);
    // Left, top, right and bottom distance from the rectangle to the inside. They don't follow the
    // cell size: the pixel test below uses 4-pixel cells and finds its inside at the same 16 and
    // 24.
    const int32_t margins[4] = {16, 24, 16, 24};
    EXPECT_EQ(0, std::memcmp(margins, s->margins, sizeof margins));
    // The centre texture holds exactly the centre cell.
    std::vector<uint32_t> centre(16 * 16);
    ASSERT_EQ(0, ghw_TextureGetPixels(s->centreTexture, centre.data(), 0));
    EXPECT_EQ(std::vector<uint32_t>(16 * 16, kCellColor[1][1]), centre);
}

TEST_F(Boxes, MissingPicturesLeaveTheStyleWithoutTheirParts) {
    Start(GFX_BACKEND_NULL);
    const int32_t rect[4] = {0, 0, 200, 100};
    BoxStyle* noFrame = box_Add("noframe");
    writeSolid("boxtile.tga", 2, 2, 0xFFFFFFFF);
    box_LoadAll(noFrame, "missing.tga", "boxtile.tga", "monogram.tga");
    EXPECT_EQ(nullptr, noFrame->frameMaterial);
    // Three pixels divided among four columns leave cells of width 0, so this picture is refused
    // just like an absent one.
    writeSolid("tiny.tga", 3, 3, 0xFFFFFFFF);
    box_LoadAll(noFrame, "tiny.tga", "boxtile.tga", "monogram.tga");
    EXPECT_EQ(nullptr, noFrame->frameMaterial) << "a border without whole cells";
    ClearCalls();
    // The tile picture was there both times, yet without a frame nothing is drawn, not even the
    // inside.
    box_Draw(noFrame, rect, 0, 1.0f, 255);
    EXPECT_EQ(0, Draws());

    BoxStyle* noMonogram = StdBox(4, false);
    EXPECT_NE(nullptr, noMonogram->frameMaterial);
    EXPECT_NE(nullptr, noMonogram->centreMaterial);
    EXPECT_EQ(nullptr, noMonogram->monogramMaterial);
    ClearCalls();
    box_Draw(noMonogram, rect, 0, 1.0f, 255);
    // With a title of 0 the top edge stays one piece, and the absent monogram adds no draw.
    EXPECT_EQ(1 + 8, Draws()) << "inside and eight frame cells";
}

TEST_F(Boxes, LoadingAgainAndFreeingLeaveNoObjectsBehind) {
    Start(GFX_BACKEND_NULL);
    // Materials are counted against this starting value, since some may exist before a style is
    // loaded; textures are expected to start from none.
    const int32_t materials = ghw_LiveCount(GHW_KIND_MATERIAL);
    BoxStyle* s = StdBox();
    // The three pictures and the centre cell cut from the border make four textures; frame, centre
    // and monogram make three materials.
    EXPECT_EQ(4, ghw_LiveCount(GHW_KIND_TEXTURE));
    EXPECT_EQ(materials + 3, ghw_LiveCount(GHW_KIND_MATERIAL));
    // Loading over a filled style has to release its old objects, or both counts would grow.
    box_LoadAll(s, "border.tga", "boxtile.tga", "monogram.tga");
    EXPECT_EQ(4, ghw_LiveCount(GHW_KIND_TEXTURE));
    EXPECT_EQ(materials + 3, ghw_LiveCount(GHW_KIND_MATERIAL));
    box_FreeAll();
    EXPECT_EQ(0, ghw_LiveCount(GHW_KIND_TEXTURE));
    EXPECT_EQ(materials, ghw_LiveCount(GHW_KIND_MATERIAL));
}

// ---- pixels

class BoxPixels : public Boxes {
protected:
    static constexpr int SW = 96, SH = 72;
    void SetUp() override { Start(GFX_BACKEND_GL, SW, SH); }
};

TEST_F(BoxPixels, FramesTitlesInsideAndMonogramLandWhereTheyBelong) {
    const BoxStyle* s = StdBox(4);
    // Frame and inside come out in the border picture's colours; the monogram adds its dimmed
    // white (0x28 doubled) onto the inside.
    const uint32_t inside = kCellColor[1][1] & 0xFFFFFF, withMonogram = inside + 0x505050;
    struct Sample {
        int x, y;
        uint32_t rgb;
    };
    struct Case {
        const char* what;
        int32_t title;
        float scale;
        std::vector<Sample> samples;
    };
    // With 4-pixel cells the left column covers x 4 to 7 and the right one 88 to 91. The inside
    // runs from 4 + 16 = 20 up to, but not including, 92 - 16 = 76, and the gap between it and the
    // frame stays black. A title of 20 puts its band at x 8 to 27 and its end cell at 28 to 31,
    // after which the normal top edge goes on. At scale 2 the corner grows to x 4 to 11, so 10 is
    // red and 12 is empty.
    const Case cases[] = {
        {"plain",
         0,
         1.0f,
         {{5, 5, 0xFF0000},
          {40, 5, 0x00FF00},
          {90, 5, 0x0000FF},
          {5, 30, 0xFFFF00},
          {90, 30, 0x00FFFF},
          {5, 66, 0xFF00FF},
          {40, 66, 0x808000},
          {90, 66, 0x008080},
          {10, 10, 0},
          {22, 36, inside},
          {48, 36, withMonogram},
          {20, 28, inside},
          {19, 28, 0},
          {75, 43, inside},
          {76, 43, 0}}},
        {"title",
         20,
         1.0f,
         {{5, 5, 0x800000}, {18, 5, 0x008000}, {29, 5, 0x000080}, {50, 5, 0x00FF00}, {90, 5, 0x0000FF}}},
        {"scale 2", 0, 2.0f, {{10, 10, 0xFF0000}, {12, 12, 0}, {40, 10, 0x00FF00}, {6, 30, 0xFFFF00}}},
    };
    // Left, top, right, bottom, the last two exclusive: 4 pixels stay free on each side of the 96
    // x 72 target.
    const int32_t rect[4] = {4, 4, 92, 68};
    for (const Case& c : cases) {
        BeginCleared();
        box_Draw(s, rect, c.title, c.scale, 255);
        std::vector<uint32_t> shot = EndAndSnapshot();
        for (const Sample& p : c.samples) {
            const uint32_t got = shot[size_t(p.y) * SW + p.x];
            // Channels are compared one by one, without alpha, and with a little slack: doubling
            // the grey 0x80 gives 256 / 255, not exactly 1.
            for (int shift : {0, 8, 16}) {
                const int want = int(p.rgb >> shift & 255), have = int(got >> shift & 255);
                EXPECT_NEAR(want, have, 3) << c.what << " at " << p.x << "," << p.y << std::hex << " got " << got;
            }
        }
    }
}
