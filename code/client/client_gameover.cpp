// The overlays' view of the end of a game: the table the personal result starts and the statistics
// complete, and the link values the end-game pages show.
#include "client/client.h"
#include "client/client_session.h"
#include "client/client_text.h"
#include "client/gameover.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "server/game_info.h"

#include <cstring>

ClientGameOverState clientgo_State;

void clientgo_Reset() { clientgo_State = ClientGameOverState{}; }

const GameOverTable* client_GetGameOverTable() {
    if (clientgo_State.table) return clientgo_State.table;
    return clisess_State.gameOver ? &clitext_State.gameOver : nullptr;
}

int32_t client_GetLinkSilence() { return server_IsClient() ? client_GetSilentSeconds() : 0; }

int32_t client_GetStatusTimer() {
    const int32_t v = client_State.player.respawnCountdown;
    return v > 0 ? v : 0;
}

int32_t client_ConnectionLost() { return client_State.connectionLost; }

const GameInfo* client_GetGameInfo() { return &server_GameInfo; }
