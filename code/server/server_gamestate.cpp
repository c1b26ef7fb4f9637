// The hosted game's state word, which the frame and the game flow read (2 once the game is over).
#include "server/server_gamestate.h"

int32_t server_GameState = 0;
