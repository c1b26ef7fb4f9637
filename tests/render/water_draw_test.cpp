// The water surface drawn from a camera above a lake: on the headless GL device the grid covers
// the view below the horizon and leaves the sky above it, at the plain detail and through the
// bump program (which shows the reflection target's colour); the null device records the same
// passes: the screen vertices, the program's 64-byte vertices, and nothing from below. Indoors
// the reflection holds neither sky nor ground.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../gfx/camera_fixture.h"
#include "../gfx/objects_fixture.h"
#include "character/rec.h"
#include "engine/file.h"
#include "gfx/light.h"
#include "gfx/r3d.h"
#include "gfx/target.h"
#include "render/water.h"
#include "terrain/env.h"
#include "terrain/view.h"
#include "world/tick.h"

namespace {

constexpr int W = 64, H = 48;

class WaterDraw : public gfxtest::LayerTest, public ::testing::WithParamInterface<GfxBackend> {
protected:
    // The reflection lights the world it draws: no dynamic-light drawing may be left hooked in by
    // other tests (their materials went with their device).
    void SetUp() override {
        light_SetObjectHooks(nullptr);
        light_ResetPool();
        Start(GetParam(), W, H);
        file_Init();
        env_SetDefaults();
        env_State.waterHeight = -(5 << 16);  // five units below the camera
        env_State.fogDistance = 500 << 16;
        view_Reset();
        gfxtest::LookAlongZ(W, H);
    }
    void TearDown() override {
        water_Release();
        water_ReleaseReflectionTarget();
        water_ReleaseDynamicBuffer();
        water_Reset();
        env_SetDefaults();
        gfxtest::LayerTest::TearDown();
    }
    bool Gl() const { return GetParam() == GFX_BACKEND_GL; }
    std::vector<uint32_t> Draw(int32_t pass) {
        BeginCleared(0xFF000000u);
        gfxtest::LookAlongZ(W, H);
        water_Draw(pass);
        return EndAndSnapshot();
    }
    // Draw calls recorded with a vertex format last set before them.
    std::vector<uint32_t> DrawFormats() const {
        std::vector<uint32_t> out;
        uint32_t fvf = 0;
        for (const GfxCall& c : Calls()) {
            if (c.op == GFXCALL_VERTEXSHADER) fvf = c.a;
            if (c.op == GFXCALL_DRAW) out.push_back(fvf);
        }
        return out;
    }
};

TEST_P(WaterDraw, PlainSurfaceBelowTheHorizon) {
    water_State.detail = 0;
    water_CreateReflectionTarget();
    water_CreateMaterial();
    ASSERT_NE(nullptr, water_State.res.sky);  // the built-in sky pictures stand in for missing files
    ClearCalls();
    const std::vector<uint32_t> shot = Draw(0);
    if (Gl()) {
        for (int y : {0, 10, 20}) EXPECT_EQ(0u, shot[size_t(y) * W + W / 2] & 0xFFFFFF) << y;
        for (int y : {30, 40, 47})
            for (int x : {0, W / 2, W - 1}) EXPECT_NE(0u, shot[size_t(y) * W + x] & 0xFFFFFF) << x << "," << y;
    } else {
        const std::vector<uint32_t> formats = DrawFormats();
        ASSERT_FALSE(formats.empty());
        for (uint32_t f : formats) EXPECT_EQ(WATER_SCREEN_FVF, f);
    }
    // From below nothing is drawn while the camera is above the water, and with no water at all
    // neither pass draws.
    ClearCalls();
    Draw(1);
    if (!Gl()) {
        EXPECT_TRUE(DrawFormats().empty());
    }
    env_State.waterHeight = 0;
    ClearCalls();
    Draw(0);
    if (!Gl()) {
        EXPECT_TRUE(DrawFormats().empty());
    }
}

// The camera pitched down or up by 60 degrees: the horizon leaves the view, which is then all
// water or none.
TEST_P(WaterDraw, HorizonOutsideTheView) {
    water_State.detail = 0;
    water_CreateMaterial();
    for (const float pitch : {-60.0f, 60.0f}) {
        const float a = pitch * 3.14159265f / 180.0f;
        MatrixF view{};
        view.m[0][0] = 1.0f;
        view.m[1][1] = std::cos(a), view.m[1][2] = -std::sin(a);
        view.m[2][1] = std::sin(a), view.m[2][2] = std::cos(a);
        view.m[3][3] = 1.0f;
        ClearCalls();
        BeginCleared(0xFF000000u);
        gfxtest::LookAlongZ(W, H);
        r3d_SetCamera(&view, 90.0f);
        water_Draw(0);
        const std::vector<uint32_t> shot = EndAndSnapshot();
        const bool down = pitch > 0;  // forward (0, -sin, cos): a positive angle looks down
        if (Gl()) {
            for (int i : {0, W - 1, W * H / 2, W * H - 1})
                EXPECT_EQ(down, (shot[size_t(i)] & 0xFFFFFF) != 0) << pitch << " " << i;
        } else {
            EXPECT_EQ(down, !DrawFormats().empty()) << pitch;
        }
    }
}

// The reflection pass renders into its target from detail 2 with water, and not at all without.
TEST_P(WaterDraw, ReflectionPassUsesItsTarget) {
    water_CreateReflectionTarget();
    water_CreateMaterial();
    const struct {
        int32_t detail, water;
        bool renders;
    } cases[] = {{2, -(5 << 16), true}, {3, -(5 << 16), true}, {1, -(5 << 16), false}, {2, 0, false}};
    for (const auto& c : cases) {
        water_State.detail = c.detail;
        env_State.waterHeight = c.water;
        ClearCalls();
        water_RenderMainReflection();
        if (Gl()) continue;
        int targets = 0;
        for (const GfxCall& call : Calls()) targets += call.op == GFXCALL_RENDERTARGET;
        EXPECT_EQ(c.renders, targets > 0) << c.detail << " " << c.water;
    }
    EXPECT_EQ(0, view_State.current.position[2]);  // the main view is put back
}

// Indoors with the terrain hidden the reflection is cleared to black in place of the sky fog.
TEST_P(WaterDraw, ReflectionIndoorsHoldsNoSky) {
    water_CreateReflectionTarget();
    water_CreateMaterial();
    env_State.skyFog.current = 0xFF336699u;
    const uint32_t savedIndoor = dcb_State.indoorFlags;
    for (const uint32_t indoor : {0u, 2u}) {
        dcb_State.indoorFlags = indoor;
        ClearCalls();
        water_RenderMainReflection();
        const uint32_t expected = indoor ? 0u : 0x336699u;
        std::vector<uint32_t> px(size_t(water_State.res.target->width) * size_t(water_State.res.target->height));
        ASSERT_EQ(0, water_State.res.target->GetSnapshot(nullptr, px.data(), int32_t(px.size()), 1));
        const uint32_t mid = px[px.size() / 2];
        EXPECT_EQ(indoor != 0, (mid & 0xFFFFFF) == 0) << indoor << " " << std::hex << mid;
        if (!indoor) {
            EXPECT_GT(mid & 0xFF, 0x80u) << std::hex << mid;  // the sky fog's blue
        }
        if (Gl()) continue;
        int clears = 0;
        for (const GfxCall& c : Calls()) {
            if (c.op != GFXCALL_CLEAR || !(c.a & GFXCLEAR_TARGET)) continue;
            EXPECT_EQ(expected, c.b & 0xFFFFFF) << indoor;
            ++clears;
        }
        EXPECT_EQ(1, clears) << indoor;
    }
    dcb_State.indoorFlags = savedIndoor;
}

TEST_P(WaterDraw, CaptureMakesALargerReflection) {
    for (const int32_t capture : {0, 1}) {
        rec_State.captureFlags = capture;
        water_CreateReflectionTarget();
        ASSERT_NE(nullptr, water_State.res.target);
        EXPECT_EQ(capture ? 512 : 256, water_State.res.target->width);
        water_ReleaseReflectionTarget();
    }
    rec_State.captureFlags = 0;
}

TEST_P(WaterDraw, BumpProgramShowsTheReflection) {
    water_State.detail = 3;
    water_CreateReflectionTarget();
    water_CreateDynamicBuffer();
    water_CreateMaterial();
    ASSERT_EQ(3, water_State.detail);  // both devices offer pixel programs
    ASSERT_NE(0u, water_State.res.pixelShader);
    // A reflection of plain blue.
    ASSERT_EQ(0, ghw_TargetSelect(water_State.res.target, 0xFF0000FFu, 1.0f));
    ghw_TargetDeselect(water_State.res.target);
    ClearCalls();
    const std::vector<uint32_t> shot = Draw(0);
    if (Gl()) {
        EXPECT_EQ(0u, shot[size_t(5) * W + W / 2] & 0xFFFFFF);
        const uint32_t p = shot[size_t(44) * W + W / 2];
        EXPECT_GT(p & 0xFF, (p >> 16) & 0xFF) << std::hex << p;  // blue shows, red does not
        EXPECT_GT(p & 0xFF, 0u) << std::hex << p;
    } else {
        const std::vector<uint32_t> formats = DrawFormats();
        ASSERT_FALSE(formats.empty());
        for (uint32_t f : formats) EXPECT_EQ(WATER_SHADER_FVF, f);
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, WaterDraw, ::testing::Values(GFX_BACKEND_NULL, GFX_BACKEND_GL),
                         [](const ::testing::TestParamInfo<GfxBackend>& p) {
                             return p.param == GFX_BACKEND_GL ? "Gl" : "Null";
                         });

}  // namespace
