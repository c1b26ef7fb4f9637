// The optics sample data: the binocular overlay "Binoculr.tga", an opaque black picture with two
// clear overlapping lenses side by side (the scope's mask and reticle are drawn, not read).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pff_writer.h"

namespace fixtures {

constexpr int32_t kBinocularWidth = 64, kBinocularHeight = 32;
// The overlay's pixels (0xAARRGGBB, top row first): alpha 0 inside either lens, else 0xFF000000.
std::vector<uint32_t> optics_BinocularPixels();
// Adds "Binoculr.tga" to a pack's entries.
void sample_AddOptics(std::vector<PffWriterEntry>& entries);
// Writes "Binoculr.tga" into a folder as a loose file; false when it cannot be written.
bool sample_WriteOptics(const std::string& folder);

}  // namespace fixtures
