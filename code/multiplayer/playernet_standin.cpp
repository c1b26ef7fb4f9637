/*
 * Holds the client's starting state and packs its events; a jump is the server time, low byte
 * first, so 0x01020304 becomes 04 03 02 01, and too small a buffer yields 0.
 */
#include "multiplayer/playernet.h"

#include "multiplayer/objnet_event.h"

int32_t client_slot = -1;
int32_t client_gamestate = 0;
int32_t client_ServerTime = 0;
int32_t client_PoofMode = 0;

int32_t client_PackJump(uint8_t* buffer, int32_t capacity) {
    if (!buffer || capacity < 4) return 0;
    const uint32_t t = static_cast<uint32_t>(client_ServerTime);
    for (int i = 0; i < 4; ++i) buffer[i] = static_cast<uint8_t>(t >> (8 * i));
    return 4;
}

int32_t client_PackObjectEvent(uint8_t* buffer, int32_t capacity, DCB* object, int32_t kind) {
    int32_t length = 0;
    return objnet_BuildClientEvent(object, buffer, capacity, kind, &length) == 0 ? length : 0;
}
