// Debris drawing on the headless GL device: two resting pieces of the sample wreck model before a
// fixed camera light the pixels on the side their places put them, a piece behind the camera is
// culled, and the null device records the same draws.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "gfx/model_cache.h"
#include "gfx/r3d.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/ghw_objects.h"
#include "gfx/translucent.h"
#include "model_shot.h"
#include "sample_wrecks.h"
#include "shot_scene.h"
#include "world/debris.h"
#include "world/view.h"

namespace {

constexpr int32_t kUnit = 0x10000;
constexpr int32_t W = 64, H = 48;

std::vector<uint8_t> g_wreckBytes;


struct Frame : fixtures::ShotFrame {
    int32_t listed = 0;
};

// Pieces at the given world y (x 0, on the camera's axis plane), drawn through the cull and the
// placed-model pass with the camera 5 units back along world x.
Frame drawPieces(GfxBackend backend, const std::vector<std::array<int32_t, 2>>& places) {
    Frame f;
    fixtures::ShotDevice device(backend, W, H);
    EXPECT_TRUE(device.ok());
    if (!device.ok()) return f;
    g_wreckBytes = fixtures::mdl_Write(fixtures::sampleWreckModel());
    ModelNode* node = fixtures::shot_LoadModel(&g_wreckBytes, W, H, 5.0f);
    EXPECT_NE(nullptr, node);
    if (!node) return f;
    ViewCamera cam{};
    cam.x = -5 * kUnit;
    cam.viewport_width = W, cam.viewport_height = H;
    cam.right = W - 1, cam.bottom = H - 1;
    cam.fov = 60 << 16;
    view_SetupFrustum(&view_Current, &cam);
    view_CurrentValid = 1;
    debris_Clear();
    for (const auto& at : places) {
        DebrisPiece* p = debris_AllocPiece();
        p->model = node;
        p->part = 1;
        p->hiddenParts = ~(1u << 1);
        p->cls = debris_GetClass(2);
        p->radius = kUnit;
        p->pos[0] = at[0] * kUnit;
        p->pos[1] = at[1] * kUnit;
    }
    f.listed = debris_CullForFrame();
    static_cast<fixtures::ShotFrame&>(f) = fixtures::shot_DrawFrame(backend != GFX_BACKEND_NULL, W, H, [] { debris_DrawPlacedModels(); });
    debris_Clear();
    view_CurrentValid = 0;
    fixtures::shot_FreeModels();
    return f;
}

// Lit pixels in the left and right halves of the frame.
std::array<int32_t, 2> litHalves(const Frame& f) { return fixtures::shot_LitHalves(f, W, H); }

TEST(DebrisDraw, PiecesLightTheirSideAndCulledOnesDrawNothing) {
    // World +y is the renderer's -x: a piece at y = +2 shows on the left, y = -2 on the right.
    const Frame left = drawPieces(GFX_BACKEND_GL, {{0, 2}});
    const Frame right = drawPieces(GFX_BACKEND_GL, {{0, -2}});
    const Frame both = drawPieces(GFX_BACKEND_GL, {{0, 2}, {0, -2}, {-12, 0}});  // the last is behind
    const auto l = litHalves(left), r = litHalves(right), b = litHalves(both);
    EXPECT_GT(l[0], 10);
    EXPECT_EQ(0, l[1]);
    EXPECT_EQ(0, r[0]);
    EXPECT_GT(r[1], 10);
    EXPECT_EQ(l[0], b[0]);
    EXPECT_EQ(r[1], b[1]);
    EXPECT_EQ(2, both.listed);
    EXPECT_EQ(left.draws + right.draws, both.draws);
    const Frame none = drawPieces(GFX_BACKEND_NULL, {{0, 2}, {0, -2}, {-12, 0}});
    EXPECT_EQ(both.draws, none.draws);
    EXPECT_EQ(2, none.listed);
}

}  // namespace
