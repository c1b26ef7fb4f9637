// The local player's weapon values (see wpnplayer.h).
#include "weapons/wpnplayer.h"

PlayerWeaponState wpnplayer_State;

// Value initialization zeroes every field, so the slot pointers become null.
void wpnplayer_Reset() { wpnplayer_State = PlayerWeaponState{}; }

// Copies the slot pointers as they are; the slots they name must still exist.
void wpnplayer_Set(const PlayerWeaponState& weapon) { wpnplayer_State = weapon; }

void wpnplayer_SetPendingSlot(InventorySlot* slot) { wpnplayer_State.pendingSlot = slot; }

void wpnplayer_SetAlternateSlot(InventorySlot* slot) { wpnplayer_State.alternateSlot = slot; }

void wpnplayer_SetScopeState(int32_t scoped) { wpnplayer_State.scopeState = scoped; }

void wpnplayer_SetViewWeaponOffset(int32_t offset) { wpnplayer_State.viewWeaponOffset = offset; }

void wpnplayer_ClearViewKick() {
    for (int32_t& r : wpnplayer_State.viewKick) r = 0;
}

void wpnplayer_DecayViewKick() {
    // Anything within 128 of zero lands on 0, so a step can't overshoot: 300 goes to 172, 44, then
    // 0, and -200 to -72, then 0.
    for (int32_t& r : wpnplayer_State.viewKick) r = r > 128 ? r - 128 : r < -128 ? r + 128 : 0;
}
