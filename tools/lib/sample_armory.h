// The sample data's armory: a machine gun and a claymore beside the people's other weapons (appended
// to "weapon.def"), and two pickups (an ammunition crate and a rifle, through the powerups "ammo"
// and "rifle"), which the multiplayer village stocks in one of its huts.
#pragma once

#include <cstdint>
#include <vector>

#include "bms_writer.h"
#include "itemdef_writer.h"
#include "weapondef_writer.h"

namespace fixtures {

inline constexpr int32_t kSampleAmmoCrateId = 3310, kSampleRiflePickupId = 3320;

std::vector<WeaponDefBlock> sampleArmoryWeaponDefs();
// The weapons a new pilot's built-in class lists name, each made from the sample weapon of its kind
// (same category, ammunition and fire) at a rank of its own; appended after every other weapon.
std::vector<WeaponDefBlock> sampleLoadoutWeaponDefs();
// The first stat id of those weapons; each has the next.
inline constexpr int32_t kSampleLoadoutStatIds = 200;
std::vector<ItemDefBlock> sampleArmoryItemDefs();
// Places two crates and two rifles around (x, y) at height z (whole units), mission ids from
// `firstId` on.
void sample_AddArmory(BmsMission& m, int32_t x, int32_t y, int32_t firstId, int32_t z);

}  // namespace fixtures
