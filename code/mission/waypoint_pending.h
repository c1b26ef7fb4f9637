// Waypoint arrivals for the mission conditions.
#pragma once

#include <cstdint>

void event_NoteGroupAtWaypoint(int32_t group, int32_t path, int32_t node);
void event_NoteSsnAtWaypoint(int32_t missionId, int32_t path, int32_t node);
