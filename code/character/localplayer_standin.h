// The local player's scope, zoom, slots, markers and items as the commands use them. (Stand-in
// until the local player exists: the calls do nothing, the player is not sighted in, the zoom
// level is 2.)
#pragma once

#include <cstdint>

struct InventorySlot;

bool player_IsSightedIn();
int32_t player_GetZoomLevel();
void player_ToggleScope();
// Zoom one step in (+1) or out (-1).
void player_ZoomStep(int32_t direction);
void player_AdjustScopeZero(int32_t delta);
void player_SelectGroup(int32_t group);
void player_CycleSlot(int32_t direction);
void player_ApplySlot(InventorySlot* slot);
// The special slot chosen at loadout, null none; a switch is pending.
InventorySlot* player_SpecialSlot();
bool player_SwitchPending();
void player_CycleMarker(int32_t direction);
void player_CycleObjective(int32_t direction);
void player_TryDropWeapon();
void player_Restock();
void player_ToggleOverlayMenu();
// The scoped weapon's raise and lower while standing or moving (per frame).
void player_ScopeMovement(bool moving);
