#include "mission/kill.h"

#include "world/dcb.h"

namespace {
uint32_t g_groupBits[kWaypointGroups][kWaypointPaths];
uint32_t g_idBits[kWaypointIds][kWaypointPaths];

bool inRange(int32_t v, int32_t n) { return v >= 0 && v < n; }
}  // namespace

void mission_KillBySerial(int32_t serial) {
    const auto arrays = dcb_ObjectArrays();
    for (int a = 0; a < 4; ++a)
        for (int32_t i = 0; arrays[a].array && i < arrays[a].count; ++i) {
            DCB* o = &arrays[a].array[i];
            if (!o->def_index || o->mission_id != serial) continue;
            o->hit_points = 0;
            if (a == 0) {
                o->last_attacker = nullptr;
                o->goal_ref = 0;
            }
            if (o->event) o->event(o, a == 3 ? 4 : 1, 0);
            return;
        }
}

void event_NoteGroupAtWaypoint(int32_t group, int32_t path, int32_t node) {
    if (inRange(group, kWaypointGroups) && inRange(path, kWaypointPaths) && inRange(node, 32))
        g_groupBits[group][path] |= 1u << node;
}

void event_NoteSsnAtWaypoint(int32_t missionId, int32_t path, int32_t node) {
    if (inRange(missionId, kWaypointIds) && inRange(path, kWaypointPaths) && inRange(node, 32))
        g_idBits[missionId][path] |= 1u << node;
}

uint32_t event_GroupWaypointBits(int32_t group, int32_t path) {
    return inRange(group, kWaypointGroups) && inRange(path, kWaypointPaths) ? g_groupBits[group][path] : 0;
}

uint32_t event_SsnWaypointBits(int32_t missionId, int32_t path) {
    return inRange(missionId, kWaypointIds) && inRange(path, kWaypointPaths) ? g_idBits[missionId][path] : 0;
}

void event_ClearWaypointNotes() {
    for (auto& row : g_groupBits)
        for (uint32_t& w : row) w = 0;
    for (auto& row : g_idBits)
        for (uint32_t& w : row) w = 0;
}
