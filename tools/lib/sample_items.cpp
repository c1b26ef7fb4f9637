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

namespace {

// Heat and sight signatures (whole units a sensor perceives it from) for the people and vehicles
// that do not give their own: a soldier is seen across 60 units within an eye's cone, an engine's
// heat and bulk carry further. Without them only the short all-round sense finds anyone.
void itemsGiveSignatures(ItemDefBlock& b) {
    std::string type;
    bool heat = false, radar = false;
    for (const auto& [key, value] : b.keys) {
        if (key == "type") type = value;
        heat = heat || key == "heatsig";
        radar = radar || key == "radarsig";
    }
    const bool person = type == "person", vehicle = type == "vehicle";
    if (!person && !vehicle) return;
    if (!heat) b.keys.push_back({"heatsig", person ? "40" : "250"});
    if (!radar) b.keys.push_back({"radarsig", person ? "60" : "400"});
}

}  // namespace

void sample_AddItemDefs(std::vector<PffWriterEntry>& entries) {
    // The missions' own types follow the common ones, which keep their indices.
    std::vector<ItemDefBlock> defs = sampleItemDefs();
    for (ItemDefBlock& b : sampleMpItemDefs()) defs.push_back(std::move(b));
    for (ItemDefBlock& b : sampleGunshipItemDefs()) defs.push_back(std::move(b));
    for (ItemDefBlock& b : sampleArmoryItemDefs()) defs.push_back(std::move(b));
    for (ItemDefBlock& b : sampleSquadItemDefs()) defs.push_back(std::move(b));
    for (ItemDefBlock& b : villageItemDefs()) defs.push_back(std::move(b));
    defs.push_back(sampleLooseItemDef());
    defs.push_back(sampleSecondSideSoldierDef(defs[1]));
    for (ItemDefBlock& b : defs) itemsGiveSignatures(b);
    entries.push_back({"items.def", itemDefFile(defs, true), false});
    entries.push_back({"hparmdta.csv", hitPointFile(sampleHitPoints(), false), false});
}

}  // namespace fixtures
