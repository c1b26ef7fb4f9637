#include "weapons/loadout.h"

void loadout_LoadWeaponDefs() {}
void powerup_FreeDefs() {}
