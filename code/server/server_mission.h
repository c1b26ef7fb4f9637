// The hosting server's per-mission values that each mission start sets as it begins loading: the
// count of missions begun, the tick value of the mission (frames a second) and two words the
// mission's frames fill in.
#pragma once

#include <cstdint>

// The frames a second of a running mission, as a hosted mission announces it.
constexpr int32_t kServerMissionTickValue = 62;

struct SrvmissionState {
    uint32_t missionCounter = 0;  // missions begun since the program started
    int32_t tickValue = 0;        // 0 until the first mission begins loading
    int32_t words[2] = {};        // cleared as each mission begins loading
};
extern SrvmissionState srvmission_State;
void srvmission_Reset();

// A hosted mission begins loading: the status times' kind becomes 1 (loading) at `nowMs`, the
// mission counter counts up, the tick value becomes 62 and the two words 0.
void server_BeginMissionLoad(uint32_t nowMs);
