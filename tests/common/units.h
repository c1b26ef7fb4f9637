// One world unit in the 16.16 fixed point that positions, distances and speeds are stored in, as the
// tests write them (`3 * U`).
#pragma once

#include <cstdint>

#include "engine/math.h"

inline constexpr int32_t U = kFixOne;
