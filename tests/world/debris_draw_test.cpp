// Debris drawing on the headless GL device: two resting pieces of the sample wreck model before a
// fixed camera light the pixels on the side their places put them, a piece behind the camera is
// culled, a model thrown off whole draws every part there, and the null device records the same
// draws.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/bytes.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/ghw_objects.h"
#include "gfx/model_cache.h"
#include "gfx/r3d.h"
#include "gfx/translucent.h"
#include "model_shot.h"
#include "sample_wrecks.h"
#include "shot_scene.h"
#include "terrain/view.h"
#include "units.h"
#include "world/debris.h"
#include "wreck_scene.h"

namespace {

constexpr int32_t W = 64, H = 48;

struct Frame {
    std::vector<uint32_t> pixels;
    int32_t draws = 0;
    int32_t listed = 0;
};

// Pieces at the given world y (x 0, on the camera's axis plane), drawn through the cull and the
// placed-model pass with the camera 5 units back along world x: destruction pieces of part 1 (the
// other parts hidden), or with `thrown` whole models thrown off about part 1.
Frame drawPieces(GfxBackend backend, const std::vector<std::array<int32_t, 2>>& places, bool thrown = false) {
    Frame f;
    fixtures::ShotDevice device(backend, W, H);
    EXPECT_TRUE(device.ok());
    if (!device.ok()) return f;
    worldtest::WreckScene scene(W, H);
    ModelNode* node = scene.node;
    if (!node) return f;
    ViewCamera cam{};
    cam.x = -5 * U;
    cam.viewport_width = W, cam.viewport_height = H;
    cam.right = W - 1, cam.bottom = H - 1;
    cam.fov = 60 << 16;
    view_SetupFrustum(&view_State.current, &cam);
    view_State.currentValid = 1;
    debris_Clear();
    for (const auto& at : places) {
        if (thrown) {
            const int32_t still[3] = {0, 0, 0}, placed[6] = {at[0] * U, at[1] * U, 0, 0, 0, 0};
            debris_SpawnModelPiece(node, 1, still, placed);
            continue;
        }
        DebrisPiece* p = debris_AllocPiece();
        p->model = node;
        p->part = 1;
        p->hiddenParts = ~(1u << 1);
        p->cls = debris_GetClass(2);
        p->radius = U;
        p->pos[0] = at[0] * U;
        p->pos[1] = at[1] * U;
    }
    f.listed = debris_CullForFrame();
    ghw_BeginScene();
    ghw_SetClearColor(0xFF000000);
    ghw_Clear(nullptr, 3);
    r3d_ResetFrameStats();
    debris_DrawPlacedModels();
    r3d_FlushTranslucent();
    int32_t triangles = 0, vertices = 0;
    r3d_GetFrameStats(&triangles, &vertices, &f.draws);
    ghw_EndScene();
    f.pixels.assign(size_t(W) * H, 0);
    if (backend != GFX_BACKEND_NULL) ghw_GetSnapshot(nullptr, f.pixels.data(), int32_t(f.pixels.size()), 1);
    debris_Clear();
    view_Reset();
    return f;
}

std::array<int32_t, 2> litHalves(const Frame& f) { return worldtest::LitHalves(f.pixels, W, H); }

// A piece's level follows the model's switch values and never passes its last level.
TEST(DebrisDraw, LevelBySwitchValuesAndLevelCount) {
    const double t[4] = {2.0, 1.5, 1.0, 0.8};
    struct Case {
        int32_t levels;
        float v;
        int32_t level;
    } const cases[] = {
        {4, 2.5f, 0}, {4, 1.75f, 1}, {4, 1.25f, 2}, {4, 0.9f, 3},  {4, 2.0f, 1},  // equal is not above
        {1, 0.9f, 0}, {2, 0.9f, 1},  {3, 0.9f, 2},  {2, 1.25f, 1},
    };
    for (const Case& c : cases) {
        ModelNode m{};
        for (int i = 0; i < 4; ++i) put_i32le(m.header.bytes + 80 + 4 * i, int32_t(t[i] * U));
        m.renderModelCount = c.levels;
        EXPECT_EQ(c.level, debris_ChooseLevel(&m, c.v)) << c.levels << " levels, v " << c.v;
    }
}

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

    // A model thrown off whole shows all five parts, placed about part 1 like the piece.
    const Frame thrown = drawPieces(GFX_BACKEND_GL, {{0, 2}}, true);
    const auto t = litHalves(thrown);
    EXPECT_EQ(l[0], t[0]);
    EXPECT_EQ(0, t[1]);
    EXPECT_EQ(5 * left.draws, thrown.draws);
}

}  // namespace
