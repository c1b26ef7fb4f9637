// The polygon data file: the bit reader, both file forms, the scan and the patch decoder.
#include <gtest/gtest.h>

#include <vector>

#include "terrain/trn.h"
#include "terrain_fixture.h"
#include "terrain_writer.h"

using namespace terrain_fixture;

namespace {

fixtures::PolyPatch smallPatch() {
    fixtures::PolyPatch p;
    p.coordBits = 7;
    p.vertices = {{0, 0}, {64, 0}, {0, 64}, {64, 64}};
    p.runLength = 3;
    p.strips = {{1, 4, {0, 1, 2, 3}}, {0, 4, {0, 1, 2}}};
    return p;
}

}  // namespace

TEST(TerrainPolyStream, BitsLeastSignificantFirstAndBounded) {
    const uint8_t bytes[] = {0xB4, 0x01, 0x00, 0x00};
    LodStorageStream s;
    s.Attach(bytes, 4);
    EXPECT_EQ(s.Read(3), 4u);
    EXPECT_EQ(s.Read(5), 22u);
    EXPECT_EQ(s.Read(1), 1u);
    int32_t by, bi;
    s.Tell(&by, &bi);
    EXPECT_EQ(by, 1);
    EXPECT_EQ(bi, 1);
    s.Align4();
    s.Tell(&by, &bi);
    EXPECT_EQ(by, 4);
    EXPECT_TRUE(s.ok());
    EXPECT_EQ(s.Read(1), 0u);  // past the end: 0 and failed
    EXPECT_FALSE(s.ok());
    s.Attach(bytes, 4);
    s.Seek(0, 12);  // a bit count above 8 is split into bytes
    s.Tell(&by, &bi);
    EXPECT_EQ(by, 1);
    EXPECT_EQ(bi, 4);
    EXPECT_EQ(s.Read(4), 0u);
    EXPECT_EQ(s.Read(16), 0u);
    EXPECT_TRUE(s.ok());
    EXPECT_EQ(s.Read(16), 0u);
    EXPECT_FALSE(s.ok());
}

TEST(TerrainPolyData, ChunkedFileSkipsUnknownTagsAndReplacesTheDepth) {
    makeFlatMap(7);
    fixtures::PolyDataFile f;
    f.chunked = true;
    f.levelCount = 3;
    f.extraTags = {"JUNK"};
    f.depth.assign(1024 * 1024, 0);
    f.depth[5 * 1024 + 6] = 0x1234;
    fixtures::PolyPatch whole = smallPatch();
    fixtures::PolyPatch shared = smallPatch();
    shared.shared = true;
    std::vector<fixtures::PolyPatch> level1(4, smallPatch());
    level1[3].vertices[3] = {100, 90};
    f.levels = {{whole}, level1, {shared}};
    std::vector<uint8_t> bytes = fixtures::buildPolyData(f);
    trn_InitLodStorage(1024, 64, trn_State.map.depth, nullptr);
    ASSERT_EQ(trn_ReadPolyDataMemory(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(trn_State.map.depth[5 * 1024 + 6], 0x1234);
    EXPECT_EQ(trn_State.map.depth[0], 0);
    EXPECT_EQ(trn_LodLevelCount(), 3);  // capped by the file
    for (int l = 0; l < 5; ++l) EXPECT_EQ(trn_LodLevelExists(l), l < 3) << l;
    EXPECT_EQ(trn_LodLevel(1)->cellCount, 4);
    EXPECT_EQ(trn_LodLevel(2)->cellCount, 16);
    EXPECT_EQ(trn_LodLevel(2)->shared, 1);
    EXPECT_EQ(trn_LodMaxVertices(0), 4);
    EXPECT_EQ(trn_LodMaxIndices(0), 7);

    // Level 1, cell 3 (rows and columns 512..1023) has its own last vertex.
    TerrainVertex v[8];
    uint32_t key = (512u << 16) | 512u;
    ASSERT_EQ(trn_DecodePatchVertices(1, key, v, 8), 4);
    EXPECT_FLOAT_EQ(v[3].x, 90.0f);   // (row & 511) + r
    EXPECT_FLOAT_EQ(v[3].z, 100.0f);  // (col & 511) + c
    EXPECT_FLOAT_EQ(v[3].u0, 100.0f / 512.0f);
    EXPECT_EQ(v[3].diffuse, 0xFFFFFFFFu);
    // The shared level decodes the same patch at every cell, placed at the cell.
    ASSERT_EQ(trn_DecodePatchVertices(2, (192u << 16) | 320u, v, 8), 4);
    EXPECT_FLOAT_EQ(v[1].z, 192.0f + 64.0f);
    EXPECT_FLOAT_EQ(v[1].x, 320.0f);
    // Strips: exactly S of them, each index below V.
    ASSERT_EQ(trn_BeginPatchStrips(0, 0), 2);
    uint16_t idx[16];
    int32_t span = 0, kind = 0;
    ASSERT_EQ(trn_DecodeStrip(idx, 16, &span, &kind), 4);
    EXPECT_EQ(std::vector<uint16_t>(idx, idx + 4), (std::vector<uint16_t>{0, 1, 2, 3}));
    EXPECT_EQ(span, 4);
    EXPECT_EQ(kind, 1);
    ASSERT_EQ(trn_DecodeStrip(idx, 16, &span, &kind), 3);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(trn_DecodeStrip(idx, 16, &span, &kind), -1);  // no eighth strip is read
    // A sector without terrain: flat vertices.
    ASSERT_EQ(trn_DecodePatchVertices(0, TRN_KEY_NO_TERRAIN, v, 8), 4);
    EXPECT_FLOAT_EQ(v[3].y, 0.0f);
    EXPECT_FLOAT_EQ(v[3].u0, 0.0f);
    clearMap();
}

TEST(TerrainPolyData, LockedQuadrantSamplesItsOwnFirstColumn) {
    makeFlatMap(0);
    setSample(0, 0, 256 * 3);    // quadrant 0, first column
    setSample(0, 512, 256 * 9);  // quadrant 2, first column
    fixtures::PolyDataFile f;
    f.chunked = false;
    f.levelCount = 5;
    fixtures::PolyPatch p;
    p.coordBits = 10;
    p.vertices = {{512, 0}};  // one column past the quadrant's last
    p.shared = true;
    f.levels = {{p}, {p}, {p}, {p}, {p}};
    std::vector<uint8_t> bytes = fixtures::buildPolyData(f);
    trn_InitLodStorage(1024, 64, trn_State.map.depth, nullptr);
    ASSERT_EQ(trn_ReadPolyDataMemory(bytes.data(), bytes.size()), 0);
    TerrainVertex v[1];
    for (int lock : {0, 1}) {
        int32_t l[4][2] = {{lock, 0}, {0, 0}, {0, 0}, {0, 0}};
        trn_SetLockCorners(l);
        ASSERT_EQ(trn_DecodePatchVertices(4, 0, v, 1), 1);
        EXPECT_FLOAT_EQ(v[0].y, lock ? 3.0f : 9.0f);
    }
    clearMap();
}

TEST(TerrainPolyData, BrokenFilesAreErrors) {
    makeFlatMap(0);
    fixtures::PolyDataFile f;
    f.chunked = false;
    f.levelCount = 1;
    f.levels = {{smallPatch()}};
    std::vector<uint8_t> good = fixtures::buildPolyData(f);
    trn_InitLodStorage(1024, 64, trn_State.map.depth, nullptr);
    ASSERT_EQ(trn_ReadPolyDataMemory(good.data(), good.size()), 0);

    // Every truncation of the file fails the scan (or leaves the strips unreadable).
    for (size_t n : {size_t{0}, size_t{100}, size_t{161}, good.size() - 8}) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        EXPECT_EQ(trn_ReadPolyDataMemory(cut.data(), cut.size()), -1) << n;
        EXPECT_EQ(trn_LodLevelCount(), 0);
    }
    // A chunked file without "POLY" runs off its end.
    fixtures::PolyDataFile c = f;
    c.chunked = true;
    std::vector<uint8_t> chunked = fixtures::buildPolyData(c);
    chunked.resize(164);
    EXPECT_EQ(trn_ReadPolyDataMemory(chunked.data(), chunked.size()), -1);
    // More than 1024 cells in a level.
    trn_InitLodStorage(1024, 16, trn_State.map.depth, nullptr);
    fixtures::PolyDataFile many;
    many.chunked = false;
    many.levelCount = 7;
    fixtures::PolyPatch shared = smallPatch();
    shared.shared = true;
    many.levels.assign(7, {shared});
    std::vector<uint8_t> manyBytes = fixtures::buildPolyData(many);
    EXPECT_EQ(trn_ReadPolyDataMemory(manyBytes.data(), manyBytes.size()), -1);
    trn_InitLodStorage(1024, 64, trn_State.map.depth, nullptr);

    // An index at or beyond V rejects the patch.
    fixtures::PolyDataFile bad = f;
    bad.levels[0][0].strips[0].indices[2] = 4;
    std::vector<uint8_t> badBytes = fixtures::buildPolyData(bad);
    ASSERT_EQ(trn_ReadPolyDataMemory(badBytes.data(), badBytes.size()), 0);
    TerrainVertex v[4];
    ASSERT_EQ(trn_DecodePatchVertices(0, 0, v, 4), 4);
    ASSERT_EQ(trn_BeginPatchStrips(0, 0), 2);
    uint16_t idx[8];
    int32_t span, kind;
    EXPECT_EQ(trn_DecodeStrip(idx, 8, &span, &kind), -1);
    EXPECT_EQ(trn_DecodeStrip(idx, 8, &span, &kind), -1);  // the rest of the patch is dropped too
    // A destination too small for the vertices or indices is refused, not overrun.
    EXPECT_EQ(trn_DecodePatchVertices(0, 0, v, 3), -1);
    clearMap();
}
