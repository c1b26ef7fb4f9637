// Terrain level of detail: the subdivision and morph rule at its boundary, the flat keys of a
// sector without terrain, the patch cache's slot counts, its victim rule and a level whose patches
// are too large for one 16-bit indexed buffer (on the null device).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../gfx/objects_fixture.h"
#include "render/trn_draw.h"
#include "terrain/trn.h"
#include "terrain/trn_lod.h"
#include "terrain_fixture.h"
#include "terrain_writer.h"

using namespace terrain_fixture;

namespace {

constexpr float kQuarterTurn = 1.5707963f;

TerrainView lookingAlongRows(float x, float y, float z) {
    TerrainView v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.fov = 90.0f;
    v.lodScale = 1.0f;
    v.maxLevel = 100;
    trn_LookMatrix(v.matrix, v.position, kQuarterTurn, 0.0f);
    return v;
}

// The entry of the walked sector (row base, column base) at `level`, or null.
const TerrainPatchEntry* entryAt(int32_t rowBase, int32_t colBase, int32_t level) {
    for (int32_t i = 0; i < trn_State.walk.visibleCount; ++i) {
        const TerrainPatchEntry& e = trn_State.walk.visible[i];
        if (e.rowBase == rowBase && e.colBase == colBase && e.level == level) return &e;
    }
    return nullptr;
}

class TerrainLodWalk : public ::testing::Test {
protected:
    // The far distance a view without one keeps is the default, whatever view came before.
    void SetUp() override {
        trn_SetQuality(1.0f, 1, 0, 0);
        trn_ResetFarDistance();
    }
    void TearDown() override {
        trn_FreeQuadtree();
        clearMap();
    }
};

}  // namespace

TEST_F(TerrainLodWalk, QuadrantSplitsOnlyInsideSevenTenthsOfItsSize) {
    makeFlatMap(0);
    ASSERT_NE(nullptr, trn_BuildQuadtree(1024, 64, 0, 0));
    // The camera looks along the rows at sector (0, 0) from in front of it, level with the ground;
    // the distance rule subtracts 16 units, so g = |x| - 16 and the quadrant's size is 512.
    struct Case {
        float x;
        bool whole;
        int32_t morph;
    } cases[] = {
        {-374.4f, true, 0},                    // g exactly 0.7 x 512
        {-374.0f, false, 0},                   // just inside: split
        {-(358.4f * 1.55f + 16.0f), true, 8},  // (1.55 - 1) x 16 = 8.8
        {-(358.4f * 3.0f + 16.0f), true, 15},  // beyond twice the step: clamped
    };
    for (const Case& c : cases) {
        TerrainView v = lookingAlongRows(c.x, 0.0f, 256.0f);
        trn_CullViewRecord(&v);
        const TerrainPatchEntry* e = entryAt(0, 0, 1);
        ASSERT_EQ(c.whole, e != nullptr) << c.x;
        if (e) {
            EXPECT_EQ(c.morph, e->morph) << c.x;
            EXPECT_EQ(0u, e->key);
        } else {
            EXPECT_NE(nullptr, entryAt(0, 0, 2)) << "its children stand in for it";
        }
    }
}

// A view clipped at a height (the water's reflection) leaves out ground wholly below it: the
// flat sector at 0 under a clip of 50, everything under 150; the raised ground at 100 stays under 50.
TEST_F(TerrainLodWalk, ClipHeightLeavesOutTheGroundBelowIt) {
    makeFlatMap(25600, 2);
    trn_State.map.sectors[5][5] = 0;
    ASSERT_NE(nullptr, trn_BuildQuadtree(1024, 64, 0, 0));
    const struct {
        int32_t clip;
        float height;
        bool flat, raised;
    } cases[] = {{0, 0.0f, true, true}, {1, 50.0f, false, true}, {1, 150.0f, false, false}, {1, -10.0f, true, true}};
    for (const auto& c : cases) {
        TerrainView v = lookingAlongRows(2660.0f, 102.0f, 2660.0f);
        v.clip = c.clip;
        v.clipHeight = c.height;
        trn_CullViewRecord(&v);
        int flat = 0, raised = 0;
        for (int32_t i = 0; i < trn_State.walk.visibleCount; ++i)
            ++((trn_State.walk.visible[i].key & TRN_KEY_NO_TERRAIN) ? flat : raised);
        EXPECT_EQ(c.flat, flat > 0) << c.clip << " " << c.height;
        EXPECT_EQ(c.raised, raised > 0) << c.clip << " " << c.height;
    }
}

TEST_F(TerrainLodWalk, SectorWithoutTerrainWalksQuadrantOneFlat) {
    makeFlatMap(25600, 2);            // height 100 everywhere, every sector showing the bottom-left quadrant
    trn_State.map.sectors[5][5] = 0;  // [row][column]; the walk around sector (5, 5) stays inside the map
    trn_SetQuality(1.0f, 1, 0, 2);
    ASSERT_NE(nullptr, trn_BuildQuadtree(1024, 64, 0, 0));
    TerrainView v = lookingAlongRows(2660.0f, 2.0f, 2660.0f);
    v.foliage = 1;
    trn_CullViewRecord(&v);
    int flat = 0, raised = 0;
    for (int32_t i = 0; i < trn_State.walk.visibleCount; ++i) {
        const TerrainPatchEntry& e = trn_State.walk.visible[i];
        const int32_t row = int32_t(e.key & 0xFFFF), col = int32_t((e.key >> 16) & 0x7FFF);
        if (e.rowBase == 2560 && e.colBase == 2560) {
            ++flat;
            EXPECT_EQ(TRN_KEY_NO_TERRAIN, e.key & TRN_KEY_NO_TERRAIN);
            EXPECT_LT(row, 512) << "quadrant 1's rows";
            EXPECT_LT(col, 512);
        } else {
            ++raised;
            EXPECT_EQ(0u, e.key & TRN_KEY_NO_TERRAIN);
            EXPECT_GE(row, 512) << "quadrant 2 starts at row 512";
        }
    }
    EXPECT_GT(flat, 0);
    EXPECT_GT(raised, 0);
    // The camera stands 2 units above the flat ground (not 98 below the map's): foliage tiles
    // gather under it, keyed with the sector and the same top bit.
    ASSERT_GT(trn_State.walk.foliageKeyCount, 0);
    for (int32_t i = 0; i < trn_State.walk.foliageKeyCount; ++i) {
        EXPECT_EQ(TRN_KEY_NO_TERRAIN, trn_State.walk.foliageKeys[i] & TRN_KEY_NO_TERRAIN);
        EXPECT_LE(trn_State.walk.foliage[i].distance, 48.0f);
    }
    EXPECT_TRUE(std::any_of(trn_State.walk.foliageKeys, trn_State.walk.foliageKeys + trn_State.walk.foliageKeyCount,
                            [](uint32_t k) { return k == (TRN_KEY_NO_TERRAIN | 5216u | (5216u << 16)); }))
        << "the 16-sample leaf under the camera";
    // A bounds walk from the flat sector reaches the raised ones around it.
    trn_CullForBounds(&v);
    int32_t low = -1, high = -1;
    trn_GetViewBounds(&low, &high);
    EXPECT_EQ(0, low);
    EXPECT_EQ(100 << 16, high);
}

namespace {

// A polygon data file whose level L has one shared patch of `vertices[L]` vertices and eight
// strips of three indices.
std::vector<uint8_t> polyData(const std::vector<int>& vertices) {
    fixtures::PolyDataFile f;
    f.chunked = false;
    f.levelCount = int(vertices.size());
    for (int v : vertices) {
        fixtures::PolyPatch p;
        p.coordBits = 1;
        p.vertices.assign(size_t(v), {1, 1});
        p.vertices[0] = {0, 0};
        for (int s = 0; s < 8; ++s) p.strips.push_back({1, v, {0, uint16_t(s % v), uint16_t((s + 1) % v)}});
        p.shared = true;
        f.levels.push_back({p});
    }
    return fixtures::buildPolyData(f);
}

class TerrainPatchCache : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        makeFlatMap(0);
        Start(GFX_BACKEND_NULL);
    }
    void Load(const std::vector<int>& vertices) {
        const std::vector<uint8_t> file = polyData(vertices);
        ASSERT_EQ(0, trn_ReadPolyDataMemory(file.data(), file.size()));
    }
    void TearDown() override {
        trn_ReleasePatchCache();
        EXPECT_EQ(baseline, gfxnull_LiveObjects(ghw_GetDevice())) << "the cache left device objects";
        clearMap();
        LayerTest::TearDown();
    }
    int baseline = 0;
    static uint32_t Key(int32_t row, int32_t col) { return uint32_t(row) | uint32_t(col) << 16; }
};

}  // namespace

class TerrainTileTargets : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        makeFlatMap(0);
        Start(GFX_BACKEND_NULL);
    }
    void TearDown() override {
        trn_FreeTileTargets();
        clearMap();
        LayerTest::TearDown();
    }
};

TEST_F(TerrainPatchCache, SlotCountsByDetailAndVertexCap) {
    struct Case {
        float detail;
        std::vector<int> vertices;
        std::vector<int32_t> slots;
    } cases[] = {
        {0.0f, {25, 25, 25, 25, 25}, {3, 12, 12, 12, 12}},
        {1.0f, {25, 25, 25, 25, 25}, {3, 12, 44, 44, 44}},
        {7.0f, {25, 25, 25, 25, 25}, {3, 12, 44, 44, 44}},  // the detail is clamped to 1
        {1.0f, {65534, 32767, 2000, 32768, 3}, {1, 2, 32, 1, 44}},
    };
    baseline = gfxnull_LiveObjects(ghw_GetDevice());
    for (const Case& c : cases) {
        Load(c.vertices);
        trn_SetPatchDetail(c.detail);
        for (int l = 0; l < 5; ++l) {
            const PatchLevel* level = trn_PatchLevel(l);
            EXPECT_EQ(c.slots[size_t(l)], level->slotCount) << "detail " << c.detail << " level " << l;
            EXPECT_LE(int64_t(level->slotCount) * level->maxVertices, TRN_SLOT_VERTEX_LIMIT);
            EXPECT_EQ(int64_t(level->slotCount) * level->maxVertices * 32, level->vbBytes);
        }
    }
}

TEST_F(TerrainPatchCache, OversizeLevelGetsNoBufferAndDrawsNothing) {
    baseline = gfxnull_LiveObjects(ghw_GetDevice());
    Load({25, 65535});
    trn_SetPatchDetail(0.0f);
    EXPECT_EQ(baseline + 2, gfxnull_LiveObjects(ghw_GetDevice())) << "level 0's two buffers only";
    const PatchLevel* big = trn_PatchLevel(1);
    EXPECT_EQ(nullptr, big->vb);
    EXPECT_EQ(nullptr, big->ib);
    EXPECT_EQ(0, big->slotCount);
    EXPECT_EQ(-1, trn_InitPatchLevel(1));
    const uint32_t key = Key(0, 512);
    EXPECT_EQ(0, trn_RequestPatches(1, &key, 1, 999));
    PatchDraw d{};
    EXPECT_EQ(-1, trn_GetPatch(1, key, 0, &d));
    const uint32_t root = Key(0, 0);
    EXPECT_EQ(1, trn_RequestPatches(0, &root, 1, 999)) << "the other level still loads";
}

TEST_F(TerrainPatchCache, VictimNeverListedForDrawingThisFrame) {
    baseline = gfxnull_LiveObjects(ghw_GetDevice());
    Load({25, 25, 25});
    trn_SetPatchDetail(0.0f);
    ASSERT_EQ(12, trn_PatchLevel(2)->slotCount);
    std::vector<uint32_t> keys;
    for (int32_t r = 0; r < 1024; r += 256)
        for (int32_t c = 0; c < 1024; c += 256) keys.push_back(Key(r, c));  // 16 cells of level 2

    trn_BeginPatchFrame();
    EXPECT_EQ(2, trn_RequestPatches(2, keys.data(), 12, 2)) << "only the first misses up to the limit";
    EXPECT_EQ(10, trn_RequestPatches(2, keys.data(), 12, 999));
    // Thirteen wanted, twelve slots all listed: the thirteenth waits.
    EXPECT_EQ(0, trn_RequestPatches(2, keys.data(), 13, 999));
    // A later request in the same frame (a prefetch) may not take a listed slot either.
    EXPECT_EQ(0, trn_RequestPatches(2, &keys[12], 1, 1));
    PatchDraw d{};
    EXPECT_EQ(-1, trn_GetPatch(2, keys[12], 0, &d));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(0, trn_GetPatch(2, keys[size_t(i)], 0, &d)) << i;

    // Next frame the least recently used slot goes; keys 1..11 stay listed.
    trn_BeginPatchFrame();
    EXPECT_EQ(1, trn_RequestPatches(2, &keys[1], 12, 999));
    EXPECT_EQ(-1, trn_GetPatch(2, keys[0], 0, &d));
    ASSERT_EQ(0, trn_GetPatch(2, keys[12], 15, &d));
    const PatchLevel* l = trn_PatchLevel(2);
    EXPECT_EQ(0, d.firstVertex) << "slot 0 was the victim";
    EXPECT_EQ(7 * 3, d.firstIndex) << "morph 15 draws strip 7";
    EXPECT_EQ(3, d.indexCount);
    EXPECT_EQ(25, d.vertexSpan);
    EXPECT_EQ(l->vb, d.vb);
    ASSERT_EQ(0, trn_GetPatch(2, keys[5], 4, &d));
    EXPECT_EQ(5 * 25, d.firstVertex);
    EXPECT_EQ(5 * 24 + 2 * 3, d.firstIndex);
    // The slot's own ranges hold key 5's patch (rows and columns from 256) and its strip.
    GfxDevice* dev = ghw_GetDevice();
    void* data = nullptr;
    ASSERT_EQ(GFX_OK, dev->LockVertexBuffer(d.vb, uint32_t(d.firstVertex) * 32, 2 * 32, &data, GFXLOCK_READONLY));
    const auto* v = static_cast<const TerrainVertex*>(data);
    EXPECT_EQ(256.0f, v[0].x);
    EXPECT_EQ(256.0f, v[0].z);
    EXPECT_EQ(257.0f, v[1].x);
    EXPECT_EQ(257.0f, v[1].z);
    dev->UnlockVertexBuffer(d.vb);
    ASSERT_EQ(GFX_OK, dev->LockIndexBuffer(d.ib, uint32_t(d.firstIndex) * 2, 6, &data, GFXLOCK_READONLY));
    const auto* idx = static_cast<const uint16_t*>(data);
    EXPECT_EQ(0, idx[0]);
    EXPECT_EQ(2, idx[1]);
    EXPECT_EQ(3, idx[2]);
    dev->UnlockIndexBuffer(d.ib);
}

TEST_F(TerrainPatchCache, MainCullCachesEveryListedPatchAndPrefetchLoadsOne) {
    baseline = gfxnull_LiveObjects(ghw_GetDevice());
    Load({25, 25, 25, 25, 25});
    trn_SetPatchDetail(1.0f);
    trn_SetQuality(1.0f, 1, 0, 0);
    ASSERT_NE(nullptr, trn_BuildQuadtree(1024, 64, 0, 0));
    TerrainView v = lookingAlongRows(2600.0f, 20.0f, 2600.0f);
    trn_CullViewRecord(&v);
    ASSERT_GT(trn_State.walk.visibleCount, 0);
    PatchDraw d{};
    for (int32_t i = 0; i < trn_State.walk.visibleCount; ++i) {
        const TerrainPatchEntry& e = trn_State.walk.visible[i];
        EXPECT_EQ(0, trn_GetPatch(e.level, e.key, e.morph, &d)) << "entry " << i << " level " << e.level;
    }
    // A view far ahead: its prefetch decodes one missing patch, no more.
    TerrainView ahead = lookingAlongRows(4200.0f, 20.0f, 5200.0f);
    auto cachedOfPrefetch = [](int* wanted) {
        int n = 0;
        *wanted = 0;
        for (int l = 0; l < TRN_CACHE_LEVELS; ++l)
            for (int32_t i = 0; i < trn_State.walk.wantedCount[l]; ++i) {
                ++*wanted;
                n += trn_GetPatch(l, trn_State.walk.wanted[l][i], 0, nullptr) == 0;
            }
        return n;
    };
    int wanted = 0;
    trn_CullForPrefetch(&ahead);
    const int after = cachedOfPrefetch(&wanted);
    ASSERT_GT(wanted, after) << "the far view still misses patches";
    trn_CullForPrefetch(&ahead);
    EXPECT_EQ(after + 1, cachedOfPrefetch(&wanted));
    trn_FreeQuadtree();
}

// The tile cache's targets are made as tiles are first drawn, not all at the mission start: a view
// that draws two tiles holds two targets (and the shadow target), and freeing the cache frees them;
// without the mission's targets made, a drawn tile makes none.
TEST_F(TerrainTileTargets, MadeWhenATileIsFirstDrawn) {
    const int before = gfxnull_LiveObjects(ghw_GetDevice());
    trn_RenderTile(0, 1, 0, 0);
    EXPECT_EQ(before, gfxnull_LiveObjects(ghw_GetDevice())) << "no targets before the mission makes them";
    trn_CreateTileTargets();
    const int made = gfxnull_LiveObjects(ghw_GetDevice());
    for (const TileCacheEntry& e : trndraw_State.tiles) EXPECT_EQ(nullptr, e.target);
    trn_NextCullFrame();
    trn_RenderTile(0, 1, 0, 0);
    trn_RenderTile(0, 2, 0, 64);
    trn_RenderTile(0, 1, 0, 0);  // cached
    int targets = 0;
    for (const TileCacheEntry& e : trndraw_State.tiles) targets += e.target != nullptr;
    EXPECT_EQ(2, targets);
    EXPECT_GT(gfxnull_LiveObjects(ghw_GetDevice()), made);
    trn_FreeTileTargets();
    EXPECT_EQ(before, gfxnull_LiveObjects(ghw_GetDevice()));
}
