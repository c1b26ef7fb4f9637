// The local player's weapon state, kept by the local-player code and written by the weapon code.
// (Stand-in until the local-player code exists: plain values nobody else reads yet.)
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
extern PlayerWeaponState player_Weapon;
