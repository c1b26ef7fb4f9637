// The multiplayer server: what start-up, shutdown, the main loop and the game subsystems use of it.
// The player table and its packets: server/server_player.h.
#pragma once

#include <cstdint>

struct ServerPlayer;

// Whether the process is in a networked game and hosts it: net/netmode.h. What the server shares
// with the process's own client and the game subsystems: the game information record, the local
// player's flags and the host's player records of persons.
#include "net/netmode.h"
#include "server/host_link.h"
#include "server/player_record.h"
#include "world/game_info.h"

// 1 after "/PUNT.TXT": punt lines are written.
extern int32_t server_PuntLogOn;
// The mod name that "/mod" stored (fewer than 12 characters).
extern char server_ModName[16];

// Builds the server for a new session or mission: handler index, ban lists, keys, and while hosting
// the player table (maximum players, + 1 on a dedicated server, 1..51 records) with record 0 the
// host's own.
void server_Start();
// Reads the team names from the game text bank.
void server_LoadTeamNames();
// Writes "banned.txt"; safe when nothing was banned.
void server_WriteBannedFile();
// Appends one line to "_PUNT.TXT" while the punt log is on.
void server_LogPunt(const ServerPlayer* player, const char* word, const char* extra);

struct DCB;

// The host's count of players in play, updated every server frame.
extern int32_t server_PlayersInPlay;
// The session's difficulty: -1 easy, 0 normal, 1 hard.
extern int32_t server_Difficulty;

// The character selection of a person entering the game: its player slot and side, the spawn
// place, and the object made for it.
struct CharSelection {
    uint8_t slot;
    uint8_t side;
    int32_t spawnIndex;
    DCB* object;
};
// Copies the position and orientation of the spawn place into the new person.
void server_PlaceAtSpawn(CharSelection* selection, int32_t spawnIndex);
// The host removes an object: it tells the clients (once the messages exist) and deletes it.
void server_RemoveObject(DCB* object);
// Starts the server's statistics over: the players' high-water mark and the packets of unknown
// senders. The log lines queued for the server log are kept for server_Stop to write.
void server_ResetStats();
