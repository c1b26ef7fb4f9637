/*
 * Keeps the player values for weapons in one global that the setters write and a const reference
 * exposes; a reset assigns in place, so the reference stays valid.
 */
#include "weapons/profile_settings.h"

WeaponProfileState weaponprofile_State;
const FeWeaponSettings& fe_WeaponSettings = weaponprofile_State.settings;

void weaponprofile_Reset() { weaponprofile_State = WeaponProfileState{}; }

void weaponprofile_SetCharacter(int32_t face, int32_t characterType) {
    weaponprofile_State.settings.face = face;
    weaponprofile_State.settings.characterType = characterType;
}

void weaponprofile_SetAutoReload(int32_t on) { weaponprofile_State.settings.autoReload = on; }
