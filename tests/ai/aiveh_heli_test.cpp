// The helicopter states without combat: landing onto the floor, route flight, PRETTY and death.
#include <gtest/gtest.h>

#include "aiveh_fixture.h"
#include "world/world_state.h"

namespace {

using aivehtest::aivehHelo;

// Flat floor at 10 m in 16.16 for every vehicle and argument, so each height below reads as a
// distance from 10 * 65536.
int32_t heliTestFloor(DCB*, int32_t) { return 10 * 65536; }

struct AivehHeliTest : aivehtest::AivehWorld {
    DCB* helo(int32_t slot, int32_t state) {
        fixtures::AipFile f = aivehHelo();
        f.add("patrol_climb", "10").add("patrol_speed", "100");
        DCB* v = vehicle(slot, "helo" + std::to_string(slot) + ".aip", f);
        aiveh_State.floorProbe = heliTestFloor;
        // Both fields are set directly, so no change is pending and the state's enter code has not
        // run.
        v->vehicle_ai->state = v->vehicle_ai->nextState = state;
        return v;
    }
    // One decision step: the pump follows the think at once, so messages it posts without delay
    // take effect before the checks.
    void decide(DCB* v) {
        aiveh_HeloThink(v, 0, 0);
        aiveh_PumpMessages();
    }
};

TEST_F(AivehHeliTest, LandsFromThirtyMetresThenTurnsPretty) {
    DCB* v = helo(0, AIVEH_HELO_FOLLOWWP);
    AIVehicleBlock* b = v->vehicle_ai;
    v->pos[2] = 40 * 65536;  // 30 m above the floor
    b->nextState = AIVEH_HELO_LAND;
    aiveh_ChangeState(v);
    ASSERT_EQ(AIVEH_HELO_LAND, b->state);
    const int32_t halfClimb = b->params->helo.patrolClimb / 2;
    EXPECT_EQ(8, b->period);
    EXPECT_EQ(halfClimb, b->climbLimit);
    EXPECT_EQ(10 * 65536, b->goal.altitude);
    EXPECT_EQ(0, b->goalSpeed);
    struct Case {
        int32_t z;
        int32_t climb;
        int32_t state;
    };
    // One vehicle sinks through the rows in order. Half the patrol climb holds down to exactly 5 m
    // (0x50000) above the floor; one unit lower the limit becomes 2114. Only below the floor does
    // the state change.
    const Case cases[] = {{40 * 65536, halfClimb, AIVEH_HELO_LAND},
                          {10 * 65536 + 0x50000, halfClimb, AIVEH_HELO_LAND},
                          {10 * 65536 + 0x4FFFF, 2114, AIVEH_HELO_LAND},
                          {10 * 65536 + 1, 2114, AIVEH_HELO_LAND},
                          {10 * 65536 - 5, 0, AIVEH_HELO_PRETTY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        v->pos[2] = c.z;
        decide(v);
        EXPECT_EQ(c.climb, b->climbLimit);
        EXPECT_EQ(c.state, b->state);
    }
    EXPECT_EQ(10 * 65536, v->pos[2]);  // set onto the floor
    EXPECT_EQ(64, b->period);
    EXPECT_EQ(0, b->alert);
}

TEST_F(AivehHeliTest, LandingWellBelowTheFloorIsDeath) {
    DCB* v = helo(0, AIVEH_HELO_FOLLOWWP);
    // 0x4001 is one unit more than a quarter metre below the floor; the 5 units of the landing
    // test still count as a landing.
    v->pos[2] = 10 * 65536 - 0x4001;
    v->vehicle_ai->nextState = AIVEH_HELO_LAND;
    aiveh_ChangeState(v);
    aiveh_PumpMessages();
    EXPECT_EQ(AIVEH_HELO_DEAD, v->vehicle_ai->state);
}

TEST_F(AivehHeliTest, KilledInTheAirSpiralsDownThenDies) {
    DCB* v = helo(0, AIVEH_HELO_FOLLOWWP);
    AIVehicleBlock* b = v->vehicle_ai;
    v->pos[2] = 50 * 65536;
    v->yaw = 0x10000000;
    v->hit_points = 0;
    decide(v);
    ASSERT_EQ(AIVEH_HELO_DYING, b->state);
    EXPECT_EQ(1336, b->climbLimit);
    EXPECT_EQ(16, b->period);
    decide(v);
    // The sink limit grows by 1336 with each decision: 1336 on entry, 2672 now.
    EXPECT_EQ(2 * 1336, b->climbLimit);
    EXPECT_EQ(-1, b->goal.altitude);
    // The sum is 0x8FFFFFFF, almost half a turn on from the yaw; adding unsigned avoids signed
    // overflow.
    EXPECT_EQ(static_cast<int32_t>(0x10000000u + 0x7FFFFFFFu), b->goal.heading);
    EXPECT_EQ(b->patrolSpeed, b->goalSpeed);
    // No movement code runs here, so the test itself puts the wreck on the floor; the next
    // decision then ends the fall and stamps tick 9.
    v->pos[2] = 10 * 65536;
    world_State.tickCount = 9;
    decide(v);
    EXPECT_EQ(AIVEH_HELO_DEAD, b->state);
    EXPECT_EQ(128, b->period);
    EXPECT_EQ(9, v->death_tick);
    EXPECT_EQ(DCB_DESTROYED | DCB_SHOW_DEAD, v->flags & (DCB_DESTROYED | DCB_SHOW_DEAD));
}

TEST_F(AivehHeliTest, KilledOnTheGroundIsDeadAndPrettyReportsItsDeath) {
    DCB* v = helo(0, AIVEH_HELO_FOLLOWWP);
    v->pos[2] = 9 * 65536;
    v->hit_points = 0;
    decide(v);
    EXPECT_EQ(AIVEH_HELO_DEAD, v->vehicle_ai->state);
    DCB* w = helo(1, AIVEH_HELO_PRETTY);
    // 20 m above the floor, yet PRETTY goes straight to DEAD without the DYING spiral.
    w->pos[2] = 30 * 65536;
    w->hit_points = 0;
    decide(w);
    EXPECT_EQ(AIVEH_HELO_DEAD, w->vehicle_ai->state);
}

}  // namespace
