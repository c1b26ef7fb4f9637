// Weapon definitions: the reader's keys, limits and lines, block completion with default actions,
// pickup items, the view model variant rule, lookups, elevation and zero tables, check values.
#include "weapons/weapondef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ammodef_writer.h"
#include "engine/startup.h"
#include "model_seed.h"
#include "net/netmode.h"
#include "scratch.h"
#include "textbank_writer.h"
#include "weapondef_writer.h"
#include "weapons/ammodef.h"
#include "weapons/profile_settings.h"
#include "weapons/wpnstate.h"
#include "world/action.h"
#include "world/itemdef.h"

namespace {

using fixtures::WeaponDefBlock;

// Feeds generated weapon.def files to the reader and checks the resulting table, the messages and
// the values derived from them. The tables are global, so SetUp empties them and puts in two
// ammunition definitions before a test calls load(). Within a test load() does not empty the
// weapon table: a second call adds new names behind the old ones and reuses the slot of a known
// name. The messages do start afresh with each load, so messages() and hasMessage() speak of the
// latest one.
struct WeaponDefTest : ::testing::Test {
    testutil::ScratchDir dir;
    void SetUp() override {
        main_Reset();
        ammodef_FreeAll();
        itemdef_FreeAll();
        action_ClearAll();
        wpn_ResetRun();
        wpn_InitTable();
        // The order matters: "base" becomes ammunition 0, whose speed of 620 the elevation test
        // relies on, and AMMO_RIFLE becomes 1, the number a round_type key must resolve to.
        fixtures::writeBytes(
            "ammo.def", fixtures::ammoDefFile(
                            {{"base", {{"velocity", "620"}}, {}}, {"AMMO_RIFLE", {{"velocity", "900"}}, {}}}, false));
        ammodef_LoadAll("ammo.def");
    }
    void TearDown() override {
        ammodef_FreeAll();
        itemdef_FreeAll();
        action_ClearAll();
        // The view model test changes the network mode, the profile and the seeded models.
        // Resetting them here also covers a test that stops early at a failed ASSERT.
        server_SetNetworked(0);
        weaponprofile_State.settings = {0, 0, 1};
        model_SeedClear();
    }
    // Passes on the reader's result: 0 when it got through the file, 1 when it stopped at a block
    // it could not take or finish. A refused value alone gives a message and still 0. Carry limits
    // come before the weapon blocks.
    int32_t load(const std::vector<WeaponDefBlock>& blocks, bool scrambled = false,
                 const std::vector<std::pair<std::string, int32_t>>& carry = {}) {
        EXPECT_TRUE(fixtures::writeBytes("weapon.def", fixtures::weaponDefFile(carry, blocks, scrambled)));
        return wpn_LoadDefs("weapon.def");
    }
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < wpn_MessageCount(); ++i) out.push_back(wpn_Message(i));
        return out;
    }
    // Compares whole lines, so a changed file name, weapon name or wording counts as missing.
    bool hasMessage(const std::string& m) {
        for (const std::string& s : messages())
            if (s == m) return true;
        return false;
    }
};

// One block sets many keys at once, some with values that must be corrected, and the file is
// written in its scrambled form, so the decoding is covered too.
TEST_F(WeaponDefTest, KeysAndTheirConversions) {
    ASSERT_EQ(0, load({{"M16",
                        {{"pos", "1 2 3 90 10 5"},
                         {"tpos", "4 5 6 1 2 3"},
                         {"targetyawrange", "30"},
                         {"targetpitchmin", "20"},
                         {"targetpitchmax", "15"},
                         {"category", "12"},
                         {"rank", "24"},
                         {"ammoclass", "CLASS_556MM 0"},
                         {"clipslot", "-3"},
                         {"error_hip", "0.5"},
                         {"classrounds", "medic 40"},
                         {"charfilter", "gunner"},
                         {"flags", "Burst"},
                         {"flags", "grimward"},
                         {"round_type", "AMMO_RIFLE"},
                         {"renderfov", "65"},
                         {"weapon_class", "secondary"},
                         {"scope_max_zero", "8 25 100"},
                         {"launchuserpoint", "muzzle_point_with_a_long_name"}},
                        {}}},
                      true, {{"CLASS_556MM", -300}}));
    // The first weapon of a file lands at index 1, since index 0 belongs to "null".
    const WeaponDef* d = wpn_GetDef(1);
    ASSERT_NE(nullptr, d);
    // One degree in angle units where a full turn is 2^32: 4294967296 / 360, rounded down. 90
    // degrees come to 1073741760.
    const int32_t deg = 11930464;
    const int32_t pos[6] = {1,
                            2,
                            3,
                            static_cast<int32_t>(90.0f * deg),
                            static_cast<int32_t>(10.0f * deg),
                            static_cast<int32_t>(5.0f * deg)};
    EXPECT_EQ(0, std::memcmp(pos, d->viewPos, sizeof pos));
    // The current position starts out as a copy of the hip position.
    EXPECT_EQ(0, std::memcmp(pos, d->currentViewPos, sizeof pos));
    EXPECT_EQ(4, d->targetViewPos[0]);
    // A single yaw range gives both limits, 30 becoming -30 to 30. The pitch limits come from two
    // keys, and the minimum is written as a positive 20 but stored as -20.
    EXPECT_EQ(30 * deg, d->targetYawMax);
    EXPECT_EQ(-30 * deg, d->targetYawMin);
    EXPECT_EQ(-20 * deg, d->targetPitchMin);
    EXPECT_EQ(15 * deg, d->targetPitchMax);
    // Category 12 falls back to 0 and leaves a message, yet the load still returns 0. Rank 24 is
    // kept: a category spans 25 slots, so ranks run from 0 to 24.
    EXPECT_EQ(0, d->category);
    EXPECT_EQ(24, d->rank);
    EXPECT_EQ(6, d->ammoClass);
    EXPECT_EQ(1, d->roundsPerShot);  // 0 becomes 1 at the end of the block
    // The sign is dropped: -3 is stored as 3, just as the carry limit of -300 below ends up as
    // 300.
    EXPECT_EQ(3, d->clipSlot);
    // Errors are 16.16 fixed point, so 0.5 becomes 0.5 * 65536 = 32768.
    EXPECT_EQ(32768, d->errorHip);
    EXPECT_EQ(40, d->classRounds[1]);
    EXPECT_EQ(8u, d->classFilter);
    // Repeated flags lines add up instead of replacing each other, and the names match in any
    // case.
    EXPECT_EQ(kWpnBurst | kWpnGrimward, d->flags);
    EXPECT_EQ(1, d->roundType);
    EXPECT_EQ(65.0f, d->renderFov);
    EXPECT_EQ(2, d->weaponClass);
    EXPECT_EQ(8, d->maxZeroStep);
    EXPECT_EQ(25, d->zeroStepLength);
    EXPECT_EQ(100, d->defaultZeroRange);
    // The name is cut to 15 characters, which leaves room for the terminator in a 16 byte field.
    EXPECT_STREQ("muzzle_point_wi", d->launchPointName);
    EXPECT_EQ(300, wpn_State.maxCarry[6]);
    // No key above sets the clip size or the starting rounds; these are the values a block begins
    // with.
    EXPECT_EQ(1, d->clipSize);
    EXPECT_EQ(-1, d->startRounds);
    EXPECT_TRUE(hasMessage("weapon.def: M16 in item category with param 12: category out of range, reset to zero"));
}

// Block A breaks one key after another and must still be read to its end, because a bad value
// costs only its own line. Block B has no "end", and that does stop the reader, hence the result
// 1.
TEST_F(WeaponDefTest, FailureLines) {
    EXPECT_EQ(1, load({{"A",
                        {{"round_type", "nothing"},
                         {"flags", "bogus"},
                         {"ammoclass", "CLASS_NONE 2"},
                         {"charfilter", "pilot"},
                         {"pos", "1 2 3"},
                         {"rank", "-1"},
                         {"statid", ""},
                         {"crosshair", "nofile.tga"},
                         {"gfx3", "nomodel"}},
                        {{"dance", {}}}},
                       {"B", {}, {}, false},
                       {"C", {}, {}}},
                      false, {{"CLASS_BOGUS", 5}}));
    // The lines come in file order, so the carry limit at the top of the file is reported first.
    const std::vector<std::string> expected = {
        "weapon.def in item ammoclass_max_carry with param CLASS_BOGUS: unrecognized ammo class",
        "weapon.def: A in item round_type with param nothing: unknown round",
        "weapon.def: A in item flag with param bogus: unrecognized flag",
        "weapon.def: A in item ammoclass with param CLASS_NONE: unrecognized ammo class",
        "weapon.def: A in item charfilter with param pilot: unrecognized character type",
        "weapon.def: A in item pos: too few params",
        "weapon.def: A in item rank with param -1: rank out of range, reset to zero",
        "weapon.def: A in item statid: missing value",
        "weapon.def: A in item crosshair with param nofile.tga: could not find file",
        "weapon.def: A in item gfx3 with param nomodel: load failed",
        "weapon.def: A in item action with param dance: invalid action",
    };
    const std::vector<std::string> got = messages();
    // Further lines follow the listed ones, so only the front of the log is compared. The size
    // check must come first, or the range below would run past the end of a shorter log.
    ASSERT_GE(got.size(), expected.size());
    EXPECT_EQ(expected, std::vector<std::string>(got.begin(), got.begin() + static_cast<long>(expected.size())));
    // The stray "end" of the refused action closed A; B has none, so C stops the reading.
    EXPECT_TRUE(hasMessage("weapon.def: B: weapon didn't have an end"));
    EXPECT_EQ(-1, wpn_FindIndexByName("C"));
    // Only the class name was refused: the class stays 0 while the 2 rounds per shot on the same
    // line are taken. An unknown round leaves -1.
    EXPECT_EQ(0, wpn_GetDef(1)->ammoClass);
    EXPECT_EQ(2, wpn_GetDef(1)->roundsPerShot);
    EXPECT_EQ(-1, wpn_GetDef(1)->roundType);
}

// A "slide" sight without its value slides by 0, not by a word left over from the line before.
TEST_F(WeaponDefTest, SlideSightWithoutValueSlidesByZero) {
    // The sight's image has to exist in the folder, though a single byte is enough for the reader
    // here.
    ASSERT_TRUE(fixtures::writeBytes("sight.tga", {0}));
    // The first sight sets a slide value of 9 so that a value carried over to the second sight
    // would show up as 9 instead of 0.
    ASSERT_EQ(
        0,
        load({{"M16", {{"sights", "sight.tga 1 2 3 4 add slide 9"}, {"sights", "sight.tga 5 6 7 8 add slide"}}, {}}}));
    const WeaponDef* d = wpn_GetDef(1);
    ASSERT_NE(nullptr, d);
    ASSERT_EQ(2, d->sightCount);
    EXPECT_EQ(9, d->sights[0].slideValue);
    EXPECT_EQ(1, d->sights[1].slide);
    EXPECT_EQ(0, d->sights[1].slideValue);
    EXPECT_EQ(8, d->sights[1].values[3]);
}

// Only "fire" has an action block of its own. The reader has to fill in the other states itself,
// name each record weapon_state and give it a working function, so that no state is left without
// an action.
TEST_F(WeaponDefTest, DefaultActionsAreNamedAfterTheWeapon) {
    load({{"M16", {}, {{"fire", {"anything 1"}}}}});
    const WeaponDef* d = wpn_GetDef(1);
    for (int32_t s = 0; s < kWeaponStates; ++s) {
        ASSERT_NE(nullptr, d->actions[s]) << s;
        EXPECT_EQ(std::string("M16_") + wpn_StateName(s), d->actions[s]->name);
        EXPECT_NE(nullptr, d->actions[s]->fn);
        EXPECT_NE(action_Null, d->actions[s]->fn);
        EXPECT_EQ(0, d->actions[s]->startDelay);
    }
    EXPECT_STREQ("M16_switchrank", d->actions[kStateSwitchRank]->name);
    EXPECT_TRUE(hasMessage("weapon.def: M16 in item M16_idle: generating default action"));
    EXPECT_FALSE(hasMessage("weapon.def: M16 in item M16_fire: generating default action"));
    // A reload reuses the existing action records of those names.
    ActionDef* idle = d->actions[kStateIdle];
    // Neither the weapon table nor the actions are cleared between the two loads. M16 therefore
    // returns to index 1 and its generated actions are found by name, which keeps pointers to them
    // valid.
    load({{"M16", {}, {}}});
    EXPECT_EQ(idle, wpn_GetDef(1)->actions[kStateIdle]);
}

// Names match in any case. The third block "a" finds the slot of "A" and rewrites it, so index 1
// ends with statid 7 and "B" stays at index 2.
TEST_F(WeaponDefTest, RepeatedNameKeepsItsSlotAndNullStopsTheRead) {
    load({{"A", {{"statid", "1"}}, {}}, {"B", {}, {}}, {"a", {{"statid", "7"}}, {}}});
    EXPECT_EQ(1, wpn_FindIndexByName("A"));
    EXPECT_EQ(7, wpn_GetDef(1)->statId);
    EXPECT_EQ(2, wpn_FindIndexByName("b"));
    EXPECT_EQ(wpn_GetDef(1), wpn_FindDefByStatId(7));
    // Stat id 0 matches the entry at index 0 before any weapon. wpn_GetRecord reaches that entry,
    // whereas wpn_GetDef answers null for it.
    EXPECT_EQ(wpn_GetRecord(0), wpn_FindDefByStatId(0));  // "null" is in use
    // A block called "null" resolves to index 0, which is refused like a full table. Reading ends
    // there, so "Z" adds no line and the log holds exactly one.
    EXPECT_EQ(1, load({{"null", {}, {}}, {"Z", {}, {}}}));
    EXPECT_EQ(std::vector<std::string>{"weapon.def: null: need more space in table"}, messages());
    EXPECT_EQ(0, wpn_FindIndexByName("null"));
    EXPECT_EQ(nullptr, wpn_GetDef(0));
    // Valid indexes run from 1 to 59. At 60 the lookups answer null or 0 and do not read past the
    // table.
    EXPECT_EQ(nullptr, wpn_GetDef(60));
    EXPECT_EQ(-1, wpn_GetIndexOfDef(nullptr));
    EXPECT_EQ(0, wpn_GetRoundType(60));
}

// Index 0 is taken, so W0 goes to 1 and W58 to 59. W59 finds no slot and ends the reading with 1.
TEST_F(WeaponDefTest, TableHolds59Weapons) {
    std::vector<WeaponDefBlock> blocks;
    for (int i = 0; i < 60; ++i) blocks.push_back({"W" + std::to_string(i), {}, {}});
    EXPECT_EQ(1, load(blocks));
    EXPECT_EQ(59, wpn_FindIndexByName("W58"));
    EXPECT_TRUE(hasMessage("weapon.def: W59: need more space in table"));
}

TEST_F(WeaponDefTest, KeysInAnyCaseAndTheNewestThousandMessages) {
    // 60 blocks (the last finds no room) of 20 unknown flags each: more lines than are kept.
    std::vector<WeaponDefBlock> blocks;
    // The number keeps counting across the blocks, which makes every unknown flag unique and any
    // gap in the kept messages visible.
    int flag = 0;
    for (int w = 0; w < 60; ++w) {
        WeaponDefBlock b{"W" + std::to_string(w), {{"CLIPSIZE", "30"}, {"Flags", "aUTO"}}, {}};
        for (int k = 0; k < 20; ++k) b.keys.push_back({"flags", "bogus" + std::to_string(flag++)});
        blocks.push_back(b);
    }
    // The 59 blocks that fit give 59 * 20 = 1180 unknown flags, already more than the 1024 lines
    // kept, and the generated default actions add further lines.
    load(blocks);
    EXPECT_EQ(30, wpn_GetDef(59)->clipSize);
    EXPECT_EQ(1u << 8, wpn_GetDef(59)->flags);  // "Auto"
    const std::vector<std::string> kept = messages();
    ASSERT_EQ(1024u, kept.size());
    // Oldest first: the unknown flags still kept run on without a gap to the very last one.
    std::vector<int> bogus;
    // "param bogus" is 11 characters long, so the text after it starts with the number; stoi stops
    // at the colon behind it.
    for (const std::string& m : kept)
        if (size_t at = m.find("param bogus"); at != std::string::npos) bogus.push_back(std::stoi(m.substr(at + 11)));
    ASSERT_FALSE(bogus.empty());
    for (size_t i = 1; i < bogus.size(); ++i) EXPECT_EQ(bogus[i - 1] + 1, bogus[i]);
    // The last number is 1179. W59 is refused before its keys are read, so its flags 1180 to 1199
    // never reach the log.
    EXPECT_EQ(59 * 20 - 1, bogus.back());  // the last block with room
    EXPECT_EQ("weapon.def: W59: need more space in table", kept.back());
}

// The crate occupies id 9902 before the load. A gets 9901, and B must step over the taken id to
// 9903 rather than share it.
TEST_F(WeaponDefTest, PickupItemsFromId9900OnTheFirstLoadOnly) {
    ItemDef* blocker = itemdef_Grow();
    std::strcpy(blocker->name, "crate");
    blocker->id = 9902;
    load({{"A", {}, {}}, {"B", {}, {}}});
    EXPECT_EQ(9901, wpn_GetDef(1)->pickupItemId);
    EXPECT_EQ(9903, wpn_GetDef(2)->pickupItemId);
    // The lookup gives an index into the item table, not the id, and itemdef_Get needs that index.
    const int32_t item = itemdef_FindById(9903);
    ASSERT_GT(item, 0);
    const ItemDef* pickup = itemdef_Get(item);
    EXPECT_STREQ("B-pwrup", pickup->name);
    EXPECT_EQ(6, pickup->category);
    EXPECT_EQ(0x3u, pickup->attributes & 0x3u);
    EXPECT_EQ((std::vector<int16_t>{-1, -1, 0, 0}),
              std::vector<int16_t>(pickup->pickupHalfwords, pickup->pickupHalfwords + 4));
    EXPECT_EQ((std::vector<int32_t>{-1, 0, 0}), std::vector<int32_t>(pickup->pickupWords, pickup->pickupWords + 3));
    // C joins the table at index 3, but this is the second load since the reset, so no item is
    // made and its id stays 0.
    load({{"C", {}, {}}});
    EXPECT_EQ(0, wpn_GetDef(3)->pickupItemId);
}

// In a network game face 2 picks the "b" model, and character types 4 and 10 pick the "_s" form.
// Offline the face has no effect and type 10 gets the plain model, while type 4 still gets "_s".
TEST_F(WeaponDefTest, ViewModelVariantFollowsFaceAndCharacterType) {
    struct Case {
        int32_t networked, face, type;
        const char* kept;
    };
    const Case cases[] = {{1, 2, 10, "vb_s"}, {0, 2, 10, "va"}, {1, 1, 4, "va_s"}, {1, 2, 3, "vb"}, {0, 0, 4, "va_s"}};
    for (const Case& c : cases) {
        // The models are seeded anew for every case, so none starts with a model from the case
        // before. V keeps index 1 throughout.
        model_SeedClear();
        for (const char* n : {"va", "vb", "va_s", "vb_s"}) {
            ModelSeed m{};
            std::strcpy(m.name, n);
            model_SeedAdd(m);
        }
        server_SetNetworked(c.networked);
        weaponprofile_State.settings.face = c.face;
        weaponprofile_State.settings.characterType = c.type;
        load({{"V", {{"gfx1a", "va"}, {"gfx1b", "vb"}, {"gfx1_sa", "va_s"}, {"gfx1_sb", "vb_s"}}, {}}});
        int32_t now = 0;
        // Loading the expected name again must return the very model the definition holds, so
        // comparing pointers is enough.
        EXPECT_EQ(model_Load(c.kept, &now), wpn_GetDef(1)->viewModelVariant) << c.kept;
    }
}

// The option works through masks that apply to model loading as a whole. The plain model is loaded
// between two marked ones, so a mask that is not put back would show up on it.
TEST_F(WeaponDefTest, NoCheckDepthMarksOnlyItsOwnModel) {
    model_SeedClear();
    for (const char* n : {"deep", "plain", "hands"}) {
        ModelSeed m{};
        std::strcpy(m.name, n);
        model_SeedAdd(m);
    }
    load({{"N", {{"gfx1", "deep nocheckdepth"}, {"gfx3", "plain"}, {"gfxhands", "hands NOCHECKDEPTH"}}, {}}});
    const WeaponDef* d = wpn_GetDef(1);
    ASSERT_TRUE(d->viewModel && d->worldModel && d->handsModel);
    EXPECT_EQ(0x300000u, d->viewModel->blendOr);
    EXPECT_EQ(0u, d->worldModel->blendOr);
    EXPECT_EQ(0x300000u, d->handsModel->blendOr);
    // An OR mask of 0 and an AND mask of all ones change nothing, so later loads are unaffected.
    EXPECT_EQ(0u, model_LoadOrMask());
    EXPECT_EQ(~0u, model_LoadAndMask());
    // A failed load leaves no option behind for the next one either.
    load({{"F", {{"gfx1", "missing nocheckdepth"}}, {}}});
    EXPECT_TRUE(hasMessage("weapon.def: F in item gfx1 with param missing: load failed"));
    EXPECT_EQ(0u, model_LoadOrMask());
}

// The drop grows with each tick the flight has started. At 620 units a second and 62 ticks a
// second a round covers 10 units a tick, so 95 units take 9.5 ticks and count as 10.
TEST_F(WeaponDefTest, ElevationCountsEveryStartedTick) {
    load({{"R", {}, {}}, {"S", {{"flags", "Scoped"}}, {}}, {"T", {{"flags", "Sighted"}}, {}}});
    const WeaponDef* d = wpn_GetDef(1);  // definition 0's ammunition, 620 units a second
    int32_t drop = 0;
    const int32_t angle = wpn_ElevationForRange(d, 95 * 65536, &drop);
    // 167 a tick, summed over 10 ticks: 167 * (1 + 2 + ... + 10) = 167 * 55 = 9185. At 102 units
    // an eleventh tick starts and the sum becomes 66.
    EXPECT_EQ(9185, drop);
    EXPECT_NEAR(1008452, angle, 40);
    wpn_ElevationForRange(d, 102 * 65536, &drop);  // 10.2 ticks
    EXPECT_EQ(167 * 66, drop);
    // A round without speed never arrives; the result is 0 and there is no division by zero.
    ammodef_Get(0)->velocity = 0;
    EXPECT_EQ(0, wpn_ElevationForRange(d, 95 * 65536, &drop));
    ammodef_Get(0)->velocity = 1;
    EXPECT_GT(wpn_ElevationForRange(d, INT32_MAX, &drop), 0);  // a long flight ends, no overflow
    // The tables are computed from the current speed, so it has to be restored before they are
    // built.
    ammodef_Get(0)->velocity = 620;
    wpn_BuildZeroTables();
    EXPECT_EQ(0, wpn_GetDef(1)->zeroTable[4]);
    // Entry 4 stands for 100 units, 25 a step, although S sets no zero range itself. R can supply
    // the expected angle because both weapons use ammunition 0. R's own table stays at 0, as it
    // has no scope.
    EXPECT_EQ(wpn_ElevationForRange(d, 100 * 65536, nullptr), wpn_GetDef(2)->zeroTable[4]);
    EXPECT_EQ(0, wpn_GetDef(3)->zeroTable[4]);  // sighted without a zero step
}

// Definitions hold pointers to actions and carry item ids. The same file must give the same value
// after everything was dropped and built again, while a difference in fields must change it.
TEST_F(WeaponDefTest, ChecksumsIgnoreWhereThingsLive) {
    const std::vector<WeaponDefBlock> blocks = {{"A", {{"statid", "5"}}, {}}, {"B", {{"clipsize", "30"}}, {}}};
    load(blocks);
    const uint32_t a = wpn_GetDefChecksum(1), b = wpn_GetDefChecksum(2);
    EXPECT_NE(0u, a);
    EXPECT_NE(a, b);
    action_ClearAll();
    itemdef_FreeAll();
    wpn_ResetRun();
    wpn_InitTable();
    load(blocks);  // new action records and items, the same fields
    EXPECT_EQ(a, wpn_GetDefChecksum(1));
    // Index 0 and an index without a weapon both give 0.
    EXPECT_EQ(0u, wpn_GetDefChecksum(0));
    EXPECT_EQ(0u, wpn_GetDefChecksum(3));
    EXPECT_EQ(42u, wpn_GetDefChecksumNone());
}

}  // namespace
