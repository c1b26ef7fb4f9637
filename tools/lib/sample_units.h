// One world unit in the 16.16 fixed point that positions and ranges are stored in, as the sample
// builders write them (`3 * U`).
#pragma once

#include <cstdint>

#include "engine/math.h"

namespace fixtures {

inline constexpr int32_t U = kFixOne;

}  // namespace fixtures
