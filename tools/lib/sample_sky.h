// The sky and foliage pictures and models of the sample data: the two cloud maps the environment
// names by default, the sun, glare, star and glow models, and the foliage plant of the sample map.
#pragma once

#include <cstdint>
#include <vector>

#include "pff_writer.h"

namespace fixtures {

// Cloud cover as 0x00RRGGBB pixels of size x size: white puffs on a blue-grey ground, placed by a
// small generator from `seed` and wrapping at the edges (the dome repeats the map).
std::vector<uint32_t> sky_CloudPixels(int size, uint32_t seed);

constexpr uint32_t kSampleSunColor = 0xFFFFF0A0;
constexpr uint32_t kSampleFoliageColor = 0xFF208020;

// Adds "cld_day1.pcx" and "cld_day1b.pcx" (24-bit, 64 x 64), "fsun.3di", "fglare.3di",
// "fstar.3di", "upl.3di" with their textures, and the plant "bush.3di" ("bush.tga") to a pack's
// entries.
void sample_AddSky(std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
