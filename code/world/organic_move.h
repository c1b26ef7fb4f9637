// Small helpers shared by the person update modules: angle arithmetic, bearings and distances in
// 16.16 with 64-bit care, so that no outside position can overflow them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/math.h"

namespace organic {

inline int32_t addAngle(int32_t a, int64_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
// a - b as a signed angle.
inline int32_t angleDiff(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int64_t angleAbs(int32_t a, int32_t b) { return std::llabs(static_cast<int64_t>(angleDiff(a, b))); }
inline int32_t sat(int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}
inline int32_t absDiff(int32_t a, int32_t b) { return sat(std::llabs(static_cast<int64_t>(a) - b)); }
// Radians to a binary angle, truncated.
inline int32_t toAngle(double radians) { return static_cast<int32_t>(static_cast<int64_t>(radians * kRadiansToAngle)); }
// The bearing of (dx, dy).
inline int32_t bearing(int64_t dx, int64_t dy) {
    return toAngle(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
}
inline int32_t bearingTo(const int32_t from[3], const int32_t to[3]) {
    return bearing(int64_t(to[0]) - from[0], int64_t(to[1]) - from[1]);
}
// The elevation of a height difference over a horizontal distance.
inline int32_t elevation(int64_t dz, int64_t horizontal) {
    return toAngle(std::atan2(static_cast<double>(dz), static_cast<double>(horizontal)));
}
inline int32_t horizontalDistance(const int32_t a[3], const int32_t b[3]) {
    return math_FastDistance(absDiff(a[0], b[0]), absDiff(a[1], b[1]), 0);
}
// math_FastDistance of |dx|, |dy| and |dz| >> shift.
inline int32_t distance(const int32_t a[3], const int32_t b[3], int shift = 0) {
    return math_FastDistance(absDiff(a[0], b[0]), absDiff(a[1], b[1]), absDiff(a[2], b[2]) >> shift);
}
// math_FastDistance of |dx|, |dy| and max(|dz| - 1.0, 0): the goal distance of the decision pass.
inline int32_t goalDistance(const int32_t a[3], const int32_t b[3]) {
    const int32_t dz = absDiff(a[2], b[2]);
    return math_FastDistance(absDiff(a[0], b[0]), absDiff(a[1], b[1]), dz > 0x10000 ? dz - 0x10000 : 0);
}
inline int32_t clampi(int64_t v, int64_t lo, int64_t hi) { return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v); }
// a x b of a 10.22 factor, saturated.
inline int32_t mul22(int64_t a, int64_t b) { return sat((a * b) >> 22); }
// x -= (x + round) >> shift, the decays of the person words.
inline void decay(int32_t& x, int shift) { x = sat(int64_t(x) - ((int64_t(x) + (1 << (shift - 1))) >> shift)); }

}  // namespace organic
