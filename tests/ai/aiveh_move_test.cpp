// AI vehicle movement: the rotor holding a helicopter down until full speed, the gear, the client's
// glide toward the network goal, the rope's timing, and a truck wrecked by a hard landing.
#include <gtest/gtest.h>

#include "ai/aiveh_draw_link.h"
#include "aiveh_fixture.h"
#include "terrain/env.h"
#include "world/world_state.h"

namespace {

using aivehtest::aivehGround;
using aivehtest::aivehHelo;

int32_t moveTestFloor(DCB*, int32_t) { return 10 * 65536; }

struct AivehMoveTest : aivehtest::AivehWorld {
    DCB* helo() {
        fixtures::AipFile f = aivehHelo();
        f.add("turn_rate", "90").add("combat_climb", "8");
        DCB* v = vehicle(0, "m.aip", f);
        aiveh_State.floorProbe = moveTestFloor;
        v->pos[2] = 10 * 65536;
        return v;
    }
};

TEST_F(AivehMoveTest, TheRotorHoldsTheHelicopterDownUntilFullSpeed) {
    DCB* v = helo();
    AIVehicleBlock* b = v->vehicle_ai;
    b->goal.altitude = 60 * 65536;  // a climb goal from the start
    b->climbLimit = 0x4000;
    int32_t steps = 0;
    while (b->rotorSpeed < kAivehRotorFull && steps < 2000) {
        EXPECT_EQ(10 * 65536, v->pos[2]) << steps;
        aiveh_HeloMove(v);
        ++steps;
    }
    ASSERT_EQ(kAivehRotorFull, b->rotorSpeed);
    EXPECT_TRUE(b->rotorAccel == 186413 || b->rotorAccel == 163110 || b->rotorAccel == 139809);
    EXPECT_EQ(static_cast<int32_t>((kAivehRotorFull + b->rotorAccel - 1) / b->rotorAccel), steps);
    for (int i = 0; i < 200; ++i) aiveh_HeloMove(v);
    EXPECT_GT(v->pos[2], 20 * 65536);  // it lifts once the rotor is at full speed
    EXPECT_EQ(0xFFFF, b->gear);
    EXPECT_EQ(1, b->airborne);
    // Set down on its floor, the gear comes down within 42 steps; in the stop state the rotor winds down.
    b->state = b->nextState = AIVEH_HELO_PRETTY;
    v->pos[2] = 10 * 65536;
    v->vel[2] = 0;
    for (int i = 0; i < 42; ++i) aiveh_HeloMove(v);
    EXPECT_EQ(0, b->gear);
    EXPECT_EQ(kAivehRotorFull - 42u * 46603u, b->rotorSpeed);
}

TEST_F(AivehMoveTest, AClientClosesASixteenthOfTheGapEachStep) {
    DCB* v = helo();
    AIVehicleBlock* b = v->vehicle_ai;
    server_SetNetworked(1);
    server_SetHost(0);
    b->netGoal[0] = v->pos[0] + 0x100000;
    b->netGoal[1] = v->pos[1];
    b->netGoal[2] = v->pos[2];
    b->netGoal[3] = 0x10000000;
    b->pendingAim[3] = 0x01000000;
    aiveh_HeloMove(v);
    EXPECT_EQ(0xF0000, b->netGoal[0] - v->pos[0]);
    EXPECT_EQ(0x01000000, v->yaw);
    EXPECT_EQ(0x00100000, b->aim[3]);
    // Dead reckoning: the goal moves on with the velocity.
    v->vel[0] = 0x1000;
    const int32_t goal = b->netGoal[0];
    aiveh_HeloMove(v);
    EXPECT_EQ(goal + 0x1000, b->netGoal[0]);
    // A wreck stays where it is.
    v->flags |= DCB_DESTROYED;
    const int32_t x = v->pos[0];
    aiveh_HeloMove(v);
    EXPECT_EQ(x, v->pos[0]);
}

TEST_F(AivehMoveTest, RopesRunOutOnTimeAndAtOnceWithoutADuration) {
    DCB* v = helo();
    AIVehicleBlock* b = v->vehicle_ai;
    aiveh_StartRope(v, 1, 1, 2.0f);
    int32_t steps = 0;
    while (b->ropeDir[0] != 0 && steps < 1000) {
        aiveh_UpdateRope(v);
        ++steps;
    }
    EXPECT_NEAR(125, steps, 1);
    EXPECT_EQ(65536, b->ropeExtent[0]);
    aiveh_StartRope(v, 1, -1, 0.0f);  // no duration: in at once
    EXPECT_EQ(0, b->ropeExtent[0]);
    EXPECT_EQ(0, b->ropeDir[0]);
    aiveh_StartRope(v, 2, 1, -1.0f);
    EXPECT_EQ(65536, b->ropeExtent[1]);
    aiveh_StartRope(v, 3, 1, 1.0f);  // no third rope
    EXPECT_EQ(0, b->ropeDir[0]);
    EXPECT_EQ(0xFFFF, aiveh_RopeExtension(v, 2));
}

TEST_F(AivehMoveTest, ATruckLandingTooFastIsWrecked) {
    struct Case {
        int32_t fall;
        int32_t state;
    };
    const Case cases[] = {{-8000, AIVEH_GROUND_DEAD}, {-2000, AIVEH_GROUND_FOLLOWWP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fall);
        aiveh_Reset();
        DCB* v = vehicle(0, "t.aip", aivehGround());
        AIVehicleBlock* b = v->vehicle_ai;
        v->mission_id = 0;
        world_State.tickCount = 0;  // a ground-sampling step
        v->pos[2] = -0x4000;        // just into the empty terrain
        v->vel[2] = c.fall;
        aiveh_GroundMove(v);
        aiveh_PumpMessages();
        aiveh_GroundThink(v, 0, 0);
        EXPECT_EQ(c.state, b->state);
    }
}

TEST_F(AivehMoveTest, ABoatStandingOnTheWaterBobsWithTheFrameCounter) {
    fixtures::AipFile f = aivehGround();
    f.add("subtype", "BOAT");
    DCB* v = vehicle(0, "b.aip", f);
    AIVehicleBlock* b = v->vehicle_ai;
    const int32_t water = env_State.waterHeight;
    env_State.waterHeight = 5 * 65536;  // over the empty terrain
    b->goalSpeed = 0;
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (int32_t t = 0; t < 300; t += 7) {
        world_State.tickCount = t;
        aiveh_BoatMove(v);
        lo = std::min(lo, v->pos[2]);
        hi = std::max(hi, v->pos[2]);
        EXPECT_EQ(0, v->pos[0]);  // it stays where it is
    }
    EXPECT_GE(lo, 5 * 65536 - 1024 - 1224);
    EXPECT_LE(hi, 5 * 65536 - 1024 + 1224);
    EXPECT_GT(hi - lo, 1224);  // it does bob
    env_State.waterHeight = water;
    world_State.tickCount = 0;
}

TEST_F(AivehMoveTest, APlaneNoseBelowTheHorizonLevelsOutRatherThanJumpingUp) {
    fixtures::AipFile f = aivehHelo();
    f.add("subtype", "PLANE").add("turn_rate", "30").add("combat_climb", "8");
    DCB* v = vehicle(0, "p.aip", f);
    AIVehicleBlock* b = v->vehicle_ai;
    aiveh_State.floorProbe = moveTestFloor;
    v->pos[2] = 100 * 65536;
    b->goal.altitude = 100 * 65536;
    b->climbLimit = 0x8000;
    struct Case {
        int32_t pitch, fall;
        int32_t below;  // the pitch after one step stays at most this
    };
    const Case cases[] = {{-0x10000000, 0, 1}, {0, -0x8000, 994205}, {0x20000000, -0x8000, 298261600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        v->pitch = c.pitch;
        v->vel[2] = c.fall;
        aiveh_PlaneMove(v);
        EXPECT_GE(v->pitch, 0);
        EXPECT_LE(v->pitch, c.below);
    }
}

TEST_F(AivehMoveTest, SetupRestsTheTurretAndEntersTheStartState) {
    fixtures::AipFile f = aivehGround();
    f.add("default_state", "GROUND_FORMATION")
        .add("alert", "YELLOW")
        .add("primary_flags", "WEAPON_TURRET")
        .add("primary_facing", "90");
    ASSERT_TRUE(fixtures::writeAip("setupv.aip", f));
    DCB* v = item(0, 7, 8, 9);
    dcb_AttachPersonExt(v);
    std::snprintf(v->person_ext->ai_name, sizeof v->person_ext->ai_name, "%s", "setupv");
    aiveh_GroundInit(v);
    AIVehicleBlock* b = v->vehicle_ai;
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(AIVEH_GROUND_FORMATION, b->state);
    EXPECT_EQ(0, b->alert);  // the state's enter ran: calm
    EXPECT_EQ(16, b->period);
    EXPECT_EQ(static_cast<int32_t>(b->params->weapons[0].facing), b->aim[3]);
    EXPECT_EQ(b->aim[3], b->pendingAim[3]);
    EXPECT_EQ(7 * 65536, v->prev_pos[0]);
}

}  // namespace
