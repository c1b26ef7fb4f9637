// The 2D canvas on the null device: mapping between the virtual screen and the target, and the
// lines each drawing call hands the graphics layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/math.h"
#include "font_writer.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "objects_fixture.h"

namespace {

// The virtual screen is 1024 x 768. On an 800 x 600 target, 1023 * 800 / 1024 = 799.2 becomes 799,
// and back again 799 * 1024 / 800 = 1022.7 becomes 1022, so a round trip may lose a unit.
TEST(Canvas, VirtualUnitsMapToTheTargetAndBack) {
    struct Case {
        int32_t width, height, vx, vy, sx, sy, backX, backY;
    };
    const Case cases[] = {
        {1024, 768, 1023, 767, 1023, 767, 1023, 767},  // the identity
        {800, 600, 1023, 767, 799, 599, 1022, 766},
        {640, 480, 512, 384, 320, 240, 512, 384},
        {640, 480, -100, -10, -62, -5, -99, -8},  // truncation toward zero
    };
    for (const Case& c : cases) {
        const Canvas2D canvas{c.width, c.height, 0, 0, c.width - 1, c.height - 1};
        int32_t x = c.vx, y = c.vy;
        draw2d_ToScreen(&canvas, &x, &y);
        EXPECT_EQ(c.sx, x) << c.width;
        EXPECT_EQ(c.sy, y) << c.width;
        // Both calls change x and y in place, so the way back starts from the rounded target
        // position and not from the original values.
        draw2d_ToVirtual(&canvas, &x, &y);
        EXPECT_EQ(c.backX, x) << c.width;
        EXPECT_EQ(c.backY, y) << c.width;
    }
    Canvas2D canvas{300, 200, 5, 5, 5, 5};
    draw2d_ResetClip(&canvas);
    // Clip edges are inclusive, so the right one is the width less 1.
    EXPECT_EQ(299, canvas.clipRight);
    EXPECT_EQ(199, canvas.clipBottom);
    EXPECT_EQ(0, canvas.clipLeft);
}

// Keeps a scene open around each test, as the canvas draws inside one, and fills the sine table
// beforehand for the circles.
class CanvasDraws : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        Start(GFX_BACKEND_NULL);
        math_InitSinTable();
        ASSERT_EQ(0, ghw_BeginScene());
    }
    void TearDown() override {
        ghw_EndScene();
        LayerTest::TearDown();
    }
    // (primitive type, primitive count) of every draw made by `draw`.
    std::vector<std::pair<uint32_t, uint32_t>> DrawsOf(const std::function<void()>& draw) {
        // Forgets what was recorded earlier, so the result holds nothing but the draws of this one
        // call.
        ClearCalls();
        draw();
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const GfxCall& c : Calls())
            if (c.op == GFXCALL_DRAW) out.emplace_back(c.a, c.b);
        return out;
    }
    // A 100 x 80 target whose clip covers x 10 to 60 and y 10 to 50; the clipping cases below are
    // laid out around these edges.
    Canvas2D canvas{100, 80, 10, 10, 60, 50};
};

// A fresh process where nobody filled the sine table: a circle's outline is still its 41 lines.
class CircleFirstUse : public gfxtest::LayerTest {};

TEST_F(CircleFirstUse, OutlineNeedsNoStartUp) {
    // In this style the child process starts the test program afresh instead of copying the
    // parent, where an earlier test may already have filled the table.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child runs only this test
    // The layer is started inside the lambda because the lambda runs in the child.
    auto drawsOfACircle = [this] {
        Start(GFX_BACKEND_NULL);
        ghw_BeginScene();
        const Canvas2D canvas{100, 80, 10, 10, 60, 50};
        const Circle2D wide{30, 30, 0, 10, 0xFFFFFFFF, 0};
        ClearCalls();
        draw2d_Circle(&canvas, &wide);
        int draws = 0;
        for (const GfxCall& c : Calls()) draws += c.op == GFXCALL_DRAW;
        return draws;
    };
    // The number of draws travels back as the child's exit code, which works because 41 fits in
    // the 8 bits a parent can count on. _Exit ends the child without running destructors or exit
    // handlers.
    EXPECT_EXIT(std::_Exit(drawsOfACircle()), testing::ExitedWithCode(41), "");
}

TEST_F(CanvasDraws, EachShapeIsItsLines) {
    const Canvas2D* cv = &canvas;
    struct Case {
        const char* what;
        std::function<void()> draw;
        size_t lines;
    };
    // After the centre and radius come the outline and fill colours, where 0 leaves that part out.
    // The dot and the negative circle have both colours set, so their radius is what makes them
    // draw nothing.
    const Circle2D unit{30, 30, 0, 1, 0xFFFFFFFF, 0};
    const Circle2D filled{30, 30, 0, 3, 0, 0xFFFFFFFF};
    const Circle2D dot{30, 30, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF};
    const Circle2D negative{30, 30, 0, -4, 0xFFFFFFFF, 0xFFFFFFFF};
    const Circle2D wide{30, 30, 0, 10, 0xFFFFFFFF, 0};
    // Rectangle corners are inclusive, and filling runs along the longer side: 10 x 3 takes three
    // rows, 3 x 10 three columns. Inside the frame from y 20 to 24 remain rows 21 to 23, and four
    // sides bring the total to 7. In the filled circle of radius 3, row 3 has half-width sqrt(9 -
    // 9) = 0 and is skipped. A line that ends at x 9 or starts at y 51 lies wholly outside the
    // clip, as does the marker, which reaches x 5 at most.
    const Case cases[] = {
        {"rows of a wide rectangle", [&] { draw2d_FillRect(cv, 20, 20, 29, 22, 0, 1); }, 3},
        {"columns of a tall rectangle", [&] { draw2d_FillRect(cv, 20, 20, 22, 29, 0, 1); }, 3},
        {"swapped corners", [&] { draw2d_FillRect(cv, 29, 22, 20, 20, 0, 1); }, 0},
        {"framed: 3 inside, 4 sides", [&] { draw2d_FramedRect(cv, 20, 20, 29, 24, 0, 1, 2); }, 7},
        {"rectangle", [&] { draw2d_Rect(cv, 20, 20, 29, 24, 0, 1); }, 4},
        {"diamond", [&] { draw2d_Diamond(cv, 30, 30, 0, 5, 1); }, 4},
        {"octagon", [&] { draw2d_Octagon(cv, 30, 30, 0, 8, 1); }, 8},
        {"triangle", [&] { draw2d_Triangle(cv, 30, 30, 0, 5, 1); }, 3},
        {"plus", [&] { draw2d_Plus(cv, 30, 30, 0, 5, 1); }, 2},
        {"cross", [&] { draw2d_Cross(cv, 30, 30, 0, 5, 1); }, 2},
        {"circle of radius 1", [&] { draw2d_Circle(cv, &unit); }, 4},
        {"outline of radius 10: n = 41", [&] { draw2d_Circle(cv, &wide); }, 41},
        {"filled rows -2 to 2 (row -3 has no width)", [&] { draw2d_Circle(cv, &filled); }, 5},
        {"circle of radius 0", [&] { draw2d_Circle(cv, &dot); }, 0},
        {"negative radius", [&] { draw2d_Circle(cv, &negative); }, 0},
        {"line of no length", [&] { draw2d_Line(cv, 30, 30, 0, 30, 30, 0, 1); }, 0},
        {"line left of the clip", [&] { draw2d_Line(cv, 0, 0, 0, 9, 70, 0, 1); }, 0},
        {"line across the clip", [&] { draw2d_Line(cv, 0, 30, 0, 99, 30, 0, 1); }, 1},
        {"line below the clip", [&] { draw2d_LineAlpha(cv, 0, 51, 99, 79, 1, 0x80); }, 0},
        {"marker left of the clip", [&] { draw2d_Plus(cv, 0, 30, 0, 5, 1); }, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.lines, DrawsOf(c.draw).size()) << c.what;
}

TEST_F(CanvasDraws, VertexLinesUseTheirPrimitiveTypes) {
    using Draws = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ((Draws{{GFXPT_LINELIST, 1}}), DrawsOf([&] { draw2d_LineAlpha(&canvas, 0, 30, 99, 30, 1, 0x80); }));
    // Virtual y 0 is also 0 on the target, above the clip's top edge of 10, and the line is still
    // drawn: the clip rectangle does not drop this kind of line.
    EXPECT_EQ((Draws{{GFXPT_LINESTRIP, 1}}), DrawsOf([&] { draw2d_LineV(&canvas, -50, 0, 0, 2000, 0, 0, 1); }));
    EXPECT_EQ((Draws{{GFXPT_LINESTRIP, 1}}), DrawsOf([&] { draw2d_LineVAlpha(&canvas, 0, 0, 1023, 767, 1, 9); }));
    // Both ends land on one pixel of this 100-pixel-wide target.
    EXPECT_EQ(Draws{}, DrawsOf([&] { draw2d_LineV(&canvas, 100, 100, 0, 103, 100, 0, 1); }));
}

TEST_F(CanvasDraws, TextsDrawThroughTheirFontHandleByAlignment) {
    FontHandle none;
    font_Init(&none);
    // A handle that was initialised but given no font makes the call return -1 instead of drawing.
    EXPECT_EQ(-1, draw2d_Text(&canvas, 0, 0, 0, "A", &none, 0xFFFFFFFF, DRAW2D_LEFT));
    GFont* font = ghw_FontCreate();
    const std::vector<uint8_t> file = fixtures::makeFont(fixtures::blockFont(8, 12));
    ASSERT_EQ(0, ghw_FontLoad(font, file.data(), file.size()));
    FontHandle h{font, 1, 1};
    for (int type : {DRAW2D_LEFT, DRAW2D_RIGHT, DRAW2D_CENTER}) {
        EXPECT_EQ(1u, DrawsOf([&] { draw2d_TextV(&canvas, 10, 10, 0, "A", &h, 0xFFFFFFFF, type); }).size()) << type;
        EXPECT_EQ(1u, DrawsOf([&] { draw2d_TextVAlpha(&canvas, 10, 10, 0, "A", &h, 0x80FFFFFF, type); }).size());
    }
    // The style left by the last TextVAlpha call: alpha 0x80 is kept while each colour channel is
    // halved, 0xFF to 0x7F.
    EXPECT_EQ(0x807F7F7Fu, font->lastStyle[0]);
    // An alignment of 3 is none of the three used above; it returns -1 and draws nothing.
    EXPECT_TRUE(DrawsOf([&] { EXPECT_EQ(-1, draw2d_Text(&canvas, 10, 10, 0, "A", &h, 1, 3)); }).empty());
    // Tags off through the flags word: the tag's letters are drawn.
    draw2d_TextFlags(&canvas, 10, 10, 0, "<cFF0000>", &h, 0xFFFFFFFF, DRAW2D_LEFT, FONT_FLAG_NOTAGS);
    // Halved white, so the red named in the tag was not applied.
    EXPECT_EQ(0xFF7F7F7Fu, font->lastStyle[0]);
    font_Free(&h);
}

}  // namespace
