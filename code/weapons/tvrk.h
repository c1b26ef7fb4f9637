// Action functions of the gunship that the action table binds by name (stand-ins until it exists).
#pragma once

#include <cstdint>

struct ActionDef;
struct InventorySlot;
struct DCB;

int32_t tvrk_fire(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t tvrk_fireflare(ActionDef* action, InventorySlot* slot, DCB* object);
