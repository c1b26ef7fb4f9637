// The mission's clock record and its named views (see mission_clock.h).
#include "engine/mission_clock.h"

MissionClock missionclock_State;

// These names are const references bound to the record's fields, so readers see each write at once
// but cannot write through them.
const int32_t& mission_tick = missionclock_State.tick;
const int32_t& mission_DrawnFrames = missionclock_State.drawnFrames;
const uint32_t& mission_AnimClock = missionclock_State.animClock;
const int32_t& mission_paused = missionclock_State.paused;
const int32_t& mission_frozen = missionclock_State.frozen;
const int32_t& mission_gameover = missionclock_State.gameover;
const int32_t& save_loading = missionclock_State.saveLoading;
const int32_t& epilog_Running = missionclock_State.epilogRunning;
const int32_t& mission_ExitCode = missionclock_State.exitCode;
const char (&mission_Name)[64] = missionclock_State.name;

// Assigns into the existing record, so the references above stay bound. The mission's name and the
// exit code are cleared too.
void missionclock_Reset() { missionclock_State = MissionClock{}; }

void missionclock_Tick() { ++missionclock_State.tick; }
void missionclock_SetTick(int32_t tick) { missionclock_State.tick = tick; }
// drawnFrames grows on every call, so the two counters drift apart. animClock is unsigned and
// wraps to 0 past its maximum.
void missionclock_CountDrawn(bool animate) {
    ++missionclock_State.drawnFrames;
    if (animate) ++missionclock_State.animClock;
}
// The animation clock keeps its value here.
void missionclock_ClearDrawn() { missionclock_State.drawnFrames = 0; }
void missionclock_SetPaused(int32_t paused) { missionclock_State.paused = paused; }
void missionclock_SetGameOver(int32_t gameover) { missionclock_State.gameover = gameover; }
void missionclock_SetSaveLoading(int32_t loading) { missionclock_State.saveLoading = loading; }
void missionclock_SetEpilogRunning(int32_t running) { missionclock_State.epilogRunning = running; }
void missionclock_SetExitCode(int32_t code) { missionclock_State.exitCode = code; }
