// Weapon slots and blocks: slot set-up with its scope defaults, the block calls, loading a weapon
// list with its lines, the alternate slot and the scope state buffer.
#include "weapons/wpnslots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ammodef_writer.h"
#include "character/player.h"
#include "engine/startup.h"
#include "scratch.h"
#include "textbank_writer.h"
#include "weapondef_writer.h"
#include "weapons/ammodef.h"
#include "weapons/weapondef.h"
#include "weapons/wpnplayer.h"
#include "weapons/wpnstate.h"
#include "world/action.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

// Loads five weapons whose categories and ranks are chosen for their places in a weapon block. A
// slot's index is category * 25 + rank: RIFLE and OTHER both claim 27, SCOPED gets 28, WPN_MEDPACK
// 100 and KNIFE 0. Most tests work on the fixture's own empty block; the list test uses the global
// local block, because the alternate slot points into it. SetUp must load the ammunition before
// the weapons, and clears the slot messages, which are a log of their own.
struct WpnSlotsTest : ::testing::Test {
    testutil::ScratchDir dir;
    WeaponBlock block{};
    void SetUp() override {
        main_Reset();
        ammodef_FreeAll();
        itemdef_FreeAll();
        action_ClearAll();
        wpn_ResetRun();
        wpn_InitTable();
        wpnslots_ClearMessages();
        fixtures::writeBytes("ammo.def", fixtures::ammoDefFile({{"base", {{"velocity", "620"}}, {}}}, false));
        ammodef_LoadAll("ammo.def");
        fixtures::writeBytes("weapon.def", fixtures::weaponDefFile({},
                                                                   {{"RIFLE", {{"category", "1"}, {"rank", "2"}}, {}},
                                                                    {"SCOPED",
                                                                     {{"category", "1"},
                                                                      {"rank", "3"},
                                                                      {"flags", "Scoped"},
                                                                      {"scope_max_zero", "8 25 100"},
                                                                      {"scope_max_mag", "4"}},
                                                                     {}},
                                                                    {"OTHER", {{"category", "1"}, {"rank", "2"}}, {}},
                                                                    {"WPN_MEDPACK", {{"category", "4"}}, {}},
                                                                    {"KNIFE", {}, {}}},
                                                                   false));
        wpn_LoadDefs("weapon.def");
    }
    void TearDown() override {
        ammodef_FreeAll();
        itemdef_FreeAll();
        action_ClearAll();
        player_Reset();
    }
    // Builds a list of full length, as the loader expects; entries beyond the given names stay
    // zeroed and so count as not in use.
    std::vector<WeaponListEntry> list(const std::vector<std::string>& names) {
        std::vector<WeaponListEntry> l(kWeaponListEntries);
        for (size_t i = 0; i < names.size(); ++i) {
            l[i].inUse = 1;
            std::strncpy(l[i].name, names[i].c_str(), sizeof l[i].name);
        }
        return l;
    }
};

TEST_F(WpnSlotsTest, InitSlotTakesTheScopeDefaults) {
    WeaponDef* scoped = wpn_FindDefByName("SCOPED");
    InventorySlot* slot = wpnslots_InitSlotFor(&block, scoped, nullptr);
    // Category 1, rank 3: 1 * 25 + 3 = 28.
    ASSERT_EQ(&block.slots[28], slot);
    // The default range of 100 divided by the step length of 25 gives step 4. The magnification of
    // 4 comes from scope_max_mag, not from the zero step.
    EXPECT_EQ(4, slot->zeroStep);
    EXPECT_EQ(4, slot->magnification);
    EXPECT_EQ(wpn_ElevationForRange(scoped, 100 * 65536, nullptr), slot->zeroAngle);
    // A weapon already in the block is not set up again, so the player's scope settings are not
    // overwritten.
    EXPECT_EQ(nullptr, wpnslots_InitSlotFor(&block, scoped, nullptr));  // already held
    InventorySlot* rifle = wpnslots_InitSlotFor(&block, wpn_FindDefByName("RIFLE"), nullptr);
    // Without a scope both the step and the angle stay 0.
    EXPECT_EQ(0, rifle->zeroStep);
    EXPECT_EQ(0, rifle->zeroAngle);
    EXPECT_EQ(rifle, wpnslots_FindByDef(wpn_FindDefByName("RIFLE"), &block));
    wpnslots_Clear(&block, nullptr);
    EXPECT_EQ(nullptr, wpnslots_FindByDef(wpn_FindDefByName("RIFLE"), &block));
}

TEST_F(WpnSlotsTest, AddWeaponByThePickedUpItemsIndex) {
    DCB item{};
    item.weapon_index = wpn_FindIndexByName("KNIFE");
    EXPECT_EQ(&block.slots[0], wpnslots_AddWeapon(&block, nullptr, &item));  // category 0, rank 0
    // Index 0 is the "null" entry and 77 lies beyond the table; neither may yield a slot.
    item.weapon_index = 0;
    EXPECT_EQ(nullptr, wpnslots_AddWeapon(&block, nullptr, &item));
    item.weapon_index = 77;
    EXPECT_EQ(nullptr, wpnslots_AddWeapon(&block, nullptr, &item));
}

TEST_F(WpnSlotsTest, LoadAllWritesIndexesAndLogsItsLines) {
    // One entry for each outcome: a weapon that loads, an unknown name, the "null" entry, a second
    // weapon for an occupied slot, and the medpack.
    std::vector<WeaponListEntry> l = list({"RIFLE", "nothing", "null", "OTHER", "WPN_MEDPACK"});
    l[5].inUse = 1;
    std::memset(l[5].name, 'X', sizeof l[5].name);  // fills the field: cut, not overrun
    wpnslots_loadall(&wpn_State.localBlock, nullptr, l.data());
    EXPECT_EQ(wpn_FindIndexByName("RIFLE"), l[0].weaponIndex);
    EXPECT_EQ(-1, l[1].weaponIndex);
    // "null" is found as a name but has no usable definition. It therefore gets its own message,
    // without "index", and also ends as -1.
    EXPECT_EQ(-1, l[2].weaponIndex);
    // OTHER gets its index written although RIFLE keeps slot 27; the clash is only reported.
    EXPECT_EQ(wpn_FindIndexByName("OTHER"), l[3].weaponIndex);
    EXPECT_EQ(wpn_FindDefByName("RIFLE"), wpn_State.localBlock.slots[27].def);
    const std::vector<std::string> expected = {
        "wpnslots_loadall: couldn't find wpn index nothing",
        "wpnslots_loadall: couldn't find wpn null",
        "wpnslots_loadall: overloading wpn RIFLE in category 1 rank 2, with wpn OTHER",
        "wpnslots_loadall: couldn't find wpn index " + std::string(35, 'X'),
    };
    std::vector<std::string> got;
    for (int32_t i = 0; i < wpnslots_MessageCount(); ++i) got.push_back(wpnslots_Message(i));
    // The whole log is compared, so the loads that succeed must not add a line. The name without a
    // terminator appears cut to 35 characters.
    EXPECT_EQ(expected, got);
    // The medpack's slot, category 4 rank 0, becomes the alternate slot: 4 * 25 = 100.
    EXPECT_EQ(&wpn_State.localBlock.slots[100], wpnplayer_State.alternateSlot);
    // This block is global and would otherwise carry its weapons into later tests.
    wpnslots_Clear(&wpn_State.localBlock, nullptr);
}

// The buffer holds 250 slots of 12 bytes, 3000 in all. Each slot stores zero angle, magnification
// and zero step as 32 bit values, lowest byte first, so -5 starts with FB.
TEST_F(WpnSlotsTest, ScopeStateRoundTripsThrough3000Bytes) {
    block.slots[0].zeroAngle = -5;
    block.slots[0].magnification = 7;
    block.slots[249].zeroStep = -3;
    // The fill value shows up in any byte the writer leaves out, such as byte 9 inside slot 0's
    // zero step, which must become 0.
    std::vector<uint8_t> buffer(kScopeStateSize, 0xEE);
    wpnslots_WriteState(&block, buffer.data());
    EXPECT_EQ(0xFB, buffer[0]);
    EXPECT_EQ(7, buffer[4]);
    EXPECT_EQ(0, buffer[9]);
    // The last slot starts at 249 * 12 = 2988 and its zero step at 2996; FD is the low byte of -3.
    EXPECT_EQ(0xFD, buffer[249 * 12 + 8]);
    WeaponBlock other{};
    wpnslots_ReadState(&other, buffer.data());
    EXPECT_EQ(-5, other.slots[0].zeroAngle);
    EXPECT_EQ(7, other.slots[0].magnification);
    EXPECT_EQ(-3, other.slots[249].zeroStep);
}

}  // namespace
