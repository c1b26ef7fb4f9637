// AI vehicle movement: the rotor holding a helicopter down until full speed, the gear, the client's
// glide toward the network goal, the rope's timing, a truck wrecked by a hard landing, the engine
// loops, the push-off between neighbours, the ride on a parent and the wakes' camera range.
#include <gtest/gtest.h>

#include "ai/aiveh_draw_link.h"
#include "aiveh_fixture.h"
#include "engine/sndtrig.h"
#include "engine/wsnd.h"
#include "terrain/env.h"
#include "world/cam.h"
#include "world/itemdef.h"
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
    // Without an "attach" point the rope hangs from the helicopter's centre; its end is about
    // 18.7 m below at full length, swaying by less than 0.05 m whatever the tick, and follows the
    // helicopter down.
    constexpr int32_t kHang = 28 * (2 * 65536 / 3);
    aiveh_StartRope(v, 1, 1, 0.0f);
    aiveh_UpdateRope(v);
    EXPECT_EQ(10 * 65536, b->ropeAttach[0]);
    EXPECT_NEAR(10 * 65536 - kHang, b->ropeBottom, 3224);
    v->pos[2] = 8 * 65536;
    aiveh_UpdateRope(v);
    EXPECT_EQ(8 * 65536, b->ropeAttach[0]);
    EXPECT_EQ(10 * 65536, b->ropeAttach[1]);
    EXPECT_NEAR(8 * 65536 - kHang, b->ropeBottom, 3224);
    aiveh_StartRope(v, 1, -1, 0.0f);
    aiveh_UpdateRope(v);
    EXPECT_NEAR(8 * 65536, b->ropeBottom, 3224);  // wound in: the end at the attach point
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

// A vehicle definition whose engine and attack loops are two one-layer sound sets.
struct AivehLoopWorld : AivehMoveTest {
    SndTrigLayer layer{};
    SndTrigSet engine{}, attack{};
    ItemDef def{};
    void SetUp() override {
        AivehMoveTest::SetUp();
        engine.layerCount = attack.layerCount = 1;
        engine.layers = attack.layers = &layer;
        def.category = ITEM_VEHICLE;
        def.soundloopSets[0] = &engine;
        def.soundloopSets[1] = &attack;
        wsnd_SetEnabled(1);
    }
    void TearDown() override {
        wsnd_Clear();
        wsnd_SetEnabled(0);
        AivehMoveTest::TearDown();
    }
};

TEST_F(AivehLoopWorld, EngineLoopsFollowTheSpeed) {
    struct Case {
        const char* what;
        bool boat, client;
        int32_t speed;  // the ground speed, or a boat's goal speed
        int32_t level;  // -1: no loop
        uint32_t rate;
    };
    const Case cases[] = {
        {"truck", false, false, 1000, 8000, 16000},
        {"fast truck", false, false, 9000, 0xFFFF, 0xFFFF},
        {"truck seen by a client", false, true, 1000, 0x4000, 0x8000},
        {"standing truck", false, false, 0, -1, 0},
        {"boat", true, false, 0x40, 0x8000, 0x8000},
        {"boat just below the top", true, false, 0x7F, 0xFE00, 0xFE00},
        {"fast boat", true, false, 0x80, 0xFFFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        aiveh_Reset();
        wsnd_Clear();
        wsnd_SetEnabled(1);
        netmode_Reset();
        server_SetHost(1);
        fixtures::AipFile f = aivehGround();
        if (c.boat) f.add("subtype", "BOAT");
        DCB* v = vehicle(0, c.boat ? "lb.aip" : "lt.aip", f);
        v->def = &def;
        AIVehicleBlock* b = v->vehicle_ai;
        if (c.client) {
            server_SetNetworked(1);
            server_SetHost(0);
            v->vel[0] = c.speed;
        }
        if (c.boat) b->goalSpeed = c.speed;
        else b->goalSpeed = b->groundSpeed = c.speed;
        if (c.boat) aiveh_BoatMove(v);
        else aiveh_GroundMove(v);
        const LoopEmitter* e = wsnd_FindLoop(v, 0);
        if (c.level < 0) {
            EXPECT_EQ(nullptr, e);
            continue;
        }
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(c.level, e->level);
        EXPECT_EQ(c.rate, e->rate);
    }
}

TEST_F(AivehLoopWorld, AHelicopterSoundsItsRotorAndItsAttack) {
    DCB* v = helo();
    v->def = &def;
    AIVehicleBlock* b = v->vehicle_ai;
    b->rotorAccel = 1;
    b->rotorSpeed = 42949671;  // one step short of audible
    aiveh_HeloMove(v);
    ASSERT_NE(nullptr, wsnd_FindLoop(v, 0));
    EXPECT_EQ(0xFFFF, wsnd_FindLoop(v, 0)->level);
    EXPECT_EQ(nullptr, wsnd_FindLoop(v, 1));
    b->attackSwitch = 1;
    aiveh_HeloMove(v);
    ASSERT_NE(nullptr, wsnd_FindLoop(v, 1));
    EXPECT_EQ(0xFFFF, wsnd_FindLoop(v, 1)->level);
    wsnd_Clear();
    wsnd_SetEnabled(1);
    b->rotorSpeed = 1000;  // spinning up, not yet heard
    b->attackSwitch = 0;
    aiveh_HeloMove(v);
    EXPECT_EQ(nullptr, wsnd_FindLoop(v, 0));
}

TEST_F(AivehLoopWorld, AirborneHelicoptersArePushedOffOtherVehiclesOnly) {
    struct Case {
        const char* what;
        int32_t category;
        bool rider;
        int32_t push;  // along x, 16.16
    };
    // Radii 5 m each, 2 m apart: a 32nd of the 8 m overlap, away from the other.
    const Case cases[] = {{"vehicle", ITEM_VEHICLE, false, -0x4000},
                          {"person", ITEM_PERSON, false, 0},
                          {"vehicle riding on it", ITEM_VEHICLE, true, 0}};
    ItemDef otherDef{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t x[2];
        for (int run = 0; run < 2; ++run) {
            aiveh_Reset();
            DCB* v = helo();
            v->def = &def;
            v->radius = 5 * 65536;
            v->pos[2] = 50 * 65536;
            v->vel[0] = 0x100;
            AIVehicleBlock* b = v->vehicle_ai;
            b->rotorSpeed = kAivehRotorFull;
            b->rotorAccel = 1;
            b->airborne = 1;
            b->floorCache = 10 * 65536;
            b->goal.altitude = v->pos[2];
            DCB* o = item(1, 2, 0, 50);
            otherDef.category = c.category;
            o->def = &otherDef;
            o->radius = 5 * 65536;
            if (c.rider) o->parent = v;
            DCB* near[1] = {o};
            v->neighbours = near;
            v->neighbour_count = run;  // the first run without the neighbour
            world_State.tickCount = 0;
            aiveh_HeloMove(v);
            x[run] = v->pos[0];
            v->neighbours = nullptr;
            v->neighbour_count = 0;
            o->parent = nullptr;
        }
        EXPECT_EQ(c.push, x[1] - x[0]);
    }
}

TEST_F(AivehLoopWorld, TrucksReachAWholeRadiusLengthwiseAndHalfSideways) {
    struct Case {
        const char* what;
        int32_t x, y;          // the other truck, metres
        int32_t pushX, pushY;  // 16.16
    };
    // Radii 4 m: nose to tail 3 m apart overlap by 4 + 4 - 3 m, side by side by 2 + 2 - 3 m; a 16th
    // of the overlap, away from the other.
    const Case cases[] = {{"ahead", 3, 0, -5 * 65536 / 16, 0}, {"beside", 0, 3, 0, -65536 / 16}, {"far", 0, 5, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t at[2][2];
        for (int run = 0; run < 2; ++run) {
            aiveh_Reset();
            DCB* v = vehicle(0, "pt.aip", aivehGround());
            v->def = &def;
            v->radius = 4 * 65536;
            v->vehicle_ai->goalSpeed = v->vehicle_ai->groundSpeed = 64;  // moving, barely
            DCB* o = item(1, c.x, c.y, 0);
            o->def = &def;
            o->radius = 4 * 65536;
            DCB* near[1] = {o};
            v->neighbours = near;
            v->neighbour_count = run;
            world_State.tickCount = 2;  // the push-off phase
            aiveh_GroundMove(v);
            at[run][0] = v->pos[0];
            at[run][1] = v->pos[1];
            v->neighbours = nullptr;
            v->neighbour_count = 0;
        }
        EXPECT_NEAR(c.pushX, at[1][0] - at[0][0], 8);
        EXPECT_NEAR(c.pushY, at[1][1] - at[0][1], 8);
    }
    world_State.tickCount = 0;
}

TEST_F(AivehMoveTest, AGroundVehicleRidesAndTurnsWithItsParent) {
    DCB* v = vehicle(0, "r.aip", aivehGround());
    DCB* deck = item(1, 100, 0, 0);
    deck->prev_pos[0] = deck->pos[0];
    deck->prev_pos[1] = deck->pos[1];
    deck->prev_pos[3] = 0;
    deck->pos[0] += 65536;    // the deck moved 1 m along x
    deck->yaw = 0x40000000;   // and turned a quarter
    v->pos[0] = 110 * 65536;  // 10 m ahead of the deck's old centre
    v->parent = deck;
    world_State.tickCount = 1;  // not a ground-sampling step
    aiveh_GroundMove(v);
    EXPECT_NEAR(101 * 65536, v->pos[0], 64);
    EXPECT_NEAR(10 * 65536, v->pos[1], 64);
    EXPECT_EQ(0x40000000, v->yaw);
    v->parent = nullptr;
    world_State.tickCount = 0;
}

TEST_F(AivehMoveTest, WakesStartOnlyWithinTheCameraRange) {
    setPoints({{"FX00", {1, 0, 0}}, {"fx00", {-1, 0, 0}}, {"FX01", {0, 1, 0}}});
    DCB* v = vehicle(0, "w.aip", aivehGround(), true);
    struct Case {
        int32_t camera;  // metres along x
        int32_t tick;
        int32_t started;
    };
    const Case cases[] = {{599, 0, 2}, {601, 0, 0}, {299, 1, 2}, {301, 1, 0}, {301, 4, 2}};
    const int32_t saved[3] = {cam_State.position[0], cam_State.position[1], cam_State.position[2]};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.camera << " m at tick " << c.tick);
        cam_State.position[0] = c.camera * 65536;
        cam_State.position[1] = cam_State.position[2] = 0;
        world_State.tickCount = c.tick;
        EXPECT_EQ(c.started, aiveh_SpawnAtUserPoints(v, v->model, "FX00", "Effect_snowmobilewake"));
    }
    EXPECT_EQ(0, aiveh_SpawnAtUserPoints(v, nullptr, "FX00", "Effect_snowmobilewake"));
    std::copy(saved, saved + 3, cam_State.position);
    world_State.tickCount = 0;
}

}  // namespace
