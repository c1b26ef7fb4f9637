// The world's event list: what the world, the weapons and the people tell the players (a death, a
// sound event, an object destroyed or removed, a part broken, an effect, a flag's state, a unit's
// respawn, a message of their own), and every message the host queues for the players. The code
// that makes an event calls one of the events_* functions below, which hands it to the sender the
// multiplayer folder installs at start-up and then does the event's part here. The host sends it in
// that call, so each message leaves in its place among those the host queues around it. What the
// host sent (the deaths, sound events and respawns it counted, each message it queued) is kept as
// one record a line in a bounded list that tools and tests read (events_Count, events_At).
#pragma once

#include <cstdint>

#include "engine/math.h"

struct DCB;
struct Round;
struct SndTrigSet;

enum WorldEventKind : int32_t {
    WEV_DEATH = 1,          // a person died: object, values[0] the low half of its goal_ref
    WEV_SOUND = 2,          // a sound event: name, point in values[0..2]
    WEV_BROADCAST = 3,      // a message queued for the players: type, flags, lifetime, recipient filter
    WEV_RESPAWN = 4,        // a unit re-entered play: object
    WEV_DESTROYED = 5,      // an object was destroyed: object, values[0] the cause (the part, 0, -1)
    WEV_DESTROYED_BY = 6,   // an object was destroyed by an attacker: object, values[0] the attacker's index
    WEV_PART_BROKEN = 7,    // debris broke off: object the source, values[0..2] point, values[3] pieces
    WEV_REMOVED = 8,        // an object left the world: object
    WEV_EFFECT = 9,         // an effect and its sound at a point: name the effect, values[0..2] point
    WEV_FLAG_STATE = 10,    // a flag was taken, dropped or returned: object
    WEV_MESSAGE = 11,       // a message the world packed itself: values as WEV_BROADCAST
    WEV_OBJECT_EVENT = 12,  // an object's event record: object, values[0] message type, values[1] code
    WEV_ROUND_EVENT = 13,   // a round's event record: values[0] message type, values[1] code
    // The host's rules that follow from what happened here (scores, notices, pickups); they keep no
    // record of their own, the messages they queue are kept as WEV_BROADCAST.
    WEV_FLAG_TAKEN = 14,      // a person took a flag: object the flag, other the person
    WEV_FLAG_RETURNED = 15,   // a person brought the side's flag home: object, other, at its old place
    WEV_FLAG_CAPTURED = 16,   // a person scored with the flag carried: object the flag, other the person
    WEV_FLAG_PICKED_UP = 17,  // a carrier picked a flag up: object the flag, other the carrier
    WEV_FLAG_HOME = 18,       // a dropped flag went home by itself: object
    WEV_TEAM_TOUCH = 19,      // a person touched a capture point: object the point, other the person, count the side
    WEV_CRUSH = 20,           // what falls kills the people in a box: at its low corner, to its high one
    WEV_KILL_NOTICE = 21,     // a round's hit may have killed: other the shooter, object the target
    WEV_MEDIC_HEAL = 22,      // a medic healed a person: object the patient, other the medic
    WEV_MEDIC_REVIVE = 23,    // a medic revived a person: object the patient, other the medic
    WEV_WEAPON_PICKUP = 24,   // a person picked up a weapon powerup: object the powerup, other the person
};

// One event as it is made. Only the fields its kind names are used.
struct WorldEvent {
    int32_t kind = 0;
    DCB* object = nullptr;
    DCB* other = nullptr;         // the attacker, or the source of debris
    Round* round = nullptr;       // WEV_ROUND_EVENT: the round
    PosRecord at{};               // the point (x, y, z), and for debris its direction
    int32_t to[3] = {};           // WEV_CRUSH: the box's high corner
    int32_t count = 0;            // debris pieces; the object event's code; the round event's code
    const char* name = nullptr;   // sound or effect name
    SndTrigSet* sound = nullptr;  // the effect's sound set
    int32_t type = 0;             // WEV_MESSAGE, WEV_OBJECT_EVENT, WEV_ROUND_EVENT: the message
    int32_t flags = 0;
    int32_t lifetime = 0;
    int32_t filter = 0;  // the recipient filter word
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
};

// One kept record.
struct WorldEventRecord {
    int32_t kind;
    int32_t object;     // 1-based object index, 0 none
    int32_t values[4];  // as the kind says
    char name[24];      // sound or effect name, or empty
    int32_t length;     // a message: the payload's length
    uint8_t bytes[40];  // a message: its first bytes
};

constexpr int32_t kWorldEventCapacity = 256;

// The host's side of an event: the multiplayer folder sends it (and does what the host does with
// it: scores, statistics, the satchels of a player's removed person). Installed once at start-up;
// until then an event only does its part here.
using WorldEventSender = void (*)(const WorldEvent& event);

struct WorldEventsState {
    WorldEventRecord list[kWorldEventCapacity];
    int32_t count;
    int32_t dropped;
    WorldEventSender sender;
};
extern WorldEventsState events_State;

// The list since the last clear; records past the capacity are dropped and counted. The clear
// keeps the sender.
int32_t events_Count();
const WorldEventRecord* events_At(int32_t index);
int32_t events_Dropped();
void events_Clear();
// Appends a record of the kind for the object (may be null); null when the list is full.
WorldEventRecord* events_Append(int32_t kind, const DCB* object);

void events_SetSender(WorldEventSender sender);
bool events_HasSender();

// The events. Each goes to the sender, which acts on the host as the kind says, then does its part
// here. A person died (the host tells the players and scores it).
void events_Death(DCB* person);
// A sound event at the point (sent by a networked host).
void events_Sound(const char* name, const int32_t point[3]);
// A unit of the person's kind re-entered play (counted by the host).
void events_Respawn(DCB* person);
// The object was destroyed; cause is the part hit, 0 or -1 (sent by a host).
void events_Destroyed(DCB* object, int32_t cause);
// The object was destroyed by the attacker (networked host: sent, and an objective scores).
void events_DestroyedBy(DCB* attacker, DCB* object);
// Debris broke off at the point (sent by a networked host), then sprays here.
void events_PartBroken(DCB* source, const PosRecord* at, int32_t count);
// 200 pieces of debris at the point, as events_PartBroken.
void events_Debris(DCB* source, const int32_t point[3]);
// The effect and its sound at the point (sent by a networked host), then started and played here.
void events_Effect(const int32_t point[3], const char* effect, SndTrigSet* sound);
// The object leaves the world (the host tells the players), then is deleted.
void events_Remove(DCB* object);
// The flag's state changed (sent by a host).
void events_FlagState(DCB* flag);
// A message the caller packed, to the players the filter passes (send flags and lifetime as
// msg_Queue's).
void events_Message(int32_t type, int32_t flags, int32_t lifetime, int32_t filter, const uint8_t* bytes,
                    int32_t length);
// The message an object's event record goes out in on its own (the wire header's object event).
constexpr int32_t kObjectEventType = 0x12;
// The host's flag rules: a person took the flag, brought the side's own flag home from `from`,
// scored with the flag carried; a carrier picked a flag up; a dropped flag went home by itself.
void events_FlagTaken(DCB* person, DCB* flag);
void events_FlagReturned(DCB* person, DCB* flag, const int32_t from[3]);
void events_FlagCaptured(DCB* person, DCB* flag);
void events_FlagPickedUp(DCB* carrier, DCB* flag);
void events_FlagHome(DCB* flag);
// A person of `side` touched a capture point (the host counts it once its start countdown is over).
void events_TeamTouch(DCB* point, int32_t side, DCB* person);
// Whatever fell kills the people in the box from `lo` to `hi` (the host's kill and its notices).
void events_Crush(const int32_t lo[3], const int32_t hi[3]);
// A round of the shooter hit the target (the host's kill notice when it died).
void events_KillNotice(DCB* shooter, DCB* target);
// A medic healed or revived the patient (the host's score and notice).
void events_MedicHeal(DCB* patient, DCB* medic);
void events_MedicRevive(DCB* patient, DCB* medic);
// The person picked up a weapon powerup (the host gives the weapon and tells the player).
void events_WeaponPickup(DCB* person, DCB* powerup);
// The object's event record of the code as message `type`, when the host can build it.
void events_ObjectEvent(DCB* object, int32_t code, int32_t type, int32_t flags, int32_t lifetime, int32_t filter);
// The round's event record of the code as message `type`, when the host can build it.
void events_RoundEvent(Round* round, int32_t code, int32_t type, int32_t flags, int32_t lifetime, int32_t filter);
