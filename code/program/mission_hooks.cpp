// Connects the mission flow to the server's start steps, and the server's game end to it.
#include "program/mission_hooks.h"

#include <cstring>

#include "character/cmdact.h"
#include "client/client.h"
#include "client/client_relay.h"
#include "client/client_send.h"
#include "client/client_words.h"
#include "client/mp_controls.h"
#include "engine/music.h"
#include "engine/wsnd.h"
#include "frontend/fe_frame.h"
#include "frontend/profile.h"
#include "hud/cmap.h"
#include "hud/hud_state.h"
#include "hud/ovl.h"
#include "mission/cine.h"
#include "mission/dlg.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/mission_controls.h"
#include "mission/mission_stats.h"
#include "mission/savegame.h"
#include "mission/wac_run.h"
#include "program/dedicated_host.h"
#include "program/frame.h"
#include "program/game_commands.h"
#include "program/mission_panel_hooks.h"
#include "program/mission_start_hooks.h"
#include "program/mission_stats_hooks.h"
#include "program/replica_file.h"
#include "server/server_frame.h"
#include "server/server_frame_save.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "server/server_spawn.h"
#include "server/server_tally.h"
#include "server/server_win.h"

static_assert(SAVE_HOST_TIMERS == kServerFrameTimerWords, "a saved game holds every host timer");

void program_InstallMissionHooks() {
    program_InstallGameCommands();  // the game commands and the local player reach the game through it
    program_InstallMissionPanelHooks();
    program_InstallMissionStartHooks();
    program_InstallHostStart();
    program_InstallMissionStatsHook();  // the mission's end adds its figures to the pilot
    // Saved games are named after the current pilot's number.
    save_State.hooks.profileNumber = [] { return profile_Current; };
    save_State.hooks.hudSave = hud_SaveStateBytes;
    save_State.hooks.hudLoad = hud_LoadStateBytes;
    save_State.hooks.hostTimersSave = server_SaveFrameTimers;
    save_State.hooks.hostTimersLoad = server_LoadFrameTimers;
    // Single play: the host's own record is the current pilot with the session's weapons.
    mission_State.hooks.initHostPlayer = [] {
        char name[sizeof(PilotRecord::name) + 1] = {};
        if (profile_State.current) std::memcpy(name, profile_State.current->name, sizeof profile_State.current->name);
        WeaponListEntry weapons[kWeaponListEntries];
        profile_UnpackWeaponNames(weapons);
        server_InitHostPlayer(name, profile_State.current ? profile_State.current->characterClass : 1, 1, weapons);
    };
    srvspawn_State.hooks.resetViewShake = util_ResetViewShake;
    // A berserk single-play mission shows its end through the overlays; dialog cues from the host
    // play in the local character's voice.
    ServerTallyHooks& tally = srvtally_State.hooks;
    tally.showMessage = ovl_ShowMessage;
    tally.setEndReason = [](const char* text) { ovl_SetEndReason(text); };
    tally.setEndMessage = [](const char* text, int32_t won) { ovl_SetEndMessage(text, won); };
    cliwords_State.hooks.playDialog = [](int32_t charClass, const char* name, int32_t line) {
        return dlg_PlayByName(charClass, name, line, nullptr);
    };
    // The score page and the victory lines count what the host's tally counted.
    mission_State.hooks.tallyStats = [](MissionStats* m) {
        const SrvtallyState& t = srvtally_State;
        m->objectivesMet = t.scriptAwards;
        m->objectivesTotal = t.objectiveSlots;
        m->totalEnemies = t.enemyTotal;
        for (int32_t k = 0; k < kTallyKinds; ++k) m->enemy[k] = t.enemyHits[k];
        m->enemy[kTallyKinds] = t.aiHits[TALLY_AI_ENEMY];
        m->teamUnits[0] = t.friendlyHits;
        m->teamUnits[1] = t.aiHits[TALLY_AI_FRIENDLY];
        m->friendlyUnits[0] = t.civilianHits;
        m->friendlyUnits[1] = t.aiHits[TALLY_AI_CIVILIAN];
    };
    // The server's timers start again with every mission, before its players are spawned.
    mission_State.hooks.spawnPlayers = [] {
        server_ResetFrameTimers();
        server_SpawnPlayers();
    };
    // At the host's end of a mission its players leave the game with their per-mission state cleared.
    mission_State.hooks.resetServerPlayers = server_ResetPlayers;
    // The command map opens in its start-delay mode while the client's start delay runs.
    mission_State.hooks.clientStartDelay = client_GetStartDelay;
    ServerFrameHooks& frame = srvframe_State.hooks;
    frame.evaluateEvents = event_Evaluate;
    frame.cinematic = [] { return mission_State.cinematic; };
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
    event_State.hooks.tallyScriptPoints = server_TallyScriptPoints;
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
    ending.gameOver = mission_MissionOver;
    // The endings list the mission's saved games and show the failure text.
    cine_State.hooks.countSavedGames = ovl_CountSavedGames;
    cine_State.hooks.slotInfo = ovl_GetSlotInfo;
    cine_State.hooks.endReason = [] { return static_cast<const char*>(ovl_State.endReason); };
    // The client's voice cues are spoken by the script speech; a respawn resets the dialogs and the
    // attack-and-defend role.
    ClientRelayHooks& relay = clientrelay_State.hooks;
    relay.speech = wac_PlaySpeech;
    relay.resetDialogs = dlg_Reset;
    relay.attackDefendRole = mission_SetAttackDefendRole;
    relay.resetHud = hud_Reset;
}
