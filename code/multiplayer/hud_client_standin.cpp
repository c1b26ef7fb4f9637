/*
 * Gives the HUD fixed readings, apart from the game type.
 */
#include "multiplayer/hud_client_standin.h"

#include "character/player.h"
#include "multiplayer/server.h"
#include "world/dcb.h"

uint32_t client_GameOptionWord() { return 0; }
int32_t client_GetPing() { return 0; }
// Negative means no clock; 0 would count as a time.
int32_t client_GetGameClock() { return -1; }
int32_t client_GetGameType() { return server_GameInfo.gameType; }
