/*
 * Starts a hosted mission's load by switching the server's time totals to loading and then setting
 * up the per-mission values.
 */
#include "server/server_mission.h"

#include "server/server_log.h"
#include "server/server_player.h"

SrvmissionState srvmission_State;

void srvmission_Reset() { srvmission_State = SrvmissionState{}; }

void server_BeginMissionLoad(uint32_t nowMs) {
    server_StatusTimes()->SetKind(1, nowMs);
    SrvmissionState& s = srvmission_State;
    ++s.missionCounter;
    s.tickValue = kServerMissionTickValue;
    s.words[0] = s.words[1] = 0;
}
