// The game information record (see game_info.h).
#include "world/game_info.h"

GameInfo gameinfo_State = {};
const GameInfo& server_GameInfo = gameinfo_State;

void gameinfo_Set(const GameInfo& info) { gameinfo_State = info; }
