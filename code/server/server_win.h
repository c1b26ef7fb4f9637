// Win conditions, the end of a game and the game-over statistics: the once-a-second test of the
// running game type, server_MissionOver, the game-over record and its serialised form
// "ServerGameOverStats", the per-second zone and hold-time counts and the flag capture.
#pragma once

#include <cstdint>

#include "server/score.h"
#include "server/stats.h"
#include "server/team_stats.h"

struct DCB;
struct ServerPlayer;

constexpr int32_t kGameOverRows = 64;
constexpr int32_t kGameOverTeamRows = 24;
constexpr int32_t kGameOverBufferSize = 1024;
constexpr int32_t kGameOverDisplayFrames = 2790;
constexpr int32_t kZoneRadius = 20;  // units, each axis and the distance

struct ServerGameOverRow {
    int32_t slot;
    char name[16];
    char secondName[16];
    uint8_t team;
    uint8_t charClass;
    int32_t score;
    int32_t values[7];  // counters 27, 28, 4, 3, 9 and the 16.16 ratio of 11 to 3 (-1 without kills)
    int32_t columns[kScoreMaxColumns];
};

struct GameOverStats {
    int32_t winner;
    int32_t teamScores[2];
    int32_t columnCount;
    int32_t columnIds[kScoreMaxColumns];
    uint8_t columnShown[kScoreMaxColumns];  // the column is shown on the standard page
    int32_t rowCount;
    ServerGameOverRow rows[kGameOverRows];
    int32_t teamRowCount;
    int32_t teamRows[kGameOverTeamRows][kScoreMaxColumns];
};

// The single-play ending the mission flow provides (installed by the program; each may be null).
struct ServerEndingHooks {
    void (*resetDialogs)();
    void (*muteWorldSounds)();  // saves the effects volume and sets it to 0
    void (*startVictory)();
    void (*startDefeat)();
    void (*musicCue)(int32_t cue);
    // A networked game ended: the host's mission is over, won by `winner` (its end-of-game pages).
    void (*gameOver)(int32_t winner);
};

// The hosted game's values the win test reads.
struct ServerWinLimits {
    int32_t scoreLimit;  // 0: none
    int32_t holdLimitMinutes;
    int32_t timeRemaining;  // frames; the time runs out at 0
    int32_t timeLimited;    // 1 when the game has a time limit
    int32_t flagCounts[2];  // flags of the first and second kind
    int32_t objectives[2];  // objectives of teams 1 and 2
    int32_t objectivesDone[2];
    int32_t flagsCaptured[2];  // by teams 1 and 2
    int32_t numTeams;
};

struct SrvwinState {
    ServerWinLimits limits;
    int32_t gameOver;  // set until the next mission starts
    int32_t winner;
    int32_t missionsPlayed;
    int32_t teamWins[5];
    int32_t teamGames;
    int32_t statusKind;  // 4 once the game is over on a host
    int32_t displayTimer;
    int32_t overStamp;
    int32_t secondCounter;  // frames towards the next once-a-second step
    GameOverStats stats;
    uint8_t buffer[kGameOverBufferSize];  // "ServerGameOverStats"
    int32_t bufferLength;
    int32_t ranked[kGameOverRows];  // slots, highest score first
    int32_t rankedCount;
    int32_t winners[51];  // the winning team's players' slots at the game's end, best first
    int32_t winnerCount;
    int32_t serviceNoted;  // 1 when the online service heard of the end
    int32_t holdSeconds[kServerTeamRecords];
    int32_t playerHold[51];
    int32_t zoneCounts[51][3];  // zone count, point count, cycle 0..9
    int32_t flagCaptures;
    int32_t respawnsByKind[256];  // units re-entering play, by the definition's unit kind
    ServerEndingHooks hooks;
};
extern SrvwinState srvwin_State;
void srvwin_Reset();

// Once a second from the server frame: the running type's win condition.
void server_CheckWinConditions();
// Ends the game once with a winner (0 none).
void server_MissionOver(int32_t winner);
// Clears the record (build 0) or builds it for the winner and serialises it.
void server_BuildGameOverStats(int32_t build, int32_t winner);
int32_t server_ColumnValue(int32_t column, const PlayerStats* stats, int32_t factor);
void server_CountZones();
void server_CountHoldTimes();
// Between missions: the record cleared, the game no longer over (from server_ResetPlayers).
void server_ClearGameOver();
// The player's place in the ranked list of the game-over record, -1 when not ranked.
int32_t server_GameOverRow(const ServerPlayer* p);
// 0x18 for the player from the game-over record: the winner, the team scores and its ranked row.
int server_PackGameOverFor(uint8_t* dst, int capacity, const ServerPlayer* p);
// The game-over record's serialised bytes and their count.
const uint8_t* server_GameOverBuffer(int32_t* length);
// The once-a-second steps of the server frame: zones, hold times and the win test.
void server_WinSecond();
