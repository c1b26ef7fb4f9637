#include "program/mission_hooks.h"

#include "mission/mission.h"
#include "multiplayer/server_player.h"
#include "multiplayer/server_spawn.h"

void program_InstallMissionHooks() {
    mission_State.hooks.initHostPlayer = server_InitHostPlayer;
    mission_State.hooks.spawnPlayers = server_SpawnPlayers;
}
