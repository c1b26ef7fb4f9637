// Thrown ordnance: grenades and thrown objects fly, spin, bounce off terrain and objects and roll to
// a stop under their own think function; a grenade ends by its fuse two ticks before its age runs
// out.
#include <cmath>
#include <cstring>

#include "particles/ptlmgr.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "weapons/ammodef.h"
#include "weapons/ord.h"
#include "weapons/ord_util.h"
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "weapons/round_trace.h"
#include "world/dcb.h"
#include "world/fall.h"
#include "world/local_person.h"

namespace {

constexpr int32_t kRollingSpeed = 2048;     // below: no longer rolling
constexpr int32_t kLyingRoll = 0x3FFFFFC0;  // just under 90 degrees
constexpr int32_t kGroundDamp = 52428;      // x 0.8
constexpr int32_t kBounceBack = -13107;     // x -0.2
constexpr int32_t kRockWaterDamp = 13107;   // x 0.2 once
constexpr int32_t kFloorProbe = 8192;       // 1/8 unit above the previous position
constexpr int32_t kTraceBackOff = 2048;     // 1/32 unit short of the surface hit
constexpr int32_t kSilentBounces = 6;

constexpr auto mul = ord_Mul;
constexpr auto roundImpact = ord_RoundImpact;

// The shared flight of grenades (rock = false) and thrown objects that also strike people.
void thrownThink(DCB* o, bool rock) {
    // Everything below reads the ammunition record, so an object that is no round, or whose index
    // lies outside the table, is left unmoved.
    Round* r = round_FromObject(o);
    if (!r || r->ammoIndex < 0 || r->ammoIndex >= ammodef_Count()) return;
    const AmmoDef* a = ammodef_Get(r->ammoIndex);
    const int32_t water = env_State.waterHeight;
    // 1-3: drag, gravity, spin.
    for (int k = 0; k < 2; ++k)
        if (o->vel[k]) {
            // Drag acts on the horizontal axes only and comes before the step, so the distance
            // moved is the damped velocity. The vertical axis has gravity instead, chosen by the
            // height before this tick's fall.
            o->vel[k] = mul(o->vel[k], a->drag);
            o->pos[k] += o->vel[k];
        }
    o->vel[2] -= water < o->pos[2] ? kOrdGravity : kOrdWaterGravity;
    o->pos[2] += o->vel[2];
    o->yaw += o->spin[0];
    o->pitch += o->spin[1];
    // 4: horizontal speed.
    int32_t speed =
        static_cast<int32_t>(std::lround(std::sqrt(double(o->vel[0]) * o->vel[0] + double(o->vel[1]) * o->vel[1])));
    // Zero here also means at rest for the steps below: no bounce, no flight trace. It also keeps
    // ord_FlightTrace, which divides by this speed, from dividing by zero.
    if (speed < kRollingSpeed) speed = 0;
    // 5: water.
    if (water >= o->pos[2] && water < o->prev_pos[2]) {
        // The test needs the previous position above the water and the new one at or below it, so
        // the splash plays on the tick of crossing and not while submerged.
        roundImpact(r, kTagWater, kOrdSoundAndParticle, nullptr, o->pos);
        if (rock)
            for (int k = 0; k < 3; ++k) {
                o->spin[k] = mul(o->spin[k], kRockWaterDamp);
                o->vel[k] = mul(o->vel[k], kRockWaterDamp);
            }
    }
    if (!rock && water >= o->pos[2])
        for (int k = 0; k < 3; ++k) {
            // Grenades are slowed on each tick spent under water, whereas a thrown object was
            // slowed once, on entry.
            o->spin[k] = mul(o->spin[k], kOrdWaterSpin);
            o->vel[k] = mul(o->vel[k], kOrdWaterDamp);
        }
    // 6: terrain.
    bool bounced = false;
    int32_t surface = 0;
    if (!(a->flags & kAmmoNoCollide) && !(o->flags & kRoundIndoors)) {
        const int32_t h = trn_GetHeightSmooth(o->pos[0], o->pos[1]);
        if (o->pos[2] < h) {
            o->pos[2] = h;
            for (int k = 0; k < 3; ++k) o->spin[k] = mul(o->spin[k], kGroundDamp);
            o->vel[0] = mul(o->vel[0], kGroundDamp);
            o->vel[1] = mul(o->vel[1], kGroundDamp);
            if (speed) {
                // A fifth of the fall speed is returned upward: -65536 (one unit per tick down)
                // becomes 13107. The test above uses the speed taken before the ground damping, so
                // a last slow bounce still counts.
                o->vel[2] = mul(o->vel[2], kBounceBack);
                ++o->bounce_count;
                surface = trn_GetSurfaceType(o->pos[0], o->pos[1]);
                bounced = true;
                o->spin[0] += (particle_Random() % 10 - 5) * kAmmoDegree;
                o->spin[1] += (particle_Random() % 10 - 5) * kAmmoDegree;
            } else {
                o->spin[0] = o->spin[1] = o->spin[2] = 0;
                o->roll = kLyingRoll;
                o->pitch = 0;
            }
        }
    }
    // 7-8: the parent carries it; the floor below the previous position.
    if (o->parent) think_FollowParent(o);
    // The probe starts from last tick's position, slightly raised, so a surface that the object
    // rests on or has just fallen through is still below the probe.
    const int32_t probe[3] = {o->prev_pos[0], o->prev_pos[1], o->prev_pos[2] + kFloorProbe};
    DCB* stoodOn = nullptr;
    const int32_t floor = world_GetFloorHeight(probe, o, &stoodOn, (o->flags & kRoundIndoors) ? 1 : 0);
    // 9: objects (and people for a thrown object) along this tick's flight.
    const uint32_t bounceFlags = ord_BounceImpactFlags(o->bounce_count);
    if (speed) {
        RoundTrace t = ord_FlightTrace(r, speed, a->flags);
        int32_t material = 0;
        DCB* hit = ord_TraceScenery(&t, &material);
        int32_t best = hit ? t.hitDistance : INT32_MAX;
        bool person = false;
        RoundTrace bones = t;
        // A person must be strictly nearer than the scenery hit to replace it. Without a scenery
        // hit, best is INT32_MAX and a person at a lesser distance wins.
        if (rock && round_TraceBones(&bones, a->radius) == 0 && bones.hitDistance < best && dcb_Arrays.people) {
            best = bones.hitDistance;
            hit = &dcb_Arrays.people[bones.hitIndex];
            person = true;
            // The position, reflection and damage below all read t, so it must describe the same
            // hit as the object chosen.
            t = bones;
        }
        if (hit) {
            // Stopping short keeps the object out of the surface. A hit at 10048 places it 8000
            // along the path; one at 1000 would go negative, so it stays at the previous position.
            const int32_t d = best - kTraceBackOff > 0 ? best - kTraceBackOff : 0;
            for (int k = 0; k < 3; ++k) o->pos[k] = o->prev_pos[k] + mul(d, t.direction[k]);
            int32_t normal[3];
            round_Reflect(normal, o, &t, hit);
            ++o->bounce_count;
            if (person) {
                roundImpact(r, hit == localperson_State.object ? kTagPlayer : kTagFlesh, bounceFlags, hit, o->pos);
                round_HitPerson(r, o->pos[0], o->pos[1], o->pos[2], &t);
            } else if (material) {
                roundImpact(r, material + 4, bounceFlags, hit, o->pos);
            }
        } else if (bounced && surface) {
            // The terrain effect waits until the trace is done, so an object struck in the same
            // tick plays its impact instead of the ground's.
            roundImpact(r, surface + 4, bounceFlags, nullptr, o->pos);
        }
    }
    // 10: landing on what is below.
    if (o->pos[2] < floor && o->vel[2] < 0) {
        // The downward test lets an object that has just bounced up leave the floor. The parent is
        // assigned even when stoodOn is null, which ends any earlier carrying; otherwise
        // think_FollowParent moves the object from the next tick.
        o->pos[2] = floor;
        o->parent = stoodOn;
        if (stoodOn) {
            o->spin[0] = o->spin[1] = 0;
            o->roll = kLyingRoll;
            o->vel[2] = 0;
            o->vel[0] = mul(o->vel[0], kGroundDamp);
            o->vel[1] = mul(o->vel[1], kGroundDamp);
        }
    }
    // 11: the fuse goes two ticks early.
    if (r->remainingAge == 2) r->ammoFlags |= kRoundEndNow;
    // The matrix is rebuilt once position and angles are final for this tick; a later change to
    // either would not show in it.
    dcb_RefreshMatrix(o);
    // 13: the arming effect.
    if (a->armAge && r->initialAge - r->remainingAge == a->armAge)
        roundImpact(r, kTagObj, kOrdSoundAndParticle, nullptr, o->pos);
    // 14.
    std::memcpy(o->prev_pos, o->pos, sizeof o->pos);
    // Saved last, after all corrections: the next tick's water crossing, floor probe and trace
    // start from these values. Slots 3 to 5 hold the angles.
    o->prev_pos[3] = o->yaw, o->prev_pos[4] = o->pitch, o->prev_pos[5] = o->roll;
}

}  // namespace

void ord_RoundImpact(const Round* r, int32_t tag, uint32_t flags, DCB* object, const int32_t at[3]) {
    ImpactInfo info{};
    info.object = object;
    std::memcpy(info.position, at, sizeof info.position);
    info.flags = flags;
    // The cast is needed because the round is const here while the impact record holds a plain
    // pointer.
    info.source = const_cast<DCB*>(&r->obj);
    ammodef_PlayImpact(ammodef_Get(r->ammoIndex), tag, &info);
}

RoundTrace ord_FlightTrace(const Round* r, int32_t speed, uint32_t ammoFlags) {
    const DCB* o = &r->obj;
    RoundTrace t{};
    round_SetupTrace(&t, o->prev_pos, o->pos);
    // Widening to 64 bits keeps the shift from overflowing. With a velocity of 3, 4 and -10 units
    // and a horizontal speed of 5, the direction is 39321, 52428 and -131072, so the vertical part
    // may exceed 1.0.
    for (int k = 0; k < 3; ++k) t.direction[k] = static_cast<int32_t>((int64_t(o->vel[k]) << 16) / speed);
    t.length = speed;
    t.ignored[0] = r->shooter;
    t.ammoFlags = ammoFlags;
    return t;
}

DCB* ord_TraceScenery(RoundTrace* t, int32_t* material) {
    DCB* hit = nullptr;
    RoundTrace best = *t;
    int32_t bestDistance = INT32_MAX;
    const DcbSpan sets[2] = {{dcb_Arrays.decorations, dcb_Arrays.decorationCount},
                             {dcb_Arrays.items, dcb_Arrays.itemCount}};
    for (const DcbSpan& s : sets) {
        if (!s.array) continue;
        // Each set is traced with a fresh copy, so hit fields from the decorations cannot leak
        // into the items' result. At equal distance the decoration stays, being traced first.
        RoundTrace probe = *t;
        probe.hitFlag = 0;
        if (round_TraceObjects(s.array, s.count, &probe, 1) == 0 && probe.hitDistance < bestDistance) {
            bestDistance = probe.hitDistance;
            hit = &s.array[probe.hitIndex];
            best = probe;
        }
    }
    *t = best;
    // Without a hit the material is 0, which thrownThink takes as no impact effect to play.
    if (material) *material = hit ? best.hitMaterial : 0;
    return hit;
}

// A terrain bounce is counted before this is asked, an object hit after it. So the sixth terrain
// bounce passes 6 and loses the high bit, while an object hit after five bounces passes 5 and
// keeps it.
uint32_t ord_BounceImpactFlags(int32_t bounceCount) { return bounceCount < kSilentBounces ? 0x80000400u : 0x400u; }

void ord_GrenadeSpawn(DCB* object) {
    if (!object) return;
    // The flight code adds the first two spins to yaw and pitch on each tick; the third is damped
    // there but never turns the roll.
    object->spin[0] = object->spin[1] = object->spin[2] = kAmmoDegree;
}

// A satchel spins like a grenade and, like a claymore, is placed where it comes to rest.
void ord_SatchelSpawn(DCB* object) {
    if (!object) return;
    ord_GrenadeSpawn(object);
    ord_SetChargeMark(object, 1);
}

void ord_ClaymoreSpawn(DCB* object) {
    if (!object) return;
    // It flies without turning until a terrain bounce adds random spin.
    object->spin[0] = object->spin[1] = object->spin[2] = 0;
    ord_SetChargeMark(object, 1);
}

void ord_GrenadeThink(DCB* object) {
    // False selects the grenade rules: continuous water damping and no test against people.
    if (object) thrownThink(object, false);
}

void ord_RockThink(DCB* object) {
    if (object) thrownThink(object, true);
}
