// The helicopter states that fight: the evade manoeuvre chosen by the threat's angle and how it ends,
// the attack run's chase rules, fleeing without a target, and the wingman's references.
#include <gtest/gtest.h>

#include <cmath>

#include "aiveh_fixture.h"
#include "character/player.h"
#include "world/local_person.h"

namespace {

using aivehtest::aivehHelo;

constexpr int32_t kCbtFloor = 10 * 65536;
int32_t cbtTestFloor(DCB*, int32_t) { return kCbtFloor; }

constexpr uint32_t kCbtQuarter = 0x40000000u;
int32_t cbtAdd(int32_t a, uint32_t d) { return static_cast<int32_t>(static_cast<uint32_t>(a) + d); }

struct AivehHeliCombatTest : aivehtest::AivehWorld {
    DCB* helo(fixtures::AipFile f = aivehHelo()) {
        f.add("patrol_climb", "10")
            .add("patrol_speed", "100")
            .add("combat_speed", "200")
            .add("combat_climb", "8")
            .add("combat_altitude", "40")
            .add("patrol_altitude", "60")
            .add("min_agl", "20")
            .add("min_speed", "20")
            .add("radar_dist", "500")
            .add("min_chase_dist", "50")
            .add("max_chase_dist", "150");
        DCB* v = vehicle(0, "cbt.aip", f);
        aiveh_State.floorProbe = cbtTestFloor;
        v->pos[2] = 60 * 65536;
        v->vehicle_ai->homeState = AIVEH_HELO_FOLLOWWP;
        return v;
    }
    void enter(DCB* v, int32_t state) {
        v->vehicle_ai->nextState = state;
        aiveh_ChangeState(v);
        ASSERT_EQ(state, v->vehicle_ai->state);
    }
    // A primary weapon with rounds (no round is ever launched: the launch seam swallows it).
    static void armed(DCB* v) {
        const_cast<AIParams*>(v->vehicle_ai->params)->weapons[0].ammo = 1;
        v->vehicle_ai->rounds[0] = 10;
        v->vehicle_ai->unarmed = 0;
        aiveh_State.launch = [](const PosRecord*, DCB*, int32_t) {};
    }
    void decide(DCB* v) {
        aiveh_HeloThink(v, 0, 0);
        aiveh_PumpMessages();
    }
    // An enemy item `metres` away at `turns` of a full turn from the x axis.
    DCB* threatAt(DCB* v, double turns, double metres) {
        const double a = turns * 2.0 * M_PI;
        DCB* t = item(5, 0, 0, 0, 2);
        t->pos[0] = v->pos[0] + static_cast<int32_t>(std::lround(std::cos(a) * metres * 65536.0));
        t->pos[1] = v->pos[1] + static_cast<int32_t>(std::lround(std::sin(a) * metres * 65536.0));
        t->pos[2] = 30 * 65536;
        return t;
    }
};

TEST_F(AivehHeliCombatTest, ManoeuvreTableKeepsItsOrderAndUnknownIdsEndAtOnce) {
    int32_t n = 0;
    const AIVehManoeuvre* m = aiveh_GetManoeuvres(&n);
    const int32_t ids[] = {0, 1, 2, 3, 4, 0x10000, 0x10001, 0x10002, 0x10003, 0x10004, 0x10005};
    ASSERT_EQ(11, n);
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(ids[i], m[i].id);
    EXPECT_EQ(nullptr, aiveh_FindManoeuvre(5));
    DCB* v = helo();
    for (int32_t id : {0x10003, 77}) {
        v->vehicle_ai->side->words[0] = id;
        EXPECT_EQ(0, aiveh_RunManoeuvre(v));
    }
}

TEST_F(AivehHeliCombatTest, EvadePicksTheManoeuvreByTheThreatsAngle) {
    const int32_t yaw = 0x30000000;  // not 0: the angle is measured from the heading
    struct Case {
        double off;  // the threat's bearing minus the heading, in 1/256 of a turn
        int32_t man;
        uint32_t turn;  // goal heading minus the heading
        int32_t side;
    };
    const uint32_t k179 = 2135553183u;
    const Case cases[] = {
        {4.5, AIVEH_MAN_BREAK_TURN, 0u - kCbtQuarter, 1},  // 5/256 to the left: break away to the right
        {-5.5, AIVEH_MAN_BREAK_TURN, kCbtQuarter, 0},
        {20.5, AIVEH_MAN_CLIMB, 0u - kCbtQuarter, 1},
        {-40.5, AIVEH_MAN_LONG_CLIMB, k179, 0},
        {40.5, AIVEH_MAN_LONG_CLIMB, 0u - k179, 1},
        {128.0, AIVEH_MAN_HOVER_TURN, 0, 0},  // dead astern
        {-70.5, AIVEH_MAN_HOVER_TURN, 0, 0},
    };
    DCB* v = helo();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.off);
        AIVehicleBlock* b = v->vehicle_ai;
        enter(v, AIVEH_HELO_FOLLOWWP);
        aiveh_SetTarget(v, nullptr);
        v->yaw = yaw;
        b->goal.heading = yaw;
        b->lastAttacker = threatAt(v, double(uint32_t(yaw)) / 4294967296.0 + c.off / 256.0, 100.0);
        enter(v, AIVEH_HELO_EVADE);
        EXPECT_EQ(c.man, b->side->words[0]);
        EXPECT_EQ(c.side, b->side->words[5]);
        if (c.man != AIVEH_MAN_HOVER_TURN) {
            EXPECT_EQ(cbtAdd(yaw, c.turn), b->goal.heading);
        }
        EXPECT_EQ(b->lastAttacker, b->target);  // the attacker becomes the target
        EXPECT_EQ(16, b->period);
        EXPECT_EQ(2, b->alert);
    }
    // No threat at all: hover and turn.
    aiveh_SetTarget(v, nullptr);
    v->vehicle_ai->lastAttacker = nullptr;
    enter(v, AIVEH_HELO_FOLLOWWP);
    enter(v, AIVEH_HELO_EVADE);
    EXPECT_EQ(AIVEH_MAN_HOVER_TURN, v->vehicle_ai->side->words[0]);
}

TEST_F(AivehHeliCombatTest, BreakTurnSwingsBackThenFacesTheThreat) {
    DCB* v = helo();
    AIVehicleBlock* b = v->vehicle_ai;
    enter(v, AIVEH_HELO_FOLLOWWP);
    b->lastAttacker = threatAt(v, 4.5 / 256.0, 100.0);
    enter(v, AIVEH_HELO_EVADE);
    ASSERT_EQ(AIVEH_MAN_BREAK_TURN, b->side->words[0]);
    EXPECT_EQ(static_cast<int32_t>(0u - kCbtQuarter), b->goal.heading);
    for (int32_t i = 0; i < 11; ++i) decide(v);  // elapsed 176: still turned away
    EXPECT_EQ(static_cast<int32_t>(0u - kCbtQuarter), b->goal.heading);
    EXPECT_EQ(kCbtFloor + 20 * 65536, b->goal.altitude);  // h + 5 m, raised to the height floor (h + 20 m)
    decide(v);                                            // crosses 185: a quarter turn back
    EXPECT_EQ(0, b->goal.heading);
    decide(v);  // then it faces the threat
    EXPECT_NEAR(4.5 / 256.0 * 4294967296.0, double(uint32_t(b->goal.heading)), 65536.0);
    EXPECT_EQ(AIVEH_HELO_EVADE, b->state);
}

TEST_F(AivehHeliCombatTest, AManoeuvresEndLeadsToCombatOrHome) {
    struct Case {
        int32_t man, limit;
        bool noAction;
        int32_t state;
    };
    const Case cases[] = {
        {AIVEH_MAN_CLIMB, 248, false, AIVEH_HELO_COMBAT},       {AIVEH_MAN_LONG_CLIMB, 434, true, AIVEH_HELO_FOLLOWWP},
        {AIVEH_MAN_BREAK_TURN, 372, false, AIVEH_HELO_COMBAT},  {AIVEH_MAN_HOVER_TURN, 744, false, AIVEH_HELO_COMBAT},
        {AIVEH_MAN_HOVER_TURN, 744, true, AIVEH_HELO_FOLLOWWP}, {AIVEH_MAN_FLY_AWAY, 497, true, AIVEH_HELO_FOLLOWWP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.man);
        fixtures::AipFile f = aivehHelo();
        if (c.noAction) f.add("COMBAT_FLAGS", "NO_ACTION");
        aiveh_Reset();
        DCB* v = helo(f);
        AIVehicleBlock* b = v->vehicle_ai;
        enter(v, AIVEH_HELO_EVADE);  // no threat: hover and turn, with no target to face
        b->side->words[0] = c.man;
        b->side->words[4] = c.limit - 16;
        decide(v);
        EXPECT_EQ(AIVEH_HELO_EVADE, b->state);
        EXPECT_EQ(1, b->side->words[3]);
        decide(v);
        EXPECT_EQ(c.state, b->state);
    }
}

TEST_F(AivehHeliCombatTest, ArmedHoverTurnFacesTheTargetThenFights) {
    DCB* v = helo();
    AIVehicleBlock* b = v->vehicle_ai;
    armed(v);
    enter(v, AIVEH_HELO_FOLLOWWP);
    b->lastAttacker = threatAt(v, 0.5, 100.0);
    enter(v, AIVEH_HELO_EVADE);
    ASSERT_EQ(AIVEH_MAN_HOVER_TURN, b->side->words[0]);
    b->side->words[4] = 360;
    decide(v);
    EXPECT_EQ(0, b->goalSpeed);
    EXPECT_EQ(v->pos[0], b->goal.x);
    EXPECT_EQ(kCbtFloor + 20 * 65536, b->goal.altitude);  // 5 m over the floor, raised to the height floor
    EXPECT_NEAR(2147483648.0, double(uint32_t(b->goal.heading)), 65536.0);
    EXPECT_EQ(AIVEH_HELO_EVADE, b->state);
    decide(v);  // past 372 ticks with a target: back to combat
    EXPECT_EQ(AIVEH_HELO_COMBAT, b->state);
    EXPECT_EQ(AIVEH_MAN_HELO_RUN, b->side->words[0]);
    EXPECT_EQ(1, b->period);
}

TEST_F(AivehHeliCombatTest, FleeingWithoutATargetKeepsItsHeadingAtCombatAltitude) {
    fixtures::AipFile f = aivehHelo();
    f.add("COMBAT_FLAGS", "FLEE");
    DCB* v = helo(f);
    AIVehicleBlock* b = v->vehicle_ai;
    v->yaw = 0x12345678;
    enter(v, AIVEH_HELO_COMBAT);
    decide(v);
    EXPECT_EQ(AIVEH_HELO_COMBAT, b->state);
    EXPECT_EQ(0x12345678, b->goal.heading);
    EXPECT_EQ(kCbtFloor + 40 * 65536 + b->altitudeOffset, b->goal.altitude);
    EXPECT_EQ(b->combatSpeed, b->goalSpeed);
    EXPECT_EQ(b->params->helo.combatClimb, b->climbLimit);
    b->blindTime = 620;  // too long without a target: home
    decide(v);
    EXPECT_EQ(AIVEH_HELO_FOLLOWWP, b->state);
}

TEST_F(AivehHeliCombatTest, AttackRunChasesByDistance) {
    DCB* v = helo();
    AIVehicleBlock* b = v->vehicle_ai;
    armed(v);
    b->altitudeOffset = 0;
    struct Case {
        double metres;
        double targetTurns;  // where the target points its nose (0.5 faces back at the vehicle)
        int32_t speed;       // expected goal speed; INT32_MIN: the combat speed
        bool circles;
    };
    const Case cases[] = {{300.0, 0.0, INT32_MIN, false}, {100.0, 0.0, -1, true}, {30.0, 0.5, -2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        b->side->words[0] = AIVEH_MAN_HELO_RUN;
        b->circleDir = -1;
        b->sideSpeed = 0;
        DCB* t = threatAt(v, 0.0, c.metres);
        t->yaw = static_cast<int32_t>(static_cast<uint32_t>(c.targetTurns * 4294967296.0));
        t->vel[0] = 30 * 0x4000;  // 7.5 m per tick away from the vehicle
        aiveh_SetTarget(v, t);
        aiveh_RunManoeuvre(v);
        if (c.speed == INT32_MIN) {
            EXPECT_EQ(b->combatSpeed, b->goalSpeed);
            EXPECT_EQ(std::max(kCbtFloor + 40 * 65536, kCbtFloor + 20 * 65536), b->goal.altitude);
        } else if (c.speed == -1) {
            EXPECT_EQ(b->combatSpeed / 4, b->goalSpeed);
        } else {
            // Nose to nose inside the minimum chase distance: matches the target's speed backwards.
            EXPECT_EQ(-std::min(aiveh_GroundSpeed(t), b->combatSpeed), b->goalSpeed);
        }
        if (c.circles) {
            EXPECT_EQ(-0x4000, b->sideSpeed);
            EXPECT_EQ(kCbtFloor + 20 * 65536, b->goal.altitude);  // the target's 30 m, raised to the floor
        }
        EXPECT_EQ(0, b->goal.heading);
    }
    // Out of radar range and blind too long: the target is dropped and the vehicle goes home.
    aiveh_SetTarget(v, threatAt(v, 0.0, 600.0));
    b->blindTime = 621;
    aiveh_RunManoeuvre(v);
    EXPECT_EQ(nullptr, b->target);
    EXPECT_EQ(AIVEH_HELO_FOLLOWWP, b->nextState);
}

TEST_F(AivehHeliCombatTest, WingmanFollowsItsReferenceAndLosesAGoneEscort) {
    DCB* v = helo();
    AIVehicleBlock* b = v->vehicle_ai;
    aiveh_SetWingman(v);
    ASSERT_NE(nullptr, b->wingman);
    enter(v, AIVEH_HELO_WINGMAN);
    EXPECT_EQ(16, b->period);
    // Escorting an object that is gone: order type 0 with the own position as reference.
    b->wingman->type = 3;
    b->wingman->escorted = nullptr;
    decide(v);
    EXPECT_EQ(0, b->wingman->type);
    EXPECT_EQ(v->pos[0], b->goal.x);
    EXPECT_EQ(v->pos[1], b->goal.y);
    EXPECT_EQ(b->params->helo.minSpeed, b->goalSpeed);  // standing still, raised to the minimum speed
    EXPECT_EQ(b->params->helo.patrolClimb, b->climbLimit);
    // Holding a place 500 m away: combat speed at patrol altitude over the high floor.
    b->wingman->type = 4;
    b->wingman->hold[0] = v->pos[0] + 500 * 65536;
    b->wingman->hold[1] = v->pos[1];
    b->wingman->hold[2] = 12 * 65536;
    decide(v);
    EXPECT_EQ(b->combatSpeed, b->goalSpeed);
    EXPECT_EQ(kCbtFloor + 60 * 65536, b->goal.altitude);
    // Holding close by: the hold position's height (kept above the height floor), no speed of its own.
    b->wingman->hold[0] = v->pos[0] + 100 * 65536;
    b->wingman->hold[2] = 70 * 65536;
    decide(v);
    EXPECT_EQ(70 * 65536, b->goal.altitude);
    EXPECT_EQ(b->params->helo.minSpeed, b->goalSpeed);
    // Following the player 100 m off: the player's height + 25 m, 0.6 of its ground speed.
    DCB* pl = person(0, 100, 0, 40, 1);
    pl->vel[0] = 0x8000;  // half a metre per tick
    localperson_State.object = pl;
    b->wingman->type = 0;
    decide(v);
    EXPECT_EQ(65 * 65536, b->goal.altitude);
    EXPECT_EQ(0x8000 * 3 / 5, b->goalSpeed);
    localperson_State.object = nullptr;
}

}  // namespace
