// Object shadows: the caster pool's handles, the ranking by distance and direction, the grids
// under the casters, the fading and adapting counts, and the ground darkening drawn on the
// headless GL device (with the same draws recorded by the null device).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../gfx/objects_fixture.h"
#include "character/player.h"
#include "gfx/light.h"
#include "gfx/material.h"
#include "gfx/model.h"
#include "gfx/r3d.h"
#include "gfx/target.h"
#include "gfx/texture.h"
#include "platform/bytes.h"
#include "platform/gfxdev.h"
#include "render/device_steps.h"
#include "render/objshadow.h"
#include "render/render_state.h"
#include "render/shadow.h"
#include "render/trn_draw.h"
#include "render/trn_view.h"
#include "render/world_pass.h"
#include "terrain/cfg_detail.h"
#include "terrain/trn.h"
#include "terrain/view.h"
#include "top_view.h"
#include "units.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

int32_t flatGround(int32_t, int32_t) { return 0; }
// Lies so far below the objects that a search along the sun's direction never meets it, which lets
// a test reach the give-up case.
int32_t deepGround(int32_t, int32_t) { return -(1 << 30); }

// Starts each test with a reset pool, level ground at height 0 and the camera at the origin
// looking along world +x. The height source is a plain function pointer in shared state, so
// TearDown takes it out again.
class Shadows : public ::testing::Test {
protected:
    void SetUp() override {
        shadow_Reset();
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
    // More objects than the pool has entries, so a test can ask for one caster too many without
    // reusing an object.
    std::vector<DCB> objects = std::vector<DCB>(300);
};

TEST_F(Shadows, HandlesAreNeverReusedAndRunOutAfter256) {
    // A handle is 0x8000 plus the entry's index, so entry 0 still differs from the failure value
    // 0. As an int16_t such a handle is negative, hence the casts before comparing.
    EXPECT_EQ(uint16_t(shadow_AddCaster(&objects[0], 1)), 0x8000u);
    EXPECT_EQ(uint16_t(shadow_AddCaster(&objects[1], 0)), 0x8001u);
    EXPECT_EQ(uint16_t(shadow_AddCaster(&objects[0], 1)), 0x8000u) << "an object keeps its entry";
    shadow_RemoveCaster(int16_t(0x8001));
    EXPECT_EQ(shadow_Get(int16_t(0x8001))->object, nullptr);
    // These 254 objects join the two entries already given out and bring the total to 256. Entry 1
    // has been emptied by then, yet the next request still fails, because entries are counted as
    // handed out, not as occupied.
    for (int i = 2; i < 256; ++i) EXPECT_NE(shadow_AddCaster(&objects[size_t(i)], 1), 0) << i;
    EXPECT_EQ(shadow_AddCaster(&objects[256], 1), 0) << "the emptied entry is not handed out again";
    EXPECT_EQ(shadow_AddCaster(nullptr, 1), 0);
    EXPECT_EQ(shadow_Get(0), nullptr);
    EXPECT_EQ(shadow_Get(int16_t(0x0001)), nullptr) << "a handle without 0x8000 is ignored";
}

TEST_F(Shadows, GridCellsByKindAndBlobSize) {
    struct Row {
        float size;
        int32_t cells;
    } rows[] = {{0.5f, 7}, {30.0f, 20}, {0.0f, 7}, {-9.0f, 2}, {13.9f, 20}, {5.0f, 12}};
    // The rows fit 7 plus the size with its fraction dropped, held to 2..20: 5 gives 12 and 13.9
    // gives 20, while 30 would give 37 and is cut to 20, and -9 would give -2 and is raised to 2.
    for (const Row& r : rows) EXPECT_EQ(shadow_BlobCells(r.size), r.cells) << r.size;
    ItemDef def = {};
    def.shadowValues[0] = 0.5f, def.shadowValues[1] = 0.25f;
    objects[0].def = &def;
    EXPECT_EQ(shadow_Get(shadow_AddCaster(&objects[0], 0))->gridCells, 7);
    // A silhouette caster gets 8 cells here although no def was set for its object; the sizes in a
    // def matter to the blob kind above.
    EXPECT_EQ(shadow_Get(shadow_AddCaster(&objects[1], 1))->gridCells, 8);
}

TEST_F(Shadows, EightyUnitsStillRankOneStepMoreDoesNot) {
    const int16_t at = Place(objects[0], 80.0, 0.0, 0);
    const int16_t past = Place(objects[1], 0.0, 0.0, 0);
    // Place takes whole units as doubles, so the single smallest step beyond the limit is written
    // straight into the position and needs its own update. The limit itself is inclusive: 80 * U
    // ranks, 80 * U + 1 does not.
    objects[1].pos[1] = 80 * U + 1;
    shadow_UpdateCaster(past, &objects[1]);
    shadow_SelectCasters();
    EXPECT_TRUE(shadow_Get(at)->hasMesh);
    EXPECT_FALSE(shadow_Get(past)->hasMesh);
    objects[0].flags |= DCB_HELD;  // carried objects cast nothing
    // No update comes between the flag change and this selection, so the selection has to look at
    // the object itself, not at a copy taken earlier. The object must therefore outlive its entry
    // or be removed first.
    shadow_SelectCasters();
    EXPECT_FALSE(shadow_Get(at)->hasMesh);
}

TEST_F(Shadows, TwelveSilhouettesForThirteenPeopleAheadFirst) {
    std::vector<int16_t> h;
    // The people stand at 10, 11, ... 22 units ahead. With twelve silhouettes to share, those at
    // 10 to 21 units take indices 0 to 11 in that order and the one at 22 goes without.
    for (int i = 0; i < 13; ++i) h.push_back(Place(objects[size_t(i)], 10.0 + i, 0.0, 1));
    const int16_t behind = Place(objects[13], -5.0, 0.0, 1);  // nearer but behind the camera
    shadow_SelectCasters();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(shadow_Get(h[size_t(i)])->textureIndex, i) << i;
    EXPECT_EQ(shadow_Get(h[12])->hasTexture, 0);
    EXPECT_EQ(shadow_Get(behind)->hasTexture, 0) << "5 units behind ranks as 12.5, after all ahead";
    // Losing the contest for a silhouette does not cost a caster its ground grid; the two are
    // given out separately.
    EXPECT_TRUE(shadow_Get(behind)->hasMesh);
    // The flag is set when the index differs from the one held before, so it is up after the first
    // selection and down after an identical second one. A target whose owner changed holds someone
    // else's outline and has to be drawn anew.
    EXPECT_EQ(shadow_Get(h[0])->textureChanged, 1);
    shadow_SelectCasters();
    EXPECT_EQ(shadow_Get(h[0])->textureChanged, 0) << "the same index next frame";
}

TEST_F(Shadows, GroundGridSnapsToTwoUnitsAndRebuildsOnlyOnMove) {
    const int16_t h = Place(objects[0], 3.0, 5.0, 1);
    // The first selection hands out the grid, the update after it places that grid under the
    // caster, and the vertices are read after a second selection. With the update left out, the
    // caster would have a grid but no origin worked out for it.
    shadow_SelectCasters();
    shadow_UpdateCaster(h, &objects[0]);
    shadow_SelectCasters();
    ShadowCaster* c = shadow_Get(h);
    // The origin is stored with the axes swapped: element 0 holds world y and element 1 holds
    // world x.
    EXPECT_EQ(c->gridOrigin[1], -2 * U) << "x: 3 - 4 rounded down to even";
    EXPECT_EQ(c->gridOrigin[0], 8 * U) << "y: 5 + 4 rounded down to even";
    const ShadowVertex& first = shadow_State.gridVertices[c->meshVertexBase];
    // Render x is minus world y and render z is world x, so an origin of y 8 and x -2 puts the
    // first vertex at x -8, z -2.
    EXPECT_FLOAT_EQ(first.x, -8.0f);
    EXPECT_FLOAT_EQ(first.z, -2.0f);
    // The ground is at 0 here, so this height is purely the lift that keeps the grid just above
    // the terrain.
    EXPECT_NEAR(first.y, 0.036f, 1e-6);
    // The impossible height serves as a marker. Moving from x 3 to 3.5 gives 3.5 - 4 = -0.5, which
    // still rounds down to -2, so the build must leave the vertices alone and the marker survives.
    shadow_State.gridVertices[c->meshVertexBase].y = 99.0f;
    objects[0].pos[0] += U / 2;  // still the same snapped origin
    shadow_UpdateCaster(h, &objects[0]);
    shadow_BuildGroundMesh(c);
    EXPECT_EQ(shadow_State.gridVertices[c->meshVertexBase].y, 99.0f);
}

TEST_F(Shadows, SilhouetteCentreMarchIsCappedAndVerticalLightStays) {
    const int16_t h = Place(objects[0], 3.0, 5.0, 1);
    // Raising the object gives the sun's slant a drop of 10 units to act on, so the point where
    // its shadow meets the ground moves away from the spot below it.
    objects[0].pos[2] = 10 * U;
    shadow_SelectCasters();
    shadow_UpdateCaster(h, &objects[0]);
    ShadowCaster* c = shadow_Get(h);
    EXPECT_NE(c->centre[0], objects[0].pos[0]) << "a slanted sun puts the shadow aside";
    shadow_SetHeightSource(deepGround);  // the ground is never reached
    shadow_UpdateCaster(h, &objects[0]);
    // When the search gives up, the centre falls back to the object's own position instead of
    // staying at the last point tried, which would lie far off.
    EXPECT_EQ(c->centre[0], objects[0].pos[0]);
    EXPECT_EQ(c->centre[1], objects[0].pos[1]);
    const float down[3] = {0.0f, -1.0f, 0.0f};
    std::memcpy(shadow_State.sunDirection, down, sizeof down);
    // Level ground comes back before the next update, so that the unmoved centre there is due to
    // the vertical sun and not to the search giving up again.
    shadow_SetHeightSource(flatGround);
    shadow_UpdateCaster(h, &objects[0]);
    EXPECT_EQ(c->centre[0], objects[0].pos[0]);
    EXPECT_EQ(c->centre[1], objects[0].pos[1]);
}

TEST(ShadowTables, ProjectedFadeAdaptCountAndZTexture) {
    struct Fade {
        int32_t d;
        float f;
    } fades[] = {{39 * U, 0.0f}, {40 * U, 0.0f}, {60 * U, 0.5f}, {80 * U, 1.0f}};
    // The result is the share that is lost, not what remains: (distance - 40) / 40 in units, never
    // below 0. At 60 units that is 20 / 40 = 0.5, and at 80 the shadow is fully gone.
    for (const Fade& f : fades) EXPECT_FLOAT_EQ(shadow_ProjectedFade(f.d), f.f) << f.d;

    shadow_MissionInit();
    // More than 10,000 vertices takes one silhouette away, 12 to 11. The running average takes in
    // a quarter of the new count: 10001 / 4 is 2500 with the fraction dropped.
    shadow_AdaptCount(10001, 2);
    EXPECT_EQ(shadow_State.textureCount, 11);
    EXPECT_EQ(shadow_State.averageVertices, 2500);
    shadow_AdaptCount(10000, 0);  // not above 10,000 and not small: unchanged
    EXPECT_EQ(shadow_State.textureCount, 11);
    // One step up would be enough to get from 11 to 12. The further calls give the average time to
    // sink and show that the count stops at 12.
    for (int i = 0; i < 12; ++i) shadow_AdaptCount(0, 1);
    EXPECT_EQ(shadow_State.textureCount, 12) << "grows back to at most 12 once the average is small";
    // Twenty heavy frames would take 12 well below zero, so this shows the floor of one
    // silhouette.
    for (int i = 0; i < 20; ++i) shadow_AdaptCount(20000, 0);
    EXPECT_EQ(shadow_State.textureCount, 1);

    struct Texel {
        int32_t column, row;
        uint32_t value;
    } texels[] = {{0, 0, 0xFFFFFFFF},  {15, 2, 0xFFFFFFFF}, {16, 1, 0xFF808080}, {17, 0, 0xFF000000},
                  {31, 2, 0xFF000000}, {31, 3, 0xFFFFFFFF}, {32, 0, 0},          {0, 4, 0}};
    // The samples describe a picture of 32 by 4 texels: white on the left, one grey column at 16,
    // black to the right of it, and a last row that is white even at column 31. Column 32 and row
    // 4 lie outside and give 0.
    for (const Texel& t : texels) EXPECT_EQ(shadow_ZTexel(t.column, t.row), t.value) << t.column << "," << t.row;

    // The index lists of the grid sizes lie one after another, smallest first, with six indices to
    // a cell. Size 1 uses 6 * 1, so size 2 starts at 6; size 20 has 20 * 20 cells of two
    // triangles, which makes 800.
    EXPECT_EQ(shadow_GridFirstIndex(1), 0);
    EXPECT_EQ(shadow_GridFirstIndex(2), 6);
    EXPECT_EQ(shadow_GridTriangles(20), 800);
    int32_t count = 0;
    const uint16_t* idx = shadow_GridIndices(&count);
    EXPECT_EQ(count * 2, 12 * 2870) << "the sum of 12 n^2 bytes for n = 1..20";
    uint16_t highest = 0;
    for (int32_t i = shadow_GridFirstIndex(20); i < count; ++i) highest = std::max(highest, idx[i]);
    // A grid of 20 cells has 21 * 21 = 441 corners, numbered 0 to 440. The numbers start at 0 for
    // each grid, so a draw has to add the caster's own vertex base.
    EXPECT_EQ(highest, 440);
}

// ---- drawing

constexpr int W = 64, H = 64;

// A person of one level whose draw puts a black box (half-width 0.5, 2 units tall) centred on
// its own position; it counts its draws and notes the drawer flags it saw.
int gBoxDraws = 0;
int32_t gBoxFlags = 0;
void drawBox(RenderModel*, void*, DCB* o, int32_t) {
    ++gBoxDraws;
    gBoxFlags = o->draw_flags;
    GfxDevice* dev = ghw_GetDevice();
    // Converts world to render axes: render x is minus world y, render y is world z and render z
    // is world x.
    const float x = -float(o->pos[1]) / U, y = float(o->pos[2]) / U, z = float(o->pos[0]) / U;
    struct V {
        float x, y, z;
        uint32_t c;
    };
    std::vector<V> tris;
    const float lo[3] = {x - 0.5f, y - 1.0f, z - 0.5f}, hi[3] = {x + 0.5f, y + 1.0f, z + 0.5f};
    auto corner = [&](int bits) {
        // The three low bits of a corner's number choose the low or high side on x, y and z.
        // Corner 5, for example, is high x, low y, high z.
        return V{bits & 1 ? hi[0] : lo[0], bits & 2 ? hi[1] : lo[1], bits & 4 ? hi[2] : lo[2], 0xFF000000u};
    };
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    // Each face lists its corners in order round the edge, so 0, 1, 2 and 0, 2, 3 split it into
    // two triangles. Six faces make 36 vertices.
    for (const auto& f : faces)
        for (int k : {0, 1, 2, 0, 2, 3}) tris.push_back(corner(f[k]));
    MatrixF identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    // The corners already include the object's position, so any world matrix left from an earlier
    // draw would move the box twice.
    r3d_SetWorldMatrix(&identity);
    dev->SetVertexShader(GFXFVF_XYZ | GFXFVF_DIFFUSE);
    if (GMaterial* flat = r3d_CurState()->overrideMaterial) {
        ghw_MaterialSelect(flat, 0);  // as the model drawing does for an override
    } else {
        shadow_UseLitColour(dev);
        dev->SetRenderState(GFXRS_ALPHABLENDENABLE, 0);
    }
    dev->SetRenderState(GFXRS_LIGHTING, 0);
    // The face lists do not all wind the same way seen from outside, so culling would drop some of
    // them and leave holes in the outline.
    dev->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
    dev->DrawPrimitiveUP(GFXPT_TRIANGLELIST, uint32_t(tris.size() / 3), tris.data(), sizeof(V));
}

// Runs each test once on the null device, where the recorded calls and device state are checked,
// and once on GL, where the resulting pixels are.
class ShadowDraw : public gfxtest::LayerTest, public ::testing::WithParamInterface<GfxBackend> {
protected:
    void SetUp() override {
        Start(GetParam(), W, H);
        view_Reset();  // no main view from an earlier test culls the receivers
        shadow_MissionInit();
        shadow_SetHeightSource(flatGround);
        const int32_t origin[3] = {0, 0, 0};
        shadow_SetCamera(origin, 1.0f, 0.0f);
        // The sun shines toward render +x, 0.75 across for every unit down.
        const float sun[3] = {0.6f, -0.8f, 0.0f};
        std::memcpy(shadow_State.sunDirection, sun, sizeof sun);
        shadow_CreateTargets();
        shadow_InitGridBuffers();
        shadow_CreateMaterials();
        box.renderModelCount = 1;
        // Serves merely as a non-null address: drawBox ignores its model argument, and nothing may
        // read a model through this pointer.
        box.renderModels[0] = reinterpret_cast<RenderModel*>(&gBoxDraws);
        box.levelDraw[0] = drawBox;
        personDef.category = ITEM_PERSON;
        person = DCB{};
        person.def = &personDef, person.model = &box, person.radius = 2 * U;
        // The box reaches 1 unit below its centre, so a centre at height 1 puts its underside
        // exactly at ground height 0.
        person.pos[2] = U;  // standing on the ground
        gBoxDraws = 0;
    }
    void TearDown() override {
        // The shadow buffers and targets are released first, while the device that Start set up is
        // still there; the base class's TearDown comes last.
        shadow_ReleaseGridBuffers();
        shadow_ReleaseTargets();
        shadow_SetHeightSource(nullptr);
        render_Reset();
        gfxtest::LayerTest::TearDown();
    }
    static void TopView() { rendertest::TopView(80.0f); }
    // The r3d camera straight down from `reach` units above the origin: render x across, render z
    // up the screen, `reach` units from the centre to each edge on the ground.
    static void LookDown(float reach) {
        r3d_SetViewport(0, 0, W, H);
        MatrixF view{};
        // With row vectors this gives view x = x, view y = z and depth = reach - y. Ground at
        // height 0 is thus `reach` deep, and a 90 degree view shows exactly that far to each side,
        // so a point at x 1.3 appears at 1.3 / reach.
        view.m[0][0] = 1.0f, view.m[2][1] = 1.0f, view.m[1][2] = -1.0f, view.m[3][2] = reach, view.m[3][3] = 1.0f;
        r3d_SetCamera(&view, 90.0f);
        r3d_SetFog(500.0f, 1000.0f, 1);  // far beyond the ground
        ghw_GetDevice()->SetRenderState(GFXRS_ZENABLE, 0);
    }
    static uint32_t At(const std::vector<uint32_t>& shot, float clipX, float clipY) {
        return rendertest::RedAt(shot, W, H, clipX, clipY);
    }
    ModelNode box{};
    ItemDef personDef{};
    DCB person{};
};

TEST_P(ShadowDraw, SilhouetteAndBlobDarkenTheGround) {
    static DCB crate;
    static ItemDef crateDef;
    // Both objects are static and so live on from one device's run to the next; each run has to
    // start them afresh.
    crate = DCB{}, crateDef = ItemDef{};
    std::strcpy(crateDef.shadow, "blob");
    // A size of 1 gives the blob 7 + 1 = 8 cells, the same as the silhouette's grid, which is why
    // one triangle count, 8 * 8 * 2 = 128, finds both below.
    crateDef.shadowValues[0] = crateDef.shadowValues[1] = 1.0f;
    std::vector<uint32_t> blob(16 * 16, 0x00FFFFFF);  // a quarter dark in the middle, clear at the edge
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) blob[size_t(y * 16 + x)] = 0x40FFFFFF;
    crateDef.shadowTexture = ghw_TextureCreateFromPixels("test blob", blob.data(), 16, 16, 0, 0);
    crate.def = &crateDef;
    crate.pos[0] = 3 * U;  // render z 3: up the screen
    const int16_t hp = shadow_AddCaster(&person, 1), hc = shadow_AddCaster(&crate, 0);
    shadow_UpdateCaster(hp, &person), shadow_UpdateCaster(hc, &crate);
    ASSERT_EQ(0, ghw_BeginScene());
    ClearCalls();
    shadow_RenderAll(1);
    // The crate brings its own texture and has no model, so the single draw is the person's.
    EXPECT_EQ(gBoxDraws, 1) << "a new silhouette target renders at once";
    EXPECT_FLOAT_EQ(shadow_Get(hp)->projectionSize, 2.5f);
    // The first frame gave out the grids; the next tick places them under the casters.
    shadow_UpdateCaster(hp, &person), shadow_UpdateCaster(hc, &crate);
    shadow_SelectCasters();
    // White ground makes the darkening readable: anything below 255 in red has been shadowed. The
    // clear comes after the silhouettes are rendered and before the grids are drawn.
    ghw_SetClearColor(0xFFFFFFFF);
    ghw_Clear(nullptr, 3);
    LookDown(4.0f);
    shadow_DrawOnTerrain();
    std::vector<uint32_t> shot = EndAndSnapshot();
    if (GetParam() == GFX_BACKEND_NULL) {
        int grids = 0, lines = 0;
        for (const GfxCall& c : Calls()) {
            grids += c.op == GFXCALL_DRAW && c.a == GFXPT_TRIANGLELIST && c.b == 128;
            lines += c.op == GFXCALL_DRAW && c.a == GFXPT_LINELIST;
        }
        EXPECT_EQ(grids, 2) << "two 8-cell grids of 128 triangles";
        EXPECT_EQ(lines, 4) << "the silhouette's border";
    } else {
        // The sun shifts the shadow 0.75 for each unit of height, so the top of the 2 unit box
        // lands 1.5 further along. The shadow covers x from -0.5 to 2.0 and z from -0.5 to 0.5,
        // which holds the point at 1.3 but neither -1.3 nor the point beside the person.
        EXPECT_NEAR(At(shot, 1.3f / 4, 0.0f), 191, 8) << "in the person's shadow, away from the sun";
        EXPECT_EQ(At(shot, -1.3f / 4, 0.0f), 255u) << "on the sun's side of the person";
        EXPECT_EQ(At(shot, 0.0f, -1.3f / 4), 255u) << "beside the person, inside its grid";
        // The blob's middle has alpha 0x40, that is 64 of 255, so white drops to 255 - 64 = 191.
        // The crate stands at render z 3, hence 3/4 of the way up the screen.
        EXPECT_NEAR(At(shot, 0.0f, 3.0f / 4), 191, 3) << "the blob under the crate";
        EXPECT_EQ(At(shot, -0.8f, -0.8f), 255u) << "open ground";
    }
    ghw_TextureFree(crateDef.shadowTexture);
}

// A projected shadow keeps full strength to 40 units from the camera, fades to half at 60 and is
// gone at 80.
TEST_P(ShadowDraw, ProjectedShadowFadesWithDistance) {
    const int16_t h = shadow_AddCaster(&person, 1);
    shadow_UpdateCaster(h, &person);
    struct Row {
        int32_t distance;
        uint32_t red;
        int grids;
    } rows[] = {{40, 191, 1}, {60, 223, 1}, {80, 255, 0}};
    for (const Row& r : rows) {
        // The eye is at the person's own height, so the height adds nothing to the distance. This
        // eye drives the fading alone; the picture is taken with LookDown, so the probed pixel
        // stays the same for each row.
        const int32_t eye[3] = {r.distance * U, 0, U};
        shadow_SetCamera(eye, 1.0f, 0.0f);
        ASSERT_EQ(0, ghw_BeginScene());
        shadow_RenderAll(1);
        shadow_SelectCasters();
        ghw_SetClearColor(0xFFFFFFFF);
        ghw_Clear(nullptr, 3);
        LookDown(4.0f);
        // Forgets the calls made for the silhouette, so that the count below covers just the
        // drawing on the terrain.
        ClearCalls();
        shadow_DrawOnTerrain();
        std::vector<uint32_t> shot = EndAndSnapshot();
        if (GetParam() == GFX_BACKEND_GL) {
            EXPECT_NEAR(At(shot, 1.3f / 4, 0.0f), r.red, 8) << r.distance;
        } else {
            int grids = 0;
            for (const GfxCall& c : Calls()) grids += c.op == GFXCALL_DRAW && c.a == GFXPT_TRIANGLELIST && c.b == 128;
            EXPECT_EQ(grids, r.grids) << r.distance;
        }
    }
}

// Silhouettes re-render every 4th frame (8th below detail 2), staggered by caster index; the
// player's own view at detail 3 renders every frame.
TEST_P(ShadowDraw, SilhouetteRefreshRate) {
    const int16_t h = shadow_AddCaster(&person, 1);
    shadow_UpdateCaster(h, &person);
    struct Row {
        int32_t detail;
        bool own;
        int draws;
    } rows[] = {{2, false, 3}, {1, false, 2}, {3, true, 8}};
    for (const Row& r : rows) {
        // Empties the pool so each row starts with a new silhouette; the person then gets the
        // first entry again and so the same handle, which matters because the turns depend on the
        // index.
        shadow_MissionInit();
        ASSERT_EQ(shadow_AddCaster(&person, 1), h);
        shadow_UpdateCaster(h, &person);
        render_State.shadowDetail = r.detail;
        localperson_State.object = r.own ? &person : nullptr;
        cam_State.mode = kCamEye;
        gBoxDraws = 0;
        for (int frame = 0; frame < 8; ++frame) shadow_RenderAll(1);
        EXPECT_EQ(gBoxDraws, r.draws) << "detail " << r.detail;
    }
    localperson_State.object = nullptr;
    shadow_RenderAll(0);
    EXPECT_EQ(shadow_PrePassStats().vertices, 0) << "a frame without shadows draws nothing";
}

// The camera's target is hidden while the shadow maps render and shown again after.
TEST_P(ShadowDraw, CameraTargetHiddenAroundTheShadowMaps) {
    // The setting is shared, so its old value is kept and put back at the end. The checks in
    // between are EXPECTs, which let the test run on to that point after a failure.
    const int32_t shadows = cfg_ShadowCount;
    detailcfg_State.shadowCount = 1;
    shadow_UpdateCaster(shadow_AddCaster(&person, 1), &person);
    cam_State.target = &person;
    gBoxFlags = 0;
    shadow_RenderMaps();
    EXPECT_EQ(gBoxDraws, 1);
    // These are the flags drawBox saw during its draw. The hidden flag is up at that moment and
    // yet the silhouette is drawn, so the shadow pass must not skip its caster because of it.
    EXPECT_EQ(gBoxFlags & DCB_DRAW_HIDDEN, DCB_DRAW_HIDDEN);
    EXPECT_EQ(person.draw_flags & DCB_DRAW_HIDDEN, 0);
    person.draw_flags = DCB_DRAW_HIDDEN;  // hidden already: stays so
    shadow_RenderMaps();
    EXPECT_EQ(person.draw_flags, DCB_DRAW_HIDDEN);
    cam_State.target = nullptr;
    detailcfg_State.shadowCount = shadows;
}

// Objects standing on a terrain tile bake their sheared outline into the terrain's shadow target
// in the flat grey of the texture factor; hidden ones, ones that cast no shadow and ones off the
// tile do not.
TEST_P(ShadowDraw, TileShadowsBakeStandingObjects) {
    ASSERT_EQ(1, dcb_AllocArrays());
    dcb_ClearAll();
    trndraw_State.shadowTarget = ghw_TargetCreateEx(256, 256, 1);
    ItemDef def{}, quiet{};
    quiet.attributes = ITEMATTR_NOSHADOW;
    // A level-6 tile of sector 0 covers x 0..16 and y -16..0: 16 target pixels a unit.
    TileCacheEntry tile{6, 0, 0, 0, 0, nullptr};
    struct Place {
        ItemDef* def;
        double x, y;
        int32_t drawFlags;
    };
    auto run = [&](std::initializer_list<Place> places) {
        dcb_ClearAll();
        for (const Place& p : places) {
            DCB& o = dcb_Arrays.decorations[dcb_Arrays.decorationCount++];
            o.def_index = 1, o.def = p.def, o.model = &box, o.draw_flags = p.drawFlags;
            o.pos[0] = int32_t(p.x * U), o.pos[1] = int32_t(p.y * U);
            o.pos[2] = trn_GetHeight(o.pos[0], o.pos[1]) + U;  // standing on whatever ground there is
        }
        gBoxDraws = 0;
        return trn_RenderTileShadows(&tile);
    };
    put_i32le(box.header.bytes + 96, 2 * U);  // a model radius of 2 units
    // Three ways to bake nothing: hidden, marked as casting no shadow, and too far off, since an
    // object at x 30 with a radius of 2 reaches back to 28 while the tile ends at 16.
    EXPECT_EQ(run({{&def, 8, -8, DCB_DRAW_HIDDEN}, {&quiet, 8, -8, 0}, {&def, 30, -8, 0}}), 0);
    EXPECT_EQ(gBoxDraws, 0);
    // The object at 17.5 stands outside the tile, but its radius of 2 brings it back to 15.5,
    // inside the edge at 16. Shadows crossing a tile border would be cut off if the test went by
    // position alone.
    EXPECT_EQ(run({{&def, 8, -8, 0}, {&def, 12, -8, DCB_DRAW_HIDDEN}, {&def, 17.5, -8, 0}}), 1);
    EXPECT_EQ(gBoxDraws, 2) << "the one standing on the tile and the one whose radius reaches it";
    std::vector<uint32_t> px(256 * 256);
    ASSERT_EQ(0, trndraw_State.shadowTarget->GetSnapshot(nullptr, px.data(), int32_t(px.size()), 1));
    if (GetParam() == GFX_BACKEND_GL) {
        // The tile's y runs from 0 down to -16, so -y gives the row. World (8, -8) becomes row
        // 128, column 128, and the shift picks red out of the pixel.
        auto red = [&](double x, double y) { return (px[size_t(-y * 16) * 256 + size_t(x * 16)] >> 16) & 255; };
        EXPECT_NEAR(red(8.0, -8.0), 128, 2) << "under the object, in the flat grey";
        // The box itself covers x from 7.5 to 8.5, so grey at 7 can come only from the shear; the
        // clear pixel at 9 shows that it leans to one side.
        EXPECT_NEAR(red(7.0, -8.0), 128, 2) << "its outline sheared toward -x";
        EXPECT_EQ(red(9.0, -8.0), 255u);
        EXPECT_EQ(red(12.0, -8.0), 255u) << "the hidden one";
    }
    // Bakes once more with the ordinary key and leaves its object in the arrays, so the 0 after
    // the key change is due to the key and not to an empty world.
    EXPECT_EQ(run({{&def, 8, -8, 0}}), 1);
    tile.key = int32_t(TRN_KEY_NO_TERRAIN);
    EXPECT_EQ(trn_RenderTileShadows(&tile), 0) << "the shared flat tile takes no object's shadow";
    EXPECT_EQ(trn_RenderTileShadows(nullptr), 0);
    ghw_TargetFree(trndraw_State.shadowTarget);
    trndraw_State.shadowTarget = nullptr;
    dcb_FreeArrays();
}

// The targets' edges, "shadowztex" in system slot 9 (put back after a device reset), and the
// receiver bracket: the scene's sun and hemisphere lights off and the shadow's light 4 on inside
// it, all as before after it.
TEST_P(ShadowDraw, TargetsZTextureResetAndReceivers) {
    const int32_t edges[] = {256, 256, 128, 128, 64, 64, 32, 32, 32, 32, 32, 32};
    for (int32_t i = 0; i < SHADOW_TEXTURES; ++i) {
        EXPECT_EQ(shadow_TargetEdge(i), edges[i]) << i;
        ASSERT_NE(shadow_Target(i), nullptr);
        EXPECT_EQ(shadow_Target(i)->width, edges[i]);
    }
    EXPECT_EQ(shadow_TargetEdge(12), 0);
    ASSERT_NE(shadow_ZTexture(), nullptr);
    EXPECT_EQ(ghw_State.sysTextures[SHADOW_ZTEX_SLOT], shadow_ZTexture());
    // Plays through what a device reset takes away: the system texture slots and the grid buffers.
    // The restore call has to bring back both.
    ghw_ClearSystemTextures();
    shadow_ReleaseGridBuffers();
    EXPECT_FALSE(shadow_GridBuffersLive());
    shadow_DeviceRestored();
    EXPECT_TRUE(shadow_GridBuffersLive());
    EXPECT_EQ(ghw_State.sysTextures[SHADOW_ZTEX_SLOT], shadow_ZTexture());

    const int16_t h = shadow_AddCaster(&person, 1);
    shadow_UpdateCaster(h, &person);
    shadow_RenderAll(1);
    const float near[3] = {0.0f, 0.0f, 1.0f};
    ASSERT_EQ(shadow_CollectForReceiver(near, 1.0f), 1);
    const int32_t depth = r3d_StateDepth();
    ClearCalls();
    shadow_BeginReceiver();
    DCB* caster = nullptr;
    // Starts at a value the call does not give here, so the 0 checked below must have been written
    // by it.
    int32_t lit = -1;
    // The receiver loop asks for one shadow at a time: 1 means the caster's silhouette is now in
    // its texture slot, and 0 ends the loop. It belongs between Begin and End, which push and pop
    // one render state.
    EXPECT_EQ(shadow_NextForReceiver(&caster, &lit), 1);
    EXPECT_EQ(caster, &person);
    EXPECT_EQ(lit, 0) << "a sun shadow";
    EXPECT_EQ(ghw_State.sysTextures[SHADOW_CASTER_SLOT], &shadow_Target(0)->texture);
    EXPECT_EQ(shadow_NextForReceiver(&caster, &lit), 0);
    EXPECT_EQ(r3d_StateDepth(), depth + 1);
    shadow_EndReceiver();
    EXPECT_EQ(r3d_StateDepth(), depth);
    if (GetParam() == GFX_BACKEND_NULL) {
        std::vector<std::pair<uint32_t, uint32_t>> switches;
        for (const GfxCall& c : Calls())
            if (c.op == GFXCALL_LIGHTENABLE) switches.emplace_back(c.a, c.b);
        // The first four switches come from Begin and the last four from End, which undoes them in
        // the same order of lights.
        const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 0}, {2, 0}, {3, 0}, {4, 1},
                                                                     {0, 1}, {2, 1}, {3, 1}, {4, 0}};
        EXPECT_EQ(switches, expected);
    }
    const float far[3] = {0.0f, 0.0f, 40.0f};
    // The limit for a receiver of radius 1 is 1 + 16 = 17 units on an axis; this one is 40 away,
    // while the near one was 1 away.
    EXPECT_EQ(shadow_CollectForReceiver(far, 1.0f), 0) << "more than r + 16 away on an axis";
}

// A caster under a dynamic light takes its shadow from that light: a negative light over the grid.
TEST_P(ShadowDraw, DynamicLightShadowTakesThatLightAway) {
    GhwCaps caps{};
    caps.drawPrimTL = caps.drawPrim2 = caps.drawPrim2Ex = 1;
    light_SetCaps(&caps);
    light_ResetPool();
    // The lamp hangs 2 units above the person's centre and half a unit aside, so its direction has
    // a downward part of 2 / sqrt(4.25), about 0.97, which passes the -0.9 check below.
    const int32_t above[3] = {U / 2, 0, 3 * U};
    const uint16_t lamp = light_Alloc(above, 20 * U, 0xFFFFFF, LIGHT_PERMANENT, -1);
    ASSERT_NE(lamp, 0);
    const int16_t h = shadow_AddCaster(&person, 1);
    shadow_UpdateCaster(h, &person);
    shadow_SelectCasters();
    // The light is checked after a selection and a second update, once the caster has been chosen
    // and its position worked out again.
    shadow_UpdateCaster(h, &person);
    ASSERT_EQ(shadow_Get(h)->light, lamp);
    EXPECT_LT(shadow_Get(h)->lightDirection[1], -0.9f) << "from the lamp nearly straight down";
    ASSERT_EQ(0, ghw_BeginScene());
    shadow_RenderAll(1);
    ghw_SetClearColor(0xFFFFFFFF);
    ghw_Clear(nullptr, 3);
    LookDown(4.0f);
    shadow_DrawOnTerrain();
    std::vector<uint32_t> shot = EndAndSnapshot();
    if (GetParam() == GFX_BACKEND_GL) {
        EXPECT_LT(At(shot, 0.0f, 0.0f), 200u) << "under the person";
        EXPECT_EQ(At(shot, 0.8f, 0.8f), 255u);
    } else {
        bool negative = false;
        GfxLight l = {};
        // The null device draws no pixels but keeps the light state, so the light set for the grid
        // can be read back after the draw.
        if (ghw_GetDevice()->GetLight(4, &l) == GFX_OK) negative = l.diffuse.r < 0.0f;
        EXPECT_TRUE(negative) << "device light 4 held the negative light";
    }
    light_ResetPool();
    // The caps are local to this test, so the light code gives up its pointer before they go out
    // of scope.
    light_SetCaps(nullptr);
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
    // A light left on by an earlier draw would add to the sum and hide the effect, so light 4 is
    // made the sole contributor.
    for (uint32_t i = 0; i < 8; ++i) dev->LightEnable(i, false);
    dev->SetLight(4, l);
    dev->LightEnable(4, true);
    const ShadowVertex quad[4] = {{-40, 0, -40, 0, 1, 0, 0, 0, 0, 0},
                                  {40, 0, -40, 0, 1, 0, 0, 0, 0, 0},
                                  {-40, 0, 40, 0, 1, 0, 0, 0, 0, 0},
                                  {40, 0, 40, 0, 1, 0, 0, 0, 0, 0}};
    const uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
    dev->DrawIndexedPrimitiveUP(GFXPT_TRIANGLELIST, 0, 4, 2, idx, GFXFMT_INDEX16, quad, sizeof(ShadowVertex));
    std::vector<uint32_t> shot = EndAndSnapshot();
    if (GetParam() == GFX_BACKEND_GL) {
        // The quad faces straight into the light, so the light counts in full: ambient 1.0 - 0.5 =
        // 0.5, or about 128. Had the negative part been clamped to 0 before the sum, the pixel
        // would stay at 255.
        EXPECT_NEAR(At(shot, 0.0f, 0.0f), 128, 3);
    }
    dev->LightEnable(4, false);
}

INSTANTIATE_TEST_SUITE_P(Devices, ShadowDraw, ::testing::Values(GFX_BACKEND_NULL, GFX_BACKEND_GL),
                         [](const ::testing::TestParamInfo<GfxBackend>& p) {
                             return p.param == GFX_BACKEND_GL ? "Gl" : "Null";
                         });

}  // namespace
