// Terrain queries over small maps made in memory, and the probe tool over the sample map.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/mem.h"
#include "scratch.h"
#include "terrain/trn.h"
#include "terrain_fixture.h"
#include "terrain_writer.h"
#include "units.h"

using namespace terrain_fixture;

namespace {}

TEST(TerrainQueries, HeightsOnASampleAndBetweenSamples) {
    // Samples count 1/256 of a unit while queries answer in multiples of U, so 256 * 10 reads back
    // as 10 * U.
    makeFlatMap(256 * 10);
    setSample(20, 31, 256 * 30);  // column 31 holds x 31..32, row 20 holds y -20..-21
    EXPECT_EQ(trn_GetHeight(31 * U, -20 * U - 1), 30 * U);
    EXPECT_EQ(trn_GetHeight(31 * U + 0xFD70, -20 * U - 1), 30 * U);  // 0.99 to the right: same sample
    EXPECT_EQ(trn_GetHeightSmooth(31 * U, -20 * U), 30 * U);
    // Half way between the 30 of column 31 and the 10 of its neighbour gives (30 + 10) / 2 = 20.
    EXPECT_EQ(trn_GetHeightSmooth(31 * U + 0x8000, -20 * U), 20 * U);  // half way to the next sample
    EXPECT_EQ(trn_GetHeightSmooth(30 * U + 0x8000, -20 * U), 20 * U);
    // This query takes y as a positive distance down the map, so 20 * U here is the spot the
    // smooth query calls -20 * U.
    EXPECT_EQ(trn_GetHeightMap(31 * U + 0x8000, 20 * U), 20 * U);
    int32_t dx = 0, dy = 0;
    // The slope stays in sample units: column 31 is 20 units above column 30, so dx is 256 * 20,
    // not 20 * U.
    EXPECT_EQ(trn_GetSlope(30 * U, -20 * U, &dx, &dy), 0);
    EXPECT_EQ(dx, 256 * 20);
    EXPECT_EQ(trn_GetSlope(31 * U, -21 * U, &dx, &dy), -256 * 20);  // the sample above (row - 1) is higher
    EXPECT_EQ(dy, -256 * 20);
    // The coarse byte counts half units: 2560 / 128 = 20, and 20 << 15 equals 10 * U.
    EXPECT_EQ(trn_SampleCoarseMap(300 * U, -300 * U), 20 << 15);  // max byte of 2560 samples: 20
}

TEST(TerrainQueries, SectorsWithoutTerrainAndTheSectorLookup) {
    makeFlatMap(256 * 10);
    trn_State.map.sectors[0][0] = 0;
    // Sector column 13 is what -3 becomes modulo 16. Its quadrant starts at sample row 512, so the
    // sample set at (517, 5) answers for x 5, y -5 there.
    trn_State.map.sectors[0][13] = 2;  // quadrant bottom-left
    setSample(512 + 5, 5, 256 * 40);
    // Arbitrary start values, to show further down that a slope query without terrain leaves both
    // outputs untouched.
    int32_t dx = 111, dy = 222;
    struct Case {
        int32_t x;
        // With -16 a negative sector column clamps to 0; with 0 it wraps modulo 16.
        int32_t wrapMask;
        int32_t height;
    } cases[] = {
        {5 * U, -16, 0},                    // entry 0: no terrain
        {-3 * 512 * U + 5 * U, -16, 0},     // sx = -3 clamps to column 0
        {-3 * 512 * U + 5 * U, 0, 40 * U},  // with wrap, column 13
        {600 * U, -16, 10 * U},
    };
    for (const Case& c : cases) {
        trn_State.map.wrapMaskX = c.wrapMask;
        EXPECT_EQ(trn_GetHeight(c.x, -5 * U), c.height) << c.x << " wrap " << c.wrapMask;
    }
    trn_State.map.wrapMaskX = -16;
    EXPECT_EQ(trn_GetHeightSmooth(5 * U, -5 * U), 0);
    EXPECT_EQ(trn_GetSlope(5 * U, -5 * U, &dx, &dy), -1);
    EXPECT_EQ(dx, 111);
    EXPECT_EQ(dy, 222);
    EXPECT_EQ(trn_GetFoliageMask(5 * U, -5 * U), 0);
    EXPECT_EQ(trn_ShadowFactor(5 * U, -5 * U, 0), 0);
    EXPECT_EQ(trn_GetSurfaceType(5 * U, -5 * U), TSD_DIRT);  // no char map loaded
    trn_State.map.charMap = static_cast<uint8_t*>(mem_AllocNamed(4, 0, 0, "test chars"));
    for (int i = 0; i < 4; ++i) trn_State.map.charMap[i] = TSD_GRASS;
    // Width and log2 must agree (2 = 1 << 1), and four bytes fill the 2 x 2 map. All are grass, so
    // the result does not depend on which cell is read.
    trn_State.map.charWidth = 2;
    trn_State.map.charLog2 = 1;
    // Once a char map exists, a sector without terrain reports TSD_UNDERWATER instead of TSD_DIRT,
    // even though every cell holds grass.
    EXPECT_EQ(trn_GetSurfaceType(5 * U, -5 * U), TSD_UNDERWATER);
    EXPECT_EQ(trn_GetSurfaceType(600 * U, -5 * U), TSD_GRASS);
    // A multiplayer tile square overrides the char map: tile 9 is cement.
    std::vector<uint8_t> til = fixtures::buildTil({{600 * U, 10 * U, 9, 0}});
    ASSERT_EQ(trn_SetMpTileData(til.data(), til.size()), 0);
    // The tile number indexes this table, so the tile record itself carries no surface type.
    trn_State.map.surface[9] = TSD_CEMENT;
    EXPECT_EQ(trn_GetSurfaceType(608 * U, -5 * U), TSD_CEMENT);
    EXPECT_EQ(trn_GetSurfaceType(616 * U, -10 * U), TSD_CEMENT);  // bounds included
    EXPECT_EQ(trn_GetSurfaceType(617 * U, -5 * U), TSD_GRASS);
    // The last argument widens the point: 620 - 4 = 616 still touches the tile's right edge, while
    // 621 - 4 = 617 misses it.
    EXPECT_EQ(trn_TileHasStamp(620 * U, -5 * U, 4 * U), 1);
    EXPECT_EQ(trn_TileHasStamp(621 * U, -5 * U, 4 * U), 0);
    clearMap();
}

TEST(TerrainQueries, ShadowFactorAndColour) {
    makeFlatMap(0);
    trn_State.map.shadow = static_cast<uint16_t*>(mem_AllocNamed(1024 * 1024 * 2, 0, 0, "test shadow"));
    for (int i = 0; i < 1024 * 1024; ++i) trn_State.map.shadow[i] = 256 * 20;  // the shadow line at 20 units
    // The three heights fit a ramp 8 units deep below the shadow line: (20 - 12) / 8 is full
    // shadow, (20 - 16) / 8 is half, and above the line there is none.
    EXPECT_EQ(trn_ShadowFactor(5 * U, -5 * U, 12 * U), 0x10000);
    EXPECT_EQ(trn_ShadowFactor(5 * U, -5 * U, 16 * U), 0x8000);
    EXPECT_EQ(trn_ShadowFactor(5 * U, -5 * U, 25 * U), 0);
    trn_State.map.colorMap = static_cast<uint32_t*>(mem_AllocNamed(1024 * 1024 * 4, 0, 0, "test colour"));
    trn_State.map.colorMap[5 * 1024 + 7] = 0x80406080;
    trn_SetTint(0x80FF40);
    EXPECT_EQ(trn_GetColour(7 * U, -5 * U), 0x80406080u);
    // Each channel is colour * tint >> 7, so 0x80 is neutral: red 0x40 stays 0x40, green 0x60 *
    // 0xFF >> 7 is 0xBF, blue 0x80 * 0x40 >> 7 is 0x40. The top byte passes through unchanged.
    EXPECT_EQ(trn_GetTintedColour(7 * U, -5 * U), 0x8040BF40u);
    clearMap();
}

TEST(TerrainSegments, MarchCases) {
    makeFlatMap(256 * 20);            // flat at 20 units
    trn_State.map.sectors[0][2] = 0;  // x 1024..1536: no terrain
    struct Case {
        const char* what;
        TrnPoint a, b;
        // The expected return value: 1 when nothing blocks the segment, 0 when something does.
        int clear;
        TrnPoint hit;
        // Exact comparison suits only the vertical case, where x and y cannot drift; the slanted
        // hit is checked with tolerances after the loop.
        bool checkHit;
    } cases[] = {
        {"vertical down through the ground",
         {100 * U, -50 * U, 30 * U},
         {100 * U, -50 * U, 10 * U},
         0,
         {100 * U, -50 * U, 20 * U},
         true},
        {"vertical, both ends above", {100 * U, -50 * U, 30 * U}, {100 * U, -50 * U, 25 * U}, 1, {}, false},
        {"vertical, both ends below", {100 * U, -50 * U, 5 * U}, {100 * U, -50 * U, 2 * U}, 0, {}, false},
        {"one unit above for its length", {100 * U, -50 * U, 21 * U}, {300 * U, -80 * U, 21 * U}, 1, {}, false},
        {"into the ground", {100 * U, -50 * U, 30 * U}, {300 * U, -50 * U, 10 * U}, 0, {}, false},
        {"into a sector without terrain, below 0",
         {1000 * U, -50 * U, 30 * U},
         {1200 * U, -50 * U, -50 * U},
         0,
         {},
         false},
    };
    // All three segment tests must agree on every case, though each may find the hit in its own
    // way.
    for (const Case& c : cases) {
        TrnPoint hit{};
        EXPECT_EQ(trn_MarchSegment(&c.a, &c.b, &hit), c.clear) << c.what;
        EXPECT_EQ(trn_SegmentClear(&c.a, &c.b), c.clear) << c.what;
        EXPECT_EQ(trn_LineOfSight(&c.a, &c.b, &hit), c.clear) << c.what;
        if (c.checkHit) {
            EXPECT_EQ(hit.x, c.hit.x) << c.what;
            EXPECT_EQ(hit.y, c.hit.y) << c.what;
            EXPECT_EQ(hit.z, c.hit.z) << c.what;
        }
    }
    // The refined hit of a slanted line lies on the ground; the sector without terrain stops at 0.
    TrnPoint a{100 * U, -50 * U, 30 * U}, b{300 * U, -50 * U, 10 * U}, hit{};
    // The line falls 20 units over 200, so it meets the ground at 20 after 100 units, at x 200.
    ASSERT_EQ(trn_LineOfSight(&a, &b, &hit), 0);
    EXPECT_NEAR(hit.z, 20 * U, U / 8);
    EXPECT_NEAR(hit.x, 200 * U, U);
    TrnPoint c{1000 * U, -50 * U, 30 * U}, d{1200 * U, -50 * U, -50 * U};
    // This line drops 0.4 a unit and is at 20.4 when it reaches x 1024, just over the ground at
    // 20. It therefore enters the empty sector and falls to 0 near x 1075.
    ASSERT_EQ(trn_MarchSegment(&c, &d, &hit), 0);
    EXPECT_LE(hit.z, 0);
    EXPECT_GE(hit.x, 1024 * U);
    // The coarse test: a thin one-sample spike need not block a line passing over its cell
    // minimum, a wide wall does.
    setSample(50, 200, 256 * 60);
    // The coarse test works on the pyramid, so it has to be rebuilt after samples change.
    trn_BuildHeightPyramid();
    TrnPoint e{100 * U, -50 * U, 40 * U}, f{300 * U, -50 * U, 40 * U};
    EXPECT_EQ(trn_IntersectSegment(&e, &f, nullptr), 1);
    // The same segment at height 40 is stopped here, because the march sees the single 60 unit
    // sample that the coarse test passed over.
    EXPECT_EQ(trn_MarchSegment(&e, &f, nullptr), 0);
    for (int r = 0; r <= 60; ++r)  // a wall over y 0..-61
        for (int col = 196; col < 208; ++col) setSample(r, col, 256 * 60);
    trn_BuildHeightPyramid();
    EXPECT_EQ(trn_IntersectSegment(&e, &f, &hit), 0);
    // The segment is level, so wherever the wall stops it the hit height is 40.
    EXPECT_EQ(hit.z, 40 * U);
    trn_State.mainCamera.position = {100 * U, -50 * U, 40 * U};
    trn_State.mainCamera.row0[1] = 0x400000;  // a sideways axis along y
    TrnPoint target{300 * U, -50 * U, 30 * U};
    // Two units sideways only reaches y -52, still behind the wall, which extends to y -61.
    EXPECT_EQ(trn_CameraSeesPoint(&target, 2 * U), 0);
    // Straight on it is hidden; the probe moved 40 units sideways (to y -90) passes the wall's end.
    EXPECT_EQ(trn_CameraSeesPoint(&target, 40 * U), 1);
    // With a zero sideways axis the probe cannot leave the target, so even a 40 unit width stays
    // hidden.
    trn_State.mainCamera.row0[1] = 0;
    EXPECT_EQ(trn_CameraSeesPoint(&target, 40 * U), 0);
    clearMap();
}

TEST(TerrainMapView, Transforms) {
    // The scale is world units per pixel: 10 units right of the centre gives 320 + 10 / 2 = 325.
    // Screen y grows as world y falls, so 190 against 200 gives 245.
    trn_SetMapView(100 * U, 200 * U, 2.0f, 320.0f, 240.0f, 0);
    TrnPoint p{110 * U, 190 * U, 8 * U};
    float out[3];
    trn_WorldToMapView(out, &p);
    EXPECT_FLOAT_EQ(out[0], 325.0f);
    EXPECT_FLOAT_EQ(out[1], 245.0f);
    EXPECT_FLOAT_EQ(out[2], 4.0f);
    trn_WorldToMapViewRotated(out, &p, 0.0f, 1.0f);  // a quarter turn
    // The turn takes the pixel offset (5, 5) to (-5, 5), hence 320 - 5 and 240 + 5.
    EXPECT_FLOAT_EQ(out[0], 315.0f);
    EXPECT_FLOAT_EQ(out[1], 245.0f);
    EXPECT_FLOAT_EQ(trn_WorldToMapScale(6 * U), 3.0f);
}

TEST(TerrainProbe, SampleMapHeightsAndSightLines) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(fixtures::sample_AddTerrain(dir.path()));
    // In the query string two numbers ask about a point and six about a sight line, split by
    // semicolons. The redirect is relative, so the scratch directory must be the working directory
    // for the later read to find probe.txt.
    std::string cmd =
        testutil::buildDir() + "/tools/trn_probe " + dir.file("sample") +
        " '10 -10;100.5 -100.5;305 -20;264 -250;150 -30;10 -10 30 400 -10 30;10 -10 150 400 -10 150' > probe.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string out = testutil::readText(dir.file("probe.txt"));
    // Lines are matched as substrings, so an entry may stop early: "blocked at 298." leaves the
    // fraction open.
    for (const char* line : {
             "map sample: levels 5, water 5.00, fog 300.0",
             "point 10.00 -10.00: height 20.0000 smooth 20.0000 slope 0 0 surface 2 TSD_GRASS foliage 0",
             "point 100.50 -100.50: height 0.0000 smooth 0.0000 slope 0 0 surface 2 TSD_GRASS foliage 0",
             "point 305.00 -20.00: height 100.0000 smooth 100.0000 slope 0 0 surface 3 TSD_SNOW",
             "point 264.00 -250.00: height 20.0000 smooth 20.0000 slope 0 0 surface 4 TSD_CEMENT",
             "point 150.00 -30.00: height 20.0000 smooth 20.0000 slope 0 0 surface 2 TSD_GRASS foliage 1",
             "sight 10.00 -10.00 30.00 -> 400.00 -10.00 30.00: blocked at 298.",
             "sight 10.00 -10.00 150.00 -> 400.00 -10.00 150.00: clear",
         })
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}
