// The client's copy of the end-of-game statistics the server sends, and the few client values the
// overlays read while a game runs. The table is built from the personal result (message 0x18) and
// the statistics table that follows in pieces (0x53); it exists from the result to the next
// mission start.
#pragma once

#include <cstdint>

struct Canvas2D;
struct GameInfo;

constexpr int32_t kGameOverFields = 23;    // fields of the statistics
constexpr int32_t kGameOverPlayers = 64;   // player rows
constexpr int32_t kGameOverTeams = 5;      // team rows 0..4 (1 blue and 2 red carry totals)
constexpr int32_t kGameOverNameSize = 32;  // a name need not end inside its field

struct GameOverField {
    int32_t kind;   // 1..30
    uint8_t shown;  // shown on the standard page
};

struct GameOverRow {
    int32_t id;
    char name[kGameOverNameSize];
    uint8_t team;          // 0..4
    uint8_t rowByte;       // the server's row byte (the player's class)
    int32_t rowValues[7];  // the score and the six counters every row carries
    int32_t values[kGameOverFields];
};

// Every count and index comes from the server: readers check them against the arrays.
struct GameOverTable {
    int32_t winner;  // 1 blue, 2 red, 3, 4; anything else none
    int32_t blueScore, redScore;
    int32_t fieldCount;
    GameOverField fields[kGameOverFields];
    int32_t playerCount;
    GameOverRow players[kGameOverPlayers];
    int32_t teamRowCount;  // team rows the server sent (the first kGameOverTeams are kept)
    int32_t teamTotals[kGameOverTeams][kGameOverFields];
    int32_t statsReceived;  // the statistics have arrived
    uint32_t overTick;      // millisecond clock when the game-over state arrived
    int32_t localRow;       // the local player's row
};

// The table the overlays show: the client's own once a result arrived, or one a tool or test
// shows in its place.
struct ClientGameOverState {
    const GameOverTable* table = nullptr;
};
extern ClientGameOverState clientgo_State;
void clientgo_Reset();

// The end-of-game statistics, null while the game is not over.
const GameOverTable* client_GetGameOverTable();
// Whole seconds since the server was last heard (a pure client; 0 on the host).
int32_t client_GetLinkSilence();
// The local player's respawn countdown the server sends, in ticks; 0 when none.
int32_t client_GetStatusTimer();
// The link to the server broke.
int32_t client_ConnectionLost();
// The flag-carrier or kill list overlay; 0 when nothing was drawn.
int32_t client_DrawOverlayLists(Canvas2D* canvas);
// The running game's information as the client holds it (its valid flag 0 when empty).
const GameInfo* client_GetGameInfo();
