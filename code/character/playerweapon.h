// The part of the local-player record that the weapon state machine reads and writes: the slot a
// switch was requested to, the switch progress shown by the first-person weapon, the special slot,
// the scope state and the recoil offsets.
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
