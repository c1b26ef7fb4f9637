/*
 * Answers game-over and link queries from one shared state, which clientgo_Reset puts back to its
 * defaults. The game info comes from the server's record instead, so a reset leaves it alone.
 */
#include "multiplayer/gameover.h"
#include "multiplayer/server.h"

ClientGameOverState clientgo_State;

void clientgo_Reset() { clientgo_State = ClientGameOverState{}; }

const GameOverTable* client_GetGameOverTable() { return clientgo_State.table; }
int32_t client_GetLinkSilence() { return clientgo_State.linkSilence; }
int32_t client_GetStatusTimer() { return clientgo_State.statusTimer; }
int32_t client_ConnectionLost() { return clientgo_State.connectionLost; }
int32_t client_DrawOverlayLists(Canvas2D*) { return 0; }
const GameInfo* client_GetGameInfo() { return &server_GameInfo; }
