// User points placed in the world through the bones of a model's first level: their position,
// direction and full matrix, the bone chosen for out-of-range part numbers, and the placement's
// own answer when there is no model or point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/mathf.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "model_fixture.h"
#include "sample_models.h"

using namespace modeltest;

namespace {

constexpr int32_t ONE = 65536;

ModelPoint MakePoint(int32_t part, int32_t x, int32_t y, int32_t z, int32_t dx, int32_t dy, int32_t dz) {
    ModelPoint p{};
    p.pos[0] = x, p.pos[1] = y, p.pos[2] = z;
    p.dir[0] = dx, p.dir[1] = dy, p.dir[2] = dz;
    p.part = part;
    return p;
}

class ModelPoints : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModelState();
        const std::vector<uint8_t> bytes = fixtures::mdl_Write(fixtures::mdl_SampleBox(1.0f, "SAMPLEBOX.TGA"));
        node = NewNode("samplebox");
        ASSERT_EQ(0, model_ReadMemory(node.get(), bytes.data(), bytes.size()));
        ASSERT_NE(nullptr, node->renderModels[0]);
    }
    Node node;
};

TEST_F(ModelPoints, PositionAndDirectionFollowThePlacement) {
    const PosRecord at{10 * ONE, 20 * ONE, 30 * ONE, 0, 0, 0};
    const int32_t segments = node->renderModels[0]->segmentCount;
    // part numbers outside the first level's segments hang on bone 0
    for (int32_t part : {0, -1, segments, 1000}) {
        SCOPED_TRACE(part);
        const ModelPoint p = MakePoint(part, ONE, 2 * ONE, -3 * ONE, 0, ONE, 0);
        FixVec pos{}, dir{};
        ASSERT_TRUE(model_GetPointPos(&pos, &at, &dir, &p, node.get()));
        EXPECT_NEAR(11 * ONE, pos.x, 2);
        EXPECT_NEAR(22 * ONE, pos.y, 2);
        EXPECT_NEAR(27 * ONE, pos.z, 2);
        EXPECT_NEAR(0, dir.x, 2);
        EXPECT_NEAR(ONE, dir.y, 2);
        EXPECT_NEAR(0, dir.z, 2);
    }
}

TEST_F(ModelPoints, QuarterTurnSwingsThePointSideways) {
    math_InitSinTable();
    const PosRecord at{0, 0, 5 * ONE, int32_t(0x40000000), 0, 0};  // a quarter turn
    const ModelPoint p = MakePoint(0, 3 * ONE, 0, ONE, 0, 0, 0);
    FixVec pos{};
    ASSERT_TRUE(model_GetPointPos(&pos, &at, nullptr, &p, node.get()));
    EXPECT_NEAR(6 * ONE, pos.z, 2);
    EXPECT_NEAR(0, pos.x, 64) << "the forward offset turned sideways";
    EXPECT_NEAR(3.0 * ONE, std::abs(double(pos.y)), 64);
}

TEST_F(ModelPoints, MatrixLooksAlongTheDirectionFromThePoint) {
    const PosRecord at{10 * ONE, 0, 0, 0, 0, 0};
    const ModelPoint p = MakePoint(0, ONE, 0, 0, 0, 0, 2 * ONE);  // pointing up
    MatrixF m{};
    ASSERT_TRUE(model_GetPointMatrix(&m, &at, &p, node.get()));
    // renderer axes: X = -y, Y = z, Z = x (lengths / 65536)
    EXPECT_NEAR(0.0f, m.m[3][0], 1e-4f);
    EXPECT_NEAR(0.0f, m.m[3][1], 1e-4f);
    EXPECT_NEAR(11.0f, m.m[3][2], 1e-4f);
    EXPECT_EQ(1.0f, m.m[3][3]);
    // the third column is the direction, normalised
    EXPECT_NEAR(0.0f, m.m[0][2], 1e-5f);
    EXPECT_NEAR(1.0f, m.m[1][2], 1e-5f);
    EXPECT_NEAR(0.0f, m.m[2][2], 1e-5f);
}

TEST_F(ModelPoints, WithoutModelOrPointThePlacementAnswers) {
    const PosRecord at{7 * ONE, 8 * ONE, 9 * ONE, 0, 0, 0};
    const ModelPoint p = MakePoint(0, ONE, ONE, ONE, ONE, 0, 0);
    FixVec pos{}, dir{1, 2, 3};
    EXPECT_FALSE(model_GetPointPos(&pos, &at, &dir, &p, nullptr));
    EXPECT_EQ(7 * ONE, pos.x);
    EXPECT_EQ(9 * ONE, pos.z);
    EXPECT_EQ(2, dir.y) << "the direction is left alone";
    EXPECT_FALSE(model_GetPointPos(&pos, &at, nullptr, nullptr, node.get()));
    MatrixF m{}, placed{};
    EXPECT_FALSE(model_GetPointMatrix(&m, &at, nullptr, node.get()));
    math_ObjectMatrixF(&placed, &at);
    EXPECT_EQ(0, std::memcmp(&m, &placed, sizeof m));
}

}  // namespace
