// The water's pictures in the sample data: the two wake textures.
#pragma once

#include <cstdint>
#include <vector>

#include "pff_writer.h"

namespace fixtures {

// "wake5.tga": 32 x 32 foam streaks, white with the foam in the alpha, repeating in both ways.
std::vector<uint32_t> water_WakePixels();
// "wakegrad.tga": 32 x 32, opaque at the ring's middle (v 0.5) and fading to nothing at its
// inner and outer edges.
std::vector<uint32_t> water_WakeGradientPixels();

void sample_AddWater(std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
