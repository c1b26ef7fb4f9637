// The sky: the dome's geometry and buffers, the star field of a fresh generator, the glare ramp,
// the "UPL_INTENSITY" values of the sun and halo by sun fade, the sun's reflection point (with a
// ray level with the water), the dazzle terms, the glow brightness and the glow points' reach;
// and, on headless GL and the null device alike, the cloud dome drawn above the horizon and a
// foliage batch near the camera covering pixels, with the same draws recorded on both.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../gfx/objects_fixture.h"
#include "engine/file.h"
#include "engine/math.h"
#include "gfx/ctrlreg.h"
#include "gfx/material.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "mission/mission.h"
#include "model_writer.h"
#include "render/device_steps.h"
#include "render/foliage.h"
#include "render/sky.h"
#include "sample_sky.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "terrain/trn_lod.h"
#include "terrain/view.h"
#include "terrain_fixture.h"
#include "world/dcb.h"

namespace {

int32_t Intensity() { return model_State.ctrlRegs[sky_IntensityRegister()]; }

FixVec SunDir() {
    int32_t d[3];
    r3d_DefaultLightDirFixed(d);
    return {d[0], d[1], d[2]};
}

// The main view at `position` (16.16) whose view axis (row 0 of the camera matrix) is `axis`.
void SetMainView(int32_t x, int32_t y, int32_t z, const FixVec& axis) {
    view_State.current = ViewFrustum{};
    view_State.current.position[0] = x;
    view_State.current.position[1] = y;
    view_State.current.position[2] = z;
    math_IdentityFix(&view_State.current.view);
    view_State.current.view.m[0][0] = axis.x * 64;
    view_State.current.view.m[0][1] = axis.y * 64;
    view_State.current.view.m[0][2] = axis.z * 64;
}

// A scene of one backend: the sample sky and plant as loose files, the model system, the
// environment's defaults settled as at a mission start, a flat map grown with kind 0 everywhere.
class SkyScene : public gfxtest::LayerTest {
protected:
    void StartScene(GfxBackend backend, int w = 64, int h = 48) {
        Start(backend, w, h);
        std::vector<fixtures::PffWriterEntry> entries;
        fixtures::sample_AddSky(entries);
        for (const auto& e : entries) ASSERT_TRUE(testutil::writeFile(dir.file(e.name), e.data.data(), e.data.size()));
        file_Init();
        env_SetDefaults();
        env_ResetColors();
        env_StartMission();
        r3d_MissionInit(4000.0f);
        model_InitSystem(0x6);
        model_SetEnvOption(1);  // model textures get their device textures
        terrain_fixture::makeFlatMap(512);
        foliage.assign(256 * 256, 1);
        trn_State.map.foliageMap = foliage.data();
        trn_State.map.foliageWidth = 256;
        trn_State.map.foliageLog2 = 8;
        colour.assign(size_t{TRN_MAP_SIZE} * TRN_MAP_SIZE, 0xFF30C030u);
        trn_State.map.colorMap = colour.data();
        trn_State.map.tint = 0xFF808080;
        std::strcpy(trn_State.foliage[0].graphic, "bush.3di");
        trn_State.foliage[0].colorLower = trn_State.foliage[0].colorUpper = 1;
        sky_ConstructDome();
        sky_LoadModels();
        trn_InitFoliage(TRN_MAP_SIZE, 32, trn_State.map.depth);
        model_CreateBuffers();
        model_BuildMaterials();
        sky_CreateDomeBuffers();
        sky_LoadCloudTextures();
        started = true;
    }
    void TearDown() override {
        if (started) {
            sky_FreeCloudTextures();
            sky_ReleaseDomeBuffers();
            trn_ReleaseFoliage();
            trn_ForgetFoliage();
            sky_ForgetModels();
            model_FreeMaterials();
            model_ClearVBFlags();
            model_FreeAll();
            trn_State.map.foliageMap = nullptr;
            trn_State.map.colorMap = nullptr;
            terrain_fixture::clearMap();
        }
        file_Init();
        LayerTest::TearDown();
    }
    // Renders with a camera at render-space `eye` turned by yaw and pitch (radians).
    void Camera(float x, float y, float z, float yaw, float pitch) {
        const float eye[3] = {x, y, z};
        MatrixF view;
        trn_LookMatrix(&view.m[0][0], eye, yaw, pitch);
        r3d_SetViewport(0, 0, screenWidth, screenHeight);
        r3d_SetCamera(&view, 60.0f);
        // The same camera as the main view: world (x, y, z) = (Z, -X, Y).
        SetMainView(int32_t(z * 65536), int32_t(-x * 65536), int32_t(y * 65536), {0x10000, 0, 0});
    }
    int Lit(const std::vector<uint32_t>& px, int rowFrom, int rowTo) const {
        int n = 0;
        for (int y = rowFrom; y < rowTo; ++y)
            for (int x = 0; x < screenWidth; ++x) n += (px[size_t(y * screenWidth + x)] & 0xFFFFFF) != 0;
        return n;
    }

    std::vector<uint8_t> foliage;
    std::vector<uint32_t> colour;
    bool started = false;
};

class SkyNull : public SkyScene {
protected:
    void SetUp() override { StartScene(GFX_BACKEND_NULL); }
};

class SkyDraw : public SkyScene, public ::testing::WithParamInterface<GfxBackend> {
protected:
    void SetUp() override { StartScene(GetParam()); }
};

}  // namespace

TEST_F(SkyNull, DomeGeometryAndBuffers) {
    ASSERT_NE(nullptr, sky_State.dome.vb);
    ASSERT_NE(nullptr, sky_State.dome.ib);
    GfxDevice* dev = ghw_GetDevice();
    void* data = nullptr;
    ASSERT_EQ(GFX_OK, dev->LockVertexBuffer(sky_State.dome.vb, 0, 0, &data, GFXLOCK_READONLY));
    std::vector<ImmediateVertex> v(static_cast<ImmediateVertex*>(data),
                                   static_cast<ImmediateVertex*>(data) + SKY_DOME_VERTICES);
    dev->UnlockVertexBuffer(sky_State.dome.vb);
    ASSERT_EQ(GFX_OK, dev->LockIndexBuffer(sky_State.dome.ib, 0, 0, &data, GFXLOCK_READONLY));
    std::vector<uint16_t> ix(static_cast<uint16_t*>(data), static_cast<uint16_t*>(data) + SKY_DOME_INDICES);
    dev->UnlockIndexBuffer(sky_State.dome.ib);

    struct Case {
        int vertex;
        float x, y, z, u0, u1;
    } cases[] = {
        {0, 0, 500.0f, 0, 0, 0},                             // centre
        {17 * 8, 0, 377.72f, 640.0f, 0, 0},                  // ring 8 at angle 0
        {17 * 16, 0, 0, 1280.0f, 0, 0},                      // rim
        {17 * 16 + 4, 1280.0f, 0, 0, 1280.0f / 480, 1.25f},  // rim a quarter turn on
        {17 * 16 + 16, 0, 0, 1280.0f, 0, 0},                 // the seam repeats angle 0
    };
    for (const Case& c : cases) {
        const ImmediateVertex& o = v[size_t(c.vertex)];
        EXPECT_NEAR(c.x, o.x, 0.01) << c.vertex;
        EXPECT_NEAR(c.y, o.y, 0.1) << c.vertex;
        EXPECT_NEAR(c.z, o.z, 0.01) << c.vertex;
        EXPECT_NEAR(c.u0, o.u0, 1e-4) << c.vertex;
        EXPECT_NEAR(c.u1, o.u1, 1e-4) << c.vertex;
        EXPECT_EQ(0xFF606060u, o.diffuse);
    }
    const uint16_t first[6] = {0, 18, 17, 0, 1, 18}, last[6] = {270, 288, 287, 270, 271, 288};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(first[i], ix[size_t(i)]);
        EXPECT_EQ(last[i], ix[size_t(SKY_DOME_INDICES - 6 + i)]);
    }
    // The environment's default height is 200 raw: 1/328 of a unit, a flat dome.
    sky_SetDomeHeight(200.0f / 65536.0f);
    ASSERT_EQ(GFX_OK, dev->LockVertexBuffer(sky_State.dome.vb, 0, 0, &data, GFXLOCK_READONLY));
    EXPECT_NEAR(0.00305f, static_cast<ImmediateVertex*>(data)[0].y, 1e-5);
    dev->UnlockVertexBuffer(sky_State.dome.vb);
    // Released buffers: rebuilding does nothing and the device holds none of them.
    const int live = gfxnull_LiveObjects(dev);
    sky_ReleaseDomeBuffers();
    EXPECT_EQ(live - 2, gfxnull_LiveObjects(dev));
    sky_SetDomeHeight(500.0f);
    ClearCalls();
    sky_DrawDome();
    EXPECT_TRUE(Calls().empty()) << "no buffers, no drawing";
}

TEST_F(SkyNull, DomeDrawStatesAndDeviceReset) {
    SetMainView(0, 0, 40 << 16, {0x10000, 0, 0});
    env_State.skyScroll = 0x100000;
    ClearCalls();
    sky_DrawDome();
    EXPECT_EQ(0xFFFFFF, LastRenderState(GFXRS_AMBIENT));
    int draws = 0;
    for (const GfxCall& c : Calls()) {
        if (c.op != GFXCALL_DRAW) continue;
        ++draws;
        EXPECT_EQ(uint32_t(SKY_DOME_TRIANGLES), c.b);
    }
    EXPECT_EQ(1, draws);
    // Both stages end without their coordinate transforms.
    EXPECT_EQ(0, LastStageState(0, GFXTSS_TEXTURETRANSFORMFLAGS));
    EXPECT_EQ(0, LastStageState(1, GFXTSS_TEXTURETRANSFORMFLAGS));
    // A device reset through the render core's callbacks releases and re-makes the buffers with
    // the height kept.
    render_InstallDeviceHooks();
    sky_SetDomeHeight(250.0f);
    r3d_DeviceLost();
    EXPECT_EQ(nullptr, sky_State.dome.vb);
    EXPECT_EQ(nullptr, sky_State.dome.ib);
    r3d_DeviceRestored();
    ASSERT_NE(nullptr, sky_State.dome.vb);
    void* data = nullptr;
    ASSERT_EQ(GFX_OK, ghw_GetDevice()->LockVertexBuffer(sky_State.dome.vb, 0, 0, &data, GFXLOCK_READONLY));
    EXPECT_FLOAT_EQ(250.0f, static_cast<ImmediateVertex*>(data)[0].y);
    ghw_GetDevice()->UnlockVertexBuffer(sky_State.dome.vb);
    // The restore made every device object of the render core (shared buffers, wake mesh, targets):
    // losing the device once more releases them before the next test.
    r3d_DeviceLost();
    r3d_DeviceHooks() = R3dDeviceHooks{};
}

// The terrain's settings hand the second cloud map to the sky: a loaded dome takes it at once, a
// missing map leaving the one-layer material.
TEST_F(SkyNull, SecondCloudMapHandedOverReloadsTheDome) {
    ASSERT_NE(nullptr, sky_State.dome.cloud2);
    const std::string name = env_State.cloudMap2;
    sky_SetCloudMap2("nosuch.pcx");
    EXPECT_STREQ("nosuch.pcx", env_State.cloudMap2);
    EXPECT_EQ(nullptr, sky_State.dome.cloud2);
    EXPECT_NE(nullptr, sky_State.dome.cloud1);
    EXPECT_NE(nullptr, sky_State.dome.material);
    sky_SetCloudMap2(name.c_str());
    EXPECT_NE(nullptr, sky_State.dome.cloud2);
    sky_SetCloudMap2(env_State.cloudMap2);  // its own name: kept
    EXPECT_EQ(name, env_State.cloudMap2);
    sky_SetCloudMap2(nullptr);
    EXPECT_EQ(name, env_State.cloudMap2);
}

TEST_F(SkyNull, GlareLookingStraightAtAnUnhiddenSun) {
    const FixVec d = SunDir();
    SetMainView(0, 0, 10 << 16, d);
    env_State.sunFade = 0;
    sky_State.sunGlare = GlareState{};
    for (int i = 0; i < 16; ++i) sky_DrawGlare();  // no ground and no objects: every test passes
    EXPECT_EQ(256, sky_State.sunGlare.intensity);
    EXPECT_NEAR(32768, Intensity(), 64) << "at most 0.5";
    // Looking away: the intensity stays but nothing is drawn brighter than 0.
    SetMainView(0, 0, 10 << 16, {-d.x, -d.y, -d.z});
    sky_DrawGlare();
    EXPECT_EQ(0, Intensity());
}

TEST_F(SkyNull, WaterGlareNeedsTheCameraAboveTheWater) {
    const FixVec d = SunDir();
    const FixVec mirrored{d.x, d.y, -d.z};
    env_State.sunFade = 0;
    env_State.waterHeight = 3 << 16;  // above the flat ground at 2 units
    struct Case {
        int32_t cameraZ;
        int32_t intensity;  // after 16 calls
    } cases[] = {
        {10 << 16, 256}, {(3 << 16) - 0xC001, 0},  // more than 0.75 units below the water: every test fails
    };
    for (const Case& c : cases) {
        SetMainView(0, 0, c.cameraZ, mirrored);
        sky_State.waterGlare = GlareState{};
        for (int i = 0; i < 16; ++i) sky_DrawWaterGlare();
        EXPECT_EQ(c.intensity, sky_State.waterGlare.intensity) << c.cameraZ;
        // Looking straight at the seen reflection: v.x^4 - 0x7000, about 0.56.
        if (c.intensity) {
            EXPECT_NEAR(0x10000 - 0x7000, Intensity(), 64);
        }
    }
}

TEST_F(SkyNull, StarsNearTheSunAreHidden) {
    // Every star along the sun but two: one at the limit (drawn), one just past it (hidden).
    const FixVec d0 = SunDir();
    sky_BuildStarField();  // the star direction normalised the star code's way
    int axis = 0;
    const int32_t c[3] = {d0.x, d0.y, d0.z};
    for (int i = 1; i < 3; ++i)
        if (std::abs(c[i]) > std::abs(c[axis])) axis = i;
    // The sun direction as the stars see it: components >> 8, rescaled to 65536.
    int64_t v[3] = {c[0] >> 8, c[1] >> 8, c[2] >> 8};
    const int64_t len = std::llround(std::sqrt(double((v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) >> 16))) << 8;
    for (int64_t& x : v) x = (x * ((int64_t{1} << 32) / len)) >> 16;
    auto starAt = [&](int64_t dot) {
        StarRec s{};
        s.scale = 0x3000;
        s.offset[2] = 150 << 16;
        int64_t x = dot * 65536 / v[axis] - 4;
        while (((x * v[axis]) >> 16) < dot) ++x;
        s.direction[axis] = int32_t(x);
        return s;
    };
    for (StarRec& s : sky_State.stars) s = starAt(65536);
    sky_State.stars[10] = starAt(64225);
    sky_State.stars[20] = starAt(64226);
    SetMainView(0, 0, 0, {0x10000, 0, 0});
    r3d_ResetFrameStats();
    sky_DrawStars();
    int32_t triangles = 0, vertices = 0, draws = 0;
    r3d_GetFrameStats(&triangles, &vertices, &draws);
    EXPECT_EQ(1, draws) << "only the star at exactly 64225";
}

TEST(SkyStars, FreshGeneratorFirstStar) {
    sky_Reset();
    sky_BuildStarField();
    const StarRec& s = sky_State.stars[0];
    EXPECT_EQ(8580096, s.offset[0]);  // (49526 - 0x8000) << 9
    EXPECT_EQ(1304064, s.offset[1]);
    EXPECT_EQ(9133440, s.offset[2]);  // about 139.4 units up, less an eighth of the sideways reach
    EXPECT_EQ(12969, s.scale);
    EXPECT_EQ(44687, s.direction[0]);
    EXPECT_EQ(6791, s.direction[1]);
    EXPECT_EQ(47569, s.direction[2]);
    // The generator runs on: the next field differs.
    sky_BuildStarField();
    EXPECT_NE(8580096, sky_State.stars[0].offset[0]);
    for (const StarRec& r : sky_State.stars) {
        EXPECT_GE(r.offset[2], 64 << 16);
        EXPECT_LE(r.offset[2], 192 << 16);
        EXPECT_GE(r.scale, 0x3000);
        EXPECT_LE(r.scale, 0x33FF);
    }
}

TEST(SkyGlare, RampUpAndDown) {
    GlareState g{};
    for (int call = 1; call <= 16; ++call) {
        sky_StepGlare(&g, true);
        EXPECT_EQ(16 * call, g.intensity) << call;
    }
    sky_StepGlare(&g, true);
    EXPECT_EQ(256, g.intensity) << "held at the top";
    // Failing calls: the target falls by 64 a call to 0 after four, the intensity 16 a call.
    const int32_t down[] = {240, 224, 208, 192, 176};
    for (int32_t want : down) {
        sky_StepGlare(&g, false);
        EXPECT_EQ(want, g.intensity);
    }
    for (int i = 0; i < 11; ++i) sky_StepGlare(&g, false);
    EXPECT_EQ(0, g.intensity) << "sixteen calls from 256 to 0";
    // One pass among failures aims at 64 and falls back.
    sky_StepGlare(&g, true);
    EXPECT_EQ(16, g.intensity);
}

TEST_F(SkyNull, SunAndHaloIntensityBySunFade) {
    ASSERT_NE(nullptr, sky_State.models.sun);
    ASSERT_NE(nullptr, sky_State.models.glare);
    ASSERT_NE(nullptr, sky_State.models.star);
    ASSERT_NE(nullptr, sky_State.models.glow);
    SetMainView(0, 0, 0, {0x10000, 0, 0});
    struct Case {
        int32_t fade;  // 16.16 percent
        int32_t sun, halo;
    } cases[] = {{0, 65536, 49152}, {50 << 16, 32768, 24576}, {100 << 16, 0, 0}};
    for (const Case& c : cases) {
        env_State.sunFade = c.fade;
        sky_DrawSun();
        EXPECT_EQ(c.sun, Intensity()) << c.fade;
        sky_DrawSunHalo();
        EXPECT_EQ(c.halo, Intensity()) << c.fade;
    }
    // Without the models nothing is set or drawn.
    sky_ForgetModels();
    model_State.ctrlRegs[sky_IntensityRegister()] = 123;
    ClearCalls();
    sky_DrawSun();
    sky_DrawSunHalo();
    sky_UpdateSunDazzle();
    sky_DrawStars();
    EXPECT_EQ(123, Intensity());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(SkyNull, ReflectionPointAndDazzle) {
    const FixVec d = SunDir();
    ASSERT_GT(d.z, 0);
    env_State.waterHeight = 0;
    int32_t r[3] = {7, 7, 7};
    // Above the water the mirrored sun lies on the water plane.
    SetMainView(0, 0, 10 << 16, d);
    ASSERT_EQ(1, sky_SunReflectionPoint(0, r));
    EXPECT_NEAR(0, r[2], 1);
    // At the water or below there is none; a ray level with the water (a camera 2048 d.z + 1 unit
    // below it, offset 2048 d.z + 2 units) has none either, and the point is left alone.
    struct Case {
        int32_t cameraZ, a;
    } none[] = {{0, 0}, {-(1 << 16), 0}, {-(2048 * d.z + 0x10000), 2048 * d.z + 0x20000}};
    for (const Case& c : none) {
        SetMainView(0, 0, c.cameraZ, d);
        r[0] = r[1] = r[2] = 7;
        EXPECT_EQ(0, sky_SunReflectionPoint(c.a, r)) << c.cameraZ;
        EXPECT_EQ(7, r[0]);
        EXPECT_EQ(7, r[2]);
    }
    // Looking straight into a fully seen sun: flash 192 and gain 40, halved at a fade of 50.
    SetMainView(0, 0, 10 << 16, d);
    sky_State.sunGlare.intensity = 256;
    struct Dazzle {
        int32_t fade, flash, gain;
    } dazzle[] = {{0, 192, 40}, {50 << 16, 96, 20}, {100 << 16, 0, 0}};
    for (const Dazzle& c : dazzle) {
        env_State.sunFade = c.fade;
        int32_t f = -1, g = -1;
        sky_SunDazzleTerms(0, &f, &g);
        EXPECT_NEAR(c.flash, f, 1) << c.fade;
        EXPECT_NEAR(c.gain, g, 1) << c.fade;
    }
    env_State.sunFade = 0;
    int32_t f = -1, g = -1;
    SetMainView(0, 0, 0, d);
    sky_State.waterGlare.intensity = 256;
    sky_SunDazzleTerms(1, &f, &g);
    EXPECT_EQ(0, f) << "a camera at the water level sees no reflection";
    EXPECT_EQ(0, g);
    SetMainView(0, 0, 0, {-d.x, -d.y, -d.z});
    sky_SunDazzleTerms(0, &f, &g);
    EXPECT_EQ(0, f) << "the sun behind the camera";
    // The dazzle darkens through the gain tint and fades it back when gone.
    SetMainView(0, 0, 10 << 16, d);
    ClearCalls();
    sky_UpdateSunDazzle();
    EXPECT_EQ(0x404040u - 60u * 0x010101u, env_State.gainTint.target);
    int flashes = 0;
    for (const GfxCall& c : Calls()) flashes += c.op == GFXCALL_DRAW && c.a == GFXPT_TRIANGLESTRIP && c.b == 2;
    EXPECT_EQ(1, flashes) << "one white quad over the viewport";
    SetMainView(0, 0, 10 << 16, {-d.x, -d.y, -d.z});
    sky_UpdateSunDazzle();
    EXPECT_EQ(0x404040u, env_State.gainTint.target);
}

TEST(SkyGlow, BrightnessByDepth) {
    struct Case {
        int32_t depth, intensity;
    } cases[] = {
        {1, 65536},        // clamped; 0x80000000 / 1 needs more than 31 bits
        {0x8000, 65536},   // half a unit: still full
        {0x10000, 48960},  // one unit: about 0.75
        {0x30000, 16065}, {0x7FFFFFFF, 0}, {0, 0}, {-5, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.intensity, sky_GlowIntensity(c.depth)) << c.depth;
}

TEST_F(SkyNull, GlowPointsWithinFortyEightUnits) {
    ASSERT_NE(nullptr, sky_State.models.glow);
    fixtures::MdlFile lamp = fixtures::mdl_SkySprite(0.1f, "upl.tga");
    lamp.points.push_back({0, 0, 0, 0, "lamp"});
    const std::vector<uint8_t> bytes = fixtures::mdl_Write(lamp);
    ModelNode node{};
    ASSERT_EQ(0, model_ReadMemory(&node, bytes.data(), bytes.size()));
    ASSERT_EQ(1, node.pointCount);
    node.points[28] = 'L';  // a lamp point: byte 28 'L', byte 29 0; byte 31 its history
    node.points[29] = 0;
    node.points[31] = 0;
    SetMainView(0, 0, 0, {0x10000, 0, 0});
    missionclock_State.drawnFrames = 2;  // the test point moves sideways by 1/128 unit
    DCB object{};
    struct Case {
        int32_t x;
        uint8_t history;
    } cases[] = {{48 << 16, 0x01}, {10 << 16, 0x03}, {49 << 16, 0x03}, {0, 0x07}};
    for (const Case& c : cases) {
        object.pos[0] = c.x;
        sky_DrawGlowSprites(&object, &node);
        EXPECT_EQ(c.history, node.points[31]) << c.x;
    }
    // A point not marked as a lamp is not looked at.
    node.points[29] = 1;
    sky_DrawGlowSprites(&object, &node);
    EXPECT_EQ(0x07, node.points[31]);
    model_ReleaseNode(&node);
}

TEST_P(SkyDraw, CloudsAboveTheHorizonAndFoliageNearTheCamera) {
    ASSERT_NE(nullptr, sky_State.dome.material) << "both cloud maps load";
    sky_SetDomeHeight(500.0f);
    BeginCleared();
    Camera(0, 10, 0, 0, 0);
    r3d_ResetFrameStats();
    sky_DrawDomeWithSkyFog();
    int32_t triangles = 0, vertices = 0, draws = 0;
    r3d_GetFrameStats(&triangles, &vertices, &draws);
    EXPECT_EQ(1, draws);
    EXPECT_EQ(SKY_DOME_TRIANGLES, triangles);
    std::vector<uint32_t> sky = EndAndSnapshot();

    // The environment's default height, 200 raw, flattens the dome into a plane at a quarter of
    // the camera's height, 7.5 units below it here: seen from above, its triangles face away and
    // are culled, so the whole sky keeps the clear colour.
    sky_SetDomeHeight(200.0f / 65536.0f);
    BeginCleared();
    sky_DrawDomeWithSkyFog();
    std::vector<uint32_t> flat = EndAndSnapshot();

    // Kind 0 on tile key 0: 36 crossed-quad plants on the flat ground 2 units up.
    const uint32_t key = 0;
    trn_RequestFoliage(0, &key, 1);
    FoliageBatch b{};
    ASSERT_EQ(0, trn_GetFoliageBatch(0, key, &b));
    ASSERT_EQ(36 * 8, b.vertexCount);
    BeginCleared();
    Camera(8, 4, -6, 0, -0.35f);
    r3d_ResetFrameStats();
    ASSERT_EQ(0, trn_GetFoliageBatch(0, key, &b));
    // The batch's own vertex colours unlit: colour mode 1 over the colour map gives half of
    // 0x30C030 plus 0x404040.
    ghw_MaterialSelect(ghw_GetSysMaterial(1), 0x300000);
    ghw_GetDevice()->SetRenderState(GFXRS_LIGHTING, 0);
    MatrixF world;
    math_IdentityF(&world);
    r3d_SetWorldMatrix(&world);
    GfxDevice* dev = ghw_GetDevice();
    dev->SetStreamSource(0, b.vb, sizeof(FoliageVertex));
    dev->SetIndices(b.ib, uint32_t(b.firstVertex));
    dev->SetVertexShader(TRN_FOLIAGE_FVF);
    r3d_DrawIndexed(GFXPT_TRIANGLELIST, 0, uint32_t(b.vertexCount), uint32_t(b.firstIndex), uint32_t(b.indexCount));
    r3d_GetFrameStats(&triangles, &vertices, &draws);
    EXPECT_EQ(1, draws);
    EXPECT_EQ(36 * 8, triangles);
    std::vector<uint32_t> plants = EndAndSnapshot();

    if (GetParam() == GFX_BACKEND_NULL) return;
    const int half = screenHeight / 2;
    EXPECT_GT(Lit(sky, 0, half / 2), screenWidth * half / 2 * 9 / 10) << "clouds fill the upper sky";
    EXPECT_EQ(0, Lit(sky, half + 2, screenHeight)) << "nothing below the horizon";
    EXPECT_EQ(0, Lit(flat, 0, screenHeight)) << "the default dome shows no clouds";
    const uint32_t top = sky[size_t(screenWidth / 2)];
    EXPECT_GT(top & 0xFF, (top >> 16) & 0xFF) << "blue sky between the clouds";
    EXPECT_GT(Lit(plants, 0, screenHeight), screenWidth * screenHeight / 10) << "the plants cover part of the view";
    for (uint32_t p : plants) EXPECT_TRUE((p & 0xFFFFFF) == 0 || (p & 0xFFFFFF) == 0x58A058) << std::hex << p;
}

INSTANTIATE_TEST_SUITE_P(Devices, SkyDraw, ::testing::Values(GFX_BACKEND_NULL, GFX_BACKEND_GL),
                         [](const ::testing::TestParamInfo<GfxBackend>& p) {
                             return p.param == GFX_BACKEND_GL ? "Gl" : "Null";
                         });
