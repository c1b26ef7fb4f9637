// The village's item types, apart from its writers so that the item definitions of the sample data
// need none of the layers the map and mission writers call.
#include <string>

#include "sample_village.h"

namespace fixtures {

std::vector<ItemDefBlock> villageItemDefs() {
    return {
        {"vhouse",
         {{"id", std::to_string(100000 + kVillageHouseId)},
          {"type", "building"},
          {"attrib:", "Door NoTarget"},
          {"graphic", "VILLAGEHOUSE"},
          {"ai_function", "door"},
          {"move_function", "door"},
          {"render_function", "door"},
          {"num_doors", "1"},
          {"first_door", std::to_string(kVillageDoorPart + 1)},
          {"open_rate", "1.0"},
          {"max_angle", "135"},
          {"hp", "0"}}},
        {"patrolboat",
         {{"id", std::to_string(100000 + kVillageBoatId)},
          {"type", "vehicle"},
          {"attrib:", "Aidata"},
          {"graphic", "SAMPLETRUCK"},
          {"ai_function", "cbot"},
          {"move_function", "cbot"},
          {"render_function", "cveh"},
          {"hp", "200"},
          {"heatsig", "30"},
          {"radarsig", "20"}}},
    };
}

}  // namespace fixtures
