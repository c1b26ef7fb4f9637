/*
 * Fires a line of shots from a squib towards a marker. The spawn resolves weapon, ammunition and
 * spread; event 4 finds the marker, plans the volley and puts a copy of the squib among the items;
 * the copy's think fires the shots, deletes itself and may set off the next object. The plan lives
 * in the class-state bytes and is handled as a local copy, so changes are lost unless
 * squib_SetState writes them back.
 */
#include "world/squib.h"
#include "world/class_register.h"

#include <cmath>
#include <cstring>

#include "engine/math.h"
#include "engine/wsnd.h"
#include "mission/kill.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "weapons/weapondef.h"
#include "world/action.h"
#include "world/ammo_def.h"
#include "world/dcb.h"
#include "world/debris.h"
#include "world/events.h"
#include "world/itemdef.h"
#include "world/query.h"
#include "world/tick.h"
#include "world/world_state.h"

// squib_SetState copies the whole struct into raw, so a larger struct would overwrite whatever
// follows it.
static_assert(sizeof(SquibState) <= sizeof(DcbClassState::raw), "a squib's state fits its class-state bytes");

namespace {

constexpr int32_t kSegment = 100 * kFixOne;
constexpr int32_t kNeverDecide = 0x7FFFFFF;

int32_t turnAngle(const FixMatrix& m, const int32_t in[3], int32_t out[3]) {
    // The input is copied before the output is written, which lets turnByAngles pass the same
    // array for both.
    const FixVec v{in[0], in[1], in[2]};
    FixVec r{};
    math_RotateFix(&m, &v, &r);
    out[0] = r.x, out[1] = r.y, out[2] = r.z;
    return 0;
}

// Turns a vector by a pitch (about y) and then a yaw (about z), both binary angles.
void turnByAngles(int32_t v[3], uint32_t pitch, uint32_t yaw) {
    int32_t s = 0, c = 0;
    FixMatrix m;
    math_SinCos(pitch, &s, &c);
    math_AxisRotationFix(&m, 1, c, s);
    turnAngle(m, v, v);
    math_SinCos(yaw, &s, &c);
    math_AxisRotationFix(&m, 2, c, s);
    turnAngle(m, v, v);
}

void playSquibSound(SndTrigSet* set, const int32_t pos[3], const DCB* source) {
    if (set && debris_State.outputs.playSet) debris_State.outputs.playSet(set, pos, source);
}

// A weapon takes precedence even when it has no fire action: the shot is then silent and does not
// fall back to the ammunition's launch sound.
SndTrigSet* fireSound(const SquibState& s, const AmmoDef* ammo) {
    if (s.weapon) {
        const ActionDef* fire = s.weapon->actions[kStateFire];
        return fire ? fire->startSound : nullptr;
    }
    return ammo ? ammo->launchSound : nullptr;
}

// The nearest of terrain, water, people, decorations and items along the segment: the hit point,
// the impact index (-1 none) and the person hit, if any.
int32_t nearestHit(SegmentQuery* q, int32_t hit[3], DCB** person, DCB* self) {
    // Each stage replaces the result when it finds something nearer, so hit, index and person
    // describe the same hit at the end.
    int32_t index = -1;
    int64_t best = INT64_MAX;
    TrnPoint a{q->start[0], q->start[1], q->start[2]}, b{q->end[0], q->end[1], q->end[2]}, at{};
    if (trn_LineOfSight(&a, &b, &at) == 0) {
        best = std::llround(std::hypot(double(at.x) - a.x, std::hypot(double(at.y) - a.y, double(at.z) - a.z)));
        hit[0] = at.x, hit[1] = at.y, hit[2] = at.z;
        // Terrain indices start at 4: surface type 2 gives 6.
        index = trn_GetSurfaceType(at.x, at.y) + 4;
    }
    SegmentQuery w = *q;
    if (query_SegmentVsWater(&w) == 0 && w.hitDistance < best) {
        best = w.hitDistance;
        for (int i = 0; i < 3; ++i)
            hit[i] = static_cast<int32_t>(q->start[i] + int64_t{q->direction[i]} * best / kFixOne);
        index = 11;
    }
    struct Pass {
        DCB* array;
        int32_t count;
        bool people;
    } passes[3] = {{dcb_Arrays.people, dcb_Arrays.peopleCount, true},
                   {dcb_Arrays.decorations, dcb_Arrays.decorationCount, false},
                   {dcb_Arrays.items, dcb_Arrays.itemCount, false}};
    for (const Pass& p : passes) {
        if (!p.array || p.count <= 0) continue;
        // Every pass starts from a fresh copy of the query, so results of an earlier sweep cannot
        // leak into the next. The squib itself is ignored.
        SegmentQuery s = *q;
        s.ignored[0] = self;
        if (query_SweepObjects(p.array, p.count, &s, 1) != 0 || !s.hitFlag) continue;
        const int64_t d = s.hitDistance;
        // A person wins a tie with terrain or water at the same distance, while decorations and
        // items must be strictly nearer. A nearer object also clears a person found before.
        if (p.people ? d <= best : d < best) {
            best = d;
            std::memcpy(hit, s.end, 3 * sizeof(int32_t));
            index = 4;
            *person = p.people ? &p.array[s.hitIndex] : nullptr;
        }
    }
    return index;
}

}  // namespace

SquibState squib_GetState(const DCB* object) {
    SquibState s{};
    if (object) std::memcpy(&s, object->class_state.raw, sizeof s);
    return s;
}

void squib_SetState(DCB* object, const SquibState& state) {
    if (object) std::memcpy(object->class_state.raw, &state, sizeof state);
}

void class_squib_spawn(DCB* o) {
    if (!o) return;
    SquibState s{};
    const ItemDef* def = o->def;
    if (def && def->primary_weapon[0]) {
        o->weapon_index = class_State.readers.weaponIndexByName(def->primary_weapon);
        if (const WeaponDef* w = class_State.readers.weaponGet(o->weapon_index)) {
            // For a squib, action_state holds the ammunition index, which the think later passes
            // to ammoGet.
            o->action_state = static_cast<int16_t>(w->roundType);
            o->ammo_kind = w->roundType;
        }
    }
    if (def) s.spread = def->kind.squib.error;
    squib_SetState(o, s);
}

int32_t class_squib_event(DCB* o, int32_t event, int32_t) {
    if (!o) return 0;
    o->class_state.decide_steps = kNeverDecide;
    if (event != 4 || !o->def) return 0;
    SquibState s = squib_GetState(o);
    // Stored as 0 before the early returns below, so a squib without a goal or marker has no
    // follow-up left in its state.
    s.nextSerial = 0;
    if (server_IsNetworked() && server_IsHost()) events_Destroyed(o, 0);
    squib_SetState(o, s);
    if (o->goal_id == 0) return 0;
    DCB* target = nullptr;
    for (int32_t i = 0; dcb_Arrays.markers && i < dcb_Arrays.markerCount && !target; ++i)
        if (dcb_Arrays.markers[i].def_index && dcb_Arrays.markers[i].mission_id == o->goal_id)
            target = &dcb_Arrays.markers[i];
    if (!target) return 0;
    // A marker whose definition names a second ammunition is itself set off next; otherwise its
    // goal_id is passed on.
    s.nextSerial = target->def && target->def->ammo[1][0] ? target->mission_id : target->goal_id;
    int64_t d[3];
    for (int a = 0; a < 3; ++a) d[a] = int64_t{target->pos[a]} - o->pos[a];
    const int32_t c =
        math_FastDistance(static_cast<int32_t>(d[0]), static_cast<int32_t>(d[1]), static_cast<int32_t>(d[2]));
    const int32_t spacing = o->def->kind.squib.distance;
    // A spacing of 0 or less (or a target nearer than it) gives one shot at the squib.
    if (spacing <= 0 || c < spacing) {
        std::memset(s.step, 0, sizeof s.step);
        s.shotsLeft = 1;
    } else {
        // The step is stretched so the shots divide the whole distance. A distance of 7 units with
        // spacing 2 gives 3 shots stepping 7/3 units, at 0, 2.33 and 4.67, so the last one lands
        // short of the marker.
        s.shotsLeft = c / spacing;
        for (int a = 0; a < 3; ++a) s.step[a] = static_cast<int32_t>(d[a] / s.shotsLeft);
    }
    s.lastTick = world_State.tickCount;
    s.interval = o->def->kind.squib.rate;
    std::memcpy(s.origin, o->pos, sizeof s.origin);
    // With squib and marker at the same point there is no direction, and the division below would
    // be by zero, so a fixed aim along y is used.
    if (c == 0) {
        s.aim[0] = 0, s.aim[1] = kFixOne, s.aim[2] = 0;
    } else {
        for (int a = 0; a < 3; ++a) s.aim[a] = static_cast<int32_t>(d[a] * kFixOne / c);
        const double heading = std::atan2(double(s.aim[1]), double(s.aim[0]));
        uint32_t angle = static_cast<uint32_t>(static_cast<int64_t>(heading * 683565275.5764316));
        if (s.aim[0] <= 0) angle += 0x7FFFFF80u;
        const uint32_t g = s.aim[0] > 0 ? 0xC0000040u : 0x3FFFFFC0u;
        turnByAngles(s.aim, g, 0u - angle - static_cast<uint32_t>(o->yaw));
    }
    // The place the shots are heard from: the midpoint between squib and marker, moved back
    // against the aim by twice their distance. The rays start at origin instead.
    for (int a = 0; a < 3; ++a)
        s.shooter[a] =
            static_cast<int32_t>((int64_t{o->pos[a]} + target->pos[a]) / 2 - 2 * int64_t{c} * s.aim[a] / kFixOne);
    if (o->def->ammo[1][0]) o->action_state = static_cast<int16_t>(class_State.readers.ammoFindByName(o->def->ammo[1]));
    s.weapon = o->weapon_index ? class_State.readers.weaponGet(o->weapon_index) : nullptr;
    // Must come before dcb_CopyToItems, so that the copy carries the finished plan.
    squib_SetState(o, s);
    if (o->action_state == 0 || !o->def->ammo[1][0]) return 0;
    DCB* copy = dcb_CopyToItems(o);
    // The think ignores an object whose death_tick is 0, so at tick 0 the value 1 is written
    // instead.
    if (copy) copy->death_tick = world_State.tickCount > 0 ? world_State.tickCount : 1;
    return 0;
}

void class_squib_think(DCB* o) {
    if (!o || !o->death_tick) return;
    SquibState s = squib_GetState(o);
    const AmmoDef* ammo = class_State.readers.ammoGet(o->action_state);
    const int32_t interval = s.interval > 0 ? s.interval : 1;  // a rate above 62 a second fires every step
    int64_t e = int64_t{world_State.tickCount} - s.lastTick;
    // Catches up on missed time: with interval 3 and 7 ticks elapsed, two shots are fired and 1
    // tick is left over.
    while (e != 0 && e >= interval) {
        int32_t dy = 0, dp = 0;
        round_RandomSpread(&dy, &dp, s.spread);
        int32_t dir[3] = {s.aim[0], s.aim[1], s.aim[2]};
        // The spread turns a copy of the aim, so deviations do not add up from shot to shot.
        if (dy || dp) turnByAngles(dir, static_cast<uint32_t>(dp), static_cast<uint32_t>(dy));
        int32_t end[3];
        // The product needs 64 bits: 100 units times a full-length direction is about 4.3 x 10^11
        // before the division.
        for (int a = 0; a < 3; ++a) end[a] = static_cast<int32_t>(s.origin[a] + int64_t{dir[a]} * kSegment / kFixOne);
        SegmentQuery q{};
        if (query_InitSegment(&q, s.origin, end, 0) == 0) {
            int32_t hit[3] = {};
            DCB* person = nullptr;
            const int32_t index = nearestHit(&q, hit, &person, o);
            if (person && ammo) {
                // The firing copy is the round: its ammunition kind and itself as the shooter.
                Round shot{};
                shot.obj = *o;
                shot.ammoIndex = o->action_state;
                shot.shooter = o;
                round_ApplyHit(&shot, person, nullptr);
                // The hit record must not keep this stack record once the hit is applied.
                if (HitRecord* hit = round_GetHitInfo(); hit && hit->round == &shot) hit->round = nullptr;
            }
            if (index >= 0 && ammo) {
                const AmmoEffect* fx = class_State.readers.ammoImpactEffect(ammo, index);
                if (fx && fx->particle && debris_State.outputs.spawn) {
                    EffectSpawn r{};
                    r.flags = 2;
                    r.handle = fx->particle;
                    std::memcpy(r.pos, hit, sizeof r.pos);
                    std::memcpy(r.dir, dir, sizeof r.dir);
                    debris_State.outputs.spawn(&r, nullptr);
                }
                if (fx) playSquibSound(fx->sound, hit, o);
            }
        }
        // The origin moves on even when a shot hit nothing, which keeps the line evenly spaced.
        for (int a = 0; a < 3; ++a) s.origin[a] += s.step[a];
        const int32_t before = s.shotsLeft--;
        e -= interval;
        if (before > 0) playSquibSound(fireSound(s, ammo), s.shooter, o);
        if (s.shotsLeft <= 0) {
            const int32_t next = s.nextSerial;
            const WeaponDef* weapon = s.weapon;
            const int32_t shooter[3] = {s.shooter[0], s.shooter[1], s.shooter[2]};
            dcb_Delete(o);  // the copy is gone: nothing more is written into its slot
            // The end-of-fire sound is played only when nothing follows in the chain. It gets a
            // null source because the squib has just been deleted.
            if (next) mission_KillBySerial(next);
            else if (weapon) playSquibSound(weapon->trailOffSound, shooter, nullptr);
            return;
        }
    }
    // Moves the reference tick back by the unused remainder, so the firing rate does not drift.
    s.lastTick = static_cast<int32_t>(int64_t{world_State.tickCount} - e);
    squib_SetState(o, s);
    if (s.weapon && s.weapon->fireLoopSound && wsnd_IsEnabled())
        wsnd_AddLoopEmitter(o, s.weapon->fireLoopSound, s.shooter, 10, 10, 0x10000, 0xFFFF, nullptr);
}
