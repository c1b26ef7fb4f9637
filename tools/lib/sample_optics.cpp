/*
 * Draws the binocular overlay in memory and encodes it as a TGA, either as a pack entry or as a
 * loose file with the same content.
 */
#include "sample_optics.h"

#include "image_fixtures.h"
#include "textbank_writer.h"

namespace fixtures {

std::vector<uint32_t> optics_BinocularPixels() {
    std::vector<uint32_t> px(size_t(kBinocularWidth) * kBinocularHeight, 0xFF000000u);
    // Lens centres at a quarter and three quarters of the width, radius 0.45 of the height.
    const float r = 0.45f * kBinocularHeight, cy = kBinocularHeight * 0.5f;
    // The centres lie at x = 19.2 and 44.8 with radius 14.4. They are 25.6 apart, less than two
    // radii, so the lenses overlap; clearing a shared pixel twice changes nothing.
    for (int y = 0; y < kBinocularHeight; ++y)
        for (int x = 0; x < kBinocularWidth; ++x)
            for (float cx : {kBinocularWidth * 0.3f, kBinocularWidth * 0.7f}) {
                const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
                if (dx * dx + dy * dy < r * r) px[size_t(y) * kBinocularWidth + size_t(x)] = 0x00000000u;
            }
    return px;
}

void sample_AddOptics(std::vector<PffWriterEntry>& entries) {
    entries.push_back(
        {"Binoculr.tga", makeTgaArgb(kBinocularWidth, kBinocularHeight, optics_BinocularPixels()), false});
}

bool sample_WriteOptics(const std::string& folder) {
    return writeBytes(folder + "/Binoculr.tga",
                      makeTgaArgb(kBinocularWidth, kBinocularHeight, optics_BinocularPixels()));
}

}  // namespace fixtures
