#include "character/handweapon_standin.h"

bool player_ShowsHandWeapon(const DCB*) { return false; }
