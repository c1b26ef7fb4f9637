// Powerups: what the weapon definitions use of them (the pickup items of weapons).
#pragma once

struct ItemDef;
struct DCB;

// Makes an item definition a weapon's pickup item: attributes "Movecb" and "Powerup", category 6,
// the powerup think and pickup spawn functions.
void powerup_SetupPickupItem(ItemDef* def);
// The spawn of a weapon's pickup item. (Until the powerup table exists: nothing to set up.)
void powerup_PickupSpawn(DCB* object);
// The think of a powerup item. (Until the powerup table exists: nothing happens.)
void powerup_Think(DCB* object);
// A person touches a powerup item. (Until the powerup table exists: nothing happens.)
void powerup_Touch(DCB* powerup, DCB* toucher);
