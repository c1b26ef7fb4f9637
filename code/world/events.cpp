#include "world/events.h"

#include "engine/wsnd.h"
#include "particles/pfx.h"
#include "world/dcb.h"
#include "world/destroy.h"

WorldEventsState events_State;

namespace {

void send(const WorldEvent& e) {
    if (events_State.sender) events_State.sender(e);
}

// An event about one object and nothing more.
void sendAbout(int32_t kind, DCB* object) {
    WorldEvent e;
    e.kind = kind;
    e.object = object;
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
    return index >= 0 && index < events_State.count ? &events_State.list[index] : nullptr;
}
int32_t events_Dropped() { return events_State.dropped; }
void events_Clear() {
    events_State.count = 0;
    events_State.dropped = 0;
}

WorldEventRecord* events_Append(int32_t kind, const DCB* object) {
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
    dcb_SprayDebris(source, at, count);
}

void events_Debris(DCB* source, const int32_t point[3]) {
    if (!point) return;
    const PosRecord at{point[0], point[1], point[2], 0, 0, 0};
    events_PartBroken(source, &at, 200);
}

void events_Effect(const int32_t point[3], const char* effect, SndTrigSet* sound) {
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
    if (effect && effect[0]) pfx_SpawnAt(nullptr, nullptr, point, id);
    if (sound) wsnd_PlayAt(sound, point);
}

void events_Remove(DCB* object) {
    if (!object) return;
    sendAbout(WEV_REMOVED, object);
    dcb_Delete(object);
}

void events_FlagState(DCB* flag) { sendAbout(WEV_FLAG_STATE, flag); }

void events_Message(int32_t type, int32_t flags, int32_t lifetime, int32_t filter, const uint8_t* bytes,
                    int32_t length) {
    WorldEvent e = wireEvent(WEV_MESSAGE, type, flags, lifetime, filter);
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
