// The physical half of the player-driven update, run every world step for every player person on
// every process: facing and spine, sliding onto a seat point, platform carry, lean to the slope
// and to the lean keys, roll actions, swimming and ladder actions, the body box, footsteps, air
// control, the slope slide, gravity, the ground move with fall damage, jumps, water and the
// host's count of a remote player's steps in the air.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "ai/ai_player.h"
#include "character/cmd_game.h"
#include "character/cmdact.h"
#include "character/combat.h"
#include "character/organic.h"
#include "character/organic_player.h"
#include "character/organic_player_update.h"
#include "character/organic_update.h"
#include "character/person_state.h"
#include "character/player.h"
#include "client/playernet.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "net/local_player.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "world/class_fns.h"
#include "world/events.h"
#include "world/ground.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/move.h"
#include "world/organic_move.h"
#include "world/volume.h"
#include "world/world_state.h"

using namespace organic;

namespace {

// Every function here works on one PlayerUpdate: the person, its optional extension, the
// animation's motion and the direction keys. Facing turns the upper and lower body towards the
// view yaw and leaves their middle as the body yaw, by which organic_PlayerMove turns the motion
// into world space. The move adds velocity and motion, lets the ground distance decide between
// landing and falling, and only then handles jumps, water and air time. The person's flags carry
// the state from function to function and from step to step. Lengths are 16.16 units and a full
// turn is 2^32.
constexpr int32_t kSeatSnap = 0x1000;  // 1/16 unit
// About 7 degrees a step; kSpineRange below is 67.5 degrees and kYawRange 112.5.
constexpr int32_t kSpineStep = 0x5000000;
constexpr int32_t kSpineRange = 0x30000000;
constexpr int32_t kYawRange = 0x50000000;
constexpr int32_t kGravity = 0xd0;
// A quarter unit per step. Under kGravity alone a fall from rest reaches kSafeLanding after 69
// steps and this limit after 79.
constexpr int32_t kFallLimit = -0x4000;
constexpr int32_t kSafeLanding = -0x3800;
// With kGravity taken off each step, this speed lasts 27 steps upwards and lifts the person about
// 1.1 units.
constexpr int32_t kJumpSpeed = 0x1600;
constexpr int32_t kJumpCooldown = 32;
constexpr int32_t kLeanTilt = 0x3000000;
constexpr int32_t kQuarter = 0x3fffffc0;
// PERSON_ON_LADDER is not in the set, so a jump can start from a ladder; organic_PlayerMove then
// lets go of it.
constexpr uint32_t kStopsJump = PERSON_DEAD | PERSON_AIRBORNE | PERSON_IN_WATER | PERSON_SLIDING;
constexpr int32_t kMsgJump = 0x37;

// The direction of the ladder the local player holds, kept from its own last move: the world's
// volume state it comes from is reset by every other person's move of the same step.
int32_t g_heldLadderYaw = 0;

bool guarded(const PlayerUpdate& u) { return u.x && (u.x->flags & EXT_GUARD); }

// Moves the person by `distance` (16.16) along the angle; negative moves back.
void moveAlong(DCB* p, int32_t angle, int64_t distance) {
    int32_t s, c;
    math_SinCos(static_cast<uint32_t>(angle), &s, &c);
    // The sine and cosine have 22 fraction bits, so the shift returns the product to 16.16.
    p->pos[0] = sat(p->pos[0] + ((int64_t(c) * distance) >> 22));
    p->pos[1] = sat(p->pos[1] + ((int64_t(s) * distance) >> 22));
}

void keepNear(int32_t& value, int32_t centre, int32_t range) {
    // The signed difference is taken round the circle, so the limit also holds where the angle
    // wraps.
    const int32_t off = angleDiff(value, centre);
    if (off > range) value = addAngle(centre, range);
    if (off < -range) value = addAngle(centre, -range);
}

// Slides the person one sixteenth of the way onto its seat point of `attach_to`, snapping within
// 1/16 unit.
void slideToSeat(DCB* p) {
    DCB* a = p->attach_to;
    const PosRecord placement{a->pos[0], a->pos[1], a->pos[2], a->yaw, a->pitch, a->roll};
    // The point is looked up on the object's present placement, so a matrix that is not static is
    // rebuilt first. The object's own scale wins over its definition's; zero in both means
    // unscaled.
    if (!(a->flags & DCB_STATIC_MATRIX)) {
        const int32_t scale = a->scale ? a->scale : (a->def && a->def->scale ? a->def->scale : 0);
        if (scale) math_MatrixFromPositionScaled(&a->matrix, &placement, scale);
        else math_MatrixFromPosition(&a->matrix, &placement);
    }
    int32_t s, c;
    math_SinCos(static_cast<uint32_t>(a->yaw), &s, &c);
    FixVec point{a->pos[0], a->pos[1], a->pos[2]};
    FixVec dir{c >> 6, s >> 6, 0};  // an object without the point faces its own yaw
    model_GetPointPos(&point, &placement, &dir, a->model ? model_GetPoint(a->model, p->attach_point) : nullptr,
                      a->model);
    const int32_t bearingOfPoint = bearing(dir.x, dir.y);
    const double dx = double(point.x) - p->pos[0], dy = double(point.y) - p->pos[1];
    if (std::sqrt(dx * dx + dy * dy) <= kSeatSnap) {
        // Clearing the point ends the slide, because organic_PlayerFacing calls this only while
        // attach_point is set.
        p->attach_point = 0;
        p->pos[0] = point.x, p->pos[1] = point.y, p->pos[2] = point.z;
        person_BodyYaw(p) = bearingOfPoint;
        return;
    }
    // Each step covers a sixteenth of what is left, so a seat one unit away takes about 43 steps
    // to come within kSeatSnap. The height is not eased but set at once.
    p->pos[0] = sat(p->pos[0] + ((int64_t(point.x) - p->pos[0] + 8) >> 4));
    p->pos[1] = sat(p->pos[1] + ((int64_t(point.y) - p->pos[1] + 8) >> 4));
    p->pos[2] = point.z;
    // Worked out once before the loop, since the loop changes the body yaw it is measured from.
    // All six angles turn by the same amount and keep their offsets to each other.
    const int64_t d = (int64_t(angleDiff(bearingOfPoint, person_BodyYaw(p))) + 8) >> 4;
    for (int32_t* w : {&person_BodyYaw(p), &p->yaw, &p->lower_yaw, &p->upper_yaw, &p->lower_goal, &p->upper_goal})
        *w = addAngle(*w, d);
}

void playerEvents(PlayerUpdate& u) {
    DCB* p = u.p;
    // Events are played on even counts only; those present on an odd count are skipped.
    if ((u.counter & 1) || !u.events) return;
    organic_PlayEventSounds(p, u.events, u.motion.bottom);
}

// Floating, bobbing, stroke and drag in the water; the splash on entry and one wake and report
// for every dive below the surface.
void water(PlayerUpdate& u) {
    DCB* p = u.p;
    const int32_t level = env_State.waterHeight;
    const bool wasIn = (p->flags & PERSON_IN_WATER) != 0;
    // Going in takes more depth than staying in, so a person at the edge does not flicker between
    // the two. With body_box[2] at 0x10000 the person enters once more than 0xB000 below the level
    // and leaves at 0x3000 above it.
    const int64_t test = int64_t(p->pos[2]) - 0x3000 + (wasIn ? 0 : int64_t(p->body_box[2] / 2) + 0x6000);
    if (test >= level || (p->flags & PERSON_ON_LADDER)) {
        p->flags &= ~PERSON_IN_WATER;
        return;
    }
    const int64_t b = u.motion.bottom < 0 ? u.motion.bottom : 0;
    // The phase depends on the position as well as the counter, so persons in different places bob
    // out of step. One bob takes about 130 steps.
    const double theta = (double((int64_t(p->pos[0]) + p->pos[1]) >> 12) + 4.0 * u.counter) * 3.1 / 256.0;
    // The sine term is at most 1224 and 0x4c9 is 1225, so w stays below zero and the float line
    // below never rises above its base.
    const int64_t w = b - 0x4c9 - static_cast<int64_t>(-1224.0 * std::sin(theta));
    int64_t stroke = 0;
    // While moving, the view pitch steers the depth: looking up swims up and looking down dives,
    // by at most 1/32 unit a step.
    if (u.moving) stroke = std::clamp<int64_t>(((std::llabs(w >> 1) + 0x1000) * (p->pitch >> 14)) >> 16, -0x800, 0x800);
    p->pos[2] = sat(p->pos[2] + std::llabs(w >> 4) + 0x70 + stroke);
    for (int32_t& v : p->vel) v = sat(int64_t(v) - ((int64_t(v) + 16) >> 5));
    const int64_t surface = (w >> 1) - (p->body_box[2] >> 1) + level;
    if (p->pos[2] < surface) {
        // The flag goes up 1/8 unit below the float line and comes down only at the line itself.
        // In between it keeps its value, so bobbing does not repeat the effect and the sound.
        if (p->pos[2] < surface - 0x2000 && !(p->flags & PERSON_UNDER_WATER)) {
            p->flags |= PERSON_UNDER_WATER;
            organic_SpawnWaterEffect(p, PFX_SBOATWAKE);
            events_Sound("SURFACE_WTR", p->pos);
        }
    } else {
        p->pos[2] = sat(surface);
        p->flags &= ~PERSON_UNDER_WATER;
    }
    if (!wasIn) organic_EnterWaterSplash(p);
    p->flags |= PERSON_IN_WATER;
    p->flags &= ~PERSON_AIRBORNE;
}

void airSteps(PlayerUpdate& u) {
    DCB* p = u.p;
    // Only the host counts, and only for players other than its own.
    if (!server_IsHost() || !(p->flags & DCB_PLAYER_SLOT) || p == localperson_State.object) return;
    ServerPlayerAir* rec = server_PlayerByIndex(static_cast<int8_t>(p->owner_slot));
    if (!rec) return;
    if (!(p->flags & PERSON_AIRBORNE) || (p->flags & PERSON_ON_LADDER)) server_ClearAirSteps(rec);
    else server_CountAirStep(rec);
    if (rec->resetAirSteps) server_ClearAirSteps(rec);
}

}  // namespace

void organic_PlayerFacing(PlayerUpdate& u) {
    DCB* p = u.p;
    if (u.riding) {
        const DCB* gun = p->riding;
        // With phraseSet 1 the person faces where the gun points, otherwise where he looks. All
        // angles become equal, so no twist of the spine is left on the gun.
        const int32_t base = gun->def && gun->def->kind.person.phraseSet == 1 ? gun->yaw : p->yaw;
        person_BodyYaw(p) = p->lower_yaw = p->upper_yaw = p->lower_goal = p->upper_goal = base;
        return;
    }
    // Here the body yaw is the fixed one and the view is held to it; in the normal case further
    // down the body follows the view.
    if (!u.x || guarded(u) || (p->flags & PERSON_ON_LADDER)) {
        keepNear(p->yaw, person_BodyYaw(p), kYawRange);
        p->lower_yaw = p->upper_yaw = person_BodyYaw(p);
        if (p->attach_to && p->attach_point) slideToSeat(p);
        return;
    }
    if (p->goal_id != ACT_STOP && organic_IsStandingAction(p->goal_id)) {
        const auto retarget = [&](int32_t& goal, int32_t current, bool tick) {
            // A standing person keeps his feet and chest still for small turns. Beyond 30 degrees
            // the goal follows at once; from 5 to 30 degrees it waits for the tick. The two ticks
            // lie 32 steps apart, so chest and feet do not correct together.
            const int64_t off = angleAbs(p->yaw, current);
            if ((off > 0x15555540 || tick) && off > 0x38e38e0) goal = p->yaw;
        };
        retarget(p->upper_goal, p->upper_yaw, ((u.counter - 32) & 63) == 0);
        retarget(p->lower_goal, p->lower_yaw, (u.counter & 63) == 0);
    } else {
        p->lower_goal = p->upper_goal = p->yaw;
    }
    for (auto [w, goal] :
         {std::pair<int32_t*, int32_t>{&p->lower_yaw, p->lower_goal}, {&p->upper_yaw, p->upper_goal}}) {
        // A quarter of the remaining turn, capped at kSpineStep: 40 degrees off would give 10 but
        // turns about 7. The range check afterwards can move the part further when the view turns
        // quickly.
        const int64_t step = (int64_t(angleDiff(goal, *w)) + 2) >> 2;
        *w = addAngle(*w, clampi(step, -kSpineStep, kSpineStep));
        keepNear(*w, p->yaw, kSpineRange);
    }
    person_BodyYaw(p) = addAngle(p->upper_yaw, angleDiff(p->lower_yaw, p->upper_yaw) >> 1);
}

void organic_PlayerCarry(PlayerUpdate& u) {
    if (u.p->parent) organic_CarryOnPlatform(u.p, u.p->parent, true);
}

void organic_PlayerLean(PlayerUpdate& u) {
    DCB* p = u.p;
    const bool landable = p->def && (p->def->attributes & ITEMATTR_LANDABLE);
    // Upright living persons and those in the air, in water or on a ladder return to level. The
    // slope is followed by the prone, the dead and landable objects, on even counts only.
    if ((person_Alive(p) && !u.prone && !landable) ||
        (p->flags & (PERSON_AIRBORNE | PERSON_IN_WATER | PERSON_ON_LADDER))) {
        decay(person_LeanPitch(p), 4);
        decay(p->roll, 4);
    } else if (!(u.counter & 1)) {
        int32_t s, c;
        math_SinCos(static_cast<uint32_t>(p->yaw), &s, &c);
        const LeanGround g = organic_ProbeLeanGround(p, s, c);
        const int32_t pitch = elevation(g.ahead - g.behind, 45056);
        const int32_t roll = elevation(g.left - g.right, 11264);
        organic_SlideDownLean(p, pitch, roll, person_Alive(p) ? 0x2aaaaa80 : 0x22222200, s, c, 0x200);
        // Only the dead have their pitch laid along the slope, as a living player's pitch is his
        // view.
        if (!person_Alive(p)) p->pitch = sat(p->pitch + ((int64_t(pitch) - p->pitch + 4) >> 3));
        person_LeanPitch(p) = sat(person_LeanPitch(p) + ((int64_t(pitch) - person_LeanPitch(p) + 2) >> 2));
        // A roll action drives the roll itself below, and easing towards the slope would work
        // against it.
        if (p->goal_id != ACT_ROLL_LEFT && p->goal_id != ACT_ROLL_RIGHT)
            p->roll = sat(p->roll + ((int64_t(roll) - p->roll + 2) >> 2));
    }
    if (p->goal_id == ACT_ROLL_LEFT || p->goal_id == ACT_ROLL_RIGHT) {
        const int32_t sign = p->goal_id == ACT_ROLL_LEFT ? -1 : 1;
        // 0x4000000 is 1/64 of a turn, so tilt_roll comes full circle in 64 steps; this part runs
        // on odd counts too.
        p->roll = addAngle(p->roll, int64_t(sign) * 0x4050000);
        p->tilt_roll = addAngle(p->tilt_roll, int64_t(sign) * 0x4000000);
    }
    // The platform is made to point back at its rider. With several riders the last one updated
    // remains.
    if (p->parent && p->parent->think == class_ele0_think) p->parent->parent = p;
}

void organic_PlayerSwimClimb(PlayerUpdate& u) {
    DCB* p = u.p;
    if (!person_Alive(p)) return;
    if (p->flags & PERSON_IN_WATER) {
        // Indexed by direction, counter-clockwise from forward: 1 and 2 lie to the left, 3 to 5
        // backwards, 6 and 7 to the right.
        static constexpr int32_t kSwim[8] = {71, 112, 112, 111, 111, 111, 113, 113};
        p->goal_id = u.moving ? kSwim[u.dir] : ACT_SWIM_IDLE;
        p->orders = 0;
    }
    if (!(p->flags & PERSON_ON_LADDER)) return;
    p->flags &= ~PERSON_AIRBORNE;
    p->vel[2] = 0;
    // g_heldLadderYaw belongs to the local player, so nobody else may be moved by it.
    if (!u.local) return;
    if (!u.moving) {
        p->goal_id = ACT_CLIMB_IDLE;
        p->orders = 0;
        return;
    }
    const int32_t ladder = g_heldLadderYaw;
    switch (u.dir) {
    case 0:
    case 1:
    case 7:
        // The view pitch picks the way; a pitch of exactly zero climbs down.
        p->goal_id = p->pitch > 0 ? ACT_CLIMB_UP : ACT_CLIMB_DOWN;
        p->orders = 0;
        return;
    case 2:
    case 6:
        // Stepping off sideways. The negative distance reverses the angle: with the ladder yaw at
        // 0, direction 2 moves 0.875 unit towards +y, then a quarter unit up and half a unit back.
        moveAlong(p, u.dir == 2 ? angleDiff(ladder, kQuarter) : addAngle(ladder, kQuarter), -0xE000);
        p->pos[2] = sat(int64_t(p->pos[2]) + 0x4000);
        moveAlong(p, ladder, -0x8000);
        break;
    default: moveAlong(p, ladder, -0x8000); break;
    }
    p->flags &= ~PERSON_ON_LADDER;
}

void organic_PlayerMove(PlayerUpdate& u) {
    DCB* p = u.p;
    int64_t mx = u.motion.dx, my = u.motion.dy;
    {
        int32_t s, c;
        math_SinCos(static_cast<uint32_t>(person_BodyYaw(p)), &s, &c);
        // Both results are computed before either is stored, since each needs the old mx and my.
        const int64_t rx = (c * mx - s * my) >> 22, ry = (c * my + s * mx) >> 22;
        mx = rx, my = ry;
    }
    organic_SetBodyBox(p, u.motion.top - u.motion.bottom);
    playerEvents(u);
    if (!(p->flags & PERSON_AIRBORNE)) {
        for (int a = 0; a < 2; ++a) {
            const int32_t v = sat((7 * int64_t(p->vel[a]) + 4) >> 3);
            // The snap to zero is needed because the rounding would otherwise hold small speeds: 4
            // gives (28 + 4) >> 3, which is 4 again.
            p->vel[a] = v >= -8 && v <= 8 ? 0 : v;
        }
    } else {
        if (u.moving) {
            // Eighths of a turn and the top 16 bits of the yaw, both in radians. The push of 64
            // against a loss of 1/64 a step levels off near 0.06 unit a step.
            const double a = u.dir * 0.7853975 + (p->yaw >> 16) * 9.587371826171875e-05;
            p->vel[0] = sat(p->vel[0] + static_cast<int64_t>(64.0 * std::cos(a)));
            p->vel[1] = sat(p->vel[1] + static_cast<int64_t>(64.0 * std::sin(a)));
        }
        for (int a = 0; a < 2; ++a) p->vel[a] = sat((int64_t(p->vel[a]) * 63) >> 6);
        // In the air only velocity carries the person; the animation's motion was partly turned
        // into velocity at take-off.
        mx = my = 0;
    }
    if (!(p->flags & (PERSON_AIRBORNE | PERSON_IN_WATER | PERSON_ON_LADDER | DCB_IN_BUILDING)) && !p->parent) {
        int32_t sx = 0, sy2 = 0;
        trn_GetSlope(p->pos[0], p->pos[1], &sx, &sy2);
        // On steep open terrain the downhill slide replaces the walking motion. A slope of 0x300
        // along x gives 4915, about 0.075 unit a step. The flag also blocks jumping.
        if (std::llround(std::sqrt(double(sx) * sx + double(sy2) * sy2)) >= 0x300) {
            mx = -static_cast<int64_t>(6.4 * sx);
            my = static_cast<int64_t>(6.4 * sy2);
            if (p->vel[2] > -0xa7) p->vel[2] = -0xa7;
            p->flags |= PERSON_SLIDING;
        } else {
            p->flags &= ~PERSON_SLIDING;
        }
    } else {
        p->flags &= ~PERSON_SLIDING;
    }
    int64_t dz = u.motion.dz;
    // In water the height is left to water(), while on a ladder dz stays, so the climbing action
    // itself moves the person.
    if (p->flags & PERSON_IN_WATER) dz = 0;
    if (p->flags & PERSON_ON_LADDER) mx = my = 0;
    if (!(p->flags & (PERSON_IN_WATER | PERSON_ON_LADDER))) p->vel[2] = sat(int64_t(p->vel[2]) - kGravity);
    if (p->vel[2] < kFallLimit) p->vel[2] = kFallLimit;
    const int64_t poof = u.local && client_PoofMode ? 2 : 1;
    p->pos[0] = sat(int64_t(p->pos[0]) + p->vel[0] + poof * mx);
    p->pos[1] = sat(int64_t(p->pos[1]) + p->vel[1] + poof * my);
    // The bottom offset is taken off for the ground move and added back after it; the two must
    // stay paired.
    p->pos[2] = sat(int64_t(p->pos[2]) + p->vel[2] + dz - u.motion.bottom);
    const int32_t g = world_MoveCharacter(p, u.motion.bottom, u.motion.top);
    if (u.local && (p->flags & PERSON_ON_LADDER)) g_heldLadderYaw = world_State.volumeState.ladderYaw;
    p->pos[2] = sat(int64_t(p->pos[2]) + u.motion.bottom);
    // Zero or less means the ground was reached, and subtracting g lifts the person onto it. Up to
    // 0xf000 above it he is neither landed nor airborne, so small steps down do not start a fall.
    if (g <= 0) {
        p->pos[2] = sat(int64_t(p->pos[2]) - g);
        if (p->vel[2] <= kSafeLanding && !ainav_IsFallDamageOff()) {
            if (u.local) player_FlashDamage(p, p->pos);
            if (server_IsHost()) {
                // Nothing at kSafeLanding, 64 at -0x3c00 and at most 128 at kFallLimit. The cap
                // stops the hit points at zero. The landing speed must be read before it is
                // cleared below.
                int64_t damage = (int64_t(kSafeLanding) - p->vel[2]) >> 4;
                if (p->hit_points >= 0 && damage > p->hit_points) damage = p->hit_points;
                p->hit_points = static_cast<int16_t>(p->hit_points - damage);
                p->last_attacker = p;
                p->goal_ref = dcb_GetWeaponAnim(p, 0, 0, 4);
            }
        }
        p->vel[2] = 0;
    } else if (g > 0xf000 && !(p->flags & (PERSON_DEAD | PERSON_AIRBORNE | PERSON_IN_WATER | PERSON_ON_LADDER))) {
        if (u.x) u.x->flags &= ~EXT_GUARD;
        p->flags |= PERSON_AIRBORNE;
        // The next step drops the animation's motion for an airborne person, so three quarters of
        // it are kept as velocity.
        p->vel[0] = sat(p->vel[0] + mx * 3 / 4);
        p->vel[1] = sat(p->vel[1] + my * 3 / 4);
        p->goal_id = ACT_JUMP_LOOP;
        p->orders = 0;
    }
    if (!u.prone && person_Alive(p)) {
        if (p->person_flags & PFLAG_LEAN_LEFT) p->floor_word = addAngle(p->floor_word, -kLeanTilt);
        if (p->person_flags & PFLAG_LEAN_RIGHT) p->floor_word = addAngle(p->floor_word, kLeanTilt);
    }
    // The heading field serves as the jump cooldown. It counts from 32 down to 1 and reaches 0
    // only once the jump key is up, so holding the key gives one jump.
    int32_t& cooldown = p->heading;
    if (cooldown > kJumpCooldown) cooldown = kJumpCooldown;
    else if (cooldown >= 2) --cooldown;
    else if (cooldown == 1 && !(p->person_flags & PFLAG_JUMP)) cooldown = 0;
    const bool jump = cooldown == 0 && !u.prone && !(p->flags & kStopsJump) && (p->person_flags & PFLAG_JUMP);
    if (jump) {
        // A guarding person's jump is swallowed without starting the cooldown.
        if (!guarded(u)) {
            if (server_IsNetworked() && client_HasLocalPlayer && u.local) {
                uint8_t buffer[1024];
                const int32_t n = client_PackJump(buffer, sizeof buffer);
                if (n) cmdgame_State.game.send(kMsgJump, buffer, n, 1, -1);
            }
            p->flags |= PERSON_AIRBORNE;
            p->vel[0] = sat(p->vel[0] + mx * 3 / 4);
            p->vel[1] = sat(p->vel[1] + my * 3 / 4);
            p->goal_id = ACT_JUMP_START;
            p->orders = ACT_JUMP_LOOP;
            p->vel[2] = kJumpSpeed;
            cooldown = kJumpCooldown;
            if (p->flags & PERSON_ON_LADDER) {
                moveAlong(p, person_BodyYaw(p), -0x8000);
                p->flags &= ~PERSON_ON_LADDER;
            }
        }
    } else if (g <= 0) {
        if (p->flags & PERSON_AIRBORNE) {
            organic_PlaySoundSet(p, person_Alive(p) ? SND_FALL_ALIVE : SND_FALL_DEAD, p->pos);
            p->flags &= ~PERSON_AIRBORNE;
        }
        // Climbing down into the ground below the ladder's point steps back half a unit and lets
        // go.
        if (g < 0 && (p->flags & PERSON_ON_LADDER) && p->pos[2] < world_State.volumeState.ladderPoint[2]) {
            moveAlong(p, person_BodyYaw(p), -0x8000);
            p->flags &= ~PERSON_ON_LADDER;
        }
    }
    // Water comes after the landing test because it may move the person again and clears
    // PERSON_AIRBORNE, which airSteps then reads.
    water(u);
    airSteps(u);
}
