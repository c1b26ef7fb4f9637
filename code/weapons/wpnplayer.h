// The local player's weapon values that the weapon state machine keeps: the slot a switch was
// requested to, the switch progress shown by the first-person weapon, the special slot, the scope
// state and the recoil offsets. The player's view and selection read them and set them through the
// functions below.
#pragma once

#include <cstdint>

struct InventorySlot;

struct PlayerWeaponState {
    InventorySlot* pendingSlot;    // the slot the player is changing to, null none
    int32_t viewWeaponOffset;      // the current slot's switch progress, for the first-person weapon
    InventorySlot* alternateSlot;  // the first held alternate weapon, null none
    int32_t scopeState;            // 1 in scope
    int32_t viewKick[3];
};
extern PlayerWeaponState wpnplayer_State;
// Restores the start state: no slot pending, no special slot, out of scope, no recoil.
void wpnplayer_Reset();
// The record as a whole (the server keeps it across a reload of the weapons).
void wpnplayer_Set(const PlayerWeaponState& weapon);
void wpnplayer_SetPendingSlot(InventorySlot* slot);
void wpnplayer_SetAlternateSlot(InventorySlot* slot);
void wpnplayer_SetScopeState(int32_t scoped);
void wpnplayer_SetViewWeaponOffset(int32_t offset);
// The recoil offsets back to 0 at once, or by one step of 128 towards 0.
void wpnplayer_ClearViewKick();
void wpnplayer_DecayViewKick();
