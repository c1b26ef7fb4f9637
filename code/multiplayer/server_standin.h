// What the player table needs of server parts that do not exist yet: team assignment and the
// online-id check. (Stand-ins: team 1 for everyone, no login check.) The message table: server_handlers.cpp.
#pragma once

#include <cstdint>

struct ServerPlayer;
struct MsgHandler;

// The team a player gets for the requested team and its password; 0 when the password is refused.
int32_t server_AssignTeam(ServerPlayer* player, int32_t team, const char* password);
// The login result of the join's extra data: 0 none, 1 absent or invalid, 2 banned.
int32_t server_CheckOnlineId(const uint8_t* extra, int32_t length);
// The game-type set-up of the mission start: counts the spawn markers of each set; the markers counted.
int32_t server_CountSpawnMarkers();
// The server's message table, ended by an entry with a null name.
const MsgHandler* server_MessageTable();
// The map's two tile check values the clients' 0x09 must match (0, 0 while the map has no tile block).
void server_MapChecks(uint32_t checks[2]);
