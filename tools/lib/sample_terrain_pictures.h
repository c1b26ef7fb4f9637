// The sample map's pictures: the 1024 x 1024 colour map, the detail map, the tile strip, the scorch
// textures of the terrain decals and the map icon "t4mapicn.pcx".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// The sample colour map's texel (0xAARRGGBB) at a row and column of the 1024 x 1024 map:
// quadrant 0 (every sector of the sample map shows it) is a checker of two greens in 64-texel
// squares; the other quadrants are brown, sand and grey.
uint32_t sampleColour(int row, int col);
std::vector<uint32_t> sampleColourMap();

// Writes the pictures into the folder; false when one cannot be written.
bool sample_AddTerrainPictures(const std::string& dir);

}  // namespace fixtures
