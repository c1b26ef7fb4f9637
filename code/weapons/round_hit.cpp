// Hit handlers, penetration, damage, near misses and the area-effect queue with its zones.
#include "weapons/round_hit.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "character/player.h"
#include "engine/math.h"
#include "engine/wsnd.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "hud/hud.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "platform/bytes.h"
#include "render/glass.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "weapons/ammodef.h"
#include "weapons/round.h"
#include "weapons/round_grid.h"
#include "weapons/round_trace.h"
#include "weapons/weapondef.h"
#include "world/class_util.h"
#include "world/dcb.h"
#include "world/destroy.h"
#include "world/event_notes.h"
#include "world/events.h"
#include "world/game_info.h"
#include "world/itemdef.h"
#include "world/keylook.h"
#include "world/local_person.h"
#include "world/query.h"
#include "world/services.h"
#include "world/volume.h"

namespace {

// Bound once, at static initialisation, to the record round_GetHitInfo hands out. round_HitGround
// and round_ApplyHit overwrite it, so what it holds describes the latest recorded hit and nothing
// older.
HitRecord& g_hit = *round_GetHitInfo();
// Slots 0 to g_blastCount - 1 are the queue. The two queue functions append, round_ApplyBlasts
// works through them in order and then sets the count to zero. Old contents stay in the slots,
// which is why a slot is reset when it is taken.
BlastRecord g_blasts[kBlastQueueMax];
int32_t g_blastCount = 0;
// One shared record: each scratchAt call overwrites it, so the pointer it returns is good only
// until the next call.
DCB g_scratch{};

constexpr uint32_t kImpactFull = 0xC0000200u;  // sound, particle, noise 0x200
constexpr uint32_t kImpactQuiet = 0x200u;      // noise only
constexpr uint32_t kImpactNoNoise = 0xC0000000u;
constexpr uint32_t kImpactBlast = 0xC0000001u;
constexpr int32_t kOneShotDamage = 500;
constexpr int32_t kRestSpeed = 33;             // 1/256 units per tick
constexpr int32_t kWaterSplashAhead = 0x6000;  // 0.375
constexpr int32_t kRaise = 0x4000;             // 0.25
constexpr int32_t kBlastNoiseRadius = 20 << 16;
constexpr int32_t kKnifeBonus = 65536;
constexpr int32_t kOverrideUnits = 65536;

// Object flags touched here.
constexpr uint32_t kFlagDead = 0x4, kFlagShowDead = 0x8, kFlagVudavoKill = 0x100, kFlagReaction = 0x400;
constexpr uint32_t kFlagHeadShot = 0x8000, kFlagKnifeHit = 0x10000, kFlagSecondKill = 0x10000000;
constexpr uint32_t kExtNoFriendlyShield = 0x200;
constexpr uint32_t kAttribNoCTool = 0x20;
constexpr uint32_t kMpFriendlyFire = 0x200;

const AmmoDef* ammoOf(const Round* r) { return ammodef_Get(r->ammoIndex); }

bool isPersonDef(const DCB* o) { return o && o->def && o->def->category == ITEM_PERSON; }

// Membership is decided by address: the object must lie inside the people array and not be a
// player slot. Null gives false, so damage without a shooter takes the ordinary, non-AI figure.
bool isAiPerson(const DCB* o) {
    return o && dcb_Arrays.people && o >= dcb_Arrays.people && o < dcb_Arrays.people + DCB_PEOPLE &&
           !(o->flags & DCB_PLAYER_SLOT);
}

// The immunity word of an object: its spawn protection.
bool immune(const DCB* o) { return o->spawn_protection != 0; }
// The weapon id of the last hit an object took.
void takeWeaponId(DCB* o, uint16_t id) { o->round_word2 = static_cast<int16_t>(id); }

// An event may move, resize, free or make objects: a round pass's grids file them again.
void raiseEvent(DCB* o, int32_t event) {
    if (!o || !o->event) return;
    o->event(o, event, 0);
    // Must follow the event, because the filing reads the place and size the event left behind. An
    // object without an event returns earlier and is not filed again.
    round_GridPassTouched(o);
}

void impact(const AmmoDef* ammo, int32_t tag, const int32_t at[3], uint32_t flags, DCB* object, DCB* source,
            ModelNode* model = nullptr) {
    ImpactInfo info{};
    info.model = model;
    info.object = object;
    // The size comes from the destination, since `at` is a pointer here and its sizeof would be
    // that of a pointer.
    std::memcpy(info.position, at, sizeof info.position);
    info.flags = flags;
    info.source = source;
    ammodef_PlayImpact(ammo, tag, &info);
}

// The scratch record stands in for the round at an impact point.
DCB* scratchAt(const Round* r, const int32_t at[3], bool copy) {
    // A copy keeps the round's velocity, angles and other fields for the effect. Without it the
    // effect sees a blank record that has nothing but a position, as for water hits and near
    // misses.
    if (copy) g_scratch = r->obj;
    else g_scratch = DCB{};
    std::memcpy(g_scratch.pos, at, sizeof g_scratch.pos);
    return &g_scratch;
}

// Hands the round's own angles to the record, so a pie-slice test later measures from the flight's
// yaw. Going through round_QueueImpactBlast also marks the record as a round's blast, which
// decides the radius of kind 4.
void queueAt(const AmmoDef* ammo, const Round* r, const int32_t at[3], DCB* objectHit) {
    const PosRecord origin{at[0], at[1], at[2], r->obj.yaw, r->obj.pitch, r->obj.roll};
    round_QueueImpactBlast(ammo, &origin, r->shooter, objectHit, r->weaponId, 0, 0, 0);
}

int32_t killZoneDamage(const AmmoDef* ammo, const DCB* source) {
    return isAiPerson(source) ? ammo->killZoneAiDamage : ammo->killZoneDamage;
}

// Takes 16.16 components and gives a 16.16 square: 2 units (131072) gives 262144, which is 4.0.
// Shifting each square before adding keeps the sum well inside 64 bits; a component below 256 in
// size adds nothing.
int64_t speedSquared(const int32_t v[3]) {
    return (int64_t(v[0]) * v[0] >> 16) + (int64_t(v[1]) * v[1] >> 16) + (int64_t(v[2]) * v[2] >> 16);
}

// The differences are taken in double, so points at opposite ends of the 32-bit range do not
// overflow. The result is an angle that wraps at 2^32 for a full turn.
uint32_t bearingTo(const int32_t from[3], const int32_t to[3]) {
    return math_RadiansToAngle(std::atan2(double(to[1]) - from[1], double(to[0]) - from[0]));
}

bool outsideSlice(const BlastRecord* b, const int32_t target[3], int64_t slice) {
    // The unsigned subtraction wraps and the cast reads it as the shorter way round: bearing
    // 0x10000000 against facing 0xF0000000 gives 0x20000000, not nearly a full turn. The slice is
    // therefore a half angle to either side.
    const int32_t diff = static_cast<int32_t>(bearingTo(b->position, target) - static_cast<uint32_t>(b->angles[0]));
    return std::llabs(int64_t(diff)) > slice;
}

// A box test, edges included, that turns away far objects cheaply before a distance is worked out.
// It accepts the corners of the box, so callers that need a round shape test the distance as well.
bool withinAxes(const int32_t a[3], const int32_t b[3], int64_t reach) {
    for (int k = 0; k < 3; ++k)
        if (std::llabs(int64_t(a[k]) - b[k]) > reach) return false;
    return true;
}

int32_t fastDistance(const int32_t a[3], const int32_t b[3]) {
    int64_t d[3];
    // Two 32-bit positions can differ by nearly 2^32. The clamp keeps the casts below from turning
    // such a gap into a negative number.
    for (int k = 0; k < 3; ++k) d[k] = std::min<int64_t>(std::llabs(int64_t(a[k]) - b[k]), INT32_MAX);
    return math_FastDistance(static_cast<int32_t>(d[0]), static_cast<int32_t>(d[1]), static_cast<int32_t>(d[2]));
}

// Gives the side of the target that faces the centre, 0 to 3 in quarter turns from its yaw. The
// added eighth of a turn centres quadrant 0 on straight ahead: a relative bearing of 0x20000000
// still gives 0, 0x20000001 gives 1.
int32_t quadrant(const DCB* t, const int32_t centre[3]) {
    const uint32_t rel = bearingTo(t->pos, centre) - static_cast<uint32_t>(t->yaw);
    return static_cast<int32_t>((rel + 0x1FFFFFFFu) >> 30);
}

void raised(int32_t out[3], const int32_t p[3]) {
    out[0] = p[0];
    out[1] = p[1];
    out[2] = class_Sat(int64_t(p[2]) + kRaise);
}

// Lifts both ends by a quarter unit and asks for a clear line between them. Knife and medic zones
// use the plain sight query, the other blasts the blast query; the source is handed to both.
bool blastSight(DCB* a, const int32_t from[3], const BlastRecord* b, bool plainSight) {
    int32_t f[3], c[3];
    raised(f, from);
    raised(c, b->position);
    if (plainSight) return query_LineOfSight(a, b->source, f, c, 0, 0, nullptr) != 0;
    return query_BlastLineOfSight(a, b->source, f, c, 0) != 0;
}

void killNotice(DCB* source, DCB* target) { events_KillNotice(source, target); }

// Breaks every breakable sub-model (placement flag 0x2) whose box centre lies within the radius of
// the centre on every axis. A part's box is the six int32 words at byte 64 of its record (minimum
// and maximum of x, then y, then z, part space).
void breakPartsNear(DCB* t, const int32_t centre[3], int32_t radius) {
    ModelNode* model = (t->flags & kFlagShowDead) && t->model_dead ? t->model_dead : t->model;
    if (!model || !model->collision) return;
    ModelMatricesFn fn = model_GetMatricesFn(model);
    const FixMatrix* m = fn ? fn(model->collision, t, 0) : nullptr;
    if (!m) return;
    const CollisionModel* cm = model->collision;
    // The limit of 32 matches the bits of broken_parts, where part p owns bit p.
    for (int32_t p = 0; p < cm->partCount && p < 32; ++p) {
        if (!(m[p].m[3][0] & 0x2) || !cm->parts[p].raw) continue;
        const uint8_t* box = cm->parts[p].raw + 64;
        FixVec local{}, out{};
        // The bounds are added in 64 bits so that two large ones of the same sign cannot overflow.
        // This centre is in part space; the part's matrix then takes it to the world, where the
        // blast's centre lives.
        local.x = static_cast<int32_t>((int64_t(get_i32le(box)) + get_i32le(box + 4)) / 2);
        local.y = static_cast<int32_t>((int64_t(get_i32le(box + 8)) + get_i32le(box + 12)) / 2);
        local.z = static_cast<int32_t>((int64_t(get_i32le(box + 16)) + get_i32le(box + 20)) / 2);
        math_TransformFix(&m[p], &local, &out);
        int32_t world[3] = {out.x, out.y, out.z};
        if (!withinAxes(world, centre, radius)) continue;
        dcb_BreakPart(t, p, world);
        world_MakeNoise(world[0], world[1], world[2], kBlastNoiseRadius, 0, 0, 0, t);
        t->broken_parts |= 1u << p;
    }
}

}  // namespace

// The time flown is the initial age less what remains: 300 at the start with 290 left is 10, which
// arms a round whose armAge is 10. A round with no ammunition record counts as unarmed.
bool round_IsArmed(const Round* r) {
    const AmmoDef* ammo = ammoOf(r);
    return ammo && int64_t(r->initialAge) - r->remainingAge >= ammo->armAge;
}

// Zero means there is no passing through: round_Penetrate does nothing with it, and round_ApplyHit
// returns 1 for those materials unless it leaves early, which ends the round.
int32_t round_Resistance(int32_t material) {
    switch (material) {
    case kMaterialFlesh: return kResistFlesh;
    case kMaterialCloth: return kResistSoft;
    case kMaterialGlass: return kResistFlesh;
    case kMaterialFoliage: return kResistSoft;
    case kMaterialUnderwater: return kResistSoft;
    default: return 0;
    }
}

// Resets the whole record first, so the damage, part and object of an earlier hit do not linger; a
// caller that has those values must store them after this call. Position and velocity carry the
// angles and the spin in their last three places. The round is kept by pointer, not copied.
void round_RecordHit(Round* r, HitRecord* h) {
    *h = HitRecord{};
    std::memcpy(h->position, r->obj.pos, sizeof r->obj.pos);
    h->position[3] = r->obj.yaw;
    h->position[4] = r->obj.pitch;
    h->position[5] = r->obj.roll;
    std::memcpy(h->velocity, r->obj.vel, sizeof r->obj.vel);
    std::memcpy(h->velocity + 3, r->obj.spin, sizeof r->obj.spin);
    h->round = r;
    h->shooter = r->shooter;
    h->weaponId = r->weaponId;
}

void round_HitGround(Round* r, int32_t x, int32_t y, int32_t z) {
    const AmmoDef* ammo = ammoOf(r);
    const int32_t at[3] = {x, y, z};
    DCB* scratch = scratchAt(r, at, true);
    // The scratch round stands at the impact point, which may differ from where the round's indoor
    // state was last worked out, so this comes before the effect is played with it.
    world_UpdateIndoorState(scratch);
    if (ammo->killZoneType) {
        // A round with a kill zone that lands before it is armed vanishes without blast, effect,
        // scorch or bounce.
        if (!round_IsArmed(r)) {
            round_Remove(r);
            return;
        }
        queueAt(ammo, r, at, nullptr);
    }
    // The effect sits at the terrain's own height here; the z handed in is used for the blast and
    // the scratch record.
    const int32_t ground[3] = {x, y, trn_GetHeight(x, y)};
    impact(ammo, trn_GetSurfaceType(x, y) + 4, ground, kImpactFull, nullptr, scratch);
    if (ammo->scorchId) trn_AddScorch(x, y, ammo->scorchId);
    round_RecordHit(r, &g_hit);
    if (r->ammoFlags & kAmmoTGrenade) {
        // The speed before the bounce. The root of a 16.16 square comes out in 1/256 units per
        // tick, the scale of kRestSpeed, so 33 is about 0.13 units per tick.
        const int64_t before = static_cast<int64_t>(std::sqrt(double(std::max<int64_t>(0, speedSquared(r->obj.vel)))));
        for (int a = 0; a < 2; ++a) r->obj.vel[a] -= r->obj.vel[a] / 2;
        // 98304 is 1.5 in 16.16, and taking one and a half times the speed away leaves half of it
        // reversed: -200 becomes +100. The loop above halves the horizontal speed without turning
        // it.
        r->obj.vel[2] = class_Sat(int64_t(r->obj.vel[2]) - int64_t(r->obj.vel[2]) * 98304 / 65536);
        // A positive vertical speed after the flip means the round was coming down. Only a slow
        // one settles: its velocity is cleared, it is set on the terrain and marked as resting.
        // Otherwise it flies on with its remaining age untouched.
        if (before < kRestSpeed && r->obj.vel[2] > 0) {
            r->obj.vel[0] = r->obj.vel[1] = r->obj.vel[2] = 0;
            r->obj.pos[2] = trn_GetHeight(x, y);
            r->ammoFlags |= kRoundRest;
        }
        return;
    }
    r->remainingAge = 0;
    round_Remove(r);
}

void round_HitObject(Round* r, int32_t x, int32_t y, int32_t z, int32_t cls, RoundTrace* trace,
                     const int32_t* /*direction*/) {
    const AmmoDef* ammo = ammoOf(r);
    // An unarmed round is dropped before any damage or effect. round_HitPerson has no such test,
    // so there an unarmed round can still hurt.
    if (!round_IsArmed(r)) {
        round_Remove(r);
        return;
    }
    DCB* array = cls == 1 ? dcb_Arrays.decorations : dcb_Arrays.items;
    const int32_t count = cls == 1 ? dcb_Arrays.decorationCount : dcb_Arrays.itemCount;
    // An index outside the array's count leaves this null. The effects are then skipped,
    // round_ApplyHit returns 0, and the round goes on if it has age left.
    DCB* o = array && trace && trace->hitIndex >= 0 && trace->hitIndex < count ? &array[trace->hitIndex] : nullptr;
    const int32_t at[3] = {x, y, z};
    if (o && o->def) {
        // An object with an AI vehicle block keeps the velocity of the round that struck it last,
        // as it was before the surface slowed it.
        if (AIVehicleBlock* block = o->vehicle_ai) {
            std::memcpy(block->lastImpact, r->obj.vel, sizeof r->obj.vel);
            std::memcpy(block->lastImpact + 3, r->obj.spin, sizeof r->obj.spin);
        }
        const int32_t m = trace->hitMaterial;
        // A round stopped here still strikes: the effect and the damage follow.
        if (const int32_t resist = round_Resistance(m)) round_Penetrate(resist, r);
        if (m == kMaterialGlass && !(o->flags & kFlagShowDead) && o->def->category == ITEM_BUILDING) {
            dcb_BreakPart(o, trace->hitPart, at);
            // Shifting by a negative number or by 32 and more is undefined, and the mask has a bit
            // for parts 0 to 31 alone.
            if (trace->hitPart >= 0 && trace->hitPart < 32) o->broken_parts |= 1u << trace->hitPart;
        }
        // The effect's round sits one unit back along its flight, on the near side of the surface.
        int32_t back[3];
        // Dividing by the speed makes the step one unit long whatever the velocity: 131072 along x
        // gives 131072 * 65536 / 131072 = 65536. A round with no speed keeps its own position,
        // which also avoids a division by zero.
        const double speed = std::sqrt(double(r->obj.vel[0]) * r->obj.vel[0] + double(r->obj.vel[1]) * r->obj.vel[1] +
                                       double(r->obj.vel[2]) * r->obj.vel[2]);
        for (int a = 0; a < 3; ++a)
            back[a] =
                class_Sat(int64_t(r->obj.pos[a]) - (speed > 0 ? std::llround(r->obj.vel[a] * 65536.0 / speed) : 0));
        DCB* scratch = scratchAt(r, back, true);
        world_UpdateIndoorState(scratch);
        impact(ammo, m + 4, at, kImpactFull, o, scratch,
               (o->flags & kFlagShowDead) && o->model_dead ? o->model_dead : o->model);
        if (o == localperson_State.object) impact(ammo, kTagPlayer, at, kImpactFull, o, scratch);
    }
    // 1 means the material stops the round. A kill zone is queued in that case only, so a round
    // that goes through foliage or cloth does not set it off there.
    if (round_ApplyHit(r, o, trace) == 1) {
        r->remainingAge = 0;
        if (ammo->killZoneType) queueAt(ammo, r, at, o);
    }
    if (r->remainingAge <= 0) round_Remove(r);  // removing a removed round changes nothing
}

void round_HitPerson(Round* r, int32_t x, int32_t y, int32_t z, RoundTrace* trace) {
    const AmmoDef* ammo = ammoOf(r);
    DCB* p = dcb_Arrays.people && trace && trace->hitIndex >= 0 && trace->hitIndex < DCB_PEOPLE
                 ? &dcb_Arrays.people[trace->hitIndex]
                 : nullptr;
    if (!p) return;
    const int32_t at[3] = {x, y, z};
    if (r->remainingAge > 0 && !(r->ammoFlags & kAmmoIgnoreDmg))
        if (round_ApplyHit(r, p, trace) == 1) r->remainingAge = 0;
    // A round with a kill zone is not slowed here, since its blast is dealt with further down.
    // Others lose speed for the flesh they passed through and may be removed by it.
    if (!ammo->killZoneType) round_Penetrate(kResistFlesh, r);
    if (p == localperson_State.object) {
        const bool sameSide = r->shooter && r->shooter->side == localperson_State.object->side;
        impact(ammo, kTagPlayer, at, sameSide ? kImpactQuiet : kImpactFull, p, &r->obj);
    } else {
        // Hit points are read after round_ApplyHit has taken its share. For a maximum of 100, a
        // member of the local person's group left with 50 shows no flesh effect, and one left with
        // 49 does.
        const bool ownGroupHealthy = localperson_State.object && p->group == localperson_State.object->group &&
                                     p->def && int64_t(p->hit_points) * 2 >= dcb_GetMaxHitPoints(p);
        if (!ownGroupHealthy) impact(ammo, kTagFlesh, at, kImpactFull, p, &r->obj);
    }
    // Hosts alone queue the blast and end the round for it. With no blast damage for this kind of
    // shooter, the round carries on according to its remaining age.
    if (ammo->killZoneType && class_IsHost() && killZoneDamage(ammo, r->shooter) != 0) {
        queueAt(ammo, r, at, p);
        r->remainingAge = 0;
    }
    if (r->remainingAge <= 0) round_Remove(r);  // removing a removed round changes nothing
}

void round_HitWater(Round* r, int32_t x, int32_t y, int32_t z, const int32_t direction[3]) {
    const AmmoDef* ammo = ammoOf(r);
    const int32_t at[3] = {x, y, z};
    DCB* scratch = scratchAt(r, at, false);
    r->remainingAge = 0;
    uint32_t flags = kImpactFull;
    if (ammo->killZoneType) {
        // Compares two figures of the ammunition itself, not the time this round has flown, so
        // water sets off a round that has not yet reached its arming age. The noise is left out
        // for every kill-zone type, queued or not.
        if (ammo->maxAge > ammo->armAge) queueAt(ammo, r, at, nullptr);
        flags = kImpactNoNoise;
    }
    int32_t splash[3];
    // Moves the effect 0.375 units along the flight: a direction of 65536 on an axis adds 0x6000
    // there. The product is formed in 64 bits and the sum saturates.
    for (int a = 0; a < 3; ++a) splash[a] = class_Sat(at[a] + int64_t(kWaterSplashAhead) * direction[a] / 65536);
    r->ammoFlags |= kRoundWaterHit;
    impact(ammo, kTagWater, splash, flags, nullptr, scratch);
    round_Remove(r);
}

void round_Penetrate(int32_t resistance, Round* r) {
    if (resistance == 0) return;
    const int64_t v2 = speedSquared(r->obj.vel);
    const int64_t energy = int64_t(r->mass) * v2 / 65536;
    if (energy > resistance) {
        if (r->mass <= 0) return;
        const double left = double(energy - resistance) * 65536.0 / r->mass;  // 16.16 speed squared
        const double newSpeed = std::sqrt(left) * 256.0;
        const double oldSpeed = std::sqrt(double(v2)) * 256.0;
        if (oldSpeed <= 0) {
            round_Remove(r);
            return;
        }
        for (int a = 0; a < 3; ++a) r->obj.vel[a] = class_Sat(std::llround(r->obj.vel[a] * (newSpeed / oldSpeed)));
        // Rounding can bring a very slow round to a standstill, and it is then removed instead of
        // hanging in the air.
        if (r->obj.vel[0] == 0 && r->obj.vel[1] == 0 && r->obj.vel[2] == 0) round_Remove(r);
        return;
    }
    // The energy did not exceed the resistance. A grenade keeps its velocity and stays in the
    // world; other rounds end here.
    if (r->ammoFlags & kAmmoTGrenade) return;
    round_Remove(r);
}

// Works out the damage of one direct hit, takes the hit points on the host and raises the target's
// events. Returns 1 when the material stops the round, and 0 when the round may go on, when there
// is no target, or when friendly fire is turned away.
int32_t round_ApplyHit(Round* r, DCB* t, const RoundTrace* trace) {
    if (!t || !t->def) return 0;
    const AmmoDef* ammo = ammoOf(r);
    DCB* shooter = r->shooter;
    // 2. base damage
    int32_t d = 0;
    // On a client the damage stays 0, yet the steps below still run, so the hit is recorded and
    // its event raised there too. The one-shot rule applies to shooters that are not AI.
    if (!server_IsClient()) {
        if (isAiPerson(shooter)) d = ammo->impactAiDamage;
        else
            d = (server_IsNetworked() && server_IsHost() && server_GameInfo.oneshotonekill) ? kOneShotDamage
                                                                                            : ammo->impactDamage;
    }
    // 3. armour and immunity
    const int32_t armour = t->def->armor1;
    // Armour is a threshold, not a deduction: against armour 40 a hit of 39 does nothing and a hit
    // of 40 does all 40. An armour of -1 lets no round damage through.
    if ((t->flags & DCB_NO_HIT_POINTS) || armour == -1 || d < armour || immune(t)) d = 0;
    // 4. head shots
    const int32_t part = trace ? trace->hitPart : 0;
    if (t->def->category == ITEM_PERSON) {
        // People with this attribute use other part numbers and a factor of 6 instead of 3. The
        // armour test came first, on the unmultiplied damage, so a hit it stopped stays 0 here
        // while the flag is still set.
        if (t->def->attributes & ITEMATTR_LANDABLE) {
            if (part == 2 || part == 3 || part == 6 || part == 7) {
                d = class_Sat(int64_t(d) * 6);
                t->flags |= kFlagHeadShot;
            }
        } else if (part == 14) {
            d = class_Sat(int64_t(d) * 3);
            t->flags |= kFlagHeadShot;
        }
    }
    // 5.
    if (t->def->attributes & ITEMATTR_NODIE) d = std::min<int32_t>(d, std::max<int32_t>(0, t->hit_points - 1));
    // 6.-7. friendly fire
    bool exempt = false;
    // Objects whose definition matches either tracer of these two charges can be shot by their own
    // side. Index 0 or below from the lookup counts as not found.
    for (const char* name : {"satchel", "claymore"}) {
        const int32_t index = ammodef_FindByName(name);
        const AmmoDef* charge = index > 0 ? ammodef_Get(index) : nullptr;
        if (charge && (t->def_index == charge->friendlyTracer || t->def_index == charge->foeTracer)) exempt = true;
    }
    if (shooter && !exempt && t->side == shooter->side && (server_GameInfo.mpattrib & kMpFriendlyFire) &&
        t->person_ext && !(t->person_ext->flags & kExtNoFriendlyShield)) {
        // Returns before any note, record or event, so the target never learns of the hit, and 0
        // lets the round go on. Outside a network game the local person's own shots are not turned
        // away.
        if (server_IsNetworked() || shooter != localperson_State.object) return 0;
    }
    // 8. mission events
    if (class_IsHost() && shooter) {
        note_Between(NOTE_HIT, shooter->group, shooter->mission_id, t->group, t->mission_id);
    }
    // 9. lethal hit
    if (t->hit_points > 0 && d >= t->hit_points && !immune(t)) {
        if (!(t->flags & (kFlagDead | kFlagShowDead))) {
            const WeaponDef* w = r->weaponId ? wpn_FindDefByStatId(r->weaponId) : nullptr;
            if (w && (w->flags & kWpnVudavo)) t->flags |= kFlagVudavoKill;
            killNotice(shooter, t);
        }
        if (class_IsHost() && (t->flags & DCB_PLAYER_SLOT)) {
            // The count belongs to the round, so the flag marks a target that is at least the
            // second player this one round has hit lethally. Flag, weapon id and attacker are set
            // before the event runs.
            if (++r->lethalHits >= 2) t->flags |= kFlagSecondKill;
            takeWeaponId(t, r->weaponId);
            t->last_attacker = shooter;
            raiseEvent(t, 4);
        }
    }
    // 10.
    if (class_IsHost() && d != 0 && t->hit_points > 0) {
        t->hit_points = static_cast<int16_t>(std::max<int32_t>(INT16_MIN, t->hit_points - d));
        if (!(t->def->attributes & kAttribNoCTool)) t->last_attacker = shooter;
    }
    // 11.
    round_RecordHit(r, &g_hit);
    // These follow round_RecordHit, which clears them, and precede the event, so the target's
    // event function finds the finished record through round_GetHitInfo.
    g_hit.damage = d;
    g_hit.part = part;
    g_hit.object = t;
    raiseEvent(t, 1);
    if (t == localperson_State.object && !(t->flags & (kFlagDead | kFlagShowDead)) && d > 5)
        player_FlashDamage(&r->obj, r->obj.pos);
    // 12.
    const int32_t m = trace ? trace->hitMaterial : 0;
    // The materials that let a round through. Glass is not among them, so it stops the round even
    // though it has a resistance.
    return (m == kMaterialUnderwater || m == kMaterialCloth || m == kMaterialFoliage || m == kMaterialFlesh) ? 0 : 1;
}

void round_NearMiss(const RoundTrace* trace, Round* r) {
    const int32_t* l = trace ? round_ListenerPosition() : nullptr;
    if (!l) return;
    const AmmoDef* ammo = ammoOf(r);
    int64_t t = 0;
    // Projects the listener onto the flight line. The direction is 16.16, so after the division t
    // is the distance along the flight, also 16.16: a listener 3 units straight ahead gives
    // 196608.
    for (int a = 0; a < 3; ++a) t += (int64_t(l[a]) - trace->start[a]) * trace->direction[a];
    t /= 65536;
    // Leaves when the listener is behind the start or zipRadius or more ahead. This measures along
    // the flight; how far to the side the round passes is not tested here.
    if (t < 0 || t >= ammo->zipRadius) return;
    // Within the first unit, a round still ignoring its own shooter makes no near-miss sound.
    if (t < 65536 && trace->ignored[0] && trace->ignored[0] == r->shooter) return;
    int32_t at[3];
    for (int a = 0; a < 3; ++a) at[a] = class_Sat(trace->start[a] + t * trace->direction[a] / 65536);
    DCB* scratch = scratchAt(r, at, false);
    impact(ammo, kTagZip, at, kImpactNoNoise, nullptr, scratch);
    const DCB* me = localperson_State.object;
    if (r->shooter && !(ammo->flags & kAmmoSilenced) && (!me || r->shooter->side != me->side))
        hud_AddDamageIndicator(r->shooter, r->shooter->pos, 1);
    r->ammoFlags |= kRoundWhizzed;
    if (round_State.eventHook) {
        RoundEvent e{};
        e.kind = RoundEventKind::kNearMiss;
        e.roundId = r->id;
        std::memcpy(e.position, at, sizeof e.position);
        round_State.eventHook(&e);
    }
}

// ---- the area-effect queue

void round_QueueBlast(const AmmoDef* ammo, const int32_t point[3], DCB* source, int32_t weaponId,
                      float radiusOverride) {
    // A full queue drops the blast without telling the caller.
    if (g_blastCount >= kBlastQueueMax) return;
    BlastRecord& b = g_blasts[g_blastCount++];
    b = BlastRecord{};
    // The slot is already taken and stays blank in this case; round_ApplyBlasts passes over a
    // record without ammunition. A blast queued this way has no angles, and without the round mark
    // kind 4 takes its radius from the source object.
    if (!ammo || !point) return;
    std::memcpy(b.position, point, sizeof b.position);
    b.kind = ammo->killZoneType;
    b.ammo = ammo;
    b.source = source;
    b.weaponId = static_cast<uint16_t>(weaponId);
    b.radiusOverride = radiusOverride;
}

void round_QueueImpactBlast(const AmmoDef* ammo, const PosRecord* origin, DCB* source, DCB* objectHit, int32_t weaponId,
                            int32_t ox, int32_t oy, int32_t oz) {
    if (g_blastCount >= kBlastQueueMax) return;
    BlastRecord& b = g_blasts[g_blastCount++];
    b = BlastRecord{};
    if (!ammo || !origin) return;
    // The offsets are added along the world axes, not turned by the angles, and saturate instead
    // of wrapping.
    b.position[0] = class_Sat(int64_t(origin->x) + ox);
    b.position[1] = class_Sat(int64_t(origin->y) + oy);
    b.position[2] = class_Sat(int64_t(origin->z) + oz);
    b.angles[0] = origin->yaw;
    b.angles[1] = origin->pitch;
    b.angles[2] = origin->roll;
    b.kind = ammo->killZoneType;
    b.ammo = ammo;
    b.source = source;
    b.objectHit = objectHit;
    b.weaponId = static_cast<uint16_t>(weaponId);
    b.roundBlast = true;
}

// Queues a blast at every point of the model with the given name, ignoring case, and returns how
// many matched; matches are counted even if the queue is full. No source is passed, so ordinary
// damage applies and no side is spared.
int32_t round_EffectAtUserPoint(const AmmoDef* ammo, DCB* object, ModelNode* model, const char* point,
                                int32_t weaponId) {
    if (!object || !model || !point || !model->points || model->pointCount <= 0) return 0;
    // Objects with a static matrix keep the one they have. For others it is brought up to date
    // first, or the points would land where the object used to be.
    if (!(object->flags & DCB_STATIC_MATRIX)) dcb_RefreshMatrix(object);
    int32_t n = 0;
    for (int32_t i = 0; i < model->pointCount; ++i) {
        ModelPoint mp;
        std::memcpy(&mp, model->points + int64_t(i) * MODEL_POINT_SIZE, sizeof mp);
        // One byte longer than the stored name and zeroed, so a name that fills all 16 bytes still
        // ends properly.
        char name[17] = {};
        std::memcpy(name, mp.name, 16);
        if (strcasecmp(name, point) != 0) continue;
        const FixVec local{mp.pos[0], mp.pos[1], mp.pos[2]};
        FixVec out{};
        math_TransformFix(&object->matrix, &local, &out);
        const int32_t world[3] = {out.x, out.y, out.z};
        round_QueueBlast(ammo, world, nullptr, weaponId, 5.0f);
        ++n;
    }
    return n;
}

int32_t round_BlastCount() { return g_blastCount; }
const BlastRecord* round_GetBlast(int32_t index) {
    return index >= 0 && index < g_blastCount ? &g_blasts[index] : nullptr;
}
void round_ClearBlasts() { g_blastCount = 0; }

// Applies the queued blasts in order. Each gets a zone function and a radius from its kind, then
// people, items and decorations are filtered by distance, slice, side and sight before the zone
// function changes them.
void round_ApplyBlasts() {
    // A blast queued by a zone function lands at the end of the list and is applied in this pass.
    for (int32_t i = 0; i < g_blastCount; ++i) {
        // A copy, so that an event or zone function that clears or refills the queue cannot change
        // the record while it is being applied.
        const BlastRecord rec = g_blasts[i];
        const BlastRecord* b = &rec;
        const AmmoDef* ammo = b->ammo;
        if (!ammo) continue;
        // 1. zone and radius
        using ZoneFn = void (*)(DCB*, const BlastRecord*, int32_t, int32_t);
        ZoneFn zone = nullptr;
        int64_t r = 0;
        switch (b->kind) {
        case 1:
            zone = round_KnifeZone;
            r = ammo->killZoneMaxRadius + (charattr_HasFlagOf(b->source, kCharKnifeBonus) ? kKnifeBonus : 0);
            break;
        case 3:
            // Without the medic trait the zone stays null: the event hook is still told of the
            // blast, with a radius of 0, and no object is touched.
            if (charattr_HasFlagOf(b->source, kCharMedic)) {
                zone = round_MedicZone;
                r = ammo->killZoneMaxRadius;
            }
            break;
        case 4:
            zone = round_BlastZone;
            r = b->source && !b->roundBlast ? b->source->radius : ammo->killZoneMaxRadius;
            break;
        case 2:
        case 5:
        case 6:
        case 7:
            zone = round_BlastZone;
            r = ammo->killZoneMaxRadius;
            break;
        default: break;
        }
        // A non-zero override replaces the radius of whichever kind it is: 5.0 gives 327680, 5
        // units. The zone function still comes from the kind.
        if (b->radiusOverride != 0.0f) r = static_cast<int64_t>(double(b->radiusOverride) * kOverrideUnits);
        if (round_State.eventHook) {
            RoundEvent e{};
            e.kind = RoundEventKind::kBlast;
            e.blastKind = b->kind;
            e.damage = zone ? class_Sat(r) : 0;  // the radius
            std::memcpy(e.position, b->position, sizeof e.position);
            round_State.eventHook(&e);
        }
        if (!zone || r <= 0) continue;
        const int32_t radius = class_Sat(r);
        // 2. pie slice
        const int64_t slice = ammo->killZoneHalfSlice;
        // A knife is tested against its slice even when that is 0; other kinds treat 0 as all
        // directions.
        const bool sliceTest = b->kind == 1 || slice != 0;
        // 3. people
        if (!(ammo->flags & kAmmoNoOItems) && dcb_Arrays.people) {
            for (int32_t k = 0; k < dcb_Arrays.peopleCount && k < DCB_PEOPLE; ++k) {
                DCB* p = &dcb_Arrays.people[k];
                if (!p->def_index || (p->flags & DCB_HELD)) continue;
                // Reaches to twice the radius, further than the zone itself. With radius 5 and a
                // person of radius 0.5, someone up to 10.5 units away can be told of the attacker,
                // while the zone function is kept for those within 5.5.
                const int64_t reach = 2 * int64_t(radius) + p->radius;
                if (!withinAxes(p->pos, b->position, reach)) continue;
                const int32_t d = fastDistance(p->pos, b->position);
                if (d > reach) continue;
                // An immune person within reach skips these tests and the reactions below, gets
                // the weapon id and nothing more.
                if (!immune(p)) {
                    // In a network game a knife does not need to point at a person this close.
                    const bool knifeNear = b->kind == 1 && server_IsNetworked() && d <= ammo->killZoneMinRadius;
                    if (sliceTest && !knifeNear && outsideSlice(b, p->pos, slice)) continue;
                    // Kind 7 affects nobody but the person its source has as target; without a
                    // source or target it affects no one.
                    if (b->kind == 7 &&
                        (p == b->source || !b->source || !b->source->person_ext || b->source->person_ext->target != p))
                        continue;
                    if (b->kind == 1 && p == b->source) continue;
                    const int32_t dd = std::max<int32_t>(0, d - p->radius);
                    if (isPersonDef(p)) world_NoteAttacker(p, ammo, b->source);
                    if (dd > radius) continue;
                    if (server_IsNetworked() && (server_GameInfo.mpattrib & kMpFriendlyFire) && b->kind != 3 &&
                        b->source && p != b->source && p->side == b->source->side)
                        continue;
                    const bool plain = b->kind == 1 || b->kind == 3;
                    // Knife and medic zones need a clear line at any radius, other blasts only
                    // when their radius is above one unit.
                    if ((plain || radius > 65536) && !blastSight(p, p->pos, b, plain)) continue;
                }
                takeWeaponId(p, b->weaponId);
                if (!immune(p)) {
                    if (isPersonDef(p))
                        world_SecondaryReaction(p, ammo->secondaryAnim, ammo->killZonePhysics, b->position, b->source);
                    if (ammo->killZoneSound) wsnd_PlayFrom(ammo->killZoneSound, p->pos, p);
                    if (ammo->secondaryEffect > 0) {
                        // The person holds a single effect handle, so the running effect is
                        // stopped before the new one replaces it.
                        if (p->effect) pfx_Stop(p->effect);
                        EffectSpawn s{};
                        s.handle = ammo->secondaryEffect;
                        s.owner = p;
                        std::memcpy(s.pos, p->pos, sizeof s.pos);
                        s.flags = static_cast<uint32_t>(-0x8000);
                        p->effect = pfx_Spawn(&s, nullptr);
                    }
                    // Sound, reaction and effect above also happen on clients and for blasts
                    // without damage. From here on only the host continues, apart from the medic
                    // kind; a blast with no damage ends here unless it is the medic's.
                    if (class_IsHost()) {
                        if (killZoneDamage(ammo, b->source) == 0 && b->kind != 3) continue;
                    } else if (b->kind != 3) {
                        continue;
                    }
                }
                if ((p->flags & DCB_PLAYER_SLOT) && !(p->flags & kFlagDead)) {
                    if (p == localperson_State.object && !immune(p) && b->kind != 3)
                        player_FlashDamage(b->source, b->position);
                }
                if (!immune(p)) zone(p, b, std::max<int32_t>(0, d - p->radius), radius);
            }
        }
        // 4.
        if (b->kind == 1 || b->kind == 3) continue;
        // Items and decorations get no effects without damage, so a client or a blast with no
        // damage is finished here.
        if (server_IsClient() || killZoneDamage(ammo, b->source) == 0) continue;
        // 5. items
        if (!(ammo->flags & kAmmoNoMItems) && dcb_Arrays.items) {
            for (int32_t k = 0; k < dcb_Arrays.itemCount; ++k) {
                DCB* o = &dcb_Arrays.items[k];
                if (!o->def_index || (o->flags & (DCB_HELD | DCB_NO_HIT_POINTS))) continue;
                // Here the reach is the radius plus the object's own, without the doubled ring
                // that people have.
                const int64_t reach = int64_t(radius) + o->radius;
                if (!withinAxes(o->pos, b->position, reach) || fastDistance(o->pos, b->position) > reach) continue;
                if (radius > 65536 && !blastSight(o, o->pos, b, false)) continue;
                if (server_IsNetworked() && o->def && (o->def->attributes & ITEMATTR_SND) && b->source &&
                    o->side == b->source->side)
                    continue;
                if (sliceTest && outsideSlice(b, o->pos, slice)) continue;
                if (o->radius == 0) continue;
                takeWeaponId(o, b->weaponId);
                zone(o, b, std::max<int32_t>(0, fastDistance(o->pos, b->position) - o->radius), radius);
            }
        }
        // 6. decorations
        if (!(ammo->flags & kAmmoNoDItems) && dcb_Arrays.decorations) {
            for (int32_t k = 0; k < dcb_Arrays.decorationCount; ++k) {
                DCB* o = &dcb_Arrays.decorations[k];
                if (!o->def_index || (o->flags & DCB_HELD) || !o->model) continue;
                const int64_t reach = int64_t(radius) + o->radius;
                if (!withinAxes(o->pos, b->position, reach) || fastDistance(o->pos, b->position) > reach) continue;
                if (server_IsNetworked() && o->def && (o->def->attributes & ITEMATTR_SND) && b->source &&
                    o->side == b->source->side)
                    continue;
                if (sliceTest && outsideSlice(b, o->pos, slice)) continue;
                // The distance to the model's box: half sizes from the object's body box.
                int32_t box[3];
                for (int a = 0; a < 3; ++a) {
                    // body_box holds full sizes, so half of one is the extent from the middle. A
                    // box 4 units across whose middle is 3 units away leaves a gap of 3 - 2 = 1; a
                    // centre inside the box leaves 0. The box is taken along the world axes, and
                    // -1 marks an axis whose gap exceeds the radius.
                    const int64_t half = std::llabs(int64_t(o->body_box[a])) / 2;
                    box[a] = class_Sat(std::max<int64_t>(0, std::llabs(int64_t(b->position[a]) - o->pos[a]) - half));
                    if (box[a] > radius) box[a] = -1;
                }
                if (box[0] < 0 || box[1] < 0 || box[2] < 0) continue;
                const int32_t boxDistance = math_FastDistance(box[0], box[1], box[2]);
                if (boxDistance > radius) continue;
                if (radius > 65536 && !blastSight(o, o->pos, b, false)) continue;
                for (const char* glass : {"GLASS1", "GLASS2", "GLASS3", "GLASS4"})
                    render_BreakGlass(o, b->position, ammo->killZoneMaxRadius, glass);
                takeWeaponId(o, b->weaponId);
                zone(o, b, boxDistance, radius);
            }
        }
    }
    // Reset after the loop, so blasts queued during it are applied before the queue empties.
    g_blastCount = 0;
}

// Takes blast damage from one object, where d is the distance from its edge or box and r the
// blast's radius. People get a reaction animation, other objects also lose sub-models.
void round_BlastZone(DCB* t, const BlastRecord* b, int32_t d, int32_t r) {
    if (!t || !b || !b->ammo) return;
    const AmmoDef* ammo = b->ammo;
    const ItemDef* def = t->def;
    // 1.
    if ((t->flags & kFlagDead) || server_IsClient()) return;
    if (def && def->category == ITEM_BUILDING && server_IsNetworked() && !server_GameInfo.destroybuild) return;
    if (def && b->source && t->side == b->source->side && (def->attributes & ITEMATTR_SND)) return;
    if (t->flags & DCB_NO_HIT_POINTS) return;
    // 2.
    takeWeaponId(t, b->weaponId);
    int64_t damage = killZoneDamage(ammo, b->source);
    if (d > r || !t->model) return;
    // 3. fall-off
    const int64_t lo = ammo->killZoneMinRadius;
    // Full damage up to the inner radius, then a straight line down to 0 at r. With lo 2, r 6, d 4
    // and damage 100, half the way is gone and 50 is left. The test of r against lo prevents a
    // division by zero.
    if (d > lo && r != lo) damage = damage * (65536 - (int64_t(d) - lo) * 65536 / (int64_t(r) - lo)) / 65536;
    // 4.
    if (def && (def->armor2 == -1 || damage < def->armor2)) damage = 0;
    if (immune(t)) damage = 0;
    if (def && (def->attributes & ITEMATTR_NODIE)) damage = std::min<int64_t>(damage, std::max(0, t->hit_points - 1));
    damage = std::max<int64_t>(damage, 0);
    if (def && def->category == ITEM_PERSON) {
        // 5.
        const int32_t q = quadrant(t, b->position);
        int32_t variant = 2;
        // Between 4 and 8 units the alternative animation is taken when the low 16 random bits are
        // under 0x4000, 16384 of 65536 values.
        if (b->kind == 7) variant = 4;
        else if (d >= (4 << 16) && d < (8 << 16)) variant = (math_Rand3() & 0xFFFF) < 0x4000 ? 3 : 2;
        const int32_t anim = dcb_GetWeaponAnim(t, 1, q, variant);
        if (damage > 0 && !(t->flags & (kFlagDead | kFlagShowDead)) && t->hit_points > 0) {
            const int32_t before = t->hit_points;
            // Hit points, attacker, animation and flag are set before the event, so its function
            // sees the outcome of the blast. Here hit points stop at 0.
            t->hit_points = static_cast<int16_t>(std::max<int64_t>(0, t->hit_points - damage));
            t->last_attacker = b->source;
            t->action_state = static_cast<int16_t>(anim);
            t->flags |= kFlagReaction;
            raiseEvent(t, 2);
            if (t == localperson_State.object && b->kind != 3) player_FlashDamage(b->source, b->position);
            // The hit points are read again because the event may have changed them; the kill is
            // reported only if they are still exactly 0.
            if (before > 0 && t->hit_points == 0) {
                t->last_attacker = b->source;
                killNotice(b->source, t);
            }
        }
        impact(ammo, kTagFlesh, b->position, kImpactBlast, t, b->source);
        return;
    }
    // 6.
    breakPartsNear(t, b->position, r);
    if (!(t->flags & (kFlagDead | kFlagShowDead)) && t->hit_points > 0) {
        const int32_t before = t->hit_points;
        t->last_attacker = b->source;
        t->hit_points = static_cast<int16_t>(std::max<int64_t>(0, t->hit_points - damage));
        // Raised even when the damage came to 0, unlike for people, whose event needs some damage.
        raiseEvent(t, 2);
        if (before > 0 && t->hit_points == 0) killNotice(b->source, t);
    }
}

// Distance and radius play no part: whoever round_ApplyBlasts lets through takes the full knife
// damage.
void round_KnifeZone(DCB* t, const BlastRecord* b, int32_t, int32_t) {
    if (!t || !b || !b->ammo || !isPersonDef(t)) return;
    if ((t->flags & (kFlagDead | kFlagShowDead | DCB_NO_HIT_POINTS)) || t == b->source || t->hit_points == 0) return;
    t->last_attacker = b->source;
    const int32_t damage = server_IsClient() ? 0 : killZoneDamage(b->ammo, b->source);
    const int32_t before = t->hit_points;
    t->hit_points = static_cast<int16_t>(std::clamp<int32_t>(t->hit_points - damage, INT16_MIN, INT16_MAX));
    t->action_state = static_cast<int16_t>(dcb_GetWeaponAnim(t, 2, quadrant(t, b->position), 1));
    t->flags |= kFlagKnifeHit | kFlagReaction;
    raiseEvent(t, 3);
    // Knife damage may push the hit points below zero, so the test is at or under 0, not equal to
    // 0 as for a blast.
    if (before > 0 && t->hit_points <= 0) killNotice(b->source, t);
}

// Helps people of the medic's own side, never the medic himself, and only while the medic lives.
// The living are healed if below their maximum; the dead are revived only while revive_word is 0.
// The host alone does either.
void round_MedicZone(DCB* t, const BlastRecord* b, int32_t, int32_t) {
    DCB* medic = b ? b->source : nullptr;
    if (!t || !medic || !isPersonDef(t) || t == medic || t->side != medic->side || (medic->flags & kFlagDead)) return;
    if (!class_IsHost()) return;
    if (!(t->flags & kFlagDead)) {
        if (t->hit_points < dcb_GetMaxHitPoints(t)) events_MedicHeal(t, medic);
    } else if (t->revive_word == 0) {
        events_MedicRevive(t, medic);
    }
}

// Finds the surface normal, returns it in n as 16.16 and turns and slows the mover's velocity to
// match. Without a mover n stays zero.
void round_Reflect(int32_t n[3], DCB* mover, const RoundTrace* trace, DCB* objectHit) {
    n[0] = n[1] = n[2] = 0;
    if (!mover) return;
    double v[3] = {double(mover->vel[0]), double(mover->vel[1]), double(mover->vel[2])};
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    double nn[3] = {0, 0, 0};
    if (len > 0)
        for (int a = 0; a < 3; ++a) nn[a] = -v[a] / len;
    // Until a polygon's normal is found, the surface counts as facing straight against the flight.
    // Any missing model, matrix or index out of range keeps that fallback.
    if (objectHit && trace) {
        ModelNode* model =
            (objectHit->flags & kFlagShowDead) && objectHit->model_dead ? objectHit->model_dead : objectHit->model;
        const CollisionModel* cm = model ? model->collision : nullptr;
        ModelMatricesFn fn = cm ? model_GetMatricesFn(model) : nullptr;
        const FixMatrix* mats = fn ? fn(model->collision, objectHit, 0) : nullptr;
        if (cm && mats && trace->hitPart >= 0 && trace->hitPart < cm->partCount) {
            const CollisionPart& part = cm->parts[trace->hitPart];
            if (trace->hitPolygon >= 0 && trace->hitPolygon < part.polygonCount) {
                // Polygon records are 44 bytes with the index of their normal at byte 6. Normals
                // are 8 bytes, three 16-bit parts that times 4 give 16.16, so 16384 is 1.0. They
                // are rotated only, since a direction must not pick up the part's position.
                const uint8_t* poly = part.polygons + 44 * int64_t(trace->hitPolygon);
                const int32_t normal = get_i16le(poly + 6);
                if (normal >= 0 && normal < part.normalCount) {
                    const uint8_t* nr = part.normals + 8 * int64_t(normal);
                    const FixVec local{get_i16le(nr) * 4, get_i16le(nr + 2) * 4, get_i16le(nr + 4) * 4};
                    FixVec world{};
                    math_RotateFix(&mats[trace->hitPart], &local, &world);
                    nn[0] = world.x / 65536.0;
                    nn[1] = world.y / 65536.0;
                    nn[2] = world.z / 65536.0;
                }
            }
        }
    }
    if (len > 0) {
        // The cosine between flight and normal: -1 is head on, 0 a grazing pass.
        const double e = (nn[0] * v[0] + nn[1] * v[1] + nn[2] * v[2]) / len;
        // Only horizontal speed feeds the bounce, at 0.35 of it, so a mover falling straight down
        // stops dead.
        const double s = 0.35 * std::sqrt(v[0] * v[0] + v[1] * v[1]);
        double u[3];
        for (int a = 0; a < 3; ++a) {
            u[a] = v[a] / len;
            // Drops the part of the direction along the normal, then pushes off more the flatter
            // the hit. Flight (0.6, 0, -0.8) on a normal (0, 0, 1) has e = -0.8 and becomes (0.6,
            // 0, 0.2); a head-on hit becomes zero.
            u[a] -= e * nn[a];
            u[a] += (1.0 - std::fabs(e)) * nn[a];
            mover->vel[a] = class_Sat(std::llround(u[a] * s));
        }
    }
    for (int a = 0; a < 3; ++a) n[a] = class_Sat(std::llround(nn[a] * 65536.0));
}
