// The squad mission "sample_squad.bms": the sample mission with the player leading four AI
// wingmen of its own team, who wait beside it for the team's orders, and its navigation graph
// "sample_squad.ain" (the sample graph with a third clearing position: the hut is a room that may
// be offered for clearing, with its entrance, three clearing positions, grenade target and
// marker). The wingmen are items whose ids have radio voices 2, 3, 4 and 6. The sample mission itself
// stays as it is.
#pragma once

#include <string>

#include "ain_writer.h"
#include "bms_writer.h"
#include "itemdef_writer.h"

namespace fixtures {

constexpr int32_t kSampleSquadWingmen = 4;
constexpr int32_t kSampleSquadFirstMissionId = 250;  // the wingmen: 250 to 253
constexpr int32_t kSampleSquadWingmanItems[kSampleSquadWingmen] = {1744, 1745, 1747, 1754};
constexpr int8_t kSampleSquadOtherGroup = 6;  // the sample's soldiers of the player's side
constexpr int32_t kSampleRoomMarkerItem = 2143;

// The wingmen's item definitions and the room marker's (appended to the sample's items).
std::vector<ItemDefBlock> sampleSquadItemDefs();
AinFile sampleSquadNavGraph();

// The squad mission's layout (heights above the ground) and the mission on the sample map.
BmsMission sampleSquadLayout();
BmsMission sampleSquadMission();
bool sample_AddSquadMission(const std::string& dir);

}  // namespace fixtures
