// Object shadows: the caster pool's handles, the ranking by distance and direction, the grids
// under the casters, the fading and adapting counts, and the ground darkening drawn on the
// headless GL device (with the same draws recorded by the null device).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../gfx/objects_fixture.h"
#include "top_view.h"
#include "gfx/light.h"
#include "render/objshadow.h"
#include "render/shadow.h"
#include "render/trn_placeholder.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

constexpr int32_t U = 65536;
int32_t flatGround(int32_t, int32_t) { return 0; }
int32_t deepGround(int32_t, int32_t) { return -(1 << 30); }

class Shadows : public ::testing::Test {
protected:
    void SetUp() override {
        shadow_MissionInit();
        shadow_SetHeightSource(flatGround);
        const int32_t origin[3] = {0, 0, 0};
        shadow_SetCamera(origin, 1.0f, 0.0f);
    }
    void TearDown() override { shadow_SetHeightSource(nullptr); }
    // A caster placed at (x, y) units, updated so the pool knows where it stands.
    int16_t Place(DCB& o, double x, double y, int32_t kind) {
        o.pos[0] = int32_t(x * U), o.pos[1] = int32_t(y * U), o.pos[2] = 0;
        const int16_t h = shadow_AddCaster(&o, kind);
        shadow_UpdateCaster(h, &o);
        return h;
    }
    std::vector<DCB> objects = std::vector<DCB>(300);
};

TEST_F(Shadows, HandlesAreNeverReusedAndRunOutAfter256) {
    EXPECT_EQ(uint16_t(shadow_AddCaster(&objects[0], 1)), 0x8000u);
    EXPECT_EQ(uint16_t(shadow_AddCaster(&objects[1], 0)), 0x8001u);
    EXPECT_EQ(uint16_t(shadow_AddCaster(&objects[0], 1)), 0x8000u) << "an object keeps its entry";
    shadow_RemoveCaster(int16_t(0x8001));
    EXPECT_EQ(shadow_Get(int16_t(0x8001))->object, nullptr);
    for (int i = 2; i < 256; ++i) EXPECT_NE(shadow_AddCaster(&objects[size_t(i)], 1), 0) << i;
    EXPECT_EQ(shadow_AddCaster(&objects[256], 1), 0) << "the emptied entry is not handed out again";
    EXPECT_EQ(shadow_AddCaster(nullptr, 1), 0);
    EXPECT_EQ(shadow_Get(0), nullptr);
    EXPECT_EQ(shadow_Get(int16_t(0x0001)), nullptr) << "a handle without 0x8000 is ignored";
}

TEST_F(Shadows, GridCellsByKindAndBlobSize) {
    struct Row { float size; int32_t cells; } rows[] = {{0.5f, 7}, {30.0f, 20}, {0.0f, 7}, {-9.0f, 2}, {13.9f, 20}, {5.0f, 12}};
    for (const Row& r : rows) EXPECT_EQ(shadow_BlobCells(r.size), r.cells) << r.size;
    ItemDef def = {};
    def.shadowValues[0] = 0.5f, def.shadowValues[1] = 0.25f;
    objects[0].def = &def;
    EXPECT_EQ(shadow_Get(shadow_AddCaster(&objects[0], 0))->gridCells, 7);
    EXPECT_EQ(shadow_Get(shadow_AddCaster(&objects[1], 1))->gridCells, 8);
}

TEST_F(Shadows, EightyUnitsStillRankOneStepMoreDoesNot) {
    const int16_t at = Place(objects[0], 80.0, 0.0, 0);
    const int16_t past = Place(objects[1], 0.0, 0.0, 0);
    objects[1].pos[1] = 80 * U + 1;
    shadow_UpdateCaster(past, &objects[1]);
    shadow_SelectCasters();
    EXPECT_TRUE(shadow_Get(at)->hasMesh);
    EXPECT_FALSE(shadow_Get(past)->hasMesh);
    objects[0].flags |= DCB_HELD;  // carried objects cast nothing
    shadow_SelectCasters();
    EXPECT_FALSE(shadow_Get(at)->hasMesh);
}

TEST_F(Shadows, TwelveSilhouettesForThirteenPeopleAheadFirst) {
    std::vector<int16_t> h;
    for (int i = 0; i < 13; ++i) h.push_back(Place(objects[size_t(i)], 10.0 + i, 0.0, 1));
    const int16_t behind = Place(objects[13], -5.0, 0.0, 1);  // nearer but behind the camera
    shadow_SelectCasters();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(shadow_Get(h[size_t(i)])->textureIndex, i) << i;
    EXPECT_EQ(shadow_Get(h[12])->hasTexture, 0);
    EXPECT_EQ(shadow_Get(behind)->hasTexture, 0) << "5 units behind ranks as 12.5, after all ahead";
    EXPECT_TRUE(shadow_Get(behind)->hasMesh);
    EXPECT_EQ(shadow_Get(h[0])->textureChanged, 1);
    shadow_SelectCasters();
    EXPECT_EQ(shadow_Get(h[0])->textureChanged, 0) << "the same index next frame";
}

TEST_F(Shadows, GroundGridSnapsToTwoUnitsAndRebuildsOnlyOnMove) {
    const int16_t h = Place(objects[0], 3.0, 5.0, 1);
    shadow_SelectCasters();
    shadow_UpdateCaster(h, &objects[0]);
    shadow_SelectCasters();
    ShadowCaster* c = shadow_Get(h);
    EXPECT_EQ(c->gridOrigin[1], -2 * U) << "x: 3 - 4 rounded down to even";
    EXPECT_EQ(c->gridOrigin[0], 8 * U) << "y: 5 + 4 rounded down to even";
    const ShadowVertex& first = shadow_GridVertices[c->meshVertexBase];
    EXPECT_FLOAT_EQ(first.x, -8.0f);
    EXPECT_FLOAT_EQ(first.z, -2.0f);
    EXPECT_NEAR(first.y, 0.036f, 1e-6);
    shadow_GridVertices[c->meshVertexBase].y = 99.0f;
    objects[0].pos[0] += U / 2;  // still the same snapped origin
    shadow_UpdateCaster(h, &objects[0]);
    shadow_BuildGroundMesh(c);
    EXPECT_EQ(shadow_GridVertices[c->meshVertexBase].y, 99.0f);
}

TEST_F(Shadows, SilhouetteCentreMarchIsCappedAndVerticalLightStays) {
    const int16_t h = Place(objects[0], 3.0, 5.0, 1);
    objects[0].pos[2] = 10 * U;
    shadow_SelectCasters();
    shadow_UpdateCaster(h, &objects[0]);
    ShadowCaster* c = shadow_Get(h);
    EXPECT_NE(c->centre[0], objects[0].pos[0]) << "a slanted sun puts the shadow aside";
    shadow_SetHeightSource(deepGround);  // the ground is never reached
    shadow_UpdateCaster(h, &objects[0]);
    EXPECT_EQ(c->centre[0], objects[0].pos[0]);
    EXPECT_EQ(c->centre[1], objects[0].pos[1]);
    const float down[3] = {0.0f, -1.0f, 0.0f};
    std::memcpy(shadow_SunDirection, down, sizeof down);
    shadow_SetHeightSource(flatGround);
    shadow_UpdateCaster(h, &objects[0]);
    EXPECT_EQ(c->centre[0], objects[0].pos[0]);
    EXPECT_EQ(c->centre[1], objects[0].pos[1]);
}

TEST(ShadowTables, ProjectedFadeAdaptCountAndZTexture) {
    struct Fade { int32_t d; float f; } fades[] = {{39 * U, 0.0f}, {40 * U, 0.0f}, {60 * U, 0.5f}, {80 * U, 1.0f}};
    for (const Fade& f : fades) EXPECT_FLOAT_EQ(shadow_ProjectedFade(f.d), f.f) << f.d;

    shadow_MissionInit();
    shadow_AdaptCount(10001, 2);
    EXPECT_EQ(shadow_TextureCount, 11);
    EXPECT_EQ(shadow_AverageVertices, 2500);
    shadow_AdaptCount(10000, 0);  // not above 10,000 and not small: unchanged
    EXPECT_EQ(shadow_TextureCount, 11);
    for (int i = 0; i < 12; ++i) shadow_AdaptCount(0, 1);
    EXPECT_EQ(shadow_TextureCount, 12) << "grows back to at most 12 once the average is small";
    for (int i = 0; i < 20; ++i) shadow_AdaptCount(20000, 0);
    EXPECT_EQ(shadow_TextureCount, 1);

    struct Texel { int32_t column, row; uint32_t value; } texels[] = {
        {0, 0, 0xFFFFFFFF}, {15, 2, 0xFFFFFFFF}, {16, 1, 0xFF808080}, {17, 0, 0xFF000000},
        {31, 2, 0xFF000000}, {31, 3, 0xFFFFFFFF}, {32, 0, 0}, {0, 4, 0}};
    for (const Texel& t : texels) EXPECT_EQ(shadow_ZTexel(t.column, t.row), t.value) << t.column << "," << t.row;

    EXPECT_EQ(shadow_GridFirstIndex(1), 0);
    EXPECT_EQ(shadow_GridFirstIndex(2), 6);
    EXPECT_EQ(shadow_GridTriangles(20), 800);
    int32_t count = 0;
    const uint16_t* idx = shadow_GridIndices(&count);
    EXPECT_EQ(count * 2, 12 * 2870) << "the sum of 12 n^2 bytes for n = 1..20";
    uint16_t highest = 0;
    for (int32_t i = shadow_GridFirstIndex(20); i < count; ++i) highest = std::max(highest, idx[i]);
    EXPECT_EQ(highest, 440);
}

// ---- drawing

constexpr int W = 64, H = 64;

class ShadowDraw : public gfxtest::LayerTest, public ::testing::WithParamInterface<GfxBackend> {
protected:
    void SetUp() override { Start(GetParam(), W, H); }
    static void TopView() { rendertest::TopView(80.0f); }
    static uint32_t At(const std::vector<uint32_t>& shot, float clipX, float clipY) {
        return rendertest::RedAt(shot, W, H, clipX, clipY);
    }
};

TEST_P(ShadowDraw, CasterAndDistantBlobDarkenTheGround) {
    shadow_MissionInit();
    shadow_SetHeightSource(flatGround);
    const int32_t origin[3] = {0, 0, 0};
    shadow_SetCamera(origin, 1.0f, 0.0f);
    static DCB person, crate;
    static ItemDef crateDef;
    person = DCB{}, crate = DCB{}, crateDef = ItemDef{};
    std::strcpy(crateDef.shadow, "blob");
    crateDef.shadowValues[0] = crateDef.shadowValues[1] = 1.0f;
    crate.def = &crateDef;
    crate.pos[0] = 70 * U;  // 70 units ahead: render z 70, near the top of the view
    const int16_t hp = shadow_AddCaster(&person, 1), hc = shadow_AddCaster(&crate, 0);
    for (int pass = 0; pass < 2; ++pass) {
        shadow_UpdateCaster(hp, &person), shadow_UpdateCaster(hc, &crate);
        shadow_SelectCasters();
    }
    BeginCleared(0xFFFFFFFF);
    TopView();
    ClearCalls();
    shadow_DrawOnTerrain();
    std::vector<uint32_t> shot = EndAndSnapshot();
    if (GetParam() == GFX_BACKEND_NULL) {
        int draws = 0;
        for (const GfxCall& c : Calls()) draws += c.op == GFXCALL_DRAW && c.a == GFXPT_TRIANGLELIST && c.b == 128;
        EXPECT_EQ(draws, 2) << "two 8-cell grids of 128 triangles";
    } else {
        EXPECT_NEAR(At(shot, 0.0f, 0.0f), 191, 3) << "under the person: the sun's shadow at 0.75";
        EXPECT_NEAR(At(shot, 0.0f, 70.0f / 80), 191, 3) << "the blob under the distant crate";
        EXPECT_EQ(At(shot, 0.5f, 0.5f), 255) << "open ground stays lit";
    }
    shadow_SetHeightSource(nullptr);
}

// A caster under a dynamic light takes its shadow from that light: a negative light over the grid.
TEST_P(ShadowDraw, DynamicLightShadowTakesThatLightAway) {
    GhwCaps caps{};
    caps.drawPrimTL = caps.drawPrim2 = caps.drawPrim2Ex = 1;
    light_SetCaps(&caps);
    light_ResetPool();
    shadow_MissionInit();
    shadow_SetHeightSource(flatGround);
    const int32_t origin[3] = {0, 0, 0};
    shadow_SetCamera(origin, 1.0f, 0.0f);
    const int32_t above[3] = {0, 0, 3 * U};
    const uint16_t lamp = light_Alloc(above, 20 * U, 0xFFFFFF, LIGHT_PERMANENT, -1);
    ASSERT_NE(lamp, 0);
    static DCB person;
    person = DCB{};
    person.radius = U;
    const int16_t h = shadow_AddCaster(&person, 1);
    for (int pass = 0; pass < 2; ++pass) shadow_UpdateCaster(h, &person), shadow_SelectCasters();
    ASSERT_EQ(shadow_Get(h)->light, lamp);
    EXPECT_NEAR(shadow_Get(h)->lightDirection[1], -1.0f, 1e-5) << "from the lamp straight down";
    BeginCleared(0xFFFFFFFF);
    TopView();
    shadow_DrawOnTerrain();
    std::vector<uint32_t> shot = EndAndSnapshot();
    if (GetParam() == GFX_BACKEND_GL) {
        EXPECT_LT(At(shot, 0.0f, 0.0f), 200u) << "under the person";
        EXPECT_EQ(At(shot, 0.5f, 0.5f), 255u);
    } else {
        bool negative = false;
        GfxLight l = {};
        if (ghw_GetDevice()->GetLight(4, &l) == GFX_OK) negative = l.diffuse.r < 0.0f;
        EXPECT_TRUE(negative) << "device light 4 holds the negative light";
    }
    light_ResetPool();
    light_SetCaps(nullptr);
    shadow_SetHeightSource(nullptr);
}

// The device sums light colours before clamping: a negative light takes light away.
TEST_P(ShadowDraw, NegativeLightDarkens) {
    BeginCleared(0xFF000000);
    TopView();
    GfxDevice* dev = ghw_GetDevice();
    GfxMatrix identity = {};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    dev->SetTransform(GFXTS_WORLD, identity);
    dev->SetVertexShader(0x212);
    shadow_UseLitColour(dev);
    dev->SetRenderState(GFXRS_ALPHABLENDENABLE, 0);
    dev->SetRenderState(GFXRS_FOGENABLE, 0);
    dev->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
    dev->SetRenderState(GFXRS_AMBIENT, 0xFFFFFFFF);
    GfxMaterial m = {};
    m.diffuse = m.ambient = {1, 1, 1, 1};
    dev->SetMaterial(m);
    GfxLight l = {};
    l.type = GFXLIGHT_DIRECTIONAL;
    l.diffuse = {-0.5f, -0.5f, -0.5f, 1.0f};
    l.direction = {0.0f, -1.0f, 0.0f};
    l.range = 1000.0f;
    for (uint32_t i = 0; i < 8; ++i) dev->LightEnable(i, false);
    dev->SetLight(4, l);
    dev->LightEnable(4, true);
    const ShadowVertex quad[4] = {{-40, 0, -40, 0, 1, 0, 0, 0, 0, 0}, {40, 0, -40, 0, 1, 0, 0, 0, 0, 0},
                                  {-40, 0, 40, 0, 1, 0, 0, 0, 0, 0}, {40, 0, 40, 0, 1, 0, 0, 0, 0, 0}};
    const uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
    dev->DrawIndexedPrimitiveUP(GFXPT_TRIANGLELIST, 0, 4, 2, idx, GFXFMT_INDEX16, quad, sizeof(ShadowVertex));
    std::vector<uint32_t> shot = EndAndSnapshot();
    if (GetParam() == GFX_BACKEND_GL) {
        EXPECT_NEAR(At(shot, 0.0f, 0.0f), 128, 3);
    }
    dev->LightEnable(4, false);
}

INSTANTIATE_TEST_SUITE_P(Devices, ShadowDraw, ::testing::Values(GFX_BACKEND_NULL, GFX_BACKEND_GL),
                         [](const ::testing::TestParamInfo<GfxBackend>& p) { return p.param == GFX_BACKEND_GL ? "Gl" : "Null"; });

}  // namespace
