// Object events: the state change of one object between the host and its clients, carried by
// server messages 0x12 (object event) and 0x41 (round event) and client message 0x0a.
//
// Record (little-endian, packed): s16 object index in the whole object block (0-based, people
// first; a round event: the shooter's people index); u16 item id of the object's definition (a
// round event: the round id); byte event code; the payload of the object's class codec
// (server/objnet.h). Its length is 5 + the payload's.
#pragma once

#include <cstdint>

#include "wire/mpwire.h"
#include "world/events.h"  // kObjectEventType: the world's events send it too

struct DCB;
struct ServerPlayer;

constexpr int32_t kObjectEventHead = 5;
constexpr int32_t kObjectEventCapacity = 1024;
constexpr int32_t kClientEventType = WIRE_C_OBJECT_EVENT;
constexpr int32_t kObjectRemoveType = WIRE_C_RESYNC;

// Writes the record's head for the object (its 0-based index, its item id, the code): its length,
// or -1 for an object outside the object block or without a definition, or no room.
int32_t objnet_WriteEventHead(const DCB* object, uint8_t* record, int32_t capacity, int32_t code);
// Builds the record on the host (mode 1): -1 when not hosting, for an object without a codec or
// outside the object block, or when the codec refuses or its payload does not fit; else 0 with
// the record's length.
int32_t objnet_BuildObjectEvent(DCB* object, uint8_t* record, int32_t capacity, int32_t code, int32_t* length);
// The same on a process with a local player (mode 3).
int32_t objnet_BuildClientEvent(DCB* object, uint8_t* record, int32_t capacity, int32_t code, int32_t* length);

// What applying a record came to.
enum : int32_t {
    OBJNET_EVENT_REFUSED = -1,   // short, naming no slot of the arrays, or its payload refused
    OBJNET_EVENT_APPLIED = 0,    // the codec took it
    OBJNET_EVENT_IGNORED = 1,    // nothing to do here (no local player, the host, the own person)
    OBJNET_EVENT_REQUESTED = 2,  // the slot is out of step: the client asks for its full state (0x0d)
};
// 0x12 on a client (mode 2). For a slot that is free or holds another item the answer is
// OBJNET_EVENT_REQUESTED, and the client's handler asks the server for the object's full state
// with one reliable 0x0d {s16 index}; the local player's own person is left alone (the client
// reports it with code 10).
int32_t objnet_ApplyObjectEvent(const uint8_t* record, int32_t length);
// 0x41 on a client: the event of a round still flying (weapons/ord_net.h).
int32_t objnet_ApplyRoundEvent(const uint8_t* record, int32_t length);
// 0x0a on the host (mode 4): only for the sender's own person; the codec's result, -1 otherwise.
int32_t objnet_ApplyClientEvent(ServerPlayer* sender, const uint8_t* record, int32_t length);
