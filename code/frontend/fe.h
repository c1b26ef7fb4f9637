// The front end: its loop states, the settings and the profile calls start-up uses.
// (Placeholder until the front end exists: "MainMenu" keeps the window open until it is
// closed, "PreMenu" and "Post Menu" pass on at once.)
#pragma once

#include <cstdint>

#include "frontend/cfg.h"

struct LoopState;

extern const LoopState fe_MainMenu;  // "MainMenu"
extern const LoopState fe_PreMenu;   // "PreMenu"
extern const LoopState fe_PostMenu;  // "Post Menu"

// Loads the key bindings ("zboard.key" when the keyboard device reported its key set).
void keymap_Init(int keySetFlag);
// Non-zero when the configured 3D device does not match the device list.
int vidtest_MatchDevice();
// Runs the video test; 0 when the game cannot run.
int vidtest_Run();

// 1 after "/autorestart".
extern int32_t fe_AutoRestart;
// Games hosted since the last reset (starthosting resets it).
extern int32_t fe_GameCounter;
// The current player record's index.
extern int32_t profile_Current;
void fe_Restart();
void fe_Stop();
void profile_Read();
// Reads "autores.bin" back; non-zero on success, 0 when missing or incomplete.
int fe_LoadAutoRestart(const char* fileName);

// The menu music "MENUMUS.SBF" with "MENUMUS.BIN", block "kqvmusic", at the settings' music
// volume. The flag is 1 while it plays; the loop runner then keeps its stream fed.
extern int32_t fe_MenuMusicOn;
void fe_PlayMenuMusic();
void fe_StopMenuMusic();

// True when the program is to end: the front-end and game states then name no next state.
bool fe_QuitRequested();

void fe_MainMenuInit();
int fe_MainMenuPump();
void fe_MainMenuRender();
void fe_MainMenuExit();
void fe_PreMenuInit();
int fe_PreMenuPump();
void fe_PostMenuInit();
int fe_PostMenuPump();
