// The claymore's trip test: side rule, radius, cone, and vehicles only while moving.
#include "world/trip.h"

#include <gtest/gtest.h>

#include "round_fixture.h"

namespace {

using roundtest::RoundTest;

struct TripTest : RoundTest {
    ModelNode body{};
    DCB* charge = nullptr;
    void SetUp() override {
        RoundTest::SetUp();
        charge = &dcb_Arrays.items[0];
        charge->def_index = roundtest::kItemTracer;
        charge->def = itemdef_Get(roundtest::kItemTracer);
        charge->side = 1;
        charge->yaw = 0;  // watching along +x
        dcb_Arrays.itemCount = 1;
    }
};

TEST_F(TripTest, PeopleInTheConeOnAnotherSide) {
    const struct {
        int32_t x, y;
        uint8_t side;
        uint32_t options;
        int32_t tripped;
    } cases[] = {
        {4, 0, 2, 0x8000, 1},   // in front, enemy
        {4, 3, 2, 0x8000, 1},   // 37 degrees off: inside the 40 degree half-slice
        {4, 4, 2, 0x8000, 0},   // 45 degrees off
        {-4, 0, 2, 0x8000, 0},  // behind
        {9, 0, 2, 0x8000, 0},   // beyond the radius
        {4, 0, 1, 0x8000, 0},   // own side while friendly fire is off
        {4, 0, 1, 0, 1},        // own side counts without the option
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " side " << int(c.side));
        gameinfo_State.mpattrib = c.options;
        DCB* p = person(0, c.x, c.y, 0, c.side);
        p->model = &body;
        p->flags = 0;
        EXPECT_EQ(c.tripped, dcb_TripTest(charge, 8 * U, 40 * 11930464));
        p->flags |= DCB_HELD;  // carried people never trip it
        EXPECT_EQ(0, dcb_TripTest(charge, 8 * U, 40 * 11930464));
    }
}

TEST_F(TripTest, AVehicleOnlyWhileMoving) {
    gameinfo_State.mpattrib = 0x8000;
    DCB* jeep = &dcb_Arrays.items[1];
    ItemDef* vehicle = itemdef_Get(roundtest::kItemUnused);
    vehicle->category = 1;
    jeep->def_index = roundtest::kItemSoldier;  // in use; its definition is the vehicle above
    jeep->def = vehicle;
    jeep->model = &body;
    jeep->side = 2;
    jeep->pos[0] = 5 * U;
    dcb_Arrays.itemCount = 2;
    EXPECT_EQ(0, dcb_TripTest(charge, 8 * U, 40 * 11930464));
    jeep->vel[0] = 6553;
    EXPECT_EQ(1, dcb_TripTest(charge, 8 * U, 40 * 11930464));
    jeep->flags |= DCB_DESTROYED;
    EXPECT_EQ(0, dcb_TripTest(charge, 8 * U, 40 * 11930464));
}

}  // namespace
