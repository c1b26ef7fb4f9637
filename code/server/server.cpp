/*
 * Holds a few server-wide values and updates the game information record. Each update copies
 * server_GameInfo, changes the copy and passes it to gameinfo_Set, so the fields it does not touch
 * keep their values.
 */
#include "server/server.h"

#include "platform/bytes.h"
#include "platform/platform.h"
#include "server/game_info.h"
#include "server/score.h"
#include "server/server_handlers.h"
#include "weapons/ord_charge.h"
#include "world/dcb.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

int32_t server_PuntLogOn = 0;
char server_ModName[16] = {};

int32_t server_PlayersInPlay = 0;
int32_t server_Difficulty = 0;

void server_SetRunningGame(int32_t gameType, int32_t numTeams) {
    GameInfo info = server_GameInfo;
    info.gameType = gameType;
    info.numTeams = numTeams;
    gameinfo_Set(info);
}

void server_SetFlagReturnTime(int32_t steps) {
    GameInfo info = server_GameInfo;
    info.flagReturnTime = steps;
    gameinfo_Set(info);
}

void server_BeginGameInfo() {
    ScoreGameSource& src = score_State.source;
    str_Copy(src.gameName, sizeof src.gameName, srvmsg_State.gameName);
    str_Copy(src.missionTitle, sizeof src.missionTitle, srvmsg_State.missionTitle);
    src.startTick = plat_Milliseconds();
    // Comes last so that the names and the start tick are already stored in the score source when
    // the record is built.
    server_BuildGameInfo();
}

void server_BuildGameInfo() {
    GameInfo info = server_GameInfo;
    score_BuildGameInfo(&info);
    gameinfo_Set(info);
}
