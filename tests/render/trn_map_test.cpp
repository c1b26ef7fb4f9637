// Terrain settings, the map data built from them and the multiplayer tile data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ai/nav.h"
#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/startup.h"
#include "engine/util.h"
#include "image8_writer.h"
#include "mission/mission_env.h"
#include "sample_ai.h"
#include "sample_air.h"
#include "sample_ground.h"
#include "sample_gunship.h"
#include "sample_movement.h"
#include "sample_mp_mission.h"
#include "sample_mpmenus.h"
#include "sample_night.h"
#include "sample_scenery.h"
#include "sample_squad.h"
#include "sample_units.h"
#include "sample_vehicles.h"
#include "sample_village.h"
#include "sample_wrecks.h"
#include "scratch.h"
#include "terrain/env.h"
#include "terrain/tile_strip.h"
#include "terrain/trn.h"
#include "terrain_fixture.h"
#include "terrain_writer.h"
#include "textbank_writer.h"

using namespace terrain_fixture;

namespace {

// Copies the whole grid of trn_State.settings, so it has to run after trn_FillSectorMap has spread
// the parsed block over all 16 rows and columns.
std::vector<std::vector<int>> sectorRows() {
    std::vector<std::vector<int>> rows(16, std::vector<int>(16));
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) rows[r][c] = trn_State.settings.sectors[r][c];
    return rows;
}

}  // namespace

// Both axes wrap or both do not. Row 5, column 4 shows the difference: with wrap it is
// pattern[1][0] = 2, without it both indices stop at 1 and give pattern[1][1] = 4.
TEST(TerrainSettings, SectorMapFillsByRepeatOrByLastValue) {
    const int pattern[2][2] = {{1, 3}, {2, 4}};
    for (int wrap : {0, 1}) {
        std::string w = std::to_string(wrap);
        parseSettings("polytrn_wrapx " + w + "\npolytrn_wrapy " + w +
                      "\npolytrn_sectorcount 2\npolytrn_sectors 1 3\npolytrn_sectors 2 4\n");
        trn_FillSectorMap(&trn_State.settings);
        auto rows = sectorRows();
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) {
                // Without wrap the last read row and column repeat; with it the 2 x 2 block tiles.
                int sr = wrap ? r % 2 : std::min(r, 1), sc = wrap ? c % 2 : std::min(c, 1);
                EXPECT_EQ(rows[r][c], pattern[sr][sc]) << "wrap " << wrap << " row " << r << " col " << c;
            }
    }
}

// Several texts break more than one rule, and the message expected tells which check comes first.
// Seventeen lines are both too many and no power of two, and the limit is reported; a count of 32
// with three lines reports the count before the line total. Zero lines and a count of zero are
// refused as not being powers of two.
TEST(TerrainSettings, ValidationMessagesInOrder) {
    // The three file names every valid setting needs. Cases that start with them get past the
    // first three checks and reach the sector rules.
    const std::string names = "polytrn_colormap c.tga\npolytrn_detailmap d.tga\npolytrn_polydata p.pcd\n";
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "!Polytrn Color Map not specified"},
        {"polytrn_colormap c.tga\n", "!Polytrn Detail Map not specified"},
        {"polytrn_colormap c.tga\npolytrn_detailmap d.tga\n", "!Polytrn PolyData not specified"},
        {names + "polytrn_sectorcount 1\n" + std::string(17 * 0, ' ') +
             "polytrn_sectors 1\npolytrn_sectors 1\npolytrn_sectors 1\npolytrn_sectors 1\npolytrn_sectors "
             "1\npolytrn_sectors 1\n"
             "polytrn_sectors 1\npolytrn_sectors 1\npolytrn_sectors 1\npolytrn_sectors 1\npolytrn_sectors "
             "1\npolytrn_sectors 1\n"
             "polytrn_sectors 1\npolytrn_sectors 1\npolytrn_sectors 1\npolytrn_sectors 1\npolytrn_sectors 1\n",
         "!Polytrn Sectors exceed 16 lines"},
        {names + "polytrn_sectorcount 32\npolytrn_sectors 1\npolytrn_sectors 1\npolytrn_sectors 1\n",
         "!Polytrn Sector Count exceeds 16"},
        {names + "polytrn_sectorcount 2\npolytrn_sectors 1 1\npolytrn_sectors 1 1\npolytrn_sectors 1 1\n",
         "!Polytrn Sector linecount not power of 2"},
        {names + "polytrn_sectorcount 3\npolytrn_sectors 1 1 1\n", "!Polytrn Sector Count not power of 2"},
        {names + "polytrn_sectorcount 1\n", "!Polytrn Sector linecount not power of 2"},  // no lines at all
        {names + "polytrn_sectorcount 0\npolytrn_sectors 1\n", "!Polytrn Sector Count not power of 2"},
        {names + "polytrn_sectorcount 2\npolytrn_sectors 1 1\npolytrn_sectors 1 1\n", nullptr},
    };
    for (const Case& c : cases) {
        parseSettings(c.text);
        const char* got = trn_ValidateSettings(trn_State.settings);
        // A null message marks settings that must pass. In the other branch `got` is streamed just
        // when the check fails, and then it is not null.
        if (c.message) EXPECT_STREQ(got, c.message) << c.text;
        else EXPECT_EQ(got, nullptr) << got;
    }
}

// One text holds all the odd cases: a keyword in capitals, a sector line shorter than its count,
// empty foliage blocks, a fifth block and a name too long for its field. The keys after the fifth
// block prove that the parser leaves the skipped block at its "end".
TEST(TerrainSettings, KeywordsFoliageBlocksAndShortLines) {
    parseSettings(
        "POLYTRN_TILESTRIP strip.tga\npolytrn_sectorcount 4\npolytrn_sectors 2 3\n"
        "foliage\ngraphic tree.3di\nmatch 1 2 3 4 5 6\nattrib none forceon\nstampdown_radius 1.5\ncolor_lower 7\nend\n"
        "foliage\nend\nfoliage\nend\nfoliage\nend\n"
        "foliage\ngraphic fifth.3di\npolytrn_scale 99\nend\npolytrn_scale 64\nlock_topright 1 0\n" +
        std::string("polytrn_depthmap ") + std::string(300, 'x') + "\n");
    const TerrainSettings& s = trn_State.settings;
    EXPECT_STREQ(s.tileStrip, "strip.tga");
    // The surface file's name is derived from the strip's by exchanging the extension, so no
    // settings line names it.
    EXPECT_STREQ(s.tileStripSurface, "strip.TSD");
    EXPECT_EQ(s.sectors[0][0], 2);
    EXPECT_EQ(s.sectors[0][1], 3);
    EXPECT_EQ(s.sectors[0][2], 0);  // missing words read as 0
    // The three empty blocks count as entries. With the tree they make four, which is why the
    // fifth block finds no room.
    EXPECT_EQ(s.foliageCount, 4);
    EXPECT_STREQ(s.foliage[0].graphic, "tree.3di");
    EXPECT_EQ(std::vector<uint8_t>(s.foliage[0].match, s.foliage[0].match + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    // "none forceon" gives the same 1 that "attrib forceon" alone gives in
    // LoadKeepsItsOwnFoliageEntries.
    EXPECT_EQ(s.foliage[0].attrib, 1);
    // Radii are kept in 16.16 fixed point: 1.5 x 65536 = 98304 = 0x18000.
    EXPECT_EQ(s.foliage[0].stampdownRadius, 0x18000);
    EXPECT_EQ(s.foliage[0].colorLower, 7);
    EXPECT_EQ(s.scale, 64);  // the fifth block's line was skipped, the later key read
    EXPECT_EQ(s.lock[1][0], 1);
    // The 300 characters are cut to the field's size less one, which leaves the last byte for the
    // terminator.
    EXPECT_EQ(std::strlen(s.depthMap), size_t{TRN_NAME_SIZE - 1});
}

// Keyword and surface name are both read without regard to case. An unknown name, an index above
// 255 and an index that is not a number must leave the table at zero.
TEST(TerrainSettings, SurfaceLines) {
    struct Case {
        const char* line;
        int index;
        int expect;
    } cases[] = {{"INDEX_12 TSD_SNOW", 12, 3},  {"index_12 tsd_flesh", 12, 19}, {"INDEX_12 SNOWY", 12, 0},
                 {"INDEX_255 TSD_MUD", 255, 9}, {"INDEX_256 TSD_MUD", 0, 0},    {"INDEX_x TSD_MUD", 0, 0}};
    for (const Case& c : cases) {
        // Cleared for each case because the count below covers the whole table: the 3 that the
        // first line puts in entry 12 would otherwise still be there for the lines that must write
        // nothing.
        std::memset(trn_State.map.surface, 0, sizeof trn_State.map.surface);
        TokenLine t = util_Tokenize(c.line);
        trn_ParseSurfaceLine(&t, 1);
        EXPECT_EQ(trn_State.map.surface[c.index], c.expect) << c.line;
        // Counting the entries set catches a write to the wrong place. For the refused lines the
        // index in the table of cases is a mere filler, and this count of zero is what shows that
        // nothing was stored.
        int nonzero = 0;
        for (uint8_t v : trn_State.map.surface) nonzero += v != 0;
        EXPECT_EQ(nonzero, c.expect ? 1 : 0) << c.line;
    }
}

// Follows one depth byte through the load: 100 x scale 128 makes the sample 12800, the height is
// 12800 << 8 = 3276800 (50 units in 16.16), and the pyramid keeps 12800 >> 7 = 100. On flat ground
// both values of a cell are equal.
TEST(TerrainMap, DepthPyramidAndScale) {
    testutil::ScratchDir dir;
    file_Init();
    clearMap();
    fixtures::writeBytes("flat.dep", std::vector<uint8_t>(1024 * 1024, 100));
    ASSERT_EQ(trn_LoadDepthMap("flat.dep", 128), 0);
    // Entry 0 means a sector without terrain, so the origin's sector needs entry 1 to show the
    // loaded depths. trn_LoadDepthMap is called by itself here, and the test sets the sectors and
    // wrap masks that go with it.
    trn_State.map.sectors[0][0] = 1;
    trn_State.map.wrapMaskX = trn_State.map.wrapMaskY = -16;
    EXPECT_EQ(trn_GetHeight(0x20000, -0x20000), 3276800);
    EXPECT_EQ(trn_GetHeight(0x1F40000, -0x1F40000), 3276800);  // row and column 500 keep the raw value
    ASSERT_EQ(trn_BuildHeightPyramid(), 0);
    EXPECT_EQ(trn_PyramidCell(0, 0, 0)[0], 100);  // 12800 >> 7
    EXPECT_EQ(trn_PyramidCell(0, 0, 0)[1], 100);
    // Bytes of 255 at the largest scale saturate the pyramid instead of wrapping.
    clearMap();
    fixtures::writeBytes("high.dep", std::vector<uint8_t>(1024 * 1024, 255));
    TerrainSettings s{};
    std::strcpy(s.depthMap, "high.dep");
    // Above TRN_MAX_SCALE, and cut to it by the load. Unlimited, 255 x 1000 = 255000 would not fit
    // a 16-bit sample; the height read back below is 65535 << 8, from the largest sample there is.
    s.scale = 1000;
    s.sectorCount = s.sectorLines = 1;
    s.sectors[0][0] = 1;
    s.wrapX = s.wrapY = 0;
    ASSERT_EQ(trn_LoadMapData(s), 0);
    EXPECT_EQ(trn_State.map.scale, TRN_MAX_SCALE);
    EXPECT_EQ(trn_GetHeight(0x100000, -0x100000), 65535 << 8);
    EXPECT_EQ(trn_PyramidCell(9, 3, 3)[1], 255);
    EXPECT_EQ(trn_PyramidCell(0, 0, 0)[0], 255);
    clearMap();
}

// A water level handed to trn_Load replaces the default that env_SetDefaults put in place, so the
// defaults have to be set first.
TEST(TerrainMap, WaterOverrideFromMissionLevel) {
    env_SetDefaults();
    clearMap();
    uint32_t level = 10;
    // The argument works out as 0x80050000. 10 << 15 is 0x50000, 5 units in 16.16, so the level
    // counts half units; of the 0xFFFF in the upper half the shift keeps one bit, as bit 31, and
    // that bit must not show up in the water height.
    trn_Load((level | 0xFFFF0000u) << 15, 0);
    EXPECT_EQ(env_State.waterHeight, 0x50000);
    clearMap();
}

// The load hands the settings' foliage entries to the terrain; settings read afterwards (the next
// mission's) leave them as they were.
TEST(TerrainMap, LoadKeepsItsOwnFoliageEntries) {
    env_SetDefaults();
    clearMap();
    parseSettings("foliage\ngraphic grass.3di\nmatch 3\nattrib forceon\ncolor_upper 2\nend\n");
    trn_Load(0, 0);
    EXPECT_STREQ(trn_State.foliage[0].graphic, "grass.3di");
    EXPECT_EQ(trn_State.foliage[0].match[0], 3);
    EXPECT_EQ(trn_State.foliage[0].attrib, 1);
    EXPECT_EQ(trn_State.foliage[0].colorUpper, 2);
    EXPECT_STREQ(trn_State.foliage[1].graphic, "");
    // This resets trn_State.settings and puts the bush in its entry 0. If the terrain merely
    // pointed at the settings' entries, its own entry 0 would now name the bush too.
    parseSettings("foliage\ngraphic bush.3di\nend\n");
    EXPECT_STREQ(trn_State.foliage[0].graphic, "grass.3di");
    clearMap();
}

// Each refused size breaks a different rule: 256 x 128 is not square, 96 x 96 is no power of two,
// and 2048 x 2048 is both but too large.
TEST(TerrainMap, CharAndFoliagePicturesMustBeSquarePowersOfTwo) {
    testutil::ScratchDir dir;
    file_Init();
    clearMap();
    std::vector<uint8_t> pal(768, 0);
    struct Case {
        int w, h;
        bool ok;
    } cases[] = {{256, 256, true}, {1024, 1024, true}, {256, 128, false}, {96, 96, false}, {2048, 2048, false}};
    for (const Case& c : cases) {
        fixtures::writeBytes("c.pcx", fixtures::buildPcx8(c.w, c.h, std::vector<uint8_t>(size_t(c.w) * c.h, 5), pal));
        EXPECT_EQ(trn_LoadCharMap("c.pcx"), c.ok ? 0 : -1) << c.w << "x" << c.h;
        // The refused sizes come after two pictures that loaded, so a width of 0 also shows that a
        // failed load does not leave the earlier picture's width behind.
        EXPECT_EQ(trn_State.map.charWidth, c.ok ? c.w : 0);
    }
    EXPECT_EQ(trn_Log2Width(1024), 10);
    EXPECT_EQ(trn_Log2Width(256), 8);
    EXPECT_EQ(trn_Log2Width(1), 0);
    // Foliage values become kind masks: kinds 0 and 2 both match value 5, kind 1 has no graphic.
    parseSettings("foliage\ngraphic a\nmatch 5\nend\nfoliage\nmatch 5\nend\nfoliage\ngraphic c\nmatch 9 5\nend\n");
    // The settings have to be parsed before this load, which turns each pixel into a mask with bit
    // k set for kind k. In the first four pixels 5 gives bits 0 and 2, 9 gives bit 2 alone, and 0
    // and 7 are on no match line and give no bits.
    fixtures::writeBytes(
        "f.pcx", fixtures::buildPcx8(4, 4, std::vector<uint8_t>{5, 0, 9, 7, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, pal));
    ASSERT_EQ(trn_LoadFoliageMap("f.pcx"), 0);
    EXPECT_EQ(trn_State.map.foliageMap[0], 0b101);
    EXPECT_EQ(trn_State.map.foliageMap[1], 0);
    EXPECT_EQ(trn_State.map.foliageMap[2], 0b100);
    EXPECT_EQ(trn_State.map.foliageMap[3], 0);
    clearMap();
}

// Runs the shadow map through its three ways: computed and written to m.smp, read back from that
// file, and refused because the file has the wrong size.
TEST(TerrainMap, ShadowMapComputedWrittenAndReadBack) {
    testutil::ScratchDir dir;
    file_Init();
    makeFlatMap(0);
    // A wall of 100 units at column 500: its shadow falls on the columns after it (along +x).
    for (int r = 0; r < 1024; ++r) setSample(r, 500, 25600);
    // With the flag on and no m.smp yet, the call computes the map and writes the file. The flag
    // goes back to 0 at once, so that the later calls in this test take their shadow from the
    // files.
    main_State.shadowMap = 1;
    ASSERT_EQ(trn_BuildShadowMap("m.smp"), 0);
    main_State.shadowMap = 0;
    EXPECT_EQ(trn_State.map.shadow[10 * 1024 + 499], 0);
    EXPECT_GT(trn_State.map.shadow[10 * 1024 + 501], 24000);
    // A shadow sinks by 256 for every 0.7 columns, about 366 a column. Twenty columns behind the
    // wall it has dropped from 25600 to roughly 18300, and after some 70 columns it has reached
    // the ground, so column 600 holds 0.
    EXPECT_GT(trn_State.map.shadow[10 * 1024 + 520], 17000);
    EXPECT_GT(trn_State.map.shadow[10 * 1024 + 520], trn_State.map.shadow[10 * 1024 + 600]);
    // Copied because the next build replaces the array in trn_State.map.shadow, and the values
    // read back are compared with these.
    std::vector<uint16_t> computed(trn_State.map.shadow, trn_State.map.shadow + 1024 * 1024);
    ASSERT_TRUE(testutil::fileExists("m.smp"));
    ASSERT_EQ(trn_BuildShadowMap("m.smp"), 0);  // read back: 128 x grey
    // The file holds shadow / 128 as a grey byte, so reading back rounds down to a multiple of
    // 128. Nothing behind this wall is higher than 25600, which is grey 200 and fits the byte.
    for (int c : {499, 510, 520, 600})
        EXPECT_EQ(trn_State.map.shadow[10 * 1024 + c], computed[10 * 1024 + c] / 128 * 128) << c;
    // A picture of the wrong size is an error and leaves no shadow map.
    fixtures::writeBytes("bad.smp", fixtures::buildGreyPcx24(512, 512, std::vector<uint8_t>(512 * 512, 9)));
    EXPECT_EQ(trn_BuildShadowMap("bad.smp"), -1);
    EXPECT_EQ(trn_State.map.shadow, nullptr);
    clearMap();
}

// The shadow march as the terrain describes it: every column's ray, step by step.
std::vector<uint16_t> marchedShadowRows(const std::vector<uint16_t>& depth, int rows) {
    // Only the first `rows` rows are marched; the others stay at 0. Rows do not affect each other,
    // since a ray runs along a single row.
    std::vector<uint16_t> shadow(depth.size(), 0);
    for (int row = 0; row < rows; ++row) {
        const uint16_t* d = &depth[size_t(row) * 1024];
        uint16_t* s = &shadow[size_t(row) * 1024];
        // One ray comes down towards each column i. It starts 180 columns before i and sinks by
        // 256 a step, moving 0.7 columns along +x. From the first sample that reaches up to it, it
        // leaves its own height as shadow on that column and on those it still passes.
        for (int i = 0; i < 1024; ++i) {
            bool met = false;
            for (int k = 0; k < 256; ++k) {
                // The floor matters because the offsets are negative: k = 0 gives -179.2, hence
                // -180, and k = 255 gives -0.7, hence -1, where integer division would cut to -179
                // and 0. The mask wraps a ray that starts left of the map: for i = 0 the first
                // column is -180 & 1023 = 844.
                int column = (i + static_cast<int>(std::floor((7 * k - 1792) / 10.0))) & 1023;
                // Runs from 65536 down to 256. The first value is above every 16-bit sample, so
                // `met` cannot be true there and the cast below never has to hold it.
                uint32_t ray = uint32_t(256 - k) * 256;
                met = met || d[column] >= ray;
                // Neighbouring rays pass over the same columns, and one ray can visit a column
                // twice. The highest ray that was met wins, so the order of the rays does not
                // matter.
                if (met && s[column] < ray) s[column] = static_cast<uint16_t>(ray);
            }
        }
    }
    return shadow;
}

TEST(TerrainMap, ShadowSweepsMatchTheMarchOnEveryKindOfRow) {
    // One row each: flat ground, ground too low for any ray, the highest ground, a ramp, spikes
    // beside the wrap, sawteeth, plateaus and random heights at three scales.
    std::vector<uint16_t> depth(size_t{1024} * 1024, 0);
    // A fixed seed gives the same depths in every run, so a mismatch can be repeated.
    uint32_t seed = 12345;
    // A linear congruential generator modulo 2^32. Its low bits repeat after short periods, which
    // is why the rows below take their values from the high ones.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const int rows = 12;
    for (int i = 0; i < 1024; ++i) {
        uint16_t* r = &depth[0];
        r[0 * 1024 + i] = 0;
        // One below the lowest ray, which is 256, so nothing on this row may cast a shadow
        // although it is not at zero.
        r[1 * 1024 + i] = 255;
        r[2 * 1024 + i] = 65535;
        // The steepest ramp of this form that fits: 1023 x 64 = 65472. Row 10 is the same slope
        // turned round, falling from 65535 to 63.
        r[3 * 1024 + i] = static_cast<uint16_t>(i * 64);
        // The spikes stand where the wrap acts. Columns 0 and 1023 are the edges, 844 is where the
        // ray of column 0 starts, and the rays of columns 179 and 180 start at 1023 and 0.
        r[4 * 1024 + i] = (i == 0 || i == 1023 || i == 179 || i == 180 || i == 844) ? 40000 : 300;
        r[5 * 1024 + i] = static_cast<uint16_t>((i % 97) * 500);
        r[6 * 1024 + i] = static_cast<uint16_t>(((i / 64) % 2) ? 30000 : 2000);
        r[7 * 1024 + i] = static_cast<uint16_t>(next() >> 16);
        r[8 * 1024 + i] = static_cast<uint16_t>((next() >> 16) % 4096);
        // Heights from 0 to 767 lie around the two lowest rays, 256 and 512, so many samples fall
        // close to the point where a ray is just met or just missed.
        r[9 * 1024 + i] = static_cast<uint16_t>((next() >> 16) % 256 + 256 * ((next() >> 28) % 3));
        r[10 * 1024 + i] = static_cast<uint16_t>(65535 - i * 64);
        r[11 * 1024 + i] = static_cast<uint16_t>((i % 7 == 0) ? (next() >> 16) : 0);
    }
    std::vector<uint16_t> shadow(depth.size());
    trn_ComputeShadowMap(depth.data(), shadow.data());
    // The march takes 256 steps for each column, so it is run for the filled rows alone: all 1024
    // rows would take 268 million steps.
    std::vector<uint16_t> marched = marchedShadowRows(depth, rows);
    for (int row = 0; row < rows; ++row)
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ(shadow[size_t(row) * 1024 + i], marched[size_t(row) * 1024 + i])
                << "row " << row << " column " << i;
    // The rows past the last filled one are flat at 0: no ray meets them.
    EXPECT_EQ(shadow[size_t(rows) * 1024 + 5], 0);
    // No depth map: an all-zero shadow.
    trn_ComputeShadowMap(nullptr, shadow.data());
    // Before this call the ramp's row held 32000 here (500 x 64 is exactly the ray of 125 x 256),
    // so a zero shows that the buffer was cleared and not merely left alone.
    EXPECT_EQ(shadow[3 * 1024 + 500], 0);
}

// A tile file is a 16-byte header and 12 bytes for each record. The load must refuse a count that
// the bytes cannot hold and must keep the data it already has when it does.
TEST(TerrainTiles, FileCountsCheckedAgainstTheFile) {
    clearMap();
    std::vector<uint8_t> til = fixtures::buildTil({{1, 2, 3, 4}, {5, 6, 7, 0}});
    EXPECT_EQ(trn_SetMpTileData(til.data(), til.size()), 0);
    EXPECT_EQ(trn_State.map.tiles.count, 2);
    EXPECT_EQ(trn_TileRecord(trn_State.map.tiles, 1).tile, 7);
    // One byte less than two records need: 39 instead of 16 + 2 x 12 = 40.
    std::vector<uint8_t> shortFile(til.begin(), til.end() - 1);
    EXPECT_EQ(trn_SetMpTileData(shortFile.data(), shortFile.size()), -1);
    // This count is negative as a signed number, and times 12 it is 0 in 32 bits, so a size
    // computed that way would seem to fit a file of any length.
    put_u32le(&til[4], 0x80000000u);
    EXPECT_EQ(trn_SetMpTileData(til.data(), til.size()), -1);
    til[0] = 'X';
    EXPECT_EQ(trn_SetMpTileData(til.data(), til.size()), -1);
    EXPECT_EQ(trn_State.map.tiles.count, 2);  // the good data stays
    clearMap();
}

TEST(TerrainTiles, ThreeRecordChunkBytesAndRoundTrip) {
    clearMap();
    std::vector<uint8_t> til =
        fixtures::buildTil({{0x10000, 0x20000, 1, 0}, {0x30000, 0x40000, 2, 1}, {0x50000, 0x60000, 3, 6}});
    ASSERT_EQ(trn_SetMpTileData(til.data(), til.size()), 0);
    // Sized to take everything in one chunk: 4 bytes of prefix, 16 of header and 36 of records,
    // the 56 reported as written.
    std::vector<uint8_t> chunk(4 + 16 + 3 * 12);
    // The cursor is the next record to send and has to be kept between calls. It ends at 3, the
    // record count, and the call after that returns 1 with nothing written, which tells a sender
    // to stop.
    int32_t cursor = 0, written = 0;
    ASSERT_EQ(trn_PackMpTileData(chunk.data(), int32_t(chunk.size()), &cursor, &written), 0);
    EXPECT_EQ(written, 56);
    EXPECT_EQ(cursor, 3);
    // The prefix is two 16-bit numbers, -1 and 3. A first of -1 says that the header comes before
    // the records, and 3 is the end of the record range. In the header follow the magic, the count
    // 3 and the size 16 + 3 x 12 = 52.
    std::vector<uint8_t> expect = {0xFF, 0xFF, 3, 0, '0', 'l', 'i', 't', 3, 0, 0, 0, 52, 0, 0, 0, 0, 0, 0, 0};
    expect.insert(expect.end(), til.begin() + 16, til.end());
    EXPECT_EQ(chunk, expect);
    EXPECT_EQ(trn_PackMpTileData(chunk.data(), int32_t(chunk.size()), &cursor, &written), 1);  // done
    EXPECT_EQ(written, 0);

    // The client side: a header chunk then the records in two small chunks.
    clearMap();
    // The chunk still holds the bytes of the first call, since the call that reported the end
    // wrote none, so the packed form is read back just as it was made.
    ASSERT_EQ(trn_UnpackMpTileData(chunk.data(), chunk.size()), 0);
    EXPECT_EQ(trn_State.map.tiles.count, 3);
    EXPECT_EQ(trn_State.map.tiles.loaded, 3);
    EXPECT_EQ(std::memcmp(trn_State.map.tiles.block + 16, til.data() + 16, 36), 0);
    clearMap();
}

TEST(TerrainTiles, PeerChunksAreCheckedAndABadOneChangesNothing) {
    clearMap();
    // A header by itself: first is -1 and end is 0, so no records follow. It announces two
    // records, 40 bytes with the header, and sets up the block that the chunks below are checked
    // against.
    std::vector<uint8_t> header = {0xFF, 0xFF, 0, 0, '0', 'l', 'i', 't', 2, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(trn_UnpackMpTileData(header.data(), header.size()), 0);
    // Record 1 alone, as the range runs from 1 up to but not including 2. Its bytes land at 16 +
    // 12 in the block.
    std::vector<uint8_t> good = {1, 0, 2, 0};
    good.resize(4 + 12, 0xAB);
    // The body's length is given apart from the range, so a case can have a wrong range with
    // enough bytes behind it, or a proper range with too few.
    auto chunk = [](int16_t first, int16_t end, size_t records) {
        std::vector<uint8_t> c(4 + 12 * records, 0x11);
        put_i16le(c.data(), first);
        put_i16le(c.data() + 2, end);
        return c;
    };
    std::vector<uint8_t> hugeHeader = header;
    // The count is at byte 8, after the 4 bytes of prefix and the 4 of the magic. In `badMagic`
    // byte 4 is the first of the magic.
    put_u32le(&hugeHeader[8], 262145);
    std::vector<uint8_t> badMagic = header;
    badMagic[4] = 'X';
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"end beyond count", chunk(0, 3, 3)},
        {"end before first", chunk(2, 1, 0)},
        {"first below -1", chunk(-2, 1, 3)},
        {"too short for its records",
         [&] {
             auto c = chunk(0, 2, 2);
             c.pop_back();
             return c;
         }()},
        {"no prefix", {1, 0}},
        {"count above the bound", hugeHeader},
        {"magic", badMagic},
        {"header cut short", std::vector<uint8_t>(header.begin(), header.begin() + 10)},
    };
    for (const Case& c : bad) {
        // The 40 bytes are the header and both records. Comparing all of them shows that a chunk
        // is checked before anything is copied, so a refused one leaves no partial write.
        std::vector<uint8_t> before(trn_State.map.tiles.block, trn_State.map.tiles.block + 16 + 24);
        EXPECT_EQ(trn_UnpackMpTileData(c.bytes.data(), c.bytes.size()), 1) << c.what;
        EXPECT_EQ(trn_State.map.tiles.count, 2) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(trn_State.map.tiles.block, trn_State.map.tiles.block + 40), before) << c.what;
    }
    EXPECT_EQ(trn_UnpackMpTileData(good.data(), good.size()), 0);
    EXPECT_EQ(trn_State.map.tiles.block[16 + 12], 0xAB);
    // `loaded` follows the end of the range received, so it reads 2 although record 0 was not
    // sent.
    EXPECT_EQ(trn_State.map.tiles.loaded, 2);
    clearMap();
    EXPECT_EQ(trn_UnpackMpTileData(good.data(), good.size()), 1);  // no header received yet
    // Both start with values that are not the answer, so the null and the 0 below must have been
    // written by the call.
    void* p = &good;
    int32_t size = 5;
    trn_GetMpTileData(&p, &size);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(size, 0);
}

TEST(TerrainSettings, LoadConfigReadsBothFilesAndTakesTheMissionTileStrip) {
    testutil::ScratchDir dir;
    file_Init();
    ASSERT_TRUE(fixtures::sample_AddTerrain(dir.path()));
    // Set before trn_LoadConfig, which takes this name for the tile strip. Its extension is
    // exchanged here as well: "desert.tga" comes out as "desert.TGA", with the surface file
    // "desert.TSD" beside it.
    str_Copy(mission_TileStripName, sizeof mission_TileStripName, "desert.tga");
    trn_LoadConfig("sample", "sample");
    tilestrip_Reset();
    EXPECT_STREQ(trn_State.settings.tileStrip, "desert.TGA");
    EXPECT_STREQ(trn_State.settings.tileStripSurface, "desert.TSD");
    EXPECT_STREQ(trn_State.settings.depthMap, "sample.dep");
    EXPECT_EQ(trn_State.settings.foliageCount, 1);
    EXPECT_EQ(trn_State.settings.sectors[15][15], 1);  // one sector line, one value: the whole map
    EXPECT_EQ(env_State.waterHeight, 0x50000);         // from the environment file
    EXPECT_EQ(env_State.fog.fileValue, 0x8090A0u);
    EXPECT_EQ(env_State.timeOfDay, 2);
}

// The sample maps' ground as the mission writers read it is the ground the terrain loads from the
// same files, and every sample mission stands on it.
namespace {

// The sample map and the village map written into a scratch folder, either loaded as a mission
// start loads it.
class SampleGroundMap : public ::testing::Test {
protected:
    void SetUp() override {
        file_Init();
        ASSERT_TRUE(fixtures::sample_AddTerrain(dir_.path()));
        ASSERT_TRUE(fixtures::sample_AddVillage(dir_.path()));
        ASSERT_TRUE(fixtures::sample_AddNavGraph(dir_.path()));
        ASSERT_TRUE(fixtures::sample_AddSquadMission(dir_.path()));
        load("sample");
    }
    void TearDown() override { terrain_fixture::clearMap(); }

    // The order matters. The defaults come first because trn_LoadConfig reads the environment file
    // over them, the old map is dropped before the new one, and trn_Load builds from the settings
    // just read. A failed assertion leaves this function alone; the calling test goes on.
    void load(const char* map) {
        env_SetDefaults();
        terrain_fixture::clearMap();
        trn_LoadConfig(map, map);
        trn_Load(0, 0);
        ASSERT_TRUE(trn_State.map.depth) << map;
    }

    // A member and not a local of SetUp, because the tests load maps again and read the navigation
    // files from this folder later.
    testutil::ScratchDir dir_;
};

TEST_F(SampleGroundMap, TheWritersGroundIsTheLoadedTerrains) {
    // Sectors are 512 units wide and rows run against y, so distant points can share a sample: y =
    // 412 is row -412 + 512 = 100, the same row as y = -100, and x = -207 is column 305, on the
    // ridge.
    const struct {
        int32_t x, y, units;  // the ground expected, whole units
    } points[] = {
        {40, 40, 20},     // the village's plain
        {12, 12, 20},     // team 1's camp
        {88, 88, 20},     // team 2's camp
        {305, 50, 100},   // the ridge
        {100, 412, 0},    // the hollow, whose rows run against y
        {100, 100, 20},   // not the hollow: row 100 is y = -100 or 412
        {100, -100, 0},   // the hollow again, the sector below the origin
        {-207, 50, 100},  // the ridge a sector to the west
        {600, -700, 20},
    };
    // The checks form a chain. The known height pins the writers' function, and the terrain must
    // then agree with that function, so an error common to both cannot pass unseen.
    for (const auto& p : points) {
        EXPECT_EQ(p.units * fixtures::U, fixtures::sample_GroundHeight(p.x, p.y)) << p.x << "," << p.y;
        EXPECT_EQ(trn_GetHeightSmooth(p.x * fixtures::U, p.y * fixtures::U), fixtures::sample_GroundHeight(p.x, p.y))
            << p.x << "," << p.y;
    }
    // Between samples, on the slopes the load smooths (the ridge's foot, the hollow's rim, the
    // village map's hills and lake shore) and across quadrant and sector borders, on both maps.
    const int32_t h = fixtures::U / 2, q = fixtures::U / 4;
    // Halves and quarters are exact in fixed point, and the heights are compared for equality, so
    // both sides have to interpolate and round alike. A point such as x = 511.5 lies between the
    // last column of one sector and the first of the next.
    const struct {
        int32_t x, y;
    } between[] = {{299 * fixtures::U + h, 50 * fixtures::U},
                   {310 * fixtures::U + q, 7 * fixtures::U + h},
                   {100 * fixtures::U + q, -80 * fixtures::U - h},
                   {119 * fixtures::U + 3 * q, -100 * fixtures::U + q},
                   {511 * fixtures::U + h, -h},
                   {-h, 511 * fixtures::U + q},
                   {-300 * fixtures::U + q, 400 * fixtures::U + h},
                   {-256 * fixtures::U - 90 * fixtures::U, 256 * fixtures::U + q},
                   {-700 * fixtures::U + h, -600 * fixtures::U + q},
                   {150 * fixtures::U + h, -300 * fixtures::U},
                   {250 * fixtures::U + q, -418 * fixtures::U - h}};
    for (const auto& [name, ground] :
         {std::pair{"sample", fixtures::sampleMapGround()}, std::pair{"village", fixtures::villageMapGround()}}) {
        load(name);
        for (const auto& p : between)
            EXPECT_EQ(trn_GetHeightSmooth(p.x, p.y), fixtures::sample_GroundAt(ground, p.x, p.y))
                << name << " " << p.x / 65536.0 << "," << p.y / 65536.0;
    }
}

// How an object of a sample mission stands: most on the ground; a ladder half sunk so that a person
// walking in grabs it; aircraft, their route and birds well over it; a few things set a little over
// it (to fall, or on their mount); boats, their route and a swimmer on or under the water.
enum class SampleStance { Ground, HalfSunk, Flying, Raised, Water };

SampleStance sampleStanceOf(const fixtures::BmsObject& o) {
    using namespace fixtures;
    // Mission ids are compared without the mission's name, so an id listed here takes its stance
    // in every mission that uses it. Whatever is not listed counts as standing on the ground: a
    // new object placed in the air or on water needs its own condition.
    const int32_t id = o.missionId;
    if (o.itemId == kSampleLadderId) return SampleStance::HalfSunk;
    // Route markers share item id 4000, so the mission id tells them apart: four from
    // kSampleHeliMission + 10 belong to the air route, four from kVillageLakeMarker to the lake.
    // Other markers fall through to the ground.
    if (id == kSampleHeliMission ||
        (o.itemId == 4000 && id >= kSampleHeliMission + 10 && id <= kSampleHeliMission + 13) ||
        id == kSampleAiGunshipMission || o.itemId == 8196)
        return SampleStance::Flying;
    if (id == kSampleSearchlightMission || id == kSampleTruckGunMission || id == kSampleTruckMission)
        return SampleStance::Raised;
    if (id == kSampleBoatMission || id == kSamplePredatorMission || id == kVillageBoatMission ||
        (o.itemId == 4000 && id >= kVillageLakeMarker && id < kVillageLakeMarker + 4))
        return SampleStance::Water;
    return SampleStance::Ground;
}

TEST_F(SampleGroundMap, EverySampleMissionStandsOnItsGround) {
    const struct {
        const char* name;
        fixtures::BmsMission (*make)();
        const char* map;
    } missions[] = {
        {"sample", fixtures::sampleMission, "sample"},
        {"sample_night", fixtures::sampleNightMission, "sample"},
        {"sample_air", fixtures::sampleAirMission, "sample"},
        {"sample_squad", fixtures::sampleSquadMission, "sample"},
        {"gunship", fixtures::sampleGunshipMission, "sample"},
        {"sample_tdm", fixtures::sampleTeamMission, "sample"},
        {"mp_village", fixtures::sampleMpMission, "sample"},
        {"village", fixtures::villageMission, "village"},
        {"village_n", fixtures::villageNightMission, "village"},
    };
    // kClose, a 64th of a unit, is the slack for standing on something; kHigh, ten units, is the
    // least height of what flies. Raised objects must lie strictly between the two, so no height
    // satisfies both that stance and another.
    constexpr int32_t kClose = fixtures::U / 64, kHigh = 10 * fixtures::U;
    for (const auto& mission : missions) {
        const fixtures::BmsMission m = mission.make();
        load(mission.map);
        // Read after the load, which sets the water height from the map's own environment file.
        const int32_t water = env_State.waterHeight;
        const struct {
            const char* kind;
            const std::vector<fixtures::BmsObject>* list;
        } lists[] = {{"item", &m.items}, {"decoration", &m.decorations}, {"marker", &m.markers}, {"person", &m.people}};
        int32_t flying = 0;
        for (const auto& l : lists)
            for (const fixtures::BmsObject& o : *l.list) {
                const int32_t ground = trn_GetHeightSmooth(o.pos[0], o.pos[1]), z = o.pos[2];
                const std::string what = std::string(mission.name) + " " + l.kind + " " + std::to_string(o.itemId) +
                                         " mission id " + std::to_string(o.missionId) + " ground " +
                                         std::to_string(ground / 65536.0) + " z " + std::to_string(z / 65536.0);
                switch (sampleStanceOf(o)) {
                case SampleStance::Ground: EXPECT_NEAR(z, ground, kClose) << what; break;
                case SampleStance::HalfSunk: EXPECT_NEAR(z, ground + fixtures::U / 2, kClose) << what; break;
                case SampleStance::Flying:
                    EXPECT_GE(z - ground, kHigh) << what;
                    ++flying;
                    break;
                case SampleStance::Raised:
                    EXPECT_GT(z - ground, kClose) << what;
                    EXPECT_LT(z - ground, kHigh) << what;
                    break;
                // The bottom must be below the surface and the object between the two, with kClose
                // allowed above the surface for what floats on it.
                case SampleStance::Water:
                    EXPECT_LT(ground, water) << what;
                    EXPECT_GT(z, ground) << what;
                    EXPECT_LE(z, water + kClose) << what;
                    break;
                }
            }
        // Without a least number the height check could pass because nothing was classed as
        // flying. The missions on the village map and mp_village are left out of this count.
        if (std::string(mission.map) == "sample" && std::string(mission.name) != "mp_village") {
            EXPECT_GE(flying, 8) << mission.name;  // the helicopter, its route and the birds at least
        }
        // The location boxes reach over the ground under them: a person standing there is inside.
        for (const fixtures::BmsBox& b : m.boxes) {
            // The corners are added in 64 bits because the sum of two 32-bit coordinates can
            // overflow. They may come in either order, hence the min and max below.
            const int32_t cx = int32_t((int64_t(b.a[0]) + b.b[0]) / 2), cy = int32_t((int64_t(b.a[1]) + b.b[1]) / 2);
            // One unit above the ground at the box's centre, standing for a person's body. A box
            // that ended at the ground, or began above this height, would miss someone standing in
            // it.
            const int32_t body = trn_GetHeightSmooth(cx, cy) + fixtures::U;
            EXPECT_LT(std::min(b.a[2], b.b[2]), body) << mission.name << " box kind " << b.kind;
            EXPECT_GT(std::max(b.a[2], b.b[2]), body) << mission.name << " box kind " << b.kind;
        }
    }
}

// The navigation graphs the missions load: every node a little over the ground under it (1 unit; the
// ladder's top 4), as the people standing on it.
TEST_F(SampleGroundMap, TheNavigationGraphsStandOnTheirGround) {
    const struct {
        const char* file;
        const char* map;
    } graphs[] = {{"sample.ain", "sample"}, {"sample_squad.ain", "sample"}, {"village.ain", "village"}};
    for (const auto& g : graphs) {
        // Each graph is measured against the map loaded last, so its own map has to be in place
        // first.
        load(g.map);
        const std::vector<uint8_t> bytes = testutil::readFile(dir_.file(g.file));
        ASSERT_GT(ainav_LoadImage(bytes.data(), int32_t(bytes.size())), 0) << g.file;
        // Guards the loop below, which would pass without checking anything if the graph had no
        // nodes.
        ASSERT_GT(ainav_GetNodeCount(), 20) << g.file;
        for (int32_t i = 0; i < ainav_GetNodeCount(); ++i) {
            const NavNode* n = ainav_GetNode(i);
            const int32_t above = n->z - trn_GetHeightSmooth(n->x, n->y);
            // The 1 taken off here and added to the upper bound is one fixed-point step, 1/65536
            // of a unit if U is 1.0, which leaves room for rounding.
            EXPECT_GE(above, fixtures::U - 1) << g.file << " node " << i;
            EXPECT_LE(above, 4 * fixtures::U + 1) << g.file << " node " << i;
        }
        ainav_FreeAll();
    }
}

}  // namespace
