#include "program/mission_hooks.h"

#include "engine/music.h"
#include "engine/wsnd.h"
#include "frontend/fe_frame.h"
#include "frontend/profile.h"
#include "hud/cmap.h"
#include "hud/ovl.h"
#include "mission/cine.h"
#include "mission/cmdlink.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/savegame.h"
#include "multiplayer/server_frame.h"
#include "multiplayer/server_player.h"
#include "multiplayer/server_spawn.h"
#include "multiplayer/server_win.h"
#include "program/mission_panel_hooks.h"
#include "program/mission_start_hooks.h"
#include "render/frame.h"

void program_InstallMissionHooks() {
    program_InstallMissionPanelHooks();
    program_InstallMissionStartHooks();
    mission_State.hooks.renderFrame = mission_RenderFrame;
    // Saved games are named after the current pilot's number.
    save_State.hooks.profileNumber = [] { return profile_Current; };
    mission_State.hooks.initHostPlayer = server_InitHostPlayer;
    // The server's timers start again with every mission, before its players are spawned.
    mission_State.hooks.spawnPlayers = [] {
        server_ResetFrameTimers();
        server_SpawnPlayers();
    };
    mission_State.hooks.serverFrame = [] {
        server_Frame();
        mission_CheckLocalDeath();
    };
    ServerFrameHooks& frame = srvframe_State.hooks;
    frame.evaluateEvents = event_Evaluate;
    frame.cinematic = [] { return mission_State.cinematic; };
    frame.paused = [] { return mission_paused; };
    frame.setExitCode = [](int32_t code) { mission_State.exitCode = code; };
    // The command map is reset with the overlays at mission start and drops its pictures at the end.
    mission_State.hooks.overlayStart = [] {
        ovl_InitMission();
        cmap_Reset();
    };
    mission_State.hooks.overlayEnd = [] {
        ovl_FreeMission();
        cmap_FreeMapPictures();
    };
    mission_State.hooks.toggleMapScreen = cmap_OnToggle;
    ovl_State.hooks.loadoutOpen = [] { return fe_LoadoutOpen; };
    // The mission's win and lose lines reach the screen and the end texts through the overlays.
    event_State.hooks.showMessage = [](const char* text, int32_t) { ovl_ShowMessage(text); };
    event_State.hooks.setEndMessage = [](const char* text, int32_t won) { ovl_SetEndMessage(text, won); };
    event_State.hooks.setEndReason = [](const char* text) { ovl_SetEndReason(text); };
    // The single-play ending that follows the end of a mission.
    ServerEndingHooks& ending = srvwin_State.hooks;
    ending.resetDialogs = dlg_Reset;
    ending.startVictory = cine_StartVictory;
    ending.startDefeat = cine_StartDefeat;
    // The world sounds fall silent (the cinematic's clear gives them back) and the ending's music cue plays.
    ending.muteWorldSounds = wsnd_MuteEffects;
    ending.musicCue = [](int32_t cue) { music_PostEvent(cue); };
    // The endings list the mission's saved games and show the failure text.
    cine_State.hooks.countSavedGames = ovl_CountSavedGames;
    cine_State.hooks.slotInfo = ovl_GetSlotInfo;
    cine_State.hooks.endReason = [] { return static_cast<const char*>(ovl_State.endReason); };
}
