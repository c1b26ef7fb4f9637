// Pixels of text and canvas drawing on the headless GL device: an "FNT0" font and an installed
// face on the virtual 1024x768 canvas at two screen sizes, wrapped boxes, clipped lines and circles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/math.h"
#include "font_writer.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/font.h"
#include "objects_fixture.h"

namespace {

constexpr uint32_t BLACK = 0;

class Screen : public gfxtest::LayerTest, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        width = GetParam().first;
        height = GetParam().second;
        Start(GFX_BACKEND_GL, width, height);
        saved = draw2d_State.screen;
        draw2d_State.screen.width = width;
        draw2d_State.screen.height = height;
        draw2d_ResetClip(&draw2d_State.screen);
        math_InitSinTable();
        ASSERT_EQ(0, ghw_BeginScene());
        ghw_SetClearColor(0xFF000000);
        ghw_Clear(nullptr, 3);
    }
    void TearDown() override {
        draw2d_State.screen = saved;
        for (FontHandle& h : handles) font_Free(&h);
        LayerTest::TearDown();
    }
    // The back buffer as 0x00RRGGBB words, row 0 at the top.
    void Snapshot() {
        ghw_EndScene();
        shot.assign(size_t(width) * height, 0xDEADBEEF);
        ASSERT_EQ(0, ghw_GetSnapshot(nullptr, shot.data(), width * height, 1));
    }
    uint32_t At(int x, int y) const { return shot[size_t(y) * width + x]; }
    // Whether a pixel is near the colour (the glyph material halves and doubles channels).
    bool Near(int x, int y, uint32_t want) const {
        const uint32_t got = At(x, y);
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)) > 3) return false;
        return true;
    }
    // The lit pixels' bounding box (left, top, right, bottom), or all -1 when none is lit.
    std::vector<int> LitBox() const {
        std::vector<int> box{-1, -1, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) & 0xFFFFFF) {
                    if (box[0] < 0 || x < box[0]) box[0] = x;
                    if (box[1] < 0) box[1] = y;
                    if (x > box[2]) box[2] = x;
                    box[3] = y;
                }
        return box;
    }
    FontHandle* BlockFont(int32_t scale) {
        fixtures::FontLayout layout = fixtures::blockFont(8, 12);
        layout.spacing = 3;  // every glyph advances 10 pixels
        const std::vector<uint8_t> file = fixtures::makeFont(layout);
        EXPECT_TRUE(testutil::writeFile("blocks.fnt", file.data(), file.size()));
        handles.emplace_back();
        return font_Load("blocks.fnt", &handles.back(), scale);
    }

    int width = 0, height = 0;
    Canvas2D saved{};
    std::vector<uint32_t> shot;
    std::vector<FontHandle> handles;
};

INSTANTIATE_TEST_SUITE_P(Sizes, Screen, ::testing::Values(std::pair{1024, 768}, std::pair{640, 480}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST_P(Screen, FontFileTextLandsWhereTheVirtualPointMapsInItsColours) {
    FontHandle* h = BlockFont(0x10000);
    ASSERT_NE(nullptr, h->font);
    // Green halved by the handle and doubled by the glyph material; the tag's red is drawn as given.
    ASSERT_EQ(0, draw2d_TextV(&draw2d_State.screen, 512, 384, 0, "AB<cFF0000>C<cO>D", h, 0xFF00FF00, DRAW2D_LEFT));
    ASSERT_EQ(0, draw2d_TextV(&draw2d_State.screen, 512, 200, 0, "ABC", h, 0xFFFFFFFF, DRAW2D_CENTER));
    Snapshot();
    int x = 512, y = 384;
    draw2d_ToScreen(&draw2d_State.screen, &x, &y);
    const uint32_t colours[4] = {0x00FE00, 0x00FE00, 0xFF0000, 0x00FE00};
    for (int g = 0; g < 4; ++g) {
        const int left = x + 10 * g;
        EXPECT_TRUE(Near(left, y + 5, colours[g])) << g << " " << std::hex << At(left, y + 5);
        EXPECT_TRUE(Near(left + 7, y + 10, colours[g])) << g;
        EXPECT_TRUE(Near(left + 8, y + 5, BLACK)) << g;  // the gap between glyphs
        EXPECT_TRUE(Near(left + 4, y - 1, BLACK)) << g;
        EXPECT_TRUE(Near(left + 4, y + 11, BLACK)) << g;  // the glyph's clear bottom row
    }
    // Centred: 30 wide, so it starts 15 left of the point.
    int cx = 512, cy = 200;
    draw2d_ToScreen(&draw2d_State.screen, &cx, &cy);
    EXPECT_TRUE(Near(cx - 15, cy + 5, 0xFEFEFE)) << std::hex << At(cx - 15, cy + 5);
    EXPECT_TRUE(Near(cx - 16, cy + 5, BLACK));
    EXPECT_TRUE(Near(cx + 12, cy + 5, 0xFEFEFE));
    EXPECT_TRUE(Near(cx + 13, cy + 5, BLACK));
}

TEST_P(Screen, WrappedBoxesMeasureAndBreakAtTheHandlesScale) {
    // Scaled with the screen as the mission scales its fonts: width / 1024.
    FontHandle* h = BlockFont(width * 65536 / 1024);
    ASSERT_NE(nullptr, h->font);
    const float s = float(width) / 1024;
    EXPECT_EQ(int(30 * s), font_TextWidth("ABC", h));
    EXPECT_EQ(int(12 * s), font_CharHeight('I', h));
    // The box holds "AB CD" (49 font units) but not "AB CD EF".
    const int left = 100, top = 100, right = left + int(55 * s), line = int(12 * s);
    char text[] = "AB CD EF";
    EXPECT_EQ(0, font_DrawWrapped(text, h, left, top, right, top, 0, 0xFFFFFFFF, 0));  // top = bottom: no limit
    EXPECT_STREQ("AB CD EF", text);
    char lines[] = "A\rB\rC";
    EXPECT_EQ(2, font_DrawWrapped(lines, h, 300, top, 400, top + 2 * line + line / 2, 0, 0xFFFFFFFF, 0));
    Snapshot();
    EXPECT_TRUE(Near(left + 1, top + line / 2, 0xFEFEFE));         // A on line 1
    EXPECT_TRUE(Near(left + 1, top + line + line / 2, 0xFEFEFE));  // E on line 2
    EXPECT_TRUE(Near(left + 1, top + 2 * line + line / 2, BLACK));
    EXPECT_TRUE(Near(300 + 1, top + line + line / 2, 0xFEFEFE));   // B
    EXPECT_TRUE(Near(300 + 1, top + 2 * line + line / 2, BLACK));  // C did not fit
}

TEST_P(Screen, InstalledFaceTextStaysInsideItsMeasuredBox) {
    GFont* font = ghw_FontCreate();
    if (font->CreateFromSystemFont("DejaVu Sans", 14, 0) != 0) {
        ghw_FontFree(font);
        GTEST_SKIP() << "no installed face found through fontconfig";
    }
    handles.push_back(FontHandle{font, 1, 1});
    FontHandle* h = &handles.back();
    int32_t w = 0, ht = 0;
    font_TextSize("HIH", h, &w, &ht);
    ASSERT_GT(w, 10);
    ASSERT_GT(ht, 8);
    ASSERT_EQ(0, draw2d_TextV(&draw2d_State.screen, 300, 300, 0, "HIH", h, 0xFFFFFFFF, DRAW2D_LEFT));
    Snapshot();
    int x = 300, y = 300;
    draw2d_ToScreen(&draw2d_State.screen, &x, &y);
    const std::vector<int> box = LitBox();
    ASSERT_GE(box[0], 0) << "nothing drawn";
    EXPECT_GE(box[0], x - 1);
    EXPECT_GE(box[1], y - 1);
    EXPECT_LE(box[2], x + w + 1);
    EXPECT_LE(box[3], y + ht + 1);
    EXPECT_GT(box[2] - box[0], w / 2);  // the stems of both H's were drawn
    EXPECT_GT(box[3] - box[1], ht / 3);
}

TEST_P(Screen, LinesAndCirclesStayInsideTheClipRectangle) {
    draw2d_SetClip(&draw2d_State.screen, 10, 10, 20, 20);
    draw2d_Line(&draw2d_State.screen, 0, 15, 0, 40, 15, 0, 0xFFFF0000);  // across both side bounds
    draw2d_Line(&draw2d_State.screen, 0, 0, 0, 5, 30, 0, 0xFFFF0000);    // wholly left
    draw2d_Line(&draw2d_State.screen, 5, 12, 0, 12, 5, 0, 0xFFFF0000);   // passes the top-left corner outside
    const Circle2D circle{15, 15, 0, 8, 0xFF00FF00, 0xFF0000FF};
    draw2d_Circle(&draw2d_State.screen, &circle);
    draw2d_ResetClip(&draw2d_State.screen);
    draw2d_Line(&draw2d_State.screen, 50, 40, 0, 60, 40, 0, 0xFFFFFFFF);  // unclipped again: pixels 50 to 59
    Snapshot();
    for (int y = 0; y < 35; ++y)
        for (int x = 0; x < 35; ++x) {
            const bool inside = x >= 10 && x <= 20 && y >= 10 && y <= 20;
            if (!inside) {
                EXPECT_EQ(0u, At(x, y)) << x << "," << y;
            }
        }
    EXPECT_NE(0u, At(15, 15));  // the circle's middle
    EXPECT_NE(0u, At(10, 15));
    EXPECT_EQ(0xFFFFFFu, At(50, 40));
    EXPECT_EQ(0xFFFFFFu, At(59, 40));
    EXPECT_EQ(0u, At(60, 40));
}

}  // namespace
