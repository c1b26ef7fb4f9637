// The sample data's objects for movement: a ladder and a hazard volume (decorations whose models
// carry a ladder volume and a heavy hazard volume), a powerup item and a takeable flag-like item
// dropped in the air, with their definitions, models and places in the sample mission.
#pragma once

#include <vector>

#include "bms_writer.h"
#include "itemdef_writer.h"
#include "pff_writer.h"

namespace fixtures {

// Item ids of the four, and of side 1's flag of the flag games (placed by the multiplayer mission).
constexpr int32_t kSampleLadderId = 2330;
constexpr int32_t kSampleHazardId = 2340;
constexpr int32_t kSamplePowerupId = 3300;
constexpr int32_t kSampleLooseItemId = 3290;  // a flag-like takeable item, of no side
constexpr int32_t kSampleFlagId = 4091;

std::vector<ItemDefBlock> sampleMovementItemDefs();
// The takeable item's definition; it follows every other definition of the pack, so the earlier
// ones keep their indices.
ItemDefBlock sampleLooseItemDef();
// "SAMPLELADDER.3DI" and "SAMPLEHAZARD.3DI": the sample box with its volume made a ladder (kind 4)
// or a heavy hazard (kind 16).
void sample_AddMovementModels(std::vector<PffWriterEntry>& entries);
// Places the ladder against the hut, the hazard beside the path, the powerup by the barrel and the
// takeable item 4.0 above the ground.
void sample_AddMovementObjects(BmsMission& mission);

}  // namespace fixtures
