// The use key, vehicle seats, mounted and emplaced guns, and their messages. The host performs
// every change; clients ask for it and follow what the host tells them.
#include "ai/seat.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "ai/ai.h"
#include "ai/aiveh.h"
#include "ai/person.h"
#include "character/cmdact.h"
#include "character/local_player.h"
#include "character/organic.h"
#include "character/player.h"
#include "engine/bytes.h"
#include "engine/util.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "net/netmode.h"
#include "weapons/emplaced.h"
#include "weapons/wpnslots.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/query.h"

SeatState seat_State;

namespace {

// Indices in messages are offsets from the start of the people array and run over this whole
// block, so items have one too as long as they lie in the same block.
constexpr int32_t kSeatBlock = DCB_TOTAL;

bool seatIsHost() { return !server_IsClient(); }
bool seatLocal(const DCB* p) { return p && p == localperson_State.object; }
// Without a hook the seatbelt counts as off.
int32_t seatbeltOn() { return seat_State.hooks.seatbelt ? seat_State.hooks.seatbelt() : 0; }

// Returns nothing, so the receivers write `return seatLog(...), 0` to log, count and refuse in one
// statement.
void seatLog(const char* what, int32_t type) {
    char line[112];
    str_Format(line, sizeof line, "Seats: message %d refused: %s", type, what);
    util_ErrLog(line);
    ++seat_State.refused;
}

// The payload holds at most 8 bytes, and the messages built here use 2, 6 or 8. A longer one would
// be cut while `size` kept the full length.
void seatSend(int32_t type, const uint8_t* payload, int32_t size, uint32_t filter) {
    SeatMessage m{type, {}, size, filter};
    for (int32_t i = 0; i < size && i < 8; ++i) m.payload[i] = payload[i];
    if (seat_State.hooks.send) {
        seat_State.hooks.send(m);
        return;
    }
    SeatState& s = seat_State;
    // Without a sender the messages go into a ring of 64. `outgoingCount` is a running total, not
    // a fill level: the 65th message lands in entry 0 again, over the oldest.
    s.outgoing[s.outgoingCount % 64] = m;
    ++s.outgoingCount;
}

uint16_t seatIndex16(const DCB* o) {
    const int32_t i = seat_ObjectIndex(o);
    // 0xFFFF stands for an object without an index.
    return static_cast<uint16_t>(i < 0 ? 0xFFFF : i);
}

// Layout, low byte first: person in bytes 0-1, object in 2-3, seat in 4, kind in 5.
// `seat_ReceiveClient` and `seat_ReceiveHost` read it by these offsets, so the three must change
// together.
void seatSendSix(int32_t type, const DCB* person, const DCB* object, int32_t seat, int32_t kind, uint32_t filter) {
    uint8_t p[6];
    put_u16le(p, seatIndex16(person));
    put_u16le(p + 2, seatIndex16(object));
    p[4] = static_cast<uint8_t>(seat);
    p[5] = static_cast<uint8_t>(kind);
    seatSend(type, p, 6, filter);
}

// Broadcasts reach clients only in a networked game.
void seatBroadcast(int32_t type, const DCB* person, const DCB* object, int32_t seat, int32_t kind, uint32_t filter) {
    if (server_IsNetworked()) seatSendSix(type, person, object, seat, kind, filter);
}

// Asks the host for one object's links. The answer comes back as a link state message and ends in
// `seat_OnLinkState`.
void seatQuery(const DCB* object) {
    if (!object) return;
    uint8_t p[2];
    put_u16le(p, seatIndex16(object));
    seatSend(SEAT_MSG_LINK_QUERY, p, 2, SEAT_TO_HOST);
}

void seatMarkSlot(const DCB* person) {
    // `player_CurrentSlot` belongs to the local player, so for anyone else marking it would touch
    // the wrong person's weapon.
    if (!seatLocal(person)) return;
    if (InventorySlot* s = player_CurrentSlot()) s->phase = kSeatSlotMark;
}

// `network` matters only for emplaced weapons: 0 when the host makes the change itself, 1 when a
// client follows the host's message.
int32_t seatEnter(DCB* person, DCB* object, int32_t seat, int32_t kind, int32_t network) {
    switch (kind) {
    case SEAT_VEHICLE: return organic_TakeStation(person, object, seat) ? 1 : 0;
    case SEAT_GUN: return dcb_SeatOnGun(person, object, seat);
    case SEAT_EMPLACED: return ord_UseEmplaced(person, object, network) ? 1 : 0;
    default: return 0;
    }
}

int32_t seatLeave(DCB* person, DCB* object, int32_t kind) {
    switch (kind) {
    case SEAT_VEHICLE: return organic_LeaveStation(person, object) ? 1 : 0;
    case SEAT_GUN: return dcb_LeaveGun(person, object);
    // The slot is marked before the release, while the person is still on the weapon.
    case SEAT_EMPLACED: seatMarkSlot(person); return ord_ReleaseEmplaced(person, object) ? 1 : 0;
    default: return 0;
    }
}

// The host's enter: 71 to the clients when made, else the refusal is undone on every client.
int32_t seatHostEnter(DCB* person, DCB* object, int32_t seat, int32_t kind) {
    // The result decides which message goes out, so each kind's enter function must return 0 when
    // it changed nothing.
    if (seatEnter(person, object, seat, kind, 0)) {
        seatBroadcast(SEAT_MSG_ENTERED, person, object, seat, kind, SEAT_TO_CLIENTS);
        return 1;
    }
    // Only the emplaced weapon the person itself is on is released: releasing the refused one would
    // take its slot from the person who holds it.
    seatMarkSlot(person);
    DCB* held = person ? person->riding.get() : nullptr;
    if (held && held->def && (held->def->attributes & ITEMATTR_EWEAP)) ord_ReleaseEmplaced(person, held);
    seatBroadcast(SEAT_MSG_LEFT, person, object, seat, kind, SEAT_TO_ALL);
    return 0;
}

bool seatPointKind(const char* name, int32_t* kind) {
    // The index of the matching name becomes the seat kind that `seatEnter` switches on, so the
    // order here is tied to the SEAT_ values. Case is ignored, and `kind` is left alone when no
    // name matches.
    static const char* const kNames[3] = {"sit", "control", "UseGun"};
    for (int32_t k = 0; k < 3; ++k)
        if (strncasecmp(name, kNames[k], 16) == 0) return *kind = k, true;
    return false;
}

bool seatLive(const DCB* o) { return o && o->def_index != 0; }

// The next gun item after the cursor whose definition is emplaced or mounted; -1 when none.
int32_t seatNextGun(int32_t after) {
    for (int32_t i = after + 1; dcb_Arrays.items && i < dcb_Arrays.itemCount; ++i) {
        const DCB& o = dcb_Arrays.items[i];
        if (o.def_index && o.def && (o.def->attributes & (ITEMATTR_EWEAP | ITEMATTR_PLAYERCONTROL))) return i;
    }
    return -1;
}

// Queries one gun, and its rider if it has one, then stops. The next step comes from
// `seat_OnLinkState` when an answer arrives, so the scan spreads over many messages.
void seatScanFrom(int32_t after) {
    const int32_t next = seatNextGun(after);
    // Stored even when it is -1: that ends the scan, and later link states no longer move it.
    seat_State.scanCursor = next;
    if (next < 0) return;
    DCB* gun = &dcb_Arrays.items[next];
    seatQuery(gun);
    if (gun->rider) seatQuery(gun->rider);
}

}  // namespace

// The sender and the seatbelt hook go too. Until a sender is set again, messages collect in the
// ring.
void seat_Reset() { seat_State = SeatState{}; }
void seat_SetSender(void (*send)(const SeatMessage& message)) { seat_State.hooks.send = send; }

// Gives -1 for null, before the arrays exist, and for a pointer outside the block.
int32_t seat_ObjectIndex(const DCB* object) {
    if (!object || !dcb_Arrays.people) return -1;
    const ptrdiff_t i = object - dcb_Arrays.people;
    return i >= 0 && i < kSeatBlock ? static_cast<int32_t>(i) : -1;
}

// Turns an index from a message into an object. Out-of-range indices and unused entries
// (definition index 0) both give null, so the receivers need a single test.
DCB* seat_ObjectAt(int32_t index) {
    if (!dcb_Arrays.people || index < 0 || index >= kSeatBlock) return nullptr;
    DCB* o = dcb_Arrays.people + index;
    return seatLive(o) ? o : nullptr;
}

// ---- the use key

bool ai_MayLeaveStation(const DCB* vehicle) { return vehicle && !aiveh_IsAirborne(const_cast<DCB*>(vehicle)); }

// The order decides what the key does: a person on a gun leaves it, one in a vehicle station
// leaves that, and only a person on neither looks for something to enter.
void seat_Use(DCB* person) {
    if (!person) return;
    const InventorySlot* slot = seatLocal(person) ? player_CurrentSlot() : nullptr;
    // For the local player the key works only while the current slot is in state 0, 1 or 5. Other
    // people have no slot to test here.
    if (slot && slot->def && slot->state != 0 && slot->state != 1 && slot->state != 5) return;
    if (DCB* gun = person->riding) {
        if (seatbeltOn() || !gun->def) return;
        // `riding` covers both emplaced and mounted guns, so the definition's attribute picks the
        // kind and with it the release function.
        seat_RequestLeave(person, gun, (gun->def->attributes & ITEMATTR_EWEAP) ? SEAT_EMPLACED : SEAT_GUN);
        return;
    }
    if (DCB* vehicle = organic_GetStation(person)) {
        if (!ai_MayLeaveStation(vehicle) || seatbeltOn()) return;
        seat_RequestLeave(person, vehicle, SEAT_VEHICLE);
        return;
    }
    DCB* object = nullptr;
    int32_t kind = 0, seat = 0, distance = 0;
    if (seat_FindNearest(person, &object, &kind, &seat, &distance)) seat_RequestEnter(person, object, kind, seat);
}

// Goes through the points of every usable neighbour and keeps the nearest one in reach with a
// clear line to it. The out pointers may be null and are written only on success.
int32_t seat_FindNearest(DCB* person, DCB** object, int32_t* kind, int32_t* seat, int32_t* distance) {
    if (!person || !person->neighbours) return 0;
    DCB* best = nullptr;
    int32_t bestKind = 0, bestSeat = 0, bestDistance = 0;
    for (int32_t i = 0; i < person->neighbour_count; ++i) {
        DCB* o = person->neighbours[i];
        if (!o || !o->def || o->rider || (o->flags & DCB_DESTROYED)) continue;
        const ModelNode* model = o->model;
        if (!model || model->pointCount <= 0 || !model->points) continue;
        // The point's position is worked out from the object's placement, so a movable object's
        // matrix is brought up to date first; otherwise the distance would be measured to an old
        // place.
        if (!(o->flags & DCB_STATIC_MATRIX)) dcb_RefreshMatrix(o);
        // Points are numbered from 1, and this number is what later travels as the seat.
        for (int32_t n = 1; n <= model->pointCount; ++n) {
            const ModelPoint* point = model_GetPoint(model, n);
            int32_t k = 0;
            if (!point || !seatPointKind(point->name, &k)) continue;
            FixVec at{};
            model_GetPointPos(&at, dcb_Placement(o), nullptr, point, model);
            // Computed in double because the squares outgrow 32 bits quickly: a difference of
            // 65536 already squares to 4294967296.
            const double dx = double(at.x) - person->pos[0], dy = double(at.y) - person->pos[1],
                         dz = double(at.z) - person->pos[2];
            const double d = std::round(std::sqrt(dx * dx + dy * dy + dz * dz));
            // A point at exactly the reach still counts. The test must come before the cast, since
            // a far point's distance may not fit an int32_t.
            if (d > kSeatReach) continue;
            const int32_t dist = static_cast<int32_t>(d);
            // On equal distances the point found first stays. Points no nearer than the best skip
            // the line test.
            if (best && dist >= bestDistance) continue;
            const int32_t to[3] = {at.x, at.y, at.z + kSeatRaise};
            DCB* carrier = o->parent ? o->parent.get() : person;
            if (!query_SegmentClear(o, carrier, person->pos, to, 0)) continue;
            best = o, bestKind = k, bestSeat = n, bestDistance = dist;
        }
    }
    if (!best) return 0;
    if (object) *object = best;
    if (kind) *kind = bestKind;
    if (seat) *seat = bestSeat;
    if (distance) *distance = bestDistance;
    return 1;
}

// ---- requests

void seat_RequestEnter(DCB* person, DCB* object, int32_t kind, int32_t seat) {
    if (!person || !object) return;
    // A crouched or prone local player is first told to stand up. This message goes out ahead of
    // the enter request, so the host receives them in that order if the connection keeps it.
    if (kind == SEAT_EMPLACED && seatLocal(person) && (person->person_flags & (PFLAG_CROUCH | PFLAG_PRONE))) {
        uint8_t p[2];
        put_u16le(p, kSeatStandCommand);
        seatSend(SEAT_MSG_COMMAND, p, 2, SEAT_TO_HOST);
    }
    if (seatIsHost()) {
        seatHostEnter(person, object, seat, kind);
        return;
    }
    // A client changes nothing yet. The person is seated only when the host's SEAT_MSG_ENTERED
    // arrives.
    seatSendSix(SEAT_MSG_ENTER_REQUEST, person, object, seat, kind, SEAT_TO_HOST);
}

// Only the local player asks; on the host (and in single play) the request goes straight to the
// host's own handler, as the host's loopback connection would carry it.
void seat_RequestLeave(DCB* person, DCB* object, int32_t kind) {
    if (!seatLocal(person) || !object) return;
    if (seatIsHost()) {
        seat_OnLeaveRequest(person, object, kind);
        return;
    }
    // The seat is sent as 0 because the leave handler takes no seat number.
    seatSendSix(SEAT_MSG_LEAVE_REQUEST, person, object, 0, kind, SEAT_TO_HOST);
}

// Leaves without asking. The host announces it even if the leave function reported no change,
// unlike `seat_OnLeaveRequest`, which stays silent then.
void seat_DoLeave(DCB* person, DCB* object, int32_t kind) {
    seatLeave(person, object, kind);
    if (seatIsHost()) seatBroadcast(SEAT_MSG_LEFT, person, object, 0, kind, SEAT_TO_CLIENTS);
}

// ---- handlers

int32_t seat_OnEnterRequest(DCB* person, DCB* object, int32_t seat, int32_t kind) {
    return seatHostEnter(person, object, seat, kind);
}

int32_t seat_OnLeaveRequest(DCB* person, DCB* object, int32_t kind) {
    if (!seatLeave(person, object, kind)) return 0;
    seatBroadcast(SEAT_MSG_LEFT, person, object, 0, kind, SEAT_TO_CLIENTS);
    return 1;
}

void seat_OnLinkQuery(DCB* object) {
    if (!object) return;
    uint8_t p[8];
    // Links are sent as index plus one so that 0 can mean none: a gun at index 41 goes out as 42.
    // The queried object itself is sent as its plain index.
    auto plusOne = [](const DCB* o) { return static_cast<uint16_t>(o ? seat_ObjectIndex(o) + 1 : 0); };
    put_u16le(p, seatIndex16(object));
    // The order riding, parent, rider must match the mount, carrier and occupant that
    // `seat_ReceiveClient` unpacks.
    put_u16le(p + 2, plusOne(object->riding));
    put_u16le(p + 4, plusOne(object->parent));
    put_u16le(p + 6, plusOne(object->rider));
    seatSend(SEAT_MSG_LINK_STATE, p, 8, SEAT_TO_ASKER);
}

void seat_OnEnter(DCB* person, DCB* object, int32_t seat, int32_t kind) {
    // Marks the local player's slot before the weapon is taken, which the shared `seatEnter` does
    // not do.
    if (kind == SEAT_EMPLACED) {
        seatMarkSlot(person);
        ord_UseEmplaced(person, object, 1);
        return;
    }
    seatEnter(person, object, seat, kind, 1);
}

void seat_OnLeave(DCB* person, DCB* object, int32_t kind) { seatLeave(person, object, kind); }

// Takes over the host's view of one object's links and asks again about any object that disagrees.
// Corrections spread from object to object in this way and end once both sides of each link match.
void seat_OnLinkState(DCB* object, DCB* mount, DCB* carrier, DCB* occupant) {
    if (!object) return;
    // The old partners must be queried before the links are overwritten, as nothing would lead to
    // them afterwards. If the person was on one gun and the host names another, the first gun
    // still lists a rider and needs its own answer.
    if (object->rider && object->rider != occupant) seatQuery(object->rider);
    if (object->riding && object->riding != mount) seatQuery(object->riding);
    object->riding = mount;
    object->rider = occupant;
    object->parent = carrier;
    // The new partners should point back at this object; one that does not is out of date and is
    // queried too.
    if (mount && mount->rider != object) seatQuery(mount);
    if (occupant && occupant->riding != object) seatQuery(occupant);
    // Any link state that arrives during a scan moves it on by one gun, whichever object it was
    // about.
    if (seat_State.scanCursor >= 0) seatScanFrom(seat_State.scanCursor);
}

// Starting after -1 makes item 0 the first one looked at.
void seat_StartLinkScan() { seatScanFrom(-1); }

// ---- received messages

int32_t seat_ReceiveClient(int32_t type, const uint8_t* payload, int32_t size) {
    if (!payload) return seatLog("no payload", type), 0;
    if (type == SEAT_MSG_ENTERED || type == SEAT_MSG_LEFT) {
        if (size < 6) return seatLog("short payload", type), 0;
        DCB* person = seat_ObjectAt(get_u16le(payload));
        DCB* object = seat_ObjectAt(get_u16le(payload + 2));
        // Read from a single byte, so it cannot be negative and the upper limit is the only range
        // test needed.
        const int32_t kind = payload[5];
        if (!person || !object) return seatLog("no such object", type), 0;
        if (kind > SEAT_EMPLACED) return seatLog("unknown kind", type), 0;
        if (type == SEAT_MSG_ENTERED) seat_OnEnter(person, object, payload[4], kind);
        else seat_OnLeave(person, object, kind);
        return 1;
    }
    if (type == SEAT_MSG_LINK_STATE) {
        if (size < 8) return seatLog("short payload", type), 0;
        DCB* links[4];
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t v = get_u16le(payload + 2 * i);
            // The first value is a plain index and must name a live object. The other three carry
            // the plus one: 0 gives null, 42 gives the object at index 41.
            links[i] = i == 0 ? seat_ObjectAt(v) : v == 0 ? nullptr : seat_ObjectAt(v - 1);
            // A link that is not 0 but finds no object refuses the whole message before any link
            // is changed.
            if (!links[i] && (i == 0 || v != 0)) return seatLog("no such object", type), 0;
        }
        seat_OnLinkState(links[0], links[1], links[2], links[3]);
        return 1;
    }
    return seatLog("not a seat message", type), 0;
}

// Handles what clients send. A link query may name any live object, but enter and leave requests
// count only for the sender's own person.
int32_t seat_ReceiveHost(int32_t type, const uint8_t* payload, int32_t size, const DCB* senderPerson) {
    if (!payload) return seatLog("no payload", type), 0;
    if (type == SEAT_MSG_LINK_QUERY) {
        if (size < 2) return seatLog("short payload", type), 0;
        DCB* object = seat_ObjectAt(get_u16le(payload));
        if (!object) return seatLog("no such object", type), 0;
        seat_OnLinkQuery(object);
        return 1;
    }
    if (type != SEAT_MSG_ENTER_REQUEST && type != SEAT_MSG_LEAVE_REQUEST) return seatLog("not a seat message", type), 0;
    if (size < 6) return seatLog("short payload", type), 0;
    DCB* person = seat_ObjectAt(get_u16le(payload));
    DCB* object = seat_ObjectAt(get_u16le(payload + 2));
    const int32_t kind = payload[5];
    if (!person || !object) return seatLog("no such object", type), 0;
    if (!senderPerson || person != senderPerson) return seatLog("not the sender's own person", type), 0;
    if (kind > SEAT_EMPLACED) return seatLog("unknown kind", type), 0;
    if (type == SEAT_MSG_ENTER_REQUEST) seat_OnEnterRequest(person, object, payload[4], kind);
    else seat_OnLeaveRequest(person, object, kind);
    // 1 means the message was well formed and handed on, not that the person got in or out; the
    // handler's own result is dropped.
    return 1;
}

// Continues the given checksum over the seat links of people, then items, then the scan cursor.
// The order and the byte layout are part of the result, so two sides can compare digests only if
// both build them alike.
uint32_t seat_Digest(uint32_t crc) {
    std::vector<uint8_t> bytes;
    auto half = [&bytes](const DCB* o) {
        const int32_t v = o ? seat_ObjectIndex(o) + 1 : 0;
        bytes.push_back(static_cast<uint8_t>(v)), bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    const DcbSpan spans[2] = {{dcb_Arrays.people, dcb_Arrays.peopleCount}, {dcb_Arrays.items, dcb_Arrays.itemCount}};
    for (const DcbSpan& span : spans)
        for (int32_t i = 0; span.array && i < span.count; ++i) {
            const DCB& o = span.array[i];
            // Objects without a mount, rider or seat number are left out. A parent alone does not
            // bring an object in, but it is included for those that are.
            if (!o.def_index || (!o.riding && !o.rider && !o.seat_number)) continue;
            half(&o), half(o.riding), half(o.rider), half(o.parent);
            bytes.push_back(o.seat_number);
        }
    const int32_t cursor = seat_State.scanCursor;
    // Goes in low byte first; an idle cursor of -1 adds four bytes of 0xFF.
    for (int32_t i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(uint32_t(cursor) >> (8 * i)));
    return util_Crc32Continue(bytes.data(), static_cast<int32_t>(bytes.size()), crc);
}

// ---- mounted guns

int32_t dcb_SeatOnGun(DCB* person, DCB* gun, int32_t seat) {
    if (!person || !gun) return 0;
    if (person->riding == gun && gun->rider == person) return 0;
    // An occupied gun is refused rather than taken over, and the 0 makes `seatHostEnter` treat the
    // request as refused.
    if (gun->rider) return 0;
    if (!gun->def || !(gun->def->attributes & ITEMATTR_PLAYERCONTROL)) return 0;
    // `riding` and `rider` mirror each other and must be set together, since the rest of the file
    // follows the link from either end.
    person->riding = gun;
    gun->rider = person;
    person->seat_number = static_cast<uint8_t>(seat);
    return 1;
}

// Either side may be null, and the other is still cleared. The result is always 1, so on the host
// a gun leave request is always announced.
int32_t dcb_LeaveGun(DCB* person, DCB* gun) {
    if (person) {
        person->riding = nullptr;
        person->seat_number = 0;
    }
    if (gun) gun->rider = nullptr;
    return 1;
}
