// The ground-vehicle states: death by speed, combat steering without and with a target, the evasive
// turn, the rolling death with its carried guns, boats holding the water and the final state.
#include <gtest/gtest.h>

#include "aiveh_fixture.h"
#include "terrain/env.h"
#include "world/world_state.h"

namespace {

using aivehtest::aivehGround;

// The full 32-bit range is one turn, so this is 90 degrees. It is unsigned so that adding it to a
// heading wraps instead of overflowing a signed integer.
constexpr uint32_t kGroundTestQuarter = 0x40000000u;

// The tests either call an enter or update function directly, which shows only the nextState it
// asks for, or go through think and the message pump, which carries the state change out.
struct AivehGroundTest : aivehtest::AivehWorld {
    // A truck in item slot `slot`, in `state`, with a 90 km/h combat speed and a 90-degree turn rate.
    DCB* truck(int32_t slot, int32_t state, const char* extraKey = nullptr, const char* extraValue = nullptr) {
        fixtures::AipFile f = aivehGround();
        f.add("patrol_speed", "36").add("combat_speed", "90").add("turn_rate", "90");
        if (extraKey) f.add(extraKey, extraValue);
        // The slot number in the name gives each truck of a test its own parameter file, so a
        // second truck with other keys does not overwrite the first one's.
        DCB* v = vehicle(slot, "truck" + std::to_string(slot) + ".aip", f);
        // Both fields are written directly, without a state change, so the enter handler has to be
        // called by hand below for the block to be set up as that state expects.
        v->vehicle_ai->state = v->vehicle_ai->nextState = state;
        aiveh_GetStateHandlers(state).enter(v);
        return v;
    }
    // One decision (event 0) and one pump of the messages it posted.
    void decide(DCB* v) {
        aiveh_GroundThink(v, 0, 0);
        aiveh_PumpMessages();
    }
};

TEST_F(AivehGroundTest, KilledMovingRollsToAStopThenDies) {
    DCB* v = truck(0, AIVEH_GROUND_COMBAT);
    // 2000 is above the stop limit of 1056, so the killed truck has to pass through DYING first.
    v->vel[0] = 2000;
    v->hit_points = 0;
    decide(v);
    AIVehicleBlock* b = v->vehicle_ai;
    EXPECT_EQ(AIVEH_GROUND_DYING, b->state);
    EXPECT_EQ(16, b->period);
    EXPECT_EQ(2, b->alert);
    // Values other than zero, so that the zeros checked after the next decision prove that DYING
    // clears the speed and the pitch.
    b->goalSpeed = 500;
    b->goal.pitch = 7;
    decide(v);  // still rolling
    EXPECT_EQ(AIVEH_GROUND_DYING, b->state);
    EXPECT_EQ(0, b->goalSpeed);
    EXPECT_EQ(0, b->goal.pitch);
    v->vel[0] = 1056;  // at most 1056: stopped
    world_State.tickCount = 77;
    decide(v);
    EXPECT_EQ(AIVEH_GROUND_DEAD, b->state);
    EXPECT_EQ(128, b->period);
    EXPECT_EQ(77, v->death_tick);
}

TEST_F(AivehGroundTest, KilledStandingIsDeadAtOnce) {
    // Reported from a live state, and from a DYING entered by a message while standing.
    DCB* v = truck(0, AIVEH_GROUND_FOLLOWWP);
    v->hit_points = 0;
    decide(v);
    EXPECT_EQ(AIVEH_GROUND_DEAD, v->vehicle_ai->state);
    DCB* w = truck(1, AIVEH_GROUND_COMBAT);
    // The truck still has its 100 hit points: the message alone brings it into DYING. Entering
    // that state at a standstill posts the next message, which is delivered by the second pump and
    // not by the one in progress.
    aiveh_Post(w, AIVEH_MSG_DYING, 0.0f, 0);
    aiveh_PumpMessages();
    EXPECT_EQ(AIVEH_GROUND_DYING, w->vehicle_ai->state);
    aiveh_PumpMessages();
    EXPECT_EQ(AIVEH_GROUND_DEAD, w->vehicle_ai->state);
}

TEST_F(AivehGroundTest, DyingKillsCarriedGunsAndDeathIsForgotten) {
    DCB* v = truck(0, AIVEH_GROUND_COMBAT);
    DCB* gun = item(1, 0, 0, 0);
    DCB* deadGun = item(2, 0, 0, 0);
    deadGun->hit_points = 0;
    static int32_t s_events = 0;
    // A static keeps its value if the test is repeated in one process, so it is cleared here. It
    // has to be static because the lambda may not capture anything if it is to convert to a plain
    // function pointer.
    s_events = 0;
    auto count = [](DCB*, int32_t event, int32_t) -> int32_t {
        if (event == 1) ++s_events;
        return 0;
    };
    gun->event = count;
    deadGun->event = count;
    AIVehicleBlock* b = v->vehicle_ai;
    b->guns[0].gun = gun;
    b->guns[1].gun = deadGun;
    b->gunCount = 2;
    DCB* hunter = truck(3, AIVEH_GROUND_COMBAT);
    hunter->vehicle_ai->target = v;
    // A speed of 5000 keeps the truck in DYING, so the checks below show that the guns die on
    // entering that state and not on reaching DEAD.
    v->vel[1] = -5000;
    aiveh_Post(v, AIVEH_MSG_DYING, 0.0f, 0);
    aiveh_PumpMessages();
    EXPECT_EQ(AIVEH_GROUND_DYING, b->state);
    EXPECT_EQ(0, gun->hit_points);
    EXPECT_EQ(1, s_events);  // only the gun that was still alive
    v->vel[1] = 0;
    decide(v);
    EXPECT_EQ(AIVEH_GROUND_DEAD, b->state);
    // Reaching DEAD also clears the target of other vehicles that were hunting this one, so none
    // keeps a pointer to a dead vehicle.
    EXPECT_EQ(nullptr, hunter->vehicle_ai->target);
}

TEST_F(AivehGroundTest, CirclesWithoutATargetAndGivesUp) {
    struct Case {
        int32_t blind;
        uint32_t turn;
    };
    // Both edges of the straight stretch: the truck circles up to a blind time of 124, drives
    // straight from 125 to 434 and circles again from 435.
    const Case cases[] = {
        {0, kGroundTestQuarter}, {124, kGroundTestQuarter}, {125, 0}, {434, 0}, {435, kGroundTestQuarter}};
    DCB* v = truck(0, AIVEH_GROUND_COMBAT);
    AIVehicleBlock* b = v->vehicle_ai;
    v->yaw = 0x12345678;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blind);
        b->blindTime = c.blind;
        b->stepAccum = 0;
        // No valid patrol speed is -1, so the check below can pass only if the update wrote the
        // speed.
        b->goalSpeed = -1;
        aiveh_GroundCombatUpdate(v);
        EXPECT_EQ(static_cast<int32_t>(0x12345678u + c.turn), b->goal.heading);
        EXPECT_EQ(b->patrolSpeed, b->goalSpeed);
        EXPECT_EQ(kAivehBurstStart, b->burstOffset);
        EXPECT_EQ(AIVEH_GROUND_COMBAT, b->nextState);
    }
    b->homeState = AIVEH_GROUND_FOLLOWWP;
    b->blindTime = 621;
    aiveh_GroundCombatUpdate(v);
    EXPECT_EQ(AIVEH_GROUND_FOLLOWWP, b->nextState);
}

TEST_F(AivehGroundTest, FleeWithoutATargetKeepsTheHeading) {
    DCB* v = truck(0, AIVEH_GROUND_COMBAT, "COMBAT_FLAGS", "FLEE");
    // Not zero, so a kept heading differs from a cleared one. Circling at blind time 0 would give
    // 0x4F000000 instead.
    v->yaw = 0x0F000000;
    aiveh_GroundCombatUpdate(v);
    EXPECT_EQ(0x0F000000, v->vehicle_ai->goal.heading);
}

TEST_F(AivehGroundTest, CombatSpeedIsNeverNegative) {
    // A close target that reverses: matched, but a ground vehicle only slows to a standstill.
    fixtures::AipFile f = aivehGround();
    f.add("combat_speed", "90").add("min_chase_dist", "50").add("max_chase_dist", "200").add("radar_dist", "500");
    DCB* v = vehicle(0, "c.aip", f);
    v->vehicle_ai->state = v->vehicle_ai->nextState = AIVEH_GROUND_COMBAT;
    aiveh_GroundCombatEnter(v);
    DCB* t = truck(1, AIVEH_GROUND_COMBAT);
    // 10 m along the x axis from a vehicle at the origin: well inside the minimum chase distance
    // of 50 m, and at heading 0.
    t->pos[0] = 10 * 65536;
    t->vehicle_ai->goalSpeed = -30000;
    AIVehicleBlock* b = v->vehicle_ai;
    b->target = t;
    b->unarmed = 1;
    b->stepAccum = 15;  // this update is a decision tick
    aiveh_GroundCombatUpdate(v);
    // Half a turn is 0x80000000; the expected value is 128 units short of it, the largest float
    // below 2^31.
    EXPECT_EQ(static_cast<int32_t>(0x7FFFFF80u), b->goal.heading);  // unarmed: away from the target
    EXPECT_GE(b->goalSpeed, 0);
    b->unarmed = 0;
    // Starts below zero, so the update has to bring it up to exactly 0 while the target's own goal
    // speed is still -30000.
    b->goalSpeed = -5;
    b->stepAccum = 15;
    aiveh_GroundCombatUpdate(v);
    EXPECT_EQ(0, b->goal.heading);
    EXPECT_EQ(0, b->goalSpeed);
    EXPECT_EQ(0, b->climbLimit);
    // Beyond the minimum chase distance: the combat speed.
    t->pos[0] = 100 * 65536;
    b->stepAccum = 15;
    aiveh_GroundCombatUpdate(v);
    EXPECT_EQ(b->combatSpeed, b->goalSpeed);
}

TEST_F(AivehGroundTest, EvadeTurnsRoundAndReturnsToCombat) {
    DCB* v = truck(0, AIVEH_GROUND_FOLLOWWP);
    AIVehicleBlock* b = v->vehicle_ai;
    v->yaw = 0x01000000;
    aiveh_Post(v, AIVEH_MSG_HIT, 0.0f, 0);
    aiveh_PumpMessages();
    ASSERT_EQ(AIVEH_GROUND_EVADE, b->state);
    // The sum is 0x80FFFFFF, negative as a signed heading, hence the unsigned addition and the
    // cast.
    EXPECT_EQ(static_cast<int32_t>(0x01000000u + 0x7FFFFFFFu), b->goal.heading);
    EXPECT_EQ(1, b->side->words[0]);
    EXPECT_EQ(0x7FFFFFFF, b->side->words[1]);
    EXPECT_EQ(1, b->side->words[2]);
    EXPECT_EQ(b->combatSpeed, b->goalSpeed);
    EXPECT_EQ(16, b->period);
    decide(v);  // not turned yet
    EXPECT_EQ(AIVEH_GROUND_EVADE, b->state);
    // Angles wrap: the heading is past half a turn here.
    v->yaw = static_cast<int32_t>(uint32_t(b->goal.heading) - uint32_t(b->params->ground.turnRate) + 1u);
    // The yaw is now one unit less than the turn rate away from the goal, just inside the window
    // that ends the turn.
    decide(v);
    EXPECT_EQ(AIVEH_GROUND_COMBAT, b->state);
}

TEST_F(AivehGroundTest, EvadeWindowAcrossZeroAndZeroTurnRateEnd) {
    struct Case {
        const char* rate;
        int32_t yaw, heading;
    };
    // The first two pairs lie 0x20 apart on either side of zero, where a plain unsigned difference
    // could read 0xFFFFFFE0. The last has the yaw exactly on the goal, which must count as arrived
    // even with no turn rate.
    const Case cases[] = {{"90", 0x10, -0x10}, {"90", -0x10, 0x10}, {"0", 0x4000, 0x4000}};
    int32_t slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(slot);
        DCB* v = truck(slot++, AIVEH_GROUND_EVADE, "turn_rate", c.rate);
        AIVehicleBlock* b = v->vehicle_ai;
        // Set after truck(), because entering EVADE chooses a goal heading of its own and would
        // overwrite these values.
        v->yaw = c.yaw;
        b->goal.heading = c.heading;
        aiveh_GroundEvadeUpdate(v);
        EXPECT_EQ(0, b->side->words[2]);
        EXPECT_EQ(AIVEH_GROUND_COMBAT, b->nextState);
    }
}

TEST_F(AivehGroundTest, EvadeFlagsRedirect) {
    DCB* v = truck(0, AIVEH_GROUND_FOLLOWWP, "EVADE_FLAGS", "FLEE");
    aiveh_Post(v, AIVEH_MSG_HIT, 0.0f, 0);
    aiveh_PumpMessages();
    EXPECT_EQ(AIVEH_GROUND_COMBAT, v->vehicle_ai->state);
    // The redirect leaves a period of 1, not the 16 that a real evade sets.
    EXPECT_EQ(1, v->vehicle_ai->period);
    DCB* w = truck(1, AIVEH_GROUND_FOLLOWWP, "EVADE_FLAGS", "FOLLOW_WP");
    w->vehicle_ai->period = 3;
    aiveh_Post(w, AIVEH_MSG_HIT, 0.0f, 0);
    aiveh_PumpMessages();
    EXPECT_EQ(AIVEH_GROUND_FOLLOWWP, w->vehicle_ai->state);
}

TEST_F(AivehGroundTest, PrettyBoatHoldsTheWaterAndDiesSlowly) {
    // The fixture does not set the water height itself, so the test puts it back to 0 at its end.
    env_State.waterHeight = 3 * 65536;
    fixtures::AipFile f = aivehGround();
    f.add("subtype", "BOAT").add("default_state", "GROUND_PRETTY");
    DCB* boat = vehicle(0, "boat.aip", f);
    // The boat's own height stays 0, so a goal altitude of 3 m can come only from the water.
    boat->pos[0] = 40 * 65536;
    boat->pos[1] = -7 * 65536;
    boat->yaw = 1234;
    aiveh_GroundPrettyEnter(boat);
    AIVehicleBlock* b = boat->vehicle_ai;
    EXPECT_EQ(64, b->period);
    EXPECT_EQ(0, b->alert);
    decide(boat);
    EXPECT_EQ(40 * 65536, b->goal.x);
    EXPECT_EQ(-7 * 65536, b->goal.y);
    EXPECT_EQ(3 * 65536, b->goal.altitude);
    EXPECT_EQ(1234, b->goal.heading);
    boat->hit_points = 0;
    boat->vel[0] = 5000;
    decide(boat);
    EXPECT_EQ(AIVEH_GROUND_DYING, b->state);
    // Any other kind of vehicle goes straight to DEAD.
    fixtures::AipFile g = aivehGround();
    g.add("default_state", "GROUND_PRETTY");
    DCB* car = vehicle(1, "car.aip", g);
    car->hit_points = 0;
    // The same speed as the boat's, so the different outcome is not due to the speed.
    car->vel[0] = 5000;
    decide(car);
    EXPECT_EQ(AIVEH_GROUND_DEAD, car->vehicle_ai->state);
    env_State.waterHeight = 0;
}

}  // namespace
