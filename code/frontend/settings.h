// The game settings and player profile values the weapons read. (Stand-in until the settings
// exist: values a test or the start-up code set, read back as set.)
#pragma once

#include <cstdint>

struct FeWeaponSettings {
    int32_t face;           // the local player's face number
    int32_t characterType;  // the local player's character type
    int32_t autoReload;     // 1: reload by itself when the clip runs dry
};
extern FeWeaponSettings fe_WeaponSettings;
