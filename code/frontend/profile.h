// The player profile's weapon list as the local player's set-up takes it, and the realism setting.
// (Stand-in until the profiles exist: the list a test or tool put in `profile_WeaponList` is copied
// out; realism is off.)
#pragma once

#include "weapons/wpnslots.h"

extern WeaponListEntry profile_WeaponList[kWeaponListEntries];
void profile_UnpackWeaponNames(WeaponListEntry* out);

extern int32_t fe_Realism;
