// Mission flow: the "Game Loop" state and the values start-up and shutdown use.
// (Placeholder until the mission flow exists: the state runs no mission and passes on to
// "Post Menu".)
#pragma once

#include <cstdint>

struct LoopState;

// The program's request word tested by the loop states; 2 means: quit the program.
extern int32_t mission_State;
// Set to 1 by main_Shutdown; the mission frame tests it.
extern int32_t mission_ShutdownFlag;
// 1 after "/LOADBAR": the loading screen draws its progress bar.
extern int32_t loadscr_ShowBar;
// Frames drawn by the game loop.
extern int32_t mission_DrawnFrames;
// The animation clock: frames drawn while the game was neither paused nor held by a cinematic
// (animated model materials count their frames in it).
extern uint32_t mission_AnimClock;

extern const LoopState mission_GameLoop;  // "Game Loop"

// Resets the mission and game counters and starts the server module as host.
void mission_StartServer();

// The callbacks of "Game Loop".
void mission_InitLoop();
int mission_Frame();
void mission_Tick();
void mission_Draw();
// Mission start and tear-down. (Stand-ins: they run the particle and world-renderer steps, in
// their order among the mission steps that exist.)
void Vudavo_Start();
void Vudavo_Clear();
// Shows the mission text bank's "ID%03i" of section "Triggered Text" in the message console.
void mission_ShowTriggeredText(int32_t id);
// The seed the particle definition files are scrambled with.
extern const uint32_t mission_ParticleSeed;

struct DCB;
// The game tick: a signed step count (death ticks are stamped with it).
extern int32_t mission_tick;
// Set by the server's mission end; while set, deleted people drop nothing.
extern int32_t mission_gameover;
// Set while a saved game is being loaded.
extern int32_t save_loading;
// The "GENERIC" save fix-up: direction 1 prepares the generic record, 0 restores it.
int32_t save_GenericFixup(DCB* object, uint8_t* record, int32_t direction);
