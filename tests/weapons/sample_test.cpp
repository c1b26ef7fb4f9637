// The sample data's ammunition and weapon definitions load whole through the weapons' mission-start
// sequence, and the same files give the same check values on every load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ammodef_writer.h"
#include "engine/startup.h"
#include "scratch.h"
#include "textbank_writer.h"
#include "weapondef_writer.h"
#include "weapons/ammodef.h"
#include "weapons/loadout.h"
#include "weapons/weapondef.h"
#include "weapons/weapons_mission.h"
#include "weapons/wpnstate.h"
#include "world/action.h"
#include "world/itemdef.h"

namespace {

// Writes both sample definition files into a scratch folder and runs the mission load on them
// twice. The check values of the first run become the reference for the second, so a value that
// depends on leftovers of an earlier load fails here.
TEST(WeaponSample, LoadsWholeAndChecksAlike) {
    testutil::ScratchDir dir;
    main_State.looseFirst = 0;
    ASSERT_TRUE(fixtures::writeBytes("ammo.def", fixtures::ammoDefFile(fixtures::sampleAmmoDefs(), true)));
    ASSERT_TRUE(fixtures::writeBytes(
        "weapon.def", fixtures::weaponDefFile(fixtures::sampleMaxCarry(), fixtures::sampleWeaponDefs(), true)));
    std::vector<uint32_t> first;
    for (int run = 0; run < 2; ++run) {
        // Items, actions and the weapon table outlive a load, so both runs must start from the
        // same cleared state.
        itemdef_FreeAll();
        action_ClearAll();
        wpn_ResetRun();
        char line[64];
        EXPECT_EQ(0, wpn_MissionLoad(line));
        EXPECT_STREQ("Weapon Table CRC: 2a", line);
        EXPECT_EQ(static_cast<int32_t>(fixtures::sampleAmmoDefs().size()), ammodef_Count());
        std::vector<uint32_t> values;
        for (int32_t i = 0; i < ammodef_Count(); ++i) values.push_back(ammodef_GetChecksum(i));
        // Weapon index 0 is the built-in "null" entry, so weapons count from 1. Indexes without a
        // weapon add a 0.
        for (int32_t i = 1; i < kWeaponDefMax; ++i) values.push_back(wpn_GetDefChecksum(i));
        // Run 0 compares the list with itself; the real check is run 1.
        if (run == 0) first = values;
        EXPECT_EQ(first, values);
    }
    for (const auto& b : fixtures::sampleWeaponDefs()) EXPECT_GT(wpn_FindIndexByName(b.name.c_str()), 0) << b.name;
    EXPECT_EQ(ammodef_Get(ammodef_FindByName("satchel")), wpn_State.specialAmmo.satchel);
    EXPECT_NE(ammodef_Get(0), wpn_State.specialAmmo.bite);
    EXPECT_EQ(0, loadout_LoadWeaponDefs());
    EXPECT_EQ(static_cast<int32_t>(fixtures::sampleWeaponDefs().size()) + 1, loadout_Count());
    ammodef_FreeAll();
    itemdef_FreeAll();
    action_ClearAll();
    loadout_ResetReader();
}

}  // namespace
