// Satchel charges and claymores: their fall and settling, the placement of a resting charge as an
// item, message 0x56 on both sides, the two explosions and the owner's removal and detonator.
//
// Message 0x56, a placed charge at rest (server to clients, 32 bytes, little-endian):
//   0  u16  definition index of the new item (the receiver does not use it)
//   2  u16  owner: 1-based object index of the placer (0 none)
//   4  u16  the ammunition's friendly tracer item
//   6  u16  the ammunition's foe tracer item
//   8  u16  1-based object index of the new item
//  10  u16  1-based object index of its parent, 0 none
//  12  s32  x, y, z
//  24  u16  heading, pitch, roll as high halves
//  30  u16  0
//
// A charge's own words (the object's class-state area, copied with the record into the item):
//   word 0  placement mark;  word 1  weapon id;  reference 32  the placer.
// The placed item's ammunition index is its ammunition-kind word; its decision countdown starts at
// the round's remaining age, so a countdown below 0 means armed.
#include "weapons/ord_charge.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/bytes.h"
#include "engine/util.h"
#include "net/netmode.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "weapons/ammodef.h"
#include "weapons/ord.h"
#include "weapons/ord_util.h"
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "weapons/round_trace.h"
#include "weapons/weapondef.h"
#include "weapons/wpnstate.h"
#include "world/dcb.h"
#include "world/events.h"
#include "world/fall.h"
#include "world/game_info.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/query.h"
#include "world/trip.h"
#include "world/world_state.h"

namespace {

constexpr int32_t kMarkWord = 0, kWeaponIdWord = 1;
constexpr int32_t kStill = 256;           // 1/256 unit per tick
constexpr int32_t kProbeDepth = 0x50000;  // 5 units
constexpr int32_t kRestLift = 4096;       // 1/16 unit
constexpr int32_t kSettleBounces = 6;
constexpr int32_t kFlatPitch = static_cast<int32_t>(0xC0000040u);
constexpr uint32_t kSoundParticlePass = 0xC0000200u;
constexpr int32_t kAreaNoZ = 16384;  // whole units either way when the area has no z range

int32_t ammoIndexOf(const AmmoDef* a) {
    if (!a) return -1;
    for (int32_t i = 0; i < ammodef_Count(); ++i)
        if (ammodef_Get(i) == a) return i;
    return -1;
}

int32_t angleOf(double y, double x) { return static_cast<int32_t>(math_RadiansToAngle(std::atan2(y, x))); }

// Heading and pitch that lay the charge along a face with the normal n.
void layAlong(DCB* o, const int32_t n[3]) {
    o->yaw = angleOf(n[1], n[0]);
    o->pitch = angleOf(n[2], std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1]));
}

int32_t lengthOf(const int32_t v[3]) {
    return static_cast<int32_t>(
        std::llround(std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2])));
}

void keepPrevious(DCB* o) {
    std::memcpy(o->prev_pos, o->pos, sizeof o->pos);
    o->prev_pos[3] = o->yaw, o->prev_pos[4] = o->pitch, o->prev_pos[5] = o->roll;
}

// Items in use placed by the owner with the ammunition of the special pointer(s).
template <typename Fn>
void forOwnersCharges(const DCB* owner, const AmmoDef* a1, const AmmoDef* a2, Fn fn) {
    if (!owner || !dcb_Arrays.items) return;
    const int32_t i1 = ammoIndexOf(a1), i2 = ammoIndexOf(a2);
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        DCB* o = &dcb_Arrays.items[i];
        if (!o->def_index || ord_ChargeOwner(o) != owner) continue;
        const int32_t a = ord_ChargeAmmo(o);
        if ((i1 >= 0 && a == i1) || (i2 >= 0 && a == i2)) fn(o);
    }
}

// Keeps at most `limit` charges of the item's id per owner: the oldest armed one goes.
void enforceLimit(const DCB* item, int32_t limit) {
    const DCB* owner = ord_ChargeOwner(item);
    if (!owner || !item->def) return;
    const int32_t id = item->def->id;
    int32_t count = 0;
    DCB* oldest = nullptr;
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        DCB* o = &dcb_Arrays.items[i];
        if (!o->def_index || !o->def || o->def->id != id || ord_ChargeOwner(o) != owner) continue;
        ++count;
        if (o->class_state.decide_steps < 0 &&
            (!oldest || o->class_state.decide_steps < oldest->class_state.decide_steps))
            oldest = o;
    }
    if (count > limit && oldest) events_Remove(oldest);
}

void packPlaced(uint8_t out[kChargePlacedSize], const DCB* item, const Round* r) {
    const AmmoDef* a = ammodef_Get(r->ammoIndex);
    std::memset(out, 0, kChargePlacedSize);
    put_u16le(out + 0, static_cast<uint16_t>(item->def_index));
    put_u16le(out + 2, static_cast<uint16_t>(dcb_PersonIndex(r->shooter)));
    put_u16le(out + 4, static_cast<uint16_t>(a ? a->friendlyTracer : 0));
    put_u16le(out + 6, static_cast<uint16_t>(a ? a->foeTracer : 0));
    put_u16le(out + 8, static_cast<uint16_t>(dcb_PersonIndex(item)));
    put_u16le(out + 10, static_cast<uint16_t>(dcb_PersonIndex(item->parent)));
    for (int k = 0; k < 3; ++k) put_i32le(out + 12 + 4 * k, item->pos[k]);
    put_u16le(out + 24, static_cast<uint16_t>(static_cast<uint32_t>(item->yaw) >> 16));
    put_u16le(out + 26, static_cast<uint16_t>(static_cast<uint32_t>(item->pitch) >> 16));
    put_u16le(out + 28, static_cast<uint16_t>(static_cast<uint32_t>(item->roll) >> 16));
}

// The host turns the resting round into a placed item; a client waits for message 0x56.
void place(Round* r, int32_t limit) {
    DCB* o = &r->obj;
    if (server_IsClient()) {
        r->ammoFlags &= ~kAmmoNoAge;
        r->remainingAge = kClientChargeAge;
        return;
    }
    DCB* item = dcb_CopyToPool(o);
    ord_SetChargeMark(o, 0);
    // The item's countdown is the round's remaining age at rest, so it is taken before the round
    // is told to end.
    if (item) item->class_state.decide_steps = r->initialAge > 0 ? r->remainingAge : 0;
    r->remainingAge = 1;
    r->ammoFlags &= ~kAmmoNoAge;
    if (!item) return;
    ord_SetChargeMark(item, 0);
    item->class_state.refs[CLASSREF_32] = r->shooter;
    item->class_state.words[kWeaponIdWord] = r->weaponId;
    item->ammo_kind = r->ammoIndex;
    if (o->def) dcb_SetupModel(item);
    item->think = item->parent ? think_FollowParent : nullptr;
    uint8_t msg[kChargePlacedSize];
    packPlaced(msg, item, r);
    events_Message(kChargePlacedType, 1, -1, 0x4 | 0x8, msg, kChargePlacedSize);
    enforceLimit(item, limit);
    std::memset(o->vel, 0, sizeof o->vel);
    std::memset(item->vel, 0, sizeof item->vel);
}

// The shared fall of claymores (satchel = false) and satchel charges.
void chargeThink(DCB* o, bool satchel) {
    Round* r = round_FromObject(o);
    if (!r || r->ammoIndex < 0 || r->ammoIndex >= ammodef_Count()) return;
    const AmmoDef* a = ammodef_Get(r->ammoIndex);
    const int32_t water = env_State.waterHeight;
    // 1: drag; a crawl becomes a stop.
    for (int k = 0; k < 2; ++k) {
        if (o->vel[k]) {
            o->vel[k] = ord_Mul(o->vel[k], a->drag);
            o->pos[k] += o->vel[k];
        }
        if (o->vel[k] > -kStill && o->vel[k] < kStill) o->vel[k] = 0;
    }
    // 2: down a steep face of what it lies on.
    if (o->parent) ord_SlideOnParent(o, satchel ? 1 : 0);
    // 3: gravity and turning.
    o->vel[2] -= (!satchel || water < o->pos[2]) ? kOrdGravity : kOrdWaterGravity;
    o->pos[2] += o->vel[2];
    o->yaw -= o->spin[0];
    if (satchel) o->pitch -= o->spin[1];
    else o->pitch = 0;
    // 4: the level below, probed while falling.
    int64_t level = INT64_MIN;
    bool probed = false;
    if (o->vel[2] <= 0) {
        int32_t to[3] = {o->prev_pos[0], o->prev_pos[1], o->prev_pos[2] - kProbeDepth};
        query_TraceBetween(o, o->prev_pos, to);
        level = to[2];
        probed = true;
    }
    // 5: water.
    if (water >= o->pos[2] && water < o->prev_pos[2])
        ord_RoundImpact(r, kTagWater, kOrdSoundAndParticle, nullptr, o->pos);
    if (water >= o->pos[2]) {
        if (satchel) {
            for (int k = 0; k < 3; ++k) {
                o->spin[k] = ord_Mul(o->spin[k], kOrdWaterSpin);
                o->vel[k] = ord_Mul(o->vel[k], kOrdWaterDamp);
            }
        } else {
            o->vel[0] >>= 1;
            o->vel[1] >>= 1;
            if (o->vel[2] < -kOrdGravity) o->vel[2] >>= 1;
        }
    }
    // 6: speed.
    int32_t speed = lengthOf(o->vel);
    if (speed < kStill) speed = 0;
    // 7: terrain.
    int64_t terrain = 0;
    bool groundDue = false;
    int32_t surface = 0;
    if (!(a->flags & kAmmoNoCollide) && !(o->flags & kRoundIndoors)) {
        const int32_t h = trn_GetHeightSmooth(o->pos[0], o->pos[1]);
        terrain = h;
        level = (satchel && probed && level > h) ? level : h;
        if (o->pos[2] < h) {
            surface = trn_GetSurfaceType(o->pos[0], o->pos[1]);
            o->pos[2] = h;
            std::memset(o->vel, 0, sizeof o->vel);
            o->parent = nullptr;
            ++o->bounce_count;
            groundDue = true;
            speed = 0;
        }
    }
    // 8: carried by what it lies on.
    if (o->parent) think_FollowParent(o);
    // 9: objects along this tick's flight.
    if (speed) {
        RoundTrace t = ord_FlightTrace(r, speed, a->flags);
        int32_t material = 0;
        if (DCB* hit = ord_TraceScenery(&t, &material)) {
            std::memcpy(o->pos, o->prev_pos, sizeof o->pos);
            int32_t n[3];
            round_Reflect(n, o, &t, hit);
            if (satchel) layAlong(o, n);
            o->roll = 0;
            o->spin[0] = o->spin[1] = 0;
            if (satchel) o->spin[2] = 0;
            o->parent = hit;
            ++o->bounce_count;
            if (material) ord_RoundImpact(r, material + 4, ord_BounceImpactFlags(o->bounce_count), hit, o->pos);
        } else if (groundDue && surface) {
            ord_RoundImpact(r, surface + 4, ord_BounceImpactFlags(o->bounce_count), nullptr, o->pos);
        }
    } else if (groundDue && surface) {
        ord_RoundImpact(r, surface + 4, ord_BounceImpactFlags(o->bounce_count), nullptr, o->pos);
    }
    // 10: settling.
    int64_t v;
    if (o->pos[2] < level && o->vel[2] < 0) {
        o->pos[2] = static_cast<int32_t>(level);
        o->parent = nullptr;
        v = level;
    } else if (o->bounce_count < kSettleBounces) {
        v = level;
    } else {
        std::memset(o->vel, 0, sizeof o->vel);
        v = terrain = o->pos[2];
    }
    const int64_t above = int64_t(o->pos[2]) - v;
    if (above >= 0 && above < kStill && (v == terrain || speed == 0 || o->vel[2] <= 0)) {
        const bool onTerrain = !o->parent && o->pos[2] == terrain;
        if (o->parent) {
            o->think = think_FollowParent;
        } else if (onTerrain) {
            o->pos[2] += kRestLift;
            o->think = nullptr;
        }
        o->spin[0] = o->spin[1] = 0;
        o->vel[2] = 0;
        o->pitch = (satchel && onTerrain) ? kFlatPitch : satchel ? o->pitch : 0;
        if (ord_ChargeMark(o)) place(r, satchel ? kSatchelLimit : kClaymoreLimit);
    }
    // 11.
    dcb_RefreshMatrix(o);
    keepPrevious(o);
}

// A placed charge goes off: the rounds of its ammunitions from its position, the "obj" impact of
// the last one, the destruction notice in a networked game on the host, and the object is gone.
void explode(DCB* o, const char* const* ammoNames, int32_t count) {
    PosRecord at{o->pos[0], o->pos[1], o->pos[2], o->yaw, o->pitch, o->roll};
    int32_t last = 0;
    for (int32_t i = 0; i < count; ++i) {
        last = ammodef_FindByName(ammoNames[i]);
        PosRecord origin = at;
        FireRecord f{};
        f.origin = &origin;
        f.shooter = ord_ChargeOwner(o);
        f.ammo = last;
        f.weaponKind = FireWeapon::kNone;
        f.weaponId = o->class_state.words[kWeaponIdWord];
        round_Fire(&f);
    }
    ImpactInfo info{};
    std::memcpy(info.position, o->pos, sizeof info.position);
    info.flags = kSoundParticlePass;
    info.source = o;
    ammodef_PlayImpact(ammodef_Get(last), kTagObj, &info);
    if (server_IsNetworked() && server_IsHost()) events_Destroyed(o, 0);
    dcb_Delete(o);
}

DCB* objectAt(int32_t oneBased) { return oneBased ? dcb_PersonFromIndex(oneBased) : nullptr; }

bool tracerValid(int32_t def) { return def == 0 || (def > 0 && def < itemdef_Count()); }

// The item slot becomes the placed charge at the message's place.
void settleItem(DCB* item, DCB* parent, DCB* owner, const uint8_t* p) {
    ord_SetChargeMark(item, 0);
    item->parent = parent;
    item->class_state.refs[CLASSREF_32] = owner;
    item->think = parent ? think_FollowParent : nullptr;
    for (int k = 0; k < 3; ++k) item->pos[k] = get_i32le(p + 12 + 4 * k);
    item->yaw = static_cast<int32_t>(uint32_t(get_u16le(p + 24)) << 16);
    item->pitch = static_cast<int32_t>(uint32_t(get_u16le(p + 26)) << 16);
    item->roll = static_cast<int32_t>(uint32_t(get_u16le(p + 28)) << 16);
    keepPrevious(item);
    dcb_RefreshMatrix(item);
    std::memset(item->vel, 0, sizeof item->vel);
}

int32_t refuseCharge(const char* why) {
    char line[128];
    std::snprintf(line, sizeof line, "placed charge message dropped: %s", why);
    util_ErrLog(line);
    return -1;
}

}  // namespace

int32_t ord_ChargeMark(const DCB* o) { return o ? o->class_state.words[kMarkWord] : 0; }
void ord_SetChargeMark(DCB* o, int32_t mark) {
    if (o) o->class_state.words[kMarkWord] = mark;
}
DCB* ord_ChargeOwner(const DCB* o) { return o ? o->class_state.refs[CLASSREF_32] : nullptr; }
int32_t ord_ChargeAmmo(const DCB* o) { return o ? o->ammo_kind : -1; }

void ord_SatchelThink(DCB* o) {
    if (o) chargeThink(o, true);
}
void ord_ClaymoreThink(DCB* o) {
    if (o) chargeThink(o, false);
}

int32_t ord_SlideOnParent(DCB* o, int32_t orient) {
    if (!o || !o->parent) return 0;
    RoundTrace t{};
    const int32_t start[3] = {o->prev_pos[0], o->prev_pos[1], o->prev_pos[2] - kRestLift};
    std::memcpy(t.start, start, sizeof t.start);
    std::memcpy(t.end, o->pos, sizeof t.end);
    t.direction[2] = -kFixOne;
    t.length = 1024;
    for (int k = 0; k < 3; ++k) {
        t.boxMin[k] = std::min(t.start[k], t.end[k]);
        t.boxMax[k] = std::max(t.start[k], t.end[k]);
    }
    if (const Round* r = round_FromObject(o)) t.ignored[0] = r->shooter;
    if (round_TraceObjects(o->parent, 1, &t, 1) != 0 || t.hitDistance >= 1023) return 0;
    int32_t n[3];
    round_Reflect(n, o, &t, o->parent);
    ++o->bounce_count;
    if (orient) layAlong(o, n);
    o->roll = 0;
    // Only a steep face (0 < nz < 0.5) pushes the charge down its slope.
    if (!(n[2] > 0 && n[2] < kFixOne / 2)) return 0;
    const int32_t k = static_cast<int32_t>((int64_t(kFixOne - n[2]) * 512) >> 16);
    o->vel[0] += ord_Mul(n[0], k);
    o->vel[1] += ord_Mul(n[1], k);
    return 1;
}

int32_t ord_OnChargePlaced(const uint8_t* p, int32_t size) {
    if (!p || size < kChargePlacedSize) return refuseCharge("short payload");
    const int32_t owner1 = get_u16le(p + 2), friendly = get_u16le(p + 4), foe = get_u16le(p + 6);
    const int32_t item1 = get_u16le(p + 8), parent1 = get_u16le(p + 10);
    if (item1 <= DCB_PEOPLE || item1 > DCB_PEOPLE + DCB_ITEMS || !dcb_Arrays.items)
        return refuseCharge("item index outside the items");
    if ((owner1 && !objectAt(owner1)) || (parent1 && !objectAt(parent1)))
        return refuseCharge("owner or parent outside the objects");
    if (!tracerValid(friendly) || !tracerValid(foe)) return refuseCharge("tracer item is no item definition");
    DCB* item = &dcb_Arrays.items[item1 - 1 - DCB_PEOPLE];
    DCB* owner = objectAt(owner1);
    DCB* parent = objectAt(parent1);
    const int32_t itemSlot = item1 - DCB_PEOPLE;
    bool matched = false;
    Round* rounds = round_GetRounds();
    for (int32_t i = 0; i < kRoundSlots; ++i) {
        Round* r = &rounds[i];
        if (!round_InUse()[i] || !r->obj.def_index || r->shooter != owner) continue;
        if (r->obj.def_index != friendly && r->obj.def_index != foe) continue;
        matched = true;
        if (dcb_Arrays.itemCount < itemSlot) dcb_Arrays.itemCount = itemSlot;
        r->obj.parent = parent;
        ord_SetChargeMark(&r->obj, 0);
        if (r->obj.def) {
            *item = r->obj;
            item->ammo_kind = r->ammoIndex;
            item->class_state.words[kWeaponIdWord] = r->weaponId;
            item->class_state.decide_steps = r->remainingAge;
            dcb_SetupModel(item);
        }
        r->remainingAge = 1;
        r->ammoFlags &= ~kAmmoNoAge;
        settleItem(item, parent, owner, p);
    }
    if (!matched && friendly && foe) {
        if (dcb_Arrays.itemCount < itemSlot) dcb_Arrays.itemCount = itemSlot;
        *item = DCB{};
        bool ownSide = !localperson_State.object || (owner && owner->side == localperson_State.object->side);
        item->def_index =
            (ownSide && (!localperson_State.object || (server_GameInfo.mpattrib & 0x8000))) ? friendly : foe;
        item->ammo_kind = -1;
        itemdef_BindToObject(item);
        dcb_SetupModel(item);
        settleItem(item, parent, owner, p);
    }
    return 0;
}

int32_t ord_SatchelEvent(DCB* o, int32_t event, int32_t) {
    if (!o) return 0;
    if (server_IsClient() ? event != OBJ_EVENT_DESTROYED : o->hit_points > 0) return 0;
    static const char* const kBoom[] = {"satchelboom"};
    explode(o, kBoom, 1);
    return 0;
}

int32_t ord_ClaymoreEvent(DCB* o, int32_t event, int32_t) {
    if (!o) return 0;
    if (server_IsClient()) {
        if (event != OBJ_EVENT_DESTROYED) return 0;
    } else {
        const AmmoDef* a = ammodef_Get(ord_ChargeAmmo(o));
        const int32_t tripped = a ? dcb_TripTest(o, a->killZoneMinRadius, a->killZoneHalfSlice) : 0;
        if (o->hit_points > 0 && !tripped) return 0;
    }
    static const char* const kFan[] = {"claymoreshrapnel", "claymorekillzone"};
    explode(o, kFan, 2);
    return 0;
}

void ord_DetonateSatchels(DCB* owner) {
    forOwnersCharges(owner, wpn_State.specialAmmo.satchel, wpn_State.specialAmmo.claymore,
                     [](DCB* o) { events_Remove(o); });
}

void ord_TriggerSatchels(DCB* shooter) {
    forOwnersCharges(shooter, wpn_State.specialAmmo.satchel, nullptr, [](DCB* o) { o->hit_points = -1; });
}

int32_t ord_SatchelInArea(int32_t area) {
    if (area < 0 || area >= world_State.areaCount || !world_State.areas || !dcb_Arrays.items) return 0;
    const uint8_t* raw = world_State.areas[area].raw;
    int64_t lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        lo[k] = get_i32le(raw + 4 + 8 * k);
        hi[k] = get_i32le(raw + 8 + 8 * k);
    }
    if (!(get_i32le(raw + 28) & 0x2)) {
        lo[2] = -int64_t(kAreaNoZ) * kFixOne;
        hi[2] = int64_t(kAreaNoZ) * kFixOne;
    }
    const int32_t satchel = ammoIndexOf(wpn_State.specialAmmo.satchel);
    if (satchel < 0) return 0;
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        const DCB* o = &dcb_Arrays.items[i];
        if (!o->def_index || ord_ChargeAmmo(o) != satchel) continue;
        bool inside = true;
        for (int k = 0; k < 3; ++k) inside = inside && o->pos[k] >= lo[k] && o->pos[k] <= hi[k];
        if (inside) return 1;
    }
    return 0;
}

int32_t ord_ExplosiveSaveHook(DCB* o, uint8_t*, int32_t mode) {
    if (o && mode == 0) ord_SetChargeMark(o, 1);
    return 0;
}

// The class row of the save kind.
int32_t ord_ExplosiveSaveFixup(DCB* o, uint8_t* record, int32_t mode) { return ord_ExplosiveSaveHook(o, record, mode); }
