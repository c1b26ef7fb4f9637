// The per-player state relay the client-ready step starts: the player's own state and the persons
// it should see, sent every send tick while it is in the game.
#pragma once

#include <cstdint>

struct ServerPlayer;

// Relays the in-game state to one player; the number of messages queued.
int32_t server_SendPlayerStates(ServerPlayer* player);
