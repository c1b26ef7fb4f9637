/*
 * Keeps several kinds of shared world bookkeeping in step. Noise calls write box records into
 * world_State on the host, and their slots fill up unless the lists are cleared and the areas
 * aged. Pick-up and drop maintain the carried and rider pointers as a pair, and a drop hands the
 * item to the falling think. The spawn-point list is private to this code: world_BuildStaticList
 * fills it and the getters read it until the next build. The save fix-ups work in two directions,
 * pointers to indices before a write and indices to pointers after a read.
 */
#include "world/services.h"
#include "world/class_register.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "engine/math.h"
#include "engine/wsnd.h"
#include "gfx/light.h"
#include "mission/cine.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "platform/bytes.h"
#include "render/objshadow.h"
#include "terrain/env.h"
#include "weapons/emplaced.h"
#include "weapons/ord.h"
#include "weapons/wpnstate.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/digest.h"
#include "world/events.h"
#include "world/game_info.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/query.h"
#include "world/tick.h"
#include "world/volume.h"
#include "world/world_state.h"

// The falling think that a dropped item starts with (the falling objects' module).
void think_Fall(DCB* object);

namespace {

constexpr int32_t kEyeRise = 0x4CCC;            // 0.3
constexpr int32_t kDropRise = 0x4000;           // 0.25
constexpr int32_t kSyncLimit = 2 * kFixOne;     // a carried item this far off is put back
constexpr int32_t kUnderwaterDepth = 0x8000;    // 0.5
constexpr int32_t kActiveVehicleOrders = 6552;  // 0.1
constexpr uint32_t kSameSideSafe = 0x8000;
constexpr uint32_t kTargetRememberedFlag = 0x40;
// Start value of the bounds search. 16384 units are 2^30 in 16.16, so both this and its negative
// fit an int32.
constexpr int32_t kStaticBound = 16384 * kFixOne;

bool hosting() { return server_IsHost() != 0; }
bool networkedHost() { return server_IsNetworked() && server_IsHost(); }

// Takes the difference of two int32 coordinates already widened to 64 bits, because it can need 33
// bits: 0x7FFFFFFF minus -0x80000000 is 4294967295, which comes back as 2147483647.
int32_t absClamped(int64_t v) {
    v = std::llabs(v);
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(v);
}

// Fills everything but the lifetime, which the two callers set themselves. The box edges are
// computed in 64 bits and clamped, so a source near the edge of the number range gets a cut-off
// box rather than a wrapped one. A point at x = 10 units with radius 2 gives 524288 and 786432 (8
// and 12 units).
void fillNoise(NoiseEvent* n, const int32_t p[3], int32_t radius, int32_t kind, uint32_t flags, DCB* source) {
    n->flags = flags;
    n->kind = kind;
    for (int a = 0; a < 3; ++a) {
        n->box[2 * a] = static_cast<int32_t>(std::clamp<int64_t>(int64_t(p[a]) - radius, INT32_MIN, INT32_MAX));
        n->box[2 * a + 1] = static_cast<int32_t>(std::clamp<int64_t>(int64_t(p[a]) + radius, INT32_MIN, INT32_MAX));
    }
    n->source = source;
}

// Holds borrowed pointers into the decoration and item arrays, so it has to be rebuilt once those
// slots are filled anew.
struct StaticList {
    DCB* objects[kStaticListMax];
    int32_t count;
    int32_t minimum[3], maximum[3];
};
StaticList g_static{};

// The binary angle of the direction (dx, dy): radians x 2^31 / pi, truncated.
uint32_t bearing(int64_t dx, int64_t dy) {
    // The step through int64 matters for negative angles, which cannot be converted straight from
    // double to unsigned. Direction (0, -1) gives about -2^30, which wraps to the binary angle
    // 0xC0000000.
    return static_cast<uint32_t>(
        static_cast<int64_t>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * kRadiansToAngle));
}

// One candidate of the enemy scan: in range, inside the cone and in sight of the eye.
bool seenInCone(DCB* object, const int32_t eye[3], DCB* other, const int32_t aim[3], int32_t distance,
                int32_t halfAngle) {
    // Distance is measured from the object's position and the sight line from its eye. The cheap
    // distance and angle tests come before the segment query.
    const int64_t dx = int64_t(aim[0]) - object->pos[0], dy = int64_t(aim[1]) - object->pos[1];
    const int64_t dz = int64_t(aim[2]) - object->pos[2];
    if (math_FastDistance(absClamped(dx), absClamped(dy), absClamped(dz)) > distance) return false;
    // Unsigned subtraction wraps, so a target across the zero angle is still close: bearing 0x100
    // minus yaw 0xFFFFFF00 is 0x200. Height plays no part, which makes the cone a horizontal
    // wedge.
    const int32_t off = static_cast<int32_t>(bearing(dx, dy) - static_cast<uint32_t>(object->yaw));
    // Widened first, because a target exactly behind gives -2^31, whose absolute value does not
    // fit an int32.
    if (std::llabs(int64_t(off)) > halfAngle) return false;
    const int32_t r = query_SegmentVsWaterAndObjects(object, eye, other, aim);
    return r == 1 || r == 2;
}

// Objects of the same side count as targets too, unless the game option bit 0x8000 is set.
bool sideCounts(const DCB* object, const DCB* other) {
    return other->side != object->side || !(server_GameInfo.options & kSameSideSafe);
}

// A saved object index read back: null for none, for an index outside the block or for a slot
// without an object.
DCB* objectFromSaved(int32_t index) {
    DCB* o = dcb_PersonFromIndex(index);
    return o && o->def_index ? o : nullptr;
}

void attachMissingExt(DCB* object) {
    if (object->def && (object->def->attributes & ITEMATTR_AIDATA) && !object->person_ext) dcb_AttachPersonExt(object);
}

// Before a write only the record changes; the live references stay usable, so play can go on after
// saving. Any other mode is treated as a read and rebuilds the references from the record.
int32_t saveFixPerson(DCB* object, uint8_t* record, int32_t mode) {
    if (!object || !record) return 0;
    DcbLink* refs = object->class_state.refs;
    if (mode == kSaveBeforeWrite) {
        for (int32_t k = 0; k < CLASSREF_COUNT; ++k) put_i32le(record + kClassRefOffsets[k], dcb_PersonIndex(refs[k]));
        return 0;
    }
    // A referenced slot must already hold its object when this runs: objectFromSaved turns an
    // index to a slot with def_index 0 into null, and the link is lost.
    for (int32_t k = 0; k < CLASSREF_COUNT; ++k) refs[k] = objectFromSaved(get_i32le(record + kClassRefOffsets[k]));
    attachMissingExt(object);
    return 0;
}

}  // namespace

// ---- noise ----

NoiseEvent* world_AddNoiseArea(const int32_t point[3], int32_t radius, int32_t kind, uint32_t flags, DCB* source,
                               int32_t lifetime) {
    if (!hosting() || !point) return nullptr;
    for (NoiseEvent& n : world_State.noiseAreas) {
        // A lifetime of 0 is the sole mark of a free slot, so a caller passing 0 gets a filled
        // record that the next call may overwrite.
        if (n.lifetime != 0) continue;
        fillNoise(&n, point, radius, kind, flags, source);
        n.lifetime = lifetime;
        return &n;
    }
    return nullptr;
}

void world_MakeNoise(int32_t x, int32_t y, int32_t z, int32_t radius, int32_t kind, uint32_t flags, int32_t list,
                     DCB* source) {
    if (!hosting()) return;
    const int32_t p[3] = {x, y, z};
    // An area noise bypasses both lists, and the list argument has no effect on it.
    if (flags & kNoiseToArea) {
        world_AddNoiseArea(p, radius, kind, flags, source, kNoiseAreaLifetime);
        return;
    }
    NoiseList& l = list ? world_State.noiseB : world_State.noiseA;
    if (l.count >= kNoiseRecords) return;
    // Records are packed from slot 0 and count is the next free index, which the check above keeps
    // below 255.
    NoiseEvent& n = l.records[l.count++];
    fillNoise(&n, p, radius, kind, flags, source);
    n.lifetime = 0;
}

// Resetting the count is enough. The old records stay in memory, but the digest stops at count and
// new noises overwrite them from slot 0.
void world_ClearNoiseList() { world_State.noiseA.count = 0; }
void world_ClearSecondNoiseList() { world_State.noiseB.count = 0; }

void world_ClearNoiseAreas() {
    for (NoiseEvent& n : world_State.noiseAreas) n.lifetime = 0;
}

// Sources are folded as person indices because pointer values differ between processes. The counts
// go in first, so moving a record from one list to the other changes the result. Free area slots
// are skipped, which keeps their leftover contents out of the digest.
uint32_t world_NoiseDigest(uint32_t crc) {
    auto record = [&crc](const NoiseEvent& n) {
        crc = world_DigestWord(crc, static_cast<int32_t>(n.flags));
        crc = world_DigestWord(crc, n.kind);
        for (int32_t v : n.box) crc = world_DigestWord(crc, v);
        crc = world_DigestWord(crc, dcb_PersonIndex(n.source));
    };
    for (const NoiseList* l : {&world_State.noiseA, &world_State.noiseB}) {
        crc = world_DigestWord(crc, l->count);
        for (int32_t i = 0; i < l->count; ++i) record(l->records[i]);
    }
    for (const NoiseEvent& n : world_State.noiseAreas) {
        if (n.lifetime == 0) continue;
        record(n);
        crc = world_DigestWord(crc, n.lifetime);
    }
    return crc;
}

void world_AgeNoiseAreas() {
    // The test keeps a free slot at 0; decremented to -1 it would count as live. A record made
    // with lifetime 31 is free again after 31 calls.
    for (NoiseEvent& n : world_State.noiseAreas)
        if (n.lifetime != 0) --n.lifetime;
}

// ---- carrying ----

bool world_IsFlagItem(const DCB* item) {
    if (!item || !item->def) return false;
    for (int32_t id : kFlagItemIds)
        if (item->def->id == id) return true;
    return false;
}

// Links both objects to each other and marks the item as held, which takes it out of
// world_EnemyInCone's scan. Flag items then go through their own branch and return early; other
// items just play the pick-up sound.
void dcb_PickUp(DCB* carrier, DCB* item) {
    if (!carrier || !item || !item->def) return;
    carrier->carried = item;
    item->rider = carrier;
    item->flags |= DCB_HELD;
    if (world_IsFlagItem(item)) {
        dcb_DetachScars(item);
        // A flag dropped earlier still has think_Fall and no second think from dcb_Drop, so both
        // are restored from its definition.
        item->think = item->def->think;
        item->think2 = item->def->think2;
        events_FlagPickedUp(carrier, item);
        if (networkedHost()) {
            const int32_t t = server_GameInfo.flagReturnTime;
            // For flags, goal_ref serves as the return countdown. A setting of 4 gives 210, a
            // setting of 5 is used as it is. It is written before events_FlagState so that the
            // event sees the new value.
            item->goal_ref = t < 5 ? kDefaultFlagReturn : t;
            events_FlagState(item);
        }
        return;
    }
    wsnd_PlayAt(wsnd_NamedSetByName("SPGOAL_PU"), carrier->pos);
}

void dcb_PickUpIfFree(DCB* carrier, DCB* item) {
    if (!item || !item->def || item->rider) return;
    if (server_IsNetworked() && !server_IsHost()) return;
    dcb_PickUp(carrier, item);
}

void dcb_Drop(DCB* carrier) {
    if (!carrier) return;
    DCB* item = carrier->carried;
    // The carrier's hand is emptied before the item is looked at, so both ends of the link are
    // gone before the item's new state is built.
    carrier->carried = nullptr;
    if (!item) return;
    item->rider = nullptr;
    // The indoor bit is cleared and then taken from the carrier, since the item's own bit may date
    // from where it was picked up.
    item->flags &= ~(DCB_HELD | DCB_IN_BUILDING);
    if (carrier->flags & DCB_IN_BUILDING) item->flags |= DCB_IN_BUILDING;
    int32_t s = 0, c = 0;
    math_SinCos(static_cast<uint32_t>(carrier->pitch), &s, &c);
    // Without horizontal speed the item falls where the carrier stands. The carrier's pitch sets
    // just the vertical speed, the sine divided by 4096.
    item->vel[0] = item->vel[1] = 0;
    item->vel[2] = s >> 12;
    // The second think is removed so that the fall alone drives the item.
    item->think2 = nullptr;
    item->bounce_count = 16;
    item->think = think_Fall;
    // Added as unsigned because binary angles are meant to wrap, while signed overflow would be
    // undefined.
    item->yaw = static_cast<int32_t>(static_cast<uint32_t>(carrier->yaw) + kQuarterTurn);
    item->pos[0] = carrier->pos[0];
    item->pos[1] = carrier->pos[1];
    item->pos[2] = static_cast<int32_t>(std::min<int64_t>(int64_t(carrier->pos[2]) + kDropRise, INT32_MAX));
    // The item shares the carrier's x and y, so it takes over the carrier's volume hits before its
    // indoor state is updated.
    std::memcpy(item->volume_hits, carrier->volume_hits, sizeof item->volume_hits);
    world_UpdateIndoorState(item);
    if (item->def) wsnd_PlayDistant(item->def->soundSets[0], carrier->pos, carrier);
    // Comes last so that position, flags and rider are final when the event is raised. It is
    // raised for any dropped item, not just for flags.
    if (networkedHost()) events_FlagState(item);
}

int32_t dcb_SyncPosition(DCB* object) {
    if (!object || !object->person_ext) return 0;
    const int32_t* sync = object->person_ext->sync_pos;
    // An item exactly in place leaves here without an event or an indoor update.
    if (object->pos[0] == sync[0] && object->pos[1] == sync[1] && object->pos[2] == sync[2] && object->yaw == sync[3])
        return 0;
    const int32_t horizontal = math_FastDistance(absClamped(int64_t(object->pos[0]) - sync[0]),
                                                 absClamped(int64_t(object->pos[1]) - sync[1]), 0);
    const int32_t vertical = absClamped(int64_t(object->pos[2]) - sync[2]);
    // Both distances must be under the limit: a vertical offset of 131071 is left alone, 131072 is
    // put back. An item whose yaw alone differs also ends here and keeps its own yaw.
    if (horizontal < kSyncLimit && vertical < kSyncLimit) {
        world_UpdateIndoorState(object);
        if (networkedHost()) events_FlagState(object);
        return 0;
    }
    for (int a = 0; a < 3; ++a) object->pos[a] = sync[a];
    object->yaw = sync[3];
    // The matrix depends on the yaw just written, so it is refreshed before the ray query uses the
    // object.
    dcb_RefreshMatrix(object);
    // After the jump the old parent no longer applies. A ray from half a unit above the item to 10
    // units below it finds the decoration it now rests on, and the raised start keeps a surface at
    // the item's own height within the ray.
    const int32_t from[3] = {object->pos[0], object->pos[1],
                             static_cast<int32_t>(std::min<int64_t>(int64_t(object->pos[2]) + kFixOne / 2, INT32_MAX))};
    const int32_t to[3] = {object->pos[0], object->pos[1],
                           static_cast<int32_t>(std::max<int64_t>(int64_t(object->pos[2]) - 10 * kFixOne, INT32_MIN))};
    object->parent = query_RayHitDecoration(object, from, to);
    world_UpdateIndoorState(object);
    if (networkedHost()) events_FlagState(object);
    return 1;
}

void dcb_ResetTargeting(DCB* object, int32_t goalId) {
    if (!object) return;
    object->goal_id = goalId;
    object->orders = 0;
    object->goal_ref = 0;
    // The local player's first net word is left as it is; for other objects it is cleared with the
    // goal.
    if (object != localperson_State.object) object->net_words[0] = 0;
    for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
        DCB& p = dcb_Arrays.people[i];
        // Empty slots and people without an extension have no target to forget, and the object
        // itself is passed over.
        if (&p == object || !p.def_index || !p.person_ext || p.person_ext->target != object) continue;
        p.person_ext->target = nullptr;
        // The target pointer and its remembered flag are dropped together, so no flag is left
        // standing for a target that is gone.
        p.person_ext->flags &= ~kTargetRememberedFlag;
    }
    world_RebuildNeighbourLists();
}

void dcb_DetachScars(DCB* object) {
    if (object) scar_ForgetObject(object);
}

// ---- scans and tests ----

int32_t world_EnemyInCone(DCB* object, int32_t distance, int32_t halfAngle) {
    if (!object) return 0;
    const int32_t eye[3] = {object->pos[0], object->pos[1],
                            static_cast<int32_t>(std::min<int64_t>(int64_t(object->pos[2]) + kEyeRise, INT32_MAX))};
    // People are tested before vehicles and the first match ends the scan, so the result says that
    // someone is there, not who or how many.
    for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        if (p == object || !p->def_index || (p->flags & DCB_HELD) || !p->def || !p->model || !sideCounts(object, p))
            continue;
        if (seenInCone(object, eye, p, p->pos, distance, halfAngle)) return 1;
    }
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        DCB* v = &dcb_Arrays.items[i];
        if (v == object || !v->def_index || !v->def || v->def->category != ITEM_VEHICLE || !v->model) continue;
        // A vehicle counts as active when its orders value is above 6552, about 0.1 in 16.16; one
        // at exactly that value is ignored.
        if ((v->flags & (DCB_HELD | DCB_DESTROYED)) || v->orders <= kActiveVehicleOrders || !sideCounts(object, v))
            continue;
        // Vehicles are aimed at one unit above their position, people at the position itself.
        const int32_t aim[3] = {v->pos[0], v->pos[1],
                                static_cast<int32_t>(std::min<int64_t>(int64_t(v->pos[2]) + kFixOne, INT32_MAX))};
        if (seenInCone(object, eye, v, aim, distance, halfAngle)) return 1;
    }
    return 0;
}

void world_UpdateListener() {
    DCB* view = localperson_State.viewObject ? localperson_State.viewObject : localperson_State.object;
    // Stored before the sound check, so the listener object stays current even with sound switched
    // off.
    dcb_State.listenerObject = view;
    if (!wsnd_IsEnabled()) return;
    // Zeroed first because the override supplies a position alone; heading and pitch then stay 0.
    // The sources are tried in order: cinematic camera, override, view object. With none of them
    // the previous listener is kept.
    WsndListener l{};
    if (cine_IsRunning()) {
        int32_t angles[3] = {};
        cine_GetCameraPose(l.pos, angles);
        l.heading = uint32_t(angles[0]);
        l.pitch = uint32_t(angles[1]);
    } else if (world_State.listenerOverride) {
        std::memcpy(l.pos, world_State.listenerOverride, sizeof l.pos);
    } else if (view) {
        std::memcpy(l.pos, view->pos, sizeof l.pos);
        l.heading = static_cast<uint32_t>(view->yaw);
        l.pitch = static_cast<uint32_t>(view->pitch);
    } else {
        return;
    }
    wsnd_SetListener(&l);
}

bool world_IsUnderwater(int32_t height) { return int64_t(env_State.waterHeight) - kUnderwaterDepth >= height; }

// ---- spawn points ----

void world_BuildStaticList() {
    g_static.count = 0;
    // The bounds start inverted so that the first spawn point sets both ends. With no spawn points
    // they stay inverted, minimum above maximum, so check world_HasStaticList before using them.
    g_static.minimum[0] = g_static.minimum[1] = kStaticBound;
    g_static.maximum[0] = g_static.maximum[1] = -kStaticBound;
    g_static.minimum[2] = g_static.maximum[2] = 0;
    bool fullLogged = false;
    auto collect = [&](DCB* array, int32_t count) {
        for (int32_t i = 0; array && i < count; ++i) {
            DCB* o = &array[i];
            if (!o->def_index || !o->def || !(o->def->attributes & ITEMATTR_SPAWNPOINT)) continue;
            // Tested after the attribute check, so a map with exactly 65 spawn points logs
            // nothing. The 66th triggers the message, and fullLogged, shared by both passes, keeps
            // it to one per build.
            if (g_static.count >= kStaticListMax) {
                if (!fullLogged && world_State.missionLog)
                    world_State.missionLog("Spawn point list full: only the first 65 spawn points are used");
                fullLogged = true;
                return;
            }
            g_static.objects[g_static.count++] = o;
            g_static.minimum[0] = std::min(g_static.minimum[0], o->pos[0]);
            g_static.minimum[1] = std::min(g_static.minimum[1], o->pos[1]);
            g_static.maximum[0] = std::max(g_static.maximum[0], o->pos[0]);
            g_static.maximum[1] = std::max(g_static.maximum[1], o->pos[1]);
        }
    };
    // Decorations go first: they get the lower indices, and items are the ones left out when the
    // list fills up.
    collect(dcb_Arrays.decorations, dcb_Arrays.decorationCount);
    collect(dcb_Arrays.items, dcb_Arrays.itemCount);
}

bool world_HasStaticList() { return g_static.count > 0; }
int32_t world_GetStaticListCount() { return g_static.count; }
DCB* world_GetStaticListObject(int32_t n) { return n >= 0 && n < g_static.count ? g_static.objects[n] : nullptr; }

void world_GetStaticBounds(int32_t minimum[3], int32_t maximum[3]) {
    std::memcpy(minimum, g_static.minimum, sizeof g_static.minimum);
    std::memcpy(maximum, g_static.maximum, sizeof g_static.maximum);
}

// ---- drawing ----

void util_ApplyObjectLighting(DCB* object) {
    if (!object) return;
    // Varies the light index with position, so objects in different places differ under the same
    // frameLight. A step is a quarter unit in x and y and half a unit in z. With frameLight 250 at
    // (1, 2, 1) the sum is 250 + 8 + 2 + 4 = 264, masked to 8; the mask also brings negative sums
    // into 0..255.
    const uint32_t index = static_cast<uint32_t>(light_State.objects.frameLight + (object->pos[1] >> 14) +
                                                 (object->pos[2] >> 15) + (object->pos[0] >> 14)) &
                           255;
    light_SetObjectValues(int32_t(index));
    const AIVehicleBlock* v = object->vehicle_ai;
    if (!v) return;
    // Kinds 1 and 2 map to light slots 0 and 1; other kinds set no slot.
    if (v->lightKind == 1 || v->lightKind == 2)
        light_SetObjectSlot(v->lightKind - 1, v->lightLevels[0], v->lightLevels[1]);
    if (!(object->def && (object->def->attributes & ITEMATTR_FASTROPE)))
        light_SetObjectExtra(v->lightWords[0], v->lightWords[1]);
}

// ---- save fix-ups ----

int32_t save_GenericFixup(DCB*, uint8_t*, int32_t) { return 0; }
int32_t dcb_SaveFixOrganic(DCB* object, uint8_t* record, int32_t mode) { return saveFixPerson(object, record, mode); }
int32_t dcb_SaveFixPlayer(DCB* object, uint8_t* record, int32_t mode) { return saveFixPerson(object, record, mode); }

int32_t dcb_SaveFixHelo(DCB* object, uint8_t* record, int32_t mode) {
    (void)record;
    // Nothing is prepared before a write; the work is all done after a read.
    if (!object || mode != kSaveAfterRead) return 0;
    constexpr int32_t kFrom = 84, kBytes = 36;
    // Clears class-state bytes 84 to 119 and, below, the references whose offsets fall in that
    // range: 84, 88 and 96. Saved values there would otherwise pass for live links. The references
    // at 32 and 80 are left alone.
    std::memset(object->class_state.raw + kFrom, 0, kBytes);
    for (int32_t k = 0; k < CLASSREF_COUNT; ++k)
        if (kClassRefOffsets[k] >= kFrom && kClassRefOffsets[k] < kFrom + kBytes) object->class_state.refs[k] = nullptr;
    attachMissingExt(object);
    return 0;
}

int32_t dcb_SaveFixEmplace(DCB* object, uint8_t* record, int32_t mode) {
    if (!object || !record) return 0;
    DcbLink& gunner = object->class_state.refs[CLASSREF_84];
    if (mode == kSaveBeforeWrite) {
        const InventorySlot* slot = object->inventory;
        // Category 2 with rank 3 is stored as 53. A gun without a weapon slot stores 0.
        const int32_t n = slot && slot->def ? slot->def->category * 25 + slot->def->rank : 0;
        put_i32le(record + kSaveGunSlotOffset, n);
        // The gunner is saved only while the gun has a rider; otherwise 0 is written, which reads
        // back as no gunner.
        put_i32le(record + kClassRefOffsets[CLASSREF_84], object->rider ? dcb_PersonIndex(gunner) : 0);
        return 0;
    }
    // The weapon is looked up again by name instead of relying on a stored index. The gun is reset
    // before the gunner is seated below, so the seating finds it ready.
    if (object->def && object->def->primary_weapon[0]) {
        const int32_t weapon = class_State.readers.weaponIndexByName(object->def->primary_weapon);
        if (weapon > 0) {
            object->weapon_index = weapon;
            ord_ResetEmplacedGun(object, weapon);
        }
    }
    gunner = objectFromSaved(get_i32le(record + kClassRefOffsets[CLASSREF_84]));
    if (gunner) {
        ord_UseEmplaced(gunner, object, 1);
        if (gunner == localperson_State.object) {
            const int32_t n = get_i32le(record + kSaveGunSlotOffset);
            // The number comes from the save data, so it is range-checked before it indexes the
            // local weapon block. Outside the range the gun's inventory stays unchanged.
            if (n >= 0 && n < kBlockSlots) object->inventory = &wpn_State.localBlock.slots[n];
        } else if (InventorySlot* embedded = ord_GetEmplacedWeapon(object)) {
            gunner->inventory = embedded;
        }
    }
    return 0;
}

int32_t dcb_SaveFixMarker(DCB* object, uint8_t* record, int32_t mode) {
    if (!object || !record) return 0;
    if (mode == kSaveBeforeWrite) {
        // The effect itself is a runtime value, so the record just notes whether there was one.
        // After a read it is spawned afresh from the name in the class state.
        put_i32le(record + kSaveMarkerWordOffset, object->effect ? 1 : 0);
        return 0;
    }
    if (get_i32le(record + kSaveMarkerWordOffset) == 0) return 0;
    char name[sizeof object->class_state.markerName];
    std::memcpy(name, object->class_state.markerName, sizeof name);
    // The name may fill its array completely, so the copy is terminated before it is used as a
    // string.
    name[sizeof name - 1] = 0;
    const int32_t effect = pfx_FindEffect(name);
    if (effect > 0) object->effect = pfx_SpawnAt(object, 0, object->pos, effect);
    return 0;
}
