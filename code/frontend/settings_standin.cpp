#include "frontend/settings_standin.h"

FeWeaponSettings fe_WeaponSettings{0, 0, 1};
