#include "sample_items.h"

#include <utility>

#include "itemdef_writer.h"
#include "sample_armory.h"
#include "sample_gunship.h"
#include "sample_movement.h"
#include "sample_mp_mission.h"
#include "sample_squad.h"
#include "sample_village.h"

namespace fixtures {

void sample_AddItemDefs(std::vector<PffWriterEntry>& entries) {
    // The missions' own types follow the common ones, which keep their indices.
    std::vector<ItemDefBlock> defs = sampleItemDefs();
    for (ItemDefBlock& b : sampleMpItemDefs()) defs.push_back(std::move(b));
    for (ItemDefBlock& b : sampleGunshipItemDefs()) defs.push_back(std::move(b));
    for (ItemDefBlock& b : sampleArmoryItemDefs()) defs.push_back(std::move(b));
    for (ItemDefBlock& b : sampleSquadItemDefs()) defs.push_back(std::move(b));
    for (ItemDefBlock& b : villageItemDefs()) defs.push_back(std::move(b));
    defs.push_back(sampleLooseItemDef());
    entries.push_back({"items.def", itemDefFile(defs, true), false});
    entries.push_back({"hparmdta.csv", hitPointFile(sampleHitPoints(), false), false});
}

}  // namespace fixtures
