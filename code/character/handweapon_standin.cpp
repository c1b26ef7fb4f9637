/*
 * Answers false for every person, so no hand-held weapon is reported.
 */
#include "character/handweapon.h"

bool player_ShowsHandWeapon(const DCB*) { return false; }
