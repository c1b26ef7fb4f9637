// The ground of the sample maps as the terrain shows it once loaded, for the mission writers: a
// mission lays out its objects with heights above the ground (0 for one standing on it) and stands
// them on its map here, so that nothing floats or lies buried whatever the map's relief.
#pragma once

#include <array>
#include <cstdint>

#include "ain_writer.h"
#include "bms_writer.h"
#include "terrain_writer.h"

namespace fixtures {

// A map's depth bytes (row, column of the 1024 x 1024 depth map), the sector table its settings
// text gives (filled out to 16 x 16 as the terrain fills it), its origin, wrapping and scale.
struct SampleGround {
    uint8_t (*depth)(int row, int col) = nullptr;
    std::array<std::array<int32_t, 16>, 16> sectors{};  // [y sector][x sector], quadrant entries 0..4
    int32_t originX = 0, originY = 0;
    bool wrapX = false, wrapY = false;
    int32_t scale = 128;
};

SampleGround sample_GroundOf(const TrnText& settings, uint8_t (*depth)(int row, int col));
// The ground of the sample map "sample" (the village map's is villageMapGround, sample_village.h).
SampleGround sampleMapGround();

// The ground's height (16.16) under the world point (x, y) (16.16): the depth samples smoothed as
// the terrain smooths them when it loads the map, blended between the four samples round the point.
// 0 where the sector table shows no quadrant.
int32_t sample_GroundAt(const SampleGround& ground, int32_t x, int32_t y);
// The sample map's ground under the whole-unit point (x, y), in 16.16.
int32_t sample_GroundHeight(int32_t x, int32_t y);

// Raises every object of the mission (items, decorations, markers, people) and every location box
// by the ground under it: a height of 0 above the ground becomes one standing on it. A box keeps its
// own height, raised by the ground under its middle.
void sample_StandOnGround(BmsMission& mission, const SampleGround& ground);
// The same for a navigation graph's nodes.
void sample_StandOnGround(AinFile& graph, const SampleGround& ground);

}  // namespace fixtures
