// Where the arming point's menu puts its pieces and texts: points of the background picture scaled
// to the layout's size, rounded down (negative ones too), moved to the layout's corner and kept in
// the 32-bit range.
#include <climits>
#include <cstring>
#include <vector>

#include "ai/farp.h"
#include "gunship_fixture.h"

namespace {

struct FarpDrawnAt {
    const HudPicture* piece;
    int32_t x, y;
};
std::vector<FarpDrawnAt> g_farpDrawnPictures;
std::vector<FarpDrawnAt> g_farpDrawnTexts;  // piece unused

struct FarpPlacement : gunshiptest::GunshipTest {
    void SetUp() override {
        GunshipTest::SetUp();
        farp_Reset();
        g_farpDrawnPictures.clear();
        g_farpDrawnTexts.clear();
        farp_State.hooks.drawPicture = [](const HudPicture* p, int32_t x, int32_t y, int32_t, int32_t, uint32_t) {
            g_farpDrawnPictures.push_back({p, x, y});
        };
        farp_State.hooks.drawText = [](const char*, int32_t x, int32_t y, uint32_t, int32_t, int32_t) {
            g_farpDrawnTexts.push_back({nullptr, x, y});
        };
        farp_State.menuOpen = 1;
    }
    void TearDown() override {
        farp_Reset();
        GunshipTest::TearDown();
    }
};

TEST_F(FarpPlacement, PointsScaleRoundDownAndClamp) {
    struct Case {
        const char* name;
        int32_t pictureW, pictureH;  // the background's size (0: no scaling)
        int32_t x, y, sizeX, sizeY;  // the layout's corner and size
        int32_t px, py;              // the point, in the background's pixels
        int32_t wantX, wantY;
    };
    const Case cases[] = {
        {"same size", 1024, 768, 10, 20, 1024, 768, 100, 50, 110, 70},
        {"half size rounds down", 200, 100, 10, 20, 100, 50, 7, 9, 13, 24},
        {"negative points round down", 200, 100, 10, 20, 100, 50, -7, -9, 6, 15},
        {"a third", 300, 300, 0, 0, 100, 100, 10, 20, 3, 6},
        {"no picture size", 0, 0, 5, 5, 640, 480, 33, 44, 38, 49},
        {"past the top of the range", 1, 1, 100, 100, INT_MAX, INT_MAX, 1 << 30, 1 << 30, INT_MAX, INT_MAX},
        {"past the bottom of the range", 1, 1, -100, -100, INT_MAX, INT_MAX, -(1 << 30), INT_MIN, INT_MIN, INT_MIN},
    };
    for (const Case& c : cases) {
        farp_State.pieces[0].width = c.pictureW;
        farp_State.pieces[0].height = c.pictureH;
        FarpLayout& l = farp_State.layout;
        l.x = c.x, l.y = c.y, l.sizeX = c.sizeX, l.sizeY = c.sizeY;
        l.icon[13][0] = c.px, l.icon[13][1] = c.py;  // the stores bar: always drawn
        l.icon[15][0] = c.px, l.icon[15][1] = c.py;  // "fp_accept", drawn without an offset
        g_farpDrawnPictures.clear();
        g_farpDrawnTexts.clear();
        ASSERT_EQ(1, farp_DrawMenu());
        const FarpDrawnAt* bar = nullptr;
        for (const FarpDrawnAt& d : g_farpDrawnPictures)
            if (d.piece == &farp_State.pieces[7]) bar = &d;
        ASSERT_NE(nullptr, bar) << c.name;
        EXPECT_EQ(c.wantX, bar->x) << c.name;
        EXPECT_EQ(c.wantY, bar->y) << c.name;
        // The texts: the seven option labels, the instructions, then "fp_accept".
        ASSERT_GE(g_farpDrawnTexts.size(), 9u) << c.name;
        EXPECT_EQ(c.wantX, g_farpDrawnTexts[8].x) << c.name;
        EXPECT_EQ(c.wantY, g_farpDrawnTexts[8].y) << c.name;
    }
}

}  // namespace
