// The sample water pictures (see sample_water.h).
#include "sample_water.h"

#include <algorithm>
#include <cmath>

#include "image_fixtures.h"

namespace fixtures {

std::vector<uint32_t> water_WakePixels() {
    std::vector<uint32_t> px(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Two crossing sine ridges, whole periods across the picture so it tiles.
            const double a = std::sin(x * 6.283185307179586 / 16.0 + std::sin(y * 6.283185307179586 / 32.0) * 2.0);
            // Four whole periods over the 32 rows. The ridge above has two across and its sway one
            // down, so row 32 would equal row 0 and column 32 column 0.
            const double b = std::sin(y * 6.283185307179586 / 8.0);
            // The weights 0.6 and 0.4 keep the sum within -1 to 1, which maps to 0 to 255; at x 0,
            // y 0 both sines are zero and the alpha is 127.
            const uint32_t foam = uint32_t(std::clamp((a * 0.6 + b * 0.4) * 0.5 + 0.5, 0.0, 1.0) * 255.0);
            px[size_t(y) * 32 + x] = foam << 24 | 0xFFFFFFu;
        }
    return px;
}

std::vector<uint32_t> water_WakeGradientPixels() {
    std::vector<uint32_t> px(32 * 32);
    for (int y = 0; y < 32; ++y) {
        const double v = (y + 0.5) / 32.0;
        // A tent over the row centres: row 0 has v 0.015625 and gets alpha 7, rows 15 and 16 both
        // get 247.
        const uint32_t a = uint32_t(std::clamp(1.0 - std::fabs(v - 0.5) * 2.0, 0.0, 1.0) * 255.0);
        for (int x = 0; x < 32; ++x) px[size_t(y) * 32 + x] = a << 24 | 0xFFFFFFu;
    }
    return px;
}

void sample_AddWater(std::vector<PffWriterEntry>& entries) {
    entries.push_back({"wake5.tga", makeTgaArgb(32, 32, water_WakePixels()), false});
    entries.push_back({"wakegrad.tga", makeTgaArgb(32, 32, water_WakeGradientPixels()), false});
}

}  // namespace fixtures
