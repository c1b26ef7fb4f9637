// The server's mission cycle as the host screen and the auto-restart file set it up: the missions
// in play order with their loose-file flags, and the current one. (Stand-in until the server's
// rotation lands: the cycle is only kept; nothing advances it, so a replay keeps the mission.)
#pragma once

#include <cstdint>

constexpr int32_t kServerCycleMax = 128;

struct ServerCycleState {
    char names[kServerCycleMax][260] = {};
    int32_t loose[kServerCycleMax] = {};
    int32_t capacity = 0;  // the count given to server_InitMissionCycle
    int32_t count = 0;
    int32_t current = -1;
};
extern ServerCycleState srvcycle_State;
void srvcycle_Reset();

// Empties the cycle for up to `count` missions (at most 128).
void server_InitMissionCycle(int32_t count);
// Appends a mission; 0 when the cycle is full or the name is empty.
int32_t server_AddMissionCycle(const char* name, int32_t loose);
// Makes entry `index` current; 0 when there is no such entry.
int32_t server_SetCurrentMission(int32_t index);
