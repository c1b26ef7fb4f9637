/*
 * Answers 0 on every call, whatever the player's state.
 */
#include "multiplayer/psp_respawn_standin.h"

int32_t client_GetPspRespawnTime() { return 0; }
