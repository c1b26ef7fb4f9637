// The point the local player looks at, for orders aimed where the player looks (player_view_point.cpp).
#pragma once

#include <cstdint>

// The point `distance` (16.16) ahead along the local player's view, limited by the terrain;
// 0 when there is no view to follow.
int32_t player_GetViewPoint(int32_t distance, int32_t out[3]);
