// The client's values the player-driven person update reads, and its two packers: the jump
// (0x37, the client's fire clock, which the server compares with the clock reports of 0x34) and
// the local person's object event.
#include "client/playernet.h"

#include "client/client.h"
#include "engine/bytes.h"
#include "server/objnet_event.h"
#include "server/outgoing.h"

int32_t client_slot = -1;
// No server message carries a game state: the music variable it feeds stays 0.
int32_t client_gamestate = 0;
int32_t client_ServerTime = 0;
int32_t client_PoofMode = 0;

int32_t client_PackJump(uint8_t* buffer, int32_t capacity) {
    if (!buffer || capacity < 4) return 0;
    client_ServerTime = static_cast<int32_t>(client_State.clockFrame);
    put_u32le(buffer, client_State.clockFrame);
    return 4;
}

int32_t client_PackObjectEvent(uint8_t* buffer, int32_t capacity, DCB* object, int32_t kind) {
    int32_t length = 0;
    return objnet_BuildClientEvent(object, buffer, capacity, kind, &length) == 0 ? length : 0;
}
