// The player profile values the weapons read: the current pilot's face, class and auto reload,
// copied in whenever a pilot is selected (profile_Publish).
#pragma once

#include <cstdint>

struct FeWeaponSettings {
    int32_t face;           // the local player's face number
    int32_t characterType;  // the local player's character type
    int32_t autoReload;     // 1: reload by itself when the clip runs dry
};
struct WeaponProfileState {
    FeWeaponSettings settings{0, 0, 1};
};
extern WeaponProfileState weaponprofile_State;
// Back to the start values: face 0, character type 0, auto reload on.
void weaponprofile_Reset();

extern const FeWeaponSettings& fe_WeaponSettings;
// The selected pilot's face and character type, and the auto reload switch.
void weaponprofile_SetCharacter(int32_t face, int32_t characterType);
void weaponprofile_SetAutoReload(int32_t on);
