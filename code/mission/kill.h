// Mission actions on single objects and the waypoint records the mission conditions read.
#pragma once

#include <cstdint>

// The object with that mission id among people, items, decorations and markers (in that order):
// hit_points 0 (people also forget last_attacker and goal_ref), then its event 1 (markers:
// event 4). Nothing when no object has the number.
void mission_KillBySerial(int32_t serial);

constexpr int32_t kWaypointGroups = 256;
constexpr int32_t kWaypointIds = 128;
constexpr int32_t kWaypointPaths = 128;
// Bit `node` of the word of that group (or mission object id) and path; nodes from 32 on, ids from
// 128 on and anything outside the tables are ignored.
void event_NoteGroupAtWaypoint(int32_t group, int32_t path, int32_t node);
void event_NoteSsnAtWaypoint(int32_t missionId, int32_t path, int32_t node);
uint32_t event_GroupWaypointBits(int32_t group, int32_t path);
uint32_t event_SsnWaypointBits(int32_t missionId, int32_t path);
void event_ClearWaypointNotes();
