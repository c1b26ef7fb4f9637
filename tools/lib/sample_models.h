// The sample models of the sample data set and their textures.
#pragma once

#include <cstdint>
#include <vector>

#include "pff_writer.h"

namespace fixtures {

// Colours of the two sample textures (0xAARRGGBB, one colour each, 8 x 8 pixels).
constexpr uint32_t kSampleBoxColor = 0xFF3080C0;
constexpr uint32_t kSampleSkinColor = 0xFFC08030;
// The colour-variant, pane and scrolling textures: red, green, and a texture whose left half is
// kSampleRedColor and right half kSampleBlueColor.
constexpr uint32_t kSampleRedColor = 0xFFC03030;
constexpr uint32_t kSampleGreenColor = 0xFF30C030;
constexpr uint32_t kSampleBlueColor = 0xFF3030C0;

// Adds "SAMPLEBOX.3DI" (a rigid box with two levels of detail, a collision part with one volume
// and a cube occluder), "SAMPLESKIN.3DI" (a palette-skinned model of three bones) and their
// textures "SAMPLEBOX.TGA" and "SAMPLESKIN.TGA" to a pack's entries; the sample person under the
// soldier's and the player's graphic names ("SOLD01.3DI", "PLYR01.3DI", texture "SOLD01.TGA") and the
// enemy's ("SOLD02.3DI", texture "SOLD02.TGA" in the second team's colours);
// and the boxes that show the other drawing features: "SAMPLEVARIANT.3DI" (colour variants 0, 1,
// 2 on "SAMPLEBOX.TGA", "SAMPLERED.TGA", "SAMPLEGREEN.TGA"), "SAMPLEPANES.3DI" (red and green
// translucent panes before the box) and "SAMPLESCROLL.3DI" (the two-colour "SAMPLESPLIT.TGA"
// scrolling along u).
void sample_AddModels(std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
