/*
 * Starts the game state at 0, short of the finished value 2.
 */
#include "multiplayer/mp_frame.h"

int32_t server_GameState = 0;
void client_DrawEventLines() {}
