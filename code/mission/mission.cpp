#include "mission/mission.h"
#include "character/cmd.h"
#include "character/player_local.h"
#include "character/rec.h"
#include "mission/cine.h"
#include "mission/cmdlink.h"
#include "mission/event.h"
#include "world/action.h"
#include "world/cam.h"
#include "world/debris.h"
#include "world/destroy.h"

#include "character/organic.h"

#include "engine/music.h"
#include "engine/scramble.h"
#include "engine/sys.h"
#include "engine/util.h"
#include "frontend/fe.h"
#include "mission/loadscr.h"
#include "mission/mission_frame.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "particles/pfx_device.h"
#include "program/loop.h"
#include "render/optics.h"
#include "render/render_mission.h"
#include "render/wavetable.h"
#include "world/itemdef.h"
#include "world/mission_load.h"
#include "world/world_state.h"

int32_t mission_State = 0;
int32_t mission_ShutdownFlag = 0;
int32_t loadscr_ShowBar = 0;
int32_t mission_DrawnFrames = 0;
uint32_t mission_AnimClock = 0;

const LoopState mission_GameLoop = {"Game Loop",  mission_InitLoop, mission_Frame, mission_Tick,
                                    mission_Draw, Vudavo_Clear,     "no menu"};

void mission_StartServer() { server_SetHost(1); }

void mission_InitLoop() {
    mission_DrawnFrames = 0;
    loadscr_Install();
    Vudavo_Start();
    wave_Install();
}

int mission_Frame() {
    pump_messages();
    // No mission runs yet: the game is over at once, unless the program is quitting.
    loop_SetNextState(fe_QuitRequested() ? nullptr : &fe_PostMenu);
    return 1;
}

void mission_Tick() {
    organic_CharacterTick();
    cam_SmoothTarget();
}

void mission_Draw() {
    music_Update();
    cam_Update();
    cam_SetListener();
    ++mission_DrawnFrames;
    if (!mission_paused && !cine_IsRunning()) ++mission_AnimClock;
}

const uint32_t mission_ParticleSeed = kScrambleDefinitionSeed;

void Vudavo_Start() {
    cam_Clear();
    action_ClearAll();
    debris_Clear();
    destroy_ClearStates();
    if (mission_PlaybackSwitch) rec_StartPlayback(mission_PlaybackFile);
    pfx_LoadDefinitions(mission_ParticleSeed);
    pfx_ResolveStockEffects();
    itemdef_ResolveFoliageDebris();
    pfx_BuildTexturePages();
    pfx_InitGfx();
    pfx_Prepare();
    render_MissionStart(world_State.missionHeader);
    optics_MissionInit();
    optics_CreateShaders();
    optics_CreateTargets();
    cmd_MissionStart();
    // Without the local player's person nothing after this can run: the start stops here.
    if (!player_initPlayer()) {
        util_ErrLog("Vudavo_Start: the local player cannot be set up; the mission does not start");
        return;
    }
    if (mission_RecordSwitch) rec_OpenNext();
    cmd_FlushInput();
    mission_FirstFrame = 1;
}

void Vudavo_Clear() {
    rec_StopRecording();
    rec_StopPlayback();
    pfx_ReleaseDefinitions();
    pfx_ReleaseGfx();
    pfx_ReleaseDefinitions();
    pfx_KillAll();
    optics_ReleaseTargets();
    optics_ReleaseShaders();
    render_MissionEnd();
}

int32_t mission_tick = 0;
int32_t mission_gameover = 0;
int32_t save_loading = 0;
// (Stand-in until the save games exist: nothing to prepare or restore.)
int32_t save_GenericFixup(DCB*, uint8_t*, int32_t) { return 0; }
