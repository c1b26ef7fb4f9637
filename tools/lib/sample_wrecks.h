// The sample data's objects that break: an exploding barrel, a truck that falls as a wreck and
// sheds debris, a boat sinking in the pit's water, a glasshouse with glass parts and a chain of two
// squibs aimed at a marker, with their definitions, the wreck model and their places in the sample
// mission (east of everything else, so nothing else sees them).
#pragma once

#include <vector>

#include "bms_writer.h"
#include "itemdef_writer.h"
#include "model_writer.h"
#include "pff_writer.h"

namespace fixtures {

// Mission ids of the sample objects that break.
constexpr int32_t kSampleBarrelMission = 50;
constexpr int32_t kSampleTruckMission = 51;
constexpr int32_t kSampleBoatMission = 52;
constexpr int32_t kSampleGlassMission = 53;
constexpr int32_t kSampleSquibMission = 54;  // the first of the chain; the second is 55, the marker 56

std::vector<ItemDefBlock> sampleWreckItemDefs();
// "SAMPLEWRECK.3DI": the sample box drawn by five parts one unit apart, with "DEAD" and "FIRE"
// points.
MdlFile sampleWreckModel();
void sample_AddWreckModels(std::vector<PffWriterEntry>& entries);
void sample_AddWreckObjects(BmsMission& mission);

}  // namespace fixtures
