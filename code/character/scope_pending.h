// The local player's scope and first-person weapon as the off-screen views use them. (Stand-ins
// until the local player's scope and weapon drawing exist: never scoped, nothing drawn.)
#pragma once

#include <cstdint>

int32_t player_IsScopedIn();
// Draws the first-person weapon with the given vertical scale of the view.
void player_RenderViewWeapon(float yScale);
// The held weapon's sight overlays in 2D.
void player_DrawWeaponOverlays();
