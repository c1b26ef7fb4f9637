#include "multiplayer/server_handlers_standin.h"

#include "multiplayer/server_player.h"

SrvstubState srvstub_State;

void srvstub_Reset() { srvstub_State = SrvstubState{}; }

int32_t server_ClientFiredRound(ServerPlayer*, const FiredRoundRequest* request) {
    if (!request) return -1;
    ++srvstub_State.firedRounds;
    srvstub_State.lastRound = *request;
    return 0;
}

void server_SystemEvent(int32_t code) {
    ++srvstub_State.systemEvents;
    srvstub_State.lastSystemEvent = code;
}

void server_RespawnPlayer(ServerPlayer*, DCB* spawnObject) {
    ++srvstub_State.respawns;
    srvstub_State.lastRespawnSpawn = spawnObject ? 1 : 0;
}
