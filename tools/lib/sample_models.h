// The sample models of the sample data set and their textures.
#pragma once

#include <cstdint>
#include <vector>

#include "pff_writer.h"

namespace fixtures {

// Colours of the two sample textures (0xAARRGGBB, one colour each, 8 x 8 pixels).
constexpr uint32_t kSampleBoxColor = 0xFF3080C0;
constexpr uint32_t kSampleSkinColor = 0xFFC08030;
constexpr uint32_t kSamplePersonColor = 0xFF60A040;

// Adds "SAMPLEBOX.3DI" (a rigid box with two levels of detail, a collision part with one volume
// and a cube occluder), "SAMPLESKIN.3DI" (a palette-skinned model of three bones) and their
// textures "SAMPLEBOX.TGA" and "SAMPLESKIN.TGA", and the sample person under the soldier's and
// the player's graphic names ("SOLD01.3DI", "PLYR01.3DI", texture "SOLD01.TGA") to a pack's entries.
void sample_AddModels(std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
