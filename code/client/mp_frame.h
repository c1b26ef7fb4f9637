// What the frame needs of the multiplayer code: the hosted game's state, the dedicated server's
// status page, the client's event lines (its statistics record and chat history,
// client/client_overlays.cpp) and its connection icon (the net-lag icon, client/client.cpp).
#pragma once

#include <cstdint>

// 2 once the hosted game is over.
extern int32_t server_GameState;
void server_DrawStatus();
void client_DrawEventLines();
void client_DrawConnectionIcon();
