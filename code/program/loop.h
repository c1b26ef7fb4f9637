// The main-loop runner: the whole game runs inside named loop states driven with a fixed 4 ms
// simulation step. Time is counted in 1/16 ms units; the tick callback runs every step, the frame
// callback every fourth step (62.5 a second) and the draw callback once per loop pass.
#pragma once

#include <cstdint>

struct LoopState {
    char name[32];
    void (*init)();  // once when the state becomes current; may be none
    int (*frame)();  // every fourth step; non-zero ends the state; none ends it at once
    void (*tick)();  // every step after that step's frame call; may be none
    void (*draw)();  // once per pass when no change is pending and the last frame gave 0
    void (*exit)();  // once when the state ends; may be none
    char menu[32];   // the menu screen of the state
};

struct LoopStats {
    int32_t passes;
    uint32_t timeSum;
    uint32_t smallest;
    uint32_t largest;
    int32_t passesPerSecond;
};

struct LoopTiming {
    uint32_t accumulated;  // 1/16 ms units
    uint32_t smoothed;     // 0 after a state's init
    int32_t throttle;
    int32_t stepCounter;  // 0 after a state's init
    int32_t stepClock;    // ms, +4 a step, never reset
    int32_t framesDue;    // frame calls the current pass will make
    int32_t firstFrame;   // 1 until the pass's first frame call
    int32_t lastSteps;    // 1 while less than one frame period is left in the pass
    int32_t drawReset;    // set by a draw callback: its time is not counted
    int32_t idle;         // draws in a row (up to 4) that left out a menu frame that would show nothing new
    LoopStats stats;
    int32_t totalTime;  // ms, taken by loop_TakeTotalTime
    // Scripted runs: every pass counts exactly one frame period and never waits, whatever the
    // clock says, so the steps a run takes do not depend on the machine's speed.
    int32_t fixedStep;
};

constexpr int kLoopHistorySize = 50;

extern LoopTiming loop_Timing;
// Set by front-end screens; given to the menu screen activated when going back.
extern int32_t loop_BackArgument;
// Passes of a captured playback advance capture step x 256 units (set to 2 by the command line).
extern int32_t loop_CaptureStep;

void loop_Run(const LoopState* state);
// The history as loop_Run starts it (the state alone, at its bottom, and running), without running
// it: for tools that run the states' frames themselves.
void loop_BeginHistory(const LoopState* state);
void loop_SetNextState(const LoopState* state);
// Multiplies the time the runner still has to run (a camera cross-fade slows the steps it covers and
// gives the time back at its end); the result stays within the runner's 500 ms limit.
void loop_ScaleFrameTime(float factor);
const LoopState* loop_GetNextState();
const LoopState* loop_BackTo(const char* menu);
void loop_ChangeMenu(const char* menu);
void loop_BackToMenu(const char* menu);
int32_t loop_TakeTotalTime();

// The history of state copies (the menu name is what it is read for) and its current index.
const LoopState* loop_HistoryEntry(int index);
int loop_HistoryIndex();
// Cuts the history back to an index recorded earlier (a screen to resume on); out-of-range
// indexes are ignored.
void loop_SetHistoryLength(int index);
const LoopState* loop_CurrentState();

// "Game Loop": the running mission (program/mission_frame.cpp). The folders below the program name
// it as the next state, and the front end runs its frame and draw for the menus' background mission.
extern const LoopState mission_GameLoop;
