#include "multiplayer/mp_frame.h"

int32_t server_GameState = 0;
void server_DrawStatus() {}
void client_DrawEventLines() {}
