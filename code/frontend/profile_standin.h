// The player profile's weapon list as the local player's set-up takes it. (Stand-in until the
// profiles exist: the list a test or tool put in `profile_WeaponList` is copied out.)
#pragma once

#include "weapons/wpnslots.h"

extern WeaponListEntry profile_WeaponList[kWeaponListEntries];
void profile_UnpackWeaponNames(WeaponListEntry* out);
