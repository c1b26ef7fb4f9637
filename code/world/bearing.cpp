/*
 * Subtracts a placement's translation from a point, then takes lengths directly and angles after
 * rotating the offset into the placement's axes.
 */
#include "world/bearing.h"

#include <algorithm>
#include <cmath>

#include "engine/math.h"

namespace {

// v >= 0, rounded half up to whole units, at most 32767.
int32_t wholeUnits(double v) {
    // The cap keeps the 16.16 result inside int32; 1.5 units becomes 2, 40000 becomes 32767.
    return static_cast<int32_t>(std::min(static_cast<int64_t>(v / kFixOne + 0.5), int64_t(32767)) * kFixOne);
}

void offset(const FixMatrix* m, const int32_t point[3], double d[3]) {
    // Working in double keeps far-apart coordinates from overflowing int32.
    for (int i = 0; i < 3; ++i) d[i] = double(point[i]) - m->m[i][3];
}

}  // namespace

int32_t ord_TargetDistance(const FixMatrix* m, const int32_t point[3]) {
    double d[3];
    offset(m, point, d);
    return wholeUnits(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
}

void ord_TargetBearing(int32_t bearing[BEARING_WORDS], const FixMatrix* m, const int32_t point[3]) {
    double d[3], local[3];
    offset(m, point, d);
    // Dotting with the matrix columns applies the transposed rotation, its inverse.
    for (int i = 0; i < 3; ++i) local[i] = (d[0] * m->m[0][i] + d[1] * m->m[1][i] + d[2] * m->m[2][i]) / kRotOne;
    const double horizontal = std::sqrt(local[0] * local[0] + local[1] * local[1]);
    bearing[BEARING_HORIZONTAL] = wholeUnits(horizontal);
    bearing[BEARING_DISTANCE] = ord_TargetDistance(m, point);
    bearing[BEARING_YAW] = static_cast<int32_t>(math_RadiansToAngle(std::atan2(local[1], local[0])));
    // The unrounded horizontal length is never negative, so elevation stays within 90 degrees
    // either way.
    bearing[BEARING_ELEVATION] = static_cast<int32_t>(math_RadiansToAngle(std::atan2(local[2], horizontal)));
}
