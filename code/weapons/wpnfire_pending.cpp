/*
 * Answers every weapon request with a refusal: the queries return false and a reload request
 * leaves the slot untouched.
 */
#include "weapons/wpnfire_pending.h"

// Nothing fires until the state machine exists.
bool wpn_RequestFire(InventorySlot*) { return false; }
bool wpn_Trigger(InventorySlot*, int32_t, int32_t) { return false; }
void wpn_RequestReload(InventorySlot*) {}
bool wpn_CanTrigger(InventorySlot*) { return false; }
bool wpn_HasAmmo(InventorySlot*) { return false; }
bool wpn_IsReloading(InventorySlot*) { return false; }
