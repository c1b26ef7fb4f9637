#include "frontend/fe.h"

#include <cstdio>

#include "engine/audio.h"
#include "engine/file.h"
#include "engine/music.h"
#include "engine/sys.h"
#include "frontend/cfg_detail.h"
#include "frontend/menu.h"
#include "mission/mission.h"
#include "program/loop.h"
#include "render/noop.h"

const LoopState fe_MainMenu = {"MainMenu",        fe_MainMenuInit, fe_MainMenuPump, nullptr,
                               fe_MainMenuRender, fe_MainMenuExit, "startup"};
const LoopState fe_PreMenu = {"PreMenu", fe_PreMenuInit, fe_PreMenuPump, nullptr, render_NoOp, render_NoOp, ""};
const LoopState fe_PostMenu = {"Post Menu", fe_PostMenuInit, fe_PostMenuPump, nullptr, nullptr, nullptr, "no menu"};

int32_t fe_AutoRestart = 0;
int32_t fe_GameCounter = 0;
int32_t fe_MenuMusicOn = 0;

int vidtest_MatchDevice() { return 0; }
int vidtest_Run() { return 1; }
void fe_Restart() {}
void fe_Stop() {
    audio_StopAll();
    fe_StopMenuMusic();
}
int fe_LoadAutoRestart(const char* fileName) { return file_ExistsOnDisk(fileName); }

void fe_PlayMenuMusic() {
    if (fe_MenuMusicOn) return;
    music_Start("MENUMUS.SBF", "MENUMUS.BIN", "kqvmusic");
    music_SetVolume(cfg_Settings.music_volume);
    fe_MenuMusicOn = 1;
}

void fe_StopMenuMusic() {
    music_Stop();
    fe_MenuMusicOn = 0;
}

// The program is to end: the window was destroyed (also before the destroy hook existed), or the
// destroy hook asked for it.
bool fe_QuitRequested() { return mission_State.exitCode == 2 || sys_State.quit; }

void fe_MainMenuInit() {
    menu_SetLoaded(true);
    fe_PlayMenuMusic();
}

// Keeps the window open until it is closed: the destroy hook then asks the program to quit.
int fe_MainMenuPump() {
    pump_messages();
    if (!fe_QuitRequested()) return 0;
    loop_SetNextState(nullptr);
    return 1;
}

void fe_MainMenuRender() {}
void fe_MainMenuExit() { fe_Stop(); }

void fe_PreMenuInit() { fe_StopMenuMusic(); }

// No network session can be made yet: back to the main menu.
int fe_PreMenuPump() {
    loop_SetNextState(fe_QuitRequested() ? nullptr : &fe_MainMenu);
    return 1;
}

void fe_PostMenuInit() { std::remove("autores.bin"); }

int fe_PostMenuPump() {
    const LoopState* next = fe_AutoRestart ? &fe_PreMenu : &fe_MainMenu;
    loop_SetNextState(fe_QuitRequested() ? nullptr : next);
    return 1;
}
