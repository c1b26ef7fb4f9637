// Minefield drawing on the headless GL device: only marked mines show, each at its own place before
// a fixed camera, and the null device records the same draws.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/model_cache.h"
#include "gfx/r3d.h"
#include "gfx/translucent.h"
#include "model_shot.h"
#include "model_writer.h"
#include "shot_scene.h"
#include "terrain/view.h"
#include "units.h"
#include "weapons/ord.h"
#include "world/dcb.h"

namespace {

constexpr int32_t W = 64, H = 48;

std::vector<uint8_t> g_fieldBytes;

using Frame = fixtures::ShotFrame;

// A field at the origin with one mine point at world y = +2 and one at y = -2, of the given names,
// drawn with the camera 6 units back along world x.
Frame drawField(GfxBackend backend, const char* leftName, const char* rightName) {
    Frame f;
    fixtures::ShotDevice device(backend, W, H);
    EXPECT_TRUE(device.ok());
    if (!device.ok()) return f;
    fixtures::MdlFile file = fixtures::mdl_SampleBox(0.3f, "SAMPLEBOX.TGA");
    file.points.push_back({0, 2 * U, 0, 0, leftName});
    file.points.push_back({0, -2 * U, 0, 0, rightName});
    g_fieldBytes = fixtures::mdl_Write(file);
    ModelNode* node = fixtures::shot_LoadModel(&g_fieldBytes, W, H, 6.0f);
    EXPECT_NE(nullptr, node);
    if (!node) return f;
    EXPECT_EQ(1, dcb_AllocArrays());
    dcb_ClearAll();
    DCB* field = &dcb_Arrays.items[0];
    field->def_index = 1;
    field->model = field->model_dead = field->model_husk_final = node;
    dcb_Arrays.itemCount = 1;
    math_SeedRand2(kRand2MissionSeed);  // the same turns in every frame
    ord_MinefieldSpawn(field);
    f = fixtures::shot_DrawFrame(backend != GFX_BACKEND_NULL, W, H,
                                 [field] { ord_MinefieldDraw(nullptr, nullptr, field, 0); });
    dcb_FreeArrays();
    fixtures::shot_FreeModels();
    return f;
}

std::array<int32_t, 2> litHalves(const Frame& f) { return fixtures::shot_LitHalves(f, W, H); }

TEST(MinefieldDraw, OnlyMarkedMinesShowEachAtItsPlace) {
    // World +y is the renderer's left.
    const Frame small = drawField(GFX_BACKEND_GL, "smlmarked", "small");
    const Frame large = drawField(GFX_BACKEND_GL, "large", "lrgmarked");
    const Frame both = drawField(GFX_BACKEND_GL, "smlmarked", "lrgmarked");
    const auto s = litHalves(small), l = litHalves(large), b = litHalves(both);
    EXPECT_GT(s[0], 10);
    EXPECT_EQ(0, s[1]);
    EXPECT_EQ(0, l[0]);
    EXPECT_GT(l[1], 10);
    EXPECT_EQ(s[0], b[0]);
    EXPECT_EQ(l[1], b[1]);
    EXPECT_EQ(0, drawField(GFX_BACKEND_NULL, "small", "large").draws);
    EXPECT_EQ(small.draws + large.draws, both.draws);
    EXPECT_EQ(both.draws, drawField(GFX_BACKEND_NULL, "smlmarked", "lrgmarked").draws);
}

}  // namespace
