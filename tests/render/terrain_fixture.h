// Helpers of the terrain tests: heaps large enough for the maps, and small maps set up in memory.
#pragma once

#include <cstdint>
#include <string>

#include "terrain/trn.h"

namespace terrain_fixture {

// Frees every map, puts the terrain record back to its start state and sets the default settings.
void clearMap();
// A depth map of one sample value everywhere, every sector showing quadrant entry `entry`.
void makeFlatMap(uint16_t sample, int32_t entry = 1);
// Sets one depth sample.
void setSample(int32_t row, int32_t col, uint16_t sample);
// Feeds settings lines to trn_ParseLine after trn_ResetSettings.
void parseSettings(const std::string& text);

}  // namespace terrain_fixture
