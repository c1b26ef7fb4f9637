// What the player-driven person update needs of the networked game: the client's slot and game
// state, the jump and object-event packers and the poof mode; and of the host's server, its players'
// airborne-step counts (server/server_air.h).
#pragma once

#include <cstdint>

#include "server/server_air.h"

struct DCB;

// The client's player slot (-1 when it has none) and the game state value received from the server.
extern int32_t client_slot;
extern int32_t client_gamestate;
// The time stamp word the client keeps of the server's clock: its fire clock as last packed.
extern int32_t client_ServerTime;
// The movement doubling the server can switch on for a client ("!Poof!", "!Unpoof!").
extern int32_t client_PoofMode;

// The body of client message 0x37: the client's fire clock (started by the server's 0x5e), 4 bytes
// little-endian. The length, 0 when the buffer is too small.
int32_t client_PackJump(uint8_t* buffer, int32_t capacity);
// The object event record (server/objnet_event.h) of code `kind` this client reports for the
// object; 0 when it is not built (no local player, no codec, a code the codec does not know, or
// it does not fit).
int32_t client_PackObjectEvent(uint8_t* buffer, int32_t capacity, DCB* object, int32_t kind);
