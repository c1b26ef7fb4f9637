// The multiplayer server: what start-up, shutdown and the main loop use of it.
// (Placeholder until the server exists.)
#pragma once

#include <cstdint>

struct ServerPlayer;

// The process is in a networked game / hosts it. The main loop throttles on a networked host.
extern int32_t server_IsNetworked;
extern int32_t server_IsHost;
// 1 after "/PUNT.TXT": punt lines are written.
extern int32_t server_PuntLogOn;
// The mod name that "/mod" stored (fewer than 12 characters).
extern char server_ModName[16];

// Sets up the server module (handler tables, player table, counters); no game yet.
void server_Start();
// Reads the team names from the game text bank.
void server_LoadTeamNames();
// Writes "banned.txt"; safe when nothing was banned.
void server_WriteBannedFile();
// Appends one line to "_PUNT.TXT" while the punt log is on.
void server_LogPunt(const ServerPlayer* player, const char* word, const char* extra);
