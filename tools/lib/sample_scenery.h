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

// A box in world axes (x, y, z up), in units.
struct PropBox {
    std::array<float, 3> lo, hi;
};
// One part of a prop: its boxes and its pivot (world axes).
struct PropPart {
    std::vector<PropBox> boxes;
    std::array<float, 3> pivot{};
};
// A rigid model of one texture whose parts are drawn by their own segments (about their pivots)
// and collide as solid boxes, one collision part each; the radius reaches its farthest corner.
MdlFile propModel(const std::vector<PropPart>& parts, const std::string& texture);
// A box standing on the ground, centred on the model's origin: length along x, width along y.
PropBox propStanding(float length, float width, float height, float from = 0);
// 8 x 8 texture of two colours in squares of two pixels, so that a drawn face shows both.
std::vector<uint8_t> propTexture(uint32_t a, uint32_t b);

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
