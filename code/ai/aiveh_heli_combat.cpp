// The helicopter states that fight: COMBAT, EVADE and WINGMAN, with the manoeuvre table they run.
//
// A manoeuvre is named in the side record by its id (word 0), never by an address, so a saved game
// names the same entry after a load; word 3 holds its last result, word 4 its elapsed ticks and
// word 5 its turn side. The handlers run on the host at the vehicle's decision period and only write
// the steering goal; reports to the vehicle itself go through the message queue.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/aiveh.h"
#include "character/player.h"
#include "engine/math.h"
#include "world/class_util.h"
#include "world/dcb.h"
#include "world/local_person.h"

namespace {

constexpr uint32_t kAivehCbtQuarter = 0x40000000u;
constexpr uint32_t kAivehCbtAway = 0x7FFFFF80u;       // bearing + 180 degrees, as the attack runs turn away
constexpr uint32_t kAivehCbtTurnRound = 0x7FFFFFFFu;  // yaw + 180 degrees
constexpr uint32_t kAivehCbt179 = 2135553183u;        // 179 degrees
constexpr uint32_t kAivehCbtPlaneTurn = 417566240u;   // 35 degrees
constexpr int32_t kAivehCbtFiveMetres = 0x50000;
constexpr int32_t kAivehCbtFiftyMetres = 50 * 65536;
constexpr int32_t kAivehCbtCircleSpeed = 0x4000;  // 0.25 m per tick
constexpr int32_t kAivehCbtFar = 0x1900000;       // 400 m
constexpr int32_t kAivehCbtNear = 200 * 65536;
constexpr int32_t kAivehCbtRise = 0x190000;  // 25 m

enum : int32_t { AIVEH_SIDE_MAN = 0, AIVEH_SIDE_RESULT = 3, AIVEH_SIDE_ELAPSED = 4, AIVEH_SIDE_TURN = 5 };

int32_t aivehCbtAbs(int64_t v) { return static_cast<int32_t>(std::min<int64_t>(std::llabs(v), INT32_MAX)); }
int32_t aivehCbtAdd(int32_t angle, uint32_t add) { return static_cast<int32_t>(static_cast<uint32_t>(angle) + add); }
int32_t aivehCbtClamp(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

uint32_t aivehCbtBearing(const int32_t* from, const int32_t* to) {
    return static_cast<uint32_t>(class_Bearing(int64_t(to[0]) - from[0], int64_t(to[1]) - from[1]));
}
int32_t aivehCbtDistance(const int32_t* a, const int32_t* b) {
    return math_FastDistance(aivehCbtAbs(int64_t(b[0]) - a[0]), aivehCbtAbs(int64_t(b[1]) - a[1]), 0);
}
// An angle difference in 1/256 of a turn, folded to 0..128.
uint32_t aivehCbtFold(uint32_t diff) {
    const uint32_t r = (diff >> 24) & 0xFF;
    return r > 128 ? 256 - r : r;
}

// The sideways speed of the circling direction (a saved record may hold any word there).
int32_t aivehCbtCircleSpeed(const AIVehicleBlock* b) {
    return b->circleDir < 0 ? -kAivehCbtCircleSpeed : b->circleDir > 0 ? kAivehCbtCircleSpeed : 0;
}
bool aivehCbtPlane(const AIVehicleBlock* b) { return b->params->subtype == AIVEH_SUB_PLANE; }
bool aivehCbtNoAction(const AIVehicleBlock* b) { return (b->params->combatFlags & AIVEH_NO_ACTION) != 0; }
int32_t aivehCbtCombatClimb(const AIVehicleBlock* b) { return b->params->helo.combatClimb; }
int32_t aivehCbtHardClimb(const AIVehicleBlock* b) {
    return aivehCbtClamp(int64_t(b->params->helo.combatClimb >> 1) * 3);
}

// The combat altitude goal: over the high floor, except for a plane that flies absolute altitudes.
int32_t aivehCbtCombatAltitude(DCB* v, const AIVehicleBlock* b) {
    const int64_t base = int64_t(b->params->helo.combatAltitude) + b->altitudeOffset;
    return aivehCbtClamp(aivehCbtPlane(b) ? base : base + aiveh_HighFloor(v));
}
int32_t aivehCbtHeightFloor(DCB* v, const AIVehicleBlock* b) {
    return aivehCbtClamp(int64_t(aiveh_HighFloor(v)) + b->params->helo.minAgl);
}
void aivehCbtCruise(AIVehicleBlock* b) {
    b->goal.pitch = b->goal.roll = 0;
    b->goalSpeed = b->combatSpeed;
    b->climbLimit = aivehCbtCombatClimb(b);
}
// Where an ended manoeuvre leaves the vehicle: home when it takes no action, else back to combat.
void aivehCbtAfterManoeuvre(AIVehicleBlock* b) {
    b->nextState = aivehCbtNoAction(b) ? b->homeState : AIVEH_HELO_COMBAT;
}

// Reports the death to the vehicle itself: on the ground it is dead, in the air dying.
void aivehCbtDeathReport(DCB* v) {
    aiveh_Post(v, aiveh_FloorHeight(v, 0) > v->pos[2] ? AIVEH_MSG_DEAD : AIVEH_MSG_DYING, 0.0f, 0);
}

// Alternates +1, -1, +1 ... over the vehicles that draw one, from the module's draw count.
void aivehCbtDrawCircling(AIVehicleBlock* b) {
    if (b->circleDir != 0) return;
    // The counter starts at -1 and falls by one per draw: its new value is even on odd draws.
    b->circleDir = (++aiveh_State.circleDraws & 1u) ? 1 : -1;
}

// The target's speed as a pursuer matches it: an AI vehicle's goal speed, else its ground speed.
int32_t aivehCbtMatchSpeed(DCB* t) { return t->vehicle_ai ? t->vehicle_ai->goalSpeed : aiveh_GroundSpeed(t); }

// Without a target: the last attacker, else a new search, becomes the target (may stay none).
DCB* aivehCbtFindThreat(DCB* v, AIVehicleBlock* b) {
    DCB* t = b->lastAttacker && b->lastAttacker->hit_points > 0 ? b->lastAttacker : aiveh_ChooseTargetAir(v);
    if (t) aiveh_SetTarget(v, t);
    return b->target;
}

void aivehCbtEvadeCommon(AIVehicleBlock* b, bool hardClimb) {
    b->sideSpeed = 0;
    b->goal.pitch = b->goal.roll = 0;
    if (hardClimb) b->climbLimit = aivehCbtHardClimb(b);
}

// Climb away for `limit` ticks; the end hands over to the hover-and-turn entry with a result of 0.
int32_t aivehCbtClimbFor(DCB* v, int32_t limit) {
    AIVehicleBlock* b = v->vehicle_ai;
    int32_t* w = b->side->words;
    aivehCbtEvadeCommon(b, true);
    if (w[AIVEH_SIDE_ELAPSED] >= limit) {
        w[AIVEH_SIDE_MAN] = AIVEH_MAN_HOVER_TURN;
        w[AIVEH_SIDE_ELAPSED] = 0;
        return 0;
    }
    b->goal.altitude = aivehCbtClamp(int64_t(aiveh_HighFloor(v)) + kAivehCbtFiveMetres);
    w[AIVEH_SIDE_ELAPSED] += b->period;
    return 1;
}
int32_t aivehCbtClimb(DCB* v) { return aivehCbtClimbFor(v, 248); }
int32_t aivehCbtLongClimb(DCB* v) { return aivehCbtClimbFor(v, 434); }

int32_t aivehCbtBreakTurn(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    int32_t* w = b->side->words;
    b->goalSpeed = b->combatSpeed;
    if (w[AIVEH_SIDE_ELAPSED] >= 372) return aivehCbtClimbFor(v, 372);
    aivehCbtEvadeCommon(b, true);
    b->goal.altitude = aivehCbtClamp(int64_t(aiveh_HighFloor(v)) + kAivehCbtFiveMetres);
    const int32_t elapsed = w[AIVEH_SIDE_ELAPSED];
    if (elapsed > 185) {
        DCB* t = b->target;
        if (!t && !aivehCbtNoAction(b)) t = aivehCbtFindThreat(v, b);
        if (t) b->goal.heading = static_cast<int32_t>(aivehCbtBearing(v->pos, t->pos));
    } else if (int64_t(elapsed) + b->period > 185) {
        // The turn away ends: swing back a quarter turn toward the threat's side.
        b->goal.heading = aivehCbtAdd(b->goal.heading, w[AIVEH_SIDE_TURN] ? kAivehCbtQuarter : 0u - kAivehCbtQuarter);
    }
    w[AIVEH_SIDE_ELAPSED] += b->period;
    return 1;
}

int32_t aivehCbtHoverTurn(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    int32_t* w = b->side->words;
    aivehCbtEvadeCommon(b, true);
    b->goalSpeed = 0;
    if (w[AIVEH_SIDE_ELAPSED] >= 744) {
        aivehCbtAfterManoeuvre(b);
        return 0;
    }
    b->goal.x = v->pos[0];
    b->goal.y = v->pos[1];
    b->goal.altitude = aivehCbtClamp(int64_t(aiveh_FloorHeight(v, kAivehCbtFiveMetres)) + kAivehCbtFiveMetres);
    if (b->unarmed) {
        b->goal.heading = v->yaw;
        b->sideSpeed = aivehCbtCircleSpeed(b);
    } else {
        b->goal.heading = aivehCbtAdd(v->yaw, kAivehCbtTurnRound);
        b->sideSpeed = 0;
    }
    DCB* t = b->target;
    if (!t && !aivehCbtNoAction(b)) t = aivehCbtFindThreat(v, b);
    if (t && !aivehCbtNoAction(b) && !b->unarmed) {
        b->goal.heading = static_cast<int32_t>(aivehCbtBearing(v->pos, t->pos));
        if (w[AIVEH_SIDE_ELAPSED] > 372) {
            b->nextState = AIVEH_HELO_COMBAT;
            return 0;
        }
    }
    w[AIVEH_SIDE_ELAPSED] += b->period;
    return 1;
}

int32_t aivehCbtFlyAway(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    int32_t* w = b->side->words;
    aivehCbtEvadeCommon(b, false);
    b->goalSpeed = b->combatSpeed;
    b->climbLimit = aivehCbtCombatClimb(b);
    b->goal.altitude = aivehCbtClamp(int64_t(b->params->helo.combatAltitude) + b->altitudeOffset);
    b->goal.heading = v->yaw;
    if (w[AIVEH_SIDE_ELAPSED] >= 497) {
        aivehCbtAfterManoeuvre(b);
        return 0;
    }
    w[AIVEH_SIDE_ELAPSED] += b->period;
    return 1;
}

// Turn away from the target and keep the combat altitude (unarmed, or fleeing).
void aivehCbtTurnAway(DCB* v, AIVehicleBlock* b, uint32_t bearing) {
    b->goal.heading = static_cast<int32_t>(bearing + kAivehCbtAway);
    b->goal.altitude = std::max(aivehCbtCombatAltitude(v, b), aivehCbtHeightFloor(v, b));
    b->goal.x = b->goal.y = 0;
    aivehCbtCruise(b);
}

// The altitude band of the attack runs: not below the height floor, at most 50 m over the high floor.
void aivehCbtRunLimits(DCB* v, AIVehicleBlock* b) {
    const int32_t h = aiveh_HighFloor(v);
    b->goal.altitude = std::max(b->goal.altitude, aivehCbtHeightFloor(v, b));
    if (int64_t(b->goal.altitude) > int64_t(h) + kAivehCbtFiftyMetres)
        b->goal.altitude = aivehCbtClamp(int64_t(h) + b->altitudeOffset + kAivehCbtFiftyMetres);
    b->goal.x = b->goal.y = 0;
    b->goal.pitch = b->goal.roll = 0;
    b->climbLimit = aivehCbtCombatClimb(b);
}

void aivehCbtBearRestart(DCB* v, AIVehicleBlock* b, uint32_t facing) {
    if (facing <= 64 && aiveh_WeaponCanBear(v)) b->blindTime = 0;
}

int32_t aivehCbtHeloRunSearch(DCB* v, AIVehicleBlock* b) {
    if (b->unarmed) {
        b->goalSpeed = 0;
        b->climbLimit = aivehCbtHardClimb(b);
        b->goal.x = v->pos[0];
        b->goal.y = v->pos[1];
        b->goal.altitude = aivehCbtClamp(int64_t(aiveh_FloorHeight(v, kAivehCbtFiveMetres)) + kAivehCbtFiveMetres);
        b->goal.heading = aivehCbtAdd(v->yaw, kAivehCbtTurnRound);
        return 0;
    }
    uint32_t turn = 0;
    if (b->blindTime <= 124) turn = kAivehCbtQuarter;
    else if (b->blindTime > 310) turn = 0u - kAivehCbtQuarter;
    b->goal.heading = aivehCbtAdd(v->yaw, turn);
    b->goalSpeed = b->patrolSpeed;
    b->climbLimit = b->params->helo.patrolClimb;
    return 0;
}

int32_t aivehCbtHeloRun(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    const AIParams* p = b->params;
    DCB* t = b->target;
    if (!t) return aivehCbtHeloRunSearch(v, b);
    const uint32_t bearing = aivehCbtBearing(v->pos, t->pos);
    const int32_t d = aivehCbtDistance(v->pos, t->pos);
    const uint32_t c = aivehCbtFold(bearing - static_cast<uint32_t>(v->yaw));
    const uint32_t y = aivehCbtFold(aivehCbtBearing(t->pos, v->pos) - static_cast<uint32_t>(t->yaw));
    b->sideSpeed = 0;
    b->goal.heading = static_cast<int32_t>(bearing);
    b->goal.altitude = aivehCbtCombatAltitude(v, b);
    if (b->unarmed) {
        aivehCbtTurnAway(v, b, bearing);
        return 0;
    }
    if (d > p->radarDist) {
        if (b->blindTime > 620) {
            b->nextState = b->homeState;
            aiveh_SetTarget(v, nullptr);
            return 0;
        }
    } else if (d < p->maxChaseDist) {
        b->goal.altitude = aivehCbtClamp(int64_t(t->pos[2]) + b->altitudeOffset);
        if (d < p->minChaseDist) {
            b->goalSpeed = aivehCbtMatchSpeed(t);
            if (c <= 64 && y <= 64) b->goalSpeed = -b->goalSpeed;  // face to face: back off
            if (aiveh_WeaponCanBear(v)) b->blindTime = 0;
        } else {
            b->goalSpeed = b->combatSpeed / 4;
            const int64_t gap = int64_t(d) - p->minChaseDist;
            const int32_t period = std::max(b->period, 1);
            if (gap < int64_t(b->goalSpeed) * period) b->goalSpeed = static_cast<int32_t>(gap / period);
            aivehCbtBearRestart(v, b, c);
        }
        b->sideSpeed = aivehCbtCircleSpeed(b);
    } else {
        b->goalSpeed = b->combatSpeed;
        aivehCbtBearRestart(v, b, c);
    }
    aivehCbtRunLimits(v, b);
    const int32_t lo = p->helo.minSpeed, hi = b->combatSpeed;
    const int32_t mag = std::clamp(aivehCbtAbs(b->goalSpeed), std::min(lo, hi), std::max(lo, hi));
    b->goalSpeed = b->goalSpeed < 0 ? -mag : mag;
    return 0;
}

int32_t aivehCbtPlaneRun(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    const AIParams* p = b->params;
    DCB* t = b->target;
    if (!t) {
        uint32_t turn = 0;
        if (b->blindTime <= 310) turn = kAivehCbtPlaneTurn;
        else if (b->blindTime > 620) turn = 0u - kAivehCbtPlaneTurn;
        b->goal.heading = aivehCbtAdd(v->yaw, turn);
        b->goalSpeed = b->patrolSpeed;
        b->climbLimit = p->helo.patrolClimb;
        return 0;
    }
    const uint32_t bearing = aivehCbtBearing(v->pos, t->pos);
    const int32_t d = aivehCbtDistance(v->pos, t->pos);
    const uint32_t c = aivehCbtFold(bearing - static_cast<uint32_t>(v->yaw));
    b->goal.heading = c <= 64 || b->blindTime > 186 ? static_cast<int32_t>(bearing) : v->yaw;
    b->goal.altitude = aivehCbtClamp(int64_t(p->helo.combatAltitude) + b->altitudeOffset);
    if (b->unarmed) {
        aivehCbtTurnAway(v, b, bearing);
        return 0;
    }
    if (d <= p->radarDist) {
        if (d < p->maxChaseDist) {
            b->goal.altitude = aivehCbtClamp(int64_t(t->pos[2]) + b->altitudeOffset);
            if (d < p->minChaseDist) {
                b->goalSpeed = c <= 64 ? aivehCbtMatchSpeed(t) : b->combatSpeed;
                b->goal.heading = v->yaw;
            }
        }
        if (aiveh_WeaponCanBear(v)) b->blindTime = 0;
    } else if (b->blindTime > 930) {
        aiveh_SetTarget(v, nullptr);
        b->nextState = b->homeState;
        return 0;
    }
    aivehCbtRunLimits(v, b);
    // A plane never reverses: the speed stays between the minimum and the combat speed.
    b->goalSpeed = std::max(b->goalSpeed, p->helo.minSpeed);
    b->goalSpeed = std::min(b->goalSpeed, b->combatSpeed);
    return 0;
}

int32_t aivehCbtNothing(DCB*) { return 0; }

// The table in its stored order.
const AIVehManoeuvre g_aivehManoeuvres[] = {
    {AIVEH_MAN_CLIMB, aivehCbtClimb},
    {AIVEH_MAN_BREAK_TURN, aivehCbtBreakTurn},
    {AIVEH_MAN_LONG_CLIMB, aivehCbtLongClimb},
    {AIVEH_MAN_HOVER_TURN, aivehCbtHoverTurn},
    {AIVEH_MAN_FLY_AWAY, aivehCbtFlyAway},
    {AIVEH_MAN_HELO_RUN, aivehCbtHeloRun},
    {0x10001, aivehCbtNothing},
    {0x10002, aivehCbtNothing},
    {0x10003, aivehCbtNothing},
    {0x10004, aivehCbtNothing},
    {AIVEH_MAN_PLANE_RUN, aivehCbtPlaneRun},
};

// ---- COMBAT ----

// The decision on a firing tick with a target: steering, and 1 when the target lies within half the
// view cone of the heading (the vehicle wants a shot).
int32_t aivehCbtEngage(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    const AIParams* p = b->params;
    DCB* t = aiveh_KeepTarget(v, aiveh_FollowRouteAir, aiveh_ChooseTargetAir);
    if (!t) return 0;
    const uint32_t bearing = aivehCbtBearing(v->pos, t->pos);
    if (p->combatFlags & AIVEH_FOLLOW_WP) {
        aiveh_FollowRouteAir(v, b);
    } else if ((p->combatFlags & AIVEH_FLEE) || b->unarmed) {
        aivehCbtTurnAway(v, b, bearing);
    } else {
        aiveh_RunManoeuvre(v);
        if (v->vehicle_ai != b) return 0;
    }
    return aiveh_WithinHalfCone(v, bearing);
}

// Without a target, on every update: cruise at the combat altitude and look for one.
void aivehCbtSearch(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    const AIParams* p = b->params;
    b->burstOffset = kAivehBurstStart;
    b->goal.x = b->goal.y = 0;
    b->goal.altitude = aivehCbtClamp(int64_t(aiveh_HighFloor(v)) + p->helo.combatAltitude + b->altitudeOffset);
    aivehCbtCruise(b);
    if (p->combatFlags & AIVEH_FOLLOW_WP) {
        aiveh_FollowRouteAir(v, b);
    } else if (p->combatFlags & AIVEH_FLEE) {
        b->goal.heading = v->yaw;
        b->goal.altitude = std::max(b->goal.altitude, aivehCbtHeightFloor(v, b));
    } else {
        aiveh_RunManoeuvre(v);
        if (v->vehicle_ai != b) return;
        if (DCB* t = aiveh_ChooseTargetAir(v)) {
            aiveh_Acquire(v, t, AIVEH_HELO_COMBAT);
            return;
        }
    }
    if (b->blindTime > (aivehCbtPlane(b) ? 929 : 619)) {
        aiveh_SetTarget(v, nullptr);
        b->nextState = b->homeState;
    }
}

// ---- WINGMAN ----

// The reference of the wingman order (a position record and, where there is one, its object).
struct AivehWingRef {
    int32_t pos[6];
    DCB* object;
};

AivehWingRef aivehWingReference(DCB* v, AIVehicleBlock* b, AIVehWingmanOrder* w) {
    auto of = [](DCB* o) { return AivehWingRef{{o->pos[0], o->pos[1], o->pos[2], o->yaw, o->pitch, o->roll}, o}; };
    switch (w->type) {
    case 2:
        if (b->commandedTarget) return of(b->commandedTarget);
        w->type = 0;
        break;
    case 3:
        if (w->escorted) return of(w->escorted);
        w->type = 0;
        return of(v);
    case 4: {
        AivehWingRef r{{}, nullptr};
        std::copy(w->hold, w->hold + 6, r.pos);
        return r;
    }
    default: break;
    }
    return of(localperson_State.object ? localperson_State.object : v);
}

// A kept target of the wingman: any while following or holding, the commanded one when attacking, one
// that is after the escorted object when escorting.
bool aivehWingKeeps(const AIVehicleBlock* b, const AIVehWingmanOrder* w, DCB* t) {
    switch (w->type) {
    case 0:
    case 4: return true;
    case 2: return t == b->commandedTarget;
    case 3: return t->person_ext && w->escorted && static_cast<DCB*>(t->person_ext->target) == w->escorted;
    default: return false;
    }
}

int32_t aivehWingGroundSpeed(const DCB* o) {
    const double vx = o->vel[0], vy = o->vel[1];
    return aivehCbtClamp(static_cast<int64_t>(std::sqrt(vx * vx + vy * vy)));
}

}  // namespace

const AIVehManoeuvre* aiveh_FindManoeuvre(int32_t id) {
    for (const AIVehManoeuvre& m : g_aivehManoeuvres)
        if (m.id == id) return &m;
    return nullptr;
}

const AIVehManoeuvre* aiveh_GetManoeuvres(int32_t* count) {
    if (count) *count = static_cast<int32_t>(sizeof g_aivehManoeuvres / sizeof g_aivehManoeuvres[0]);
    return g_aivehManoeuvres;
}

int32_t aiveh_RunManoeuvre(DCB* v) {
    AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b || !b->side) return 0;
    const AIVehManoeuvre* m = aiveh_FindManoeuvre(b->side->words[AIVEH_SIDE_MAN]);
    return m ? m->run(v) : 0;
}

void aiveh_HeloCombatEnter(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    aiveh_StateAlarm(v);
    b->goalSpeed = b->combatSpeed;
    b->side->words[AIVEH_SIDE_MAN] = aivehCbtPlane(b) ? AIVEH_MAN_PLANE_RUN : AIVEH_MAN_HELO_RUN;
    aivehCbtDrawCircling(b);
    b->period = 1;
}

void aiveh_HeloCombatExit(DCB* v) {
    v->vehicle_ai->sideSpeed = 0;
    v->vehicle_ai->lastFired = 0;
}

void aiveh_HeloCombatUpdate(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    const AIParams* p = b->params;
    if (v->hit_points <= 0) {
        aivehCbtDeathReport(v);
        return;
    }
    aiveh_CombatFire(v, aivehCbtEngage);
    if (v->vehicle_ai != b) return;
    // Remote-controlled fire and a locked burst take the whole update.
    if (p->combatFlags & AIVEH_RC_FIRE) return;
    if ((p->combatFlags & AIVEH_ATEAM_LOCK) && b->burstTimer >= 1 && b->burstTimer <= kAivehBurstTimerEnd) return;
    if (b->target && b->target->hit_points <= 0) aiveh_SetTarget(v, nullptr);
    if (!b->target) {
        aivehCbtSearch(v);
        return;
    }
    // Between decision ticks an armed helicopter only makes follow-up shots; an unarmed one steers on.
    if (b->stepAccum != 0 && b->unarmed) aivehCbtEngage(v);
}

void aiveh_HeloEvadeEnter(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    const AIParams* p = b->params;
    aiveh_StateAlarm(v);
    b->goalSpeed = b->combatSpeed;
    if (!b->target && b->lastAttacker) aiveh_SetTarget(v, b->lastAttacker);
    if (p->evadeFlags & (AIVEH_FOLLOW_WP | AIVEH_FLEE)) {
        const bool combat = (p->evadeFlags & AIVEH_FLEE) || b->target;
        b->nextState = combat ? AIVEH_HELO_COMBAT : AIVEH_HELO_FOLLOWWP;
        aiveh_GetStateHandlers(b->nextState).enter(v);
        return;
    }
    if (v->hit_points <= 0) {
        aivehCbtDeathReport(v);
        return;
    }
    if (b->blindTime < 0) b->blindTime = 0;
    aivehCbtDrawCircling(b);
    if (aivehCbtPlane(b)) {
        b->nextState = AIVEH_HELO_COMBAT;
        aiveh_GetStateHandlers(b->nextState).enter(v);
        return;
    }
    int32_t* w = b->side->words;
    DCB* threat = b->target ? b->target : b->lastAttacker;
    int32_t man = AIVEH_MAN_HOVER_TURN;
    int32_t turnSide = 0;
    if (threat) {
        // The threat's angle off the nose, measured from the threat back to the heading.
        uint32_t r = ((static_cast<uint32_t>(v->yaw) - aivehCbtBearing(v->pos, threat->pos)) >> 24) & 0xFF;
        if (r >= 128) {
            r = 256 - r;
            turnSide = 1;
        }
        const uint32_t quarter = turnSide ? 0u - kAivehCbtQuarter : kAivehCbtQuarter;
        const uint32_t almostHalf = turnSide ? 0u - kAivehCbt179 : kAivehCbt179;
        if (r <= 10) {
            man = AIVEH_MAN_BREAK_TURN;
            b->goal.heading = aivehCbtAdd(v->yaw, quarter);
        } else if (r <= 31) {
            man = AIVEH_MAN_CLIMB;
            b->goal.heading = aivehCbtAdd(v->yaw, quarter);
        } else if (r <= 63) {
            man = AIVEH_MAN_LONG_CLIMB;
            b->goal.heading = aivehCbtAdd(v->yaw, almostHalf);
        }
    }
    w[AIVEH_SIDE_MAN] = man;
    w[AIVEH_SIDE_RESULT] = 0;
    w[AIVEH_SIDE_ELAPSED] = 0;
    w[AIVEH_SIDE_TURN] = turnSide;
    b->period = 16;
}

void aiveh_HeloEvadeUpdate(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    if (aivehCbtPlane(b)) {
        aiveh_FlarePulse(v);
        return;
    }
    if (v->hit_points <= 0) {
        aivehCbtDeathReport(v);
        return;
    }
    aiveh_FlarePulse(v);
    const int32_t result = aiveh_RunManoeuvre(v);
    if (v->vehicle_ai != b) return;
    b->side->words[AIVEH_SIDE_RESULT] = result;
    if (result == 0) aivehCbtAfterManoeuvre(b);
    b->goal.altitude = std::max(b->goal.altitude, aivehCbtHeightFloor(v, b));
}

void aiveh_HeloEvadeExit(DCB* v) { v->vehicle_ai->sideSpeed = 0; }

void aiveh_HeloWingmanEnter(DCB* v) { v->vehicle_ai->period = 16; }

void aiveh_HeloWingmanUpdate(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    const AIParams* p = b->params;
    if (v->hit_points <= 0) {
        aivehCbtDeathReport(v);
        return;
    }
    AIVehWingmanOrder none{};
    AIVehWingmanOrder* w = b->wingman ? b->wingman : &none;
    const AivehWingRef ref = aivehWingReference(v, b, w);
    DCB* t = nullptr;
    if (!(p->combatFlags & AIVEH_NO_ACTION) && w->type != 1) {
        t = aiveh_ChooseTargetAir(v);
        if (t && !aivehWingKeeps(b, w, t)) t = nullptr;
    }
    aiveh_FlarePulse(v);
    if (t) {
        aiveh_Acquire(v, t, AIVEH_HELO_COMBAT);
        return;
    }
    b->goal = AIVehGoal{ref.pos[0], ref.pos[1], ref.pos[2], ref.pos[3], ref.pos[4], ref.pos[5]};
    b->goal.heading = static_cast<int32_t>(aivehCbtBearing(v->pos, ref.pos));
    const int32_t d = aivehCbtDistance(v->pos, ref.pos);
    const bool near = d < kAivehCbtNear;
    DCB* o = ref.object;
    if (d >= kAivehCbtFar) {
        b->goalSpeed = b->combatSpeed;
        b->goal.altitude = aivehCbtClamp(int64_t(aiveh_HighFloor(v)) + p->helo.patrolAltitude);
    } else if (w->type == 4 || !o) {
        b->goalSpeed = 0;
        b->goal.altitude = ref.pos[2];
    } else if (w->type == 3 && o->vehicle_ai) {
        b->goal.altitude = o->vehicle_ai->goal.altitude;
        b->goalSpeed = o->vehicle_ai->goalSpeed;
        if (near) {
            b->goalSpeed = static_cast<int32_t>(int64_t(b->goalSpeed) * 17 / 20);
            b->goal.altitude = aivehCbtClamp(int64_t(b->goal.altitude) + kAivehCbtRise);
        }
    } else if (w->type == 2 && o->vehicle_ai) {
        b->goal.altitude = o->vehicle_ai->goal.altitude;
        b->goalSpeed = o->vehicle_ai->goalSpeed;
    } else {
        // The player, an escorted person or a commanded target on foot: its height and ground speed.
        b->goal.altitude = o->pos[2];
        b->goalSpeed = aivehWingGroundSpeed(o);
        if (near && w->type != 2) {
            b->goalSpeed = static_cast<int32_t>(int64_t(b->goalSpeed) * 3 / 5);
            b->goal.altitude = aivehCbtClamp(int64_t(b->goal.altitude) + kAivehCbtRise);
        }
    }
    b->goal.altitude = std::max(b->goal.altitude, aivehCbtHeightFloor(v, b));
    if (b->goalSpeed > b->combatSpeed) b->goalSpeed = b->combatSpeed;
    if (b->goalSpeed < p->helo.minSpeed) b->goalSpeed = p->helo.minSpeed;
    b->climbLimit = p->helo.patrolClimb;
}
