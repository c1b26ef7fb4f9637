// What the server's message handlers need of server parts that do not exist yet: punting and parking, the system event hook, the object events of clients, the
// position messages. (Stand-ins: each records its call in srvstub_State and acts on
// nothing, except that a punt marks the record punted and a kick parks it, so a punted player is
// never judged twice.)
#pragma once

#include <cstdint>

struct DCB;
struct ServerPlayer;

struct SrvstubState {
    int32_t systemEvents;
    int32_t lastSystemEvent;
    int32_t objectEvents;
    int32_t positionMessages;
    int32_t modelWords;
};
extern SrvstubState srvstub_State;
void srvstub_Reset();

// The system event hook (punt codes); recorded.
void server_SystemEvent(int32_t code);
// Applies an object event a client built; -1 (nothing applied yet).
int32_t objnet_ApplyClientEvent(ServerPlayer* sender, const uint8_t* payload, int32_t length);

// Handlers of the position messages (0x3d, 0x3e, 0x40): length checked and recorded.
void server_OnPositionOffset(void* player, const uint8_t* payload, int length);
void server_OnFullPosition(void* player, const uint8_t* payload, int length);
void server_OnModelWords(void* player, const uint8_t* payload, int length);
