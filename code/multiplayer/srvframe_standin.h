// What the server frame and the per-player update call of server parts that do not exist yet:
// the recent-round relay (sends nothing), object capture and the flag state (nothing changes).
// (Stand-ins: srvframe_standin.cpp; each is replaced from inside by the part that owns it.)
#pragma once

#include <cstdint>

struct ServerPlayer;

// The rounds fired near the player since its last tick; the messages queued (0).
int32_t server_SendRecentRounds(ServerPlayer* player);
// Capture progress of every capturable object, once a second.
void server_ProcessCaptures();
// The flags' carried and returned state, once a second.
void server_RefreshFlagState();
