#include "mission/mission.h"

#include "program/loop.h"
#include "engine/music.h"
#include "engine/sys.h"
#include "frontend/fe.h"
#include "mission/loadscr.h"
#include "multiplayer/server.h"
#include "render/wavetable.h"

int32_t mission_State = 0;
int32_t mission_ShutdownFlag = 0;
int32_t loadscr_ShowBar = 0;
int32_t mission_DrawnFrames = 0;

const LoopState mission_GameLoop = {"Game Loop", mission_InitLoop, mission_Frame, mission_Tick,
                                    mission_Draw, Vudavo_Clear, "no menu"};

void mission_StartServer() {
    server_IsHost = 1;
}

void mission_InitLoop() {
    mission_DrawnFrames = 0;
    loadscr_Install();
    wave_Install();
}

int mission_Frame() {
    pump_messages();
    // No mission runs yet: the game is over at once, unless the program is quitting.
    loop_SetNextState(fe_QuitRequested() ? nullptr : &fe_PostMenu);
    return 1;
}

void mission_Tick() {}

void mission_Draw() {
    music_Update();
    ++mission_DrawnFrames;
}

void Vudavo_Clear() {}

int32_t mission_tick = 0;
int32_t mission_gameover = 0;
int32_t save_loading = 0;
// (Stand-in until the save games exist: nothing to prepare or restore.)
int32_t save_GenericFixup(DCB*, uint8_t*, int32_t) { return 0; }
