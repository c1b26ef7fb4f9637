// Guided ordnance's aiming helpers.
#include <cmath>
#include <cstdint>

#include "weapons/ammodef.h"
#include "weapons/ord.h"

void ord_AimVector(int32_t out[3], const int32_t target[3], const int32_t v[3], const int32_t from[3], const AmmoDef* ammo) {
    const int64_t s = ammo ? (int64_t(ammo->velocity) << 16) / 62 : 0;
    int64_t sum = 0;
    for (int k = 0; k < 3; ++k) {
        const int64_t d = (int64_t(target[k]) - from[k]) >> 8;
        sum += (d * d) >> 16;
    }
    const int64_t dist = std::llround(std::sqrt(double(sum))) << 16;
    // A round that does not move (no definition, velocity 0) gives no lead.
    const int64_t n = s > 0 ? ((dist << 16) / s) >> 16 : 0;
    for (int k = 0; k < 3; ++k) {
        const int64_t lead = int64_t(v[k]) * n;
        out[k] = static_cast<int32_t>(lead > INT32_MAX ? INT32_MAX : lead < INT32_MIN ? INT32_MIN : lead);
    }
}
