// Mission actions on single objects and the waypoint records the mission conditions read.
#pragma once

#include <cstdint>

#include "mission/event.h"

// The object with that mission id among people, items, decorations and markers (in that order):
// hit_points 0 (people also forget last_attacker and goal_ref), then its event 1 (markers:
// event 4). Nothing when no object has the number.
void mission_KillBySerial(int32_t serial);

// The waypoint tables of the mission events (event_State's): the recorders are declared in
// mission/event.h; these read and clear them for the object world's tests and tools.
uint32_t event_GroupWaypointBits(int32_t group, int32_t path);
uint32_t event_SsnWaypointBits(int32_t missionId, int32_t path);
void event_ClearWaypointNotes();
