// What the player table needs of server parts that do not exist yet: the online-id check.
// (Stand-in: no login check.) Teams and spawn markers: server_spawn.h. The message table:
// server_handlers.cpp.
#pragma once

#include <cstdint>

struct ServerPlayer;
struct MsgHandler;

// The login result of the join's extra data: 0 none, 1 absent or invalid, 2 banned.
int32_t server_CheckOnlineId(const uint8_t* extra, int32_t length);
// The server's message table, ended by an entry with a null name.
const MsgHandler* server_MessageTable();
// The map's two tile check values the clients' 0x09 must match (0, 0 while the map has no tile block).
void server_MapChecks(uint32_t checks[2]);
