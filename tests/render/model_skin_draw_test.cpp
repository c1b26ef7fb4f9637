// Skinned models through model_DrawRenderModel: on GL every skinning method (vertex program,
// processor blending, device indexed blending and the fallback without hardware transform) covers
// the same pixels; on the null device every method records its draw from its own buffer and
// format, method 1 stays out of the shadow pass and the render-model toggle silences everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../gfx/model_fixture.h"
#include "../gfx/objects_fixture.h"
#include "gfx/light.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/model_material.h"
#include "gfx/model_pool.h"
#include "gfx/r3d.h"
#include "model_shot.h"
#include "render/skin.h"
#include "sample_models.h"
#include "shot_scene.h"

using namespace modeltest;

namespace {

constexpr int SW = 64, SH = 48;

const std::vector<uint8_t>& skinnedBytes() {
    static const std::vector<uint8_t> b = fixtures::mdl_Write(fixtures::mdl_SampleSkinned("SKIN.TGA"));
    return b;
}
int32_t skinnedFile(ModelNode* node, const char*) {
    return model_ReadMemory(node, skinnedBytes().data(), skinnedBytes().size());
}

void blend(const void* in, void* out, int32_t count, const float (*bones)[16], int32_t boneCount) {
    render_BlendSkinnedVertices(static_cast<const SkinnedVertexIn*>(in), static_cast<SkinnedVertexOut*>(out), count,
                                bones, boneCount);
}

struct Recorded {
    int draws = 0;
    uint32_t lastShader = 0;
    uint32_t lastStride = 0;
    int worldMatrices = 0;  // blend matrices above the first
};

class SkinDraw : public gfxtest::LayerTest {
protected:
    void Open(GfxBackend backend, uint32_t switches = R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS) {
        ResetModelState();
        Start(backend, SW, SH);
        opened = true;
        model_SetReader(skinnedFile);
        model_SetSkinBlender(blend);
        r3d_MissionInit(100.0f);
        model_InitSystem(switches);
        node = model_Load("skinned", nullptr);
        ASSERT_NE(nullptr, node);
        model_CreateBuffers();
        model_BuildMaterials();
        rm = node->renderModels[0];
        ASSERT_NE(nullptr, rm);

        fixtures::shot_SetScene(SW, SH, 5.0f);
        pose.assign(size_t(rm->segmentCount), MatrixF{});
        for (MatrixF& m : pose)
            for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    }
    void TearDown() override {
        if (!opened) return gfxtest::LayerTest::TearDown();
        Close();
        gfxtest::LayerTest::TearDown();
    }
    void Close() {
        opened = false;
        model_ClearVBFlags();
        model_FreeAll();
        model_SetReader(nullptr);
        model_SetSkinBlender(nullptr);
        ghw_DestroyDevice();
        ghw_Shutdown();
        started = false;
    }
    Recorded DrawNull(int32_t method) {
        rm->skinPath = method;
        ClearCalls();
        model_DrawRenderModel(rm, pose.data());
        Recorded r;
        for (const GfxCall& c : Calls()) {
            r.draws += c.op == GFXCALL_DRAW;
            if (c.op == GFXCALL_VERTEXSHADER) r.lastShader = c.a;
            if (c.op == GFXCALL_STREAMSOURCE) r.lastStride = c.b;
            r.worldMatrices += c.op == GFXCALL_TRANSFORM && c.a > GFXTS_WORLD && c.a < GFXTS_WORLD + 16;
        }
        return r;
    }
    // The model drawn on GL by skinning method `method` (0: the one the loader chose) with its
    // top bone moved aside and the middle one turned, so that every bone counts; the frame's lit
    // pixels.
    std::vector<bool> Coverage(int32_t method) {
        if (method) rm->skinPath = method;
        pose[2].m[3][0] = 0.75f;
        math_RotationZF(&pose[1], 0.4f);
        BeginCleared(0xFF000000);
        model_DrawRenderModel(rm, pose.data());
        const std::vector<uint32_t> px = EndAndSnapshot();
        std::vector<bool> lit(px.size());
        for (size_t i = 0; i < px.size(); ++i) lit[i] = (px[i] & 0xFFFFFF) != 0;
        return lit;
    }
    bool opened = false;
    ModelNode* node = nullptr;
    RenderModel* rm = nullptr;
    std::vector<MatrixF> pose;
};

TEST_F(SkinDraw, ProcessorBlendedModelCoversTheCentreOnGL) {
    Open(GFX_BACKEND_GL);
    if (HasFatalFailure()) return;
    rm->skinPath = 2;
    BeginCleared(0xFF000000);
    model_DrawRenderModel(rm, pose.data());
    const std::vector<uint32_t> px = EndAndSnapshot();
    const uint32_t centre = px[size_t(SH / 2 * SW + SW / 2)];
    const uint32_t r = centre >> 16 & 255, g = centre >> 8 & 255, b = centre & 255;
    EXPECT_TRUE(r > 0x20 && r == g && g == b) << std::hex << centre;
    EXPECT_EQ(0xFF000000u, px[0] | 0xFF000000u) << "the corner stays clear";
}

TEST_F(SkinDraw, EveryMethodDrawsFromItsOwnBufferAndFormat) {
    Open(GFX_BACKEND_NULL);  // the null device records the calls
    if (HasFatalFailure()) return;
    const Recorded blended = DrawNull(2);
    EXPECT_EQ(1, blended.draws);
    EXPECT_EQ(uint32_t(MODEL_SKIN_FVF), blended.lastShader);
    EXPECT_EQ(uint32_t(MODEL_SKIN_STRIDE), blended.lastStride);

    const Recorded indexed = DrawNull(3);
    EXPECT_EQ(1, indexed.draws);
    EXPECT_EQ(node->binding.format, indexed.lastShader);
    EXPECT_EQ(2, indexed.worldMatrices) << "bones 1 and 2 of the batch's three";

    EXPECT_EQ(1, DrawNull(1).draws);
    r3d_PushStateShadow();
    EXPECT_EQ(0, DrawNull(1).draws) << "vertex-program skinning stays out of the shadow pass";
    r3d_PopState();

    // Without a blender installed, processor batches are left out rather than drawn stale.
    model_SetSkinBlender(nullptr);
    EXPECT_EQ(0, DrawNull(2).draws);
    model_SetSkinBlender(blend);

    r3d_ToggleDrawRenderModel();
    EXPECT_EQ(0, DrawNull(3).draws);
    r3d_ToggleDrawRenderModel();
    EXPECT_EQ(1, DrawNull(3).draws);
}

// Vertex-program skinning with dynamic lights: the batch's program is the pass's variant for the
// number of lights on the device (at most three, registers 21..29).
TEST_F(SkinDraw, LightCountPicksTheProgramVariant) {
    Open(GFX_BACKEND_NULL);
    if (HasFatalFailure()) return;
    light_Init();
    const IndexBatch& batch =
        rm->skin->groups[0].count[0] > 0 ? rm->skin->groups[0].list[0][0] : rm->skin->groups[0].list[1][0];
    ModelPass& pass = static_cast<PassSet*>(batch.mesh->passSet[0])->pass[0];
    for (uint32_t k = 0; k < 4; ++k) pass.shader[k] = 0x5000 + 2 * k;  // even: the null device takes them as formats
    pass.flags[2] |= 2;
    const int32_t lo[3] = {-0x10000, -0x10000, -0x10000}, hi[3] = {0x10000, 0x10000, 0x10000};
    for (const auto& [lights, program] : {std::pair{0, 0x5000u}, {1, 0x5002u}, {2, 0x5004u}, {5, 0x5006u}}) {
        light_ResetPool();
        for (int k = 0; k < lights; ++k) {
            const int32_t p[3] = {0, 0, k * 0x1000};
            ASSERT_NE(0, light_Alloc(p, 4 << 16, 0xFFFFFF, LIGHT_PERMANENT, -1));
        }
        light_SelectNearest(lo, hi);
        const Recorded r = DrawNull(1);
        EXPECT_GE(r.draws, 1);
        EXPECT_EQ(program, r.lastShader) << lights << " lights";
    }
    light_ResetPool();
}

// A layer lit per pixel under vertex-program skinning: one draw per light, and each draw carries
// the light's position in every bone's space where the palette's sun rows stand, so that the
// bone's own rows take it back to the light's place.
TEST_F(SkinDraw, PerLightDrawsPutTheLightInBoneSpace) {
    Open(GFX_BACKEND_NULL);
    if (HasFatalFailure()) return;
    if (!r3d_Caps().hwTnL) GTEST_SKIP() << "the device has no hardware transform";
    light_Init();
    light_ResetPool();
    const IndexBatch& batch =
        rm->skin->groups[0].count[0] > 0 ? rm->skin->groups[0].list[0][0] : rm->skin->groups[0].list[1][0];
    ModelPass& pass = static_cast<PassSet*>(batch.mesh->passSet[0])->pass[0];
    pass.shader[0] = 0x5000;
    pass.flags[2] |= 1;
    math_RotationZF(&pose[1], 0.4f);
    pose[2].m[3][0] = 0.75f;
    const int32_t lo[3] = {-0x10000, -0x10000, -0x10000}, hi[3] = {0x10000, 0x10000, 0x10000};
    int draws[3] = {};
    for (int lights = 0; lights <= 2; ++lights) {
        light_ResetPool();
        for (int k = 0; k < lights; ++k) {
            const int32_t p[3] = {0x8000 * (k + 1), -0x4000, 0x2000};
            ASSERT_NE(0, light_Alloc(p, 4 << 16, 0xFFFFFF, LIGHT_PERMANENT, -1));
        }
        light_SelectNearest(lo, hi);
        draws[lights] = DrawNull(1).draws;
        if (lights == 0) continue;
        // The last draw's light and palette: bone-space position back through each bone's rows.
        float light[4], colour[4], attenuation[4];
        ASSERT_EQ(0, light_GetParams(light_EnabledHandle(lights - 1), light, colour, attenuation));
        float palette[4 * 4][4];
        const int32_t bones = std::min<int32_t>(batch.boneCount, 4);
        ASSERT_EQ(GFX_OK, ghw_GetDevice()->GetVertexShaderConstant(32, &palette[0][0], uint32_t(bones * 4)));
        for (int32_t b = 0; b < bones; ++b) {
            const float* s = palette[b * 4 + 3];
            EXPECT_FLOAT_EQ(1.0f, s[3]);
            for (int r = 0; r < 3; ++r) {
                const float* row = palette[b * 4 + r];
                EXPECT_NEAR(light[r], row[0] * s[0] + row[1] * s[1] + row[2] * s[2] + row[3], 1e-4) << b << " " << r;
            }
        }
    }
    // The lit batches draw once per light, the others once whatever the lights.
    EXPECT_GT(draws[1], draws[0]);
    EXPECT_EQ(draws[2] - draws[1], draws[1] - draws[0]);
    light_ResetPool();
}

}  // namespace

// Every way of skinning covers the same pixels: the vertex program (method 1), processor blending
// (2), device indexed blending (3), and the fallback a device without hardware transform gets.
TEST_F(SkinDraw, EveryMethodCoversTheSamePixelsOnGL) {
    struct Run {
        uint32_t switches;
        int32_t method;  // 0: the loader's choice
        const char* what;
    };
    const Run runs[] = {
        {R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS, 2, "processor blending"},
        {0, 1, "vertex program"},
        {R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS, 3, "indexed blending"},
        {R3D_SWITCH_NO_TNL | R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS | R3D_SWITCH_NO_PALETTE, 0, "fallback"},
    };
    std::vector<bool> reference;
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        Open(GFX_BACKEND_GL, r.switches);
        if (HasFatalFailure()) return;
        const std::vector<bool> lit = Coverage(r.method);
        Close();
        const long count = std::count(lit.begin(), lit.end(), true);
        EXPECT_GT(count, SW * SH / 20) << "the model is drawn";
        if (reference.empty()) {
            reference = lit;
            continue;
        }
        long differ = 0;
        for (size_t i = 0; i < lit.size(); ++i) differ += lit[i] != reference[i];
        EXPECT_LE(differ, count / 50 + 2) << "pixels that differ from processor blending";
    }
}
