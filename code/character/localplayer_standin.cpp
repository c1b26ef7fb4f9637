/*
 * Answers the local player's weapon, scope and marker calls with fixed results and changes no
 * state: no sight is active, the zoom level is 2, no special slot exists and no switch is pending.
 */
#include "character/localplayer_standin.h"

bool player_IsSightedIn() { return false; }
int32_t player_GetZoomLevel() { return 2; }
void player_ToggleScope() {}
void player_ZoomStep(int32_t) {}
void player_AdjustScopeZero(int32_t) {}
void player_SelectGroup(int32_t) {}
void player_CycleSlot(int32_t) {}
void player_ApplySlot(InventorySlot*) {}
InventorySlot* player_SpecialSlot() { return nullptr; }
bool player_SwitchPending() { return false; }
void player_CycleMarker(int32_t) {}
void player_CycleObjective(int32_t) {}
void player_TryDropWeapon() {}
void player_Restock() {}
void player_ToggleOverlayMenu() {}
void player_ScopeMovement(bool) {}
