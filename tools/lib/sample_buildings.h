// The sample building of the sample data set.
#pragma once

#include <cstdint>
#include <vector>

#include "pff_writer.h"

namespace fixtures {

constexpr uint32_t kSampleHouseColor = 0xFFA09070;

// Adds "SAMPLEHOUSE.3DI" (mdl_SampleBuilding: two cells, a door to the outside, a portal between
// the cells and an occluder inside the walls) and its texture "SAMPLEHOUSE.TGA" to a pack's entries.
void sample_AddBuildings(std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
