// The loadout table and screens: reading with subclass runs, the table limit, choosing from lists,
// stepping with wrap-around, list rebuilding, limits, the class mask and the menu commands.
#include "weapons/loadout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/startup.h"
#include "net/netsvc.h"
#include "scratch.h"
#include "textbank_writer.h"
#include "weapondef_writer.h"

namespace {

using fixtures::WeaponDefBlock;

// Exercises the table of selectable weapons and the screen that picks a primary, a secondary and
// an accessory from it. Small weapon files are written and read into the table, where record 0 is
// the "null" entry and the weapons follow in file order, so the first one written is index 1. A
// stored list of names is applied to choose the three indexes; stepping changes one of them and
// writes the list again. Class filters are settled while the file is read, so a condition they
// depend on must be set before loading.
WeaponDefBlock weapon(const std::string& name, const std::string& cls, const std::string& filter, int subclasses = 0) {
    WeaponDefBlock b{name, {{"loadout_selectable", ""}, {"weapon_class", cls}, {"charfilter", filter}}, {}};
    if (subclasses) b.keys.push_back({"loadout_subclasses", std::to_string(subclasses)});
    return b;
}

// Splits a packed list: names stand one after another, each closed by a zero byte, and an empty
// name ends the list. "P1", "S1" and a further zero byte give two entries. The size test comes
// first, so a list that fills the buffer is not read past its end.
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
        loadout_Reset();
        loadout_State.settings.characterType = 5;  // cqb
        // The screen works directly on the fixture's buffer, so what the rebuilding and stepping
        // calls write can be read back from it.
        loadout_State.screen.list = list;
        // One test sets this flag, and it lives outside the loadout state, so it is cleared here
        // to keep the result independent of the order of tests.
        netsvc_State.gateway.idOverridden = 0;
    }
    void TearDown() override {
        loadout_ResetReader();
        loadout_Reset();
    }
    void load(const std::vector<WeaponDefBlock>& blocks) {
        ASSERT_TRUE(fixtures::writeBytes("weapon.def", fixtures::weaponDefFile({}, blocks, true)));
        loadout_LoadWeaponDefs();
    }
    void setList(const std::vector<std::string>& n) {
        const std::vector<uint8_t> bytes = fixtures::weaponList(n);
        // Clearing the whole buffer first leaves zeros behind the copied names, so nothing of a
        // longer earlier list remains.
        std::memset(list, 0, sizeof list);
        std::memcpy(list, bytes.data(), bytes.size());
    }
};

TEST_F(LoadoutTest, SubclassRunsTravelWithTheirWeapon) {
    // A count of 2 claims the next two records as parts of this weapon. They lose their own
    // selectable mark and class filter even though their blocks set both, and they enter the
    // rebuilt list only together with the rifle.
    WeaponDefBlock rifle = weapon("RIFLE", "primary", "cqb", 2);
    rifle.actions = {{"fire", {"weapon_class secondary"}}};  // action lines are skipped
    load({rifle, weapon("RIFLE_GL", "primary", "cqb"), weapon("RIFLE_SCOPE", "primary", "cqb"),
          weapon("PISTOL", "secondary", "cqb")});
    // Four weapons and the "null" record make five.
    ASSERT_EQ(5, loadout_Count());
    EXPECT_EQ(0, loadout_FindIndex("null"));
    EXPECT_EQ(1, loadout_Get(1)->weaponClass);
    EXPECT_EQ(0, loadout_Get(2)->selectable);
    EXPECT_EQ(0u, loadout_Get(3)->classFilter);
    EXPECT_EQ(1, loadout_Get(4)->selectable);
    // With nothing listed, the first allowed weapon of each class is chosen; no accessory exists,
    // so that choice stays at record 0.
    setList({});
    loadout_ApplyList(list);
    EXPECT_EQ(1, loadout_State.screen.primary);
    EXPECT_EQ(4, loadout_State.screen.secondary);
    EXPECT_EQ(0, loadout_State.screen.accessory);
    loadout_RebuildList();
    // The chosen weapons come first, each followed by its parts; the grenades and the knife are
    // added at the end although the file defines none of them.
    const std::vector<std::string> expected = {"RIFLE",         "RIFLE_GL",      "RIFLE_SCOPE",   "PISTOL",
                                               "WPN_GRENADEFB", "WPN_GRENADEHE", "WPN_GRENADESM", "WPN_KNIFE"};
    EXPECT_EQ(expected, names(list));
}

TEST_F(LoadoutTest, ListOrderStepsAndWrapAround) {
    // The indexes are P1 1, S1 2, P2 3, S2 4, PX 5 and A1 6.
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
    // Class 1 is the primary. Going down from 1 the search wraps round the end and passes 6, 5 and
    // 4 before it stops at 3, since 5 is filtered to another character class.
    loadout_Step(1, -1);
    EXPECT_EQ(3, loadout_State.screen.primary);  // wraps to the last allowed primary, skipping the medic's
    loadout_Step(1, 1);
    EXPECT_EQ(1, loadout_State.screen.primary);
    loadout_Step(0, 1);
    EXPECT_EQ(6, loadout_State.screen.accessory);  // the only one: unchanged
    // The buffer last held "S1" and "P2", so finding P1 in front shows that stepping rewrites the
    // list by itself.
    EXPECT_EQ("P1", names(list)[0]);
}

TEST_F(LoadoutTest, GrimwardNeedsTheAcceptedOverride) {
    WeaponDefBlock g = weapon("G", "primary", "cqb");
    g.keys.push_back({"flags", "grimward"});
    load({g});
    EXPECT_EQ(0u, loadout_Get(1)->classFilter);
    netsvc_State.gateway.idOverridden = 1;
    // The filter was fixed during the first load, so the file must be read again for the flag to
    // count. Record 1 then has the new filter, which shows that a load replaces the table.
    load({g});
    EXPECT_EQ(0x20u, loadout_Get(1)->classFilter);
}

TEST_F(LoadoutTest, TableStopsAt60Records) {
    std::vector<WeaponDefBlock> blocks;
    for (int i = 0; i < 70; ++i) blocks.push_back(weapon("W" + std::to_string(i), "primary", "cqb"));
    load(blocks);
    // The "null" record takes one of the 60 places, so W0 to W58 fit, W58 sits at index 59, and
    // the remaining eleven weapons are dropped.
    EXPECT_EQ(60, loadout_Count());
    EXPECT_EQ(59, loadout_FindIndex("W58"));
    EXPECT_EQ(-1, loadout_FindIndex("W59"));
}

TEST_F(LoadoutTest, LimitsFromListsAndSources) {
    load({weapon("A", "primary", "cqb", 1), weapon("A_SUB", "primary", "cqb"), weapon("B", "secondary", "cqb")});
    int32_t values[kLoadoutMax];
    const std::vector<uint8_t> limits = fixtures::limitList({{"b", -2}, {"A", 0}});
    loadout_SetLimits(values, nullptr, limits.data(), limits.size());
    // Records no entry names get the default 1, and the array is filled to its end, beyond the
    // four records loaded. "b" matches B in spite of its case, and A_SUB takes the 0 of the weapon
    // it belongs to.
    EXPECT_EQ(1, values[0]);
    EXPECT_EQ(0, values[1]);
    EXPECT_EQ(0, values[2]);
    EXPECT_EQ(-2, values[3]);
    EXPECT_EQ(1, values[59]);
    int32_t source[kLoadoutMax] = {};
    source[1] = 5;
    source[2] = 9;
    loadout_SetLimits(values, source, nullptr, 0);
    // The part takes its weapon's 5 and not the 9 given at its own index.
    EXPECT_EQ(5, values[2]);
    const uint8_t cut[] = {'A', 0};  // an entry without its value byte
    loadout_SetLimits(values, nullptr, cut, sizeof cut);
    // The incomplete entry is ignored, and the 5 from the call before is gone because each call
    // fills the values afresh.
    EXPECT_EQ(1, values[1]);
}

TEST_F(LoadoutTest, ClassMaskAndMenuCommands) {
    EXPECT_EQ(0x20u, loadout_ClassMask(5));
    // Types 5 and 9 share bit 5, while type 12 gives bit 8; type 4 belongs to no class and gives
    // an empty mask.
    EXPECT_EQ(0x20u, loadout_ClassMask(9));
    EXPECT_EQ(0x100u, loadout_ClassMask(12));
    EXPECT_EQ(0u, loadout_ClassMask(4));
    load({weapon("P1", "primary", "cqb"), weapon("P2", "primary", "cqb")});
    int32_t n = 0;
    // The command table ends with an entry whose name is null, which is what stops this loop.
    for (const LoadoutCommand* c = loadout_MenuCommands(); c->name; ++c) ++n;
    EXPECT_EQ(11, n);
    for (const char* name :
         {"initLoadoutSP", "initLoadoutMP", "Primary_UP", "Primary_DN", "Secondary_UP", "Secondary_DN", "Accessory_UP",
          "Accessory_DN", "ShowIcon", "UseDefaultLoadout", "LOchangecharacter"}) {
        bool found = false;
        for (const LoadoutCommand* c = loadout_MenuCommands(); c->name; ++c)
            found = found || !std::strcmp(c->name, name);
        EXPECT_TRUE(found) << name;
    }
    EXPECT_EQ(0, loadout_RunMenuCommand("NoSuchCommand", nullptr, 0));
    EXPECT_EQ(0, loadout_RunMenuCommand(nullptr, nullptr, 0));
    // Without the front end's hooks the texts read "" and the requests do nothing.
    std::memcpy(loadout_State.settings.typeLists[5], "P2\0", 4);
    // The four bytes copied above are "P2", its closing zero and the zero that ends the list.
    EXPECT_EQ(1, loadout_RunMenuCommand("initLoadoutMP", nullptr, 0));
    EXPECT_STREQ("", loadout_State.screen.names[1]);
    EXPECT_EQ(1, loadout_RunMenuCommand("initLoadoutSP", nullptr, 0));
    EXPECT_EQ(1, loadout_RunMenuCommand("LOchangecharacter", nullptr, 1));
    // With them: the menu's texts, the new-game start and the class change.
    static int32_t starts, changes;
    starts = changes = 0;
    loadout_State.hooks.text = [](const char* name) { return std::strcmp(name, "NONE") ? "?" : "(none)"; };
    loadout_State.hooks.startNewGame = [] { ++starts; };
    loadout_State.hooks.changeCharacter = [] {
        ++changes;
        loadout_State.settings.characterType = 6;
    };
    EXPECT_EQ(1, loadout_RunMenuCommand("initloadoutmp", nullptr, 0)) << "names in any case";
    EXPECT_EQ(2, loadout_State.screen.primary);
    // The table holds primaries only, so this place shows the menu's text for "NONE".
    EXPECT_STREQ("(none)", loadout_State.screen.names[1]);
    loadout_RunMenuCommand("Primary_UP", nullptr, 0);
    EXPECT_EQ(1, loadout_State.screen.primary);
    // The step is written through to the stored list of character type 5, so the choice outlasts
    // the screen.
    EXPECT_EQ("P1", names(loadout_State.settings.typeLists[5])[0]);
    // The element's letter P selects the primary; its picture name is "i" followed by the weapon's
    // name.
    LoadoutElement icon{'P', "", 0};
    loadout_RunMenuCommand("ShowIcon", &icon, 0);
    EXPECT_STREQ("iP1", icon.picture);
    LoadoutElement button{0, "", 0};
    loadout_RunMenuCommand("UseDefaultLoadout", &button, 0);
    EXPECT_EQ(3, button.state);
    loadout_RunMenuCommand("LOchangecharacter", nullptr, 1);
    EXPECT_EQ(1, changes);
    // Comparing the two arrays compares addresses, so this proves that the screen now edits the
    // list of type 6 itself and not a copy with equal text.
    EXPECT_EQ(loadout_State.settings.typeLists[6], loadout_State.screen.list) << "the new class's list";
    loadout_RunMenuCommand("initLoadoutSP", nullptr, 0);
    EXPECT_EQ(0, starts) << "no movie played: the screen shows";
    // Without this hook the movie counts as not played. Once it answers 1, the same command starts
    // the game instead of showing the screen.
    loadout_State.hooks.moviePlayed = [] { return int32_t{1}; };
    loadout_RunMenuCommand("initLoadoutSP", nullptr, 0);
    EXPECT_EQ(1, starts);
}

}  // namespace
