// AI vehicle weapons: aiming from the mounts (turrets that traverse at their own pace, pitch-locked
// weapons that fire without a target), the combat firing step with its burst modes, flares from the
// flare points and the mounted guns that ride on "agun" points.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ai/aiveh.h"
#include "engine/math.h"
#include "engine/mathf.h"
#include "gfx/ctrlreg.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "platform/bytes.h"
#include "weapons/ammodef.h"
#include "weapons/wpnstate.h"
#include "world/bearing.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/scan.h"

namespace {

// One degree in 32-bit angle words, where a full turn is 2^32, rounded down. The lost fraction
// stays tiny: 45 of these make 536870880, just 32 units short of an exact eighth of a turn.
constexpr uint32_t kAivehDeg = 11930464u;
constexpr int32_t kAivehAimErrorStep = 8947848;  // 0.75 degrees
constexpr int32_t kAivehBurstStep = 10918;       // about 0.167 m
constexpr uint32_t kAivehScanFlags = 0x6F;
constexpr uint32_t kAivehTrackingFlag = 0x8000;

// Every round and flare in this file leaves through here, so a launch hook set in aiveh_State
// takes the place of wpn_LaunchAmmo for all of them.
void aivehLaunch(const PosRecord* muzzle, DCB* shooter, int32_t ammo) {
    if (aiveh_State.launch) aiveh_State.launch(muzzle, shooter, ammo);
    else wpn_LaunchAmmo(muzzle, shooter, ammo);
}

// Position first, then yaw, pitch and roll. Other code walks such a record as six consecutive
// words, so index 3 is the yaw and index 4 the pitch in the aim arrays.
PosRecord aivehPlacement(const DCB* v) { return PosRecord{v->pos[0], v->pos[1], v->pos[2], v->yaw, v->pitch, v->roll}; }

// The vehicle's matrix, scaled when it has a scale.
FixMatrix aivehMatrix(const DCB* v) {
    FixMatrix m{};
    const PosRecord pos = aivehPlacement(v);
    // A scale of 0 and a scale of 0x10000 both mean natural size and take the unscaled path.
    if (v->scale && v->scale != 0x10000) math_MatrixFromPositionScaled(&m, &pos, v->scale);
    else math_MatrixFromPosition(&m, &pos);
    return m;
}

FixVec aivehPointWorld(const FixMatrix& m, const ModelPoint* p) {
    const FixVec local{p->pos[0], p->pos[1], p->pos[2]};
    FixVec out{};
    math_TransformFix(&m, &local, &out);
    return out;
}

// Hands the turret registers of the vehicle's type to the model's control registers, so that bones
// computed now show the turret turned as it aims.
void aivehPoseTurret(const DCB* v) {
    const bool helo = aiveh_IsHelo(v->vehicle_ai) != 0;
    const int32_t base = helo ? 0 : 2;
    const int32_t yaw = model_CtrlRegIndex(helo ? "HELO_GUNYAW" : "VEHICLE_GUNYAW");
    const int32_t pitch = model_CtrlRegIndex(helo ? "HELO_GUNPITCH" : "VEHICLE_GUNPITCH");
    // Only a positive register index is written; a name that gives none is passed over.
    if (yaw > 0) model_SetCtrlReg(yaw, aiveh_State.turretRegs[base]);
    if (pitch > 0) model_SetCtrlReg(pitch, aiveh_State.turretRegs[base + 1]);
}

// Where a mount is in the world: through its bone when the vehicle's model has parts (a turret
// fires from the origin of its part, posed with the turret registers), else the point moved by
// the vehicle's matrix.
FixVec aivehMountWorld(const DCB* v, const ModelPoint* p, bool turret) {
    const ModelNode* model = v->model ? v->model : (v->def ? v->def->models[0] : nullptr);
    const PosRecord place = aivehPlacement(v);
    if (turret) aivehPoseTurret(v);
    MatrixF bone{};
    if (model && model_PointBone(&bone, &place, p, model)) {
        FixVec out{};
        if (!turret) {
            model_GetPointPos(&out, &place, nullptr, p, model);
            return out;
        }
        // Sending the zero vector through the bone gives the origin of the part itself, so a
        // turret's shot does not depend on the offset of the point within that part.
        const Vec3F zero{0.0f, 0.0f, 0.0f};
        float r[4];
        math_TransformVec4F(&bone, &zero, r);
        const Vec3F origin{r[0], r[1], r[2]};
        math_D3DToFixVector(&out, &origin);
        return out;
    }
    return aivehPointWorld(aivehMatrix(v), p);
}

// Angle folded to 0..128 in 1/256 turns.
uint32_t aivehFold(int32_t angle) {
    // Only the top byte counts, so the result is coarse: a quarter turn gives 64 and 0xFF000000
    // gives 256 - 255 = 1. A tiny negative angle folds to 1 while a tiny positive one folds to 0.
    const uint32_t f = (static_cast<uint32_t>(angle) >> 24) & 0xFF;
    return f >= 128 ? 256 - f : f;
}

// Both weapons share one readiness word: ticks since the last shot of weapon 0 in the low half, of
// weapon 1 in the high half. Restarting one must leave the other half untouched.
uint32_t aivehHalf(uint32_t readiness, int32_t w) { return w == 0 ? readiness & 0xFFFF : readiness >> 16; }
uint32_t aivehRestartHalf(uint32_t readiness, int32_t w) {
    return w == 0 ? readiness & 0xFFFF0000u : readiness & 0xFFFFu;
}

// The registers take the upper 16 bits of the aimed yaw and pitch. They are shared by all
// vehicles, with one pair for helicopters and one for the rest, so they must be written just
// before the bones of this vehicle are posed.
void aivehSetTurretRegisters(const AIVehicleBlock* b) {
    const int32_t base = aiveh_IsHelo(b) ? 0 : 2;
    aiveh_State.turretRegs[base] = b->aim[3] >> 16;
    aiveh_State.turretRegs[base + 1] = b->aim[4] >> 16;
}

// The parameters hold full cone widths and the scan gets half of each, measured from the middle.
// The record keeps the pose pointer rather than a copy, so the caller's pose must outlive the
// scan.
TargetScan aivehScanRecord(DCB* v, const int32_t* pose, uint32_t weaponCone, int32_t range, uint32_t flags) {
    const AIParams* p = v->vehicle_ai->params;
    TargetScan s{};
    s.pose = pose;
    s.scanner = v;
    s.flags = flags;
    s.visualRange = p->viewDist;
    s.visualCone = p->viewCone / 2;
    s.heatRange = p->radarDist;
    s.heatCone = p->radarCone / 2;
    s.proximityRange = range;
    s.proximityCone = weaponCone / 2;
    s.side = v->side;
    return s;
}

// The shot sequence shared by every firing path: aim, error, launch and the bookkeeping. 1 when fired.
int32_t aivehShoot(DCB* v, AIVehicleBlock* b, int32_t w, int32_t tracking) {
    const AIParams* p = b->params;
    const AIWeaponParams& wp = p->weapons[w];
    // Zero rounds means empty. A negative count passes this test and is never reduced below, so it
    // acts as an unlimited supply. A negative interval counts as zero.
    if (b->rounds[w] == 0 || aivehHalf(b->readiness, w) < static_cast<uint32_t>(std::max(wp.interval, 0))) return 0;
    // The offset has to be set before aiming, because the visibility check in aiveh_AimWeapon uses
    // it once and then clears it.
    if (p->combatFlags & AIVEH_ATEAM) b->pendingOffset = b->burstOffset;
    else if (p->combatFlags & AIVEH_ATEAM_LOCK) b->pendingOffset = kAivehBurstStart;
    PosRecord launch{};
    // The round count doubles as the mount choice, so the mounts take turns as it falls: with two
    // mounts, round 5 leaves mount 1 and round 4 leaves mount 0.
    if (!aiveh_AimWeapon(v, &launch, b->mountCount[w], b->mounts[w], &wp, b->rounds[w], tracking)) return 0;
    const PosRecord self = aivehPlacement(v);
    if (p->combatFlags & AIVEH_ATEAM_LOCK) {
        const int32_t* l = &launch.x;
        const int32_t* s = &self.x;
        // Keeps the launch pose as a difference from the vehicle's pose, wrapping like the angles
        // do. It is taken before the random error below, so the later rounds of a locked burst do
        // not inherit that error.
        for (int32_t i = 0; i < 6; ++i) b->lead[w][i] = static_cast<int32_t>(static_cast<uint32_t>(l[i]) - s[i]);
    }
    const bool helo = aiveh_IsHelo(b) != 0;
    const bool followUp = w == 1 && b->lastWeapon == 2;
    // Helicopters of skill 4 or more shoot without error, except when weapon 1 fires again
    // straight after itself. Otherwise skill 0 gives a spread of 6, so 0 to 5 steps or up to 3.75
    // degrees, and skill 4 gives 0 or 1 step. Yaw and pitch are drawn separately and the error is
    // only ever subtracted.
    if (!helo || b->aimSkill < 4 || followUp) {
        const uint32_t spread = static_cast<uint32_t>(6 - std::clamp(b->aimSkill, 0, 4));
        const uint32_t error = static_cast<uint32_t>(math_Rand3() % spread) * static_cast<uint32_t>(kAivehAimErrorStep);
        launch.yaw = static_cast<int32_t>(static_cast<uint32_t>(launch.yaw) - error);
        launch.pitch -= static_cast<int32_t>(math_Rand3() % spread) * kAivehAimErrorStep;
    }
    aivehLaunch(&launch, v, wp.ammo);
    if (b->rounds[w] > 0) --b->rounds[w];
    b->readiness = aivehRestartHalf(b->readiness, w);
    b->lastWeapon = w + 1;
    if (w == 0) b->lastFired |= 0x40;
    if (p->combatFlags & AIVEH_ATEAM) {
        // Each shot moves the aim point further along the vehicle's heading. 18 steps cover
        // 196524, just under 3 * 65536 = 196608. Once past that limit the walk starts over and the
        // target is dropped, which ends the burst for weapons that need a target.
        b->burstOffset += kAivehBurstStep;
        if (b->burstOffset > 3 * 65536) {
            b->burstOffset = kAivehBurstStart;
            aiveh_SetTarget(v, nullptr);
        }
    } else if (p->combatFlags & AIVEH_ATEAM_LOCK) {
        // Any value from 1 up to kAivehBurstTimerEnd makes aiveh_CombatFire hand over to
        // aivehLockedBurst, which repeats the stored lead without aiming again.
        b->burstTimer = 1;
    }
    return 1;
}

void aivehRemoteFire(DCB* v, AIVehicleBlock* b, bool decisionTick) {
    const AIParams* p = b->params;
    if (b->attackSwitch) {
        b->blindTime = 0;
        if (!b->unarmed) {
            // At most one weapon fires per call: weapon 0 is preferred, and weapon 1 gets its turn
            // when weapon 0 is empty, not ready or cannot aim. No random error is added here.
            for (int32_t w = 0; w < 2; ++w) {
                const AIWeaponParams& wp = p->weapons[w];
                if (b->rounds[w] == 0 || aivehHalf(b->readiness, w) < static_cast<uint32_t>(std::max(wp.interval, 0)))
                    continue;
                PosRecord launch{};
                if (!aiveh_AimWeapon(v, &launch, b->mountCount[w], b->mounts[w], &wp, b->rounds[w], 0)) continue;
                if (b->rounds[w] > 0) --b->rounds[w];
                aivehLaunch(&launch, v, wp.ammo);
                b->readiness = aivehRestartHalf(b->readiness, w);
                b->lastWeapon = w + 1;
                if (w == 0) b->lastFired |= 0x40;
                break;
            }
        }
    } else {
        b->lastFired = 0;
        // blindTime grows by 16 on each decision step and is zeroed while the switch is on, so
        // this measures how long the switch has been off.
        if (b->blindTime > kAivehBlindLimit) b->nextState = b->homeState;
    }
    if (!decisionTick) return;
    aiveh_SetTarget(v, nullptr);
    if (p->combatFlags & AIVEH_FOLLOW_WP) {
        if (aiveh_IsHelo(b)) aiveh_FollowRouteAir(v, b);
        else aiveh_FollowRouteGround(v, b);
    }
}

void aivehLockedBurst(DCB* v, AIVehicleBlock* b) {
    const AIParams* p = b->params;
    if (b->unarmed || b->lastWeapon < 1) {
        b->lastFired = 0;
        return;
    }
    // lastWeapon counts from 1 so that 0 can mean no weapon used yet; the weapon arrays count from
    // 0.
    const int32_t w = b->lastWeapon - 1;
    const AIWeaponParams& wp = p->weapons[w];
    const uint32_t half = aivehHalf(b->readiness, w);
    if (b->rounds[w] != 0 && half >= static_cast<uint32_t>(std::max(wp.interval, 0))) {
        const PosRecord self = aivehPlacement(v);
        PosRecord launch{};
        const int32_t* s = &self.x;
        int32_t* l = &launch.x;
        // Adds the stored difference to where the vehicle is now, so the burst follows its
        // movement and turning. The position part is in world axes and is not rotated with the
        // hull.
        for (int32_t i = 0; i < 6; ++i) l[i] = static_cast<int32_t>(static_cast<uint32_t>(s[i]) + b->lead[w][i]);
        aivehLaunch(&launch, v, wp.ammo);
        if (b->rounds[w] > 0) --b->rounds[w];
        b->readiness = aivehRestartHalf(b->readiness, w);
        b->lastFired = static_cast<uint8_t>(0x80 | (w == 0 ? 0x40 : 0));
    }
    const int32_t primary = std::max(p->weapons[0].interval, 0);
    // The firing mark stays up until this weapon's counter reaches three quarters of weapon 0's
    // interval, whichever weapon is firing. With an interval of 100 that is 100 - 25 = 75 ticks
    // after the shot.
    if (aivehHalf(b->readiness, w) >= static_cast<uint32_t>(primary - primary / 4)) b->lastFired = 0;
}

}  // namespace

// Each half stops at 0xFFFF by itself, so the low counter can never carry into the high one:
// 0xFFF0 plus 32 ticks gives 0xFFFF. Negative ticks count as none.
uint32_t aiveh_AgeReadiness(uint32_t readiness, int32_t ticks) {
    const uint32_t t = static_cast<uint32_t>(std::max(ticks, 0));
    const uint32_t low = std::min<uint32_t>((readiness & 0xFFFF) + std::min<uint32_t>(t, 0xFFFF), 0xFFFF);
    const uint32_t high = std::min<uint32_t>((readiness >> 16) + std::min<uint32_t>(t, 0xFFFF), 0xFFFF);
    return low | (high << 16);
}

// Returns 1 when the weapon may fire now, with the launch pose filled in. Pitch-locked weapons
// need no target; others must see it, have it within their cone and, for slow or fast turrets,
// have finished turning. After a 0 the launch pose may be partly filled and lastFired may already
// name a mount, so callers must not read either as a shot.
int32_t aiveh_AimWeapon(DCB* v, PosRecord* launch, int32_t mountCount, const ModelPoint* const* mounts,
                        const AIWeaponParams* w, int32_t mountChoice, int32_t tracking) {
    AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b || !launch || !w) return 0;
    const bool locked = (w->flags & (AIVEH_WEAPON_PITCHLOCKED | AIVEH_WEAPON_PITCHLOCKED_MINUS45)) != 0;
    if (!locked && !b->target) return 0;
    b->lastFired = 0;
    *launch = aivehPlacement(v);
    mountCount = std::clamp(mountCount, 0, kAivehMounts);
    const ModelPoint* chosen = nullptr;
    if (mountCount > 0 && mounts) {
        uint32_t index;
        if (mountChoice > 0) {
            index = static_cast<uint32_t>(mountChoice % mountCount);
        } else {
            // Without a positive choice a counter runs downward through the mounts. It is reloaded
            // at zero before use: with three mounts 0xFFFFFFFF picks mount 0, and the next calls
            // pick 2, 1 and 0.
            if (b->mountCycle == 0) b->mountCycle = 0xFFFFFFFFu;
            index = b->mountCycle % static_cast<uint32_t>(mountCount);
            --b->mountCycle;
        }
        b->lastFired = static_cast<uint8_t>(0x80 | index);
        if (const ModelPoint* p = mounts[index]) {
            chosen = p;
            const FixVec at = aivehMountWorld(v, p, (w->flags & AIVEH_WEAPON_TURRET) != 0);
            launch->x = at.x;
            launch->y = at.y;
            launch->z = at.z;
        }
    } else {
        // With no mounts the round starts two metres above the vehicle's origin.
        launch->z += 2 * 65536;
    }
    // The facing is added before the scan, so the weapon's cone is centred on the way the weapon
    // points and not on the nose.
    launch->yaw = math_AngleAdd(launch->yaw, static_cast<int32_t>(w->facing));
    const bool turret = (w->flags & AIVEH_WEAPON_TURRET) != 0;
    // The turret has turned: the round leaves the mount where the re-posed bones put it.
    const auto repose = [&] {
        if (!chosen) return;
        const FixVec at = aivehMountWorld(v, chosen, true);
        launch->x = at.x;
        launch->y = at.y;
        launch->z = at.z;
    };
    if (locked) {
        if (w->flags & AIVEH_WEAPON_PITCHLOCKED_MINUS45) launch->pitch -= static_cast<int32_t>(45 * kAivehDeg);
        if (w->flags & AIVEH_WEAPON_PITCHLOCKED)
            launch->pitch = math_AngleAdd(launch->pitch, static_cast<int32_t>(b->weaponPitch));
        if (!turret) return 1;
        std::memcpy(b->pendingAim, launch, sizeof b->pendingAim);
        b->pendingAim[3] = static_cast<int32_t>(static_cast<uint32_t>(-1 - launch->yaw) - w->facing);
        std::memcpy(b->aim, b->pendingAim, sizeof b->aim);
        aivehSetTurretRegisters(b);
        repose();
        return 1;
    }
    TargetScan scan =
        aivehScanRecord(v, &launch->x, w->cone, w->range, kAivehScanFlags | (tracking ? kAivehTrackingFlag : 0));
    DCB* target = b->target;
    // The scan reads the position from the target object itself, so an offset aim point is made by
    // moving the target for the length of the check. It must be put back before any return, or the
    // target would really have moved.
    const int32_t saved[3] = {target->pos[0], target->pos[1], target->pos[2]};
    if (b->pendingOffset) {
        const PosRecord ahead{target->pos[0], target->pos[1], target->pos[2], v->yaw, 0, 0};
        FixVec moved{};
        math_PointAhead(&moved, &ahead, b->pendingOffset);
        target->pos[0] = moved.x;
        target->pos[1] = moved.y;
        target->pos[2] = moved.z;
    }
    int32_t bearing[BEARING_WORDS] = {};
    const int32_t seen = query_IsTargetVisible(&scan, target, bearing);
    std::memcpy(target->pos, saved, sizeof saved);
    b->pendingOffset = 0;
    if (!seen) return 0;
    const int32_t relYaw = bearing[BEARING_YAW], relPitch = bearing[BEARING_ELEVATION];
    FixMatrix m{};
    // The bearing is relative to the launch pose. Working it through that pose's matrix, rather
    // than adding yaw to yaw, takes the vehicle's own pitch and roll into account.
    math_MatrixFromPosition(&m, launch);
    math_MatrixFromAngles(&m, static_cast<uint32_t>(relYaw), static_cast<uint32_t>(relPitch), 0);
    PosRecord angles{};
    math_AnglesFromMatrix(&angles, &m);
    launch->yaw = angles.yaw;
    launch->pitch = angles.pitch;
    launch->roll = angles.roll;
    // Half the cone in 1/256 turns, to match aivehFold. The low bit is forced on so that even a
    // zero cone allows 1: a 45 degree cone, 0x20000000, gives 16 and then 17.
    const uint32_t limit = (w->cone >> 25) | 1;
    if (aivehFold(relYaw) > limit || aivehFold(relPitch) > limit) return 0;
    if (turret) {
        std::memcpy(b->pendingAim, launch, sizeof b->pendingAim);
        // -1 - relYaw is the bitwise complement, so the turret yaw runs opposite to the bearing
        // and sits one angle unit off a plain negation. Only this word is relative; the others
        // hold the launch pose in the world.
        b->pendingAim[3] = static_cast<int32_t>(static_cast<uint32_t>(-1 - relYaw) - w->facing);
        const bool slow = (w->flags & AIVEH_WEAPON_SLOW) != 0, fast = (w->flags & AIVEH_WEAPON_FAST) != 0;
        if (!slow && !fast) {
            std::memcpy(b->aim, b->pendingAim, sizeof b->aim);
        } else {
            const int64_t near = int64_t(std::max(b->period, 1)) * (slow ? 25977624 : 51955249);
            const uint32_t step = slow ? kAivehTurretSlow : kAivehTurretFast;
            // The wrapped difference picks the shorter way round: from 0x10000000 to 0xF0000000 it
            // is -0x20000000, so the turret turns back through zero. Within reach, which grows
            // with the period, it snaps to the aim. Otherwise it moves one fixed step and the shot
            // is refused until a later call.
            const int32_t diff =
                static_cast<int32_t>(static_cast<uint32_t>(b->pendingAim[3]) - static_cast<uint32_t>(b->aim[3]));
            if (std::llabs(int64_t(diff)) < near) {
                std::memcpy(b->aim, b->pendingAim, sizeof b->aim);
            } else {
                b->aim[3] = static_cast<int32_t>(static_cast<uint32_t>(b->aim[3]) + (diff > 0 ? step : 0u - step));
                aivehSetTurretRegisters(b);
                return 0;
            }
        }
        aivehSetTurretRegisters(b);
        repose();
    }
    return 1;
}

// Asks whether any weapon with rounds left could see the target, without touching aim, mounts or
// readiness. It scans from the vehicle's position, not from a mount, and returns the first nonzero
// scan result.
int32_t aiveh_WeaponCanBear(DCB* v) {
    AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b || !b->target) return 0;
    const AIParams* p = b->params;
    for (int32_t w = 0; w < 2; ++w) {
        if (b->rounds[w] == 0) continue;
        int32_t pose[6] = {v->pos[0], v->pos[1], v->pos[2], 0, v->pitch, v->roll};
        pose[3] = static_cast<int32_t>(static_cast<uint32_t>(v->yaw) + p->weapons[w].facing +
                                       static_cast<uint32_t>(b->aim[3]));
        TargetScan scan = aivehScanRecord(v, pose, p->weapons[w].cone, p->weapons[w].range, kAivehScanFlags);
        if (const int32_t r = query_IsTargetVisible(&scan, b->target, nullptr)) return r;
    }
    return 0;
}

// Counters step without wrapping past the ends of their word (a saved block may hold any value).
static int32_t aivehWeapStep(int32_t counter, int32_t by) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(counter) + by, INT32_MIN, INT32_MAX));
}

// Runs once per step. Timers are aged first, then exactly one firing path is taken: remote fire, a
// running locked burst, the decision step, or a repeat with the last weapon between decisions.
void aiveh_CombatFire(DCB* v, int32_t (*decide)(DCB* vehicle)) {
    AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b) return;
    const AIParams* p = b->params;
    b->stepAccum = aivehWeapStep(b->stepAccum, b->period);
    b->readiness = aiveh_AgeReadiness(b->readiness, b->period);
    if ((p->combatFlags & AIVEH_ATEAM_LOCK) && b->burstTimer >= 1 && b->burstTimer <= kAivehBurstTimerEnd)
        b->burstTimer = aivehWeapStep(b->burstTimer, b->period);
    else b->burstTimer = 0;
    bool tick = false;
    if (b->stepAccum > 15) {
        // The surplus is dropped, not carried over: with a period of 10 the second call reaches
        // 20, the decision step runs and the timers below still move by 16.
        b->stepAccum = 0;
        tick = true;
        // Tested before the countdown is lowered, so a countdown of 20 drops flares on this step,
        // again on the next with 4 left, and then stops.
        if ((p->evadeFlags & AIVEH_COUNTER) && b->flareCountdown > 0) aiveh_DropFlares(v);
        b->blindTime = aivehWeapStep(b->blindTime, 16);
        b->reactCountdown = std::max(aivehWeapStep(b->reactCountdown, -16), 0);
        b->flareCountdown = std::max(aivehWeapStep(b->flareCountdown, -16), 0);
        b->reviewTimer = aivehWeapStep(b->reviewTimer, 16);
    }
    if (p->combatFlags & AIVEH_RC_FIRE) {
        aivehRemoteFire(v, b, tick);
        return;
    }
    if ((p->combatFlags & AIVEH_ATEAM_LOCK) && b->burstTimer >= 1 && b->burstTimer <= kAivehBurstTimerEnd) {
        aivehLockedBurst(v, b);
        return;
    }
    if (tick) {
        // decide runs even for an unarmed vehicle, because it comes first in the chain. Weapon 1
        // is tried only if weapon 0 did not fire.
        if (decide && decide(v) && !b->unarmed && !aivehShoot(v, b, 0, 0)) aivehShoot(v, b, 1, 0);
        return;
    }
    if (b->unarmed) return;
    if (b->lastWeapon >= 1) {
        // A failed attempt may still have marked a mount in lastFired, so the mark is cleared when
        // no round left.
        if (!aivehShoot(v, b, b->lastWeapon - 1, 1)) b->lastFired = 0;
        return;
    }
    // No weapon used yet: keep a turret tracking without firing.
    for (int32_t w = 0; w < 2; ++w) {
        if (!(p->weapons[w].flags & AIVEH_WEAPON_TURRET)) continue;
        PosRecord launch{};
        // The launch pose is thrown away; the call is made for its effect on the turret's aim and
        // registers. Only the first turret weapon is tracked.
        aiveh_AimWeapon(v, &launch, b->mountCount[w], b->mounts[w], &p->weapons[w], 0, 1);
        break;
    }
    b->lastFired = 0;
}

void aiveh_DropFlares(DCB* v) {
    AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b) return;
    const bool ground = b->params && b->params->type == AIVEH_TYPE_GROUND;
    int32_t& cached = ground ? aiveh_State.groundFlareAmmo : aiveh_State.flareAmmo;
    // Zero stands for not looked up yet, so a successful lookup happens once for each kind and is
    // shared by all vehicles.
    if (cached == 0) cached = ammodef_FindByName(ground ? "GROUND_FLARE" : "FLARE");
    const int32_t ammo = cached;
    PosRecord launch = aivehPlacement(v);
    if (b->flareCount <= 0) {
        aivehLaunch(&launch, v, ammo);
        return;
    }
    const int32_t saved = v->weapon_index;
    // The vehicle carries the flare as its weapon while the flares are launched, and gets its own
    // weapon index back afterwards.
    v->weapon_index = ammo;
    if (b->nextFlare >= b->flareCount || b->nextFlare < 0) b->nextFlare = 0;
    const FixMatrix m = aivehMatrix(v);
    // Launches from every point between nextFlare and the end, and nextFlare moves on by only one
    // per call. With four points, successive calls drop 4, 3, 2 and 1 flares before starting over.
    for (int32_t i = b->nextFlare; i < b->flareCount; ++i) {
        const FixVec at = aivehPointWorld(m, b->flares[i]);
        launch.x = at.x;
        launch.y = at.y;
        launch.z = at.z;
        aivehLaunch(&launch, v, ammo);
    }
    if (++b->nextFlare >= b->flareCount) b->nextFlare = 0;
    v->weapon_index = saved;
}

void aiveh_SetupGun(DCB* v) {
    AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b || !v->link_group) return;
    b->gunCount = 0;
    for (int32_t i = 0; i < dcb_Arrays.itemCount && b->gunCount < kAivehGuns; ++i) {
        DCB* it = &dcb_Arrays.items[i];
        // A gun belongs to the vehicle when it shares its nonzero link group. Its address in the
        // item array is kept, so it must stay in that slot while it is mounted.
        if (it == v || !it->def_index || it->link_group != v->link_group) continue;
        b->guns[b->gunCount++] = AIVehGun{nullptr, it, {0, 0, 0}};
    }
    if (b->gunCount == 0) return;
    // The old think is kept so that aiveh_GunCarrierThink can run it first on each step.
    b->savedThink = v->think;
    v->think = aiveh_GunCarrierThink;
    v->think2 = nullptr;
    const ModelPoint* points[kAivehGuns];
    FixVec world[kAivehGuns];
    bool taken[kAivehGuns] = {};
    int32_t count = 0;
    const FixMatrix m = aivehMatrix(v);
    const ModelNode* model = v->model;
    // Model points are numbered from 1. Only the first four letters of the name are compared, in
    // any case, so a suffix is allowed.
    for (int32_t n = 1; model && n <= model->pointCount && count < kAivehGuns; ++n) {
        const ModelPoint* p = model_GetPoint(model, n);
        if (!p || strncasecmp(p->name, "agun", 4) != 0) continue;
        points[count] = p;
        world[count++] = aivehPointWorld(m, p);
    }
    for (int32_t g = 0; g < b->gunCount; ++g) {
        const DCB* gun = b->guns[g].gun;
        int32_t best = -1;
        double bestDistance = 0;
        for (int32_t k = 0; k < count; ++k) {
            if (taken[k]) continue;
            const double dx = double(world[k].x) - gun->pos[0], dy = double(world[k].y) - gun->pos[1];
            const double dz = double(world[k].z) - gun->pos[2];
            // Squared distance is enough for comparing, and doubles hold it where squares of
            // full-range coordinates would overflow integers.
            const double d = dx * dx + dy * dy + dz * dz;
            if (best < 0 || d < bestDistance) {
                best = k;
                bestDistance = d;
            }
        }
        // Guns choose in item order, each taking the nearest free point. When the points run out
        // the gun keeps a null point and is not carried along.
        if (best < 0) continue;
        taken[best] = true;
        b->guns[g].point = points[best];
    }
}

void aiveh_GunCarrierThink(DCB* v) {
    AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b) return;
    // The vehicle moves first, so the guns are placed by its new pose. The comparison stops this
    // function from calling itself without end.
    if (b->savedThink && b->savedThink != aiveh_GunCarrierThink) b->savedThink(v);
    // The saved think may have removed or replaced the block, so the old pointer must not be used
    // after that.
    if (v->vehicle_ai != b) return;
    const FixMatrix m = aivehMatrix(v);
    for (int32_t g = 0; g < b->gunCount; ++g) {
        DCB* gun = b->guns[g].gun;
        if (!gun || !b->guns[g].point) continue;
        const FixVec at = aivehPointWorld(m, b->guns[g].point);
        gun->pos[0] = at.x;
        gun->pos[1] = at.y;
        gun->pos[2] = at.z;
        gun->yaw = v->yaw;
        gun->pitch = v->pitch;
        gun->roll = v->roll;
        // A destroyed gun still rides on its point, but with zero velocity and spin.
        const bool alive = gun->hit_points > 0 && !(gun->flags & (DCB_DESTROYED | DCB_SHOW_DEAD));
        for (int32_t i = 0; i < 3; ++i) {
            gun->vel[i] = alive ? v->vel[i] : 0;
            gun->spin[i] = alive ? v->spin[i] : 0;
        }
    }
}
