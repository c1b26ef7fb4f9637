// Scorch marks and glass: the tables, the decal frame, the ring of world scars, the hit cases and
// panes of glass breaking with their debris effects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../gfx/model_fixture.h"
#include "../gfx/objects_fixture.h"
#include "gfx/material.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "render/glass.h"
#include "render/render_state.h"
#include "render/scar.h"
#include "render/visibility.h"
#include "sample_scars.h"
#include "terrain/env.h"
#include "terrain/view.h"
#include "top_view.h"
#include "units.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

// The stubs below take the place of chance and of the effect system. Each random draw returns
// g_next, so a test picks an outcome by setting it first: 0 is the draw most likely to spawn an
// effect, 65535 the least.
uint32_t g_next = 0;
uint32_t fixedRandom() { return g_next; }
std::vector<std::string> g_spawned;
// Keeps the names alone, in call order, so a test can compare both which effects spawned and their
// sequence.
void recordSpawn(const char* name, const int32_t*, const int32_t*) { g_spawned.push_back(name); }

// Puts one scarrable object, wall(), into a private decoration array and routes randomness and
// effect spawning to the stubs above. The scar module and dcb_Arrays are global, so whatever SetUp
// redirects TearDown must put back, or later tests would reach into a destroyed fixture.
class Scars : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken before the first change: TearDown restores the whole struct, which also undoes the
        // decorationCount that one test sets.
        saved = dcb_Arrays;
        dcb_Arrays.decorations = decorations.data();
        scar_Reset();
        scar_Init();
        scar_SetRandom(fixedRandom);
        scar_SetSpawn(recordSpawn);
        g_next = 0, g_spawned.clear();
        // Marks at or below the water are refused, so the level stays at 0 and the tests on this
        // fixture place their hits above it.
        env_State.waterHeight = 0;
        // A 2-unit box whose "GLASS" point lies at its centre, named like a glass-paned building.
        modeltest::ResetModelState();
        fixtures::MdlFile f = fixtures::mdl_SampleBox(1.0f, "wall");
        // The point is named in lower case while the pane table says "GLASS"; the glass tests only
        // pass if the two still match.
        f.points.push_back({0, 0, 0, 0, "glass"});
        const std::vector<uint8_t> bytes = fixtures::mdl_Write(f);
        ASSERT_EQ(model_ReadMemory(model.get(), bytes.data(), bytes.size()), 0);
        // The pane table is searched by model name, so without this name the box would have no
        // pane and would only take ordinary marks.
        std::strcpy(model->name, "EURHR2.3DI");
        wall().model = model.get();
        wall().pos[0] = wall().pos[1] = 100 * U, wall().pos[2] = 10 * U;
    }
    void TearDown() override {
        dcb_Arrays = saved;
        scar_SetRandom(nullptr), scar_SetSpawn(nullptr);
    }
    // Slot 3 matters beyond this accessor: the visibility test addresses the same object as
    // cellWords[3].
    DCB& wall() { return decorations[3]; }
    // A ring slot counts as a live mark only while it has both a texture and an owner. Forgetting
    // an object can therefore empty the count without moving ringNext.
    int32_t Count() const {
        int32_t n = 0;
        for (const WorldScar& s : scar_State.ring) n += s.texture && s.owner;
        return n;
    }
    // The default hit has its normal along +x and no triangle flags. Tests that need a shot onto
    // the box's +x face turn the normal to -x themselves.
    ScarHit hit = {0, 0, {U, 0, 0}, 0};
    std::vector<DCB> decorations = std::vector<DCB>(DCB_DECORATIONS);
    modeltest::Node model = modeltest::NewNode();
    DcbArrays saved = {};
};

TEST_F(Scars, HitCases) {
    // Ten units along x and two up from the wall's centre, about 10.2 units from the glass point,
    // so the pane's 2-unit reach can't swallow these hits.
    const int32_t away[3] = {110 * U, 100 * U, 12 * U};  // far from the pane
    struct Row {
        const char* what;
        int32_t type;
        uint32_t flags;
        int32_t waterHeight;
        // Marks expected in the ring after the one hit. In the water row the hit's height equals
        // the water level, 12 units, so the boundary itself already counts as under water.
        int32_t added;
    } rows[] = {
        {"a bullet on a plain wall", 5, 0, 0, 1},   {"type 2 leaves nothing", 2, 0, 0, 0},
        {"type 0 leaves nothing", 0, 0, 0, 0},      {"a carried object takes no scars", 5, DCB_HELD, 0, 0},
        {"below the water level", 5, 0, 12 * U, 0},
    };
    for (const Row& r : rows) {
        // Empties the ring, so each row counts its own hit alone; without it the mark from the
        // first row would still be there in the second.
        scar_Init();
        wall().flags = r.flags;
        env_State.waterHeight = r.waterHeight;
        scar_AddHitRecord(&wall(), &hit, away, r.type);
        EXPECT_EQ(Count(), r.added) << r.what;
        // The hit type and the scar type are different numbers: hit type 5 leaves a mark of scar
        // type 1, whose size is 8192 / 65536 = 0.125 units and whose textures are rows 0 to 3.
        if (r.added) {
            EXPECT_EQ(scar_State.ring[0].size, 8192) << "type 1: 0.125 units";
            EXPECT_GE(scar_State.ring[0].texture - scar_State.textures, 0);
            EXPECT_LE(scar_State.ring[0].texture - scar_State.textures, 3);
        }
    }
    ItemDef noScar = {};
    noScar.attributes = ITEMATTR_NOSCAR;
    wall().flags = 0, wall().def = &noScar, env_State.waterHeight = 0;
    scar_AddHitRecord(&wall(), &hit, away, 5);
    EXPECT_EQ(Count(), 0) << "a class that forbids scars";
    wall().def = nullptr;
    // Lives on the stack, outside the decoration array, yet has a valid model, so the refusal
    // can't be put down to a missing model.
    DCB person = {};  // not a decoration
    person.model = model.get();
    scar_AddHitRecord(&person, &hit, away, 5);
    // This triangle flag alone makes the plain wall refuse the mark. It stays set for the rest of
    // the test, but scar_AddHit below takes a model instead of a hit record and so never sees it.
    hit.triangleFlags = 0x400;
    scar_AddHitRecord(&wall(), &hit, away, 5);
    scar_AddHitRecord(&wall(), nullptr, away, 5);
    scar_AddHit(&wall(), nullptr, away, 5);  // the ground: no model
    EXPECT_EQ(Count(), 0);
    scar_AddHit(&wall(), model.get(), away, 5);
    ASSERT_EQ(Count(), 1);
    // Along the line from the hit in to the object's centre, (-10, 0, -2) units.
    EXPECT_EQ(scar_State.ring[0].normal[0], -64263);
    EXPECT_EQ(scar_State.ring[0].normal[1], 0);
    EXPECT_EQ(scar_State.ring[0].normal[2], -12853);
}

TEST_F(Scars, GlassPaneBreaksNearItsPoint) {
    const int32_t near[3] = {100 * U + 2 * U, 100 * U, 10 * U};  // exactly 2.0 units off
    // One fixed-point step, 1/65536 of a unit, beyond the near hit. Together they pin the reach at
    // 2.0 units, with the limit itself included.
    const int32_t far[3] = {100 * U + 2 * U + 1, 100 * U, 10 * U};
    hit.normal[0] = -U;  // a shot along -x onto the box's +x face
    g_next = 65535;      // the largest draw: only certain effects spawn
    scar_AddHitRecord(&wall(), &hit, near, 5);
    EXPECT_EQ(Count(), 0) << "the pane breaks as a mesh scar, not a world scar";
    ASSERT_EQ(scar_MeshScarCount(&wall()), 1);
    EXPECT_EQ(scar_MeshScarTriangles(&wall(), 0, 0), 2) << "the one face turned to the shot";
    EXPECT_EQ(scar_MeshScarTriangles(&wall(), 0, 1), 2) << "every level of detail";
    EXPECT_EQ(g_spawned, std::vector<std::string>{"Effect_BldGlassExp"});
    g_spawned.clear();
    // The repeat must also stay silent: a rejected duplicate spawns no effect, not even the
    // certain one.
    scar_AddHitRecord(&wall(), &hit, near, 5);
    EXPECT_EQ(scar_MeshScarCount(&wall()), 1) << "no second scar at exactly the same position";
    EXPECT_TRUE(g_spawned.empty());
    // With a draw of 0 any effect with a chance above zero would spawn, so the empty list below
    // shows that the pane was not touched at all.
    g_next = 0;
    scar_AddHitRecord(&wall(), &hit, far, 5);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(scar_State.ring[0].size, 8192) << "past the pane: an ordinary mark";
    EXPECT_TRUE(g_spawned.empty());
    // The scars are not freed by the flag but by the next draw of the object, so the storage is
    // held until scar_DrawObject runs.
    wall().flags |= DCB_DESTROYED;
    scar_DrawObject(&wall(), 0);
    EXPECT_EQ(scar_MeshScarCount(&wall()), 0) << "a dead object's mesh scars are freed when drawn";
    EXPECT_EQ(scar_MeshHeapUsed(), 0);
}

// A blast breaks the panes of a building within its radius in a straight line, as a shot from the
// blast centre would, each debris effect spawning by its blast chance; other objects keep theirs.
TEST_F(Scars, BlastBreaksBuildingPanesWithinItsRadius) {
    const int32_t centre[3] = {100 * U + 3 * U, 100 * U, 10 * U};  // 3 units off the pane's point
    ItemDef building = {};
    building.category = ITEM_BUILDING;
    // The wall has no def yet, so nothing marks it as a building, although set, radius and
    // distance would all match.
    render_BreakGlass(&wall(), centre, 3 * U, "GLASS1");
    EXPECT_EQ(scar_MeshScarCount(&wall()), 0) << "a decoration that is no building";
    wall().def = &building;
    // The rows run in order on one object and build on each other: the third breaks the pane, and
    // the fourth finds it broken, which is why it still counts one scar and spawns nothing even
    // with a draw of 0.
    struct Row {
        const char* set;
        int32_t radius;
        uint32_t random;
        int32_t scars;
        std::vector<std::string> effects;
    } rows[] = {
        {"GLASS2", 3 * U, 0, 0, {}},      // no such pane on this model
        {"GLASS1", 3 * U - 1, 0, 0, {}},  // just out of reach
        {"GLASS1", 3 * U, 65535, 1, {}},  // every blast chance below one: none spawns
        {"GLASS1", 3 * U, 0, 1, {}},      // broken already at the same mark
    };
    for (const Row& r : rows) {
        g_next = r.random, g_spawned.clear();
        render_BreakGlass(&wall(), centre, r.radius, r.set);
        EXPECT_EQ(scar_MeshScarCount(&wall()), r.scars) << r.set << " " << r.radius;
        EXPECT_EQ(g_spawned, r.effects) << r.set << " " << r.radius;
    }
    EXPECT_EQ(scar_MeshScarTriangles(&wall(), 0, 0), 2) << "the face turned to the blast";
    EXPECT_EQ(Count(), 0);
    // Clears the broken pane first; otherwise the blast below would be turned away as a repeat at
    // the same mark and return 0.
    scar_FreeMeshScars(&wall());
    g_next = 0, g_spawned.clear();
    EXPECT_EQ(scar_AddBlast(&wall(), centre, 3 * U, "GLASS1"), 1);
    EXPECT_EQ(g_spawned, (std::vector<std::string>{"Effect_BldGlassExp", "Effect_BldPaperExp", "Effect_BldFireExp",
                                                   "Effect_BldDustExp"}));
    EXPECT_EQ(scar_AddBlast(&wall(), nullptr, 3 * U, "GLASS1"), 0);
    EXPECT_EQ(scar_AddBlast(&wall(), centre, -1, "GLASS1"), 0);
    // building is a local of this test while the decoration belongs to the fixture, so the pointer
    // is dropped before it dangles.
    wall().def = nullptr;
    scar_FreeMeshScars(&wall());
}

TEST_F(Scars, MeshScarStorageEvictsTheOldestObject) {
    hit.normal[0] = -U;
    DCB& other = decorations[4];
    // The copy shares the wall's model, so the same hit costs both objects the same amount of
    // storage, and the limit below can be reckoned from one scar.
    other = wall();
    const int32_t at[3] = {wall().pos[0] + U, wall().pos[1], wall().pos[2]};
    ASSERT_EQ(scar_AddMeshScar(&other, &hit, at[0], at[1], at[2], 3, 1), 1);
    const int64_t one = scar_MeshHeapUsed();
    // A second scar would bring the total to 2 against a limit of 1.5, so it can only fit once the
    // first object's scar has gone.
    scar_SetMeshHeapLimit(one + one / 2);  // room for one scar and a half
    EXPECT_EQ(scar_AddMeshScar(&wall(), &hit, at[0], at[1], at[2], 3, 1), 1);
    EXPECT_EQ(scar_MeshScarCount(&other), 0) << "the object scarred longest ago made room";
    // Moved up by one fixed-point step so that it is not dropped as a repeat. The wall would now
    // need two scars' room by itself and no other object is left to evict, so it loses the scar it
    // had as well.
    EXPECT_EQ(scar_AddMeshScar(&wall(), &hit, at[0], at[1], at[2] + 1, 3, 1), 0);
    EXPECT_EQ(scar_MeshScarCount(&wall()), 0) << "no room even alone: the object's scars are freed";
    EXPECT_EQ(scar_MeshHeapUsed(), 0);
    scar_SetMeshHeapLimit(0);
    const int32_t real = model->vertexCount;
    model->vertexCount = 70000;  // beyond 16-bit indices (nothing past the real count is read)
    EXPECT_EQ(scar_AddMeshScar(&wall(), &hit, at[0], at[1], at[2], 3, 1), 0);
    // Restored before the last call, so that the refusal there comes from the cleared storage and
    // not from the vertex count.
    model->vertexCount = real;
    scar_Clear();
    EXPECT_EQ(scar_AddMeshScar(&wall(), &hit, at[0], at[1], at[2], 3, 1), 0) << "no storage after the mission";
}

// A mark is listed only while the world pass sees where it lies: its building's cell, or for
// another object a building cell it stands in.
TEST_F(Scars, MarksFollowTheCellsTheWorldPassSees) {
    ItemDef building = {};
    building.category = ITEM_BUILDING;
    wall().def = &building;
    dcb_Arrays.decorationCount = DCB_DECORATIONS;
    DCB& crate = decorations[4];
    crate = wall();
    crate.def = nullptr;
    // Packs the building's decoration number from bit 20 and the cell from bit 12, so the crate's
    // mark is governed by cellWords[5], not by the crate's own slot 4.
    crate.volume_hits[0] = (5 << 20) | (2 << 12);  // in cell 2 of decoration 5
    const int32_t onWall[3] = {99 * U, 100 * U, 10 * U};
    ASSERT_EQ(scar_AddWorldScar(&wall(), &hit, onWall[0], onWall[1], onWall[2], 1, 0), 1);
    EXPECT_EQ(scar_State.ring[0].cell, 0) << "no volume holds it: the outside";
    ASSERT_EQ(scar_AddWorldScar(&crate, &hit, onWall[0], onWall[1] + U, onWall[2], 1, 0), 1);
    const ViewFrustum keptView = view_State.current;
    const int32_t keptValid = view_State.currentValid, keptFog = env_State.fogDistance;
    ViewCamera c{};
    c.x = 90 * U, c.y = 100 * U, c.z = 10 * U;  // 9 units in front, looking along +x
    c.viewport_width = c.right = 64, c.viewport_height = c.bottom = 48;
    c.fov = 60 * U;
    view_SetupFrustum(&view_State.current, &c);
    // Without a valid view every mark is listed, and the cell words would have no effect on the
    // count.
    view_State.currentValid = 1;
    env_State.fogDistance = 500 * U;
    const float eye[3] = {90, 100, 10};
    struct Case {
        uint32_t wallWord, buildingWord;
        int32_t listed;
    } cases[] = {{1, 4, 2}, {2, 4, 1}, {1, 1, 1}, {0, 0, 0}};
    for (const Case& k : cases) {
        // Goes before the words are written, so that each case is judged by its own two words.
        render_ResetVisibility(eye);
        render_State.vis.cellWords[3] = k.wallWord;
        render_State.vis.cellWords[5] = k.buildingWord;
        EXPECT_EQ(scar_CollectVisible(), k.listed) << k.wallWord << " " << k.buildingWord;
    }
    render_ResetVisibility(eye);
    // The view and the fog are not covered by TearDown, so the test puts them back itself.
    view_State.current = keptView, view_State.currentValid = keptValid, env_State.fogDistance = keptFog;
    wall().def = nullptr;
}

TEST_F(Scars, RingReplacesTheOldestAndForgetsOwners) {
    const int32_t at[3] = {0, 0, 5 * U};
    // The x coordinate carries the mark's number, which lets the checks below tell which mark sits
    // in which slot. One more than the ring holds wraps around to slot 0 and leaves slot 1 as the
    // next to be replaced.
    for (int i = 0; i < SCAR_RING + 1; ++i)
        EXPECT_EQ(scar_AddWorldScar(&wall(), &hit, 120 * U + i, at[1], at[2], 1, 0), 1);
    EXPECT_EQ(scar_State.ring[0].position[0], 120 * U + SCAR_RING) << "the 1,025th replaced the first";
    EXPECT_EQ(scar_State.ring[1].position[0], 120 * U + 1);
    EXPECT_EQ(scar_State.ringNext, 1);
    EXPECT_EQ(scar_AddWorldScar(&wall(), &hit, 0, 0, 5 * U, 6, 0), 0) << "type 6 is not in the table";
    scar_ForgetObject(&wall());
    EXPECT_EQ(Count(), 0);
}

// Runs the same drawing on two devices: the null device can only show which calls were made, the
// GL device shows the resulting pixels.
class ScarDraw : public gfxtest::LayerTest, public ::testing::WithParamInterface<GfxBackend> {
protected:
    void SetUp() override {
        Start(GetParam(), 32, 32);
        view_Reset();  // no main view from an earlier test: every mark is a candidate
    }
};

// A mark lying on the ground (normal up) is drawn as a grey quad of its size around the hit.
TEST_P(ScarDraw, ScorchMarkDrawnWhereTheHitWas) {
    std::vector<DCB> decorations(DCB_DECORATIONS);
    const DcbArrays saved = dcb_Arrays;
    dcb_Arrays.decorations = decorations.data();
    ModelNode model = {};
    decorations[0].model = &model;
    // The mark lies at height 0, and a hit level with the water leaves none, so the water is put
    // one unit lower.
    env_State.waterHeight = -U;
    scar_Init();
    scar_CreateBuffers();
    const ScarHit up = {0, 0, {0, 0, U}, 0};
    ASSERT_EQ(scar_AddWorldScar(&decorations[0], &up, 0, 0, 0, 2, 0), 1);  // 2 units across each way
    EXPECT_EQ(scar_CollectVisible(), 1);
    BeginCleared(0xFF000000);
    rendertest::TopView(8.0f);
    ClearCalls();
    scar_DrawAll();
    std::vector<uint32_t> shot = EndAndSnapshot();
    if (GetParam() == GFX_BACKEND_NULL) {
        int quads = 0;
        // A mark is a quad, so it appears as a triangle-list draw of two primitives.
        for (const GfxCall& c : Calls()) quads += c.op == GFXCALL_DRAW && c.a == GFXPT_TRIANGLELIST && c.b == 2;
        EXPECT_EQ(quads, 1);
    } else {
        EXPECT_NEAR(rendertest::RedAt(shot, 32, 32, 0.0f, 0.0f), 127, 2) << "the mark";
        // Positions are fractions of the 8-unit view: the mark's edge lies at 2 / 8 = 0.25, so 0.4
        // falls outside it on both axes.
        EXPECT_EQ(rendertest::RedAt(shot, 32, 32, 0.4f, 0.4f), 0u) << "3.2 units out: past its 2-unit half-size";
    }
    scar_ReleaseBuffers();
    scar_Clear();
    env_State.waterHeight = 0;
    dcb_Arrays = saved;
}

INSTANTIATE_TEST_SUITE_P(Devices, ScarDraw, ::testing::Values(GFX_BACKEND_NULL, GFX_BACKEND_GL),
                         [](const ::testing::TestParamInfo<GfxBackend>& p) {
                             return p.param == GFX_BACKEND_GL ? "Gl" : "Null";
                         });

// Pins the constant tables and the small pure helpers that the hit and blast tests rely on,
// without any object or device.
TEST(ScarTables, TypesPanesEffectsAndTheDecalFrame) {
    struct TypeRow {
        int32_t type, first, last, size;
    } types[] = {{1, 0, 3, 8192}, {2, 4, 4, 131072}, {3, 5, 8, 249036}, {11, 19, 20, 1310720}, {17, 26, 26, 262144}};
    for (const TypeRow& t : types) {
        const ScarType* row = scar_FindType(t.type);
        ASSERT_NE(row, nullptr) << t.type;
        EXPECT_EQ(row->first, t.first);
        EXPECT_EQ(row->last, t.last);
        EXPECT_EQ(row->size, t.size);
    }
    // 5 is absent here though the hit tests use it: there it is a hit type, which is mapped to a
    // scar type before this table is consulted.
    for (int32_t missing : {0, 5, 6, 18, -1}) EXPECT_EQ(scar_FindType(missing), nullptr) << missing;
    EXPECT_STREQ(scar_State.textures[26].fileName, "atgls6a.tga");
    EXPECT_EQ(scar_State.textures[27].fileName[0], '\0');

    // Set and model names match in either case, and the model's .3di ending may be left out. One
    // model can have several panes, so the set decides which point is returned.
    struct PaneRow {
        const char* set;
        const char* model;
        const char* point;
    } panes[] = {{"GLASS1", "eurhr2", "GLASS"},
                 {"glass1", "EURHR2B.3di", "GLASS"},
                 {"GLASS2", "eurhr3c.3DI", "GLASS02"},
                 {"GLASS3", "atrm2a", "GLASS3"},
                 {"GLASS1", "atrm2a.3di", "GLASS1"}};
    for (const PaneRow& p : panes) {
        const GlassPane* row = scar_FindPane(p.set, p.model);
        ASSERT_NE(row, nullptr) << p.model;
        EXPECT_STREQ(row->point, p.point);
    }
    // The name must match as a whole: a longer or shorter name, another extension, a doubled
    // extension or an empty name finds nothing.
    for (const char* model : {"eurhr2x", "eurhr", "eurhr2.3ds", "", "atrm2a.3di.3di"})
        EXPECT_EQ(scar_FindPane("GLASS1", model), nullptr) << model;
    EXPECT_EQ(scar_FindPane("GLASS4", "atrm2a"), nullptr);

    struct Chance {
        float chance;
        uint32_t r;
        bool spawns;
    } chances[] = {{1.0f, 65535, true}, {0.1f, 6553, true}, {0.1f, 6554, false}, {0.33f, 0, true}, {0.0f, 0, false}};
    for (const Chance& c : chances) EXPECT_EQ(scar_EffectSpawns(c.chance, c.r), c.spawns) << c.chance << " " << c.r;
    ASSERT_NE(scar_FindEffect("Effect_BldDustExp"), nullptr);
    EXPECT_FLOAT_EQ(scar_FindEffect("Effect_BldDustExp")->hitChance, 0.33f);
    EXPECT_EQ(scar_FindEffect("Effect_Other"), nullptr);

    const int32_t up[3] = {0, 0, U};
    int32_t t[3], b[3];
    // A vertical normal fixes no sideways direction by itself, so the result for it is pinned: t
    // along +y and b along +x, with b cross t giving back the normal.
    scar_TangentFrame(up, t, b);
    EXPECT_EQ(std::vector<int32_t>(t, t + 3), (std::vector<int32_t>{0, U, 0}));
    EXPECT_EQ(std::vector<int32_t>(b, b + 3), (std::vector<int32_t>{U, 0, 0}));

    float v[3];
    const float s[3] = {3, 0, 4};
    // Returns the length before scaling: (3, 0, 4) has length 5, so z becomes 4 / 5 = 0.8. A zero
    // vector returns 0 and a zero result instead of dividing by zero.
    EXPECT_FLOAT_EQ(scar_Normalize(v, s), 5.0f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
    const float zero[3] = {0, 0, 0};
    EXPECT_FLOAT_EQ(scar_Normalize(v, zero), 0.0f);
    EXPECT_FLOAT_EQ(v[0], 0.0f);
}

// The draws the null device recorded: primitives of each indexed triangle-list draw.
std::vector<uint32_t> TriangleDraws(const std::vector<GfxCall>& calls) {
    std::vector<uint32_t> out;
    for (const GfxCall& c : calls)
        if (c.op == GFXCALL_DRAW && c.a == GFXPT_TRIANGLELIST) out.push_back(uint32_t(c.b));
    return out;
}

// Counts draws on the null device to show how marks and mesh scars are batched into the shared
// vertex and index buffers. The fixture owns the materials it creates; the global texture rows
// merely point at them.
class ScarBuffers : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        Start(GFX_BACKEND_NULL, 16, 16);
        savedValid = view_State.currentValid;
        view_State.currentValid = 0;  // no view: every mark is listed
        saved = dcb_Arrays;
        dcb_Arrays.decorations = decorations.data();
        decorations[0].model = &model;
        env_State.waterHeight = -U;
        scar_Init();
        scar_SetRandom(fixedRandom);
        g_next = 0;
        scar_CreateBuffers();
    }
    void TearDown() override {
        for (GMaterial*& m : materials)
            if (m) ghw_MaterialFree(m), m = nullptr;
        // The rows are global and would otherwise keep pointing at the materials just freed.
        scar_State.textures[0].material = scar_State.textures[1].material = nullptr;
        scar_ReleaseBuffers();
        scar_Clear();
        scar_SetRandom(nullptr);
        env_State.waterHeight = 0;
        dcb_Arrays = saved;
        view_State.currentValid = savedValid;
        LayerTest::TearDown();
    }
    // Adds a type-1 mark on texture row `row` (0..3).
    void Add(uint32_t row) {
        // Scar type 1 picks among four textures by a random draw, so fixing the draw chooses the
        // row, and with it the material.
        g_next = row;
        const ScarHit up = {0, 0, {0, 0, U}, 0};
        ASSERT_EQ(scar_AddWorldScar(&decorations[0], &up, 0, 0, 0, 1, 0), 1);
    }
    std::vector<uint32_t> Draw() {
        // Fills the list that scar_DrawAll works from, so it has to run again after marks are
        // added. Clearing the calls in between leaves only the draws themselves in the record.
        scar_CollectVisible();
        ClearCalls();
        scar_DrawAll();
        return TriangleDraws(Calls());
    }
    std::vector<DCB> decorations = std::vector<DCB>(DCB_DECORATIONS);
    ModelNode model = {};
    GMaterial* materials[2] = {};
    DcbArrays saved = {};
    int32_t savedValid = 0;
};

// One draw for each run of marks that share a material and fit the 1,000 vertices and 2,100
// indices left; a pass without buffers draws nothing.
TEST_F(ScarBuffers, MarksDrawInRunsOfOneMaterialThatFit) {
    for (int i = 0; i < 300; ++i) Add(0);
    // A quad takes 4 vertices and 6 indices, so the vertices run out first: 1000 / 4 = 250 quads
    // against 2100 / 6 = 350. That gives 250 * 2 = 500 triangles, then 50 * 2 = 100.
    EXPECT_EQ(Draw(), (std::vector<uint32_t>{500, 100})) << "250 quads fill the vertices, the rest follow";
    for (int k = 0; k < 2; ++k) {
        materials[k] = ghw_MaterialCreatePlain(nullptr, 0x20651);
        ASSERT_NE(materials[k], nullptr);
        scar_State.textures[k].material = materials[k];
    }
    // Drops the 300 marks but keeps the materials just set, on which the split below depends.
    scar_Init();
    for (uint32_t row : {0u, 0u, 1u, 0u, 2u}) Add(row);
    scar_ResetBuffers();
    // Marks are not sorted by material: the later row 0 mark starts a draw of its own because row
    // 1 came between. Five quads are far from filling the buffers, so only the changes of material
    // split them.
    EXPECT_EQ(Draw(), (std::vector<uint32_t>{4, 2, 2, 2})) << "rows 0, 1, 0 and 2 (no material) in list order";
    // TearDown releases the buffers again, so a second release has to be harmless.
    scar_ReleaseBuffers();
    EXPECT_TRUE(Draw().empty());
}

// A mesh scar larger than the buffers is split over fills with nothing lost; meshes lit by mode 2
// or more (blended) take no scar.
TEST_F(ScarBuffers, MeshScarsSplitOverFillsAndSkipBlendedMeshes) {
    modeltest::ResetModelState();
    struct Case {
        uint8_t lightingMode;
        int32_t triangles;
    } cases[] = {{0, 2 * 30 * 30}, {1, 2 * 30 * 30}, {2, 0}, {5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.lightingMode));
        fixtures::MdlFile f = fixtures::mdl_SampleWall(30, 4.0f, "wall");
        // Set on the meshes of all levels before writing, so the model is read back with the mode
        // under test at whichever level is scarred.
        for (fixtures::MdlRenderModel& level : f.levels)
            for (fixtures::MdlMesh& m : level.meshes) m.blendMode = c.lightingMode;
        const std::vector<uint8_t> bytes = fixtures::mdl_Write(f);
        modeltest::Node wall = modeltest::NewNode();
        ASSERT_EQ(model_ReadMemory(wall.get(), bytes.data(), bytes.size()), 0);
        DCB& o = decorations[1];
        o = DCB{};
        o.model = wall.get();
        o.pos[2] = 10 * U;
        const ScarHit hit = {0, 0, {-U, 0, 0}, 0};        // a shot along -x onto the wall's face
        scar_AddMeshScar(&o, &hit, 0, 0, 10 * U, 11, 1);  // type 11: 20 units, over the whole wall
        // 30 by 30 squares of two triangles make 1,800. For modes 2 and 5 the call above adds
        // nothing, and the count of 0 also means that no draw may follow.
        EXPECT_EQ(scar_MeshScarTriangles(&o, 0, 0), c.triangles);
        ClearCalls();
        scar_DrawObject(&o, 0);
        const std::vector<uint32_t> draws = TriangleDraws(Calls());
        uint32_t total = 0;
        for (uint32_t n : draws) total += n;
        EXPECT_EQ(total, uint32_t(c.triangles));
        if (c.triangles) {
            // The indices are the tighter limit: 5400 / 2100 is about 2.6, hence three fills at
            // least, while the exact total above shows that no triangle is lost or drawn twice
            // between them.
            EXPECT_GE(draws.size(), 3u) << "961 vertices and 5,400 indices need three fills";
        }
        // Done while the model still lives, since wall is local to the loop body, and before the
        // next case reuses the same slot.
        scar_FreeMeshScars(&o);
    }
}

}  // namespace
