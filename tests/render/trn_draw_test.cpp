// Terrain tile cache, decals and the fixed terrain textures, without a device: which entry a patch
// takes, what an impact event adds and invalidates, the decal limit, the "PolyTrnClip" and
// "PolyTrnNoise" texels and the colour map's size check.
#include <gtest/gtest.h>

#include <vector>

#include "engine/file.h"
#include "image_fixtures.h"
#include "render/trn_draw.h"
#include "scratch.h"
#include "terrain/trn.h"
#include "terrain_fixture.h"
#include "textbank_writer.h"

namespace {

uint32_t g_next = 0;
uint32_t fixedRandom() { return g_next; }

class TerrainTileCache : public ::testing::Test {
protected:
    void SetUp() override {
        trndraw_Reset();
        trn_FreeTileTargets();  // every entry empty
        trn_ResetDecals();
        trndraw_State.cullCounter = 10;
        trn_SetDecalRandom(fixedRandom);
    }
    void TearDown() override { trn_SetDecalRandom(nullptr); }
    static int Used() {
        int n = 0;
        for (const TileCacheEntry& e : trndraw_State.tiles) n += e.key != -1;
        return n;
    }
    static uint32_t Key(int row, int col) { return uint32_t(row) | uint32_t(col) << 16; }
    static bool Cached(int level, uint32_t key, int rowBase, int colBase) {
        for (const TileCacheEntry& e : trndraw_State.tiles)
            if (e.level == level && e.key == int32_t(key) && e.rowBase == rowBase && e.colBase == colBase) return true;
        return false;
    }
};

TEST_F(TerrainTileCache, FlatSectorsShareOneEntryAndSectorsOfOneQuadrantDoNot) {
    trn_RenderTile(4, TRN_KEY_NO_TERRAIN | Key(0, 64), 512, 0);
    trn_RenderTile(5, TRN_KEY_NO_TERRAIN | Key(32, 96), 1024, -512);
    trn_RenderTile(3, TRN_KEY_NO_TERRAIN, 0, 0);
    EXPECT_EQ(Used(), 1);
    EXPECT_TRUE(Cached(0, TRN_KEY_NO_TERRAIN, 0, 0));
    trn_RenderTile(4, Key(0, 64), 0, 0);
    trn_RenderTile(4, Key(0, 64), 512, 0);
    EXPECT_EQ(Used(), 3);
    EXPECT_TRUE(Cached(4, Key(0, 64), 512, 0));
}

TEST_F(TerrainTileCache, EntriesOfThisAndThePreviousCullAreNeverReplaced) {
    for (int i = 0; i < TRN_TILE_CACHE; ++i) trn_RenderTile(6, Key(16 * (i / 32), 16 * (i % 32)), 0, 0);
    EXPECT_EQ(Used(), TRN_TILE_CACHE);
    const uint32_t extra = Key(512, 512);
    trn_RenderTile(6, extra, 0, 0);
    EXPECT_FALSE(Cached(6, extra, 0, 0));  // the view shows it without texture this cull
    trn_NextCullFrame();
    trn_RenderTile(6, extra, 0, 0);
    EXPECT_FALSE(Cached(6, extra, 0, 0));
    trn_NextCullFrame();
    trn_RenderTile(6, Key(0, 0), 0, 0);  // used again: stays
    trn_RenderTile(6, extra, 0, 0);
    EXPECT_TRUE(Cached(6, extra, 0, 0));
    EXPECT_TRUE(Cached(6, Key(0, 0), 0, 0));
    EXPECT_FALSE(Cached(6, Key(0, 16), 0, 0));  // the first of the oldest went
}

TEST_F(TerrainTileCache, ImpactEventsAddTheirScorchAndRedrawTheTilesUnderIt) {
    struct Row {
        int event;
        uint32_t random;
        int count, kind, halfW, halfH;
    };
    const Row rows[] = {
        {1, 7, 1, 1, 0x4000, 0x4000},
        {2, 5, 1, 2, 0x40000, 0x40000},
        {7, 3, 1, 0, 0x40000, 0x40000},
        {8, 1, 1, 4, 0xC0000, 0x140000},
        {5, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0},
        {3, 0, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        trn_ResetDecals();
        g_next = r.random;
        trn_AddScorch(0x600000, -0x200000, r.event);
        ASSERT_EQ(trndraw_State.decalCount, r.count) << "event " << r.event;
        if (!r.count) continue;
        const TerrainDecal& d = trndraw_State.decals[0];
        EXPECT_EQ(d.kind, r.kind) << "event " << r.event;
        EXPECT_EQ(d.lowX, 0x600000 - r.halfW);
        EXPECT_EQ(d.highX, 0x600000 + r.halfW);
        EXPECT_EQ(d.lowY, -0x200000 - r.halfH);
        EXPECT_EQ(d.highY, -0x200000 + r.halfH);
    }
    // The 8 x 8 scorch at (96, -32) lies in the level-4 tile of columns 64..127, rows 0..63 of
    // sector (0, 0); not in the same tile of the sector one row down, nor in the next tile along.
    trn_ResetDecals();
    trn_RenderTile(4, Key(0, 64), 0, 0);
    trn_RenderTile(4, Key(0, 64), 512, 0);
    trn_RenderTile(4, Key(0, 128), 0, 0);
    trn_ScorchSizedForEvent(96 << 16, -32 << 16, 2, 0x40000);
    EXPECT_FALSE(Cached(4, Key(0, 64), 0, 0));
    EXPECT_TRUE(Cached(4, Key(0, 64), 512, 0));
    EXPECT_TRUE(Cached(4, Key(0, 128), 0, 0));
    trn_RenderTile(4, Key(0, 64), 0, 0);  // rendered again on its next use
    EXPECT_TRUE(Cached(4, Key(0, 64), 0, 0));
}

TEST_F(TerrainTileCache, TheDecalAfterTheLastIsIgnored) {
    for (int i = 0; i < TRN_MAX_DECALS; ++i) trn_AddDecal(i % 3, i << 16, 0, 0x10000, 0x10000);
    trn_RenderTile(2, Key(0, 0), 0, 0);
    trn_AddDecal(4, 0x100000, -0x100000, 0x10000, 0x10000);
    EXPECT_EQ(trndraw_State.decalCount, TRN_MAX_DECALS);
    EXPECT_EQ(trndraw_State.decals[TRN_MAX_DECALS - 1].kind, (TRN_MAX_DECALS - 1) % 3);
    EXPECT_TRUE(Cached(2, Key(0, 0), 0, 0));  // nothing was added, so nothing is redrawn
}

TEST(TerrainTextures, ClipAndNoiseTexels) {
    uint32_t clip[16];
    trn_MakeClipTexels(clip);
    const uint32_t row[4] = {0x00808080u, 0x00808080u, 0xFF808080u, 0xFF808080u};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(clip[i], row[i % 4]) << i;

    std::vector<uint32_t> a(128 * 128), b(128 * 128);
    trn_MakeNoiseTexels(a.data(), 128);
    trn_MakeNoiseTexels(b.data(), 128);
    EXPECT_EQ(a, b);  // a fixed seed: every mission draws the same noise
    int low = 255, high = 0;
    for (uint32_t p : a) {
        ASSERT_EQ(p >> 24, 0xFFu);
        for (int ch = 0; ch < 3; ++ch) {
            const int v = int(p >> (8 * ch) & 255);
            low = std::min(low, v), high = std::max(high, v);
        }
    }
    // Texels lie around mid-grey: (r & 15) - 8 plus or minus 0..3, less 128, as bytes.
    EXPECT_GE(low, 117);
    EXPECT_LE(high, 138);
    EXPECT_LT(low, high);
}

TEST(TerrainTextures, ColourMapMustBe1024Square) {
    testutil::ScratchDir dir;
    file_Init();
    terrain_fixture::clearMap();
    ASSERT_TRUE(fixtures::writeBytes(dir.file("small.tga"),
                                     fixtures::makeTgaArgb(512, 512, std::vector<uint32_t>(512 * 512, 0xFF102030u))));
    EXPECT_EQ(trn_LoadColorMap("small.tga"), -1);
    EXPECT_EQ(trn_State.map.colorMap, nullptr);
    std::vector<uint32_t> px(1024 * 1024, 0xFF204060u);
    px[5 * 1024 + 7] = 0x80406080u;
    ASSERT_TRUE(fixtures::writeBytes(dir.file("map.tga"), fixtures::makeTgaArgb(1024, 1024, px)));
    ASSERT_EQ(trn_LoadColorMap("map.tga"), 0);
    EXPECT_EQ(trn_GetColour(7 << 16, -(5 << 16)), 0x80203040u);  // premultiplied by alpha / 256
    EXPECT_EQ(trn_GetColour(0, 0), 0xFF1F3F5Fu);
    terrain_fixture::clearMap();
}

}  // namespace
