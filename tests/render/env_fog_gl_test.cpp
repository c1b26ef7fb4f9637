// The sample environment's fog reaching the device: on the headless GL device a far, fully fogged
// quad is drawn in the file's fog colour; the null device records the same fog range and colour.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "../gfx/objects_fixture.h"
#include "engine/file.h"
#include "engine/util.h"
#include "gfx/draw2d.h"
#include "gfx/light.h"
#include "gfx/material.h"
#include "gfx/r3d.h"
#include "terrain/env.h"
#include "terrain_writer.h"

namespace {

constexpr int W = 16, H = 12;

class EnvFog : public gfxtest::LayerTest, public ::testing::WithParamInterface<GfxBackend> {
protected:
    void SetUp() override { Start(GetParam(), W, H); }

    // Loads the sample map's environment file and settles it as a mission start does.
    void LoadSampleEnvironment() {
        ASSERT_TRUE(fixtures::sample_AddTerrain(dir.path()));
        file_Init();
        env_SetDefaults();
        ASSERT_EQ(env_Load(nullptr, "sample", nullptr), 0);
        env_ResetColors();
        env_StartMission();
    }

    // A quad over the whole screen far away (w = 1000 units) whose fog factor is 0: all fog.
    void DrawFarQuad() {
        ghw_SetFogMode(0);
        auto v = [](float x, float y) {
            return GScreenVertex{x, y, 0.99f, 0.001f, 0xFFFF0000u, 0x00000000u, 0, 0, 0, 0};
        };
        GScreenVertex quad[4] = {v(-0.5f, -0.5f), v(W - 0.5f, -0.5f), v(W - 0.5f, H - 0.5f), v(-0.5f, H - 0.5f)};
        ghw_MaterialSelect(ghw_GetSysMaterial(1), 0x700000 | 0x20000);  // bit 0x20000: fog on
        ASSERT_EQ(0, ghw_DrawPrimitive(GFXPT_TRIANGLEFAN, quad, 4));
    }
};

TEST_P(EnvFog, SampleFogColourAndRange) {
    LoadSampleEnvironment();
    BeginCleared();
    env_ApplyChanges();
    DrawFarQuad();
    std::vector<uint32_t> shot = EndAndSnapshot();
    EXPECT_FLOAT_EQ(r3d_Camera().fogEnd, 300.0f);
    // The render core keeps the scene colour at four times what the environment gives it.
    EXPECT_EQ(r3d_SceneColor() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(light_ColorScale() & 0xFFFFFF, 0x404040u);
    EXPECT_EQ(env_State.fog.current & 0xFFFFFF, 0x8090A0u);
    if (GetParam() == GFX_BACKEND_NULL) {
        EXPECT_EQ(LastRenderState(GFXRS_FOGSTART), int64_t(std::bit_cast<uint32_t>(0.5f)));
        EXPECT_EQ(LastRenderState(GFXRS_FOGEND), int64_t(std::bit_cast<uint32_t>(300.0f)));
        EXPECT_EQ(LastRenderState(GFXRS_FOGCOLOR) & 0xFFFFFF, 0x8090A0);
        EXPECT_EQ(LastRenderState(GFXRS_FOGENABLE), 1);
    } else {
        for (int i : {0, W * H / 2 + W / 2, W * H - 1}) EXPECT_EQ(shot[size_t(i)] & 0xFFFFFF, 0x8090A0u) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, EnvFog, ::testing::Values(GFX_BACKEND_NULL, GFX_BACKEND_GL),
                         [](const ::testing::TestParamInfo<GfxBackend>& p) {
                             return p.param == GFX_BACKEND_GL ? "Gl" : "Null";
                         });

}  // namespace
