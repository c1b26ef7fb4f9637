// Breakable and ambient scenery: when a piece is destroyed, what it leaves, which messages the
// host sends, and how it sounds and smokes while it stands. Each event function acts, then
// leaves in decide_steps the steps until it wants to be called again; scenery lives in the
// decorations array, which the tick visits every 8th step.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/math.h"
#include "engine/wsnd.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "render/wreck.h"
#include "terrain/trn.h"
#include "weapons/round_hit.h"
#include "world/class_fns.h"
#include "world/class_register.h"
#include "world/class_scenery.h"
#include "world/class_util.h"
#include "world/dcb.h"
#include "world/destroy.h"
#include "world/events.h"
#include "world/game_info.h"
#include "world/hit_info.h"
#include "world/query.h"
#include "world/services.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace {
// 16,777,216 steps: a long but finite wait, for objects whose event function has nothing left to
// do.
constexpr int32_t kNever = 0x1000000;
// Destruction has two stages. kDestroyed marks the object as broken; kShown marks its end as
// already shown, so the effects and messages are not repeated. Code that does both in one call
// sets kBoth.
constexpr uint32_t kDestroyed = 0x4, kShown = 0x8, kBoth = 0xC;

void playDeath(const DCB* o) { class_PlaySound(o, 2); }

// The effect is named in the definition; an empty name means the object ends without one.
void deathEffect(DCB* o) {
    if (o->def && o->def->particledeath[0])
        pfx_SpawnOnObject(o, nullptr, o->pos[0], o->pos[1], o->pos[2], o->def->particledeath);
}
// The first stamp stays, so a caller such as collapse() can call this on every pass without moving
// the time of death. A death_tick of 0 means not yet dead.
void stampDeath(DCB* o) {
    if (!o->death_tick) o->death_tick = world_State.tickCount;
}
// Takes the part from the current hit record, and reports part 0 when there is none.
void notify(DCB* o) {
    const HitRecord* hit = round_GetHitInfo();
    events_Destroyed(o, hit ? hit->part : 0);
}
void credit(DCB* o) { events_DestroyedBy(o->last_attacker, o); }

// Queues two blasts at the object's position. The lookup's index 0 counts as not found, and the
// blast is then queued with a null ammunition definition. The readers must have been registered
// before this runs.
void queueBlasts(DCB* o) {
    for (const char* name : {"kz_OrganicBlast", "kz_MItemBlast"}) {
        const int32_t index = class_State.readers.ammoFindByName(name);
        round_QueueBlast(index ? class_State.readers.ammoGet(index) : nullptr, o->pos, o, 0, 0.0f);
    }
}

// The top two bits of a 16-bit random number give 0 to 3, so a base of 310 yields 310, 372, 434 or
// 496 steps.
int32_t randomSecondsSteps(int32_t base) { return base + 62 * int32_t((math_Rand3() & 0xFFFF) >> 14); }

bool modelNamed(const DCB* o, const char* name) { return o->model && std::strcmp(o->model->name, name) == 0; }

// The crane halves stand at exactly the same x and y; each finds the other once.
void linkCrane(DCB* o) {
    // collapse() calls this on every event of a crane, so a half that already has its partner
    // skips the search.
    if (o->seat_link) return;
    const char* other = modelNamed(o, "scrane") ? "scrane2" : modelNamed(o, "scrane2") ? "scrane" : nullptr;
    if (!other) return;
    for (int32_t i = 0; dcb_Arrays.decorations && i < dcb_Arrays.decorationCount; ++i) {
        DCB* d = &dcb_Arrays.decorations[i];
        // Passes over the object itself, unused slots (definition index 0) and objects without a
        // model, whose name could not be compared.
        if (d == o || !d->def_index || !d->model) continue;
        if (d->pos[0] == o->pos[0] && d->pos[1] == o->pos[1] && modelNamed(d, other)) {
            // Both ends are set together, so the partner's own call returns at once and the two
            // links agree.
            o->seat_link = d;
            d->seat_link = o;
            return;
        }
    }
}

// Only the loss of "scrane" brings the other half down; losing "scrane2" starts no fall. The link
// is set by linkCrane(), which collapse() runs first.
void releaseCrane(DCB* o, bool crane) {
    if (crane && modelNamed(o, "scrane") && o->seat_link) static_cast<DCB*>(o->seat_link)->think = class_CranePieceFall;
}

// Stops by name the effect that class_upfx_think started on the standing object.
void stopUps(DCB* o) {
    if (o->def && o->def->ups_pfx[0]) pfx_StopObjectEffects(o, o->def->ups_pfx);
}

// The host's side of the simple breakables: a destroyed object runs `destroyed`; a live one with
// hit points waits `aliveSteps`; one that has none left loses its scars, runs `dying`, is marked
// destroyed and decides again after `dyingSteps`.
template <class Destroyed, class Dying>
void breakOnHost(DCB* o, int32_t aliveSteps, Destroyed destroyed, int32_t dyingSteps, Dying dying) {
    // Tested before the hit points, because they are still at or below zero on later calls and
    // `dying` would run again. This branch sets no wait of its own: `destroyed` has to choose one
    // or remove the object.
    if (o->flags & kDestroyed) {
        destroyed();
    } else if (o->hit_points > 0) {
        o->class_state.decide_steps = aliveSteps;
    } else {
        dcb_DetachScars(o);
        dying();
        o->flags |= kDestroyed;
        // Written after `dying` has run, so this wait replaces any that the callback left.
        o->class_state.decide_steps = dyingSteps;
    }
}

// The breakables that show their end with an effect of their own: a client runs it on the server's
// word (event 4), after the scars are gone, and shows the object destroyed; the host breaks the
// object as above and, on the step after, runs the effect, tells the clients and shows it
// destroyed, then only waits.
template <class Effect, class Dying>
void breakAndShow(DCB* o, int32_t event, Effect effect, int32_t aliveSteps, int32_t dyingSteps, Dying dying) {
    // A client does not judge by hit points here; every event but 4 leaves the object untouched.
    if (!class_IsHost()) {
        if (event == 4) {
            dcb_DetachScars(o);
            effect();
            o->flags |= kBoth;
            o->class_state.decide_steps = 1024;
        }
        return;
    }
    // On the host the end takes three calls. With waits of 992 and 4, as class_gnrc_event passes,
    // a live object is looked at every 992 steps, is marked destroyed on the call that finds no
    // hit points, runs its effect 4 steps later, and after 32 more settles into waits of 1024. The
    // lambda may hold `effect` by reference because breakOnHost calls it before returning.
    breakOnHost(
        o, aliveSteps,
        [o, &effect] {
            if (o->flags & kShown) {
                o->class_state.decide_steps = 1024;
                return;
            }
            effect();
            notify(o);
            o->flags |= kShown;
            o->class_state.decide_steps = 32;
        },
        dyingSteps, dying);
}

// Where a collapse ends, the ground under the object is drawn again and the building leaves a
// scorch of its own size (the crane's kind leaves none).
void scorchRubble(const DCB* o, bool crane) {
    // A negative bounds radius counts as 0. The corners are worked out in 64 bits and clamped, so
    // an object near the edge of the coordinate range cannot wrap round to the far side.
    const int64_t r = std::max<int32_t>(o->bounds_radius, 0);
    int32_t low[2], high[2];
    for (int i = 0; i < 2; ++i) {
        low[i] = int32_t(std::clamp<int64_t>(int64_t(o->pos[i]) - r, INT32_MIN, INT32_MAX));
        high[i] = int32_t(std::clamp<int64_t>(int64_t(o->pos[i]) + r, INT32_MIN, INT32_MAX));
    }
    trn_InvalidateTiles(low, high);
    trn_AddScorchSized(o->pos[0], o->pos[1], crane ? 0 : 7, int32_t(r));
}

// The shared collapse of the large building and the crane: 64 steps of 8 once destroyed.
int32_t collapse(DCB* o, int32_t event, bool crane) {
    if (!o->model) return 0;
    if (crane) linkCrane(o);
    // The server's word sets both flags and then falls through to the destroyed branch below, so a
    // client takes its first collapse step in this same call.
    if (event == 4) {
        playDeath(o);
        dcb_DetachScars(o);
        o->flags |= kBoth;
        o->hit_points = 0;
        o->death_tick = world_State.tickCount;
        stopUps(o);
        releaseCrane(o, crane);
    } else if (event == 0 && !(o->flags & kBoth) && o->hit_points > 0) {
        class_PlayInterrupt(o);
        o->class_state.decide_steps =
            crane ? randomSecondsSteps(310) : 64 * (5 + int32_t((math_Rand3() & 0xFFFF) >> 14));
        return 0;
    }
    if (o->flags & kDestroyed) {
        // `orders` counts the collapse steps: 64 steps of 8 make 512. The noise is made on the
        // first one only, while the count is still 0.
        if (o->orders < 64) {
            if (o->orders == 0) world_MakeNoise(o->pos[0], o->pos[1], o->pos[2], 500, 0, 0, 0, o);
            ++o->orders;
            o->class_state.decide_steps = 8;
            // Tested after the increment, so the ground is scorched once, on the 64th step; the
            // next call finds 64 and takes the other branch.
            if (o->orders == 64) scorchRubble(o, crane);
        } else {
            o->flags |= kShown;
            stampDeath(o);
            o->class_state.decide_steps = 64;
        }
        return 0;
    }
    // Placed after the collapse steps, which clients run too; from here on, deciding that the
    // object dies is the host's work alone.
    if (!class_IsHost()) return 0;
    if (o->hit_points > 0) {
        o->class_state.decide_steps = 1920;
        return 0;
    }
    playDeath(o);
    queueBlasts(o);
    dcb_DetachScars(o);
    events_Destroyed(o, 0);
    credit(o);
    o->flags |= kBoth;
    stampDeath(o);
    o->class_state.decide_steps = 16;
    // The collapse counts in `orders`, so it must start from 0 here. The host takes its first step
    // on the next call, 16 steps on.
    o->orders = 0;
    stopUps(o);
    releaseCrane(o, crane);
    return 0;
}
}  // namespace

int32_t class_null_event(DCB* o, int32_t, int32_t) {
    o->class_state.decide_steps = kNever;
    return 0;
}

int32_t class_bldg_event(DCB* o, int32_t, int32_t) {
    if (!class_IsHost()) {
        o->class_state.decide_steps = 1024;
        return 0;
    }
    if (!(o->flags & kDestroyed)) {
        if (o->hit_points > 0) return 0;
        dcb_DetachScars(o);
        // The extents start at zero, so they hold defined values whatever the model call writes.
        float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        model_GetBounds(o->model, lo, hi);
        // The half-width is the farthest reach in x or y, as the box is not turned with the
        // building. With x from -3 to 5 and y from -2 to 4 it is 5, giving a box 10 by 10. The
        // full model height is then applied both below and above the position: z from -1 to 7
        // reaches 8 each way.
        const float a = std::max({std::fabs(lo[0]), std::fabs(hi[0]), std::fabs(lo[1]), std::fabs(hi[1])});
        const float b = hi[2] - lo[2];
        // The cap of 2.0e9 keeps the 16.16 values within 32 bits; the sums with the position are
        // made in 64 bits and clamped afterwards.
        const int64_t h = int64_t(std::min(a * 65536.0f, 2.0e9f)), v = int64_t(std::min(b * 65536.0f, 2.0e9f));
        auto at = [](int64_t c) { return int32_t(std::clamp<int64_t>(c, INT32_MIN, INT32_MAX)); };
        const int32_t low[3] = {at(o->pos[0] - h), at(o->pos[1] - h), at(o->pos[2] - v)};
        const int32_t high[3] = {at(o->pos[0] + h), at(o->pos[1] + h), at(o->pos[2] + v)};
        events_Crush(low, high);
        o->flags |= kBoth;
    }
    o->class_state.decide_steps = 1024;
    return 0;
}

int32_t class_ibom_event(DCB* o, int32_t, int32_t) {
    // On the host the breaking call sets the flag and waits 32 steps; the call after that ends
    // here and goes to rest.
    if (!class_IsHost() || (o->flags & kDestroyed)) {
        o->class_state.decide_steps = kNever;
        return 0;
    }
    if (o->hit_points <= 0) {
        dcb_DetachScars(o);
        // No attacker is passed, so this debris is not tied to anyone, unlike that of
        // class_schg_event.
        events_Debris(nullptr, o->pos);
        o->flags |= kDestroyed;
    }
    o->class_state.decide_steps = 32;
    return 0;
}

int32_t class_flag_event(DCB* o, int32_t, int32_t) {
    if (!class_IsHost()) {
        o->class_state.decide_steps = kNever;
        return 0;
    }
    // A flag that keeps no base position (its definition carries no person data) counts as at
    // base: with nowhere to return to it has nothing to count down to.
    const int32_t* base = o->person_ext ? o->person_ext->sync_pos : nullptr;
    // The absolute difference is taken in 64 bits and capped, since two far-apart 32-bit positions
    // can differ by more than an int32_t holds.
    auto gap = [](int64_t d) { return int32_t(std::min<int64_t>(d < 0 ? -d : d, INT32_MAX)); };
    // At base means just under 2 units away on the ground (0x1FFFF is 131071, and 2 units are
    // 131072) and less than 2 units in height.
    const bool atBase = !base || (math_FastDistance(gap(int64_t(o->pos[0]) - base[0]),
                                                    gap(int64_t(o->pos[1]) - base[1]), 0) <= 0x1FFFF &&
                                  gap(int64_t(o->pos[2]) - base[2]) < 2 * kFixOne);
    // `orders` and `goal_id` hold the x and y of the previous call, 62 steps ago. Height is not
    // compared, so a flag that only rises or sinks still counts as lying still.
    const bool still = !atBase && o->orders == o->pos[0] && o->goal_id == o->pos[1];
    const bool onVehicle = o->parent && (!o->parent->def || o->parent->def->category == 1);
    if ((!atBase && onVehicle) || still) {
        // The countdown runs in calls, not steps: a setting of 30 takes 30 calls of 62 steps, 1860
        // in all. It runs while the flag lies still away from base or rides on a vehicle; any
        // other call starts it again in full.
        --o->goal_ref;
    } else {
        const int32_t setting = server_GameInfo.flagReturnTime;
        // Settings below 5 select the default, so a fresh countdown from the setting does not
        // begin at or below zero.
        o->goal_ref = setting < 5 ? kDefaultFlagReturn : setting;
    }
    if (o->goal_ref <= 0) {
        // Everyone carrying this flag lets go before its position is synced and the return is
        // announced.
        for (int32_t i = 0; dcb_Arrays.people && i < dcb_Arrays.peopleCount; ++i)
            if (dcb_Arrays.people[i].def_index && dcb_Arrays.people[i].carried == o) dcb_Drop(&dcb_Arrays.people[i]);
        dcb_SyncPosition(o);
        events_FlagHome(o);
    }
    // Stored after a possible return, so the next call compares with where the flag was left.
    o->orders = o->pos[0];
    o->goal_id = o->pos[1];
    o->class_state.decide_steps = 62;
    return 0;
}

int32_t class_gnrc_event(DCB* o, int32_t event, int32_t param) {
    // `param` is that of the call which runs the effect: on the host the call after the death was
    // found, on a client the one that brings event 4.
    breakAndShow(
        o, event,
        [o, param] {
            destroy_Object(o, param);
            dcb_DetachScars(o);
        },
        992, 4,
        [o] {
            o->death_tick = world_State.tickCount;
            credit(o);
        });
    return 0;
}

int32_t class_gnrl_event(DCB* o, int32_t event, int32_t) {
    if (o->flags & kShown) {
        o->class_state.decide_steps = 992;
        return 0;
    }
    if (!class_IsHost()) {
        // A client acts on event 4 alone. Both flags are set then, so later calls stop at the
        // check above and the sound and effect play once.
        if (event != 4) return 0;
        o->flags |= kBoth;
        stampDeath(o);
        o->class_state.decide_steps = 992;
        dcb_DetachScars(o);
        playDeath(o);
        deathEffect(o);
        return 0;
    }
    if (o->flags & kDestroyed) {
        notify(o);
        o->flags |= kShown;
        stampDeath(o);
        o->class_state.decide_steps = 31;
    } else if (o->hit_points > 0) {
        o->class_state.decide_steps = 1860;
    } else {
        dcb_DetachScars(o);
        o->flags |= kBoth;
        o->class_state.decide_steps = 32;
        o->death_tick = world_State.tickCount;
        credit(o);
        playDeath(o);
        deathEffect(o);
    }
    return 0;
}

int32_t class_gnl2_event(DCB* o, int32_t event, int32_t) {
    const bool host = class_IsHost();
    // A standing object falls through to the loop sound at the end on host and client alike; the
    // branches here only deal with its death.
    if (!host) {
        if (event == 4) {
            dcb_DetachScars(o);
            o->flags |= kBoth;
            stampDeath(o);
            o->class_state.decide_steps = 1024;
            playDeath(o);
            deathEffect(o);
        }
        // Also catches the event 4 just handled, so a client does not add the loop sound to an
        // object that has this moment been destroyed.
        if (o->flags & kDestroyed) {
            o->class_state.decide_steps = 1024;
            return 0;
        }
    } else if (o->flags & kShown) {
        o->class_state.decide_steps = 1024;
        return 0;
    } else if (o->flags & kDestroyed) {
        // The break is placed one unit above the object's position, with no rotation.
        PosRecord at{o->pos[0], o->pos[1], int32_t(int64_t(o->pos[2]) + kFixOne), 0, 0, 0};
        events_PartBroken(o->last_attacker, &at, 60);
        notify(o);
        o->flags |= kShown;
        stampDeath(o);
        o->class_state.decide_steps = 32;
        return 0;
    } else if (o->hit_points <= 0) {
        dcb_DetachScars(o);
        o->flags |= kDestroyed;
        o->class_state.decide_steps = 32;
        o->death_tick = world_State.tickCount;
        credit(o);
        playDeath(o);
        deathEffect(o);
        return 0;
    }
    SndTrigSet* loop = o->def ? o->def->soundloopSets[0] : nullptr;
    if (!loop) {
        if (host) o->class_state.decide_steps = 1920;
        return 0;
    }
    // The emitter is added again every 16 steps while the object stands. It uses slot 0;
    // class_envs_think numbers its loops from 1, so the two do not share a slot.
    wsnd_AddLoopEmitter(o, loop, o->pos, 0, 10, 0x10000, 0xFFFF, o->vel);
    o->class_state.decide_steps = 16;
    return 0;
}

int32_t class_brrl_event(DCB* o, int32_t, int32_t) {
    if (!class_IsHost()) return 0;
    breakOnHost(
        o, 1920,
        [o] {
            // Ten steps after the hit points run out, the breaking is reported with the object's
            // full orientation but no attacker, and the object is removed.
            PosRecord at{o->pos[0], o->pos[1], o->pos[2], o->yaw, o->pitch, o->roll};
            events_PartBroken(nullptr, &at, 10);
            events_Remove(o);
        },
        10, [] {});
    return 0;
}

int32_t class_schg_event(DCB* o, int32_t, int32_t) {
    if (!class_IsHost()) {
        o->class_state.decide_steps = 1024;
        return 0;
    }
    // The debris comes at the moment of death, credited to the last attacker; the removal follows
    // on a later call, after a wait of 2 steps.
    breakOnHost(
        o, 1024,
        [o] {
            o->class_state.decide_steps = 1024;
            events_Remove(o);
        },
        2, [o] { events_Debris(o->last_attacker, o->pos); });
    return 0;
}

int32_t class_smok_event(DCB* o, int32_t event, int32_t) {
    breakAndShow(
        o, event, [o] { pfx_SpawnAt(nullptr, nullptr, o->pos, pfx_FindEffect("Effect_SmokePuff")); }, 1920, 32, [] {});
    return 0;
}

int32_t class_envs_event(DCB* o, int32_t event, int32_t) {
    if (event != 0 || !o->def) return 0;
    class_PlayInterrupt(o);
    const ItemTimedValues& t = o->def->kind.timed;
    // The random share runs from 0 up to, but not including, addTime: with baseTime 100, addTime
    // 200 and a random value of 0x8000 the wait is 200, and the longest is 299. The product is
    // made in 64 bits because it can exceed 32.
    o->class_state.decide_steps = int32_t(int64_t(t.baseTime) + ((int64_t(math_Rand3() & 0xFFFF) * t.addTime) >> 16));
    return 0;
}

void class_envs_think(DCB* o) {
    if (!o->def) return;
    const int32_t c = o->def->category;
    // The category picks the hold value handed to the sound system for all of the object's loops.
    const int hold = (c == 2 || c == 5 || c == 6) ? 31 : c == 4 ? 72 : c == 7 ? 62 : 10;
    // The loops sound from the centre of the bounds, not from the object's origin. The offset is
    // added as it is, without turning it by the object's yaw.
    const int32_t at[3] = {int32_t(int64_t(o->pos[0]) + o->bounds_centre[0]),
                           int32_t(int64_t(o->pos[1]) + o->bounds_centre[1]),
                           int32_t(int64_t(o->pos[2]) + o->bounds_centre[2])};
    for (int32_t i = 0; i < kItemSoundLoops; ++i)
        if (o->def->soundloop[i][0] && o->def->soundloopSets[i])
            wsnd_AddLoopEmitter(o, o->def->soundloopSets[i], at, i + 1, hold, 0x10000, 0xFFFF, nullptr);
}

// Run by the host when the hit points are gone and by a client on event 4. Both flags are set at
// once, so a tree has no second stage.
void class_tree_Destroy(DCB* o) {
    dcb_DetachScars(o);
    o->flags |= kBoth;
    stampDeath(o);
    o->class_state.decide_steps = 992;
    // A square reaching twice the radius each way is redrawn. Each corner is clamped only on the
    // side towards which it moves.
    const int64_t r = 2 * int64_t(o->radius);
    const int32_t low[2] = {int32_t(std::max<int64_t>(o->pos[0] - r, INT32_MIN)),
                            int32_t(std::max<int64_t>(o->pos[1] - r, INT32_MIN))};
    const int32_t high[2] = {int32_t(std::min<int64_t>(o->pos[0] + r, INT32_MAX)),
                             int32_t(std::min<int64_t>(o->pos[1] + r, INT32_MAX))};
    trn_InvalidateTiles(low, high);
}

int32_t class_tree_event(DCB* o, int32_t event, int32_t) {
    if (event == 0) {
        // The ambient wait is chosen first, even for a fallen tree; the destroyed check below then
        // replaces it with 992.
        if (class_SoundSet(o, 0)) {
            class_PlayInterrupt(o);
            o->class_state.decide_steps = randomSecondsSteps(310);
        } else {
            o->class_state.decide_steps = 992;
        }
    }
    if (o->flags & kDestroyed) {
        o->class_state.decide_steps = 992;
        return 0;
    }
    if (!class_IsHost()) {
        if (event == 4) class_tree_Destroy(o);
    } else if (o->hit_points <= 0) {
        notify(o);
        class_tree_Destroy(o);
    }
    return 0;
}

int32_t class_bld2_event(DCB* o, int32_t event, int32_t) { return collapse(o, event, false); }
int32_t class_cran_event(DCB* o, int32_t event, int32_t) { return collapse(o, event, true); }

void class_CranePieceFall(DCB* o) {
    const DCB* other = static_cast<const DCB*>(o->seat_link);
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    model_GetBounds(other ? other->model : nullptr, lo, hi);
    // The resting height is the ground plus the depth of the partner's model below its origin,
    // less its height above it. With z from -12 to 3, the piece comes to rest 9 units above the
    // ground.
    const int64_t rest =
        int64_t(trn_GetHeight(o->pos[0], o->pos[1])) + int64_t((std::fabs(lo[2]) - std::fabs(hi[2])) * 65536.0f);
    // Each call adds one unit to the downward speed before moving, so a piece starting at rest
    // drops 1, 2, then 3 units: 6 after three calls.
    o->vel[2] = int32_t(int64_t(o->vel[2]) - kFixOne);
    const int64_t z = int64_t(o->pos[2]) + o->vel[2];
    if (z <= rest) {
        // Landing leaves the piece with no hit points and no wait, so its event function can find
        // it dead and start its own collapse. Thinking passes to class_upfx_think, which ends the
        // fall.
        o->hit_points = -1;
        o->class_state.decide_steps = 0;
        o->think = class_upfx_think;
        o->think2 = nullptr;
        o->pos[2] = int32_t(std::clamp<int64_t>(rest, INT32_MIN, INT32_MAX));
    } else {
        o->pos[2] = int32_t(z);
    }
}

namespace {
// Models numbered in order of first use. An object's state keeps the 16-bit number instead of a
// pointer; numbers start at 1, and 0 means no model.
std::vector<ModelNode*> g_tgrpModels;

uint16_t tgrpNumber(ModelNode* m) {
    if (!m) return 0;
    // A model already listed keeps its number, so groups that share a model share its entry. Once
    // 65535 are listed, a new one gets 0.
    auto it = std::find(g_tgrpModels.begin(), g_tgrpModels.end(), m);
    if (it != g_tgrpModels.end()) return uint16_t(it - g_tgrpModels.begin() + 1);
    if (g_tgrpModels.size() >= 0xFFFF) return 0;
    g_tgrpModels.push_back(m);
    return uint16_t(g_tgrpModels.size());
}
}  // namespace

ModelNode* class_TgrpModel(uint16_t n) { return n && n <= g_tgrpModels.size() ? g_tgrpModels[n - 1] : nullptr; }
// Numbers still held in object states lose their meaning here: they yield null, or a different
// model once the list fills again. The groups must be spawned anew afterwards.
void class_TgrpForget() { g_tgrpModels.clear(); }

// A view of the object's own class state; nothing is allocated or freed. The cast does not
// initialise it, so class_tgrp_spawn has to run first.
TgrpState* class_TgrpState(DCB* o) { return reinterpret_cast<TgrpState*>(o->class_state.raw); }

int32_t class_tgrp_event(DCB* o, int32_t event, int32_t) {
    auto destroyNow = [o] {
        dcb_DetachScars(o);
        playDeath(o);
        o->flags |= kBoth;
        // The scorch hangs on the first stamp, so a repeated event 4 does not burn the ground
        // twice.
        if (!o->death_tick) {
            o->death_tick = world_State.tickCount;
            trn_AddScorch(o->pos[0], o->pos[1], 8);
        }
    };
    if (!class_IsHost()) {
        if (event == 4) destroyNow();
    } else if (o->flags & kDestroyed) {
        o->class_state.decide_steps = 1024;
    } else if (o->hit_points > 0) {
        o->class_state.decide_steps = 64;
    } else {
        o->hit_points = 0;
        events_Destroyed(o, -1);
        destroyNow();
        o->class_state.decide_steps = 1024;
    }
    return 0;
}

void class_tgrp_spawn(DCB* o) {
    TgrpState* s = class_TgrpState(o);
    *s = TgrpState{};
    const ModelNode* m = o->model ? o->model : (o->def ? dcb_ChooseModel(o) : nullptr);
    // Model points are numbered from 1. Reading stops at the first missing point or when the
    // state's kTgrpModels slots are full.
    for (int32_t n = 1; m && s->count < kTgrpModels; ++n) {
        const ModelPoint* p = model_GetPoint(m, n);
        if (!p) break;
        // A point's name may fill its array with no terminator, hence the extra zeroed byte. It is
        // cut at the first space: "pine01 a" loads the model "pine01".
        char name[sizeof p->name + 1] = {};
        size_t len = 0;
        while (len < sizeof p->name && p->name[len] && p->name[len] != ' ') ++len;
        std::memcpy(name, p->name, len);
        // An empty name still takes a slot, holding 0, so slot k always belongs to point k + 1.
        s->models[s->count++] = len ? tgrpNumber(model_Load(name, nullptr)) : 0;
    }
}

// An object that already has a parent keeps it. Otherwise a ray reaching 10 units straight down
// looks for a decoration to stand on.
void class_AttachToBelow(DCB* o) {
    if (o->parent) return;
    const int32_t end[3] = {o->pos[0], o->pos[1],
                            int32_t(std::max<int64_t>(int64_t(o->pos[2]) - 10 * kFixOne, INT32_MIN))};
    o->parent = query_RayHitDecoration(o, o->pos, end);
}

void class_upfx_think(DCB* o) {
    // One-time marks share this byte: 0x20 destruction announced, 0x40 standing effect started,
    // 0x80 blasts queued, and the low bits one for each death effect. kItemDeathFx must stay at 5
    // or less, or the two uses would collide.
    uint8_t& marks = o->subweapon_slot;
    if (o->flags & kShown) {
        const float f = render_WreckBurnFraction(o);
        if (server_IsNetworked() && server_IsHost() && !(marks & 0x20)) {
            marks |= 0x20;
            events_Destroyed(o, 0);
        }
        if (o->model_dead && f < 1.0f) {
            for (int32_t i = 0; o->def && i < kItemDeathFx; ++i) {
                const ItemDeathFx& fx = o->def->deathfx[i];
                // An effect starts on the first call where the burn fraction exceeds its `chance`,
                // which is a threshold here and not a probability: 0.25 waits until a quarter has
                // burnt. Its mark keeps it from starting again.
                if (!fx.used || (marks & (1u << i)) || !(f > fx.chance)) continue;
                pfx_SpawnAtModelPoints(o, o->model_dead, fx.second, fx.first);
                marks |= uint8_t(1u << i);
            }
        } else if (class_IsHost() && !(marks & 0x80) && o->def && o->def->category == 5) {
            marks |= 0x80;
            queueBlasts(o);
        }
    }
    // A broken object gets neither the standing effect nor the sound loops below.
    if (o->flags & kBoth) return;
    if (!(marks & 0x40) && o->model && o->def && o->def->ups_pfx[0]) {
        marks |= 0x40;
        pfx_SpawnAtModelPoints(o, o->model, "pfx0", o->def->ups_pfx);
    }
    class_envs_think(o);
}
