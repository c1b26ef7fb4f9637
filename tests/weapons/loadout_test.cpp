// The loadout table and screens: reading with subclass runs, the table limit, choosing from lists,
// stepping with wrap-around, list rebuilding, limits, the class mask and the menu commands.
#include "weapons/loadout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/startup.h"
#include "frontend/fe_loadout.h"
#include "frontend/spmenu.h"
#include "net/netsvc.h"
#include "scratch.h"
#include "textbank_writer.h"
#include "weapondef_writer.h"

namespace {

using fixtures::WeaponDefBlock;

WeaponDefBlock weapon(const std::string& name, const std::string& cls, const std::string& filter, int subclasses = 0) {
    WeaponDefBlock b{name, {{"loadout_selectable", ""}, {"weapon_class", cls}, {"charfilter", filter}}, {}};
    if (subclasses) b.keys.push_back({"loadout_subclasses", std::to_string(subclasses)});
    return b;
}

std::vector<std::string> names(const char* list) {
    std::vector<std::string> out;
    for (size_t at = 0; at < kLoadoutListBytes && list[at]; at += std::strlen(list + at) + 1) out.push_back(list + at);
    return out;
}

struct LoadoutTest : ::testing::Test {
    testutil::ScratchDir dir;
    char list[kLoadoutListBytes] = {};
    void SetUp() override {
        main_Reset();
        fe_Loadout = {};
        fe_Loadout.characterType = 5;  // cqb
        loadout_Reset();
        loadout_State.screen.list = list;
        netsvc_State.gateway.idOverridden = 0;
    }
    void TearDown() override {
        loadout_ResetReader();
        fe_Loadout = {};
        loadout_Reset();
    }
    void load(const std::vector<WeaponDefBlock>& blocks) {
        ASSERT_TRUE(fixtures::writeBytes("weapon.def", fixtures::weaponDefFile({}, blocks, true)));
        loadout_LoadWeaponDefs();
    }
    void setList(const std::vector<std::string>& n) {
        const std::vector<uint8_t> bytes = fixtures::weaponList(n);
        std::memset(list, 0, sizeof list);
        std::memcpy(list, bytes.data(), bytes.size());
    }
};

TEST_F(LoadoutTest, SubclassRunsTravelWithTheirWeapon) {
    WeaponDefBlock rifle = weapon("RIFLE", "primary", "cqb", 2);
    rifle.actions = {{"fire", {"weapon_class secondary"}}};  // action lines are skipped
    load({rifle, weapon("RIFLE_GL", "primary", "cqb"), weapon("RIFLE_SCOPE", "primary", "cqb"),
          weapon("PISTOL", "secondary", "cqb")});
    ASSERT_EQ(5, loadout_Count());
    EXPECT_EQ(0, loadout_FindIndex("null"));
    EXPECT_EQ(1, loadout_Get(1)->weaponClass);
    EXPECT_EQ(0, loadout_Get(2)->selectable);
    EXPECT_EQ(0u, loadout_Get(3)->classFilter);
    EXPECT_EQ(1, loadout_Get(4)->selectable);
    setList({});
    loadout_ApplyList(list);
    EXPECT_EQ(1, loadout_State.screen.primary);
    EXPECT_EQ(4, loadout_State.screen.secondary);
    EXPECT_EQ(0, loadout_State.screen.accessory);
    loadout_RebuildList();
    const std::vector<std::string> expected = {"RIFLE",         "RIFLE_GL",      "RIFLE_SCOPE",   "PISTOL",
                                               "WPN_GRENADEFB", "WPN_GRENADEHE", "WPN_GRENADESM", "WPN_KNIFE"};
    EXPECT_EQ(expected, names(list));
}

TEST_F(LoadoutTest, ListOrderStepsAndWrapAround) {
    load({weapon("P1", "primary", "cqb"), weapon("S1", "secondary", "cqb"), weapon("P2", "primary", "cqb"),
          weapon("S2", "secondary", "cqb"), weapon("PX", "primary", "medic"), weapon("A1", "accessory", "cqb")});
    setList({"S1", "nothing", "P2", "S2"});  // the earlier secondary is passed over
    loadout_ApplyList(list);
    EXPECT_EQ(3, loadout_State.screen.primary);
    EXPECT_EQ(4, loadout_State.screen.secondary);
    EXPECT_EQ(6, loadout_State.screen.accessory);
    setList({"S1", "P2"});
    loadout_ApplyList(list);
    EXPECT_EQ(2, loadout_State.screen.secondary);  // from stepping
    loadout_State.screen.primary = 1;
    loadout_Step(1, -1);
    EXPECT_EQ(3, loadout_State.screen.primary);  // wraps to the last allowed primary, skipping the medic's
    loadout_Step(1, 1);
    EXPECT_EQ(1, loadout_State.screen.primary);
    loadout_Step(0, 1);
    EXPECT_EQ(6, loadout_State.screen.accessory);  // the only one: unchanged
    EXPECT_EQ("P1", names(list)[0]);
}

TEST_F(LoadoutTest, GrimwardNeedsTheAcceptedOverride) {
    WeaponDefBlock g = weapon("G", "primary", "cqb");
    g.keys.push_back({"flags", "grimward"});
    load({g});
    EXPECT_EQ(0u, loadout_Get(1)->classFilter);
    netsvc_State.gateway.idOverridden = 1;
    load({g});
    EXPECT_EQ(0x20u, loadout_Get(1)->classFilter);
}

TEST_F(LoadoutTest, TableStopsAt60Records) {
    std::vector<WeaponDefBlock> blocks;
    for (int i = 0; i < 70; ++i) blocks.push_back(weapon("W" + std::to_string(i), "primary", "cqb"));
    load(blocks);
    EXPECT_EQ(60, loadout_Count());
    EXPECT_EQ(59, loadout_FindIndex("W58"));
    EXPECT_EQ(-1, loadout_FindIndex("W59"));
}

TEST_F(LoadoutTest, LimitsFromListsAndSources) {
    load({weapon("A", "primary", "cqb", 1), weapon("A_SUB", "primary", "cqb"), weapon("B", "secondary", "cqb")});
    int32_t values[kLoadoutMax];
    const std::vector<uint8_t> limits = fixtures::limitList({{"b", -2}, {"A", 0}});
    loadout_SetLimits(values, nullptr, limits.data(), limits.size());
    EXPECT_EQ(1, values[0]);
    EXPECT_EQ(0, values[1]);
    EXPECT_EQ(0, values[2]);
    EXPECT_EQ(-2, values[3]);
    EXPECT_EQ(1, values[59]);
    int32_t source[kLoadoutMax] = {};
    source[1] = 5;
    source[2] = 9;
    loadout_SetLimits(values, source, nullptr, 0);
    EXPECT_EQ(5, values[2]);
    const uint8_t cut[] = {'A', 0};  // an entry without its value byte
    loadout_SetLimits(values, nullptr, cut, sizeof cut);
    EXPECT_EQ(1, values[1]);
}

TEST_F(LoadoutTest, ClassMaskAndMenuCommands) {
    EXPECT_EQ(0x20u, loadout_ClassMask(5));
    EXPECT_EQ(0x20u, loadout_ClassMask(9));
    EXPECT_EQ(0x100u, loadout_ClassMask(12));
    EXPECT_EQ(0u, loadout_ClassMask(4));
    load({weapon("P1", "primary", "cqb"), weapon("P2", "primary", "cqb")});
    loadout_BindMenuCommands();
    for (const char* n : {"initLoadoutSP", "initLoadoutMP", "Primary_UP", "Primary_DN", "Secondary_UP", "Secondary_DN",
                          "Accessory_UP", "Accessory_DN", "ShowIcon", "UseDefaultLoadout", "LOchangecharacter"})
        EXPECT_TRUE(menu_HasCallback(n)) << n;
    std::memcpy(fe_Loadout.typeLists[5], "P2\0", 4);
    menu_SetString("NONE", "(none)");
    EXPECT_EQ(1, menu_RunCallback("initLoadoutMP", nullptr, 0));
    EXPECT_EQ(2, loadout_State.screen.primary);
    EXPECT_STREQ("(none)", loadout_State.screen.names[1]);
    menu_RunCallback("Primary_UP", nullptr, 0);
    EXPECT_EQ(1, loadout_State.screen.primary);
    EXPECT_EQ("P1", names(fe_Loadout.typeLists[5])[0]);
    MenuElement icon{'P', "", 0};
    menu_RunCallback("ShowIcon", &icon, 0);
    EXPECT_STREQ("iP1", icon.picture);
    MenuElement button{0, "", 0};
    menu_RunCallback("UseDefaultLoadout", &button, 0);
    EXPECT_EQ(3, button.state);
    fe_Loadout.skipLoadout = 1;
    const int32_t starts = spmenu_State.startRequests;
    menu_RunCallback("initLoadoutSP", nullptr, 0);
    EXPECT_EQ(starts + 1, spmenu_State.startRequests);
}

}  // namespace
