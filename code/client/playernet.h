// What the player-driven person update needs of the multiplayer client and server: the client's
// slot and game state, the jump and object-event packers, the server's players by index and their
// airborne-step counts, and the poof mode.
#pragma once

#include <cstdint>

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

// The part of the host's player record (ServerPlayer, server/server_player.h) the air-step
// check reads.
struct ServerPlayerAir {
    int16_t airSteps;
    uint8_t resetAirSteps;
};
// The air-step record of a slot of the player table; null outside the table or without one.
ServerPlayerAir* server_PlayerByIndex(int32_t index);
void server_CountAirStep(ServerPlayerAir* player);
void server_ClearAirSteps(ServerPlayerAir* player);
// Zeroes the air-step record of every slot (tests, a new game).
void server_ResetAirRecords();
