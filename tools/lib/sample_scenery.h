// The sample data's scenery that moves or draws by its own class: a tree, a crane pair, a
// collapsing tower, a locomotive with a car, a flock of three birds, a diving animal by the pit's
// water, an underwater predator, a searchlight and a mounted gun, with their definitions, the
// crane models and their places in the sample mission (south-east, away from everything else).
#pragma once

#include <vector>

#include "bms_writer.h"
#include "itemdef_writer.h"
#include "pff_writer.h"

namespace fixtures {

// Mission ids of the sample scenery.
constexpr int32_t kSampleTreeMission = 190;
constexpr int32_t kSampleCraneMission = 191;  // and 192 for the second half
constexpr int32_t kSampleTowerMission = 193;
constexpr int32_t kSampleLocoMission = 194;
constexpr int32_t kSampleFlockMission = 195;  // the leader; the two followers have none
constexpr int32_t kSampleDiverMission = 196;
constexpr int32_t kSamplePredatorMission = 197;
constexpr int32_t kSampleSearchlightMission = 198;
constexpr int32_t kSampleGunMission = 199;

std::vector<ItemDefBlock> sampleSceneryItemDefs();
void sample_AddSceneryModels(std::vector<PffWriterEntry>& entries);
void sample_AddSceneryObjects(BmsMission& mission);

}  // namespace fixtures
