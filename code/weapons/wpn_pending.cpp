#include "weapons/wpn_pending.h"

// Until the gunship and powerup actions exist, each does nothing and answers 0.
int32_t tvrk_fire(ActionDef*, InventorySlot*, DCB*) { return 0; }
int32_t tvrk_fireflare(ActionDef*, InventorySlot*, DCB*) { return 0; }
int32_t powerup_pickup(ActionDef*, InventorySlot*, DCB*) { return 0; }
int32_t powerup_respawn(ActionDef*, InventorySlot*, DCB*) { return 0; }
