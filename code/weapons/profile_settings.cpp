#include "weapons/profile_settings.h"

WeaponProfileState weaponprofile_State;
FeWeaponSettings& fe_WeaponSettings = weaponprofile_State.settings;

void weaponprofile_Reset() { weaponprofile_State = WeaponProfileState{}; }
