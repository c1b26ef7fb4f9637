// Model drawing with dynamic lights: a layer lit per pixel is drawn once per light on the device
// (at most four, each in registers 21..23), and not at all without hardware transform and lighting.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gfx/light.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/model_material.h"
#include "gfx/r3d.h"
#include "model_fixture.h"
#include "objects_fixture.h"
#include "sample_models.h"

using namespace modeltest;

namespace {

const std::vector<uint8_t>& boxBytes() {
    static const std::vector<uint8_t> b = fixtures::mdl_Write(fixtures::mdl_SampleBox(1.0f, "SAMPLEBOX.TGA"));
    return b;
}
int32_t boxFile(ModelNode* node, const char*) { return model_ReadMemory(node, boxBytes().data(), boxBytes().size()); }

class LitModel : public gfxtest::LayerTest {
protected:
    // The sample box through the model cache on a fresh device (fixed-function passes), the
    // lights initialised; its first level, with an identity pose for every segment in `pose`.
    void Open(GfxBackend backend) {
        ResetModelState();
        Start(backend, 64, 48);
        model_SetReader(boxFile);
        r3d_MissionInit(100.0f);
        model_InitSystem(R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS);
        light_Init();
        ModelNode* box = model_Load("samplebox", nullptr);
        ASSERT_NE(nullptr, box);
        model_CreateBuffers();
        model_BuildMaterials();
        rm = box->renderModels[0];
        ASSERT_NE(nullptr, rm->meshes[0].passSet[0]);
        pose.assign(size_t(rm->segmentCount), MatrixF{});
        for (MatrixF& m : pose)
            for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    }
    const RenderModel* rm = nullptr;
    std::vector<MatrixF> pose;
    void TearDown() override {
        light_ResetPool();
        model_FreeMaterials();
        model_ClearVBFlags();
        model_FreeAll();
        model_SetReader(nullptr);
        r3d_SetFeatureSwitches(0);
        gfxtest::LayerTest::TearDown();
    }
};

TEST_F(LitModel, PerPixelLayerDrawsOncePerLight) {
    Open(GFX_BACKEND_NULL);
    if (HasFatalFailure()) return;
    static_cast<PassSet*>(rm->meshes[0].passSet[0])->pass[0].flags[2] |= 1;  // lit per pixel
    const int32_t lo[3] = {-0x10000, -0x10000, -0x10000}, hi[3] = {0x10000, 0x10000, 0x10000};

    const struct {
        int lights;
        uint32_t switches;
        int draws;
    } cases[] = {{0, 0, 0}, {2, 0, 2}, {6, 0, 4}, {2, R3D_SWITCH_NO_TNL | R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS, 0}};
    for (const auto& c : cases) {
        light_ResetPool();
        for (int k = 0; k < c.lights; ++k) {
            const int32_t p[3] = {0, 0, (k + 1) * 0x4000};
            ASSERT_NE(0, light_Alloc(p, 4 << 16, 0xFFFFFF, LIGHT_PERMANENT, -1));
        }
        int32_t count = 0;
        light_SelectForObject(lo, hi, &count, LIGHT_SELECT_MAX);
        r3d_SetFeatureSwitches(c.switches ? c.switches : R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS);
        ClearCalls();
        model_Draw(rm, pose.data());
        int draws = 0, enabled = 0;
        for (const GfxCall& call : Calls()) {
            draws += call.op == GFXCALL_DRAW;
            enabled += call.op == GFXCALL_LIGHTENABLE && call.b;
        }
        EXPECT_EQ(c.draws, draws) << c.lights << " lights";
        EXPECT_EQ(std::min(c.lights, 4), enabled);
        if (c.draws > 0) {
            // the last light drawn: the fourth nearest, at render y = world z
            float position[4];
            ASSERT_EQ(GFX_OK, ghw_GetDevice()->GetVertexShaderConstant(21, position, 1));
            EXPECT_EQ(float(std::min(c.lights, 4)) * 0.25f, position[1]);
            EXPECT_EQ(0.25f, position[3]);  // 1 / radius
        }
    }
}

// The sample box on the headless GL device with the scene lights dark: a point light just in front
// of its near face lights the face (its placeholder texture) through model drawing's device lights;
// without it the face is black.
TEST_F(LitModel, PointLightBesideTheBoxLightsItsNearSide) {
    Open(GFX_BACKEND_GL);
    if (HasFatalFailure()) return;
    MatrixF view{};
    for (int i = 0; i < 4; ++i) view.m[i][i] = 1;
    view.m[3][2] = 5;
    r3d_SetViewport(0, 0, 64, 48);
    r3d_SetCamera(&view, 60.0f);
    r3d_SetSceneLights(SceneLightSetup{});
    r3d_SetSceneColor(0);
    r3d_SetFog(500.0f, 1000.0f, 0);
    // Render (0, 0, -1.5): a unit in front of the near face, on the camera's axis.
    const int32_t at[3] = {-0x18000, 0, 0};
    const int32_t lo[3] = {-0x8000, -0x8000, -0x8000}, hi[3] = {0x8000, 0x8000, 0x8000};
    uint32_t centre[2] = {};
    for (int withLight = 0; withLight < 2; ++withLight) {
        light_ResetPool();
        if (withLight) {
            ASSERT_NE(0, light_Alloc(at, 2 << 16, 0xFFFFFF, LIGHT_PERMANENT, -1));
        }
        int32_t count = 0;
        light_SelectForObject(lo, hi, &count, LIGHT_SELECT_MAX);
        EXPECT_EQ(withLight, count);
        ghw_GetDevice()->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
        BeginCleared(0xFF000000);
        model_Draw(rm, pose.data());
        const std::vector<uint32_t> px = EndAndSnapshot();
        centre[withLight] = px[size_t(24 * 64 + 32)] & 0xFFFFFF;
    }
    EXPECT_EQ(0u, centre[0]) << "no scene light, no ambient: the box is black";
    // The box's texture file is not there: the face shows the grey checks (0x30 and 0x50) lit.
    EXPECT_GT(int(centre[1] & 255), 8) << std::hex << centre[1];
}

}  // namespace
