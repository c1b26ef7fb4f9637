// What the server frame and the per-player update call of server parts that do not exist yet:
// the position and movement checks (accept), the recent-round relay (sends nothing), the online
// listing and its load figures (none), object capture and the flag state (nothing changes).
// (Stand-ins: srvframe_standin.cpp; each is replaced from inside by the part that owns it.)
#pragma once

#include <cstdint>

struct ServerPlayer;

// Every player's position against its history; nobody is punted.
void server_CheckPositions();
// The player's movement speed; accepted.
void server_CheckMovementSpeed(ServerPlayer* player);
// The rounds fired near the player since its last tick; the messages queued (0).
int32_t server_SendRecentRounds(ServerPlayer* player);
// Posts the session on the online listing (`closing` 1 at the end); 0 when nothing was posted.
int32_t server_PostListing(int32_t closing);
// The listing's load figures, once a second.
void server_NetLoadStats();
// Capture progress of every capturable object, once a second.
void server_ProcessCaptures();
// The flags' carried and returned state, once a second.
void server_RefreshFlagState();
