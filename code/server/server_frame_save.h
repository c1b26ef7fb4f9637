// The host frame's timers in a saved game: a restored game counts its periodic steps (event
// evaluation, periodic and noise passes, the once-a-second blocks) on the frames the saved one did.
#pragma once

#include <cstdint>

constexpr int32_t kServerFrameTimerWords = 9;

// The timers into words[kServerFrameTimerWords] and back.
void server_SaveFrameTimers(int32_t* words);
void server_LoadFrameTimers(const int32_t* words);
