// The overlays' view of the end of a game: the table from the client's personal result and the
// statistics table, and the link values the end-game pages show.
#include "multiplayer/client.h"
#include "multiplayer/client_session.h"
#include "multiplayer/client_text.h"
#include "multiplayer/gameover.h"
#include "multiplayer/server.h"
#include "net/netmode.h"
#include "platform/bytes.h"

#include <cstring>

ClientGameOverState clientgo_State;

void clientgo_Reset() { clientgo_State = ClientGameOverState{}; }

namespace {

// The statistics table in the overlays' form: rows and team rows cut to the arrays they fill.
void clientgo_Fill(GameOverTable* t) {
    const StatsTable& s = clitext_State.gameOver;
    const ClientState& c = client_State;
    *t = GameOverTable{};
    t->winner = c.gameOverWinner;
    t->blueScore = c.gameOverScores[0];
    t->redScore = c.gameOverScores[1];
    t->overTick = clisess_State.gameOverTick;
    t->localRow = c.gameOverRow;
    t->statsReceived = clitext_State.statsComplete;
    if (!clitext_State.statsComplete) return;
    const int32_t fields = s.columnCount < 0 ? 0 : s.columnCount > kGameOverFields ? kGameOverFields : s.columnCount;
    t->fieldCount = fields;
    for (int32_t f = 0; f < fields; ++f) t->fields[f] = GameOverField{s.columnKinds[f], uint8_t(s.columnFlags[f] & 1)};
    const int32_t rows = s.rowCount < 0 ? 0 : s.rowCount > kGameOverPlayers ? kGameOverPlayers : s.rowCount;
    t->playerCount = rows;
    for (int32_t r = 0; r < rows; ++r) {
        GameOverRow& out = t->players[r];
        out.id = s.rows[r].key;
        str_Copy(out.name, sizeof out.name, s.rows[r].name);
        out.team = s.rows[r].side <= 4 ? s.rows[r].side : 0;
        for (int32_t f = 0; f < fields; ++f) out.values[f] = s.rows[r].columns[f];
    }
    for (int32_t team = 0; team < kGameOverTeams && team < s.teamRowCount; ++team)
        for (int32_t f = 0; f < fields; ++f) t->teamTotals[team][f] = s.teamRows[team][f];
}

}  // namespace

const GameOverTable* client_GetGameOverTable() {
    if (clientgo_State.table) return clientgo_State.table;
    if (!clisess_State.gameOver) return nullptr;
    clientgo_Fill(&clientgo_State.built);
    return &clientgo_State.built;
}

int32_t client_GetLinkSilence() { return server_IsClient() ? client_GetSilentSeconds() : 0; }

int32_t client_GetStatusTimer() {
    const int32_t v = client_State.player.respawnCountdown;
    return v > 0 ? v : 0;
}

int32_t client_ConnectionLost() { return client_State.connectionLost; }

const GameInfo* client_GetGameInfo() { return &server_GameInfo; }
