#include "weapons/powerup.h"

#include <cstring>

#include "world/itemdef.h"

void powerup_SetupPickupItem(ItemDef* def) {
    if (!def) return;
    def->attributes |= 0x1 | 0x2;
    def->category = 6;
    def->think = powerup_Think;
    def->spawn = powerup_PickupSpawn;
    const int16_t halfwords[4] = {-1, -1, 0, 0};
    const int32_t words[3] = {-1, 0, 0};
    std::memcpy(def->pickupHalfwords, halfwords, sizeof halfwords);
    std::memcpy(def->pickupWords, words, sizeof words);
}

void powerup_PickupSpawn(DCB*) {}

void powerup_Think(DCB*) {}

void powerup_Touch(DCB*, DCB*) {}
