// What the server's message handlers need of a server part that does not exist yet: the system
// event hook. (Stand-in: it records its call in srvstub_State and acts on nothing.)
#pragma once

#include <cstdint>

#include "multiplayer/objnet_event.h"

struct DCB;
struct ServerPlayer;

struct SrvstubState {
    int32_t systemEvents;
    int32_t lastSystemEvent;
};
extern SrvstubState srvstub_State;
void srvstub_Reset();

// The system event hook (punt codes); recorded.
void server_SystemEvent(int32_t code);
