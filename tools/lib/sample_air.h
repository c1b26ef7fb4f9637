// The sample data's air mission "sample_air.bms": the sample mission with the player's gunship (item
// "gunship", class tvrk, input class "pilot") on the ground and an AI helicopter drawn as "aitv"
// in the air, the loose flight settings "t4ctrl.cfg" beside the data, and the sample flight's
// controls file "sample_air.pilot" for world_run --pilot. The mission is made for the tools that fly
// it, not for a player: it lies in the pack only, where the tools read it, so the new-game screen's
// list of loose missions (the folder's own files) does not offer it.
#pragma once

#include <string>
#include <vector>

#include "bms_writer.h"
#include "itemdef_writer.h"
#include "pff_writer.h"

namespace fixtures {

constexpr int32_t kSampleGunshipId = 4600;
constexpr int32_t kSampleAiGunshipId = 4610;
constexpr int32_t kSampleGunshipMission = 460;
constexpr int32_t kSampleAiGunshipMission = 461;

std::vector<ItemDefBlock> sampleAirItemDefs();
// The air mission's layout (heights above the ground) and the mission on the sample map.
BmsMission sampleAirLayout();
BmsMission sampleAirMission();
// Puts "sample_air.bms" into the pack's entries and writes "t4ctrl.cfg" and "sample_air.pilot" into
// the folder.
bool sample_AddAirMission(const std::string& dir, std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
