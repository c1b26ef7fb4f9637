// The render core on the null device: the state stack, cameras, fog, scene lights, counters,
// switches, mission start and the device callbacks' order.
#include "gfx/r3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "gfx/draw2d.h"
#include "gfx/material.h"
#include "gfx_fixture.h"
#include "objects_fixture.h"

namespace {

// Gives each test a running null device of 64 x 48 with the core freshly reset, no feature switch
// set, a far plane of 1000 and a viewport over the whole target. The projection and counter tests
// take these numbers as given, so a change in SetUp moves their expected values.
class RenderCore : public gfxtest::LayerTest {
protected:
    // Empty here. A derived fixture must fill it before it calls this SetUp, because Start
    // receives it while the device is being made.
    std::function<void(GfxNullAdapter&)> adapter;
    void SetUp() override {
        math_InitSinTable();
        r3d_Reset();
        Start(GFX_BACKEND_NULL, 64, 48, adapter);
        // The switches are set before the mission starts because r3d_MissionInit keeps whatever
        // switches are stored.
        r3d_SetFeatureSwitches(0);
        r3d_MissionInit(1000.0f);
        r3d_SetViewport(0, 0, 64, 48);
    }
    // The helpers use EXPECT and not ASSERT, since a fatal assertion can only stand in a function
    // that returns void. If the call fails, the zeroed light comes back and the test goes on.
    GfxLight Light(uint32_t i) {
        GfxLight l{};
        EXPECT_EQ(GFX_OK, ghw_GetDevice()->GetLight(i, &l));
        return l;
    }
    bool LightOn(uint32_t i) {
        bool on = false;
        EXPECT_EQ(GFX_OK, ghw_GetDevice()->GetLightEnable(i, &on));
        return on;
    }
};

// An adapter whose driver needs the depth-offset passes (the multipass workaround).
class RenderCoreMultipass : public RenderCore {
protected:
    void SetUp() override {
        // Assigned before RenderCore::SetUp runs, which passes it on to Start; set any later it
        // would miss the making of the device.
        adapter = [](GfxNullAdapter& a) {
            a.identifier.vendorId = 0x10DE;
            a.identifier.driverVersion = 4100;
        };
        RenderCore::SetUp();
        // Stops the test at once if these identifiers no longer switch the workaround on, as the
        // depth-offset checks would then fail for a reason that is hard to see.
        ASSERT_EQ(1, r3d_Caps().multipass);
    }
};

// Matrices here work on row vectors, so the offset sits in row 3: translation(1, 2, 3) has m[3][0]
// = 1, m[3][1] = 2 and m[3][2] = 3. The tests read offsets back from that row.
MatrixF translation(float x, float y, float z) {
    MatrixF m;
    math_TranslationF(&m, x, y, z);
    return m;
}

TEST_F(RenderCore, StateStackPushesCopiesAndPopsBackToTheBottom) {
    // A copy by value: r3d_CurState points into the live stack, and the last check needs the
    // bottom as it was before the pushes.
    const R3dState bottom = *r3d_CurState();
    EXPECT_EQ(0x10000u, bottom.excludeMask);
    EXPECT_EQ(1, bottom.useVariants);
    EXPECT_EQ(0, bottom.fixedFunction);

    r3d_PushStateShadow();
    // The shadow state keeps the bottom's 0x10000 and adds 0x20000 to the mask.
    EXPECT_EQ(0x30000u, r3d_CurState()->excludeMask);
    EXPECT_EQ(0, r3d_CurState()->colorAnim);
    EXPECT_EQ(1, r3d_CurState()->shadowPass);
    r3d_PushState();  // a copy of the shadow state, fixed function on top
    EXPECT_EQ(1, r3d_CurState()->shadowPass);
    EXPECT_EQ(1, r3d_CurState()->fixedFunction);
    MatrixF water = translation(1, 2, 3);
    r3d_PushStateWaterLine(&water);
    EXPECT_EQ(1, r3d_CurState()->translucentNow);
    EXPECT_EQ(1, r3d_CurState()->waterLineMode);
    EXPECT_EQ(128, r3d_CurState()->alphaRef);
    // The y part of translation(1, 2, 3), so the push also stores the water matrix in texture slot
    // 12, not transposed.
    EXPECT_EQ(2.0f, ghw_State.texMatrices[12].m[3][1]);
    EXPECT_EQ(3, r3d_StateDepth());
    for (int i = 0; i < 5; ++i) r3d_PopState();  // two more than pushed: the bottom stays
    EXPECT_EQ(0, r3d_StateDepth());
    // A comparison of raw bytes, so a field that the pushes or the surplus pops had altered in the
    // bottom state shows up without being listed here.
    EXPECT_EQ(0, std::memcmp(&bottom, r3d_CurState(), sizeof bottom));
}

TEST_F(RenderCore, PushesBeyondTheStackAreCountedAndUndoneByTheirPops) {
    const int extra = 10;
    // The bottom takes one of the R3D_STATE_DEPTH places, so R3D_STATE_DEPTH - 1 pushes fill the
    // stack and the last ten are only counted.
    for (int i = 0; i < R3D_STATE_DEPTH - 1 + extra; ++i) r3d_PushState();
    EXPECT_EQ(R3D_STATE_DEPTH - 1, r3d_StateDepth());
    EXPECT_EQ(extra, r3d_StateOverflow());
    r3d_CurState()->alphaRef = 7;  // lands on the top state
    for (int i = 0; i < extra; ++i) r3d_PopState();
    EXPECT_EQ(R3D_STATE_DEPTH - 1, r3d_StateDepth()) << "the counted pushes' pops pop nothing";
    // The overflow count is used up by now, so this is the first pop that takes a real state off
    // the stack.
    r3d_PopState();
    EXPECT_EQ(R3D_STATE_DEPTH - 2, r3d_StateDepth());
    EXPECT_EQ(1, gfxtest::CountOf(testutil::readText("ghw.txt"), "render-state stack full")) << "logged once";
    // A mission start drops whatever is still pushed: the depth goes from R3D_STATE_DEPTH - 2
    // straight to 0 without matching pops.
    r3d_MissionInit(10.0f);
    EXPECT_EQ(0, r3d_StateDepth());
    EXPECT_EQ(0, r3d_StateOverflow());
}

TEST_F(RenderCore, SceneColorQuadruplesEachChannelUpToAByte) {
    struct Case {
        uint32_t in, out;
    };
    // 0x102030 gives 0x10 x 4 = 0x40, 0x20 x 4 = 0x80 and 0x30 x 4 = 0xC0. In 0x40003F the red
    // would be 0x100 and stops at 0xFF, while 0x3F x 4 = 0xFC still fits. Each channel is capped
    // by itself, with no carry into its neighbour.
    for (const Case& c : {Case{0x102030, 0x4080C0}, Case{0x40003F, 0xFF00FC}, Case{0xFFFFFF, 0xFFFFFF}, Case{0, 0}}) {
        r3d_SetSceneColor(c.in);
        EXPECT_EQ(c.out, r3d_SceneColor()) << std::hex << c.in;
        // Colour source 10 holds the quadrupled colour, not the one passed in, scaled to 0..1 and
        // with alpha 0.
        EXPECT_FLOAT_EQ(float(c.out >> 16) / 255.0f, r3d_State.colorSrc[10].r);
        EXPECT_FLOAT_EQ(float(c.out & 255) / 255.0f, r3d_State.colorSrc[10].b);
        EXPECT_EQ(0.0f, r3d_State.colorSrc[10].a);
    }
    r3d_SetWeatherColors(0xFF0000, 0x0000FF);
    EXPECT_EQ(1.0f, r3d_State.colorSrc[7].r);
    EXPECT_EQ(1.0f, r3d_State.colorSrc[8].b);
    EXPECT_EQ(0.0f, r3d_State.colorSrc[8].r);
}

TEST_F(RenderCore, FogTypesChooseTheStart) {
    struct Case {
        int32_t type;
        float start, end;
        bool linear;
    };
    // Type 3 starts at a quarter of the end distance (400 / 4 = 100) and type 2 at half of it
    // (200); both ignore the start of 10 passed in. Types 5 and 1 use that start as given.
    const Case cases[] = {{3, 100.0f, 400.0f, true},
                          {2, 200.0f, 400.0f, true},
                          {5, 10.0f, 400.0f, true},
                          {1, 10.0f, 400.0f, true},
                          {0, 10.0f, 400.0f, false}};
    for (const Case& c : cases) {
        r3d_SetFog(10.0f, 400.0f, c.type);
        const GhwFogSet& set = ghw_FogSet(0);
        EXPECT_EQ(c.linear ? 1u : 0u, set.rangeFog) << "type " << c.type;
        if (c.linear) {
            EXPECT_EQ(c.start, set.start) << "type " << c.type;
            EXPECT_EQ(c.end, set.end) << "type " << c.type;
        } else {
            // With density ln(64) / 400, about 0.0104, the factor e^(-density x distance) has
            // fallen to 1/64 at the end distance of 400.
            EXPECT_FLOAT_EQ(float(std::log(64.0) / 400.0), set.density) << "type 0 is exponential";
        }
        // The camera's record gets the chosen start for the exponential type too, although that
        // type's fog set is checked by its density alone.
        EXPECT_EQ(c.start, r3d_Camera().fogStart);
        EXPECT_EQ(400.0f, r3d_Camera().fogEnd);
    }
}

TEST_F(RenderCore, SceneLightsFillDeviceLightsAndSources) {
    SceneLightSetup s{};
    s.sunOn = 1;
    s.sun[0] = 1.0f, s.sun[1] = 0.5f, s.sun[2] = 0.25f;
    // The 9 here and the 7 in sky[3] are marks: the stored setup must hold 0 in both places, which
    // is checked after the loop.
    s.sunReserved = 9.0f;
    s.fillOn = 1;
    s.fill[0] = s.fill[1] = s.fill[2] = 0.2f;
    s.sky[0] = s.sky[1] = s.sky[2] = 0.8f, s.sky[3] = 7.0f;
    s.ground[0] = s.ground[1] = s.ground[2] = 0.2f;
    struct Case {
        float strength;
        bool hemi;
        float sky;  // effective sky channel
    };
    // Ambient is the mean of sky and ground, (0.8 + 0.2) / 2 = 0.5, and the strength, held to
    // 0..1, scales the distance from it. Strength 5 counts as 1 and gives 0.5 + 0.3 = 0.8; 0.5
    // gives 0.5 + 0.15 = 0.65. At 0 or below the sky equals the ambient and both hemisphere lights
    // go off.
    for (const Case& c :
         {Case{5.0f, true, 0.8f}, Case{0.5f, true, 0.65f}, Case{0.0f, false, 0.5f}, Case{-1.0f, false, 0.5f}}) {
        s.hemiStrength = c.strength;
        r3d_SetSceneLights(s);
        EXPECT_EQ(c.hemi, LightOn(2)) << c.strength;
        EXPECT_EQ(c.hemi, LightOn(3)) << c.strength;
        const R3dLightData& d = r3d_LightData();
        EXPECT_FLOAT_EQ(0.5f, d.ambient[0]);
        EXPECT_FLOAT_EQ(c.sky, d.sky[1]) << c.strength;
        EXPECT_FLOAT_EQ(1.0f - c.sky, d.ground[1]) << c.strength;
        // The factor holds how far the sky lies above one half, cut to a whole byte and repeated
        // in three channels: 0.3 x 255 = 76.5 becomes 76, so 0x4C4C4C.
        EXPECT_EQ(uint32_t(std::clamp((c.sky - 0.5f) * 255.0f, 0.0f, 255.0f)) * 0x010101u, d.skyFactor);
        if (c.hemi) {
            // Light 2 points down and adds the lift, while light 3 points up with the same amount
            // negative, so together they brighten surfaces facing up and darken those facing down
            // around the ambient level.
            const float lift = (std::min(c.strength, 1.0f)) * 0.3f;
            EXPECT_NEAR(lift, Light(2).diffuse.g, 1e-6);
            EXPECT_NEAR(-lift, Light(3).diffuse.g, 1e-6);
            EXPECT_EQ(-1.0f, Light(2).direction.y);
            EXPECT_EQ(1.0f, Light(3).direction.y);
        }
    }
    EXPECT_EQ(0.0f, r3d_SceneLights().sunReserved);
    EXPECT_EQ(0.0f, r3d_SceneLights().sky[3]);
    EXPECT_FLOAT_EQ(0.5f, r3d_State.colorSrc[6].g);
    EXPECT_EQ(1.0f, r3d_State.colorSrc[9].r);
    // Channels are cut, not rounded: 0.5 x 255 = 127.5 becomes 0x7F and 0.25 x 255 = 63.75 becomes
    // 0x3F.
    EXPECT_EQ(0xFF7F3Fu, r3d_LightData().sunFactor);
    ASSERT_TRUE(LightOn(0));
    ASSERT_TRUE(LightOn(1));
    // The sun shines along the negated default direction.
    Vec3F toSun;
    r3d_DefaultLightDir(&toSun);
    // The default direction comes from fixed-point values and need not have a length of exactly
    // one, so it is normalised before it is compared with the device light.
    const float len = std::sqrt(toSun.x * toSun.x + toSun.y * toSun.y + toSun.z * toSun.z);
    EXPECT_NEAR(-toSun.x / len, Light(0).direction.x, 1e-6);
    EXPECT_NEAR(-toSun.y / len, Light(0).direction.y, 1e-6);
    EXPECT_EQ(100000.0f, Light(0).range);
    EXPECT_EQ(1.0f, Light(0).attenuation0);
    s.sunOn = s.fillOn = 0;
    r3d_SetSceneLights(s);
    EXPECT_FALSE(LightOn(0));
    EXPECT_FALSE(LightOn(1));
    EXPECT_EQ(0.0f, r3d_State.colorSrc[9].r);
    r3d_DisableSceneLights();
    EXPECT_FALSE(LightOn(2));
}

TEST_F(RenderCore, DefaultSunDirectionInBothForms) {
    int32_t w[3];
    r3d_DefaultLightDirFixed(w);
    // The fixed form has 16 fraction bits: 11380 / 65536 = 0.17364502. The float form orders its
    // axes differently: its x is minus w[1], its y is w[2] and its z is w[0].
    EXPECT_EQ(11380, w[1]);
    Vec3F f;
    r3d_DefaultLightDir(&f);
    EXPECT_EQ(-0.17364502f, f.x);
    EXPECT_EQ(float(w[2]) / 65536.0f, f.y);
    EXPECT_EQ(float(w[0]) / 65536.0f, f.z);
    // About 225 degrees round, 10 degrees up: both horizontal parts near -0.696.
    EXPECT_NEAR(-0.696, w[0] / 65536.0, 0.002);
    EXPECT_NEAR(0.696, w[2] / 65536.0, 0.002);
}

TEST_F(RenderCoreMultipass, CameraSetsTransformsProjectionAndDepthOffsets) {
    const MatrixF view = translation(0, 0, 5);
    r3d_SetCamera(&view, 90.0f);
    GfxMatrix got{};
    ASSERT_EQ(GFX_OK, ghw_GetDevice()->GetTransform(GFXTS_VIEW, &got));
    EXPECT_EQ(5.0f, got.m[3][2]);
    ASSERT_EQ(GFX_OK, ghw_GetDevice()->GetTransform(GFXTS_PROJECTION, &got));
    const R3dCamera& cam = r3d_Camera();
    // Horizontal field 90 degrees on a 64x48 viewport: x scale 1, y scale 4/3.
    EXPECT_NEAR(1.0f, got.m[0][0], 1e-5);
    EXPECT_NEAR(64.0f / 48.0f, got.m[1][1], 1e-5);
    // The depth scale is far / (far - near), with the far plane from SetUp and the near plane of
    // 0.2 that a mission start sets. The 1 in m[2][3] copies the view depth into w for the divide.
    EXPECT_NEAR(1000.0f / (1000.0f - 0.2f), got.m[2][2], 1e-5);
    EXPECT_EQ(1.0f, got.m[2][3]);
    EXPECT_EQ(-5.0f, cam.viewInverse.m[3][2]);
    // viewProjT is the transpose of viewProj, so one off-diagonal pair must match crosswise.
    EXPECT_EQ(cam.viewProj.m[1][0], cam.viewProjT.m[0][1]);
    // Depth offsets: index 0 is the view-projection; a larger index puts the same point nearer.
    EXPECT_EQ(0, std::memcmp(&r3d_State.depthVP[0], &cam.viewProj, sizeof(MatrixF)));
    float depth[4];
    // Sends the world point (0, 0, 10) through each matrix. Its x and y are 0, so only rows 2 and
    // 3 contribute, and z / w is the depth that would be compared.
    for (int k = 0; k < 4; ++k) {
        const MatrixF& m = r3d_State.depthVP[k];
        const float z = 10.0f * m.m[2][2] + m.m[3][2], w = 10.0f * m.m[2][3] + m.m[3][3];
        depth[k] = z / w;
    }
    EXPECT_GT(depth[0], depth[1]);
    EXPECT_GT(depth[1], depth[2]);
    EXPECT_GT(depth[2], depth[3]);
    // Texture slot 2: the camera's rotation only.
    EXPECT_EQ(0.0f, ghw_State.texMatrices[2].m[3][2]);
    EXPECT_EQ(1.0f, ghw_State.texMatrices[2].m[3][3]);
    // Zoomed: half the width gives half the aspect.
    r3d_SetCameraEx(&view, 90.0f, 0.5f, 1.0f);
    EXPECT_NEAR(32.0f / 48.0f, r3d_Camera().proj.m[1][1] / r3d_Camera().proj.m[0][0], 1e-5);
    // Without the workaround the offsets are neither computed nor used.
    r3d_MissionInit(1000.0f);
    gfxnull_Config().adapters.at(0).identifier.vendorId = 0;
    ghw_Device().multipass = 0;
    r3d_SetFeatureSwitches(0);
    r3d_SetCamera(&view, 90.0f);
    // In a matrix computed for this camera, such as depthVP[0], this element is 1. The 0 shows
    // that r3d_SetCamera left entry 1 unfilled.
    EXPECT_EQ(0.0f, r3d_State.depthVP[1].m[2][3]);
    // The plane setters return the previous value: the first call gives back 0.2, the second the
    // 1.0 just set, and the far plane still reports the 1000 of the mission start.
    EXPECT_EQ(0.2f, r3d_SetNearPlane(1.0f));
    EXPECT_EQ(1.0f, r3d_SetNearPlane(0.2f));
    EXPECT_EQ(1000.0f, r3d_SetFarPlane(50.0f));
}

TEST_F(RenderCore, ViewportsKeepTheirDepthRanges) {
    r3d_SetViewport(1, 2, 30, 20);
    GfxViewport vp{};
    ASSERT_EQ(GFX_OK, ghw_GetDevice()->GetViewport(&vp));
    EXPECT_EQ(30u, vp.width);
    // This is 1 - 1/32768, so the ordinary viewport stops just short of the full depth range,
    // while the front one ends at 0.1.
    EXPECT_EQ(0.999969482421875f, vp.maxZ);
    r3d_SetViewportFront(0, 0, 64, 48);
    ASSERT_EQ(GFX_OK, ghw_GetDevice()->GetViewport(&vp));
    EXPECT_EQ(0.1f, vp.maxZ);
    EXPECT_EQ(64u, r3d_Camera().viewport.width);
}

// A box's rows on the screen: the camera at the origin looking along +z, 90 degrees wide over
// 640 x 480 (320 pixels a unit at unit distance, the centre row 240).
TEST_F(RenderCore, ScreenRowsOfABoxCutAtTheNearPlaneAndTheViewport) {
    r3d_SetViewport(0, 0, 640, 480);
    const MatrixF view = r3d_IdentityF();
    r3d_SetCamera(&view, 90.0f);
    // Corners are relative to the box's own matrix, and rows grow downwards. For the box below the
    // middle, the upper edge is highest at its far face, 1 unit down at 10.5, and the lower edge
    // is lowest at its near face, 2 units down at 9.5: rows 270.5 and 307.4.
    const struct {
        const char* what;
        float lo[3], hi[3], at[3];
        bool seen;
        float top, bottom;
    } cases[] = {
        // Its near face 9.5 ahead gives its extent: 1 unit up and down is 320 / 9.5 rows.
        {"ahead", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, {0, 0, 10}, true, 240 - 320 / 9.5f, 240 + 320 / 9.5f},
        {"below the middle",
         {-0.5f, -2, -0.5f},
         {0.5f, -1, 0.5f},
         {0, 0, 10},
         true,
         240 + 320 / 10.5f,
         240 + 640 / 9.5f},
        {"behind", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, {0, 0, -10}, false, 0, 0},
        {"off to the side", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, {100, 0, 10}, false, 0, 0},
        {"above the view", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, {0, 50, 10}, false, 0, 0},
        // Through the near plane: it reaches the top edge, and its bottom is the middle row.
        {"through the near plane", {-0.5f, 0, -5}, {0.5f, 1, 5}, {0, 0, 0}, true, 0, 240},
    };
    for (const auto& c : cases) {
        // The -7 is a mark no visible case produces; for a box out of view the function must
        // return false and leave both outputs untouched.
        float top = -7, bottom = -7;
        EXPECT_EQ(c.seen, r3d_ScreenRows(c.lo, c.hi, translation(c.at[0], c.at[1], c.at[2]), &top, &bottom)) << c.what;
        EXPECT_NEAR(c.seen ? c.top : -7, top, 0.01f) << c.what;
        EXPECT_NEAR(c.seen ? c.bottom : -7, bottom, 0.01f) << c.what;
    }
    // A viewport lower on the target moves the rows with it.
    r3d_SetViewport(0, 100, 640, 480);
    float top = 0, bottom = 0;
    ASSERT_TRUE(r3d_ScreenRows(cases[0].lo, cases[0].hi, translation(0, 0, 10), &top, &bottom));
    EXPECT_NEAR(340 - 320 / 9.5f, top, 0.01f);
}

TEST_F(RenderCoreMultipass, OrthoCamerasAndShadowProjections) {
    const Vec3F down{0.0f, -1.0f, 0.0f};
    // A half extent of 4 gives the scale 1 / 4 = 0.25, so 4 units from the centre reach the edge
    // of the view.
    r3d_SetOrthoCamera(&down, 4.0f);
    EXPECT_EQ(8.0f, r3d_Camera().view.m[3][2]);
    EXPECT_EQ(0.25f, r3d_Camera().proj.m[0][0]);
    EXPECT_EQ(0.0002f, r3d_Camera().proj.m[2][2]);
    // Under an orthographic camera even the highest offset entry equals the plain view-projection,
    // although the workaround is on.
    EXPECT_EQ(0, std::memcmp(&r3d_State.depthVP[3], &r3d_Camera().viewProj, sizeof(MatrixF)));
    // The direction has length 2 on purpose: the view's axis entries still come out as -1 and 1,
    // so it is normalised on the way.
    const Vec3F dir{0.0f, 0.0f, 2.0f};
    r3d_SetOrthoCameraDir(&dir, 2.0f);
    EXPECT_EQ(-1.0f, r3d_Camera().view.m[0][1]);
    EXPECT_EQ(1.0f, r3d_Camera().view.m[1][0]);
    EXPECT_NEAR(0.1f, r3d_Camera().view.m[3][2], 1e-7);
    EXPECT_EQ(0.0005f, r3d_Camera().proj.m[2][2]);

    // A: the origin maps to (0.5, 0.5); a step of h along the light's right axis to u = 1, along
    // its up axis to v = 0.
    const Vec3F look{0.0f, 0.0f, 1.0f}, origin{3.0f, 4.0f, 5.0f};
    MatrixF a, b;
    r3d_ShadowMatrices(&a, &b, &look, 2.0f, &origin, &look, 0);
    // Multiplies a point as a row vector and returns the single output column c, without dividing
    // by w.
    auto apply = [](const MatrixF& m, Vec3F p, int c) {
        return p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    };
    EXPECT_NEAR(0.5f, apply(a, origin, 0), 1e-6);
    EXPECT_NEAR(0.5f, apply(a, origin, 1), 1e-6);
    // Two units right of the origin with h = 2 gives 0.5 + 0.5 x 2 / 2 = 1; the same step up gives
    // v = 0.5 - 0.5 = 0, as v runs downwards.
    EXPECT_NEAR(1.0f, apply(a, {5.0f, 4.0f, 5.0f}, 0), 1e-6);
    EXPECT_NEAR(0.0f, apply(a, {3.0f, 6.0f, 5.0f}, 1), 1e-6);
    EXPECT_NEAR(0.5f + 0.25f * 2.0f, apply(b, {3.0f, 4.0f, 7.0f}, 0), 1e-6) << "depth along the second look";
    EXPECT_NEAR(0.5f + 0.25f * 0.333f * 0.25f * 2.0f, apply(b, {3.0f, 4.0f, 7.0f}, 1), 1e-6);
    EXPECT_EQ(0.0f, b.m[3][3]);
    // The projection: camera-space matrices in slots 10 and 11, world-space ones transposed in
    // the program constants.
    const MatrixF view = translation(0, 0, 5);
    r3d_SetCamera(&view, 90.0f);
    r3d_SetShadowProjection(&look, 2.0f, &origin, &look);
    float c[8][4];
    // Eight registers from 32 hold both matrices transposed: a in c[0] to c[3] and b in c[4] to
    // c[7]. So b.m[2][1] is found in register 4 + 1, component 2.
    ASSERT_EQ(GFX_OK, ghw_GetDevice()->GetVertexShaderConstant(32, &c[0][0], 8));
    EXPECT_EQ(a.m[3][0], c[0][3]);
    EXPECT_EQ(b.m[2][1], c[5][2]);
    MatrixF slot10;
    std::memcpy(&slot10, &ghw_State.texMatrices[10], sizeof slot10);
    EXPECT_NEAR(0.5f, apply(slot10, {3.0f, 4.0f, 0.0f}, 0), 1e-5)
        << "the origin seen from the camera, five units nearer";
}

TEST_F(RenderCore, FrameCountersCountIndexedDraws) {
    GfxDevice* d = ghw_GetDevice();
    GDynamicVB& vb = r3d_SharedVB();
    GDynamicIB& ib = r3d_SharedIB();
    // The references above are taken before the buffers exist; this call fills those same objects,
    // so vb.buffer and ib.buffer may only be read after it.
    ASSERT_EQ(0, r3d_CreateSharedBuffers());
    EXPECT_EQ(R3D_SHARED_VERTICES * R3D_SHARED_STRIDE, vb.buffer->length);
    EXPECT_EQ(R3D_SHARED_FVF, vb.buffer->fvf);
    EXPECT_EQ(R3D_SHARED_INDICES * 2, ib.buffer->length);
    d->SetStreamSource(0, vb.buffer, R3D_SHARED_STRIDE);
    d->SetIndices(ib.buffer, 0);
    r3d_ResetFrameStats();
    EXPECT_EQ(0, r3d_DrawIndexed(GFXPT_TRIANGLELIST, 0, 4, 0, 6));
    EXPECT_EQ(0, r3d_DrawIndexed(GFXPT_TRIANGLESTRIP, 0, 5, 0, 5));
    int32_t tris, verts, calls;
    r3d_GetFrameStats(&tris, &verts, &calls);
    // Six indices of a list are 2 triangles and five of a strip are 5 - 2 = 3. The vertex count
    // adds up the vertex ranges passed in, 4 + 5 = 9, not the indices.
    EXPECT_EQ(5, tris);
    EXPECT_EQ(9, verts);
    EXPECT_EQ(2, calls);
    r3d_SaveFrameStats();
    r3d_DrawIndexed(GFXPT_TRIANGLELIST, 0, 3, 0, 3);
    r3d_RestoreFrameStats();
    r3d_GetFrameStats(&tris, nullptr, nullptr);
    EXPECT_EQ(5, tris) << "drawing between save and restore does not count";
    r3d_ResetFrameStats();
    r3d_GetFrameStats(&tris, &verts, &calls);
    EXPECT_EQ(0, tris + verts + calls);
    // A reset does not throw the counts away: it moves them into the previous frame's record
    // before clearing.
    EXPECT_EQ(5, r3d_PrevFrameStats().triangles);
    EXPECT_EQ(1, r3d_PrevFrameStats().stripCalls);
    r3d_SharedIB().Release();
    r3d_SharedVB().Release();
}

TEST_F(RenderCore, SwitchesTogglesAndMissionStart) {
    // Without all three on the device, a 0 after the switches would prove nothing.
    ASSERT_TRUE(ghw_CurrentCaps().hwTnL && ghw_CurrentCaps().hwVertexShaders && ghw_CurrentCaps().hwPixelShaders);
    r3d_SetFeatureSwitches(R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PALETTE);
    EXPECT_EQ(1, r3d_Caps().hwTnL);
    EXPECT_EQ(0, r3d_Caps().hwVertexShaders);
    EXPECT_EQ(1, r3d_Caps().hwPixelShaders);
    EXPECT_EQ(0, r3d_Caps().paletteSkinning);
    r3d_MissionInit(0.0f);  // keeps the stored switches
    EXPECT_EQ(0, r3d_Caps().hwVertexShaders);
    // A far distance of 0 is raised to 1, which keeps it beyond the near plane of 0.2 and the
    // projection's far - near above zero.
    EXPECT_EQ(1.0f, r3d_Camera().farPlane);
    EXPECT_EQ(0.2f, r3d_Camera().nearPlane);
    EXPECT_EQ(1.0f, r3d_State.colorSrc[1].a);
    EXPECT_EQ(1.0f, r3d_State.scalarSrc[1]);
    EXPECT_EQ(1.0f, r3d_DrawAlpha());
    EXPECT_EQ(1.0f, ghw_State.texMatrices[1].m[2][2]);

    for (int32_t option : {0, 1, 2}) {
        r3d_SetEnvCubeSize(option);
        EXPECT_EQ(64 << option, r3d_EnvCubeEdge());
    }
    // Commands 490 and 491 flip one flag each, and an unknown number returns false. Both are sent
    // again below to flip the flags back for whatever runs next.
    EXPECT_TRUE(r3d_DebugCommand(490));
    EXPECT_EQ(0, r3d_DrawRenderModelOn());
    EXPECT_EQ(1, r3d_ModelDrawOn());
    EXPECT_TRUE(r3d_DebugCommand(491));
    EXPECT_EQ(0, r3d_ModelDrawOn());
    EXPECT_FALSE(r3d_DebugCommand(492));
    r3d_DebugCommand(490);
    r3d_DebugCommand(491);

    r3d_State.variantSel[3] = 9;
    r3d_ClearVariantSel();
    EXPECT_EQ(0, r3d_State.variantSel[3]);
    // Just a distinct address to compare: it points at no texture and must not be read through, so
    // it is taken out again before the test ends.
    GTexture* face = reinterpret_cast<GTexture*>(&r3d_State.variantSel[0]);
    r3d_SetFaceTexture2(face);
    EXPECT_EQ(face, r3d_FaceTexture(2));
    EXPECT_EQ(nullptr, r3d_FaceTexture(1));
    r3d_SetFaceTexture2(nullptr);
    r3d_SetFeatureSwitches(0);
}

// The order the device callbacks run their steps in, and where the shared dynamic buffers are
// released and made among them ("+": both exist when the step runs).
std::vector<std::string> g_steps;
void note(const char* step) {
    g_steps.push_back(std::string(step) + (r3d_SharedVB().buffer && r3d_SharedIB().buffer ? "+" : ""));
}

TEST_F(RenderCore, DeviceCallbacksRunTheirStepsInOrder) {
    const R3dDeviceHooks saved = r3d_DeviceHooks();
    R3dDeviceHooks& h = r3d_DeviceHooks();
// The slot's name serves both as the member to fill and as the recorded text. The lambda captures
// nothing, so it can stand as a plain function pointer, which is why the record is a global.
#define STEP(slot) h.slot = [] { note(#slot); }
    STEP(skyReleaseDomeBuffers);
    STEP(waterReleaseDynamicBuffer);
    STEP(shadowReleaseGridBuffers);
    STEP(wakeReleaseMesh);
    STEP(scarReleaseBuffers);
    STEP(pfxReleaseGfx);
    STEP(trnDeviceLost);
    STEP(opticsReleaseTargets);
    STEP(opticsCreateTargets);
    STEP(trnDeviceRestored);
    STEP(pfxInitGfx);
    STEP(scarCreateBuffers);
    STEP(waterBuildWakeMesh);
    STEP(shadowDeviceRestored);
    STEP(waterCreateDynamicBuffer);
    STEP(skyCreateDomeBuffers);
    STEP(trnResetEnvCubeFaces);
#undef STEP
    g_steps.clear();
    r3d_RegisterDeviceCallbacks();
    r3d_DeviceRestored();  // mission start: the shared buffers are made among the steps
    // The first "+" is at shadowDeviceRestored, so the shared buffers are made after the wake mesh
    // and before the shadow step.
    const std::vector<std::string> restored = {
        "opticsCreateTargets",       "trnDeviceRestored",     "pfxInitGfx",
        "scarCreateBuffers",         "waterBuildWakeMesh",    "shadowDeviceRestored+",
        "waterCreateDynamicBuffer+", "skyCreateDomeBuffers+", "trnResetEnvCubeFaces+"};
    EXPECT_EQ(restored, g_steps);
    g_steps.clear();
    // A lost device reset by the layer runs both callbacks around the reset.
    gfxnull_SetCooperativeLevel(ghw_GetDevice(), GFX_ERR_DEVICENOTRESET);
    ghw_CheckDevice();
    // Here the "+" ends after shadowReleaseGridBuffers: the shared buffers go once the sky, water
    // and shadow steps have run, and before the wake mesh is released.
    const std::vector<std::string> lost = {
        "skyReleaseDomeBuffers+", "waterReleaseDynamicBuffer+", "shadowReleaseGridBuffers+",
        "wakeReleaseMesh",        "scarReleaseBuffers",         "pfxReleaseGfx",
        "trnDeviceLost",          "opticsReleaseTargets"};
    // Must be fatal, since the iterators below would run past the end of a shorter record.
    ASSERT_GE(g_steps.size(), lost.size());
    EXPECT_EQ(lost, std::vector<std::string>(g_steps.begin(), g_steps.begin() + long(lost.size())));
    EXPECT_EQ(restored, std::vector<std::string>(g_steps.begin() + long(lost.size()), g_steps.end()));
    // Releases the shared buffers while the recording hooks are still in place. The callbacks are
    // then taken off the device layer before the saved hooks return.
    r3d_DeviceLost();
    ghw_SetDeviceCallbacks(nullptr, nullptr);
    h = saved;
}

}  // namespace
