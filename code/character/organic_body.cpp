// The physical half of an AI person's update, run every step on every process: lean to the
// slope, the rope point, platform carry and slope slide; then facing, spine and look smoothing,
// the body box, animation events, firing, velocity, rope hanging, the ground move every 4th step
// with landings, ladders and water, and the vertical step spread over the following steps.
#include <cmath>
#include <cstring>
#include <utility>

#include "ai/ai.h"
#include "character/organic.h"
#include "character/organic_points.h"
#include "character/organic_pose.h"
#include "character/organic_update.h"
#include "character/person_state.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "weapons/emplaced.h"
#include "weapons/ord.h"
#include "weapons/wpnslots.h"
#include "world/events.h"
#include "world/ground.h"
#include "world/move.h"
#include "world/organic_move.h"
#include "world/tick.h"
#include "world/volume.h"
#include "world/world_state.h"

using namespace organic;

namespace {

// A full turn is 2^32, so this is 55 degrees, the steepest lean the ground probes can ask for.
constexpr int32_t kLeanLimit = 0x271c71a0;
// 48 degrees. It must stay below kLeanLimit: the slide test is strict, and a lean clamped at or
// under this value would never pass it.
constexpr int32_t kSlideLean = 0x22222200;

// Smooths an angle toward a target by (difference + round) >> shift, the step clamped.
void approach(int32_t& value, int32_t target, int shift, int32_t limit) {
    // Half the divisor is added before the shift, so with shift 2 a difference of 10 gives a step
    // of 3 and a difference of 1 gives 0; the value can rest a unit or two short of the target.
    const int64_t step = (int64_t(angleDiff(target, value)) + (1 << (shift - 1))) >> shift;
    value = addAngle(value, clampi(step, -limit, limit));
}

}  // namespace

// Tells the spine smoothing whether the legs stay in place. Any attack in place counts, then the
// listed idles; every other action counts as moving, so a new idle action has to be added here.
bool organic_IsStandingAction(int32_t a) {
    if (act_IsAttackInPlace(a)) return true;
    switch (a) {
    case ACT_IDLE:
    case ACT_STOP:
    case ACT_IDLE_LOOK:
    case ACT_SWIM_IDLE:
    case ACT_WASH_IDLE:
    case ACT_COVER_IDLE:
    case ACT_HOVER:
    case ACT_IDLE_2:
    case ACT_IDLE_2_LOOK:
    case ACT_IDLE_3:
    case ACT_IDLE_4:
    case ACT_IDLE_5:
    case ACT_IDLE_6:
    case ACT_IDLE_7:
    case ACT_IDLE_8:
    case ACT_IDLE_9:
    case ACT_IDLE_10:
    case ACT_IDLE_11:
    case ACT_IDLE_12:
    case ACT_IDLE_CROUCH:
    case ACT_IDLE_PRONE: return true;
    default: return false;
    }
}

namespace {

bool standing(int32_t a) { return organic_IsStandingAction(a); }

// Silently does nothing without a definition, for a set number out of range or for an empty slot,
// so callers can pass a set without checking it first.
void play(DCB* p, int32_t set, const int32_t pos[3]) {
    if (!p->def || set < 0 || set >= kItemSoundSets) return;
    if (SndTrigSet* s = p->def->soundSets[set]) organic_State.outputs.playSound(s, pos, p);
}

bool hasGuard(const OrganicUpdate& u) { return u.x && (u.x->flags & EXT_GUARD); }

// Rotates (a, b) by an angle: (c a - s b, c b + s a).
void rotate(int64_t& a, int64_t& b, int32_t angle) {
    // Sine and cosine carry 22 fraction bits, hence the shift. Both results are formed before
    // either is stored, because the second still needs the old a.
    int32_t s, c;
    math_SinCos(static_cast<uint32_t>(angle), &s, &c);
    const int64_t na = (c * a - s * b) >> 22, nb = (c * b + s * a) >> 22;
    a = na;
    b = nb;
}

}  // namespace

// Moves a person with the object underfoot: first by the object's shift, then by its turn about
// its own centre. The object's prev_pos must still hold the pose of the step before, and one call
// per step is the limit, since a second call would add the same movement again. For a player the
// heading and look yaw are left alone.
void organic_CarryOnPlatform(DCB* p, DCB* o, bool player) {
    for (int a = 0; a < 3; ++a) p->pos[a] = sat(int64_t(p->pos[a]) + o->pos[a] - o->prev_pos[a]);
    const int32_t dyaw = angleDiff(o->yaw, o->prev_pos[3]);
    const int32_t dp = angleDiff(o->pitch, o->prev_pos[4]);
    const int32_t dr = angleDiff(o->roll, o->prev_pos[5]);
    // An object that only shifted needs no rotation, which also spares the position the rounding
    // of six turns.
    if (!dyaw && !dp && !dr) return;
    int64_t v[3];
    // The offset gets eight extra fraction bits for the turns. Adding 0x7f, just under half, makes
    // the later shift by 8 round to nearest: an offset of 3 becomes 895 and comes back as 3.
    for (int a = 0; a < 3; ++a) v[a] = (int64_t(p->pos[a]) - o->pos[a]) * 256 + 0x7f;
    // The old yaw, pitch and roll are undone in that order and the new ones applied in reverse
    // order. Rotations do not commute, so any other order would leave an error even for unchanged
    // angles. With yaw going from 0 to a quarter turn, an offset of (1, 0) ends as (0, 1).
    rotate(v[0], v[1], -o->prev_pos[3]);
    rotate(v[0], v[2], -o->prev_pos[4]);
    rotate(v[1], v[2], -o->prev_pos[5]);
    rotate(v[1], v[2], o->roll);
    rotate(v[0], v[2], o->pitch);
    rotate(v[0], v[1], o->yaw);
    for (int a = 0; a < 3; ++a) p->pos[a] = sat(int64_t(o->pos[a]) + (v[a] >> 8));
    // The spine goals turn along with the spine words; otherwise the smoothing would twist the
    // person back to the old direction.
    for (int32_t* w : {&p->yaw, &person_BodyYaw(p), &p->lower_yaw, &p->upper_goal, &p->upper_yaw, &p->lower_goal})
        *w = addAngle(*w, dyaw);
    if (!player) {
        p->heading = addAngle(p->heading, dyaw);
        p->look_yaw = addAngle(p->look_yaw, dyaw);
    }
    int32_t s, c;
    // Splits the object's pitch and roll changes onto the person's own axes. Facing the same way,
    // pitch takes dp and roll takes dr; a quarter turn apart, pitch takes -dr and roll takes dp.
    math_SinCos(static_cast<uint32_t>(angleDiff(o->yaw, person_BodyYaw(p))), &s, &c);
    const int32_t pitchStep = sat((int64_t(c) * dp - int64_t(s) * dr) >> 22);
    for (int32_t* w : {&person_LeanPitch(p), &p->pitch, &p->look_pitch}) *w = addAngle(*w, pitchStep);
    p->roll = addAngle(p->roll, (int64_t(c) * dr + int64_t(s) * dp) >> 22);
}

namespace {

// Launches up to two ammo kinds from one muzzle. Index 0 means no launch, and a second kind equal
// to the first is skipped. Only the first can spend a round: kinds 5 and 5 give one launch, 5 and
// 7 give two, and both cost one round.
void launch(DCB* p, int32_t point, int32_t ammo, bool spendClip, int32_t ammo2) {
    PosRecord muzzle{};
    organic_GetLaunchPoint(&muzzle, p, point);
    if (ammo) {
        // weapon_index carries the ammo index during the launch call and is zero afterwards; its
        // earlier value is not restored.
        p->weapon_index = ammo;
        organic_State.outputs.launch(&muzzle, p, ammo);
        p->flags |= PERSON_FIRED;
        p->weapon_index = 0;
        if (spendClip) --p->clip_rounds;
    }
    if (ammo2 && ammo2 != ammo) {
        p->weapon_index = ammo2;
        organic_State.outputs.launch(&muzzle, p, ammo2);
        p->flags |= PERSON_FIRED;
        p->weapon_index = 0;
    }
    p->fired_at = p->person_ext ? p->person_ext->target : nullptr;
}

}  // namespace

// Picks the sound by where the foot is: below the water surface wins over standing on an object,
// and that wins over plain ground. The water sound has no left and right version.
void organic_Footstep(DCB* p, int32_t bottom, bool left) {
    const int32_t at[3] = {p->pos[0], p->pos[1], sat(int64_t(p->pos[2]) - bottom)};
    int32_t set;
    if (at[2] < env_State.waterHeight) set = SND_FOOT_WATER;
    else if (p->parent) set = left ? SND_LFOOT_OBJ : SND_RFOOT_OBJ;
    else set = left ? SND_LFOOT_GND : SND_RFOOT_GND;
    play(p, set, at);
}

void organic_PlaySoundSet(DCB* p, int32_t set, const int32_t pos[3]) { play(p, set, pos); }

// Bits 5 to 10 select the six audio sets, bits 0 and 1 the left and right foot. Events 0x41
// therefore play the second audio set and a left footstep. Bits 2 to 4 are launches and belong to
// the caller.
void organic_PlayEventSounds(DCB* p, uint32_t events, int32_t bottom) {
    for (int32_t k = 0; k < 6; ++k)
        if (events & (0x20u << k)) play(p, SND_AUDIO1 + k, p->pos);
    if (events & 1) organic_Footstep(p, bottom, true);
    if (events & 2) organic_Footstep(p, bottom, false);
}

LeanGround organic_ProbeLeanGround(DCB* p, int32_t s, int32_t c) {
    // The front and back probes lie 0x5800 from the centre and the side probes a quarter of that.
    // organic_BodyLean makes up for the difference with a roll factor four times the pitch factor,
    // so change both together.
    const int32_t fx = mul22(c, 0x5800), fy = mul22(s, 0x5800);
    DCB* parent = p->parent;
    const auto ground = [&](int32_t dx, int32_t dy) {
        return int64_t(organic_FindGround(p, dx, dy, 0x4000, 0x1000, 1));
    };
    LeanGround g;
    g.ahead = ground(fx, fy);
    g.behind = ground(-fx, -fy);
    g.left = ground(-fy / 4, fx / 4);
    g.right = ground(fy / 4, -fx / 4);
    p->parent = parent;  // the probes must not change what the person stands on
    return g;
}

// Positive pitch pushes against the facing direction and positive roll pushes to the right; both
// can act in one call. A lean exactly at the limit gives no push. Facing angle 0 with too much
// pitch and a step of 0x800 lowers vel[0] by 0x800.
void organic_SlideDownLean(DCB* p, int32_t pitch, int32_t roll, int32_t limit, int32_t s, int32_t c, int32_t step) {
    const int32_t vc = mul22(c, step), vs = mul22(s, step);
    if (pitch > limit) p->vel[0] -= vc, p->vel[1] -= vs;
    if (pitch < -limit) p->vel[0] += vc, p->vel[1] += vs;
    if (roll > limit) p->vel[0] += vs, p->vel[1] -= vc;
    if (roll < -limit) p->vel[0] -= vs, p->vel[1] += vc;
}

// Despite the name this is a vector of length h along the tilted body, with its horizontal part
// cut to three quarters. With floor_word 0 it is (0, 0, h). groundMove takes half of its height
// for the water test.
void organic_SetBodyBox(DCB* p, int32_t h) {
    int32_t st, ct, sy, cy;
    math_SinCosFast(static_cast<uint32_t>(p->floor_word), &st, &ct);
    math_SinCosFast(static_cast<uint32_t>(p->yaw), &sy, &cy);
    const int64_t lean = ((int64_t(st) * h) >> 22) * 3 / 4;
    p->body_box[0] = mul22(sy, lean);
    p->body_box[1] = mul22(-cy, lean);
    p->body_box[2] = mul22(ct, h);
}

namespace {

void events(OrganicUpdate& u) {
    DCB* p = u.p;
    const uint32_t e = u.events;
    // Animation events act on odd phases only. Bit 3 just sets u.fire, so a fire request already
    // made in this update and the event together still give one shot.
    if (!(u.phase & 1) || !e) return;
    organic_PlayEventSounds(p, e, u.motion.bottom);
    if (e & 4) launch(p, p->close_point, p->close_ammo, false, 0);
    if (e & 8) u.fire = true;
    if (e & 0x10) launch(p, p->marker_point, p->marker_ammo, false, 0);
}

}  // namespace

// The effect sits at the water surface above or below the person, not at the person's height.
// `stock` indexes both the handle and the name table without a check, so it must be a valid stock
// number.
void organic_SpawnWaterEffect(DCB* p, int32_t stock) {
    EffectSpawn s{};
    s.flags = 1;
    s.handle = pfx_State.stockEffects.handle[stock];
    s.name = pfx_StockNames[stock];
    s.owner = p;
    s.pos[0] = p->pos[0];
    s.pos[1] = p->pos[1];
    s.pos[2] = env_State.waterHeight;
    s.dir[2] = -0x8000;
    organic_State.outputs.spawnEffect(&s, nullptr);
}

void organic_EnterWaterSplash(DCB* p) {
    // The airborne flag chooses between a fall into water and a walk into it, so the caller must
    // clear that flag only after this call.
    const bool airborne = (p->flags & PERSON_AIRBORNE) != 0;
    organic_SpawnWaterEffect(p, airborne ? PFX_SMLSPLASH : PFX_SBOATWAKE);
    events_Sound(airborne ? "BODYWATER1" : "SURFACE_WTR", p->pos);
}

namespace {

void ladderStep(OrganicUpdate& u) {
    DCB* p = u.p;
    // Height on a ladder comes from the climbing animation's dz in organic_BodyMotion, so leftover
    // fall speed has to go.
    p->vel[2] = 0;
    int32_t s, c;
    math_SinCos(static_cast<uint32_t>(person_BodyYaw(p)), &s, &c);
    const int64_t probe[2] = {p->pos[0] + ((int64_t(c) * 0x14000) >> 22), p->pos[1] + ((int64_t(s) * 0x14000) >> 22)};
    if (p->goal_id != ACT_CLIMB_TOP) {
        // Looks for a living person around a point 1.25 units ahead, within 1.125 units on each
        // axis, who is level with or above this one by no more than half of both radii together.
        // The climber then waits. Someone already in the top action is exempt and finishes the
        // climb.
        for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
            const DCB* o = &dcb_Arrays.people[i];
            if (o == p || !o->def_index || (o->flags & PERSON_DEAD)) continue;
            if (std::llabs(o->pos[0] - probe[0]) > 0x12000 || std::llabs(o->pos[1] - probe[1]) > 0x12000) continue;
            if (int64_t(o->pos[2]) - o->radius / 2 <= int64_t(p->radius) / 2 + p->pos[2] && p->pos[2] <= o->pos[2]) {
                p->goal_id = ACT_CLIMB_IDLE;
                return;
            }
        }
    }
    // Without contact from the move, the climber is shifted 1/32 unit along the ladder's yaw on
    // each ground move.
    if (world_State.moveContact == 0) {
        int32_t ls, lc;
        math_SinCos(static_cast<uint32_t>(world_State.volumeState.ladderYaw), &ls, &lc);
        p->pos[0] = sat(p->pos[0] + (int64_t(lc) * 0x800 >> 22));
        p->pos[1] = sat(p->pos[1] + (int64_t(ls) * 0x800 >> 22));
    }
    // The top action starts within 0.75 units below the ladder point, and only if the person's map
    // has it; otherwise the climb goes on.
    p->goal_id = organic_HasAction(p, ACT_CLIMB_TOP) &&
                         int64_t(p->pos[2]) > int64_t(world_State.volumeState.ladderPoint[2]) - 0xC000
                     ? ACT_CLIMB_TOP
                     : ACT_CLIMB_UP;
}

// Works out four steps of vertical movement at once. Position changes here in x and y take effect,
// but the height is put back at the end and handed out through person_VerticalStep.
void groundMove(OrganicUpdate& u) {
    DCB* p = u.p;
    const int32_t z0 = p->pos[2];
    const bool inWater = (p->flags & PERSON_IN_WATER) != 0, onLadder = (p->flags & PERSON_ON_LADDER) != 0;
    if (u.x && (u.x->flags & EXT_FREE_VERTICAL)) {
        p->vel[2] = clampi((int64_t(p->hold_point[2]) - p->pos[2] + 4) >> 3, -kFixOne, kFixOne);
    } else if (!inWater && !onLadder) {
        p->vel[2] = p->vel[2] - 0xd00 < -kFixOne ? -kFixOne : p->vel[2] - 0xd00;
    }
    // The world move is given the height without the animation's bottom offset, which is added
    // again after the call. Both lines must use the same value or the person drifts up or down.
    p->pos[2] = sat(int64_t(p->pos[2]) + p->vel[2] - u.motion.bottom);
    const int32_t g = world_MoveCharacter(p, u.motion.bottom, u.motion.top);
    p->pos[2] = sat(int64_t(p->pos[2]) + u.motion.bottom);
    if (g <= 0) {
        // g is the gap left to the ground. At -0x200 the person is 0x200 too low and is raised by
        // that much. Clearing the airborne flag below makes the landing sound play once per fall.
        p->pos[2] = sat(int64_t(p->pos[2]) - g);
        p->vel[2] = 0;
        if (p->flags & PERSON_AIRBORNE) {
            play(p, (p->flags & PERSON_DEAD) ? SND_FALL_DEAD : SND_FALL_ALIVE, p->pos);
            p->flags &= ~PERSON_AIRBORNE;
        }
    } else if (g > 0xf000 && !(p->flags & (PERSON_AIRBORNE | PERSON_IN_WATER | PERSON_ON_LADDER))) {
        // A gap above 0xf000, 15/16 of a unit, starts a fall; smaller ones are left to gravity
        // without changing the action.
        p->flags |= PERSON_AIRBORNE;
        if (!(p->flags & PERSON_DEAD) && !hasGuard(u) && organic_HasAction(p, ACT_JUMP_LOOP)) {
            p->goal_id = ACT_JUMP_LOOP;
            p->orders = 0;
        }
    }
    if ((p->flags & PERSON_ON_LADDER) && !(p->flags & PERSON_DEAD)) ladderStep(u);
    const int32_t water = env_State.waterHeight;
    const int32_t half = p->body_box[2] / 2;
    // Entering and leaving use different heights, so a floating person does not flicker between
    // the two. With half at 0x8000, water is entered when the position is more than 0xB000 below
    // the surface and left once it is 0x3000 above.
    const int64_t test = int64_t(p->pos[2]) - 0x3000 + ((p->flags & PERSON_IN_WATER) ? 0 : int64_t(half) + 0x6000);
    if (test < water && !(p->flags & PERSON_ON_LADDER)) {
        const int32_t b = u.motion.bottom < 0 ? u.motion.bottom : 0;
        // The bob repeats about every 130 steps, and the position term puts people in different
        // places out of phase. Its peak of 1224 is one less than the 0x4c9 subtracted below, so
        // the wave cannot lift the body past its floating height.
        const double theta = double((int64_t(p->pos[0]) + p->pos[1]) >> 12) + 4.0 * world_State.stepCount;
        const int32_t bob = static_cast<int32_t>(1224.0 * std::sin(theta * 3.1 / 256.0));
        p->pos[2] = sat(int64_t(water) + bob - half + b - 0x4c9);
        if (!(p->flags & PERSON_IN_WATER)) organic_EnterWaterSplash(p);
        p->flags |= PERSON_IN_WATER;
        p->flags &= ~PERSON_AIRBORNE;
    } else {
        p->flags &= ~PERSON_IN_WATER;
    }
    // Rounded quarter of the height change: a rise of 41 gives 10 for each step. The height is
    // then restored, since leaving it changed would apply the movement twice.
    person_VerticalStep(p) = sat((int64_t(p->pos[2]) - z0 + 2) >> 2);
    p->pos[2] = z0;
}

void spine(OrganicUpdate& u) {
    DCB* p = u.p;
    const bool landable = p->def && (p->def->attributes & ITEMATTR_LANDABLE);
    if (hasGuard(u)) {
        p->lower_yaw = p->upper_yaw = person_BodyYaw(p);
        return;
    }
    if (!landable || standing(p->goal_id)) {
        // The standing goal lies midway between heading and body yaw. It is replaced at once when
        // more than 30 degrees off, or on a tick every 64 steps when more than 5 degrees off. The
        // upper and lower ticks are 32 steps apart, so the two do not shift together.
        const int32_t m = addAngle(p->heading, angleDiff(person_BodyYaw(p), p->heading) / 2);
        auto retarget = [&](int32_t& goal, bool tick) {
            const int64_t off = angleAbs(m, goal);
            if ((off > 0x15555540 || tick) && off > 0x38e38e0) goal = m;
        };
        retarget(p->upper_goal, ((u.phase - 32) & 63) == 0);
        retarget(p->lower_goal, (u.phase & 63) == 0);
    } else {
        p->lower_yaw = addAngle(p->lower_yaw, angleDiff(p->heading, p->lower_yaw) >> 1);
        p->upper_yaw = addAngle(p->upper_yaw, angleDiff(p->heading, p->lower_yaw) >> 2);
        p->lower_goal = p->upper_goal = p->heading;
    }
    const int shift = landable ? 4 : 2;
    for (auto [w, goal] :
         {std::pair<int32_t*, int32_t>{&p->lower_yaw, p->lower_goal}, {&p->upper_yaw, p->upper_goal}}) {
        approach(*w, goal, shift, 0x5000000);
        const int32_t off = angleDiff(*w, person_BodyYaw(p));
        // Each spine word stays within 45 degrees of the body, however fast the body turns.
        if (off > 0x20000000) *w = addAngle(person_BodyYaw(p), 0x20000000);
        if (off < -0x20000000) *w = addAngle(person_BodyYaw(p), -0x20000000);
    }
}

}  // namespace

void organic_BodyLean(OrganicUpdate& u) {
    DCB* p = u.p;
    const bool alive = !(p->flags & PERSON_DEAD);
    const bool landable = p->def && (p->def->attributes & ITEMATTR_LANDABLE);
    if ((!landable && alive && p->goal_id != ACT_CRAWL && p->goal_id != ACT_CRAWL_ATTACK) ||
        (p->flags & (PERSON_AIRBORNE | PERSON_IN_WATER | PERSON_ON_LADDER))) {
        decay(person_LeanPitch(p), 4);
        decay(p->roll, 4);
        return;
    }
    // The four ground probes run every eighth step; in between the lean is held.
    if ((u.phase & 7) != 0) return;
    int32_t s, c;
    math_SinCosFast(static_cast<uint32_t>(p->yaw), &s, &c);
    const LeanGround g = organic_ProbeLeanGround(p, s, c);
    // A front-to-back difference of 0x1000 gives 0x4000000, about 5.6 degrees. The product can
    // exceed 32 bits, which is why the probe results are 64-bit and clamped before they are
    // narrowed.
    const int32_t pitch = clampi((g.ahead - g.behind) * 0x4000, -kLeanLimit, kLeanLimit);
    const int32_t roll = clampi((g.left - g.right) * 0x10000, -kLeanLimit, kLeanLimit);
    organic_SlideDownLean(p, pitch, roll, kSlideLean, s, c, 0x800);
    if (!alive) {
        p->look_pitch = pitch;
        p->look_yaw = p->heading;
        p->aiming = 0;
    }
    person_LeanPitch(p) = sat(person_LeanPitch(p) + ((int64_t(pitch) - person_LeanPitch(p) + 4) >> 3));
    p->roll = sat(p->roll + ((int64_t(roll) - p->roll + 4) >> 3));
}

// Fills in the rope fields that organic_BodyMotion reads, so it has to run first. Without a
// complete attachment they keep their values and the person moves normally.
void organic_RopePoint(OrganicUpdate& u) {
    DCB* p = u.p;
    DCB* a = p->attach_to;
    if (!a || !p->attach_point || !a->def) return;
    FixVec at{};
    organic_GetUserPoint(a, "attach", &at, nullptr);
    u.rope = true;
    u.attachPos[0] = at.x;
    u.attachPos[1] = at.y;
    u.attachPos[2] = at.z;
    if ((a->def->attributes & ITEMATTR_FASTROPE) && a->vehicle_ai) {
        u.ropeHeight = a->vehicle_ai->ropeBottom;
        // Keeps the lowest height among the riders; this code only ever lowers it.
        if (p->pos[2] < a->vehicle_ai->lowestRider) a->vehicle_ai->lowestRider = p->pos[2];
    } else {
        u.ropeHeight = at.z;
    }
    const double dx = double(at.x) - p->pos[0], dy = double(at.y) - p->pos[1];
    u.attachDistance = sat(std::llround(std::sqrt(dx * dx + dy * dy)));
    if (u.x) u.x->flags &= ~EXT_GUARD;
}

void organic_PlatformOrSlope(OrganicUpdate& u) {
    DCB* p = u.p;
    if (p->parent) {
        organic_CarryOnPlatform(p, p->parent, false);
        return;
    }
    if (p->flags & (PERSON_AIRBORNE | PERSON_IN_WATER | PERSON_ON_LADDER | DCB_IN_BUILDING)) {
        p->flags &= ~PERSON_SLIDING;
        return;
    }
    int32_t sx = 0, sy = 0;
    trn_GetSlope(p->pos[0], p->pos[1], &sx, &sy);
    if (std::llround(std::sqrt(double(sx) * sx + double(sy) * sy)) >= 0x300) {
        u.slopePush = true;
        // The push is in world axes and replaces the walking motion in organic_BodyMotion. A slope
        // of 0x300 on x gives -4914, about 0.075 units a step.
        u.push[0] = sat(-((int64_t(sx) * 0x66640) >> 16));
        u.push[1] = sat((int64_t(sy) * 0x66640) >> 16);
        if (p->vel[2] > -0xa7) p->vel[2] = -0xa7;
        p->flags |= PERSON_SLIDING;
    } else {
        p->flags &= ~PERSON_SLIDING;
    }
}

void organic_BodyMotion(OrganicUpdate& u) {
    DCB* p = u.p;
    decay(person_KickPitch(p), 3);
    decay(p->floor_word, 4);
    decay(p->arm_dip, 3);
    p->tilt_roll =
        sat(p->tilt_roll - ((int64_t(p->tilt_roll) - (p->goal_id == ACT_IDLE_PRONE ? 0 : p->roll) + 16) >> 5));
    DCB* gun = u.riding ? p->riding : nullptr;
    if (!gun) {
        // The body closes a quarter of the gap to the heading, at most about 2.6 degrees a step.
        // The view yaw takes the same turn, so the head is carried along before its own smoothing.
        const int32_t turn =
            clampi((int64_t(angleDiff(p->heading, person_BodyYaw(p))) + 2) >> 2, -0x1e00000, 0x1e00000);
        person_BodyYaw(p) = addAngle(person_BodyYaw(p), turn);
        p->yaw = addAngle(p->yaw, turn);
        spine(u);
        if (p->aiming) {
            approach(p->yaw, p->look_yaw, 2, 0x1e00000);
            approach(p->pitch, p->look_pitch, 2, 0x1e00000);
        } else {
            approach(p->yaw, p->look_yaw, 3, 0xe00000);
            approach(p->pitch, p->look_pitch, 3, 0xc00000);
        }
    } else {
        // With phrase set 1 the body faces where the gun does, otherwise where the person looks.
        // Taking over the gun's parent lets both ride the same platform.
        const bool phrase = gun->def->kind.person.phraseSet == 1;
        const int32_t base = phrase ? gun->yaw : p->yaw;
        person_BodyYaw(p) = p->lower_yaw = p->upper_yaw = p->lower_goal = p->upper_goal = base;
        p->parent = gun->parent;
        p->goal_id = phrase && organic_HasAction(p, ACT_EMPLACED_2) ? ACT_EMPLACED_2 : ACT_EMPLACED;
        p->orders = 0;
        approach(p->yaw, p->look_yaw, 2, 0x2000000);
        p->pitch = sat(p->pitch + ((int64_t(p->look_pitch) - p->pitch + 4) >> 3));
        ord_PlaceGunner(p, gun);
    }
    const int32_t off = angleDiff(p->yaw, person_BodyYaw(p));
    if (off > 0x40000000) p->yaw = addAngle(person_BodyYaw(p), 0x40000000);
    if (off < -0x40000000) p->yaw = addAngle(person_BodyYaw(p), -0x40000000);
    // Animation motion is relative to the body and must be rotated into the world; the slope push
    // already is in world axes and so replaces it only after the rotation. A jump loop moves
    // forward by a fixed 0x400.
    int64_t mx = p->goal_id == ACT_JUMP_LOOP ? 0x400 : u.motion.dx, my = u.motion.dy;
    rotate(mx, my, person_BodyYaw(p));
    if (u.slopePush) mx = u.push[0], my = u.push[1];
    const int32_t h = u.motion.top - u.motion.bottom > 0x9000 ? u.motion.top - u.motion.bottom : 0x9000;
    organic_SetBodyBox(p, h);
    if (gun) {
        PersonExt* x = u.x;
        // Fire is requested in stretches: bit 6 of the sum flips every 64 steps, and the target's
        // position shifts the rhythm. The request is made only while the weapon is in state 0.
        if (x && x->target && (u.phase & 3) == 0 &&
            ((uint32_t(x->target->pos[0]) - uint32_t(x->target->pos[1]) + u.phase) & 0x40) == 0) {
            p->weapon_index = gun->weapon_index;
            if (distance(p->pos, x->target->pos, 1) < x->distances[0] && p->inventory && p->inventory->state == 0)
                p->inventory->requestedState = 2;
        }
        if ((u.phase & 7) == 0) {
            p->pos[2] = sat(int64_t(p->pos[2]) - u.motion.bottom);
            world_MoveCharacter(p, u.motion.bottom, u.motion.top);
            p->pos[2] = sat(int64_t(p->pos[2]) + u.motion.bottom);
        }
        return;
    }
    // Events come before the fire test because an event may set u.fire in this step.
    events(u);
    if (u.fire) launch(p, p->fire_point, p->fire_ammo, true, p->fire_ammo2);
    for (int a = 0; a < 2; ++a) {
        // Keeps seven eighths of the speed. Rounding would hold a speed of 4 at 4 forever, as (28
        // + 4) >> 3 is 4 again, so anything within 8 of zero is stopped.
        const int32_t v = sat((7 * int64_t(p->vel[a]) + 4) >> 3);
        p->vel[a] = v >= -8 && v <= 8 ? 0 : v;
    }
    if (p->attach_to == p) {
        p->pos[0] = sat(p->pos[0] + ((int64_t(p->hold_point[0]) - p->pos[0]) >> 3));
        p->pos[1] = sat(p->pos[1] + ((int64_t(p->hold_point[1]) - p->pos[1]) >> 3));
        if (p->pos[2] < p->hold_point[2]) p->pos[2] = p->hold_point[2];
    } else if (p->attach_to && p->attach_point && u.rope && u.attachDistance < 0x24000) {
        p->vel[0] = p->vel[1] = 0;
        for (int a = 0; a < 2; ++a)
            p->pos[a] = u.attachDistance < 0x4000 ? u.attachPos[a]
                                                  : sat(p->pos[a] + ((int64_t(u.attachPos[a]) - p->pos[a] + 8) >> 4));
        // More than 0.75 units above the rope's lower height the person slides, gaining 0xa7 a
        // step up to 0x4000; nearer, the remaining gap shrinks by an eighth. The return skips
        // gravity and the ground move.
        if (int64_t(p->pos[2]) > int64_t(u.ropeHeight) + 0xC000) {
            p->vel[2] = p->vel[2] - 0xa7 < -0x4000 ? -0x4000 : p->vel[2] - 0xa7;
            p->pos[2] = sat(int64_t(p->pos[2]) + p->vel[2]);
        } else {
            p->pos[2] = sat(p->pos[2] + ((int64_t(u.ropeHeight) - p->pos[2] + 4) >> 3));
        }
        return;
    }
    int64_t dz = u.motion.dz;
    if (p->flags & PERSON_IN_WATER) dz = 0;
    if (p->flags & PERSON_ON_LADDER) mx = my = 0;
    p->pos[0] = sat(int64_t(p->pos[0]) + p->vel[0] + mx);
    p->pos[1] = sat(int64_t(p->pos[1]) + p->vel[1] + my);
    p->pos[2] = sat(int64_t(p->pos[2]) + dz);
    // The ground move comes after the horizontal move so it tests the new place. The vertical step
    // it leaves is added on this step and the following three.
    if ((u.phase & 3) == 0) groundMove(u);
    p->pos[2] = sat(int64_t(p->pos[2]) + person_VerticalStep(p));
}
