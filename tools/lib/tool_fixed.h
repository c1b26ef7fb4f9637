// Arithmetic of the tools on 16.16 world coordinates. The mission loader takes any coordinate, so a
// tool computing from an object's position (or from one typed on its command line) must not
// overflow a signed integer anywhere in the 32-bit range.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace fixtures {

// `at + delta` computed wide and held at the ends of the range: for heights and sizes, where the
// world does not wrap (a point just above an object at the top of the world stays at the top).
inline int32_t tool_AddSaturated(int32_t at, int64_t delta) {
    const int64_t v = int64_t{at} + delta;
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// A real value cut toward zero and held at the ends of the range (not a number: 0).
inline int32_t tool_TruncSaturated(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// A coordinate in whole units as the world keeps it: cut toward zero to 16.16 and wrapped modulo
// 2^32 like the world's fixed-point arithmetic (a value past the 64-bit range, or not a number,
// counts as 0).
inline int32_t tool_FixedUnits(double units) {
    const double fixed = std::trunc(units * 65536.0);
    if (!(std::fabs(fixed) < 9.0e18)) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(fixed))));
}

}  // namespace fixtures
