// The running mission's clock and flags as the code below the mission flow reads them: the game
// tick, the pause, freeze, game-over and saved-game-load flags, the drawn-frame and animation
// clocks, the exit code and the mission's name stem. The mission flow
// (code/mission/) keeps and writes them in its records (missionclock_State, mission_State in
// mission/mission.h); every name here is a read-only view of a field there.
#pragma once

#include <cstdint>

// Game ticks a second: the mission runs its world at this fixed rate.
constexpr int32_t kMissionTicksPerSecond = 62;

// The game tick: the frames the mission has run, not counting paused ones (death ticks are stamped
// with it). mission_TickCount is the same counter under the name the terrain and render read.
extern const int32_t& mission_tick;
extern const int32_t& mission_TickCount;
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
// The mission exit code (mission_State.exitCode): 0 while the mission runs, 4 while it is left to
// load a saved game.
extern const int32_t& mission_ExitCode;
// The mission's file name stem ("<mission>.smp", "<mission>.TIL"); empty until a mission loads.
extern const char (&mission_Name)[64];
