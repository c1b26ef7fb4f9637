// The local player's route list: the objects the player is heading for. It is the marker list
// (player_State.local.markers): entry 0 is the route's target (the current marker), entries 1 to
// count the listed markers.
#pragma once

#include <cstdint>

struct DCB;

// Makes the object the route's target (the current marker); a person of another side than the
// local player is refused. 1 when taken, 0 when refused (or no object).
int32_t player_SetRouteTarget(DCB* object);
// The route list's entries in order, the target first (count in *count, the target included);
// null with 0 while there is neither a target nor a listed marker.
DCB* const* player_RouteEntries(int32_t* count);

// The mission's waypoint item (`ItemDef` id of the waypoint markers a mission places).
constexpr int32_t kPlayerWaypointItem = 6005;
// Lists the mission's route at its start: the waypoint markers that carry the waypoint flag, in the
// order of their waypoint ids, become the marker list (entries 1..n; no current marker yet, the
// player's frame takes the first). Each entry is bound to the mission event its waypoint link names
// (a link of 0 or less binds none), so that the event completing steps the route on. The count.
int32_t player_ListMissionWaypoints();
