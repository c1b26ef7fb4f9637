/*
 * Defines the shared weapon settings, with automatic reload on at start.
 */
#include "frontend/settings.h"

FeWeaponSettings fe_WeaponSettings{0, 0, 1};
