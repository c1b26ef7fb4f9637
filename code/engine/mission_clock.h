// The running mission's clock and flags: the game tick, the pause, freeze, game-over and
// saved-game-load flags, the drawn-frame and animation clocks, the exit code and the mission's name
// stem. The record lives here, below every folder that reads it; the mission flow (code/mission/)
// moves it, through the functions below (a recording's end sets the exit code too), and everyone
// reads it by the names further down.
#pragma once

#include <cstdint>

// Game ticks a second: the mission runs its world at this fixed rate.
constexpr int32_t kMissionTicksPerSecond = 62;

struct MissionClock {
    int32_t tick = 0;           // mission_tick: the frames the mission has run
    int32_t drawnFrames = 0;    // mission_DrawnFrames
    uint32_t animClock = 0;     // mission_AnimClock
    int32_t paused = 0;         // mission_paused
    int32_t frozen = 0;         // mission_frozen
    int32_t gameover = 0;       // mission_gameover
    int32_t saveLoading = 0;    // save_loading
    int32_t epilogRunning = 0;  // epilog_Running
    char name[64] = "";         // mission_Name
    int32_t exitCode = 0;       // mission_ExitCode
};
extern MissionClock missionclock_State;
// Back to the start: no mission, tick 0, nothing set.
void missionclock_Reset();

// The mission flow's writes. A game tick has run (not while paused).
void missionclock_Tick();
// The tick from a mission start (0) or a saved game's header.
void missionclock_SetTick(int32_t tick);
// A frame was drawn; the animation clock counts it too when `animate` (not paused, no cinematic).
void missionclock_CountDrawn(bool animate);
// The drawn-frame count starts again (a mission start).
void missionclock_ClearDrawn();
void missionclock_SetPaused(int32_t paused);
void missionclock_SetGameOver(int32_t gameover);
void missionclock_SetSaveLoading(int32_t loading);
void missionclock_SetEpilogRunning(int32_t running);
void missionclock_SetExitCode(int32_t code);

// The game tick: the frames the mission has run, not counting paused ones (death ticks are stamped
// with it).
extern const int32_t& mission_tick;
// Frames drawn by the game loop.
extern const int32_t& mission_DrawnFrames;
// The animation clock: frames drawn while the game was neither paused nor held by a cinematic
// (animated model materials count their frames in it).
extern const uint32_t& mission_AnimClock;
// The game is paused / the world is frozen by the mission flow.
extern const int32_t& mission_paused;
extern const int32_t& mission_frozen;
// Set by the server's mission end; while set, deleted people drop nothing.
extern const int32_t& mission_gameover;
// Set while a saved game is being loaded.
extern const int32_t& save_loading;
// Set while an ending's picture part holds the world (from then until the next mission start);
// the world tick then runs the ending's cinematic step instead of counting itself.
extern const int32_t& epilog_Running;
// The mission exit code: 0 while the mission runs, 4 while it is left to load a saved game.
extern const int32_t& mission_ExitCode;
// The mission's file name stem ("<mission>.smp", "<mission>.TIL"); empty until a mission loads.
extern const char (&mission_Name)[64];
