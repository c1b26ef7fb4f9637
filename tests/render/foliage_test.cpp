// Foliage on the null device: the generator's first instance of key 0 whatever the request order,
// the skip rules (flat tiles, foliage-map bits, multiplayer tile stamps with and without
// "forceon"), the colour modes with the 0.125 boundary, slot counts with the 16-bit batch cap (a
// plant too large gets no buffer and is never drawn from one), the victim rule and the light
// factor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../gfx/model_fixture.h"
#include "../gfx/objects_fixture.h"
#include "engine/mem.h"
#include "render/foliage.h"
#include "render/trn_draw.h"
#include "terrain/trn.h"
#include "terrain_fixture.h"
#include "terrain_writer.h"

using namespace terrain_fixture;

namespace {

constexpr uint32_t kGround = 0xFF806040;

// A model of `vertices` vertices whose one triangle spans all of them (0, 1, last).
fixtures::MdlFile spanModel(int vertices) {
    fixtures::MdlFile f = fixtures::mdl_FoliagePlant(0.5f, 1.0f, "bush.tga");
    const float n[3] = {0, 1, 0};
    while (int(f.vertices.size()) < vertices) {
        const float p[3] = {0, 0, 0};
        f.vertices.push_back(fixtures::mdl_VertexM(p, n, 0, 0));
    }
    fixtures::MdlBatch& b = f.levels[0].segmentGroups[0][0].lists[0][0];
    b.indices = {0, 1, uint16_t(vertices - 1)};
    b.vertexRange = vertices - 1;
    return f;
}

class Foliage : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        makeFlatMap(512);  // 2 units
        foliage.assign(256 * 256, 1);
        trn_State.map.foliageMap = foliage.data();
        trn_State.map.foliageWidth = 256;
        trn_State.map.foliageLog2 = 8;
        colour.assign(size_t{TRN_MAP_SIZE} * TRN_MAP_SIZE, kGround);
        trn_State.map.colorMap = colour.data();
        trn_State.map.tint = 0xFF808080;  // x 128 >> 7: the colours as they are
        Start(GFX_BACKEND_NULL);
        baseline = gfxnull_LiveObjects(ghw_GetDevice());
    }
    void TearDown() override {
        trn_ForgetFoliage();
        EXPECT_EQ(baseline, gfxnull_LiveObjects(ghw_GetDevice())) << "foliage left device objects";
        trn_State.map.foliageMap = nullptr;
        trn_State.map.colorMap = nullptr;
        trn_FreeMpTileData();
        clearMap();
        LayerTest::TearDown();
    }
    // Kind 0 grows `model`.
    void Plant(const fixtures::MdlFile& model) {
        node = modeltest::NewNode("bush");
        const std::vector<uint8_t> bytes = fixtures::mdl_Write(model);
        ASSERT_EQ(0, model_ReadMemory(node.get(), bytes.data(), bytes.size()));
        ASSERT_EQ(0, trn_SetFoliageModel(0, node.get()));
        trn_InitFoliageKind(0);
    }
    std::vector<FoliageVertex> Place(uint32_t key, int32_t* indexCount = nullptr) {
        std::vector<FoliageVertex> v(size_t(trndraw_State.foliageKinds[0].vertexCount) * TRN_FOLIAGE_INSTANCES);
        std::vector<uint16_t> ix(size_t(trndraw_State.foliageKinds[0].indexCount) * TRN_FOLIAGE_INSTANCES);
        int32_t nv = 0, ni = 0;
        trn_PlaceFoliage(0, key, v.data(), ix.data(), &nv, &ni);
        v.resize(size_t(nv));
        if (indexCount) *indexCount = ni;
        return v;
    }
    // The batch's vertices read back from the kind's buffer.
    std::vector<FoliageVertex> ReadBatch(uint32_t key) {
        FoliageBatch b{};
        if (trn_GetFoliageBatch(0, key, &b) != 0) return {};
        std::vector<FoliageVertex> out(size_t(b.vertexCount));
        void* data = nullptr;
        GfxDevice* dev = ghw_GetDevice();
        EXPECT_EQ(GFX_OK, dev->LockVertexBuffer(b.vb, uint32_t(b.firstVertex) * 36u, uint32_t(b.vertexCount) * 36u,
                                                &data, GFXLOCK_READONLY));
        std::memcpy(out.data(), data, out.size() * sizeof(FoliageVertex));
        dev->UnlockVertexBuffer(b.vb);
        return out;
    }

    std::vector<uint8_t> foliage;
    std::vector<uint32_t> colour;
    modeltest::Node node;
    int baseline = 0;
};

// A tile key: map row and column of the tile's first sample, sector row and column.
uint32_t TileKey(int32_t row, int32_t col, int32_t sectorRow = 0, int32_t sectorCol = 0) {
    return (uint32_t(row + sectorRow * 1024) & 0x7FFF) | (uint32_t(col + sectorCol * 1024) & 0x7FFF) << 16;
}

}  // namespace

TEST(FoliageGenerator, KeyZeroFirstInstance) {
    uint32_t s = trn_FoliageSeed(0);
    const uint32_t r1 = trn_FoliageStep(&s), r2 = trn_FoliageStep(&s), r3 = trn_FoliageStep(&s);
    EXPECT_NEAR(2.360272, 1 + r1 * 0.00002746582, 1e-6);
    EXPECT_NEAR(1.969955, 1 + r2 * 0.00002746582, 1e-6);
    EXPECT_NEAR(2.966621, r3 * 0.00009587372, 1e-6);
    EXPECT_EQ(trn_FoliageSeed(0x1234), trn_FoliageSeed(0x80001234u)) << "the flat bit is not part of the seed";
}

TEST_F(Foliage, SameTileSamePlantsWhateverTheRequestOrder) {
    Plant(fixtures::mdl_FoliagePlant(0.5f, 1.0f, "bush.tga"));
    const std::vector<FoliageVertex> alone = Place(0);
    ASSERT_EQ(size_t(8 * 36), alone.size());
    // Vertices 2 and 3 are the foot of the first quad, (+-0.5, 0, 0): their middle is the
    // instance's point, their direction its angle.
    const FoliageVertex &a = alone[2], &b = alone[3];
    EXPECT_NEAR(2.360272, (a.z + b.z) / 2, 1e-4) << "column offset";
    EXPECT_NEAR(1.969955, (a.x + b.x) / 2, 1e-4) << "row offset";
    EXPECT_NEAR(2.966621, std::atan2(a.x - b.x, a.z - b.z), 1e-4) << "angle";
    EXPECT_FLOAT_EQ(2.0f, a.y) << "the ground height; the foot at y 0";
    EXPECT_FLOAT_EQ(2.5f, alone[0].y) << "the top (y 1) at half height";

    const uint32_t others[] = {TileKey(16, 0), TileKey(0, 16), TileKey(32, 48, -1, 2)};
    const uint32_t forward[] = {0, others[0], others[1], others[2]};
    const uint32_t backward[] = {others[2], others[1], others[0], 0};
    trn_RequestFoliage(0, forward, 4);
    const std::vector<FoliageVertex> first = ReadBatch(0);
    trn_ReleaseFoliage();
    trn_RecreateFoliage();
    trn_RequestFoliage(0, backward, 4);
    const std::vector<FoliageVertex> second = ReadBatch(0);
    ASSERT_EQ(alone.size(), first.size());
    ASSERT_EQ(alone.size(), second.size());
    EXPECT_EQ(0, std::memcmp(alone.data(), first.data(), alone.size() * sizeof(FoliageVertex)));
    EXPECT_EQ(0, std::memcmp(alone.data(), second.data(), alone.size() * sizeof(FoliageVertex)));
    // A tile in sector row -1, column 2 sits in its sector's own render space.
    const std::vector<FoliageVertex> far = ReadBatch(others[2]);
    ASSERT_FALSE(far.empty());
    EXPECT_GT(far[2].x, 32.0f);
    EXPECT_LT(far[2].x, 48.0f);
    EXPECT_GT(far[2].z, 48.0f);
    EXPECT_LT(far[2].z, 64.0f);
}

TEST_F(Foliage, SkipRules) {
    Plant(fixtures::mdl_FoliagePlant(0.5f, 1.0f, "bush.tga"));
    struct Case {
        const char* what;
        uint32_t key;
        uint8_t mask;  // foliage-map value everywhere
        bool stamp, forceOn;
        size_t instances;
    } cases[] = {
        {"plain tile", 0, 1, false, false, 36},           {"flat ground", 0x80000000u, 1, false, false, 0},
        {"another kind's bit", 0, 2, false, false, 0},    {"under a tile stamp", 0, 1, true, false, 0},
        {"under a stamp, forceon", 0, 1, true, true, 36}, {"stamp elsewhere", TileKey(64, 64), 1, true, false, 36},
    };
    // The stamp covers x 0..16 and y -16..0: tile key 0 with its 2-unit margin.
    const std::vector<uint8_t> til = fixtures::buildTil({{0, 0x100000, 1, 0}});
    for (const Case& c : cases) {
        std::fill(foliage.begin(), foliage.end(), c.mask);
        trn_FreeMpTileData();
        if (c.stamp) {
            ASSERT_EQ(0, trn_SetMpTileData(til.data(), til.size()));
        }
        trn_State.foliage[0].attrib = c.forceOn ? 1 : 0;
        int32_t indices = 0;
        EXPECT_EQ(c.instances * 8, Place(c.key, &indices).size()) << c.what;
        EXPECT_EQ(int32_t(c.instances * 24), indices) << c.what;
    }
}

TEST_F(Foliage, ColourModesAndTheLowerBoundary) {
    struct Case {
        float height;          // model top; the foot is at 0
        int32_t lower, upper;  // "color_lower", "color_upper"
        uint32_t foot, top;
    } cases[] = {
        {1.0f, 0, 1, 0x00806040, 0xFF807060},    // average, alpha 0 / half + 0x404040
        {1.0f, 2, 7, 0xFFFFFFFF, 0xFFFF2020},    // grey of the alpha / unknown mode
        {0.125f, 0, 1, 0x00806040, 0x00806040},  // a top at exactly 0.125 is lower
    };
    for (const Case& c : cases) {
        Plant(fixtures::mdl_FoliagePlant(0.5f, c.height, "bush.tga"));
        trn_State.foliage[0].colorLower = c.lower;
        trn_State.foliage[0].colorUpper = c.upper;
        const std::vector<FoliageVertex> v = Place(0);
        ASSERT_FALSE(v.empty());
        EXPECT_EQ(c.top, v[0].diffuse) << "height " << c.height;
        EXPECT_EQ(c.foot, v[2].diffuse) << "height " << c.height;
    }
    // The four-point average keeps each channel apart: bytes 0xFF, 0xFF, 0x01, 0x01 average to
    // 0x80 without carrying into the next channel.
    for (int32_t row = 0; row < 64; ++row)
        for (int32_t col = 0; col < 64; ++col)
            colour[size_t(row) * TRN_MAP_SIZE + col] = (row + col) % 2 ? 0xFF0101FFu : 0xFFFFFF01u;
    trn_State.foliage[0].colorLower = 0;
    trn_State.foliage[0].colorUpper = 0;
    Plant(fixtures::mdl_FoliagePlant(0.5f, 1.0f, "bush.tga"));
    EXPECT_EQ(0x00808080u, Place(0)[2].diffuse);
}

TEST_F(Foliage, VertexColourIsTheAverageOfTheFourTintedPoints) {
    // Colours and a tint with channels above 128, so some tinted channels hit the 255 cap.
    uint32_t seed = 12345;
    for (uint32_t& c : colour) {
        seed = seed * 1664525u + 1013904223u;
        c = seed;
    }
    trn_State.map.tint = 0xFF50C0FF;
    Plant(fixtures::mdl_FoliagePlant(0.5f, 1.0f, "bush.tga"));
    for (int32_t mode : {0, 2}) {
        trn_State.foliage[0].colorLower = trn_State.foliage[0].colorUpper = mode;
        for (const FoliageVertex& v : Place(TileKey(48, 96))) {
            // Tile key (48, 96) in sector 0: world x = Z, world y = -X.
            const int32_t x = int32_t(v.z * 65536.0f), y = -int32_t(v.x * 65536.0f);
            const uint32_t p[4] = {
                trn_GetTintedColour(x - 0x8000, y - 0x8000), trn_GetTintedColour(x + 0x8000, y - 0x8000),
                trn_GetTintedColour(x - 0x8000, y + 0x8000), trn_GetTintedColour(x + 0x8000, y + 0x8000)};
            uint32_t avg = 0;
            for (int sh = 0; sh < 32; sh += 8) {
                uint32_t sum = 0;
                for (uint32_t c : p) sum += (c >> sh) & 255;
                avg |= (sum / 4) << sh;
            }
            const uint32_t want = mode == 0 ? avg & 0xFFFFFF : 0xFF000000u | (avg >> 24) * 0x010101u;
            ASSERT_EQ(want, v.diffuse) << "mode " << mode << " at " << v.z << ", " << -v.x;
        }
    }
}

TEST_F(Foliage, SlotsStayWithinSixteenBitBatches) {
    struct Case {
        int vertices;
        int32_t slots;
    } cases[] = {{8, 128}, {700, 2}, {1820, 1}, {1821, 0}};
    for (const Case& c : cases) {
        Plant(spanModel(c.vertices));
        const FoliageKind& k = trndraw_State.foliageKinds[0];
        EXPECT_EQ(c.slots, k.slotCount) << c.vertices;
        if (c.slots) {
            EXPECT_EQ(c.vertices * 36, k.verticesPerBatch);
        }
        EXPECT_EQ(c.slots != 0, k.vb != nullptr) << c.vertices;
        EXPECT_EQ(c.slots != 0, k.ib != nullptr) << c.vertices;
        EXPECT_LE(int64_t(k.slotCount) * k.verticesPerBatch, TRN_FOLIAGE_VERTEX_LIMIT);
    }
    // The oversize plant: nothing requested, nothing cached, nothing drawn.
    const int live = gfxnull_LiveObjects(ghw_GetDevice());
    const uint32_t key = 0;
    trn_RequestFoliage(0, &key, 1);
    FoliageBatch b{};
    EXPECT_EQ(-1, trn_GetFoliageBatch(0, key, &b));
    EXPECT_EQ(live, gfxnull_LiveObjects(ghw_GetDevice()));
    EXPECT_EQ(baseline, live) << "no zero-size buffer was made";
}

TEST_F(Foliage, VictimIsTheOldestSlotNotWantedThisFrame) {
    Plant(spanModel(700));  // two slots
    ASSERT_EQ(2, trndraw_State.foliageKinds[0].slotCount);
    const uint32_t k[3] = {TileKey(0, 0), TileKey(16, 0), TileKey(32, 0)};
    FoliageBatch b{};
    trn_RequestFoliage(0, k, 3);
    EXPECT_EQ(0, trn_GetFoliageBatch(0, k[0], &b));
    EXPECT_EQ(0, trn_GetFoliageBatch(0, k[1], &b));
    EXPECT_EQ(-1, trn_GetFoliageBatch(0, k[2], &b)) << "both slots wanted: the third waits";
    trn_RequestFoliage(0, &k[1], 2);
    EXPECT_EQ(-1, trn_GetFoliageBatch(0, k[0], &b)) << "the slot no longer wanted goes";
    ASSERT_EQ(0, trn_GetFoliageBatch(0, k[2], &b));
    EXPECT_EQ(0, b.firstVertex);
    EXPECT_EQ(0, b.firstIndex);
    EXPECT_EQ(36 * 700, b.vertexCount);
    EXPECT_EQ(36 * 3, b.indexCount);
    ASSERT_EQ(0, trn_GetFoliageBatch(0, k[1], &b));
    EXPECT_EQ(700 * 36, b.firstVertex);
    EXPECT_EQ(3 * 36, b.firstIndex);
    // Bad requests change nothing.
    trn_RequestFoliage(4, k, 3);
    trn_RequestFoliage(-1, k, 3);
    trn_RequestFoliage(0, nullptr, 3);
    EXPECT_EQ(-1, trn_GetFoliageBatch(7, k[1], &b));
    EXPECT_EQ(0, trn_GetFoliageBatch(0, k[1], &b));
}

TEST(FoliageLight, FactorFromSunAndSky) {
    struct Case {
        uint32_t sun, sky, factor;
    } cases[] = {{0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, {0, 0x808080, 0x555555}, {0x646440, 0x404064, 0x595960}, {0, 0, 0}};
    for (const Case& c : cases) {
        trn_SetFoliageColours(c.sun, c.sky);
        EXPECT_EQ(c.factor, trn_FoliageLightFactor()) << std::hex << c.sun << " " << c.sky;
    }
}
