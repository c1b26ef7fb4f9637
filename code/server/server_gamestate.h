// What the frame needs of the host: the hosted game's state and the dedicated server's status page.
#pragma once

#include <cstdint>

// 2 once the hosted game is over.
extern int32_t server_GameState;
void server_DrawStatus();
