// What the player table needs of server parts that do not exist yet: the online-id check, the ban
// file's line reader and units. (Stand-ins: no login check, a line is an address and a name,
// nobody is in a unit.) Teams and spawn markers: server_spawn.h. The message table: server_handlers.cpp.
#pragma once

#include <cstdint>

struct ServerPlayer;
struct MsgHandler;

// The login result of the join's extra data: 0 none, 1 absent or invalid, 2 banned.
int32_t server_CheckOnlineId(const uint8_t* extra, int32_t length);
// One line of "banned.txt": a dotted address and a name (either may be missing). False for a line
// that holds neither.
bool server_ReadBanLine(const char* line, uint32_t* address, char* name, int32_t nameCapacity);
// The player leaves its unit, if it is in one.
void server_LeaveUnit(ServerPlayer* player);
// The server's message table, ended by an entry with a null name.
const MsgHandler* server_MessageTable();
// The map's two tile check values the clients' 0x09 must match (0, 0 while the map has no tile block).
void server_MapChecks(uint32_t checks[2]);
