// The weapon state machine's state functions, the default functions of a weapon's actions.
// (Stand-in until the state machine exists: every state function does nothing.)
#pragma once

#include <cstdint>

struct ActionDef;
struct InventorySlot;
struct DCB;

int32_t wpn_std_idle(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t wpn_std_emptyidle(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t wpn_std_fire(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t wpn_std_recoil(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t wpn_std_reload(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t wpn_std_empty(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t wpn_std_switchto(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t wpn_std_switchfrom(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t wpn_std_switchrank(ActionDef* action, InventorySlot* slot, DCB* object);

