// The first-person weapon on the headless GL device: a box weapon held to the right of and below
// the eye lights only the lower-right quarter of the frame, its sight overlay draws at depth 0.1,
// a model of more bones than the unanimated limit draws nothing, the near plane is 0.2 after every
// path, and the null device records the same draws.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "character/cmdact.h"
#include "character/player_local.h"
#include "character/playerweapon.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/model_cache.h"
#include "gfx/r3d.h"
#include "gfx/translucent.h"
#include "eye_shot.h"
#include "model_shot.h"
#include "shot_scene.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

constexpr int32_t W = 64, H = 48;

struct Frame {
    std::vector<uint32_t> pixels;
    int32_t draws = 0;
    float nearAfter = 0;
    float depthAfter = 0;
};

// Draws the weapon (and its overlay in the top-left corner when asked) from the eye of a player
// standing 5 units back along game x, the scene camera's place; `bones` overrides the model's
// segment count.
Frame drawWeapon(GfxBackend backend, int32_t bones, bool overlay) {
    Frame f;
    fixtures::ShotDevice device(backend, W, H);
    EXPECT_TRUE(device.ok());
    if (!device.ok()) return f;
    r3d_MissionInit(100.0f);
    model_InitSystem(0x6);
    fixtures::EyeWeapon eye(5.0f);
    EXPECT_TRUE(eye.ok());
    if (!eye.ok()) return f;
    model_CreateBuffers();
    model_BuildMaterials();
    fixtures::shot_SetScene(W, H, 5.0f);
    RenderModel* rm = eye.model();
    const int32_t realSegments = rm->segmentCount;
    if (bones) rm->segmentCount = bones;
    if (!overlay) eye.weapon().sightCount = 0;
    eye.Hold();
    draw2d_Screen.width = W, draw2d_Screen.height = H;

    ghw_BeginScene();
    ghw_SetClearColor(0xFF000000);
    ghw_Clear(nullptr, 3);
    r3d_ResetFrameStats();
    player_DrawViewWeapon();
    r3d_FlushTranslucent();
    player_DrawWeaponOverlays();
    int32_t triangles = 0, vertices = 0;
    r3d_GetFrameStats(&triangles, &vertices, &f.draws);
    ghw_EndScene();
    f.nearAfter = r3d_SetNearPlane(0.2f);
    f.depthAfter = ghw_DrawDepth();
    f.pixels.assign(size_t(W) * H, 0);
    if (backend != GFX_BACKEND_NULL) ghw_GetSnapshot(nullptr, f.pixels.data(), int32_t(f.pixels.size()), 1);

    player_Object = nullptr;
    rm->segmentCount = realSegments;
    model_FreeMaterials();
    model_ClearVBFlags();
    model_FreeAll();
    return f;
}

// Lit pixels per quarter: top-left, top-right, bottom-left, bottom-right.
std::array<int32_t, 4> litQuarters(const Frame& f) {
    std::array<int32_t, 4> n{};
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            n[(y < H / 2 ? 0 : 2) + (x < W / 2 ? 0 : 1)] += (f.pixels[size_t(y) * W + x] & 0xFFFFFF) != 0;
    return n;
}

TEST(ViewWeaponDraw, WeaponLightsTheLowerRightAndTheNearPlaneComesBack) {
    const Frame gl = drawWeapon(GFX_BACKEND_GL, 0, false);
    const auto q = litQuarters(gl);
    EXPECT_EQ(0, q[0]);
    EXPECT_EQ(0, q[1]);
    EXPECT_EQ(0, q[2]);
    EXPECT_GT(q[3], 4);
    EXPECT_GT(gl.draws, 0);
    EXPECT_FLOAT_EQ(0.2f, gl.nearAfter);

    const Frame null = drawWeapon(GFX_BACKEND_NULL, 0, false);
    EXPECT_EQ(gl.draws, null.draws);
    EXPECT_FLOAT_EQ(0.2f, null.nearAfter);
}

TEST(ViewWeaponDraw, ManyBonesWithoutAnimationDrawNothing) {
    const Frame f = drawWeapon(GFX_BACKEND_GL, 200, false);
    EXPECT_EQ(0, f.draws);
    const auto q = litQuarters(f);
    EXPECT_EQ(0, q[0] + q[1] + q[2] + q[3]);
    EXPECT_FLOAT_EQ(0.2f, f.nearAfter);
}

TEST(ViewWeaponDraw, OverlayDrawsOverTheFrameAtDepthOneTenth) {
    const Frame f = drawWeapon(GFX_BACKEND_GL, 0, true);
    EXPECT_FLOAT_EQ(0.1f, f.depthAfter);
    const auto q = litQuarters(f);
    EXPECT_GT(q[0], 10);  // the overlay's corner of the screen (8 x 6 pixels)
    EXPECT_GT(q[3], 4);   // and the weapon
}

}  // namespace
