/*
 * Keeps a mission list where count never passes capacity. Initialise first: capacity starts at 0,
 * so earlier additions are refused.
 */
#include "multiplayer/server_cycle.h"

#include "engine/bytes.h"

ServerCycleState srvcycle_State;

void srvcycle_Reset() { srvcycle_State = ServerCycleState{}; }

void server_InitMissionCycle(int32_t count) {
    srvcycle_Reset();
    // Clamped to the array size: 200 becomes 128, -5 becomes 0.
    srvcycle_State.capacity = count < 0 ? 0 : count > kServerCycleMax ? kServerCycleMax : count;
}

int32_t server_AddMissionCycle(const char* name, int32_t loose) {
    ServerCycleState& s = srvcycle_State;
    if (!name || !name[0] || s.count >= s.capacity) return 0;
    str_Copy(s.names[s.count], sizeof s.names[s.count], name);
    s.loose[s.count] = loose ? 1 : 0;
    ++s.count;
    return 1;
}

// Checked against entries added, not capacity.
int32_t server_SetCurrentMission(int32_t index) {
    if (index < 0 || index >= srvcycle_State.count) return 0;
    srvcycle_State.current = index;
    return 1;
}
