#include "program/mission_hooks.h"

#include "frontend/fe_frame.h"
#include "hud/ovl.h"
#include "mission/mission.h"
#include "multiplayer/server_player.h"
#include "multiplayer/server_spawn.h"

void program_InstallMissionHooks() {
    mission_State.hooks.initHostPlayer = server_InitHostPlayer;
    mission_State.hooks.spawnPlayers = server_SpawnPlayers;
    mission_State.hooks.overlayStart = ovl_InitMission;
    mission_State.hooks.overlayEnd = ovl_FreeMission;
    ovl_State.hooks.loadoutOpen = [] { return fe_LoadoutOpen; };
}
