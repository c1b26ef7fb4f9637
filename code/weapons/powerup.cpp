#include "weapons/powerup.h"

#include "world/itemdef.h"

void powerup_SetupPickupItem(ItemDef* def) {
    if (!def) return;
    def->attributes |= 0x1 | 0x2;
    def->category = 6;
    def->think = powerup_Think;
    def->spawn = powerup_PickupSpawn;
}

void powerup_PickupSpawn(DCB*) {}

void powerup_Think(DCB*) {}

void powerup_Touch(DCB*, DCB*) {}
