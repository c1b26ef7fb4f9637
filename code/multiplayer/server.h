// The multiplayer server: what start-up, shutdown, the main loop and the game subsystems use of it.
// The player table and its packets: multiplayer/server_player.h.
#pragma once

#include <cstdint>

struct ServerPlayer;

// Whether the process is in a networked game and hosts it: net/netmode.h.
#include "net/netmode.h"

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

// An objective limit: kind 1 kills, 2 hill time, 3/4 the objective counts of SD and AD, 5 score,
// 6/7 the flag counts of CTF, 8 time in minutes.
struct GameInfoLimit {
    int32_t kind;
    int32_t value;
};

// The hosted game's settings that other subsystems read.
struct GameInfo {
    uint32_t options;  // 0x20 no single-player start place; 0x8000 same-side safe from claymores
    int32_t gameType;
    int32_t numTeams;
    int32_t maxPlayers;
    int32_t flagReturnTime;  // "flagreturntime": steps a picked-up flag may stay away
    // Option bits weapons obey: 0x200 friendly fire protection, 0x2000 / 0x4000 weapon spread in
    // networked / single play, 0x8000 clear claymore pellets show the enemy tracer.
    uint32_t mpattrib;
    int32_t oneshotonekill;  // a player's round does 500 before armour and head shots
    int32_t fatbullets;      // players' rounds hit people within at least 0.1
    int32_t destroybuild;    // blasts damage buildings in networked games

    // The game information record that clients and the loading screen read (filled by
    // score_BuildGameInfo on the host, by score_UnpackGameInfo on clients).
    int32_t valid;       // 1 once filled
    char gameName[32];   // the hosted game's name
    char mission[64];    // the running mission's title
    int32_t elapsed;     // milliseconds since the game started, at filling
    int32_t filledAt;    // millisecond clock when filled or unpacked
    int32_t points[29];  // the game type's point values (0 when the type has none)
    int32_t limitCount;  // 0..8
    GameInfoLimit limits[8];
};
extern GameInfo server_GameInfo;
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
// The local player's character class (chooses the single-player start place's person).
extern int32_t server_LocalCharClass;

// The in-use player record whose person the character is, or null (then the local pool set is used).
ServerPlayer* server_FindPlayerByDcb(const DCB* object);
// A player record's pool set and weapon block (null for a null record).
struct PoolSet;
struct WeaponBlock;
PoolSet* server_PlayerPools(ServerPlayer* player);
WeaponBlock* server_PlayerBlock(ServerPlayer* player);
