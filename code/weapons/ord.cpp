#include "weapons/ord.h"

#include "weapons/emplaced.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "world/dcb.h"

void ord_ResetEmplacedGun(DCB* gun, int32_t weaponIndex) {
    WeaponDef* w = gun && weaponIndex > 0 ? wpn_GetDef(weaponIndex) : nullptr;
    if (!w) return;
    // The embedded slot starts its weapon's steps afresh: no step under way, no burst, cold
    // barrels; the rounds the gun holds are its own word and stay.
    if (InventorySlot* slot = ord_GetEmplacedWeapon(gun)) {
        wpn_InitSlot(slot, w, nullptr);
        slot->zeroStep = -1;
        slot->magnification = w->maxMagnification;
    }
    GunState* s = ord_GunState(gun);
    s->roundType = w->roundType;
    s->spinCountdown = 0;
}
