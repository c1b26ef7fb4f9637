// The server's traces: the punt log "_PUNT.TXT", the server log "_svrlog.txt" (off unless an operator
// turns it on), the status reports for the online service's monitor (a PLAYER block when a player
// leaves, a SERVER block when a hosted session ends), and the mission cycle an auto-restarting
// server walks. Every text that came from a peer is cleaned (server_CleanText) before it goes into a
// line or a quoted field, so a name can neither end a line nor a field.
#pragma once

#include "server/server_player.h"

#include <cstdint>

constexpr int32_t kLogQueueLines = 20;
constexpr int32_t kLogLineSize = 512;
constexpr int32_t kReportSize = 16384;

struct MissionCycleEntry {
    char name[32];
    int32_t value;
};

struct SrvlogState {
    int32_t svrLogOn = 0;  // nothing in the game turns it on
    char queue[kLogQueueLines][kLogLineSize] = {};
    int32_t queued = 0;
    // The server's own time totals and the session values of its report.
    StatusTimes serverTimes = {};
    int32_t maxPlayers = 0;
    char gameCode[32] = {};
    char versionText[32] = {};
    char lobbyName[64] = {};
    char reportKey[8] = "MONQRVX";
    // The last report built (plain text, before scrambling), for tools and tests.
    char lastReport[kReportSize] = {};
    int32_t lastReportLength = 0;
    int32_t reportsSent = 0;
    // The mission cycle.
    MissionCycleEntry* cycle = nullptr;
    int32_t cycleCount = 0;
    int32_t cycleCapacity = 0;
    int32_t cycleCurrent = -1;
};
extern SrvlogState srvlog_State;
// Frees the mission cycle and goes back to the start state.
void srvlog_Reset();

// One "_PUNT.TXT" line while the punt log is on: "time : slot : "name" : word : extra" (without a
// record "time : word : extra"), CR LF.
void server_LogPunt(const ServerPlayer* player, const char* word, const char* extra);
// Starts "_PUNT.TXT" afresh with a "START" line (the "/PUNT.TXT" switch).
void server_StartPuntLog();
// Queues a line for "_svrlog.txt" (dropped while that log is off); 20 queued lines are written.
void server_QueueLogLine(const char* text);
// Writes the queued lines (server stop).
void server_FlushLogLines();

// The server's status times; the session's bracket.
StatusTimes* server_StatusTimes();
void server_StatusStart();
void server_StatusEnd();
// The game-type word of the reports ("NA" for an unknown type).
const char* server_ReportGameType(int32_t gameType);
// Builds the PLAYER block of a leaving player / the SERVER block into out (CR LF lines); the
// length, or 0 when the block is not made (not the online service, no monitor, the host's own
// record or a robot). server_BuildStatusReport and server_BuildServerReport also scramble and send it.
int32_t server_FormatPlayerReport(const ServerPlayer* player, char* out, int32_t capacity);
int32_t server_FormatServerReport(char* out, int32_t capacity);
void server_BuildStatusReport(const ServerPlayer* player);
void server_BuildServerReport();

// At mission start: every player's pings and its two ping-limit counts start over.
void server_ResetPings();

void server_InitMissionCycle(int32_t count);
void server_AddMissionCycle(const char* name, int32_t value);
void server_SetCurrentMission(const char* name);
// The next entry (wrapping); 0 when the list is empty, else 1 with the name (32 bytes) and value.
int32_t server_NextMission(char* name, int32_t* value);
