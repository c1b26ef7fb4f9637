/*
 * Defines the shared server settings, which all start as zero or empty, so server_GameInfo.valid
 * is 0 until something fills it.
 */
#include "multiplayer/server.h"

#include "weapons/ord_charge.h"
#include "world/dcb.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

int32_t server_PuntLogOn = 0;
char server_ModName[16] = {};

GameInfo server_GameInfo = {};
int32_t server_PlayersInPlay = 0;
int32_t server_Difficulty = 0;

int32_t server_LocalCharClass = 0;
