// What the character code asks the host to send: deaths, sound events, object events and
// respawn counts, and the broadcast every server message leaves through. Each call also appends
// one record to a bounded outgoing list that tools and tests read.
#pragma once

#include <cstdint>

struct DCB;
struct SndTrigSet;

enum OutgoingKind : int32_t {
    OUT_DEATH = 1,        // message 0x0e: object index, low half of goal_ref
    OUT_SOUND_EVENT = 2,  // message 0x31: the sound name and the point
    OUT_BROADCAST = 3,    // a packed message for every player passing the recipient filter
    OUT_RESPAWN = 4,      // a unit re-entering play, counted in the host's statistics
};

struct OutgoingRecord {
    int32_t kind;
    int32_t object;     // 1-based object index, 0 none
    int32_t values[4];  // death: goal_ref; sound: x, y, z; broadcast: type, flags, lifetime, filter
    char name[24];      // sound name, or empty
    int32_t length;     // broadcast: the payload's length
    uint8_t bytes[40];  // broadcast: its first bytes
};

constexpr int32_t kOutgoingCapacity = 256;

// The list since the last clear; records past the capacity are dropped and counted.
int32_t server_OutgoingCount();
const OutgoingRecord* server_OutgoingAt(int32_t index);
int32_t server_OutgoingDropped();
void server_ClearOutgoing();

// The host tells every player that the person died (multiplayer/server_kill.cpp); each death is
// also recorded here (server_RecordDeath).
void server_SendDeath(DCB* person);
void server_RecordDeath(DCB* person);
// On a networked host: message 0x31 (kind 1, the sound set's name, the point) to the in-game
// players, reliably, recorded here; nothing otherwise.
void server_SendSoundEvent(const char* name, const int32_t point[3]);
// The recipient filter word the next server_Broadcast uses: the send buffer's flags
// (multiplayer/server_send.h).
extern int32_t server_RecipientFilter;
// Packs the host's object event record of code `kind` for the object (multiplayer/objnet_event.h);
// the length, 0 when it is not built (not hosting, no codec, a code the codec refuses, no room).
int32_t server_PackObjectEvent(uint8_t* buffer, int32_t capacity, DCB* object, int32_t kind);
// Queues a message (send flags and lifetime as msg_Queue's: -1 reliable, 0 once) on the connection of
// every player record passing the recipient filter. Never to free, overflowed or robot records, nor
// to parked records in states 8 and 9. 0, or -1 when the queue of at least one recipient refused it.
int server_Broadcast(int32_t type, int32_t flags, int32_t lifetime, const uint8_t* buffer, int32_t length);
// On the host: one unit of the person's kind re-entered play.
void server_CountRespawn(DCB* person);
