/*
 * Defines the local player's weapon record, zeroed: no slot, scope or kick.
 */
#include "character/playerweapon.h"

PlayerWeaponState player_Weapon{};
