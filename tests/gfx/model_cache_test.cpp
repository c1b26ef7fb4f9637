// The model cache: names normalised and matched once, the one-load switches, the checksums and
// the named-point lookup, over models read from writer bytes through the reader seam.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "gfx/model_cache.h"
#include "model_fixture.h"

using namespace modeltest;

namespace {

// Global because the reader is a plain function without a context argument; SetUp empties it for
// each test.
std::vector<std::string> gReads;  // the file names the reader was asked for

// Stands in for the file reader. The name is logged before the outcome is known, so failed reads
// count as well. Any name without MISSING yields the same sample model, which is why the checksums
// of different models start out equal.
int32_t boxReader(ModelNode* node, const char* file) {
    gReads.push_back(file);
    if (std::string(file).find("MISSING") != std::string::npos) return -1;
    static const std::vector<uint8_t> bytes = fixtures::mdl_Write(fixtures::mdl_SampleRich());
    return model_ReadMemory(node, bytes.data(), bytes.size());
}

class ModelCache : public ::testing::Test {
protected:
    void SetUp() override {
        // State is reset before the reader goes in, so each test begins with an empty list and
        // boxReader in place.
        ResetModelState();
        gReads.clear();
        model_SetReader(boxReader);
    }
    void TearDown() override {
        model_FreeAll();
        model_SetReader(nullptr);
        // Load options wait for the next successful load, so a test that sets them without one
        // would otherwise pass them on to the next test.
        model_SetLoadOptions(0, 0);
    }
};

TEST_F(ModelCache, NamesAreNormalisedAndMatchedWithoutCase) {
    struct Case {
        const char* first;
        const char* second;
        const char* file;
    };
    // The name is cut at its first dot, not its last: tank.old.mdl becomes tank and matches
    // Tank.3DI. The file asked for keeps the case of the first spelling and gets the extension
    // .3DI.
    const Case cases[] = {
        {"tank.3di", "TANK", "tank.3DI"},
        {"tank.old.mdl", "Tank.3DI", "tank.3DI"},
        {"hut", "hut.x", "hut.3DI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // The cases share base names, so without emptying the cache the second one would find the
        // first one's tank and read nothing.
        model_FreeAll();
        gReads.clear();
        int32_t fresh = -1;
        ModelNode* a = model_Load(c.first, &fresh);
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(1, fresh);
        ModelNode* b = model_Load(c.second, &fresh);
        EXPECT_EQ(a, b);
        EXPECT_EQ(0, fresh);
        EXPECT_EQ(1, model_State.listCount);
        // One read for two loads: the second spelling has to be answered from the list.
        ASSERT_EQ(1u, gReads.size());
        EXPECT_EQ(c.file, gReads[0]);
    }
}

// A name longer than a node keeps is looked up in its stored (cut) form, so it is read once.
TEST_F(ModelCache, LongNameLoadsOnce) {
    const std::string longName(200, 'q');
    int32_t fresh = 0;
    ModelNode* a = model_Load(longName.c_str(), &fresh);
    ASSERT_NE(nullptr, a);
    // A node keeps 31 characters. If the second lookup compared all 200 characters with those 31,
    // it would miss and load the model again.
    EXPECT_EQ(31u, std::string(a->name).size());
    EXPECT_EQ(a, model_Load(longName.c_str(), &fresh));
    EXPECT_EQ(0, fresh);
    EXPECT_EQ(1, model_State.listCount);
    EXPECT_EQ(1u, gReads.size());
    EXPECT_LE(gReads[0].size(), 127u);
}

TEST_F(ModelCache, FailedLoadLeavesNoNode) {
    // Starts at 1 so that the 0 checked below must have been written by the failed load.
    int32_t fresh = 1;
    EXPECT_EQ(nullptr, model_Load("MISSING", &fresh));
    EXPECT_EQ(0, fresh);
    EXPECT_EQ(nullptr, model_State.list);
    EXPECT_EQ(0, model_State.listCount);
    // An empty or null name gives no model, and the fresh pointer may be null.
    EXPECT_EQ(nullptr, model_Load("", nullptr));
    EXPECT_EQ(nullptr, model_Load(nullptr, nullptr));
}

TEST_F(ModelCache, LoadSwitchesApplyToOneLoad) {
    // The first value is stored as blendOr and the second inverted as blendAnd: 0x30000F becomes
    // 0xFFCFFFF0, a mask that takes those bits away.
    model_SetLoadOptions(0x300000, 0x30000F);
    model_SetPlaceholderClamp(1);
    // The value set reads back inverted, here ~1, which is -2, and returns to 1 after a load.
    EXPECT_EQ(~1, model_PlaceholderClamp());
    ModelNode* a = model_Load("a", nullptr);
    ModelNode* b = model_Load("b", nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(0x300000u, a->blendOr);
    EXPECT_EQ(~0x30000Fu, a->blendAnd);
    // The second model gets the neutral pair, OR with 0 and AND with all ones, because the first
    // load used the switches up.
    EXPECT_EQ(0u, b->blendOr);
    EXPECT_EQ(0xFFFFFFFFu, b->blendAnd);
    EXPECT_EQ(1, model_PlaceholderClamp());
    // A failed load keeps the switches for the next one.
    model_SetLoadOptions(0x40000, 0);
    EXPECT_EQ(nullptr, model_Load("MISSING", nullptr));
    EXPECT_EQ(0x40000u, model_Load("c", nullptr)->blendOr);

    // Just levels 1 and 2 give a flag. Level 0 follows level 1, so a flag left standing would
    // show; 3 and -1 are out of range and give 0.
    const std::pair<int32_t, uint32_t> detail[] = {{2, 0x20000}, {1, 0x10000}, {0, 0}, {3, 0}, {-1, 0}};
    for (auto [level, flags] : detail) {
        model_SetTextureDetail(level);
        EXPECT_EQ(flags, model_TextureFlags()) << level;
    }
}

TEST_F(ModelCache, ChecksumsLeaveOutMarkedModelsInListOrder) {
    const uint32_t* sums = nullptr;
    int32_t count = -1;
    // Both output pointers may be null, even before any array has been built.
    model_GetChecksums(nullptr, nullptr);
    ModelNode* a = model_Load("a", nullptr);
    ModelNode* b = model_Load("b", nullptr);
    ModelNode* c = model_Load("c", nullptr);
    ASSERT_TRUE(a && b && c);
    // The models come from the same bytes, so their vertex checksums are set by hand to tell them
    // apart.
    a->checksumVertices = 1, b->checksumVertices = 2, c->checksumVertices = 3;
    // An array entry is the 32-bit sum of four checksums. The other three are equal for all the
    // models here, so each entry is the hand-set number plus rest.
    const uint32_t rest = uint32_t(a->checksumTextures) + uint32_t(a->checksumCollision) + uint32_t(a->checksumRender);
    model_BuildChecksums();
    model_GetChecksums(&sums, &count);
    ASSERT_EQ(3, count);
    EXPECT_EQ(3 + rest, sums[0]);  // newest first
    EXPECT_EQ(1 + rest, sums[2]);
    // Marking does not change an array already built; the rebuild is what drops b and moves a from
    // index 2 up to index 1.
    model_MarkNoChecksum(b);
    model_BuildChecksums();
    model_GetChecksums(&sums, &count);
    ASSERT_EQ(2, count);
    EXPECT_EQ(3 + rest, sums[0]);
    EXPECT_EQ(1 + rest, sums[1]);
    // Freeing the models frees the array too, so a pointer fetched earlier must not be used after
    // this.
    model_FreeAll();
    model_GetChecksums(&sums, &count);
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, sums);
}

// Two ends that load the same models in other orders (a client takes a server's objects as they
// stream in) build the same array by name: one entry a model not excluded, in name order without
// regard to case; freeing it keeps the models.
TEST_F(ModelCache, ChecksumsByNameDoNotDependOnTheLoadOrder) {
    // The same four names in another order and another case; tree is the one left out.
    const char* const orders[][4] = {{"Tank", "hut", "Flag", "tree"}, {"tree", "flag", "HUT", "tank"}};
    std::vector<uint32_t> arrays[2];
    for (int o = 0; o < 2; ++o) {
        model_FreeAll();
        for (const char* name : orders[o]) {
            ModelNode* m = model_Load(name, nullptr);
            ASSERT_NE(nullptr, m);
            std::string lower = name;
            for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
            // The number depends on the name and not on the load position, and it rises in name
            // order, so a correctly sorted array reads 1, 2, 3 plus rest.
            m->checksumVertices = lower == "flag" ? 1 : lower == "hut" ? 2 : lower == "tank" ? 3 : 4;
            if (lower == "tree") model_MarkNoChecksum(m);  // foliage
        }
        model_BuildChecksumsByName();
        const uint32_t* sums = nullptr;
        int32_t count = 0;
        model_GetChecksums(&sums, &count);
        ASSERT_EQ(3, count) << o;
        arrays[o].assign(sums, sums + count);
        // hut is already cached, so this fetches a node without adding one, and the list still
        // counts 4 below.
        const ModelNode* any = model_Load("hut", nullptr);
        const uint32_t rest =
            uint32_t(any->checksumTextures) + uint32_t(any->checksumCollision) + uint32_t(any->checksumRender);
        EXPECT_EQ((std::vector<uint32_t>{1 + rest, 2 + rest, 3 + rest}), arrays[o]) << o;
        model_FreeChecksums();
        model_GetChecksums(&sums, &count);
        EXPECT_EQ(0, count);
        EXPECT_EQ(nullptr, sums);
        EXPECT_EQ(4, model_State.listCount);
    }
    EXPECT_EQ(arrays[0], arrays[1]);
}

TEST_F(ModelCache, PointsAndAccessors) {
    ModelNode* m = model_Load("rich", nullptr);
    ASSERT_NE(nullptr, m);
    ASSERT_GT(m->pointCount, 0);
    const ModelPoint* first = reinterpret_cast<const ModelPoint*>(m->points);
    // The name field has 16 bytes and may fill them without a terminator, so the length is bounded
    // by hand.
    std::string lower(first->name, strnlen(first->name, 16));
    // The cast to unsigned char keeps tolower defined for characters above 127. Searching with the
    // lowered name shows that the lookup ignores case.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(first, model_FindPoint(m, lower.c_str()));
    // Point numbers start at 1, so pointCount itself is still valid and pointCount + 1 is the
    // first number to give null.
    EXPECT_EQ(1, model_PointNumber(m, first));
    EXPECT_EQ(first, model_GetPoint(m, 1));
    EXPECT_EQ(nullptr, model_GetPoint(m, m->pointCount + 1));
    EXPECT_EQ(nullptr, model_FindPoint(m, ""));
    EXPECT_EQ(nullptr, model_FindPoint(nullptr, "x"));
    EXPECT_EQ(nullptr, model_FindPoint(m, "NO SUCH POINT"));
    // The header stores the radius as 16.16 fixed point: a stored 0x18000 would come out as 1.5.
    EXPECT_EQ(float(get_i32le(m->header.bytes + 96)) / 65536.0f, model_GetRadius(m));
    EXPECT_EQ(m->renderModelCount, model_LevelCount(m));
    EXPECT_EQ(get_u32le(m->header.bytes + 64), model_LevelTag(m, 0));
    // A level index outside the range gives 0 instead of reading further into the header.
    EXPECT_EQ(0u, model_LevelTag(m, 4));
}

}  // namespace
