// The local player's route list: the objects the player is heading for, first entry the target.
#pragma once

#include <cstdint>

struct DCB;

// Makes the object the first entry of the route list; 1 when it was taken, 0 when refused.
int32_t player_SetRouteTarget(DCB* object);
// The route list's entries in order (count in *count); null with 0 when the list is empty.
DCB* const* player_RouteEntries(int32_t* count);
