// What the host sends of the world's events: deaths, sound events, object events and respawn
// counts, and the broadcast every server message leaves through. Each call also appends one record
// to the world's event list (world/events.h) that tools and tests read.
#pragma once

#include <cstdint>

struct DCB;
struct SndTrigSet;
struct WorldEvent;

// The world's events reach the host here: the sender installed with the world (world/events.h)
// at start-up. Each kind goes to the host's function for it below or in the wreck, scenery and
// flag messages.
void server_SendWorldEvent(const WorldEvent& event);
void server_InstallWorldEvents();

// The host tells every player that the person died (server/server_kill.cpp); each death is
// also recorded here (server_RecordDeath).
void server_SendDeath(DCB* person);
void server_RecordDeath(DCB* person);
// On a networked host: message 0x31 (kind 1, the sound set's name, the point) to the in-game
// players, reliably, recorded here; nothing otherwise.
void server_SendSoundEvent(const char* name, const int32_t point[3]);
// The recipient filter word the next server_Broadcast uses: the send buffer's flags
// (server/server_send.h).
extern int32_t server_RecipientFilter;
// Packs the host's object event record of code `kind` for the object (server/objnet_event.h);
// the length, 0 when it is not built (not hosting, no codec, a code the codec refuses, no room).
int32_t server_PackObjectEvent(uint8_t* buffer, int32_t capacity, DCB* object, int32_t kind);
// Queues a message (send flags and lifetime as msg_Queue's: -1 reliable, 0 once) on the connection of
// every player record passing the recipient filter. Never to free, overflowed or robot records, nor
// to parked records in states 8 and 9. 0, or -1 when the queue of at least one recipient refused it.
int server_Broadcast(int32_t type, int32_t flags, int32_t lifetime, const uint8_t* buffer, int32_t length);
// On the host: one unit of the person's kind re-entered play.
void server_CountRespawn(DCB* person);
