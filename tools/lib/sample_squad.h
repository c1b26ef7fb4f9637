// The squad mission "sample_squad.bms": the sample mission with the player leading three AI
// wingmen of its own team, who wait beside it for the team's orders, and its navigation graph
// "sample_squad.ain" (the sample graph: the hut is a room that may be offered for clearing, with
// its entrance, clearing positions, grenade target and marker). The sample mission itself stays
// as it is.
#pragma once

#include <string>

#include "bms_writer.h"

namespace fixtures {

constexpr int32_t kSampleSquadFirstMissionId = 250;  // the three wingmen: 250, 251, 252

BmsMission sampleSquadMission();
bool sample_AddSquadMission(const std::string& dir);

}  // namespace fixtures
