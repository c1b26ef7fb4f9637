// The helicopter states that hold no combat: landing, route and formation flight, the quiet PRETTY
// state, dying and death. They run on the host at the vehicle's decision period and write the
// steering goal the helicopter movement follows; reports to the vehicle itself go through the
// message queue and land at the next pump.
#include <cstring>

#include "ai/aiveh.h"
#include "ai/aiveh_draw_link.h"
#include "net/netmode.h"
#include "weapons/ammodef.h"
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "world/dcb.h"
#include "world/world_state.h"

namespace {

constexpr int32_t kAivehHeliFinalDescent = 2114;
constexpr int32_t kAivehHeliSlowBand = 0x4FFFF;  // 5 m above the floor: the slow final descent starts
constexpr int32_t kAivehHeliDyingClimb = 1336;
constexpr uint32_t kAivehHeliHalfTurn = 0x7FFFFFFFu;

// Reports the death of the helicopter to itself: on the ground (at or below its floor) it is dead,
// in the air it is dying.
void aivehHeliDeathReport(DCB* v) {
    const bool grounded = aiveh_FloorHeight(v, 0) > v->pos[2];
    aiveh_Post(v, grounded ? AIVEH_MSG_DEAD : AIVEH_MSG_DYING, 0.0f, 0);
}

// True when the hit being dealt came from the "20mm" ammunition (those kills spiral down whole).
bool aivehHeliHitBy20mm() {
    const HitRecord* hit = round_GetHitInfo();
    if (!hit || !hit->round) return false;
    const AmmoDef* ammo = ammodef_Get(hit->round->ammoIndex);
    return ammo && std::strcmp(ammo->name, "20mm") == 0;
}

void aivehHeliReportDestroyed(DCB* v) {
    if (server_IsNetworked() && server_IsHost() && aiveh_State.hooks.sendDestroyed) aiveh_State.hooks.sendDestroyed(v);
}

}  // namespace

void aiveh_HeloLandEnter(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    aiveh_StateCalm(v);
    b->period = 8;
    b->climbLimit = b->params->helo.patrolClimb / 2;
    const int32_t floor = aiveh_FloorHeight(v, 0);
    b->goal = AIVehGoal{v->pos[0], v->pos[1], floor, v->yaw, 0, 0};
    b->goalSpeed = 0;
    if (int64_t(v->pos[2]) < int64_t(floor) - 0x4000) aiveh_Post(v, AIVEH_MSG_DEAD, 0.0f, 0);
}

void aiveh_HeloLandUpdate(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    const int32_t floor = aiveh_FloorHeight(v, 0);
    b->goal.altitude = floor;
    b->goalSpeed = 0;
    if (v->pos[2] > floor) {
        b->climbLimit =
            int64_t(v->pos[2]) - floor > kAivehHeliSlowBand ? b->params->helo.patrolClimb / 2 : kAivehHeliFinalDescent;
        return;
    }
    v->pos[2] = floor;
    b->climbLimit = 0;
    b->nextState = AIVEH_HELO_PRETTY;
}

void aiveh_HeloFollowEnter(DCB* v) { v->vehicle_ai->period = 16; }

void aiveh_HeloFormationEnter(DCB* v) {
    v->vehicle_ai->period = 16;
    aiveh_StateCalm(v);
}

void aiveh_HeloFollowUpdate(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    if (v->hit_points <= 0) {
        aivehHeliDeathReport(v);
        return;
    }
    DCB* t = (b->params->combatFlags & AIVEH_NO_ACTION) ? nullptr : aiveh_ChooseTargetAir(v);
    aiveh_FlarePulse(v);
    if (!t) aiveh_FollowRouteAir(v, b);
    else aiveh_Acquire(v, t, AIVEH_HELO_COMBAT);
}

void aiveh_HeloPrettyEnter(DCB* v) {
    v->vehicle_ai->period = 64;
    aiveh_StateCalm(v);
}

void aiveh_HeloPrettyUpdate(DCB* v) {
    if (v->hit_points <= 0) aiveh_Post(v, AIVEH_MSG_PRETTY_DESTROYED, 0.0f, 0);
}

void aiveh_HeloDyingEnter(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    const int32_t floor = aiveh_FloorHeight(v, 0);
    if (!aivehHeliHitBy20mm() && !(v->flags & DCB_SHOW_DEAD) && v->pos[2] > floor) {
        aiveh_DestroyHelicopter(v, 1, 0);
        aivehHeliReportDestroyed(v);
        if (v->vehicle_ai != b) return;
    }
    aiveh_StateAlarm(v);
    b->period = 16;
    b->climbLimit = kAivehHeliDyingClimb;
    if (v->pos[2] < floor) aiveh_Post(v, AIVEH_MSG_DEAD, 0.0f, 0);
}

void aiveh_HeloDyingUpdate(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    if (v->pos[2] > aiveh_FloorHeight(v, 0)) {
        // A widening spiral down to the ground.
        b->climbLimit += kAivehHeliDyingClimb;
        b->goal.altitude = -1;
        b->goal.heading = static_cast<int32_t>(static_cast<uint32_t>(v->yaw) + kAivehHeliHalfTurn);
        b->goal.pitch = b->goal.roll = 0;
        b->goalSpeed = b->patrolSpeed;
        return;
    }
    aiveh_Post(v, AIVEH_MSG_DEAD, 0.0f, 0);
}

void aiveh_HeloDeadEnter(DCB* v) {
    AIVehicleBlock* b = v->vehicle_ai;
    if (!(v->flags & DCB_SHOW_DEAD)) {
        aiveh_DestroyHelicopter(v, 0, 0);
        aivehHeliReportDestroyed(v);
        if (v->vehicle_ai != b) return;
    }
    aiveh_StateAlarm(v);
    v->flags |= DCB_DESTROYED | DCB_SHOW_DEAD;
    if (!v->death_tick) v->death_tick = world_State.tickCount;
    aiveh_ForgetTarget(v);
    aiveh_SetTarget(v, nullptr);
    b->period = 128;
}
