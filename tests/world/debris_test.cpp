// Debris pieces and object sounds: the ring, the bounce rules of the classes, water entry, the
// sound countdowns, the reused-record trail callback and the named model points.
#include "world/debris.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/mathf.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "particles/pfx.h"
#include "particles/ptlmgr.h"
#include "parts_model.h"
#include "terrain/env.h"
#include "terrain/view.h"
#include "units.h"
#include "world/dcb.h"
#include "world_fixture.h"

namespace {

// Debris and object sounds run here with their outputs replaced by recorders. The fixture's SetUp
// points debris_State.outputs at lambdas that capture nothing, so all they see goes into the
// global g_watch. A test sets up pieces or sound slots, steps debris_Update or objsnd_Update by
// hand, then reads the recorded names, steps and release values. g_watch is renewed for each test,
// and again inside the bounce test, whose cases would otherwise add up. The culling and pose tests
// at the end read the draw list and the last pose instead.
struct Watch {
    std::vector<std::string> effects, sounds;
    std::vector<int32_t> sets;  // the step of each periodic sound
    // Release values of the spawns that had a release callback, in spawn order. The stale-trail
    // test hands them back to debris_TrailEnded.
    std::vector<void*> trailValues;
    int32_t scorches = 0;
    int32_t step = 0;
};
Watch g_watch;
ModelNode g_model;  // never drawn: only its address marks a piece as used
// Serves as both a sound set and a particle system. The recorders don't read through it, so only
// its nonzero address counts.
uint8_t g_fakeSet[64];

struct DebrisTest : worldtest::WorldTest {
    void SetUp() override {
        WorldTest::SetUp();
        g_watch = Watch{};
        debris_Clear();
        // A fixed seed gives each test the same random sequence whatever ran before it.
        particle_SeedRandom(7);
        env_State.waterHeight = -1000 * U;  // no water in reach
        // Notes the step rather than the set, because the periodic test checks spacing. Only that
        // test advances g_watch.step.
        debris_State.outputs.playSet = [](SndTrigSet*, const int32_t*, const DCB*) {
            g_watch.sets.push_back(g_watch.step);
            return 1;
        };
        debris_State.outputs.playNamed = [](const char* name, const int32_t*, const DCB*) {
            g_watch.sounds.push_back(name);
        };
        // Every spawn returns the same address, so two trails can't be told apart by their handle,
        // only by their release value.
        debris_State.outputs.spawn = [](const EffectSpawn* r, const SegmentQuery*) -> ParticleSystem* {
            g_watch.effects.push_back(r->name ? r->name : "");
            if (r->release_callback) g_watch.trailValues.push_back(r->release_value);
            return reinterpret_cast<ParticleSystem*>(g_fakeSet);  // a live-looking handle, never used
        };
        debris_State.outputs.scorch = [](int32_t, int32_t, int32_t kind) { g_watch.scorches += kind == 7; };
        // Stop and move must stay stubs: the trail handle is a byte array, not a particle system.
        debris_State.outputs.stop = [](ParticleSystem*) {};
        debris_State.outputs.move = [](ParticleSystem*, const int32_t*, int32_t) {};
    }
    void TearDown() override {
        debris_Clear();
        debris_Reset();
        env_State.waterHeight = 0;
        WorldTest::TearDown();
    }
    // Takes the next ring record and fills in by hand what a flying piece needs: its class, the
    // bounce count and flags copied from that class, a sideways speed and the update function. The
    // ring keeps the record, so the pointer shows another piece once the ring has come round. No
    // trail is started; tests that want one call debris_StartTrail.
    DebrisPiece* drop(const char* cls, int32_t height) {
        DebrisPiece* p = debris_AllocPiece();
        p->model = &g_model;
        p->cls = debris_GetClass(debris_FindClass(cls));
        p->bouncesLeft = static_cast<uint8_t>(p->cls->bounces);
        p->classFlags = p->cls->flags;
        p->pos[2] = height;
        p->vel[0] = 3000;
        p->update = debris_UpdatePiece;
        return p;
    }
    int32_t count(const std::vector<std::string>& v, const char* name) {
        int32_t n = 0;
        for (const std::string& s : v) n += s == name;
        return n;
    }
};

// Lookup ignores case, as "wheel" gives 1. Unknown and empty names fall back to index 0, and an
// index past the table, such as 99, also yields HULL.
TEST_F(DebrisTest, ClassesAreFoundByNameAndUnknownIsHull) {
    struct Case {
        const char* name;
        int32_t index;
    } cases[] = {{"HULL", 0}, {"wheel", 1}, {"Chunk_S", 2}, {"CHUNKSF_M", 11}, {"ROCK_L", 7}, {"nothing", 0}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(c.index, debris_FindClass(c.name)) << c.name;
    EXPECT_EQ(-1, debris_GetClass(8)->trail);  // the no-trail chunk
    EXPECT_FLOAT_EQ(0.35f, debris_GetClass(8)->restitution);
    EXPECT_STREQ("HULL", debris_GetClass(99)->name);
}

TEST_F(DebrisTest, TheRingOverwritesTheOldestRecord) {
    DebrisPiece* first = debris_AllocPiece();
    first->model = &g_model;
    // Starts at 1 because the first record is already taken. Each record gets a model, since one
    // without a model doesn't count as live.
    for (int i = 1; i < kDebrisPieceCount; ++i) debris_AllocPiece()->model = &g_model;
    EXPECT_EQ(kDebrisPieceCount, debris_LiveCount());
    // With every record live, the next allocation takes the oldest one and hands it back cleared,
    // with no model and a scale of 1.
    DebrisPiece* again = debris_AllocPiece();
    EXPECT_EQ(first, again);
    EXPECT_EQ(nullptr, again->model);
    EXPECT_FLOAT_EQ(1.0f, again->scale);
}

// A piece ends its bounces either at rest, keeping its model but losing its update, or freed, with
// its model null. WHEEL rests after 48 bounces and leaves a burn scar, CHUNK_S is freed after 12,
// and CHUNK_L rests after one.
TEST_F(DebrisTest, BouncesEndByClass) {
    struct Case {
        const char* cls;
        int32_t bounces;
        bool rests;
        int32_t finalEffects;
    } cases[] = {{"WHEEL", 48, true, 1}, {"CHUNK_S", 12, false, 0}, {"CHUNK_L", 1, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        g_watch = Watch{};
        DebrisPiece* p = drop(c.cls, 10 * U);
        // The class stores an index into the stock effect names, so bounces are counted by the
        // name found there.
        const int32_t bounceEffect = debris_GetClass(debris_FindClass(c.cls))->bounceEffect;
        int steps = 0;
        // Stops on either ending. The bound of 5000 turns a piece that never settles into a
        // failure instead of a hang.
        while (p->model && p->update && steps < 5000) {
            debris_Update();
            ++steps;
        }
        ASSERT_LT(steps, 5000);
        EXPECT_EQ(c.bounces, count(g_watch.effects, pfx_StockNames[bounceEffect]));
        EXPECT_EQ(c.rests, p->model != nullptr);
        // One scorch per piece, however often it bounces.
        EXPECT_EQ(1, g_watch.scorches);
        EXPECT_EQ(c.finalEffects, count(g_watch.effects, "Effect_BurnScar"));
        if (c.rests) {
            EXPECT_EQ(0, p->vel[0]);
            EXPECT_EQ(0, p->vel[2]);
            const int32_t z = p->pos[2];
            debris_Update();
            EXPECT_EQ(z, p->pos[2]);  // resting: no longer moved
        }
        EXPECT_GE(count(g_watch.sounds, debris_GetClass(debris_FindClass(c.cls))->bounceSound), 1);
    }
}

// The piece starts one unit above the surface. It must make its splash and water sound once, raise
// no bounce dust at the bottom, and be freed there.
TEST_F(DebrisTest, WaterEntrySplashesOnceSinksAndFreesAtTheBottom) {
    env_State.waterHeight = 5 * U;
    DebrisPiece* p = drop("CHUNK_M", 6 * U);
    debris_StartTrail(p);
    ASSERT_NE(nullptr, p->trail);
    std::vector<int32_t> heights;
    for (int i = 0; i < 200 && p->model; ++i) {
        debris_Update();
        heights.push_back(p->pos[2]);
    }
    EXPECT_EQ(nullptr, p->model);
    EXPECT_EQ(1, count(g_watch.effects, "Effect_MedSplash"));
    EXPECT_EQ(1, count(g_watch.sounds, "IMP_DEBMED_WATER"));
    EXPECT_EQ(0, count(g_watch.effects, "Effect_DustBounceS"));
    // Once under water every step sinks 1/16 unit.
    int sinking = 0;
    // Compares only steps that began under water. The step that crosses the surface still moves at
    // falling speed, so it is left out.
    for (size_t i = 1; i < heights.size(); ++i)
        if (heights[i - 1] < env_State.waterHeight) {
            EXPECT_EQ(-4096, heights[i] - heights[i - 1]);
            ++sinking;
        }
    // Five units at 1/16 unit a step take about 80 steps. The limit of 70 leaves room for the
    // depth gained while crossing the surface.
    EXPECT_GT(sinking, 70);  // from about 5 units down to the ground + 1024
}

// A second is 62 steps, so four seconds are 248. The loop runs 62 + 3 * 248 = 806 steps: a first
// sound at step f, from 1 to 62, is followed by f + 248, f + 496 and f + 744, all within 806,
// while f + 992 falls outside. That makes exactly four.
TEST_F(DebrisTest, PeriodicSoundFirstWithinASecondThenEveryFourSeconds) {
    DCB* o = &dcb_Arrays.items[0];
    o->def_index = 1;
    auto* set = reinterpret_cast<SndTrigSet*>(g_fakeSet);
    objsnd_Add(4, 4, set, o);
    objsnd_Add(1, 2, nullptr, o);  // no set: never plays
    for (g_watch.step = 1; g_watch.step <= 62 + 3 * 248; ++g_watch.step) objsnd_Update();
    ASSERT_EQ(4u, g_watch.sets.size());
    EXPECT_LE(g_watch.sets[0], 62);
    for (size_t i = 1; i < g_watch.sets.size(); ++i) EXPECT_EQ(248, g_watch.sets[i] - g_watch.sets[i - 1]);
    // Removal goes by object and set, so the slot added without a set is the one still counted.
    objsnd_Remove(o, set);
    EXPECT_EQ(1, objsnd_Count(o));
}

TEST_F(DebrisTest, DeletingAnObjectFreesItsSoundSlots) {
    DCB* o = &dcb_Arrays.items[0];
    o->def_index = 1;
    o->def = itemdef_Get(worldtest::kBarrel);
    auto* set = reinterpret_cast<SndTrigSet*>(g_fakeSet);
    for (int i = 0; i < 3; ++i) objsnd_Add(1, 3, set, o);
    EXPECT_EQ(3, objsnd_Count(o));
    dcb_Delete(o);
    EXPECT_EQ(0, objsnd_Count(o));
    // At 62 steps a second, 300 steps are more than four seconds, long enough for a slot left
    // behind to show itself.
    for (int i = 0; i < 300; ++i) objsnd_Update();
    EXPECT_TRUE(g_watch.sets.empty());
}

TEST_F(DebrisTest, AStaleTrailEndDoesNotClearTheReusedRecord) {
    DebrisPiece* p = drop("CHUNK_S", 10 * U);
    debris_StartTrail(p);
    ASSERT_EQ(1u, g_watch.trailValues.size());
    ParticleSystem* oldTrail = p->trail;
    // The first of these drops takes the record after p and the last takes p's own, so p now shows
    // a new piece at the old address.
    for (int i = 0; i < kDebrisPieceCount; ++i) drop("CHUNK_S", 10 * U);  // the ring comes round
    debris_StartTrail(p);
    ASSERT_NE(nullptr, p->trail);
    // The old and new trail handles are equal here, so the release value alone must show that this
    // end belongs to the record's former piece. The value of the second trail then does clear it.
    debris_TrailEnded(oldTrail, g_watch.trailValues.front());
    EXPECT_NE(nullptr, p->trail);
    debris_TrailEnded(p->trail, g_watch.trailValues.back());
    EXPECT_EQ(nullptr, p->trail);
}

// The number counts only points whose name matches, ignoring case. With the object at x = 100,
// number 0 is the first point at 101 and number 1 is the third at 103, skipping "dead". Numbers 2
// and -1 find nothing and return 0.
TEST_F(DebrisTest, NamedPointsCountFromZero) {
    ModelPoint points[3] = {};
    const char* names[3] = {"FIRE", "dead", "fire"};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(points[i].name, sizeof points[i].name, "%s", names[i]);
        points[i].pos[0] = (i + 1) * U;
    }
    ModelNode model{};
    model.points = reinterpret_cast<uint8_t*>(points);
    model.pointCount = 3;
    DCB* o = &dcb_Arrays.items[0];
    o->def_index = 1;
    o->pos[0] = 100 * U;
    int32_t at[3] = {};
    struct Case {
        int32_t n;
        int32_t found;
        int32_t x;
    } cases[] = {{0, 1, 101 * U}, {1, 1, 103 * U}, {2, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        at[0] = 0;
        EXPECT_EQ(c.found, dcb_GetNamedPoint(o, &model, "Fire", at, c.n)) << c.n;
        if (c.found) {
            EXPECT_NEAR(c.x, at[0], 2) << c.n;
        }
    }
}

TEST_F(DebrisTest, CullingKeepsThePiecesInView) {
    math_InitSinTable();
    ViewCamera c{};
    c.viewport_width = 64, c.viewport_height = 48;
    c.right = 63, c.bottom = 47;
    c.fov = 90 << 16;
    view_SetupFrustum(&view_State.current, &c);
    view_State.currentValid = 1;
    const int32_t savedDistance = env_State.viewdistance;
    env_State.viewdistance = 300 * U;
    fixtures::PartsModel model(fixtures::spreadParts(3));
    struct Case {
        // In turn: straight ahead, ahead and slightly aside, behind the camera, far outside the 90
        // degree view, and beyond the view distance of 300.
        int32_t x, y;
        bool seen;
    } cases[] = {{10, 0, true}, {40, 5, true}, {-10, 0, false}, {2, 60, false}, {900, 0, false}};
    std::vector<DebrisPiece*> pieces;
    for (const Case& k : cases) {
        DebrisPiece* p = debris_AllocPiece();
        p->model = &model.node;
        p->radius = U;
        p->pos[0] = k.x * U;
        p->pos[1] = k.y * U;
        pieces.push_back(p);
    }
    int32_t count = 0;
    EXPECT_EQ(2, debris_CullForFrame());
    const DebrisDrawEntry* list = debris_DrawList(&count);
    for (size_t i = 0; i < pieces.size(); ++i) {
        bool listed = false;
        // Searches the whole list, so the test doesn't depend on the order of the entries.
        for (int32_t e = 0; e < count; ++e) listed |= list[e].piece == pieces[i];
        EXPECT_EQ(cases[i].seen, listed) << i;
    }
    view_State.currentValid = 0;
    EXPECT_EQ(5, debris_CullForFrame());  // no view set up: nothing is culled
    env_State.viewdistance = savedDistance;
}

TEST_F(DebrisTest, APiecePoseShowsOnlyItsPartAtThePiece) {
    fixtures::PartsModel model(fixtures::spreadParts(4));
    DebrisPiece* p = drop("CHUNK_S", 3 * U);
    p->model = &model.node;
    p->part = 2;
    // A set bit hides its part, so only part 2 stays visible.
    p->hiddenParts = ~(1u << 2);
    p->pos[0] = 10 * U;
    p->pos[1] = 20 * U;
    const DebrisDrawEntry entry{p, 1.0f, 0, 0, 0, 0};
    debris_DrawPiece(&entry, 0);
    int32_t count = 0;
    const MatrixF* pose = debris_LastPose(&count);
    ASSERT_EQ(4, count);
    // The corner element tells the two kinds of pose apart: 1 for the part shown, 0 for a hidden
    // one.
    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(i == 2 ? 1.0f : 0.0f, pose[i].m[3][3]) << i;
    // Part 2's pivot (2, 1, 0 in renderer axes) lands on the piece: renderer (-y, z, x).
    const float pivot[3] = {2.0f, 1.0f, 0.0f};
    float out[3];
    // Row vector times matrix, with the translation in row 3. The piece at world (10, 20, 3)
    // should come out as (-20, 3, 10).
    for (int c = 0; c < 3; ++c)
        out[c] = pivot[0] * pose[2].m[0][c] + pivot[1] * pose[2].m[1][c] + pivot[2] * pose[2].m[2][c] + pose[2].m[3][c];
    EXPECT_NEAR(-20.0f, out[0], 1e-3f);
    EXPECT_NEAR(3.0f, out[1], 1e-3f);
    EXPECT_NEAR(10.0f, out[2], 1e-3f);
}

// The result is the argument scaled by 11930464, so 8 to 12 gives 95443712 to 143165568. The lower
// bound allows 16 less for rounding.
TEST_F(DebrisTest, RandAngleStaysInItsRange) {
    for (int i = 0; i < 200; ++i) {
        const int64_t a = debris_RandAngle(8, 12);
        EXPECT_GE(a, int64_t{8} * 11930464 - 16);
        EXPECT_LE(a, int64_t{12} * 11930464);
    }
}

}  // namespace
