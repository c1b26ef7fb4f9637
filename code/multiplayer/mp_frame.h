// What the frame needs of the multiplayer code. (The game state is 0 and the client's event lines
// draw nothing until the game flow and the roster draw; the connection icon is the client's
// net-lag icon, multiplayer/client.cpp.)
#pragma once

#include <cstdint>

// 2 once the hosted game is over.
extern int32_t server_GameState;
void server_DrawStatus();
void client_DrawEventLines();
void client_DrawConnectionIcon();
