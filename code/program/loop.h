// The main-loop runner: the whole game runs inside named loop states driven with a fixed 4 ms
// simulation step. Time is counted in 1/16 ms units; the tick callback runs every step, the frame
// callback every fourth step (62.5 a second) and the draw callback once per loop pass. The states'
// history and the runner's clock are the engine's (engine/loop.h).
#pragma once

#include <cstdint>

#include "engine/loop.h"

// Passes of a captured playback advance capture step x 256 units (set to 2 by the command line).
extern int32_t loop_CaptureStep;

void loop_Run(const LoopState* state);

// "Game Loop": the running mission (program/mission_frame.cpp). The folders below the program name
// it as the next state, and the front end runs its frame and draw for the menus' background mission.
extern const LoopState mission_GameLoop;
