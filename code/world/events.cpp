/*
 * Turns things that happen in the world into WorldEvent values and hands them to one installed
 * sender. Each events_* function fills in the fields its kind uses and calls the sender
 * synchronously; a few then do local work, such as spraying debris, starting an effect or deleting
 * the object. The event lives on the caller's stack and its pointers are borrowed, so a sender
 * that needs anything later must copy it. Separately, events_State holds a bounded record list,
 * which events_Append fills and these event functions don't touch themselves.
 */
#include "world/events.h"

#include "engine/wsnd.h"
#include "particles/pfx.h"
#include "world/dcb.h"
#include "world/destroy.h"

// Static storage starts zeroed, so the list is empty and the sender null until one is installed.
WorldEventsState events_State;

namespace {

void send(const WorldEvent& e) {
    // Without a sender the event is dropped silently, and the caller still goes on to its local
    // part.
    if (events_State.sender) events_State.sender(e);
}

// An event about one object and nothing more.
void sendAbout(int32_t kind, DCB* object) {
    WorldEvent e;
    e.kind = kind;
    e.object = object;
    send(e);
}

// An event between two objects (a person and a flag, a medic and a patient, a shooter and a target).
void sendBetween(int32_t kind, DCB* object, DCB* other) {
    WorldEvent e;
    e.kind = kind;
    e.object = object;
    e.other = other;
    send(e);
}

// An event that goes out as a message of `type`, with its send flags, lifetime and recipient filter.
WorldEvent wireEvent(int32_t kind, int32_t type, int32_t flags, int32_t lifetime, int32_t filter) {
    WorldEvent e;
    e.kind = kind;
    e.type = type;
    e.flags = flags;
    e.lifetime = lifetime;
    e.filter = filter;
    return e;
}

}  // namespace

int32_t events_Count() { return events_State.count; }
const WorldEventRecord* events_At(int32_t index) {
    // Valid indexes run from 0 to count - 1, so slots left over from before a clear can't be
    // reached.
    return index >= 0 && index < events_State.count ? &events_State.list[index] : nullptr;
}
int32_t events_Dropped() { return events_State.dropped; }
void events_Clear() {
    events_State.count = 0;
    events_State.dropped = 0;
}

WorldEventRecord* events_Append(int32_t kind, const DCB* object) {
    // A full list keeps its oldest records: the 257th append since a clear is counted as dropped
    // and returns null, which callers must check.
    if (events_State.count >= kWorldEventCapacity) {
        ++events_State.dropped;
        return nullptr;
    }
    WorldEventRecord* r = &events_State.list[events_State.count++];
    *r = WorldEventRecord{};
    r->kind = kind;
    r->object = dcb_PersonIndex(object);
    return r;
}

void events_SetSender(WorldEventSender sender) { events_State.sender = sender; }
bool events_HasSender() { return events_State.sender != nullptr; }

void events_Death(DCB* person) { sendAbout(WEV_DEATH, person); }

void events_Sound(const char* name, const int32_t point[3]) {
    if (!point) return;
    WorldEvent e;
    e.kind = WEV_SOUND;
    e.name = name;
    e.at = PosRecord{point[0], point[1], point[2], 0, 0, 0};
    send(e);
}

void events_Respawn(DCB* person) { sendAbout(WEV_RESPAWN, person); }

void events_Destroyed(DCB* object, int32_t cause) {
    WorldEvent e;
    e.kind = WEV_DESTROYED;
    e.object = object;
    // The cause travels in the general count field.
    e.count = cause;
    send(e);
}

void events_DestroyedBy(DCB* attacker, DCB* object) {
    WorldEvent e;
    e.kind = WEV_DESTROYED_BY;
    e.object = object;
    e.other = attacker;
    send(e);
}

void events_PartBroken(DCB* source, const PosRecord* at, int32_t count) {
    if (at) {
        WorldEvent e;
        e.kind = WEV_PART_BROKEN;
        e.other = source;
        e.at = *at;
        e.count = count;
        send(e);
    }
    // Outside the test on purpose of order: the event goes out before the local spray, and the
    // spray is called even when no event was sent.
    dcb_SprayDebris(source, at, count);
}

void events_Debris(DCB* source, const int32_t point[3]) {
    if (!point) return;
    // The last three fields are zero, so this debris carries no direction.
    const PosRecord at{point[0], point[1], point[2], 0, 0, 0};
    events_PartBroken(source, &at, 200);
}

void events_Effect(const int32_t point[3], const char* effect, SndTrigSet* sound) {
    // Looked up before sending because the sender gets the id in count as well as the name; a null
    // or empty name gives id 0.
    const int32_t id = effect && effect[0] ? pfx_FindEffect(effect) : 0;
    if (point) {
        WorldEvent e;
        e.kind = WEV_EFFECT;
        e.at = PosRecord{point[0], point[1], point[2], 0, 0, 0};
        e.count = id;
        e.name = effect;
        e.sound = sound;
        send(e);
    }
    // The local effect and sound don't depend on each other or on a sender: a sound set with no
    // effect name is still played.
    if (effect && effect[0]) pfx_SpawnAt(nullptr, nullptr, point, id);
    if (sound) wsnd_PlayAt(sound, point);
}

void events_Remove(DCB* object) {
    if (!object) return;
    // The event must go out before the delete, while the sender can still read the object.
    sendAbout(WEV_REMOVED, object);
    dcb_Delete(object);
}

void events_FlagState(DCB* flag) { sendAbout(WEV_FLAG_STATE, flag); }

void events_Message(int32_t type, int32_t flags, int32_t lifetime, int32_t filter, const uint8_t* bytes,
                    int32_t length) {
    WorldEvent e = wireEvent(WEV_MESSAGE, type, flags, lifetime, filter);
    // Only the pointer is passed on, so the caller's buffer has to stay valid until this call
    // returns.
    e.bytes = bytes;
    e.length = length;
    send(e);
}

void events_ObjectEvent(DCB* object, int32_t code, int32_t type, int32_t flags, int32_t lifetime, int32_t filter) {
    WorldEvent e = wireEvent(WEV_OBJECT_EVENT, type, flags, lifetime, filter);
    e.object = object;
    e.count = code;
    send(e);
}

void events_RoundEvent(Round* round, int32_t code, int32_t type, int32_t flags, int32_t lifetime, int32_t filter) {
    WorldEvent e = wireEvent(WEV_ROUND_EVENT, type, flags, lifetime, filter);
    e.round = round;
    e.count = code;
    send(e);
}

// The arguments swap places: the flag is the event's object and the person its other. The capture
// and pick-up calls below do the same.
void events_FlagTaken(DCB* person, DCB* flag) { sendBetween(WEV_FLAG_TAKEN, flag, person); }

void events_FlagReturned(DCB* person, DCB* flag, const int32_t from[3]) {
    WorldEvent e;
    e.kind = WEV_FLAG_RETURNED;
    e.object = flag;
    e.other = person;
    // The old place is passed separately, so it doesn't depend on where the flag is now; from is
    // read without a null test and must hold three values.
    e.at = PosRecord{from[0], from[1], from[2], 0, 0, 0};
    send(e);
}

void events_FlagCaptured(DCB* person, DCB* flag) { sendBetween(WEV_FLAG_CAPTURED, flag, person); }
void events_FlagPickedUp(DCB* carrier, DCB* flag) { sendBetween(WEV_FLAG_PICKED_UP, flag, carrier); }
void events_FlagHome(DCB* flag) { sendAbout(WEV_FLAG_HOME, flag); }

void events_TeamTouch(DCB* point, int32_t side, DCB* person) {
    WorldEvent e;
    e.kind = WEV_TEAM_TOUCH;
    e.object = point;
    e.other = person;
    e.count = side;
    send(e);
}

void events_Crush(const int32_t lo[3], const int32_t hi[3]) {
    WorldEvent e;
    e.kind = WEV_CRUSH;
    // A box needs two points, so the low corner uses at and the high corner goes in to.
    e.at = PosRecord{lo[0], lo[1], lo[2], 0, 0, 0};
    for (int a = 0; a < 3; ++a) e.to[a] = hi[a];
    send(e);
}

// The target is the event's object and the shooter its other, the reverse of the parameter order;
// the medic calls below already take the patient first.
void events_KillNotice(DCB* shooter, DCB* target) { sendBetween(WEV_KILL_NOTICE, target, shooter); }
void events_MedicHeal(DCB* patient, DCB* medic) { sendBetween(WEV_MEDIC_HEAL, patient, medic); }
void events_MedicRevive(DCB* patient, DCB* medic) { sendBetween(WEV_MEDIC_REVIVE, patient, medic); }
void events_WeaponPickup(DCB* person, DCB* powerup) { sendBetween(WEV_WEAPON_PICKUP, powerup, person); }
