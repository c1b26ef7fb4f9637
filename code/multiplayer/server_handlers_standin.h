// What the server's message handlers need of server parts that do not exist yet: the fired-round
// step, punting and parking, the system event hook, respawn and the object events of
// clients. (Stand-ins: each records its call in srvstub_State and acts on
// nothing, except that a punt marks the record punted and a kick parks it, so a punted player is
// never judged twice.)
#pragma once

#include <cstdint>

#include "multiplayer/objnet_event.h"

struct DCB;
struct ServerPlayer;

// A round a client fired, as the server rebuilds it from message 0x03.
struct FiredRoundRequest {
    uint8_t remote;
    DCB* shooter;
    int32_t fireFlags;
    int32_t index;  // weapon or ammunition index
    uint32_t seed;
    int32_t pos[3];
    int32_t yaw, pitch, roll;
    DCB* target;
    uint16_t roundId;
    uint8_t mode, aim, speed;
};

struct SrvstubState {
    int32_t firedRounds;
    FiredRoundRequest lastRound;
    int32_t systemEvents;
    int32_t lastSystemEvent;
    int32_t respawns;
    int32_t lastRespawnSpawn;
    int32_t objectEvents;
};
extern SrvstubState srvstub_State;
void srvstub_Reset();

// Fires a client's round on the server; 0 when taken (no round is made yet: only recorded).
int32_t server_ClientFiredRound(ServerPlayer* player, const FiredRoundRequest* request);
// The system event hook (punt codes); recorded.
void server_SystemEvent(int32_t code);
// Respawns the player's person at a spawn object (null: any); recorded.
void server_RespawnPlayer(ServerPlayer* player, DCB* spawnObject);
