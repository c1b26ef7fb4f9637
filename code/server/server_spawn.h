// Teams, spawn places and respawn on the server: which team every player plays on, where a person
// is placed at mission start and when it respawns (spawn markers 6001-6099, or capturable spawn
// points), and what a respawned person carries. Also the host's own player record (mission start).
#pragma once

#include <cstdint>

#include "server/stats.h"

struct DCB;
struct RankedList;
struct WeaponListEntry;
struct ServerPlayer;

constexpr int32_t kServerTeams = 70;
constexpr int32_t kSpawnMarkerSets = 12;
constexpr uint32_t kSpawnElevated = 0x20;      // object flag of a marker 99 units or more above ground
constexpr int32_t kSpawnElevation = 0x630000;  // 99 units
constexpr int32_t kSpawnProtection = 620;      // frames
constexpr int32_t kSpawnProtectionRevived = 310;

// One team record per team number: 1..4 are the playing teams of team games; in free-for-all
// games every player has a team of its own (5 + its slot). The statistics are the team's totals
// (server_TeamStats).
struct ServerTeam {
    char name[32];         // "TEAM%03i" of "Team Names"
    int32_t markerSwitch;  // 0: the first marker set of the team is chosen
    PlayerStats stats;
};

// What the respawn needs of the mission above it (installed by the program; may be null).
struct ServerSpawnHooks {
    void (*resetViewShake)();  // the host's own person respawned: the camera and view shake start over
};

struct SrvspawnState {
    ServerTeam teams[kServerTeams];
    int32_t markerCounts[kSpawnMarkerSets];
    int32_t rotation;  // the rotating marker counter shared by every rotating choice
    RankedList* scratch;
    int32_t lastSpawn[3];  // the last spawn position
    ServerSpawnHooks hooks;
};
extern SrvspawnState srvspawn_State;
// Start state; keeps the hooks.
void srvspawn_Reset();

// Fills the host's own player record (record 0): the network id from the network front, the name,
// and, unless the game is networked (a networked host keeps what its record has), the team and the
// character class; marks the record and takes the weapon names (60 entries, may be null).
void server_InitHostPlayer(const char* name, int32_t charClass, int32_t team, const WeaponListEntry* weaponNames);
// Gives the player a team: 1, or 0 when it is refused (both teams' passwords, none matching).
// `password` null: the host's own record. `balanceOnly`: only the balance decides.
int32_t server_AssignTeam(ServerPlayer* player, const char* password, int32_t requestedTeam, int32_t balanceOnly);
// Counts the spawn markers of every set (mission start) and marks the elevated ones; the total.
int32_t server_CountSpawnMarkers();
// Puts the person at the marker with that id that lies farthest (2D) from the nearest other
// player-controlled person.
void server_RankSpawnMarkers(DCB* person, int32_t markerId);
// Brings a dead or revived player's person back at a spawn place (null: the marker choice).
void server_RespawnPlayer(ServerPlayer* player, DCB* spawnObject);
// Refills the player's pools with its weapons' start rounds (unless revived) and loads the clips.
void server_RestoreAmmo(ServerPlayer* player);
