// Object state that the object world hands to the network game: animated elements (doors), flags
// and items picked up, dropped or returned. Every sender does nothing unless this process hosts.
#pragma once

#include <cstdint>

struct DCB;

// Host: broadcasts the state of the object's door (1-based number).
void server_SendObjectAnimState(DCB* object, int32_t door);
// Host: tells the clients that the carrier picked up the flag (server_SendItemTaken).
void server_FlagPickedUp(DCB* carrier, DCB* flag);
// Host: message 0x2b of a flag item (flags, position, carrier) to all, sent once.
void server_SendFlagState(DCB* flag);
// Host: notice 20 {person, item x, y}; the host's own person marks the nearest base; a flag's state.
void server_SendItemTaken(DCB* person, DCB* item);
// Host: notice 21 {person, value, object}, the score event of a saved item, a flag's state.
void server_SendItemDropped(DCB* person, DCB* item, int32_t value, int32_t object);
// Host: notice 35, 36 or 37 for flag 4091, 4093 or 4095, and its state.
void server_SendFlagReturned(DCB* flag);
