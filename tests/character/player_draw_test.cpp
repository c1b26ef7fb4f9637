// The first-person weapon on the headless GL device: a box weapon held to the right of and below
// the eye lights only the lower-right quarter of the frame, lit by the light the world gives the
// person, its sight overlay draws at depth 0.1, a model of more bones than the unanimated limit
// draws nothing, the near plane is 0.2 after every path, and the null device records the same
// draws. The sample's carbine, held at its view offset in a 640 x 480 frame, covers the bottom
// right, and its flash part shows at the muzzle only while the shot's flash mark is set.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "character/cmdact.h"
#include "character/local_player.h"
#include "eye_shot.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/light.h"
#include "gfx/model_cache.h"
#include "gfx/r3d.h"
#include "gfx/translucent.h"
#include "model_shot.h"
#include "sample_viewweapons.h"
#include "shot_scene.h"
#include "terrain/env.h"
#include "weapons/weapondef.h"
#include "weapons/wpnplayer.h"
#include "weapons/wpnslots.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

constexpr int32_t W = 64, H = 48;

struct Frame {
    std::vector<uint32_t> pixels;
    int32_t draws = 0;
    float nearAfter = 0;
    float depthAfter = 0;
};

// How the world lights the person: the sky and ambient colours of the environment, and a lamp
// (a dynamic light of that colour, 0 none) at the person's feet.
struct WorldLight {
    uint32_t sky = 0xFFFFFF, ambient = 0xFFFFFF;
    uint32_t lamp = 0;
};

// Draws the weapon (and its overlay in the top-left corner when asked) from the eye of a player
// standing 5 units back along game x, the scene camera's place; `bones` overrides the model's
// segment count.
Frame drawWeapon(GfxBackend backend, int32_t bones, bool overlay, const WorldLight& light = {}) {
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
    draw2d_State.screen.width = W, draw2d_State.screen.height = H;
    const EnvState savedEnv = env_State;
    env_State.sun.current = 0;
    env_State.sky.current = light.sky;
    env_State.ambient.current = light.ambient;
    light_ResetPool();
    const int32_t feet[3] = {-5 << 16, 0, 0};
    if (light.lamp) {
        EXPECT_NE(0, light_Alloc(feet, 2 << 16, light.lamp, LIGHT_PERMANENT, -1));
    }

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

    localperson_State.object = nullptr;
    env_State = savedEnv;
    light_ResetPool();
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

// Sum of one colour channel (shift 16 red, 8 green, 0 blue) over the lower-right quarter.
int64_t channelSum(const Frame& f, int shift) {
    int64_t sum = 0;
    for (int32_t y = H / 2; y < H; ++y)
        for (int32_t x = W / 2; x < W; ++x) sum += (f.pixels[size_t(y) * W + x] >> shift) & 0xFF;
    return sum;
}

TEST(ViewWeaponDraw, WeaponTakesTheLightTheWorldGivesThePerson) {
    // No sky, no ambient: the weapon stays black; a red lamp at the person's feet lights it red.
    const Frame dark = drawWeapon(GFX_BACKEND_GL, 0, false, {0, 0, 0});
    EXPECT_GT(dark.draws, 0);
    EXPECT_EQ(0, channelSum(dark, 16) + channelSum(dark, 8) + channelSum(dark, 0));
    const Frame lamp = drawWeapon(GFX_BACKEND_GL, 0, false, {0, 0, 0xFF0000});
    EXPECT_GT(channelSum(lamp, 16), 200);
    EXPECT_EQ(0, channelSum(lamp, 8));
    // A blue sky lights it blue.
    const Frame sky = drawWeapon(GFX_BACKEND_GL, 0, false, {0x0000FF, 0, 0});
    EXPECT_GT(channelSum(sky, 0), 200);
    EXPECT_EQ(0, channelSum(sky, 16));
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

// The sample carbine drawn from the eye (its flash mark set or not) in a 640 x 480 frame.
std::vector<uint32_t> drawSampleCarbine(bool flashing) {
    constexpr int32_t kW = 640, kH = 480;
    std::vector<uint32_t> pixels;
    fixtures::ShotDevice device(GFX_BACKEND_GL, kW, kH);
    if (!device.ok()) return pixels;
    r3d_MissionInit(100.0f);
    model_InitSystem(0x6);
    const int32_t at[3] = {24, -40, -38};  // the carbine's "pos" in the sample's weapon.def
    fixtures::EyeWeapon eye(5.0f, fixtures::mdl_SampleViewWeapon(fixtures::VIEWWPN_RIFLE), at, 60.0f);
    EXPECT_TRUE(eye.ok());
    if (!eye.ok()) return pixels;
    model_CreateBuffers();
    model_BuildMaterials();
    fixtures::shot_SetScene(kW, kH, 5.0f);
    eye.Hold();
    if (flashing) localperson_State.object->flags |= 0x800;
    draw2d_State.screen.width = kW, draw2d_State.screen.height = kH;
    const EnvState savedEnv = env_State;  // a white sky and ambient light the person
    env_State.sun.current = 0;
    env_State.sky.current = env_State.ambient.current = 0xFFFFFF;
    light_ResetPool();
    ghw_BeginScene();
    ghw_SetClearColor(0xFF000000);
    ghw_Clear(nullptr, 3);
    player_DrawViewWeapon();
    r3d_FlushTranslucent();
    ghw_EndScene();
    pixels.assign(size_t(kW) * kH, 0);
    ghw_GetSnapshot(nullptr, pixels.data(), int32_t(pixels.size()), 1);
    localperson_State.object = nullptr;
    env_State = savedEnv;
    model_FreeMaterials();
    model_ClearVBFlags();
    model_FreeAll();
    return pixels;
}

TEST(ViewWeaponDraw, SampleCarbineCoversTheBottomRightAndFlashesOnlyWhenMarked) {
    const std::vector<uint32_t> still = drawSampleCarbine(false);
    if (still.empty()) GTEST_SKIP() << "no GL device";
    const std::vector<uint32_t> shot = drawSampleCarbine(true);
    ASSERT_EQ(still.size(), shot.size());
    constexpr int32_t kW = 640, kH = 480;
    const auto lit = [&](const std::vector<uint32_t>& px, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        int32_t n = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) n += (px[size_t(y) * kW + size_t(x)] & 0xFFFFFF) != 0;
        return n;
    };
    // The weapon: the bottom-right quarter well covered, the top half and the left third clear.
    EXPECT_GT(lit(still, kW / 2, kH / 2, kW, kH), kW * kH / 40);
    EXPECT_EQ(0, lit(still, 0, 0, kW, kH / 2 - 40));
    EXPECT_EQ(0, lit(still, 0, 0, kW / 3, kH));
    // The flash adds lit pixels, all of them in the right half, where the muzzle is.
    const int32_t added = lit(shot, 0, 0, kW, kH) - lit(still, 0, 0, kW, kH);
    EXPECT_GT(added, 20);
    EXPECT_EQ(lit(still, 0, 0, kW / 2, kH), lit(shot, 0, 0, kW / 2, kH));
}

}  // namespace
