// Objects that live without the AI: the bird flock, the diving animal, the underwater predator
// and the searchlight. Decisions run on the
// host; the think functions run everywhere and move the objects between the host's messages.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/math.h"
#include "engine/wsnd.h"
#include "net/netmode.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "weapons/round_hit.h"
#include "world/cheats.h"
#include "world/class_animal.h"
#include "world/class_fns.h"
#include "world/class_motion.h"
#include "world/class_register.h"
#include "world/class_util.h"
#include "world/dcb.h"
#include "world/event_notes.h"
#include "world/events.h"
#include "world/local_person.h"
#include "world/person_flags.h"
#include "world/query.h"
#include "world/services.h"

namespace {
// A full turn is 2^32, so the wrapping subtraction gives the signed short way round. For example
// 0x70000000 minus 0x90000000 gives -0x20000000, an eighth of a turn back.
int32_t angleDiff(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
// The words have no fixed meaning: each class numbers them with its own enum. The event and think
// functions of one class have to use the same numbering, because they pass their state to each
// other here.
int32_t& classWord(DCB* o, int i) { return o->class_state.words[i]; }
uint32_t rand16() { return math_Rand3() & 0xFFFF; }

// Clients and wrecks only wait (kWaiting); an object that dies now has its scars detached and is
// shown destroyed (kDying), for the caller to finish its own part of the death.
enum Decision { kDeciding, kWaiting, kDying };
// Flag 0x4 marks a wreck, and setting 0xC includes it. The next call then returns kWaiting, so the
// caller's part of the death runs once. On a client hit points are not looked at here at all.
Decision idleOrDying(DCB* o) {
    if (!class_IsHost() || (o->flags & 0x4)) {
        o->class_state.decide_steps = 1024;
        return kWaiting;
    }
    if (o->hit_points > 0) return kDeciding;
    dcb_DetachScars(o);
    o->flags |= 0xC;
    return kDying;
}

void noteSightings(const DCB* o, const DCB* seen) {
    note_Between(NOTE_SAW, o->group, o->mission_id, seen->group, seen->mission_id);
}

// Velocity of `speed` (a speed word: the move per step is speed / 64) along the heading.
void setVelocity(DCB* o, int32_t speed) {
    // Only the horizontal part is written. vel[2] keeps its value, and move() adds that too.
    int32_t s = 0, c = 0;
    math_SinCosFast(uint32_t(o->yaw), &s, &c);
    o->vel[0] = class_Sat((int64_t(speed) * c) >> 28);
    o->vel[1] = class_Sat((int64_t(speed) * s) >> 28);
}
void move(DCB* o) {
    for (int k = 0; k < 3; ++k) o->pos[k] = class_Sat(int64_t(o->pos[k]) + o->vel[k]);
}
// Lands exactly on the goal instead of swinging around it. With a step of 0 the value stays where
// it is.
int32_t toward(int32_t value, int32_t goal, int32_t step) {
    if (std::llabs(int64_t(goal) - value) <= step) return goal;
    return class_Sat(int64_t(value) + (goal > value ? step : -step));
}
}  // namespace

// ---- the flock ----

int32_t class_sgul_event(DCB* o, int32_t, int32_t) {
    // The think function declares the same enum again, and the two lists have to stay equal.
    enum { kWing, kFlap, kGlide, kCruise, kFall, kRank };
    if (const Decision d = idleOrDying(o); d != kDeciding) {
        if (d == kWaiting) return 0;
        o->ammo_kind = 0;
        classWord(o, kFall) = 0;
        if (o->def) wsnd_PlayFrom(o->def->soundSets[2], o->pos, o);
        o->class_state.decide_steps = 1024;
        return 0;
    }
    classWord(o, kGlide) = 0;
    DCB* leader = nullptr;
    int32_t rank = 0;
    // Stopping at the object itself means that only birds earlier in the array count. The first
    // living one of the same group and definition leads, and the rank is the number ahead. When
    // the leader dies, the next bird finds rank 0 at its next decision and takes over without any
    // message.
    for (int32_t i = 0; dcb_Arrays.items && i < dcb_Arrays.itemCount; ++i) {
        DCB* b = &dcb_Arrays.items[i];
        if (b == o) break;
        if (!b->def_index || (b->flags & 0x4) || b->group != o->group || !b->def || !o->def || b->def->id != o->def->id)
            continue;
        if (!leader) leader = b;
        ++rank;
    }
    classWord(o, kRank) = rank;
    // The leader sets the pace for all: a goal speed of 3.0 and a cruise height of 64.0, which the
    // followers copy from its class word below.
    if (rank == 0) {
        o->heading = int32_t(uint32_t(o->heading) + 0x1000000u);
        o->ammo_kind = 0x30000;
        classWord(o, kCruise) = 0x400000;
        if ((rand16() & 15) == 0 && o->def) wsnd_PlayFrom(o->def->soundSets[0], o->pos, o);
    } else {
        classWord(o, kCruise) = classWord(leader, kCruise);
        // The places form a V. Ranks 1 and 2 give k = 1 with s = -1 and 1, ranks 3 and 4 give k =
        // 2 with s = -2 and 2. The gaps grow with the leader's velocity: at vx = 3072 and vy = 0,
        // rank 1 stands 3.0 behind and 3.0 to the +y side. The 16 steps of leader velocity added
        // on top cover the time until the next decision.
        const int64_t k = (rank + 1) / 2, s = (rank & 1) ? -k : k;
        const int64_t vx = leader->vel[0], vy = leader->vel[1];
        const int64_t tx = leader->pos[0] + 16 * vx + 64 * (vy * s - vx * k);
        const int64_t ty = leader->pos[1] + 16 * vy - 64 * (vy * k + vx * s);
        const int64_t dx = tx - o->pos[0], dy = ty - o->pos[1], dz = int64_t(leader->pos[2]) - o->pos[2];
        const int32_t d =
            math_FastDistance(class_Sat(std::llabs(dx)), class_Sat(std::llabs(dy)), class_Sat(std::llabs(dz)));
        // In place: take the leader's direction and fly 1/64 slower than it, so the follower drops
        // back gently rather than running past.
        if (d < 3 * kFixOne) {
            o->heading = leader->yaw;
            o->ammo_kind = leader->orders - leader->orders / 64;
        } else {
            // From 3.0 units on, four times the distance is at least 12.0, so the cap of 6.0
            // applies in this branch.
            o->ammo_kind = class_Sat(std::min<int64_t>(4 * int64_t(d), 0x60000));
            int32_t c = angleDiff(class_Bearing(dx, dy), o->yaw);
            // The place lies more than a quarter turn off, so the bird has overshot. It glides and
            // slows down instead of turning round: at 10 units the speed goes from 6.0 to 3.0 and
            // then 1.5, and below 6 units it drops to 0.375. Once slowed it follows the leader's
            // direction and lets the flock catch up.
            if (std::llabs(int64_t(c)) > 0x40000000) {
                classWord(o, kGlide) = 1;
                bool slowed = false;
                for (int twice = 0; twice < 2; ++twice)
                    if (int64_t(d) < 4 * int64_t(o->ammo_kind)) o->ammo_kind /= 2, slowed = true;
                if (d < 6 * kFixOne) o->ammo_kind = 0x6000, slowed = true;
                if (slowed) c = angleDiff(leader->yaw, o->yaw);
            }
            o->heading = int32_t(uint32_t(o->yaw) + uint32_t(c));
        }
    }
    // The speed changes by at most 0.5 per decision, whatever goal was chosen above.
    o->orders = toward(o->orders, o->ammo_kind, 0x8000);
    setVelocity(o, o->orders);
    o->class_state.decide_steps = 16;
    return 0;
}

void class_sgul_think(DCB* o) {
    enum { kWing, kFlap, kGlide, kCruise, kFall, kRank };
    if (o->flags & 0x4) {
        // A dead bird falls under a pull of 167 per step and comes to rest 1/16 unit above the
        // terrain.
        const int64_t ground = int64_t(trn_GetHeight(o->pos[0], o->pos[1])) + 4096;
        if (o->pos[2] > ground) {
            o->pos[2] = class_Sat(std::max<int64_t>(int64_t(o->pos[2]) + classWord(o, kFall), ground));
            classWord(o, kFall) -= 167;
            o->pos[0] = class_Sat(int64_t(o->pos[0]) + o->vel[0]);
            o->pos[1] = class_Sat(int64_t(o->pos[1]) + o->vel[1]);
        } else {
            // Only a hard contact is heard. A fall of -0x1800 sounds and becomes 0x300, then
            // -0x60, 12, -1 and 0 in the following steps, so the settling is silent.
            if (classWord(o, kFall) < -0x1000 && o->def) wsnd_PlayFrom(o->def->soundSets[1], o->pos, o);
            classWord(o, kFall) = -classWord(o, kFall) / 8;
            o->vel[0] /= 4, o->vel[1] /= 4;
            o->pos[2] = class_Sat(ground);
        }
        classWord(o, kWing) = toward(classWord(o, kWing), classWord(o, kFall) < -334 ? 0x30000000 : 0, 0x2000000);
        return;
    }
    const bool leader = classWord(o, kRank) == 0;
    move(o);
    const int32_t climb = o->orders / 512;
    const int32_t cruise = classWord(o, kCruise);
    // The second pass can only climb, so the leader rises twice as fast as it sinks. Sinking
    // starts only when the bird is above the cruise height by more than its speed word: at speed
    // 3.0 and cruise 64.0, above 67.0. That gap prevents hopping up and down around the cruise
    // height.
    for (int pass = 0; pass < (leader ? 2 : 1); ++pass) {
        if (o->pos[2] < cruise) o->pos[2] = class_Sat(int64_t(o->pos[2]) + std::abs(climb));
        else if (pass == 0 && int64_t(o->pos[2]) > int64_t(cruise) + o->orders)
            o->pos[2] = class_Sat(int64_t(o->pos[2]) - std::abs(climb));
    }
    // Followers may turn 16 times as fast as the leader, which lets them regain their places while
    // it curves.
    const int32_t limit = leader ? 0x80000 : 0x800000;
    o->yaw = int32_t(uint32_t(o->yaw) + uint32_t(std::clamp(angleDiff(o->heading, o->yaw), -limit, limit)));
    const int32_t w = o->orders >= 0x30000 ? 0x2000000 : 0x3000000;
    if (classWord(o, kGlide)) {
        classWord(o, kWing) = toward(classWord(o, kWing), 0, w);
    } else {
        // The flap word is a direction, and a fresh 0 has to become 1 or the sign test would start
        // the wing downward. The wing turns back after passing the limit: with steps of 0x2000000
        // from 0 that is the 13th step, at 0x1A000000.
        if (classWord(o, kFlap) == 0) classWord(o, kFlap) = 1;
        classWord(o, kWing) = class_Sat(int64_t(classWord(o, kWing)) + (classWord(o, kFlap) > 0 ? w : -w));
        if (classWord(o, kWing) > 0x18000000) classWord(o, kFlap) = -1;
        if (classWord(o, kWing) < -0x18000000) classWord(o, kFlap) = 1;
    }
}

// ---- the searchlight ----

namespace {
// A home yaw of 0 means that the first decision has not run yet.
enum { kHomeYaw, kHomePitch, kHalfWidth, kTurnRate, kWantPitch, kApplied };
constexpr uint32_t kLost = 0x40;
}  // namespace

int32_t class_TurnToward(DCB* o) {
    // The rate is counted in 1/65536 turns per step and changes by an eighth of the maximum. With
    // addTime 64 it grows by 8 up to 64 while more than 512 remain, then falls to 8 and creeps
    // until the rest is smaller than the rate, when the yaw snaps to the heading. The returned 0
    // tells class_slgt_think that the light has arrived.
    const int32_t add = o->def ? o->def->kind.timed.addTime : 0;
    const int32_t d = std::abs(angleDiff(o->heading, o->yaw) >> 16);
    int32_t& rate = classWord(o, kTurnRate);
    if (d > 8 * add) rate = std::min(rate + add / 8, add);
    else if (rate > add / 8) rate -= add / 8;
    int32_t applied = 0;
    if (d < rate) {
        o->yaw = o->heading;
    } else {
        applied = angleDiff(o->heading, o->yaw) > 0 ? rate << 16 : -(rate << 16);
        o->yaw = int32_t(uint32_t(o->yaw) + uint32_t(applied));
    }
    classWord(o, kApplied) = applied;
    o->pitch = toward(o->pitch, classWord(o, kWantPitch), add);
    return applied;
}

DCB* class_slgt_FindTarget(DCB* o, int32_t* chance) {
    *chance = 0;
    // Angles are compared in 1/256 turns, so the cone reaches 16/256, or 22.5 degrees, to each
    // side in yaw and in pitch. The cheap angle and distance tests come before the sight query.
    // The best score wins, and on a tie the earlier person stays.
    DCB* best = nullptr;
    double bestScore = 0.0;
    for (int32_t i = 0; dcb_Arrays.people && i < dcb_Arrays.peopleCount; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        if (!p->def_index || p->side == o->side || p->side == 0 || (p->flags & 0x4)) continue;
        const int64_t dx = int64_t(p->pos[0]) - o->pos[0], dy = int64_t(p->pos[1]) - o->pos[1];
        const int64_t dz = int64_t(p->pos[2]) - o->pos[2];
        const int32_t yawOff = std::abs(angleDiff(class_Bearing(dx, dy), o->yaw) >> 24);
        const double h = std::sqrt(double(dx) * dx + double(dy) * dy);
        const int32_t elev = class_Bearing(int64_t(h), dz);
        const int32_t pitchOff = std::abs(angleDiff(elev, o->pitch) >> 24);
        if (yawOff > 16 || pitchOff > 16) continue;
        const int64_t units = int64_t(std::sqrt(h * h + double(dz) * dz)) >> 16;
        if (units >= 1000) continue;
        const int32_t sight = query_SegmentVsTerrainAndObjects(o, o->pos, p, p->pos);
        if (sight != 1 && sight != 2) continue;
        double score = (16.0 - yawOff) / 16.0 * (units ? 100.0 / double(units) : 100.0) *
                       ((p->person_flags & 0x4000) ? 6.0 : 1.0) * ((p->flags & 0x1) ? 1.0 : 2.0);
        if (score > bestScore) bestScore = score, best = p;
    }
    // Reaction 1.0 until the person records carry their own; a quarter while not alert.
    double c = bestScore * 65536.0;
    // The caller compares the chance with a 16-bit random number, so 65536 or more is certain. A
    // score of 0.5 gives 32768, one in two, and one in eight while not alert. The cap below keeps
    // the conversion within 32 bits.
    if (o->person_ext && o->person_ext->alert == 0) c /= 4;
    *chance = int32_t(std::min(c, 2.0e9));
    return best;
}

int32_t class_slgt_event(DCB* o, int32_t, int32_t) {
    if (const Decision d = idleOrDying(o); d != kDeciding) {
        if (d == kWaiting) return 0;
        o->heading = o->yaw;
        PosRecord at{o->pos[0], o->pos[1], class_Sat(int64_t(o->pos[2]) + kFixOne), 0, 0, 0};
        events_PartBroken(o->last_attacker, &at, 0);
        o->vel[0] = o->vel[1] = o->vel[2] = 0;
        return 0;
    }
    // The first decision takes the placed direction as home. The | 1 keeps a home yaw of 0 from
    // looking unset, at the cost of the smallest possible turn. The sweep reaches 0x20000000, 45
    // degrees, to each side.
    if (classWord(o, kHomeYaw) == 0) {
        classWord(o, kHomeYaw) = o->yaw | 1;
        classWord(o, kHomePitch) = o->pitch;
        classWord(o, kHalfWidth) = 0x20000000;
        o->heading = classWord(o, kHomeYaw) + 0x20000000;
        classWord(o, kWantPitch) = o->pitch;
    }
    PersonExt* e = o->person_ext;
    // The countdown drops only while there is a target, because && tests the target first. A
    // sighting sets it to 8, which gives eight tracking decisions before the search below runs
    // again.
    if (e && e->target && e->step_countdowns[0]-- > 0) {
        if (e->flags & kLost) {
            e->target = nullptr;
        } else {
            DCB* t = e->target;
            // A dead target is only marked here and dropped at the next tracking decision, so the
            // light rests on the body for one more interval.
            if (t->flags & 0x4) e->flags |= kLost;
            std::copy(t->pos, t->pos + 3, o->last_seen);
            const int64_t dx = int64_t(t->pos[0]) - o->pos[0], dy = int64_t(t->pos[1]) - o->pos[1];
            const int64_t dz = int64_t(t->pos[2]) - o->pos[2];
            const int32_t home = classWord(o, kHomeYaw), homePitch = classWord(o, kHomePitch);
            const int64_t j1 = int64_t(rand16()) * 64 - 0x200000, j2 = int64_t(rand16()) * 64 - 0x200000;
            // The aim gets a jitter of up to 1/2048 turn and is then clamped around home: 45
            // degrees in yaw, 11.25 in pitch. A target 60 degrees off leaves the beam standing at
            // 45.
            o->heading = int32_t(uint32_t(home) +
                                 uint32_t(std::clamp<int64_t>(int64_t(angleDiff(class_Bearing(dx, dy), home)) + j1,
                                                              -0x20000000, 0x20000000)));
            const int32_t elev = class_Bearing(int64_t(std::sqrt(double(dx) * dx + double(dy) * dy)), dz);
            classWord(o, kWantPitch) =
                int32_t(uint32_t(homePitch) +
                        uint32_t(std::clamp<int64_t>(int64_t(angleDiff(elev, homePitch)) + j2, -0x8000000, 0x8000000)));
        }
        o->class_state.decide_steps = 32;
        return 0;
    }
    int32_t chance = 0;
    DCB* seen = class_slgt_FindTarget(o, &chance);
    if (seen && e && int32_t(rand16()) < chance) {
        noteSightings(o, seen);
        e->target = seen;
        e->flags &= ~kLost;
        e->step_countdowns[0] = 8;
    }
    o->class_state.decide_steps = 16;
    return 0;
}

void class_slgt_think(DCB* o) {
    if (o->flags & 0x4) return;
    const bool host = class_IsHost();
    // Before the first decision there is no home, and the sweep below would swing around yaw 0.
    if (host && classWord(o, kHomeYaw) == 0) return;
    const int32_t applied = class_TurnToward(o);
    // Arrived without a target: flipping the sign of the half width sends the light to the other
    // end, from home + 45 degrees to home - 45 and back.
    if (host && !(o->person_ext && o->person_ext->target) && applied == 0) {
        classWord(o, kHalfWidth) = -classWord(o, kHalfWidth);
        o->heading = int32_t(uint32_t(classWord(o, kHomeYaw)) + uint32_t(classWord(o, kHalfWidth)));
        classWord(o, kWantPitch) = classWord(o, kHomePitch);
    }
}

// ---- the diving animal ----

namespace {
// kState runs 0 walking, 1 leaping in, 2 swimming, 3 leaping out, 4 sliding, then 0 again. The
// event function changes the state and the think function moves accordingly. kVertical is the
// vertical speed during the leaps.
enum { kPhase0, kPhase1, kPhase2, kVertical, kState };
int32_t speedToward(const DCB* o, int32_t want) {
    return toward(o->orders, want, o->def ? std::max(o->def->kind.timed.baseTime, 0) : 0);
}
// Phases wrap around.
void advance(int32_t& phase, int64_t by) { phase = int32_t(uint32_t(phase) + uint32_t(uint64_t(by))); }
void turnLimited(DCB* o, int32_t limit) {
    o->yaw = int32_t(uint32_t(o->yaw) + uint32_t(std::clamp(angleDiff(o->heading, o->yaw), -limit, limit)));
}
}  // namespace

int32_t class_WaddleRoll(int32_t phase) {
    // A triangle wave between +0x4000000 and -0x4000000, 5.625 degrees each way, that repeats
    // every 512 units of the phase's upper half. d = 0 gives the top, d = 256 the bottom and d =
    // 511 nearly the top again. A wrapping phase causes no jump, since 2^32 holds 128 whole
    // periods.
    const int32_t d = ((phase >> 16) - 64) & 0x1FF;
    return d >= 257 ? 8 * d * 65536 - 0xC000000 : 0x4000000 - 8 * d * 65536;
}

int32_t class_peng_event(DCB* o, int32_t event, int32_t) {
    o->class_state.decide_steps = 8;
    const bool host = class_IsHost();
    // The host finds the death from the hit points, while a client waits for event 4. That is why
    // idleOrDying, which ignores the event, is not used here.
    if ((host && o->hit_points <= 0 && !(o->flags & 0x4)) || (!host && event == 4)) {
        dcb_DetachScars(o);
        if (o->def) wsnd_PlayFrom(o->def->soundSets[2], o->pos, o);
        o->flags |= 0xC;
        o->ammo_kind = 0;
    }
    if (!host) {
        o->class_state.decide_steps = 1024;
        return 0;
    }
    if (o->flags & 0x4) return 0;
    PersonExt* e = o->person_ext;
    int32_t& state = classWord(o, kState);
    if (e && e->order_switch) {
        // Until the waypoint step succeeds, the whole decision ends here, including the changes
        // between land and water below.
        if (!class_AdvanceWaypoint(o, o->orders)) {
            o->class_state.decide_steps = 16;
            return 0;
        }
        int32_t yaw = 0, distance = 0, radius = 0, markerYaw = 0;
        if (class_GetGoalBearing(o, &yaw, &distance, &radius, &markerYaw)) {
            // Far from the goal a swimmer changes course in one decision out of eight and up to
            // 22.5 degrees off the true bearing, so it wanders. Within 6 units, or out of the
            // water, it heads straight for the goal.
            if (state != 2 || distance < 0x60000) {
                if (yaw != o->yaw) o->heading = yaw;
            } else if ((rand16() & 7) == 0) {
                o->heading = int32_t(uint32_t(yaw) + uint32_t(int32_t((math_Rand3() & 0x7FFF) * 0x4000 - 0x10000000)));
            }
        }
        o->ammo_kind = 0x8000;
    } else {
        o->ammo_kind = 0;
    }
    int32_t s = 0, c = 0;
    math_SinCosFast(uint32_t(o->yaw), &s, &c);
    // The terrain is also sampled ahead, farther at higher speed, so that a leap begins before the
    // shoreline is reached.
    const int64_t ahead = int64_t(o->orders) * (state == 2 ? 3 : 4) / 2;
    const int32_t aheadGround =
        trn_GetHeight(class_Sat(o->pos[0] + ((ahead * c) >> 28)), class_Sat(o->pos[1] + ((ahead * s) >> 28)));
    const int32_t ground = trn_GetHeight(o->pos[0], o->pos[1]);
    const int64_t water = env_State.waterHeight;
    SndTrigSet* splash0 = o->def ? o->def->soundSets[0] : nullptr;
    SndTrigSet* splash1 = o->def ? o->def->soundSets[1] : nullptr;
    // The slide ends once the think function has raised the pitch to 0. This test stands before
    // the chain, so walking can turn into a leap within the same decision. The chain itself makes
    // at most one change.
    if (state == 4 && o->pitch >= 0) state = 0;
    if (state == 0) {
        if (aheadGround < water) state = 1, classWord(o, kVertical) = 4096;
    } else if (state == 1) {
        // Both tests are needed: the animal has to be 1/16 unit under the surface, and the bottom
        // more than 0.25 below it. In shallower water it stays in the leap and keeps moving
        // forward until the bottom drops.
        if (ground < water - 0x4000 && o->pos[2] <= water - 4096) {
            events_Effect(o->pos, "Effect_BigSplash", splash0);
            state = 2;
            o->pitch = int32_t(0xC8000000u);
        }
    } else if (state == 2) {
        if (aheadGround > water) {
            events_Effect(o->pos, "Effect_BigSplash", splash1);
            state = 3;
            // With 167 taken off per step, a start of 7168 rises for 43 steps to about 2.4 units.
            // The 4096 of the leap into the water rises for 25 steps to about 0.8.
            classWord(o, kVertical) = 7168;
        }
    } else if (state == 3) {
        if (classWord(o, kVertical) <= 0 && int64_t(o->pos[2]) - ground <= 4096)
            state = 4, o->pitch = int32_t(0xC4000000u);
    }
    if (e) e->step_counters[0] = class_Sat(int64_t(e->step_counters[0]) + 8);
    return 0;
}

void class_peng_think(DCB* o) {
    int32_t* w = o->class_state.words;
    if (o->flags & 0x4) {
        w[kPhase0] = w[kPhase1] = w[kPhase2] = 0;
        if (o->roll < 0x40000000) o->roll = std::min<int64_t>(int64_t(o->roll) + 0x3000000, 0x40000000);
        return;
    }
    const int32_t turn = o->def ? o->def->kind.timed.addTime << 16 : 0;
    const int64_t ground = trn_GetHeight(o->pos[0], o->pos[1]);
    const int64_t water = env_State.waterHeight;
    switch (w[kState]) {
    case 0:
        o->orders = speedToward(o, 0x8000);
        setVelocity(o, o->orders), move(o), turnLimited(o, turn);
        o->pos[2] = class_Sat(ground + 4096);
        advance(w[kPhase0], 0x40000), advance(w[kPhase1], (int64_t(o->orders) + 0x4000) * 16);
        advance(w[kPhase2], 0x60000);
        o->pitch = 0;
        break;
    case 1:
        o->orders = 0x24000;
        setVelocity(o, o->orders), move(o);
        o->pos[2] = class_Sat(int64_t(o->pos[2]) + w[kVertical]);
        w[kVertical] = class_Sat(int64_t(w[kVertical]) - 167);
        // Ends the sinking just under the surface, at the depth the event function waits for
        // before it switches to swimming.
        if (o->pos[2] <= water - 4096) w[kVertical] = 0;
        o->pitch = int32_t(uint32_t(o->pitch) - 0x2000000u);
        break;
    case 2:
        o->orders = speedToward(o, 0x24000);
        setVelocity(o, o->orders), move(o), turnLimited(o, turn);
        advance(w[kPhase0], int64_t(o->orders) * 4 + 0x40000);
        advance(w[kPhase1], int64_t(o->orders) * 8 + 0x40000);
        w[kPhase2] = 0;
        o->pitch = int32_t(0xC8000000u);
        break;
    case 3:
        o->orders = 0x30000;
        setVelocity(o, o->orders), move(o);
        o->pos[2] = class_Sat(int64_t(o->pos[2]) + w[kVertical]);
        w[kVertical] = class_Sat(int64_t(w[kVertical]) - 167);
        // The ground stops a fall but not a rise. The vertical speed held at 0 here lets the event
        // function see the landing.
        if (ground >= o->pos[2]) {
            if (w[kVertical] < 0) w[kVertical] = 0;
            o->pos[2] = class_Sat(ground);
        }
        o->pitch = int32_t(0xE0000000u);
        break;
    default:
        o->orders = speedToward(o, 0x8000);
        setVelocity(o, o->orders), move(o);
        o->pos[2] = class_Sat(ground + 8192);
        // The body is raised only after the slide has slowed to 0.5. From the -0x3C000000 set on
        // landing it takes five steps to reach level, which the event function takes as the sign
        // to walk.
        if (o->orders <= 0x8000 && o->pitch < 0) o->pitch = std::min<int64_t>(int64_t(o->pitch) + 0xC000000, 0);
        else if (o->pitch > 0) o->pitch = 0;
        break;
    }
    // The leaps and the slide do not advance this phase, so the roll holds still during them.
    o->roll = class_WaddleRoll(w[kPhase1]);
}

// ---- the underwater predator ----

namespace {
enum { kVSpeed, kVChange, kBottomHeight, kTail, kBurst };
constexpr uint32_t kInSight = 0x80, kCircleOther = 0x4, kPassive = 0x1;
// The accumulator grows by 8 per decision, so 372 is reached at the 47th, with 376. It also grows
// without a target, so a new target may be checked at once.
constexpr int32_t kSightCheckSteps = 372;

int32_t& cooldown(PersonExt* e) { return e->step_countdowns[1]; }
int32_t& accumulator(PersonExt* e) { return e->step_counters[0]; }

bool inSight(DCB* o, DCB* t) {
    const int32_t eye[3] = {o->pos[0], o->pos[1], class_Sat(int64_t(o->pos[2]) + kFixOne)};
    const int32_t r = query_SegmentVsTerrainAndObjects(o, eye, t, t->pos);
    return r >= 1 && r <= 3;
}
}  // namespace

DCB* class_prnh_FindTarget(DCB* o, int32_t* chance) {
    *chance = 0;
    PersonExt* e = o->person_ext;
    // The view angle becomes a half width in 1/256 turns. The | 1 keeps it above 0, because the
    // score divides by it.
    const int32_t f = ((e ? e->view_angle : 0) >> 9) | 1;
    const int64_t water = env_State.waterHeight;
    DCB* best = nullptr;
    double bestScore = 0.0;
    for (int32_t i = 0; dcb_Arrays.people && i < dcb_Arrays.peopleCount; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        if (!p->def_index || p->side == 0) continue;
        if (p == localperson_State.object && (cheat_State.word & CHEAT_UNSEEN)) continue;
        if (int64_t(p->pos[2]) > water + kFixOne) continue;
        const int64_t dx = int64_t(p->pos[0]) - o->pos[0], dy = int64_t(p->pos[1]) - o->pos[1];
        const int64_t dz = int64_t(p->pos[2]) - o->pos[2];
        const int32_t off = std::abs(angleDiff(class_Bearing(dx, dy), o->yaw) >> 24);
        if (off > f) continue;
        const int64_t units = int64_t(std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz)) >> 16;
        if (units >= 100) continue;
        if (!inSight(o, p)) continue;
        // Being in the water weighs 1536 times as much as being out of it. Straight ahead at 50
        // units, a swimmer scores 12, a certain sighting, while someone on the shore scores 2/256,
        // a chance of 1 in 128 before the alert reduction.
        const double score = double(f - off) / f * (units ? 100.0 / double(units) : 100.0) *
                             ((p->flags & PERSON_IN_WATER) ? 6.0 : 1.0 / 256.0);
        if (score > bestScore) bestScore = score, best = p;
    }
    // Reaction 1.0 until the person records carry their own; a quarter while not alert.
    double c = bestScore * 65536.0;
    if (e && e->alert == 0) c /= 4;
    *chance = int32_t(std::min(c, 2.0e9));
    return best;
}

void class_prnh_SetDepth(DCB* o, int32_t a, int32_t b, int32_t fast) {
    const int64_t z = o->pos[2];
    classWord(o, kBottomHeight) = class_Sat(z - trn_GetHeight(o->pos[0], o->pos[1]));
    // Heights from a to a + b are the resting band. With a = 0 and b = 0x4000, z = 0x2000 brakes
    // the vertical speed, z = 0x5000 sinks and z = -0x1000 rises. The change stored at the end is
    // added by the think function at every step until the next decision.
    int64_t delta = int64_t(a) - z;
    if (z > a) delta = z > int64_t(a) + b ? delta + b : 0;
    const int32_t v = classWord(o, kVSpeed);
    int32_t change = 0;
    if (delta > 0) change = v < 256 ? 64 : 0;
    else if (delta < 0) change = v >= -255 ? -64 : 0;
    else if (v != 0) change = v > 0 ? -32 : 32;
    classWord(o, kVChange) = fast ? change : change / 8;
}

void class_prnh_Chase(DCB* o) {
    PersonExt* e = o->person_ext;
    DCB* t = e ? e->target : nullptr;
    if (!t) return;
    // The costly sight query runs only when the accumulator is full. In between, a target last
    // found in sight is followed at its true position, and one out of sight is hunted where it was
    // last seen.
    if (accumulator(e) >= kSightCheckSteps) {
        accumulator(e) = 0;
        if (inSight(o, t)) {
            noteSightings(o, t);
            e->flags |= kInSight;
            if (t->flags & 0x4) e->flags |= kLost;
            std::copy(t->pos, t->pos + 3, o->last_seen);
        } else {
            e->flags &= ~kInSight;
        }
    } else if (e->flags & kInSight) {
        std::copy(t->pos, t->pos + 3, o->last_seen);
    }
    const int64_t dx = int64_t(o->last_seen[0]) - o->pos[0], dy = int64_t(o->last_seen[1]) - o->pos[1];
    const int64_t dz = int64_t(o->last_seen[2]) - o->pos[2];
    const int64_t d = int64_t(std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz));
    const int32_t b = class_Bearing(dx, dy);
    // A target within 4 units and not behind gets a burst, which the think function turns into
    // speed at 1/16 per count: 112 adds 7.0.
    if (d < 4 * kFixOne && std::abs(int64_t(angleDiff(b, o->yaw))) <= 0x40000000 && classWord(o, kBurst) < 112)
        classWord(o, kBurst) = std::min(classWord(o, kBurst) + 32, 112);
    // Aiming about 24 degrees beside the target makes the animal circle it. The flag picks the
    // side.
    o->heading = int32_t(uint32_t(b) + ((e->flags & kCircleOther) ? uint32_t(-0x11000000) : 0x11000000u));
    // Within 0.75 unit each contact shows the effect and throws the animal back at speed -4.0, but
    // only one in eight deals the blast. Only that one starts the cooldown, 248 steps or 31
    // decisions.
    if (d < 0xC000 && cooldown(e) <= 0) {
        const int32_t mid[3] = {class_Sat((int64_t(o->pos[0]) + t->pos[0]) / 2),
                                class_Sat((int64_t(o->pos[1]) + t->pos[1]) / 2),
                                class_Sat((int64_t(o->pos[2]) + t->pos[2]) / 2)};
        if ((rand16() & 7) == 0) {
            const int32_t bite = class_State.readers.ammoFindByName("kz_Bite");
            round_QueueBlast(bite ? class_State.readers.ammoGet(bite) : nullptr, mid, o, 0, 0.0f);
            cooldown(e) = 248;
        }
        events_Effect(mid, "Effect_BullVFlesh", o->def ? o->def->soundSets[0] : nullptr);
        o->orders = -0x40000;
    }
    const int64_t water = env_State.waterHeight;
    // Follows the target's depth but stays at least 0.5 under the surface.
    class_prnh_SetDepth(o, class_Sat(std::min<int64_t>(water - 0x8000, t->pos[2])), 0x4000, 1);
}

int32_t class_prnh_event(DCB* o, int32_t event, int32_t) {
    o->class_state.decide_steps = 8;
    const bool host = class_IsHost();
    const int64_t water = env_State.waterHeight;
    if (!host) {
        if (event == 4 && !(o->flags & 0x4)) {
            dcb_DetachScars(o);
            o->flags |= 0xC;
            o->ammo_kind = 0;
        }
        o->class_state.decide_steps = 1024;
        return 0;
    }
    if (o->flags & 0x4) {
        // A carcass drifts slowly to just below the surface, with an eighth of the usual vertical
        // change.
        class_prnh_SetDepth(o, class_Sat(water - 256), 256, 0);
        o->class_state.decide_steps = 16;
        return 0;
    }
    if (o->hit_points <= 0) {
        dcb_DetachScars(o);
        o->flags |= 0xC;
        o->ammo_kind = 0;
        return 0;
    }
    PersonExt* e = o->person_ext;
    if (!e) return 0;
    if (e->target && !(e->target->flags & PERSON_IN_WATER)) e->target = nullptr;
    bool found = false;
    if (!e->target && !(e->flags & kPassive)) {
        int32_t chance = 0;
        DCB* seen = class_prnh_FindTarget(o, &chance);
        const uint32_t r = rand16();
        if (seen && int32_t(r) < chance) {
            noteSightings(o, seen);
            e->target = seen;
            e->flags &= ~kLost;
            // The first bite has to wait 32 to 95 steps, which is 4 to 12 decisions of 8.
            cooldown(e) = int32_t(r & 0x3F) + 32;
            std::copy(seen->pos, seen->pos + 3, o->last_seen);
            found = true;
        }
    }
    // Patrolling goes on during a chase, except in the decision that found the target. It has to
    // run before class_prnh_Chase, which then replaces the waypoint heading with its own.
    if (!found && e->order_switch) {
        if (class_AdvanceWaypoint(o, o->orders)) {
            int32_t yaw = 0, distance = 0, radius = 0, markerYaw = 0;
            if (class_GetGoalBearing(o, &yaw, &distance, &radius, &markerYaw) && yaw != o->yaw) o->heading = yaw;
            o->ammo_kind = 0x10000;
            if ((rand16() & 31) == 0) classWord(o, kBurst) = 256;
        }
    }
    if (e->target) {
        class_prnh_Chase(o);
        accumulator(e) = class_Sat(int64_t(accumulator(e)) + 8);
        if (cooldown(e) > 0) cooldown(e) -= 8;
    } else {
        class_prnh_SetDepth(o, class_Sat(water - 0x8000), 0x4000, 1);
        accumulator(e) = class_Sat(int64_t(accumulator(e)) + 8);
    }
    return 0;
}

void class_prnh_think(DCB* o) {
    int32_t* w = o->class_state.words;
    // Height is moved by the class's own vertical speed, before the wreck test, so a carcass keeps
    // drifting up or down. That is why the horizontal move below does not use move().
    o->pos[2] = class_Sat(int64_t(o->pos[2]) + w[kVSpeed]);
    w[kVSpeed] = class_Sat(int64_t(w[kVSpeed]) + w[kVChange]);
    // A vertical speed of 256 tilts the body by 0x4000000, or 5.625 degrees, against the sign of
    // the motion.
    o->pitch = int32_t(uint32_t(-int64_t(w[kVSpeed])) << 18);
    if (o->flags & 0x4) {
        if (o->roll < 0x40000000) o->roll = std::min<int64_t>(int64_t(o->roll) + 0x1000000, 0x40000000);
        w[kTail] = toward(w[kTail], 0, 0x20000);
        return;
    }
    const PersonExt* e = o->person_ext;
    const DCB* t = e ? e->target : nullptr;
    bool ahead = false;
    if (t) {
        const int32_t b = class_Bearing(int64_t(t->pos[0]) - o->pos[0], int64_t(t->pos[1]) - o->pos[1]);
        ahead = std::abs(int64_t(angleDiff(b, o->heading))) <= 0x40000000;
    }
    int32_t& burst = w[kBurst];
    const int32_t goal = ahead ? 96 : 0;
    // A patrol burst of 256 loses 2 per step down to 224 and then 8 per step, so it is gone after
    // 16 + 28 = 44 steps. With a target ahead it settles at 96 instead, which is 6.0 of extra
    // speed.
    const int32_t decay = burst > 224 ? 2 : 8;
    burst = toward(burst, goal, decay);
    const int32_t want = class_Sat(int64_t(o->ammo_kind) + int64_t(burst) * 4096);
    o->orders = speedToward(o, want);
    setVelocity(o, o->orders);
    o->pos[0] = class_Sat(int64_t(o->pos[0]) + o->vel[0]);
    o->pos[1] = class_Sat(int64_t(o->pos[1]) + o->vel[1]);
    const int32_t turn = o->def ? class_Sat(int64_t(o->def->kind.timed.addTime) << 16) : 0;
    // With a target the animal may turn four times as fast.
    turnLimited(o, t ? class_Sat(int64_t(turn) * 4) : turn);
    advance(w[kTail], int64_t(o->orders) * 4 + 0x20000);
}
