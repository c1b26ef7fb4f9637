/*
 * Satisfies the linker for the nine state functions of the weapon machine: each ignores its
 * arguments, changes nothing and returns 0. Linking another definition of the same functions
 * beside these gives duplicate symbols.
 */
#include "weapons/wpnstate.h"

int32_t wpn_std_idle(ActionDef*, InventorySlot*, DCB*) { return 0; }
int32_t wpn_std_emptyidle(ActionDef*, InventorySlot*, DCB*) { return 0; }
int32_t wpn_std_fire(ActionDef*, InventorySlot*, DCB*) { return 0; }
int32_t wpn_std_recoil(ActionDef*, InventorySlot*, DCB*) { return 0; }
int32_t wpn_std_reload(ActionDef*, InventorySlot*, DCB*) { return 0; }
int32_t wpn_std_empty(ActionDef*, InventorySlot*, DCB*) { return 0; }
int32_t wpn_std_switchto(ActionDef*, InventorySlot*, DCB*) { return 0; }
int32_t wpn_std_switchfrom(ActionDef*, InventorySlot*, DCB*) { return 0; }
int32_t wpn_std_switchrank(ActionDef*, InventorySlot*, DCB*) { return 0; }
