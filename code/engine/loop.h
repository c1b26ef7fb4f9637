// The loop states and their history: which named state runs now, which one comes next, the screens
// gone through (for going back), and the runner's clock. The runner that drives them (the fixed
// 4 ms step, the tick, frame and draw calls) sits on top, in program/loop.cpp; the game names the
// next state and reads the clock through this header.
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
    int32_t idle;         // draws in a row (up to 16) that left out a menu frame that would show nothing new
    LoopStats stats;
    int32_t totalTime;  // ms, taken by loop_TakeTotalTime
    // Scripted runs: every pass counts exactly one frame period and never waits, whatever the
    // clock says, so the steps a run takes do not depend on the machine's speed.
    int32_t fixedStep;
};

constexpr int kLoopHistorySize = 50;
// The most time (1/16 ms units, 500 ms) the runner carries into one pass.
constexpr uint32_t kLoopMaxUnits = 8000;

extern LoopTiming loop_Timing;

// The history as the runner starts it (the state alone, at its bottom, and running), without
// running it: for the runner and for tools that run the states' frames themselves.
void loop_BeginHistory(const LoopState* state);
void loop_SetNextState(const LoopState* state);
// Multiplies the time the runner still has to run (a camera cross-fade slows the steps it covers and
// gives the time back at its end); the result stays within the runner's 500 ms limit.
void loop_ScaleFrameTime(float factor);
const LoopState* loop_GetNextState();
const LoopState* loop_BackTo(const char* menu);
// The current state again under another menu screen, by value, on top of the history; nothing is
// pending (the front end's screen change, frontend/menu.h).
void loop_EnterMenu(const char* menu);
// For the runner: the pending state becomes the current one (none when nothing is pending).
const LoopState* loop_TakeNextState();
int32_t loop_TakeTotalTime();

// The history of state copies (the menu name is what it is read for) and its current index.
const LoopState* loop_HistoryEntry(int index);
int loop_HistoryIndex();
// Cuts the history back to an index recorded earlier (a screen to resume on); out-of-range
// indexes are ignored.
void loop_SetHistoryLength(int index);
const LoopState* loop_CurrentState();
