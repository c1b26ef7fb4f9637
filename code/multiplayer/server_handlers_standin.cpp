/*
 * Records system events as a running count plus the latest code.
 */
#include "multiplayer/server_handlers_standin.h"

#include "multiplayer/server_player.h"

SrvstubState srvstub_State;

void srvstub_Reset() { srvstub_State = SrvstubState{}; }

void server_SystemEvent(int32_t code) {
    ++srvstub_State.systemEvents;
    srvstub_State.lastSystemEvent = code;
}
