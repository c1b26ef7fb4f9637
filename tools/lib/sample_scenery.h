// The sample data's scenery that moves or draws by its own class: a tree, a crane pair, a
// collapsing tower, a locomotive with a car, a flock of three birds, a diving animal by the pit's
// water, an underwater predator, a searchlight and a mounted gun, with their definitions, the
// crane models and their places in the sample mission (south-east, away from everything else);
// and the watchtower and palm models of their real size.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "bms_writer.h"
#include "itemdef_writer.h"
#include "model_writer.h"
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

// A prop model built of textured boxes standing on the ground, and its texture of two colours.
struct SampleProp {
    std::string name;     // the model's name without ".3DI"
    std::string texture;  // its texture file
    std::array<uint32_t, 2> colors;
    MdlFile model;
};
// The watchtower of four sections stacked three units apart, each its own part ("SAMPLETOWER",
// twelve units tall) and the palm (trunk part 0, crown part 1 on it: "SAMPLEPALM").
std::vector<SampleProp> sampleProps();

std::vector<ItemDefBlock> sampleSceneryItemDefs();
// The crane models and the props with their textures.
void sample_AddSceneryModels(std::vector<PffWriterEntry>& entries);
void sample_AddSceneryObjects(BmsMission& mission);

}  // namespace fixtures
