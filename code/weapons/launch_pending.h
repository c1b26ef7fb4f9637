// Firing one round of an ammunition without a weapon slot.
#pragma once

#include <cstdint>

#include "engine/math.h"

struct DCB;

void wpn_LaunchAmmo(const PosRecord* muzzle, DCB* shooter, int32_t ammo);
