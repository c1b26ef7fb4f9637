// The ground-vehicle states (cars and trucks, boats, trains) and the pieces every vehicle state
// shares: alarm, calm, the flare pulse and the acquisition of a target.
//
// The update handlers run on the host at the vehicle's decision period and only write the steering
// goal; the ground movement takes the height from the ground, so the climb limit stays 0. Messages a
// state posts to its own vehicle are delivered at the next pump, so a report never re-enters the
// state machine from inside a handler.
#include <algorithm>
#include <cstdlib>

#include "ai/aiveh.h"
#include "engine/math.h"
#include "net/netmode.h"
#include "terrain/env.h"
#include "world/class_util.h"
#include "world/dcb.h"
#include "world/destroy.h"
#include "world/mission_load.h"
#include "world/world_state.h"

namespace {

// A quarter and a half turn as the states add them to a heading.
constexpr uint32_t kAivehGroundQuarter = 0x40000000u;
constexpr uint32_t kAivehGroundAway = 0x7FFFFF80u;
constexpr uint32_t kAivehGroundTurnRound = 0x7FFFFFFFu;
// Ground speed (16.16 metres per tick) above which a killed vehicle rolls on as a dying one.
constexpr int32_t kAivehGroundRollingSpeed = 1056;
constexpr int32_t kAivehGroundBlindDrop = 620;

int32_t aivehGroundAbs(int64_t v) { return static_cast<int32_t>(std::min<int64_t>(std::llabs(v), INT32_MAX)); }

int32_t aivehGroundDistance(const DCB* a, const DCB* b) {
    return math_FastDistance(aivehGroundAbs(int64_t(b->pos[0]) - a->pos[0]),
                             aivehGroundAbs(int64_t(b->pos[1]) - a->pos[1]), 0);
}

uint32_t aivehGroundBearing(const DCB* from, const DCB* to) {
    return static_cast<uint32_t>(class_Bearing(int64_t(to->pos[0]) - from->pos[0], int64_t(to->pos[1]) - from->pos[1]));
}

int32_t aivehGroundHeading(int32_t yaw, uint32_t add) { return static_cast<int32_t>(static_cast<uint32_t>(yaw) + add); }

// Reports the death of the vehicle to itself: a rolling vehicle dies slowly, a standing one at once.
void aivehGroundDeathReport(DCB* v) {
    aiveh_Post(v, aiveh_GroundSpeed(v) > kAivehGroundRollingSpeed ? AIVEH_MSG_DYING : AIVEH_MSG_DEAD, 0.0f, 0);
}

// The vehicle shows its destroyed model and, on a networked host, every player learns it.
void aivehGroundDestroy(DCB* v) {
    if (v->flags & DCB_SHOW_DEAD) return;
    destroy_Object(v, 0);
    if (server_IsNetworked() && server_IsHost() && aiveh_State.hooks.sendDestroyed) aiveh_State.hooks.sendDestroyed(v);
}

}  // namespace

void aiveh_GroundFollowEnter(DCB* v) { v->vehicle_ai->period = 16; }

void aiveh_GroundFormationEnter(DCB* v) {
    aiveh_StateCalm(v);
    v->vehicle_ai->period = 16;
}

void aiveh_GroundFollowUpdate(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    if (v->hit_points <= 0) {
        aivehGroundDeathReport(v);
        return;
    }
    DCB* t = (b->params->combatFlags & AIVEH_NO_ACTION) ? nullptr : aiveh_ChooseTargetGround(v);
    aiveh_FlarePulse(v);
    if (!t) aiveh_FollowRouteGround(v, b);
    else aiveh_Acquire(v, t, AIVEH_GROUND_COMBAT);
}

void aiveh_GroundCombatEnter(DCB* v) {
    aiveh_StateAlarm(v);
    v->vehicle_ai->period = 1;
}
void aiveh_GroundCombatExit(DCB* v) { v->vehicle_ai->lastFired = 0; }

namespace {

// The target's speed as a pursuer matches it: an AI vehicle's goal speed, else its ground speed.
int32_t aivehGroundMatchSpeed(DCB* t) { return t->vehicle_ai ? t->vehicle_ai->goalSpeed : aiveh_GroundSpeed(t); }

// Steering toward (or away from) the current target; returns 1 when the target lies within half the
// view cone of the heading, that is, when the vehicle wants a shot.
int32_t aivehGroundEngage(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    const AIParams* p = b->params;
    DCB* t = aiveh_KeepTarget(v, aiveh_FollowRouteGround,
                              aiveh_IsHelo(b) ? aiveh_ChooseTargetAir : aiveh_ChooseTargetGround);
    if (!t) return 0;
    const uint32_t bearing = aivehGroundBearing(v, t);
    const int32_t d = aivehGroundDistance(v, t);
    if (p->combatFlags & AIVEH_FOLLOW_WP) {
        aiveh_FollowRouteGround(v, b);
    } else {
        b->goal.x = b->goal.y = 0;
        if ((p->combatFlags & AIVEH_FLEE) || b->unarmed) {
            b->goal.heading = static_cast<int32_t>(bearing + kAivehGroundAway);
        } else {
            b->goal.heading = static_cast<int32_t>(bearing);
            if (d <= p->radarDist) {
                if (aiveh_WeaponCanBear(v)) b->blindTime = 0;
                b->goalSpeed = d < p->maxChaseDist && d < p->minChaseDist ? aivehGroundMatchSpeed(t) : b->combatSpeed;
            } else if (b->blindTime > kAivehGroundBlindDrop) {
                b->nextState = b->homeState;
                aiveh_SetTarget(v, nullptr);
            }
        }
    }
    // Ground vehicles never reverse in combat.
    b->goalSpeed = std::clamp(b->goalSpeed, 0, std::max(b->combatSpeed, 0));
    b->goal.pitch = b->goal.roll = 0;
    b->climbLimit = 0;
    return aiveh_WithinHalfCone(v, bearing);
}

// Without a target, on every update: circle while searching, and give up after a while.
void aivehGroundSearch(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    const AIParams* p = b->params;
    b->burstOffset = kAivehBurstStart;
    b->goal.x = b->goal.y = 0;
    if (p->combatFlags & AIVEH_FOLLOW_WP) {
        aiveh_FollowRouteGround(v, b);
    } else if (p->combatFlags & AIVEH_FLEE) {
        b->goal.heading = v->yaw;
    } else {
        const bool straight = b->blindTime >= 125 && b->blindTime <= 434;
        b->goal.heading = straight ? v->yaw : aivehGroundHeading(v->yaw, kAivehGroundQuarter);
        b->goal.pitch = b->goal.roll = 0;
        b->goalSpeed = b->patrolSpeed;
        if (DCB* t = aiveh_ChooseTargetGround(v)) {
            aiveh_Acquire(v, t, AIVEH_GROUND_COMBAT);
            return;
        }
    }
    if (b->blindTime > kAivehGroundBlindDrop) {
        aiveh_SetTarget(v, nullptr);
        b->nextState = b->homeState;
    }
}

}  // namespace

void aiveh_GroundCombatUpdate(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    const AIParams* p = b->params;
    if (v->hit_points <= 0) {
        aivehGroundDeathReport(v);
        return;
    }
    aiveh_CombatFire(v, aivehGroundEngage);
    if (v->vehicle_ai != b) return;
    // Remote-controlled fire and a locked burst take the whole update.
    if (p->combatFlags & AIVEH_RC_FIRE) return;
    if ((p->combatFlags & AIVEH_ATEAM_LOCK) && b->burstTimer >= 1 && b->burstTimer <= kAivehBurstTimerEnd) return;
    if (!b->target) {
        aivehGroundSearch(v);
        return;
    }
    // Between decision ticks an armed vehicle only makes follow-up shots; an unarmed one steers on.
    const bool tick = b->stepAccum == 0;
    if (!tick && b->unarmed) aivehGroundEngage(v);
}

void aiveh_GroundEvadeEnter(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    const AIParams* p = b->params;
    aiveh_StateAlarm(v);
    if (p->evadeFlags & (AIVEH_FOLLOW_WP | AIVEH_FLEE)) {
        const bool combat = (p->evadeFlags & AIVEH_FLEE) || b->target;
        b->nextState = combat ? AIVEH_GROUND_COMBAT : AIVEH_GROUND_FOLLOWWP;
        aiveh_GetStateHandlers(b->nextState).enter(v);
        return;
    }
    if (v->hit_points <= 0) {
        aivehGroundDeathReport(v);
        return;
    }
    b->side->words[0] = 1;
    b->side->words[1] = static_cast<int32_t>(kAivehGroundTurnRound);
    b->side->words[2] = 1;
    b->goal.heading = aivehGroundHeading(v->yaw, kAivehGroundTurnRound);
    b->goal.pitch = b->goal.roll = 0;
    b->goalSpeed = b->combatSpeed;
    b->period = 16;
}

void aiveh_GroundEvadeUpdate(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    const AIParams* p = b->params;
    if (v->hit_points <= 0) {
        aivehGroundDeathReport(v);
        return;
    }
    aiveh_FlarePulse(v);
    if (b->side->words[2]) {
        // Compared as a signed difference, so a window across angle 0 and a turn rate of 0 both end.
        const int64_t off =
            static_cast<int32_t>(static_cast<uint32_t>(v->yaw) - static_cast<uint32_t>(b->goal.heading));
        if (std::llabs(off) <= std::llabs(static_cast<int64_t>(p->ground.turnRate))) b->side->words[2] = 0;
    }
    if (!b->side->words[2]) b->nextState = (p->combatFlags & AIVEH_NO_ACTION) ? b->homeState : AIVEH_GROUND_COMBAT;
}

void aiveh_GroundDyingEnter(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    aivehGroundDestroy(v);
    if (v->vehicle_ai != b) return;
    // The guns a vehicle carries die with it.
    for (int32_t g = 0; g < b->gunCount; ++g) {
        DCB* gun = b->guns[g].gun;
        if (!gun || !gun->def_index || gun->hit_points <= 0) continue;
        gun->hit_points = 0;
        if (gun->event) gun->event(gun, 1, 0);
        if (v->vehicle_ai != b) return;
    }
    aiveh_StateAlarm(v);
    b->period = 16;
    if (aiveh_GroundSpeed(v) <= kAivehGroundRollingSpeed) aiveh_Post(v, AIVEH_MSG_DEAD, 0.0f, 0);
}

void aiveh_GroundDyingUpdate(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    if (aiveh_GroundSpeed(v) > kAivehGroundRollingSpeed) {
        b->goalSpeed = 0;
        b->goal.pitch = b->goal.roll = 0;
        return;
    }
    aiveh_Post(v, AIVEH_MSG_DEAD, 0.0f, 0);
}

void aiveh_GroundPrettyEnter(DCB* v) {
    aiveh_StateCalm(v);
    v->vehicle_ai->period = 64;
}

void aiveh_GroundPrettyUpdate(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    const bool boat = b->params->subtype == AIVEH_SUB_BOAT;
    if (v->hit_points <= 0) {
        aiveh_Post(v, boat ? AIVEH_MSG_DYING : AIVEH_MSG_PRETTY_DESTROYED, 0.0f, 0);
        return;
    }
    if (!boat) return;
    // A boat holds its place on the water surface.
    b->goal = AIVehGoal{v->pos[0], v->pos[1], env_State.waterHeight, v->yaw, v->pitch, v->roll};
}

void aiveh_GroundDeadEnter(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    aiveh_StateAlarm(v);
    aivehGroundDestroy(v);
    if (v->vehicle_ai != b) return;
    if (!v->death_tick) v->death_tick = world_State.tickCount;
    aiveh_ForgetTarget(v);
    aiveh_SetTarget(v, nullptr);
    b->period = 128;
}

int32_t aiveh_GroundSpeed(const DCB* v) {
    return v ? math_FastDistance(aivehGroundAbs(v->vel[0]), aivehGroundAbs(v->vel[1]), 0) : 0;
}

void aiveh_StateAlarm(DCB* v) {
    AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b) return;
    if (v->person_ext) v->person_ext->alert = 2;
    b->requestedAlert = b->alert = 2;
    world_SetGroupStatus2(v->group);
    aiveh_AlarmNeighbours(v);
}

void aiveh_StateCalm(DCB* v) {
    AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b) return;
    if (v->person_ext) v->person_ext->alert = 0;
    b->requestedAlert = b->alert = 0;
}

void aiveh_FlarePulse(DCB* v) {
    AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b) return;
    if ((b->params->evadeFlags & AIVEH_COUNTER) && b->flareCountdown > 0) aiveh_DropFlares(v);
    b->flareCountdown = std::max(b->flareCountdown - b->period, 0);
}

void aiveh_Acquire(DCB* v, DCB* target, int32_t combatState) {
    AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b || !target) return;
    if (aiveh_State.hooks.noteSighting) aiveh_State.hooks.noteSighting(v, target, 0);
    aiveh_SetTarget(v, target);
    b->blindTime = 0;
    const int32_t react = b->params->reactTime;
    b->reactCountdown = react + (react ? static_cast<int32_t>(math_Rand3() % 62) : 0);
    b->nextState = combatState;
    if (aiveh_State.hooks.noteSighting) aiveh_State.hooks.noteSighting(v, target, 1);
}
