// Immediate drawing through the shared dynamic buffer on the null device: the primitive count of
// each type, the buffer's bound, and the lights' glows sent through it once the hooks are in.
#include <gtest/gtest.h>

#include <vector>

#include "../gfx/camera_fixture.h"
#include "../gfx/objects_fixture.h"
#include "gfx/light.h"
#include "gfx/r3d.h"
#include "render/immediate.h"
#include "render/light_hooks.h"

namespace {

class Immediate : public gfxtest::LayerTest {
protected:
    void SetUp() override { Start(GFX_BACKEND_NULL); }
    void TearDown() override {
        render_ReleaseSharedBuffers();
        light_SetObjectHooks(nullptr);
        light_ResetPool();
        gfxtest::LayerTest::TearDown();
    }
    // The draws recorded since the last clear: (type, primitive count).
    std::vector<std::pair<uint32_t, uint32_t>> Draws() const {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const GfxCall& c : Calls())
            if (c.op == GFXCALL_DRAW) out.emplace_back(c.a, c.b);
        return out;
    }
};

TEST_F(Immediate, PrimitiveCountsAndBounds) {
    std::vector<ImmediateVertex> v(R3D_SHARED_VERTICES + 1, ImmediateVertex{});
    EXPECT_EQ(-1, render_DrawImmediate(GFXPT_TRIANGLELIST, v.data(), 3));  // no buffer yet
    ASSERT_EQ(0, render_CreateSharedBuffers());
    const struct {
        int32_t type, count;
        uint32_t primitives;  // 0: nothing drawn
    } cases[] = {
        {GFXPT_LINELIST, 7, 3},
        {GFXPT_LINESTRIP, 7, 6},
        {GFXPT_TRIANGLELIST, 7, 2},
        {GFXPT_TRIANGLESTRIP, 7, 5},
        {GFXPT_TRIANGLESTRIP, 4, 2},
        {GFXPT_TRIANGLEFAN, 7, 5},
        {7, 7, 0},
        {GFXPT_POINTLIST, 7, 0},
        {GFXPT_TRIANGLESTRIP, 2, 0},
        {GFXPT_TRIANGLELIST, R3D_SHARED_VERTICES, R3D_SHARED_VERTICES / 3},
    };
    for (const auto& c : cases) {
        ClearCalls();
        EXPECT_EQ(0, render_DrawImmediate(c.type, v.data(), c.count)) << c.type;
        const auto draws = Draws();
        if (c.primitives == 0) {
            EXPECT_TRUE(draws.empty()) << c.type;
            continue;
        }
        ASSERT_EQ(1u, draws.size()) << c.type;
        EXPECT_EQ(uint32_t(c.type), draws[0].first);
        EXPECT_EQ(c.primitives, draws[0].second) << c.type << " " << c.count;
        EXPECT_EQ(int64_t(R3D_SHARED_FVF), [&] {
            int64_t fvf = -1;
            for (const GfxCall& call : Calls())
                if (call.op == GFXCALL_VERTEXSHADER) fvf = call.a;
            return fvf;
        }());
    }
    // More than the buffer holds, no vertices or none at all: nothing drawn, a failure.
    ClearCalls();
    EXPECT_EQ(-1, render_DrawImmediate(GFXPT_TRIANGLELIST, v.data(), R3D_SHARED_VERTICES + 1));
    EXPECT_EQ(-1, render_DrawImmediate(GFXPT_TRIANGLELIST, v.data(), 0));
    EXPECT_EQ(-1, render_DrawImmediate(GFXPT_TRIANGLELIST, nullptr, 3));
    EXPECT_TRUE(Draws().empty());
}

TEST_F(Immediate, GlowsDrawThroughTheSharedBuffer) {
    ASSERT_EQ(0, render_CreateSharedBuffers());
    render_InstallLightHooks();
    light_Init();
    gfxtest::LookAlongZ();
    const int32_t ahead[3] = {10 << 16, 0, 0};
    ASSERT_NE(0, light_Alloc(ahead, 2 << 16, 0xFFFFFF, LIGHT_PERMANENT, -1));
    ClearCalls();
    light_DrawPass(1);  // the stand-in visibility sees every cell
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{GFXPT_TRIANGLELIST, 6}}), Draws());
}

}  // namespace
