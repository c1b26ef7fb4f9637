// Floor height, falling, bouncing and riding: the floor under a point, flags landing on terrain and
// on a vehicle, free flight, the bounce off the polygon actually hit, and following a parent.
#include <memory>

#include "box_model.h"
#include "units.h"
#include "world/fall.h"
#include "world/query.h"
#include "world_fixture.h"

using namespace worldtest;
using namespace fixtures;

namespace {

struct FallTest : WorldTest {
    // A crate: a solid box 2.0 wide and 1.0 high standing on the ground, with its top face and its
    // -x face as collision polygons (the top face first).
    std::unique_ptr<BoxModel> crate =
        std::make_unique<BoxModel>(std::vector<BoxVolume>{{VOL_SOLID, {-U, -U, -U / 2}, {U, U, U / 2}}}, 3);
    int32_t flagDef = 0;
    void SetUp() override {
        WorldTest::SetUp();
        BoxModel::partPitch = 0;
        ItemDef* flag = itemdef_Grow();
        flag->id = kFlagSide1;
        flag->category = ITEM_OBJECT;
        flagDef = itemdef_Count() - 1;
    }
};

TEST_F(FallTest, FloorIsTheHighestSurfaceUnderThePoint) {
    DCB* box = placeObject(&dcb_Arrays.items[0], kJeep, crate.get(), 0, 0, U / 2, 2 * U);
    dcb_Arrays.itemCount = 1;
    const struct {
        int32_t x, z, skipTerrain;
        int32_t height;
        DCB* on;
    } cases[] = {
        {0, 3 * U / 2, 0, U, box},  // above the crate's top (within its reach)
        {0, 3 * U / 2, 1, U, box},
        {5 * U, 3 * U / 2, 0, 0, nullptr},  // beside it: the terrain
        {5 * U, 3 * U / 2, 1, 3 * U / 2, nullptr},
        {0, 20 * U, 0, 0, nullptr},  // far above: out of its reach
    };
    for (const auto& c : cases) {
        const int32_t point[3] = {c.x, 0, c.z};
        DCB* on = reinterpret_cast<DCB*>(1);
        EXPECT_EQ(c.height, world_GetFloorHeight(point, nullptr, &on, c.skipTerrain)) << c.x << " " << c.z;
        EXPECT_EQ(c.on, on) << c.x << " " << c.z;
    }
    const int32_t point[3] = {0, 0, 3 * U / 2};
    EXPECT_EQ(0, world_GetFloorHeight(point, box, nullptr, 0));  // itself is ignored
}

TEST_F(FallTest, DroppedFlagLandsOnTerrainWithoutThinkAndRidesAVehicle) {
    const struct {
        bool onVehicle;
        int32_t floor;
    } cases[] = {{false, 0}, {true, U}};
    for (const auto& c : cases) {
        world_ClearAll();
        DCB* vehicle = nullptr;
        if (c.onVehicle) vehicle = placeObject(&dcb_Arrays.items[1], kJeep, crate.get(), 0, 0, U / 2, 2 * U);
        DCB* flag = placeObject(&dcb_Arrays.items[0], flagDef, nullptr, U / 4, 0, 2 * U, U / 2);
        dcb_Arrays.itemCount = 2;
        flag->think = think_Fall;
        int steps = 0;
        while (flag->think == think_Fall && steps < 100) {
            flag->think(flag);
            ++steps;
        }
        ASSERT_LT(steps, 100);
        EXPECT_EQ(c.floor, flag->pos[2]);
        EXPECT_EQ(vehicle, flag->parent);
        EXPECT_EQ(c.onVehicle ? think_RideParent : nullptr, flag->think);
        EXPECT_EQ(0, flag->vel[2]);
        if (vehicle) {
            // Riding: the flag moves with the vehicle.
            vehicle->prev_pos[0] = vehicle->pos[0];
            vehicle->pos[0] += 3 * U;
            flag->think(flag);
            EXPECT_EQ(U / 4 + 3 * U, flag->pos[0]);
        }
    }
}

TEST_F(FallTest, FreeFlightLosesVerticalSpeedAndAFraction) {
    DCB* o = placeObject(&dcb_Arrays.items[0], kBarrel, nullptr, 0, 0, 50 * U, U / 4);
    dcb_Arrays.itemCount = 1;
    o->think = think_Bounce;
    o->bounce_count = 16;
    o->vel[0] = 64 * 1000;
    o->vel[2] = 0;
    think_Bounce(o);
    EXPECT_EQ(64 * 1000, o->pos[0]);
    EXPECT_EQ(64 * 1000 - 1000, o->vel[0]);
    EXPECT_EQ(-334, o->vel[2]);
    EXPECT_EQ(16, o->bounce_count);
    // Shorter than 1/4096 unit per step: it does not move.
    o->vel[0] = 10;
    o->vel[2] = 0;
    const int32_t x = o->pos[0];
    think_Bounce(o);
    EXPECT_EQ(x, o->pos[0]);
    EXPECT_EQ(10, o->vel[0]);
}

TEST_F(FallTest, BounceReflectsOffThePolygonHitAndStopsShortOfIt) {
    // A wall decoration 2.0 ahead and a person 1.0 behind it: the nearer wall is hit, and its -x
    // face (the crate's third polygon, not the first, the top) turns the object back.
    DCB* wall = placeObject(&dcb_Arrays.decorations[0], kHut, crate.get(), 3 * U, 0, 5 * U, 2 * U);
    dcb_Arrays.decorationCount = 1;
    DCB* person = placeObject(&dcb_Arrays.people[0], kSoldier, crate.get(), 4 * U + U / 2, 0, 5 * U, 2 * U);
    dcb_Arrays.peopleCount = 1;
    (void)person;
    DCB* o = placeObject(&dcb_Arrays.items[0], kBarrel, nullptr, 0, 0, 5 * U, U / 4);
    dcb_Arrays.itemCount = 1;
    o->bounce_count = 16;
    o->vel[0] = 4 * U;
    think_Bounce(o);
    EXPECT_LT(o->pos[0], 2 * U);  // short of the wall's face at 2.0
    EXPECT_GT(o->pos[0], U + U / 2);
    EXPECT_EQ(5 * U, o->pos[2]);  // stopped where it met the wall: z keeps the full share
    // v - n (v . n) 1.37, then 0.9: about -0.333 of the speed, straight back.
    EXPECT_NEAR(-0.333 * 4 * U, o->vel[0], 0.01 * U);
    EXPECT_EQ(0, o->vel[1]);
    EXPECT_EQ(0, o->vel[2]);
    EXPECT_EQ(15, o->bounce_count);
    EXPECT_EQ(0, o->floor_word);
    (void)wall;

    // A model without polygons: turned back horizontally, once.
    crate->cm.partStore[0].polygonCount = 0;
    o->pos[0] = 0;
    o->vel[0] = 4 * U;
    o->vel[2] = 100;
    think_Bounce(o);
    EXPECT_EQ(-4 * U, o->vel[0]);
    EXPECT_EQ(100, o->vel[2]);
    EXPECT_EQ(1, o->floor_word);
    o->vel[0] = 4 * U;
    think_Bounce(o);
    EXPECT_EQ(4 * U, o->vel[0]);
}

TEST_F(FallTest, FollowerKeepsItsPlaceAsTheParentMovesAndTurns) {
    DCB* parent = placeObject(&dcb_Arrays.items[1], kJeep, nullptr, 10 * U, 0, 0, 2 * U);
    DCB* o = placeObject(&dcb_Arrays.items[0], kBarrel, nullptr, 12 * U, 0, U, U / 4);
    o->parent = parent;
    // The parent turns a quarter about its position: the offset (2, 0) becomes (0, 2).
    std::memcpy(parent->prev_pos, parent->pos, sizeof parent->pos);
    parent->yaw = static_cast<int32_t>(kQuarterTurn);
    think_FollowParent(o);
    EXPECT_NEAR(10 * U, o->pos[0], 256);
    EXPECT_NEAR(2 * U, o->pos[1], 256);
    EXPECT_NEAR(U, o->pos[2], 256);
    EXPECT_EQ(static_cast<int32_t>(kQuarterTurn), o->yaw);
    EXPECT_TRUE(o->flags & DCB_STATIC_MATRIX);
    EXPECT_EQ(o->pos[0], o->matrix.m[0][3]);
    // Then it moves by (1, -1, 0.5) without turning.
    parent->prev_pos[3] = parent->yaw;
    parent->pos[0] += U;
    parent->pos[1] -= U;
    parent->pos[2] += U / 2;
    const int32_t before[3] = {o->pos[0], o->pos[1], o->pos[2]};
    think_FollowParent(o);
    EXPECT_EQ(before[0] + U, o->pos[0]);
    EXPECT_EQ(before[1] - U, o->pos[1]);
    EXPECT_EQ(before[2] + U / 2, o->pos[2]);
}

}  // namespace
