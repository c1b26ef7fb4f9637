// What the frame needs of the multiplayer code. (Stand-in until the game flow draws: the game
// state is 0 and the client's lines and icon draw nothing.)
#pragma once

#include <cstdint>

// 2 once the hosted game is over.
extern int32_t server_GameState;
void server_DrawStatus();
void client_DrawEventLines();
void client_DrawConnectionIcon();
