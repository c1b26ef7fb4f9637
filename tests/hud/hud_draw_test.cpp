// HUD drawing read back as pixels from the headless GL device: the projected 3D lines with their
// near cut and fade, the marker picture kept inside the canvas, the threat ring's lit sector and the
// compass ring turned with the heading.
#include <gtest/gtest.h>

#include "../gfx/objects_fixture.h"
#include "character/player.h"
#include "gfx/canvas.h"
#include "gfx/material.h"
#include "gfx/texture.h"
#include "hud/hud.h"
#include "hud/hud_draw.h"
#include "hud/hud_marks.h"
#include "hud/hud_state.h"
#include "hud/incoming.h"
#include "hud_writer.h"
#include "world/dcb.h"
#include "world/local_person.h"

namespace {

constexpr int HW = 64, HH = 48;

class HudPixels : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        Start(GFX_BACKEND_GL, HW, HH);
        hud_ResetState();
        draw2d_State.screen = Canvas2D{HW, HH, 0, 0, HW - 1, HH - 1};
        HudView& v = hud_State.view;
        for (int i = 0; i < 3; ++i) v.worldToCamera.m[i][i] = 1 << 22;
        v.cx = 32 << 16, v.cy = 24 << 16, v.focal = 32 << 16;
    }
    void TearDown() override {
        hud_ResetState();
        draw2d_Reset();
        gfxtest::LayerTest::TearDown();
    }
    static uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[size_t(y) * HW + x] & 0xffffff; }
    static int32_t M(double v) { return int32_t(v * 65536); }
};

}  // namespace

TEST_F(HudPixels, LinesAreCutAtHalfAMetreAndFaded) {
    BeginCleared();
    const int32_t a[3] = {M(2), 0, 0}, b[3] = {M(2), M(-1), 0};  // x 32 to 48 on row 24
    EXPECT_EQ(1, hud_DrawLine3D(a, b, 0xffffffffu, 0));
    const int32_t c[3] = {M(4), 0, M(0.25)}, d[3] = {M(-4), M(-0.5), M(0.25)};  // cut at depth 0.5
    EXPECT_EQ(1, hud_DrawLine3D(c, d, 0xffffffffu, 0));
    const int32_t e[3] = {M(0.5), 0, 0}, f[3] = {M(-3), M(1), 0};  // both ends behind the cut
    EXPECT_EQ(0, hud_DrawLine3D(e, f, 0xffffffffu, 0));
    EXPECT_EQ(0, hud_DrawLine3D(a, b, 0xffffffffu, 256));
    const int32_t g[3] = {M(2), M(0.75), M(-0.5)}, h[3] = {M(2), M(0.25), M(-0.5)};  // x 20 to 28 on row 32
    EXPECT_EQ(1, hud_DrawLine3D(g, h, 0xffffffffu, 255));
    EXPECT_EQ(8, hud_DrawCircle3D(a, M(1), 0xffffffffu, 0));
    EXPECT_EQ(0, hud_DrawCircle3D(a, M(1), 0xffffffffu, 300));
    const std::vector<uint32_t> px = EndAndSnapshot();
    EXPECT_EQ(0xffffffu, At(px, 40, 24));
    // The cut end: y -0.21875 at depth 0.5 is x 46, z 0.25 there row 8; the far end is (32, 22).
    EXPECT_EQ(0xffffffu, At(px, 39, 15));
    EXPECT_EQ(0u, At(px, 50, 6));
    // Fade 255 draws at alpha 1: barely above black.
    EXPECT_LE(At(px, 24, 32) & 0xff, 2u);
}

TEST_F(HudPixels, AMarkerPictureOverTheRightEdgeMovesInsideInOrange) {
    BeginCleared();
    GMaterial* plain = ghw_GetSysMaterial(2);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(1, hud_DrawMarkerQuad(1010, 384, 40, 64, plain, 0xffffffffu));
    EXPECT_EQ(1023, hud_State.lastQuad[2]);
    EXPECT_EQ(983, hud_State.lastQuad[0]);
    EXPECT_EQ(0xffff6000u, hud_State.lastQuadColor);
    EXPECT_EQ(1, hud_DrawMarkerQuad(512, 384, 64, 64, plain, 0xff00ff00u));
    EXPECT_EQ(0xff00ff00u, hud_State.lastQuadColor);
    EXPECT_EQ(0, hud_DrawMarkerQuad(512, 384, 64, 64, nullptr, 0xff00ff00u));
    const std::vector<uint32_t> px = EndAndSnapshot();
    EXPECT_EQ(0xff6000u, At(px, 62, 24));
    EXPECT_EQ(0x00ff00u, At(px, 32, 24));
    EXPECT_EQ(0u, At(px, 50, 24));
}

TEST_F(HudPixels, TheThreatRingLightsTheTrackedSectorInRed) {
    ASSERT_TRUE(dcb_AllocArrays());
    dcb_ClearAll();
    DCB* self = &dcb_Arrays.people[0];
    self->def_index = 1;
    localperson_State.object = self;
    DCB* missile = &dcb_Arrays.items[0];
    missile->pos[0] = M(20);  // straight ahead: the top of the ring
    hud_NoteIncomingMissile(missile, missile->pos);
    BeginCleared();
    hud_DrawThreatRing(32, 24, 20);
    const std::vector<uint32_t> px = EndAndSnapshot();
    localperson_State.object = nullptr;
    dcb_ClearAll();
    // The middle band of the lit sector at the top is red, the bottom sector's grey.
    const uint32_t top = At(px, 32, 24 - 19), bottom = At(px, 32, 24 + 19);
    EXPECT_GT(top >> 16 & 0xff, 0x80u) << std::hex << top;
    EXPECT_GT((top >> 16 & 0xff), (top >> 8 & 0xff) + 0x40) << std::hex << top;
    EXPECT_LT(bottom >> 16 & 0xff, 0x60u) << std::hex << bottom;
    EXPECT_NEAR(double(bottom >> 16 & 0xff), double(bottom >> 8 & 0xff), 4) << std::hex << bottom;
}

TEST_F(HudPixels, TheCompassRingTurnedWithTheHeadingLeavesTheCornersClear) {
    // The sample's ring picture on the map rectangle (x 16 to 48, y 8 to 40 on the 64 x 48 screen),
    // the player turned an eighth of a turn: the square the ring lands on reads past the picture's
    // edges at its corners.
    const std::vector<uint32_t> ring = fixtures::hudCompassRingPixels(32);
    GTexture* texture = ghw_TextureCreateFromPixels("ring", ring.data(), 32, 32, 0, 0x100000);
    ASSERT_NE(nullptr, texture);
    hud_State.picture[HUDPIC_COMPASS] = HudPictureSlot{ghw_MaterialCreate(texture, 0x631), 32, 32};
    ASSERT_NE(nullptr, hud_State.picture[HUDPIC_COMPASS].material);
    DCB self{};
    self.def_index = 1;
    self.yaw = int32_t(0x20000000);
    localperson_State.object = &self;
    BeginCleared();
    EXPECT_EQ(1, hud_DrawCompassRing(256, 128, 768, 640));  // 1024 x 768 units, 16 to a pixel
    const std::vector<uint32_t> px = EndAndSnapshot();
    localperson_State.object = nullptr;
    // The quad reaches 20 pixels from the centre (32, 24): its corners stay clear.
    for (const auto& [x, y] : {std::pair{13, 5}, {50, 5}, {13, 42}, {50, 42}})
        EXPECT_EQ(0u, At(px, x, y)) << x << ", " << y;
    // The ring is drawn round the map's circle, about 16 pixels out.
    int lit = 0;
    for (const auto& [x, y] : {std::pair{32, 8}, {32, 40}, {16, 24}, {48, 24}, {32, 7}, {32, 41}, {15, 24}, {49, 24}})
        lit += At(px, x, y) > 0x404040u;
    EXPECT_GE(lit, 4);
}
