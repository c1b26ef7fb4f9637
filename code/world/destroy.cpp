/*
 * Turns a destroyed object into a wreck and runs that wreck step by step until it rests or is
 * removed. destroy_Object picks a rule by unit type; its start function breaks parts off, queues
 * blasts and sets the speeds and heel, and its step function becomes the object's think.
 * destroy_SpawnWreck then clears the object's WreckState and starts the definition's effects,
 * whose slots the steps move and stop. Progress lives in the object: spin holds roll rate, pitch
 * rate and roll target, and player_index the once-only bits. Sound, effect and blast calls go
 * through replaceable outputs, most of them tested before use.
 */
#include "world/destroy.h"
#include "net/netmode.h"
#include "world/class_register.h"

#include <cmath>
#include <cstring>

#include "ai/debris_move.h"
#include "engine/math.h"
#include "gfx/light.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "particles/pfx.h"
#include "particles/ptlmgr.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "weapons/emplaced.h"
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "world/class_util.h"
#include "world/dcb.h"
#include "world/debris.h"
#include "world/events.h"
#include "world/fall.h"
#include "world/itemdef.h"
#include "world/services.h"
#include "world/soundsets.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace {

// Size of the local part arrays. The loops test the index against it as well as against the
// returned count, so a larger count cannot read past the array.
constexpr int32_t kMaxParts = 50;
constexpr int32_t kPitch90 = 0x40000000;
constexpr int32_t kPitch22 = 0x10000000;

// Progress bits in `player_index`: what a sinking wreck has started once.
enum : int32_t {
    kHeelSounds = 0x1,
    kHeeledSounds = 0x2,
    kHeelSound = 0x4,
    kPitchSounds = 0x8,
    // Also a condition for the horn, which starts only once this bit is set.
    kAlarms = 0x10,
    kHorn = 0x20,
    kHeelSound2 = 0x40,
};

// One slot for each object index, reached through destroy_Wreck. Running effects are given
// addresses inside these slots, so the storage must not move.
WreckState g_states[DCB_PEOPLE + DCB_ITEMS + DCB_DECORATIONS];

ModelNode* wreckModel(const DCB* o) { return o->model_husk_final ? o->model_husk_final : o->model_dead; }

int32_t waterLevel() { return env_State.waterHeight; }
int32_t groundUnder(const DCB* o) { return trn_GetHeightSmooth(o->pos[0], o->pos[1]); }

// True only on the first call for a bit. Clearing player_index, as endHeel does, arms every bit
// again, so the next phase can start its own sounds.
bool once(DCB* o, int32_t bit) {
    if (o->player_index & bit) return false;
    o->player_index |= bit;
    return true;
}

// A null or empty name is silently dropped, so callers can pass a definition's sound field without
// testing it.
void requestNamedSound(const char* name, const int32_t* pos, const DCB* o) {
    if (name && name[0] && debris_State.outputs.playNamed) debris_State.outputs.playNamed(name, pos, o);
}

void periodic(DCB* o, const char* name, int32_t low, int32_t high) { objsnd_Add(low, high, wpnsnd_Find(name), o); }
void removePeriodic(DCB* o, const char* name) {
    if (SndTrigSet* set = wpnsnd_Find(name)) objsnd_Remove(o, set);
}

// An effect to start: a stock effect, started by its resolved handle, or one by name.
struct EffectRef {
    int32_t stock;  // PfxStock, -1 none
    const char* name;
};
// Wraps a stock index; effectAt looks at the name only when the index is negative, so null is fine
// here.
constexpr EffectRef stock(PfxStock index) { return {index, nullptr}; }
constexpr EffectRef named(const char* name) { return {-1, name}; }

// The stock index of an effect name (-1 when it is not a stock effect).
int32_t stockIndexOf(const char* name) {
    for (int32_t i = 0; name && i < PFX_STOCK_COUNT; ++i)
        if (std::strcmp(pfx_StockNames[i], name) == 0) return i;
    return -1;
}

// Returns null when there is nothing to start or no spawn output is set, so a slot filled from it
// may stay empty. A stock effect sends both its table name and its resolved handle; a named one
// leaves the handle at its default.
ParticleSystem* effectAt(EffectRef e, const int32_t pos[3], DCB* owner, PfxReleaseCallback callback = nullptr,
                         void* value = nullptr) {
    if (e.stock < 0 && (!e.name || !e.name[0])) return nullptr;
    if (!debris_State.outputs.spawn) return nullptr;
    EffectSpawn r{};
    r.name = e.stock >= 0 ? pfx_StockNames[e.stock] : e.name;
    if (e.stock >= 0) r.handle = pfx_State.stockEffects.handle[e.stock];
    r.owner = owner;
    std::memcpy(r.pos, pos, sizeof r.pos);
    r.release_callback = callback;
    r.release_value = value;
    return debris_State.outputs.spawn(&r, nullptr);
}

ParticleSystem* effectAtWater(EffectRef e, int32_t x, int32_t y, DCB* owner) {
    const int32_t at[3] = {x, y, waterLevel()};
    return effectAt(e, at, owner);
}

// Indexed by the point kind, so the order must match the kind constants used with wreckPoint.
constexpr const char* kPointNames[kWreckPointKinds] = {"DEAD", "FIRE", "OTHER"};

// The wreck's lookups for its model and definition, made the first time they are needed and
// again only when either changes: the ticks of a burning or sinking wreck read them every step.
const WreckLookups& lookupsOf(WreckState* s, const ModelNode* model, const ItemDef* def) {
    // The ready flag is needed because a null model and null definition are valid keys that would
    // match a fresh, empty entry. The returned reference points into the WreckState and changes
    // when that state is reset.
    WreckLookups& l = s->lookups;
    if (l.ready && l.model == model && l.def == def) return l;
    l = WreckLookups{};
    l.ready = true;
    l.model = model;
    l.def = def;
    // Model points count from 1. Up to four of each kind are kept, packed from slot 0 in model
    // order, and further ones are ignored. If points 2 and 5 are named "FIRE", that kind holds 2,
    // 5 and a count of 2.
    for (int32_t i = 1; model && i <= model->pointCount; ++i) {
        const ModelPoint* point = model_GetPoint(model, i);
        for (int32_t kind = 0; kind < kWreckPointKinds; ++kind)
            if (dcb_PointNamed(point, kPointNames[kind]) && l.pointCount[kind] < 4)
                l.points[kind][l.pointCount[kind]++] = i;
    }
    // Same order as the effect constants that index l.stock. A missing definition gives null
    // names, for which stockIndexOf returns -1.
    const char* names[kWreckEffects] = {def ? def->particledeath : nullptr, def ? def->particlefire : nullptr,
                                        def ? def->particleother : nullptr, def ? def->particlefinale : nullptr};
    for (int32_t k = 0; k < kWreckEffects; ++k) l.stock[k] = stockIndexOf(names[k]);
    return l;
}

// The world position of the n-th (0..3) point of a kind of the wreck's model; false past them.
bool wreckPoint(DCB* o, const WreckLookups& l, int32_t kind, int32_t n, int32_t out[3]) {
    // The kept points have no gaps, so a caller counting up from 0 may stop at the first false.
    if (n >= l.pointCount[kind]) return false;
    dcb_PointToWorld(o, model_GetPoint(l.model, l.points[kind][n]), out);
    return true;
}

// One of the definition's effects, by its stock handle when it is a stock effect.
EffectRef defEffect(const WreckLookups& l, int32_t which, const char* name) {
    return l.stock[which] >= 0 ? stock(static_cast<PfxStock>(l.stock[which])) : named(name);
}

// Empties the slot even when no stop output is set, so a second call on the same slot does
// nothing.
void stopEffect(ParticleSystem** e) {
    if (!*e) return;
    if (debris_State.outputs.stop) debris_State.outputs.stop(*e);
    *e = nullptr;
}

// Must run before a step changes anything: elements 0 to 2 take the position, 3 to 5 yaw, pitch
// and roll.
void savePrev(DCB* o) {
    std::memcpy(o->prev_pos, o->pos, sizeof o->pos);
    o->prev_pos[3] = o->yaw;
    o->prev_pos[4] = o->pitch;
    o->prev_pos[5] = o->roll;
}

void moveByVelocity(DCB* o) {
    // Added as unsigned, because signed overflow is undefined while unsigned addition wraps.
    for (int i = 0; i < 3; ++i)
        o->pos[i] = static_cast<int32_t>(static_cast<uint32_t>(o->pos[i]) + static_cast<uint32_t>(o->vel[i]));
}

// Drift damping of a sinking hull: below 8 raw units a horizontal speed stops.
void damp(DCB* o, float factor) {
    // Only the two horizontal speeds are damped; the sink speed is left alone. The cast cuts
    // toward zero, so at factor 0.97 a speed of 100 becomes 97, and 8 becomes 7 and is then set to
    // 0. The exact zero matters because drifting() tests for it.
    for (int i = 0; i < 2; ++i) {
        o->vel[i] = static_cast<int32_t>(static_cast<float>(o->vel[i]) * factor);
        if (o->vel[i] > -8 && o->vel[i] < 8) o->vel[i] = 0;
    }
}

bool drifting(const DCB* o) { return o->vel[0] != 0 || o->vel[1] != 0; }

// Passes the radius on unchanged, in whole units rather than fixed point. Testing for the host is
// left to the caller.
void queueBlast(const int32_t pos[3], DCB* source, float radius) {
    if (destroy_State.outputs.queueBlast) destroy_State.outputs.queueBlast(nullptr, pos, source, 0, radius);
}

// Heel rate (per step) and target from degree ranges; negated on odd ticks when asked.
void startHeel(DCB* o, float rateLow, float rateHigh, float targetLow, float targetHigh, bool oddFlips) {
    // The rate range is degrees per 62 steps. A rate drawn as 10 and a target drawn as 50 take
    // about 310 steps from level.
    int32_t rate = debris_RandAngle(rateLow, rateHigh) / 62;
    int32_t target = debris_RandAngle(targetLow, targetHigh);
    // Rate and target change sign together, since heelStep uses the sign of the rate to decide
    // which side of the target counts as passed.
    if (oddFlips && (world_State.tickCount & 1)) {
        rate = -rate;
        target = -target;
    }
    o->spin[0] = rate;
    // A target other than zero also marks the wreck as still heeling; the sink steps read spin[2]
    // == 0 as heel finished.
    o->spin[2] = target;
}

// One heel step: roll moves by the rate until it passes the target; true when it passed.
bool heelStep(DCB* o) {
    const int32_t rate = o->spin[0], target = o->spin[2];
    o->roll = static_cast<int32_t>(static_cast<uint32_t>(o->roll) + static_cast<uint32_t>(rate));
    // The roll may end slightly beyond the target, as it is not set back to it.
    return rate >= 0 ? o->roll >= target : o->roll <= target;
}

// Closes the heeling phase: a zero target switches the sink step to its next branch, and the
// cleared bits and sounds let that branch start its own set.
void endHeel(DCB* o) {
    o->spin[2] = 0;
    o->player_index = 0;
    objsnd_RemoveAll(o);
}

// Bubbles held at the water level above every "DEAD" point that went under without a death effect.
void deadPointBubbles(DCB* o, PfxStock bubbles) {
    WreckState* s = destroy_Wreck(o);
    ModelNode* model = wreckModel(o);
    if (!s || !model) return;
    const WreckLookups& l = lookupsOf(s, model, o->def);
    for (int k = 0; k < 4; ++k) {
        int32_t p[3];
        if (!wreckPoint(o, l, kWreckDeadPoints, k, p)) break;
        // Skips points still above water, points whose death effect still runs, and points that
        // already have bubbles, so a slot is not overwritten while in use.
        if (p[2] >= waterLevel() || s->dead[k] || s->bubbles[k]) continue;
        s->bubbles[k] = effectAtWater(stock(bubbles), p[0], p[1], o);
    }
}

// True only in the step where the top of the hull, its height plus radius, passes from at or above
// the water to below it. The sums are 64-bit so that a large height plus radius cannot overflow.
bool hullWentUnder(const DCB* o, int32_t startZ) {
    const int64_t r = o->radius;
    return int64_t{startZ} + r >= waterLevel() && int64_t{o->pos[2]} + r < waterLevel();
}

// Model parts 1-8 of a large wreck: fireballs, smoke and the oil fire.
void shipParts(DCB* o, float fireballRadius, bool smokeFollows, bool flameSounds) {
    WreckState* s = destroy_Wreck(o);
    ModelNode* model = wreckModel(o);
    if (!s || !model || !model->renderModels[0]) return;
    ModelPartInfo parts[kMaxParts];
    const int32_t count = model_GetParts(model->renderModels[0], parts, kMaxParts);
    // The part positions below go through this matrix, so it has to match the current position and
    // angles first.
    dcb_RefreshMatrix(o);
    // Part 0 is skipped. Part i uses smoke slot i - 1.
    for (int32_t i = 1; i <= 8 && i < count && i < kMaxParts; ++i) {
        // Model axes are reordered for the world: forward is the model's z, sideways its negated x
        // and up its y. A pivot of (1, 2, 3) becomes (3, -1, 2).
        const FixVec local{static_cast<int32_t>(parts[i].pivot[2] * kFixOne),
                           static_cast<int32_t>(-parts[i].pivot[0] * kFixOne),
                           static_cast<int32_t>(parts[i].pivot[1] * kFixOne)};
        FixVec w{};
        math_TransformFix(&o->matrix, &local, &w);
        const int32_t at[3] = {w.x, w.y, w.z};
        ParticleSystem** smoke = &s->smoke[i - 1];
        if (at[2] >= waterLevel()) {
            // Parts 1 to 3 each have a 1 in 20000 chance per step of a new fireball. Sound and
            // effect run on every machine, the blast only on the host.
            if (i <= 3 && particle_Random() % 20000 == 0) {
                requestNamedSound("EXPLO_VEHCL_LG", at, o);
                effectAt(named("Effect_FireballOnly"), at, o);
                if (class_IsHost()) queueBlast(at, o, fireballRadius);
            }
            // Parts 1 to 3 smoke whenever above water. Parts 4 to 8 need their bit in
            // broken_parts, stored after the first count bits: with 10 parts, part 5 uses bit 15.
            // Bits from 32 up do not exist, so the shift is guarded.
            const int32_t bit = i + count;
            const bool smoking = i <= 3 || (bit < 32 && (o->broken_parts >> bit) & 1);
            // Every 64 ticks the smoke is stopped and started again at the part's present place.
            // In between it is moved along only if smokeFollows is set.
            if (smoking && (world_State.tickCount & 63) == 0) {
                if (!*smoke && flameSounds) requestNamedSound("FLAME_ON", at, o);
                stopEffect(smoke);
                *smoke = effectAt(stock(PFX_SHIPSMOKE), at, o);
            } else if (*smoke && smokeFollows && debris_State.outputs.move) {
                debris_State.outputs.move(*smoke, at, 0);
            }
        } else {
            // The sound must come before stopEffect, which empties the slot this test reads.
            if (*smoke && flameSounds) requestNamedSound("FLAME_OFF", at, o);
            stopEffect(smoke);
            // The oil fire starts at most once per wreck, when a part is under water and the pitch
            // is above about 9.8 degrees. It is tried on odd ticks and succeeds three times in
            // four.
            if (flameSounds && !s->oilFire && o->pitch > 0x7000000 && (world_State.tickCount & 1) &&
                particle_Random() % 4 != 0) {
                s->oilFire = 1;
                effectAtWater(named("Effect_BoatExp_OilFire"), at[0], at[1], o);
                requestNamedSound("FLAME_ON", at, o);
            }
        }
    }
}

void alarms(DCB* o) {
    // The time test comes first so that once() does not use up the bit before 496 ticks have
    // passed since death.
    if (world_State.tickCount - o->death_tick >= 496 && once(o, kAlarms)) {
        periodic(o, "SHIP_GNRLALARM", 4, 4);
        periodic(o, "SHIP_FIREALARM", 1, 1);
    }
}

// Keeps running effects on their points as the hull moves, and stops each one whose point has gone
// below the water. Empty slots stay empty; nothing is restarted here.
void pointEffectsAt(DCB* o, const WreckLookups& l, ParticleSystem** list, int32_t kind) {
    for (int k = 0; k < 4; ++k) {
        if (!list[k]) continue;
        int32_t p[3];
        if (!wreckPoint(o, l, kind, k, p)) continue;
        if (debris_State.outputs.move) debris_State.outputs.move(list[k], p, 0);
        if (p[2] < waterLevel()) stopEffect(&list[k]);
    }
}

// Needs a definition, since its names are read without a test. Each effect gets the address of its
// own slot to hand to debris_EffectEnded. With no point of the kind and onObjectWhenNone set, one
// effect starts at the object's origin in slot 0.
void startAtPoints(DCB* o, const WreckLookups& l, int32_t which, int32_t kind, ParticleSystem** slots,
                   bool onObjectWhenNone) {
    const char* names[kWreckEffects] = {o->def->particledeath, o->def->particlefire, o->def->particleother,
                                        o->def->particlefinale};
    const EffectRef effect = defEffect(l, which, names[which]);
    int k = 0;
    for (; k < 4; ++k) {
        int32_t p[3];
        if (!wreckPoint(o, l, kind, k, p)) break;
        slots[k] = effectAt(effect, p, o, debris_EffectEnded, &slots[k]);
    }
    if (k == 0 && onObjectWhenNone) slots[0] = effectAt(effect, o->pos, o, debris_EffectEnded, &slots[0]);
}

// Shared tail of the sinking hulls: deep water removes them 25 units under the ground, shallow
// water stops them on it.
bool settleOrRemove(DCB* o, int32_t shallowDepth) {
    const int64_t ground = groundUnder(o);
    // Worked out in 64 bits, because the difference of two 32-bit heights may not fit in 32.
    const int64_t depth = int64_t{waterLevel()} - ground;
    if (depth > int64_t{shallowDepth} * kFixOne) {
        // In deep water the hull passes through the ground and keeps sinking until it is 25 units
        // below. Every machine stops the wreck, but only the host removes the object.
        if (int64_t{o->pos[2]} < ground - 25 * kFixOne) {
            destroy_StopWreck(o);
            if (class_IsHost()) events_Remove(o);
            return true;
        }
    } else if (o->pos[2] < ground) {
        o->pos[2] = static_cast<int32_t>(ground);
        destroy_StopWreck(o);
        o->player_index = 0;
        return true;
    }
    return false;
}

// Columns are unit type, flags added to the object, step function and start function. The row with
// type 0 ends the search in destroy_Object, so it must stay last.
const DestroyRule kRules[] = {
    {5, 0x4, destroy_SinkType5, destroy_StartType5},  {6, 0xC, destroy_SinkType6, destroy_StartType6},
    {7, 0xC, destroy_SinkType7, destroy_StartType7},  {8, 0xC, destroy_SinkType8, destroy_StartType8},
    {1, 0xC, destroy_WreckFall, destroy_StartBlast},  {2, 0xC, destroy_WreckFall, destroy_StartBlast},
    {10, 0xC, destroy_WreckFall, destroy_StartBlast}, {11, 0xC, nullptr, destroy_StartBridge},
    {3, 0xC, aiveh_CrashThink, destroy_StartBlast},   {0, 0xC, nullptr, destroy_Generic},
};

constexpr DestroyOutputs kDestroyOutputs = {round_QueueBlast, round_LaunchPreset, round_EffectAtUserPoint};

}  // namespace

DestroyState destroy_State = {kDestroyOutputs};

// Restores the default outputs only; the wreck slots are cleared separately by
// destroy_ClearStates.
void destroy_Reset() { destroy_State = DestroyState{kDestroyOutputs}; }

// Object indices start at 1, so slot 0 belongs to index 1. An index outside the array gives null,
// which callers have to handle.
WreckState* destroy_Wreck(const DCB* object) {
    const int32_t index = dcb_PersonIndex(object);
    return index >= 1 && index <= DCB_PEOPLE + DCB_ITEMS + DCB_DECORATIONS ? &g_states[index - 1] : nullptr;
}

void destroy_ClearStates() {
    for (WreckState& s : g_states) s = WreckState{};
}

void destroy_Object(DCB* o, int32_t mode) {
    if (!o) return;
    if (o->link_group) ord_RemoveLinkedGuns(o);
    savePrev(o);
    // Without a definition there is no unit type to look up, so only the state reset in
    // destroy_SpawnWreck applies.
    if (!o->def) return destroy_SpawnWreck(o, mode);
    const DestroyRule* rule = kRules;
    while (rule->unitType != 0 && rule->unitType != o->def->unit_type) ++rule;
    if (rule->unitType != 0) {
        rule->start(o, rule->perStep, mode);
        o->flags |= rule->flags;
    } else {
        destroy_Generic(o, nullptr, mode);
        o->flags = (o->flags & ~DCB_STATIC_MATRIX) | 0xC;
    }
    // Has to follow the start function: it resets the WreckState, so anything a start function
    // stored there would be lost.
    destroy_SpawnWreck(o, mode);
}

void destroy_Generic(DCB* o, ThinkFn perStep, int32_t mode) {
    if (!o) return;
    std::memcpy(o->prev_pos, o->pos, sizeof o->pos);
    if (o->link_group) ord_RemoveLinkedGuns(o);
    dcb_RefreshMatrix(o);
    ModelNode* wreck = wreckModel(o);
    // A missing wreck model, or one already shown, ends the break-up here, with think and the
    // speeds untouched. This keeps a second call from throwing the parts again.
    if (!wreck || (o->flags & DCB_SHOW_DEAD)) return;
    const float modelRadius = model_GetRadius(wreck);
    const int32_t radiusFix = static_cast<int32_t>(modelRadius * kFixOne);
    light_Alloc(o->pos, 2 * radiusFix, 0xFFC080, LIGHT_FADE_FREE, 30);  // a fading flash, freed when it ends
    if (class_IsHost()) {
        const float kz = o->def ? o->def->kz : 0.0f;
        // A kz of zero in the definition means the blast takes the object's own bounding radius,
        // converted from fixed point to units.
        queueBlast(o->bounds_centre, o, kz != 0.0f ? kz : static_cast<float>(o->bounds_radius) / kFixOne);
    }
    float drift[2] = {0, 0};
    const double hs = std::hypot(double(o->vel[0]), double(o->vel[1]));
    // Above 0.1 units per step the wreck's horizontal motion, doubled, biases the direction of the
    // pieces; slower objects scatter evenly.
    if (hs > 0.1 * kFixOne) {
        drift[0] = static_cast<float>(2.0 * o->vel[0] / kFixOne);
        drift[1] = static_cast<float>(2.0 * o->vel[1] / kFixOne);
    }
    ModelPartInfo parts[kMaxParts];
    const int32_t count = wreck->renderModels[0] ? model_GetParts(wreck->renderModels[0], parts, kMaxParts) : 0;
    const float scale = o->def && o->def->debris_scale != 0.0f ? o->def->debris_scale : 1.0f;
    uint32_t flew = 0;
    for (int32_t i = 1; i < count && i < kMaxParts; ++i) {
        // Parts 1-16 take their own husk entry; later parts share the last one.
        const int32_t entry = (i < 16 ? i : 16) - 1;
        const DebrisClass* cls = debris_GetClass(o->def ? o->def->huskSubPartTypes[entry] : 0);
        // A chance of 0.25 keeps the part only when the draw is below 16384. A chance of 1 or more
        // takes no draw at all.
        if (cls->chance < 1.0f && static_cast<float>(math_Rand4()) >= cls->chance * 65536.0f) continue;
        DebrisPiece* p = debris_AllocPiece();
        p->cls = cls;
        p->model = wreck;
        p->part = static_cast<uint8_t>(i);
        p->radius = radiusFix;
        p->update = debris_UpdatePiece;
        const FixVec centre{static_cast<int32_t>(parts[i].pivot[2] * kFixOne),
                            static_cast<int32_t>(-parts[i].pivot[0] * kFixOne),
                            static_cast<int32_t>(parts[i].pivot[1] * kFixOne)};
        FixVec turned{};
        // Rotates only, without the translation, so the position is added by hand below.
        math_RotateFix(&o->matrix, &centre, &turned);
        p->pos[0] = o->pos[0] + turned.x;
        p->pos[1] = o->pos[1] + turned.y;
        p->pos[2] = o->pos[2] + turned.z;
        p->scale = scale;
        float h[2];
        // Each horizontal axis gets a random value from -0.5 to 0.5 before the drift is added. At
        // 1 unit per step along x the drift is 2, so x lies between 1.5 and 2.5 and the piece
        // leaves within about 18 degrees of the object's course.
        for (float& v : h) v = static_cast<float>(particle_Random()) / 32767.0f - 0.5f;
        h[0] += drift[0];
        h[1] += drift[1];
        const float len = std::hypot(h[0], h[1]);
        // Scaled to length 1, so drift turns a piece but does not speed it up; its horizontal
        // speed is the class speed. The test avoids dividing by zero.
        if (len > 0.0f) h[0] /= len, h[1] /= len;
        p->vel[0] = static_cast<int32_t>(h[0] * cls->speed * kFixOne);
        p->vel[1] = static_cast<int32_t>(h[1] * cls->speed * kFixOne);
        // Upward only, from 0 to 1.25 times the class speed.
        p->vel[2] =
            static_cast<int32_t>(static_cast<float>(particle_Random()) / 32767.0f * cls->speed * 1.25f * kFixOne);
        p->spin[0] = debris_RandAngle(cls->spinMin, cls->spinMax);
        p->spin[1] = debris_RandAngle(cls->spinMin, cls->spinMax);
        if (!(mode & kDestroySilent)) debris_StartTrail(p);
        // Draws 1 up to the class's count, then raises it to at least an eighth: for 40 that is 1
        // to 40 with a floor of 5. A count of 0 gives 1, which also avoids a remainder by zero.
        // The result is capped at 255 to fit its byte.
        int32_t bounces = 1 + particle_Random() % (cls->bounces > 0 ? cls->bounces : 1);
        if (bounces < cls->bounces / 8) bounces = cls->bounces / 8;
        p->bouncesLeft = static_cast<uint8_t>(bounces > 255 ? 255 : bounces);
        p->classFlags = cls->flags;
        // Each piece draws the whole wreck model with every part hidden but its own. The mask has
        // 32 bits, so for part 32 and up no bit is left clear.
        p->hiddenParts = ~(i < 32 ? 1u << i : 0u);
        queueBlast(p->pos, o, 1.0f);
        if (i < 32) flew |= 1u << i;
    }
    o->think2 = nullptr;
    // Records which of parts 1 to 31 flew off; parts that failed their chance are not marked.
    o->broken_parts2 = flew;
    o->think = perStep;
    o->bounce_count = 1;
    // Category 2 is pushed downward, everything else gets a small random hop upward. Start
    // functions that want no vertical motion must zero vel[2] after this call.
    if (o->def && o->def->category == 2) o->vel[2] -= 16182;
    else o->vel[2] += 4096 + static_cast<int32_t>(math_Rand2() / 16);
}

void destroy_SpawnWreck(DCB* o, int32_t mode) {
    if (!o) return;
    const bool silent = mode & kDestroySilent;
    if (!silent && o->def) requestNamedSound(o->def->sounddeath, o->pos, o);
    // Old class data and wreck state go even for a silent wreck or one without a definition; only
    // the sound and the effects are skipped.
    std::memset(o->class_state.raw, 0, 64);
    WreckState* s = destroy_Wreck(o);
    if (s) *s = WreckState{};
    if (silent || !o->def || !s) return;
    ModelNode* wreck = wreckModel(o);
    if (wreck && o->def->particledeath[0]) {
        // The effect the object carried while alive is stopped first, so that it does not run on
        // beside the death effects.
        if (o->effect) {
            pfx_Stop(o->effect);
            o->effect = nullptr;
        }
        startAtPoints(o, lookupsOf(s, wreck, o->def), kWreckDeathEffect, kWreckDeadPoints, s->dead, true);
        if (destroy_State.outputs.effectAtUserPoint)
            destroy_State.outputs.effectAtUserPoint(nullptr, o, wreck, "KZ", 0);
    }
    if (wreck && o->def->particlefire[0])
        startAtPoints(o, lookupsOf(s, wreck, o->def), kWreckFireEffect, kWreckFirePoints, s->fire, true);
    if (wreck && o->def->particleother[0])
        startAtPoints(o, lookupsOf(s, wreck, o->def), kWreckOtherEffect, kWreckOtherPoints, s->other, true);
}

// Runs every step of a falling or sinking wreck, not just at the start: it moves the effects
// along, puts them out under water and lights fires again. The matrix should be current, since the
// points are placed from it.
void destroy_StartPointEffects(DCB* o) {
    WreckState* s = destroy_Wreck(o);
    ModelNode* model = o ? wreckModel(o) : nullptr;
    if (!s || !model) return;
    const WreckLookups& l = lookupsOf(s, model, o->def);
    pointEffectsAt(o, l, s->dead, kWreckDeadPoints);
    for (int k = 0; k < 4; ++k) {
        int32_t p[3];
        if (!wreckPoint(o, l, kWreckFirePoints, k, p)) break;
        const bool above = p[2] >= waterLevel();
        // On the 65536 scale that destroy_Generic uses for its chance, a draw below 16 comes about
        // once in 4096 steps for each point.
        if (above && math_Rand4() < 16) {
            effectAt(stock(PFX_BOATEXPSEC), p, o);
            requestNamedSound("EXPLO_SHIP_SM", o->pos, o);
        }
        if (s->fire[k]) {
            if (debris_State.outputs.move) debris_State.outputs.move(s->fire[k], p, 0);
            // A fire that goes under is replaced by one burst of steam; the slot is then empty, so
            // the burst does not repeat.
            if (!above) {
                stopEffect(&s->fire[k]);
                effectAt(stock(PFX_BOAT01STEAM), p, o);
            }
        } else if (above && o->def && o->def->particlefire[0]) {
            s->fire[k] =
                effectAt(defEffect(l, kWreckFireEffect, o->def->particlefire), p, o, debris_EffectEnded, &s->fire[k]);
        }
    }
    pointEffectsAt(o, l, s->other, kWreckOtherPoints);
}

// Ends the wreck's stepping: plays the finale, silences its sounds and clears both think
// functions. Bubbles and fires are stopped, while the death, other and smoke slots are left as
// they are.
void destroy_StopWreck(DCB* o) {
    if (!o) return;
    if (o->def && o->def->particlefinale[0]) {
        const char* finale = o->def->particlefinale;
        WreckState* s = destroy_Wreck(o);
        // Without a wreck slot there is no cached lookup, so the name is searched directly.
        const int32_t index = s ? lookupsOf(s, wreckModel(o), o->def).stock[kWreckFinaleEffect] : stockIndexOf(finale);
        effectAt(index >= 0 ? stock(static_cast<PfxStock>(index)) : named(finale), o->pos, o);
    }
    objsnd_RemoveAll(o);
    std::memcpy(o->prev_pos, o->pos, sizeof o->pos);
    o->think = nullptr;
    o->think2 = nullptr;
    if (WreckState* s = destroy_Wreck(o)) {
        for (ParticleSystem*& e : s->bubbles) stopEffect(&e);
        for (ParticleSystem*& e : s->fire) stopEffect(&e);
    }
}

// Queues a second blast at the origin, with radius 0, after the one destroy_Generic makes at the
// centre of the bounds.
void destroy_StartBlast(DCB* o, ThinkFn perStep, int32_t mode) {
    destroy_Generic(o, perStep, mode);
    queueBlast(o->pos, o, 0.0f);
}

// The zeroing of vel[2] and the heel must follow destroy_Generic, which changes vel[2] itself. The
// fireball is placed a quarter unit above the water, whatever the hull's own height.
void destroy_StartType5(DCB* o, ThinkFn perStep, int32_t mode) {
    if (!wreckModel(o)) return;
    destroy_Generic(o, perStep, mode);
    queueBlast(o->pos, o, 0.0f);
    requestNamedSound("EXPLO_SHIP_TINY", o->pos, o);
    o->vel[2] = 0;
    startHeel(o, 8, 12, 25, 75, true);
    const int32_t at[3] = {o->pos[0], o->pos[1], waterLevel() + kFixOne / 4};
    effectAt(named("Effect_FireballOnly"), at, o);
}

void destroy_StartType6(DCB* o, ThinkFn perStep, int32_t mode) {
    if (!wreckModel(o)) return;
    destroy_Generic(o, perStep, mode);
    queueBlast(o->pos, o, 0.0f);
    requestNamedSound("EXPLO_SHIP_SM", o->pos, o);
    o->vel[2] = 0;  // the break-up's hop would lift a hull that no gravity pulls down
    startHeel(o, 8, 12, 25, 75, true);
}

void destroy_StartType7(DCB* o, ThinkFn perStep, int32_t mode) {
    if (!wreckModel(o)) return;
    destroy_Generic(o, perStep, mode);
    for (PfxStock name : {PFX_BOATEXP_OILM, PFX_BOATEXP_BUBM, PFX_BOATEXP_SHOCKM, PFX_GIANTEXP})
        effectAtWater(stock(name), o->pos[0], o->pos[1], o);
    dcb_RefreshMatrix(o);
    const int64_t quarter = static_cast<int64_t>(model_GetRadius(wreckModel(o)) * kFixOne / 4);
    for (int sign = -1; sign <= 1; sign += 2) {
        // Moves a quarter of the model radius each way along the matrix's first column, flattened
        // to the water. An entry of 0x400000 stands for 1, so a hull lying level along x gets
        // bubbles at plus and minus the full quarter. The products are 64-bit.
        const int64_t dx = sign * quarter * o->matrix.m[0][0] / 0x400000,
                      dy = sign * quarter * o->matrix.m[1][0] / 0x400000;
        effectAtWater(stock(PFX_BOATEXP_BUBM), static_cast<int32_t>(o->pos[0] + dx),
                      static_cast<int32_t>(o->pos[1] + dy), o);
    }
    requestNamedSound("EXPLO_VEHCL_LG", o->pos, o);
    o->vel[2] = 0;
    // Rate and target are both negative, so this type heels to the same side each time. At 2
    // degrees per 62 steps, a target of 50 degrees takes about 1550 steps.
    o->spin[0] = -debris_RandAngle(1.5f, 2.5f) / 62;
    o->spin[2] = -debris_RandAngle(35, 65);
}

void destroy_StartType8(DCB* o, ThinkFn perStep, int32_t mode) {
    if (!wreckModel(o)) return;
    destroy_Generic(o, perStep, mode);
    queueBlast(o->pos, o, 10.0f);
    effectAt(stock(PFX_BOATEXP_SHOCKM), o->pos, o);
    effectAt(stock(PFX_GIANTEXP), o->pos, o);
    dcb_RefreshMatrix(o);
    const int64_t half = static_cast<int64_t>(model_GetRadius(wreckModel(o)) * kFixOne / 2);
    // Places explosions half a model radius from the centre toward each end. The first is 12 units
    // above the origin; the second is 8 above and adds a shock effect.
    for (int end = 0; end < 2; ++end) {
        const int64_t sign = end == 0 ? 1 : -1;
        const int32_t x = static_cast<int32_t>(o->pos[0] + sign * half * o->matrix.m[0][0] / 0x400000);
        const int32_t y = static_cast<int32_t>(o->pos[1] + sign * half * o->matrix.m[1][0] / 0x400000);
        effectAtWater(stock(PFX_BOATEXP_OILM), x, y, o);
        const int32_t up[3] = {x, y, o->pos[2] + (end == 0 ? 12 : 8) * kFixOne};
        effectAt(stock(PFX_GIANTEXP), up, o);
        if (end == 1) effectAt(stock(PFX_BOATEXP_SHOCKM), up, o);
    }
    requestNamedSound("EXPLO_VEHCL_LG", o->pos, o);
    o->vel[2] = 0;
    startHeel(o, 0.5f, 1, 35, 55, true);
}

void destroy_StartBridge(DCB* o, ThinkFn perStep, int32_t mode) {
    destroy_Generic(o, perStep, mode);
    ModelNode* model = wreckModel(o);
    if (!model) return;
    if (class_IsHost() && destroy_State.outputs.effectAtUserPoint)
        destroy_State.outputs.effectAtUserPoint(nullptr, o, model, "KZ", 0);
    // Goes through every "DEAD" point rather than stopping at four, ending at the first k the
    // lookup refuses. Each splash takes the point's x and y but the water's height.
    for (int k = 0;; ++k) {
        int32_t p[3];
        if (!dcb_GetNamedPoint(o, model, "DEAD", p, k)) break;
        EffectSpawn r{};
        r.name = "Effect_ShockWaterBrdg";
        r.owner = o;
        r.pos[0] = p[0], r.pos[1] = p[1], r.pos[2] = waterLevel();
        if (const ModelPoint* mp = model_GetPoint(model, k + 1)) {
            r.flags = 2;
            std::memcpy(r.dir, mp->dir, sizeof r.dir);
        }
        if (debris_State.outputs.spawn) debris_State.outputs.spawn(&r, nullptr);
    }
}

void destroy_WreckFall(DCB* o) {
    if (!o) return;
    std::memcpy(o->prev_pos, o->pos, sizeof o->pos);
    const int32_t water = waterLevel();
    // Under water the horizontal speed halves every step and the wreck sinks at a steady sixteenth
    // of a unit per step. Above water it gains 334 raw units of downward speed per step.
    if (o->pos[2] < water) {
        o->vel[0] /= 2;
        o->vel[1] /= 2;
        o->vel[2] = -kFixOne / 16;
    } else {
        o->vel[2] -= 334;
    }
    // The floor is looked up from one radius above the origin. The object itself is passed along,
    // and under receives what it would land on, if anything.
    int32_t probe[3] = {o->pos[0], o->pos[1], static_cast<int32_t>(int64_t{o->pos[2]} + o->radius)};
    DCB* under = nullptr;
    int64_t floor = world_GetFloorHeight(probe, o, &under, 0);
    if (ModelNode* model = wreckModel(o)) {
        float lo[3], hi[3];
        model_GetBounds(model, lo, hi);
        if (lo[2] < 0) floor += static_cast<int64_t>(lo[2] * kFixOne);
    }
    destroy_StartPointEffects(o);
    const int64_t next = int64_t{o->pos[2]} + o->vel[2];
    // True only in the step that crosses the surface, so there is a single splash, placed at water
    // level.
    if (o->pos[2] >= water && next < water) {
        const int32_t at[3] = {o->pos[0], o->pos[1], water};
        effectAt(stock(PFX_MEDSPLASH), at, o);
        requestNamedSound("IMP_DEBLRG_WATER", at, o);
    }
    // Tested before moving, so the wreck is set on the floor instead of passing through it. The
    // scorch mark is left out when another object is underneath, and the blast is the host's
    // alone.
    if (next <= floor) {
        destroy_StopWreck(o);
        o->pos[2] = static_cast<int32_t>(floor);
        if (!under && debris_State.outputs.scorch) debris_State.outputs.scorch(o->pos[0], o->pos[1], 7);
        requestNamedSound("IMP_VCL_DROP", o->pos, o);
        if (class_IsHost()) queueBlast(o->pos, o, 0.0f);
        return;
    }
    moveByVelocity(o);
    o->flags &= ~DCB_STATIC_MATRIX;
}

void destroy_SinkType5(DCB* o) {
    if (!o) return;
    savePrev(o);
    if (!wreckModel(o)) return;
    moveByVelocity(o);
    damp(o, 0.97f);
    dcb_RefreshMatrix(o);
    destroy_StartPointEffects(o);
    // Sinking waits until damping has brought both horizontal speeds to exactly zero. From then on
    // the downward speed grows by 10 raw units per step.
    if (drifting(o)) return;
    o->vel[2] -= 10;
    deadPointBubbles(o, PFX_TYPE5BUBS);
    // The result can be ignored, because destroy_StopWreck has already cleared think when it is
    // true.
    settleOrRemove(o, 10);
}

void destroy_SinkType6(DCB* o) {
    if (!o) return;
    savePrev(o);
    if (!wreckModel(o)) return;
    // Height before the move, which hullWentUnder compares with the height after it.
    const int32_t startZ = o->pos[2];
    moveByVelocity(o);
    damp(o, 0.995f);
    dcb_RefreshMatrix(o);
    destroy_StartPointEffects(o);
    if (drifting(o)) return;
    const int64_t depth = int64_t{waterLevel()} - groundUnder(o);
    // First phase: roll to the target without adding any sink speed. Once endHeel zeroes the
    // target, later steps take the other branch.
    if (o->spin[2] != 0) {
        if (once(o, kHeelSounds)) {
            periodic(o, "SHSM_WATERFLOW", 2, 3);
            periodic(o, "SHSM_CREAK", 5, 8);
            periodic(o, "SHSM_GURGLE", 3, 6);
        }
        if (heelStep(o)) endHeel(o);
    } else {
        if (once(o, kHeeledSounds)) {
            periodic(o, "SHSM_WATERFLOW", 2, 3);
            periodic(o, "SHSM_GURGLE", 2, 4);
            periodic(o, "SHSM_CRUSH", 3, 6);
            periodic(o, "SHSM_CREAK", 3, 6);
        }
        // In water of 10 units or less the hull does not stand on end; it just sinks until
        // settleOrRemove sets it on the ground.
        if (depth <= 10 * kFixOne) {
            o->vel[2] -= 10;
        } else if (o->pitch < kPitch90) {
            const int32_t grow = static_cast<int32_t>(0.75f * static_cast<float>(o->spin[0]));
            // Rolling goes on at three quarters of the heel rate, but only while the hull already
            // leans to the side the rate points to.
            if ((o->roll >= 0) == (o->spin[0] >= 0)) o->roll += grow;
            if (once(o, kHeelSound)) requestNamedSound("SHSM_HEEL", o->pos, o);
            o->pitch += o->spin[1];
            // The pitch rate grows every step, so the hull tips ever faster. With rate and pitch
            // starting at 0, pitch after n steps is 512 * n * (n - 1), which passes 22.5 degrees
            // at step 725 and reaches 90 at step 1449.
            o->spin[1] += 1024;
            if (o->pitch > kPitch22) {
                if (once(o, kPitchSounds)) {
                    // The old entries are removed first, so that the crush sound is not added
                    // twice with different timings.
                    removePeriodic(o, "SHSM_CRUSH");
                    removePeriodic(o, "SHSM_CREAK");
                    periodic(o, "SHSM_CRUSH", 2, 4);
                    periodic(o, "SHSM_WATERSUCK", 2, 4);
                }
                o->vel[2] -= 10;
            }
        } else {
            o->vel[2] -= 10;
        }
    }
    deadPointBubbles(o, PFX_TYPE6BUBS);
    if (hullWentUnder(o, startZ)) {
        requestNamedSound("SHSM_GONE", o->pos, o);
        o->player_index = 0;
        objsnd_RemoveAll(o);
    }
    if (depth > 10 * kFixOne && once(o, kHeelSound2)) requestNamedSound("SHSM_HEEL", o->pos, o);
    settleOrRemove(o, 10);
}

void destroy_SinkType7(DCB* o) {
    if (!o) return;
    savePrev(o);
    if (!wreckModel(o)) return;
    // Runs before the removal further down, so alarms added again after endHeel cleared their bit
    // are silenced in the same step once drifting is over.
    alarms(o);
    const int32_t startZ = o->pos[2];
    moveByVelocity(o);
    damp(o, 0.995f);
    dcb_RefreshMatrix(o);
    shipParts(o, 5.0f, false, true);
    if (drifting(o)) return;
    // The alarms and horn end when heeling is done, or when the origin is more than one unit under
    // water.
    if (o->spin[2] == 0 || int64_t{o->pos[2]} + kFixOne < waterLevel()) {
        removePeriodic(o, "SHIP_GNRLALARM");
        removePeriodic(o, "SHIP_FIREALARM");
        removePeriodic(o, "SHIP_HORN");
    }
    const int64_t depth = int64_t{waterLevel()} - groundUnder(o);
    if (o->spin[2] != 0) {
        if ((o->player_index & kAlarms) && once(o, kHorn)) periodic(o, "SHIP_HORN", 12, 18);
        if (once(o, kHeelSounds)) {
            periodic(o, "SHIP_WATERFLOW", 2, 3);
            periodic(o, "SHIP_CREAK", 5, 8);
            periodic(o, "SHIP_GURGLE", 3, 6);
        }
        // Unlike type 6, this hull already gains a little downward speed while it is still
        // heeling.
        o->vel[2] -= 1;
        if (heelStep(o)) endHeel(o);
    } else {
        if (once(o, kHeeledSounds)) {
            periodic(o, "SHIP_WATERFLOW", 2, 3);
            periodic(o, "SHIP_GURGLE", 2, 4);
            periodic(o, "SHIP_CRUSH", 3, 6);
            periodic(o, "SHIP_CREAK", 3, 6);
        }
        if (depth <= 20 * kFixOne) {
            o->vel[2] -= 5;
        } else {
            if (once(o, kHeelSound)) requestNamedSound("SHIP_HEEL", o->pos, o);
            if (o->pitch < kPitch90) {
                const int32_t grow = static_cast<int32_t>(0.75f * static_cast<float>(o->spin[0]));
                if ((o->roll >= 0) == (o->spin[0] >= 0)) o->roll += grow;
                if (once(o, kHeelSound2)) requestNamedSound("SHIP_HEEL", o->pos, o);
                o->pitch += o->spin[1];
                o->spin[1] += 1024;
            }
            if (o->pitch > kPitch22) {
                if (once(o, kPitchSounds)) {
                    removePeriodic(o, "SHIP_CRUSH");
                    removePeriodic(o, "SHIP_CREAK");
                    periodic(o, "SHIP_CRUSH", 2, 4);
                    periodic(o, "SHIP_WATERSUCK", 2, 4);
                }
                o->vel[2] -= 5;
                const int32_t t = world_State.tickCount;
                const bool early = t - o->death_tick < 62;
                // In the first 62 ticks after death these bubbles come on one tick in eight; later
                // they come on every tick for 32 ticks, then pause for 32.
                if (early ? (t & 7) == 7 : (t & 32) == 32)
                    effectAtWater(stock(PFX_BOATEXP_BUB2M), o->pos[0], o->pos[1], o);
                if ((t & 7) == 7) effectAtWater(stock(PFX_BOATEXP_BUBM), o->pos[0], o->pos[1], o);
            }
        }
    }
    if (hullWentUnder(o, startZ)) {
        requestNamedSound("SHIP_GONE", o->pos, o);
        o->player_index = 0;
        objsnd_RemoveAll(o);
    }
    const int64_t ground = groundUnder(o);
    // Shallow water stops the wreck as soon as its origin is below the ground. In deeper water it
    // must be buried by its whole radius before it is stopped, and the host then removes it.
    if (depth < 20 * kFixOne) {
        if (o->pos[2] < ground) {
            effectAtWater(stock(PFX_BOATEXP_LASTBUBM), o->pos[0], o->pos[1], o);
            destroy_StopWreck(o);
            o->player_index = 0;
        }
    } else if (int64_t{o->pos[2]} + o->radius < ground) {
        effectAtWater(stock(PFX_BOATEXP_LASTBUBM), o->pos[0], o->pos[1], o);
        destroy_StopWreck(o);
        if (class_IsHost()) events_Remove(o);
    }
}

// Drifts, heels to its target and then stops where it lies. No downward speed is added here, and
// destroy_StartType8 left vel[2] at zero, so the hull keeps its height.
void destroy_SinkType8(DCB* o) {
    if (!o) return;
    savePrev(o);
    if (!wreckModel(o)) return;
    alarms(o);
    moveByVelocity(o);
    damp(o, 0.995f);
    dcb_RefreshMatrix(o);
    shipParts(o, 3.0f, true, false);
    if (drifting(o)) return;
    if ((world_State.tickCount & 7) == 7) effectAtWater(stock(PFX_BOATEXP_BUBM), o->pos[0], o->pos[1], o);
    if (o->spin[2] != 0) {
        if ((o->player_index & kAlarms) && once(o, kHorn)) periodic(o, "SHIP_HORN", 12, 18);
        // Only the target is cleared, so the closing part below runs on the next step, once.
        if (heelStep(o)) o->spin[2] = 0;
        return;
    }
    effectAtWater(stock(PFX_BOATEXP_LASTBUBM), o->pos[0], o->pos[1], o);
    o->think = nullptr;
    o->think2 = nullptr;
    std::memcpy(o->prev_pos, o->pos, sizeof o->pos);
    objsnd_RemoveAll(o);
}

void dcb_Explode(DCB* owner, const PosRecord* at, int32_t count) {
    if (!at) return;
    if (count > 8) count = 8;
    const int32_t pos[3] = {at->x, at->y, at->z};
    debris_SpawnStock(PFX_AIREXP, pos, nullptr, nullptr);
    queueBlast(pos, owner, 0.0f);
    if (debris_State.outputs.playSet) {
        if (SndTrigSet* dirt = class_State.readers.ammoDirtSound(owner ? owner->ammo_kind : 0))
            debris_State.outputs.playSet(dirt, pos, owner);
    }
    world_MakeNoise(pos[0], pos[1], pos[2], 200 * kFixOne, 0, 0, 0, nullptr);
    // In a networked game no rounds are launched; the blast, sound and noise above still happen.
    if (server_IsNetworked() || count < 2 || !destroy_State.outputs.launchPreset) return;
    // Two passes of count / 2 rounds, so a count of 5 launches 4. The first pass draws a pitch
    // from 0 to just under 90 degrees, the second to just under 180.
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < count / 2; ++i) {
            PosRecord r = *at;
            r.yaw = static_cast<int32_t>(static_cast<uint32_t>(at->yaw) +
                                         static_cast<uint32_t>(particle_Random()) * 65536u);
            r.pitch = static_cast<int32_t>(static_cast<uint32_t>(particle_Random()) * (pass == 0 ? 32768u : 65536u));
            // Setting bit 256 keeps the drawn value at 256 or more, so the speed passed is never
            // below 5120.
            destroy_State.outputs.launchPreset(&r, owner, (particle_Random() | 256) * 20);
        }
}

void dcb_SprayDebris(DCB* owner, const PosRecord* at, int32_t count) {
    if (!at) return;
    const int32_t pos[3] = {at->x, at->y, at->z};
    debris_SpawnStock(PFX_DIRTEXP, pos, nullptr, nullptr);
    if (debris_State.outputs.playSet) {
        if (SndTrigSet* dirt = class_State.readers.ammoDirtSound(owner ? owner->ammo_kind : 0))
            debris_State.outputs.playSet(dirt, pos, owner);
    }
    world_MakeNoise(pos[0], pos[1], pos[2], 200 * kFixOne, 0, 0, 0, nullptr);
    if (!destroy_State.outputs.launchPreset) return;
    // At most 8 rounds, and none for a count of zero or less. The yaw is turned by up to just
    // under half a turn, and the pitch stays below 45 degrees.
    for (int32_t i = 0; i < count && i < 8; ++i) {
        PosRecord r = *at;
        r.yaw =
            static_cast<int32_t>(static_cast<uint32_t>(at->yaw) + static_cast<uint32_t>(particle_Random()) * 65536u);
        r.pitch = static_cast<int32_t>(static_cast<uint32_t>(particle_Random()) * 16384u);
        destroy_State.outputs.launchPreset(&r, owner, (particle_Random() | 256) * 30);
    }
}

void dcb_BreakPart(DCB* object, int32_t part, const int32_t hitPoint[3]) {
    // Parts are tested as bits of a 32-bit mask, so 32 and above are refused before the shift,
    // which would be undefined. Part 0 is refused too.
    if (!object || part <= 0 || part >= 32 || !object->def || !hitPoint) return;
    if (object->broken_parts & (1u << part)) return;
    requestNamedSound("GLASS_SMASH", hitPoint, object);
}
