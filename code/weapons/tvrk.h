// Action functions of the gunship that the action table binds by name ("tvrk_fire",
// "tvrk_fireflare"). They are built with the gunship's weapons (ai/gunship_weapons.cpp); this
// header lets the object world's action table name them without reaching up to the AI.
#pragma once

#include <cstdint>

struct ActionDef;
struct InventorySlot;
struct DCB;

int32_t tvrk_fire(ActionDef* action, InventorySlot* slot, DCB* object);
int32_t tvrk_fireflare(ActionDef* action, InventorySlot* slot, DCB* object);
