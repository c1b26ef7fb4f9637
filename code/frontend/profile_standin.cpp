/*
 * Holds the session's weapon table and copies all of it to the caller.
 */
#include "frontend/profile.h"

#include <cstring>

WeaponListEntry profile_WeaponList[kWeaponListEntries];

void profile_UnpackWeaponNames(WeaponListEntry* out) {
    if (out) std::memcpy(out, profile_WeaponList, sizeof profile_WeaponList);
}

int32_t fe_Realism = 0;
