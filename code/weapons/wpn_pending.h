// Action functions of the gunship and the powerups that the action table binds by name.
#pragma once

#include <cstdint>

struct ActionDef;
struct InventorySlot;
struct DCB;

int32_t tvrk_fire(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t tvrk_fireflare(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t powerup_pickup(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t powerup_respawn(ActionDef* action, InventorySlot* slot, DCB* object);
