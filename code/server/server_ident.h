// What the player table and the message handlers need besides the records themselves: the check of
// a joining player's online identity, the key lookup in a join's extra data, the server's message
// table and the map's tile check values.
#pragma once

#include <cstdint>

struct ServerPlayer;
struct MsgHandler;

// Login results of server_CheckOnlineId.
enum : int32_t { SERVER_LOGIN_NONE = 0, SERVER_LOGIN_INVALID = 1, SERVER_LOGIN_BANNED = 2 };

// Clears the player's online id; on a host of an online-service game with the online-login setting
// on, reads "PUBPCID" from the join's extra data (NUL-terminated key and value strings) and
// verifies it under every listing key the server has issued. Sets and returns the player's login
// result: 0 not checked, 1 absent or invalid, 2 the id is on the server's ban list.
int32_t server_CheckOnlineId(ServerPlayer* player, const uint8_t* data, int32_t length);
// Finds `key` (without regard to case) in `length` bytes of NUL-terminated key and value strings
// and copies its value (at most size - 1 characters): 1 when found, else 0. Only pairs whose two
// strings both end inside the list count.
int32_t server_FindKeyValue(const uint8_t* list, int32_t length, const char* key, char* buffer, int32_t size);
// Reports a punt of the player to the system event hook with its event-hook handle (nothing for
// the host's own record); 0 when the hook answered, -1 without a hook or when it refused.
int32_t server_SystemEvent(const ServerPlayer* player, int32_t code);
// The server's message table, ended by an entry with a null name.
const MsgHandler* server_MessageTable();
// The map's two tile check values the clients' 0x09 must match (0, 0 while the map has no tile block).
void server_MapChecks(uint32_t checks[2]);
