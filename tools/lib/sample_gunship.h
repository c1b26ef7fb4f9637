// The sample data's gunship mission "gunship.bms": the air mission's map with the player's gunship,
// two arming-point pads, an enemy helicopter and jeeps to fight, a casualty with the named marker a
// transport run lands at, and the transport run's crew and helicopter types. Beside it in the pack:
// its text bank "gunship.bin", its loadout "gunship.ldo", the arming point's menu layout
// "farppos.def" with the menu's nine pictures, the gunship's weapons (cannon, rockets, missiles,
// artillery and flares, appended to "weapon.def") and the item types (appended to "items.def").
#pragma once

#include <cstdint>
#include <vector>

#include "bms_writer.h"
#include "itemdef_writer.h"
#include "pff_writer.h"
#include "weapondef_writer.h"

namespace fixtures {

inline constexpr const char* kSampleGunshipMissionFile = "gunship.bms";
inline constexpr int32_t kSampleFarpPadItem = 4356;
inline constexpr int32_t kSampleCasualtyMission = 480;
inline constexpr int32_t kSampleEvacRun = 1;                       // the named marker's order word: the run it serves
inline constexpr const char* kSampleCockpitModel = "SAMPLECKPT";   // the player's gunship's cockpit
inline constexpr const char* kSampleGunshipModel = "SAMPLEGSHIP";  // the player's gunship seen from outside

std::vector<ItemDefBlock> sampleGunshipItemDefs();
std::vector<WeaponDefBlock> sampleGunshipWeaponDefs();
BmsMission sampleGunshipMission();
// Adds the mission, its text bank and loadout, "farppos.def" and the menu's pictures to the pack.
void sample_AddGunshipMission(std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
