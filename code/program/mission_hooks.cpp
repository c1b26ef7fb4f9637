#include "program/mission_hooks.h"

#include "mission/cine.h"
#include "mission/cmdlink.h"
#include "mission/mission.h"
#include "multiplayer/server_player.h"
#include "multiplayer/server_spawn.h"
#include "multiplayer/server_win.h"

void program_InstallMissionHooks() {
    mission_State.hooks.initHostPlayer = server_InitHostPlayer;
    mission_State.hooks.spawnPlayers = server_SpawnPlayers;
    // The single-play ending that follows the end of a mission.
    ServerEndingHooks& ending = srvwin_State.hooks;
    ending.resetDialogs = dlg_Reset;
    ending.startVictory = cine_StartVictory;
    ending.startDefeat = cine_StartDefeat;
}
