#include "multiplayer/server_handlers_standin.h"

#include "multiplayer/server_player.h"

SrvstubState srvstub_State;

void srvstub_Reset() { srvstub_State = SrvstubState{}; }

void server_SystemEvent(int32_t code) {
    ++srvstub_State.systemEvents;
    srvstub_State.lastSystemEvent = code;
}

int32_t objnet_ApplyClientEvent(ServerPlayer*, const uint8_t*, int32_t) {
    ++srvstub_State.objectEvents;
    return -1;
}

void server_OnPositionOffset(void*, const uint8_t*, int length) {
    if (length >= 6) ++srvstub_State.positionMessages;
}

void server_OnFullPosition(void*, const uint8_t*, int length) {
    if (length >= 12) ++srvstub_State.positionMessages;
}

// Only the whole words present count.
void server_OnModelWords(void*, const uint8_t*, int length) {
    if (length > 0) srvstub_State.modelWords += length / 4;
}
