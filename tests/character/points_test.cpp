// User points of a model through its part matrices, and the sight points along a view.
#include <gtest/gtest.h>

#include <cstring>

#include "character/organic_points.h"
#include "model_seed.h"
#include "world/dcb.h"

namespace {

// Part 1 is turned a quarter about z and lifted 2.0; part 0 is the identity.
FixMatrix* partMatrices(void*, DCB*, int32_t) {
    // Static storage keeps the returned pointer valid after the call; both matrices are rewritten
    // each time.
    static FixMatrix parts[2];
    parts[0] = FixMatrix{{{1 << 22, 0, 0, 0}, {0, 1 << 22, 0, 0}, {0, 0, 1 << 22, 0}, {0, 0, 0, 1 << 22}}};
    // Rotation entries count 1 << 22 as one, but the last column is 16.16. This row set takes (x,
    // y, z) to (-y, x, z + 2), so (1, 0, 0) lands on (0, 1, 2).
    parts[1] = FixMatrix{{{0, -(1 << 22), 0, 0}, {1 << 22, 0, 0, 0}, {0, 0, 1 << 22, 2 << 16}, {0, 0, 0, 1 << 22}}};
    return parts;
}

struct PointsTest : ::testing::Test {
    DCB person{};
    void SetUp() override {
        math_InitSinTable();
        model_SeedClear();
        ModelSeed m{};
        std::strcpy(m.name, "PTMODEL");
        m.pointCount = 2;
        // Position, then direction, then the part whose matrix carries the point: 0 here, 1 for
        // the camera.
        m.points[0] = {{1 << 16, 0, 0}, {1 << 16, 1 << 16, 0}, 0, 0, "muzzle"};
        m.points[1] = {{1 << 16, 0, 0}, {1 << 16, 0, 0}, 1, 0, "camera"};
        model_SeedAdd(m);
        int32_t now = 0;
        person.model = model_Load("PTMODEL", &now);
        ASSERT_NE(nullptr, person.model);
        // Off the origin, so a fallback to the object's place (x = 5) can't be mistaken for a
        // point at x = 1.
        person.pos[0] = 5 << 16;
    }
    void TearDown() override { model_SeedClear(); }
};

TEST_F(PointsTest, UserPointsByNameThroughThePartMatrices) {
    FixVec at{};
    int32_t heading = 0;
    // Succeeds before a matrices function is set, since no output is asked for; letter case
    // doesn't matter.
    EXPECT_EQ(1, organic_GetUserPoint(&person, "MUZZLE", nullptr, nullptr));  // the name alone
    EXPECT_EQ(0, organic_GetUserPoint(&person, "nothing", nullptr, nullptr));
    EXPECT_EQ(0, organic_GetUserPoint(&person, "muzzle", &at, nullptr));  // no matrices function
    EXPECT_EQ(5 << 16, at.x);                                             // the object's position
    model_SetMatricesFn(person.model, partMatrices);
    ASSERT_EQ(1, organic_GetUserPoint(&person, "Muzzle", &at, &heading));
    EXPECT_EQ(0x20000000, heading);  // direction (1, 1, 0)
    // 1 and not 6: the part matrices alone place the point, and person.pos isn't added on top.
    EXPECT_EQ(1 << 16, at.x);
    ASSERT_EQ(1, organic_GetUserPoint(&person, "camera", &at, &heading));
    EXPECT_NEAR(1 << 16, at.y, 2);
    EXPECT_EQ(2 << 16, at.z);
    // The part's quarter turn swings direction (1, 0, 0) to (0, 1, 0).
    EXPECT_NEAR(0x40000000, heading, 2);
    EXPECT_EQ(0, organic_GetUserPoint(nullptr, "camera", &at, nullptr));
}

TEST_F(PointsTest, FarSightLooksSevenHundredFiftyAhead) {
    person.body_box[2] = 1 << 16;
    const PosRecord* p = organic_GetFarSightPoint(&person, 1);
    // 750 ahead along +x from the person's x of 5; the 64 allows about 0.001 of a unit for sine
    // table rounding.
    EXPECT_NEAR((750 + 5) << 16, p->x, 64);
    EXPECT_NEAR(0, p->y, 64);
    EXPECT_EQ(1 << 16, p->z);
    person.yaw = 0x40000000;  // a quarter turn: along +y
    p = organic_GetSightPoint(&person, 1, 10 << 16);
    // Facing +y, the 10 units go wholly into y and x stays at the person's 5.
    EXPECT_NEAR(5 << 16, p->x, 64);
    EXPECT_NEAR(10 << 16, p->y, 64);
}

}  // namespace
