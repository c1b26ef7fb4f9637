/*
 * Turns a world point into distances and angles as seen from a placed object, by moving the offset
 * into the object's own axes.
 */
#include "weapons/bearing.h"

#include <algorithm>
#include <cmath>

#include "engine/math.h"

void ord_TargetBearing(int32_t bearing[BEARING_WORDS], const FixMatrix* m, const int32_t point[3]) {
    const double d[3] = {double(point[0]) - m->m[0][3], double(point[1]) - m->m[1][3], double(point[2]) - m->m[2][3]};
    double local[3];
    // Multiplying by the transposed rotation undoes it, which needs no inverse.
    for (int i = 0; i < 3; ++i) local[i] = (d[0] * m->m[0][i] + d[1] * m->m[1][i] + d[2] * m->m[2][i]) / kRotOne;
    const double horizontal = std::sqrt(local[0] * local[0] + local[1] * local[1]);
    const double distance = std::sqrt(horizontal * horizontal + local[2] * local[2]);
    // Rounds to whole units, so 2.6 gives 3, and caps at 32767 before scaling back to fixed point.
    const auto whole = [](double v) { return static_cast<int32_t>(std::min(std::llround(v / kFixOne), 32767LL) * kFixOne); };
    bearing[BEARING_HORIZONTAL] = whole(horizontal);
    bearing[BEARING_DISTANCE] = whole(distance);
    bearing[BEARING_YAW] = static_cast<int32_t>(math_RadiansToAngle(std::atan2(local[1], local[0])));
    bearing[BEARING_ELEVATION] = static_cast<int32_t>(math_RadiansToAngle(std::atan2(local[2], horizontal)));
}
