#include "weapons/tvrk.h"

// Until the gunship exists, its actions do nothing and answer 0.
int32_t tvrk_fire(ActionDef*, InventorySlot*, DCB*) { return 0; }
int32_t tvrk_fireflare(ActionDef*, InventorySlot*, DCB*) { return 0; }
