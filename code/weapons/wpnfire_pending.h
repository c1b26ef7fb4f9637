// The weapon state machine's requests that the player's commands make.
#pragma once

#include <cstdint>

struct InventorySlot;

// Pulls the trigger; true when a shot was started.
bool wpn_RequestFire(InventorySlot* slot);
// Trigger handling with a throw strength (0..255) for grenades; true when it triggered.
bool wpn_Trigger(InventorySlot* slot, int32_t command, int32_t strength);
void wpn_RequestReload(InventorySlot* slot);
bool wpn_CanTrigger(InventorySlot* slot);
bool wpn_HasAmmo(InventorySlot* slot);
// The slot is reloading now.
bool wpn_IsReloading(InventorySlot* slot);
