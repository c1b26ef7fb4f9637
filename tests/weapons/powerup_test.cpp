// Powerups: the "powerup.def" reader and its lines, binding, pickup (health decides first, weapons,
// ammunition), respawning with limited appearances, and the save hook.
#include "weapons/powerup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ammodef_writer.h"
#include "character/player.h"
#include "character/refill.h"
#include "engine/startup.h"
#include "gfx/model.h"
#include "net/netmode.h"
#include "powerup_writer.h"
#include "scratch.h"
#include "server/pickup_net.h"
#include "textbank_writer.h"
#include "weapondef_writer.h"
#include "weapons/ammodef.h"
#include "weapons/ammopool.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/action.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

using fixtures::PowerupDefBlock;

// Follows powerups from definition text to the save hook. A test writes and loads a definition
// file, binds one item to a definition by name, then calls touch and think by hand and reads the
// item's state words, the soldier and the pickup counters. Loading must come before placing,
// because binding looks the name up among the loaded definitions. The tables behind all this are
// global, so they are emptied and refilled before each test. Time passes only through the think
// calls a test makes.
constexpr int32_t kRifleClass = 6;     // CLASS_556MM
constexpr int32_t kGrenadeClass = 10;  // CLASS_GRENADEHE

struct PowerupTest : ::testing::Test {
    testutil::ScratchDir dir;
    DCB* soldier = nullptr;
    DCB* item = nullptr;
    // An empty model is enough, since the tests only compare its address to tell a shown item from
    // a hidden one.
    ModelNode boxModel{};
    int32_t boxIndex = 0;

    void SetUp() override {
        main_Reset();
        ammodef_FreeAll();
        itemdef_FreeAll();
        action_ClearAll();
        powerup_FreeDefs();
        wpn_ResetRun();
        wpn_InitTable();
        fixtures::writeBytes("ammo.def", fixtures::ammoDefFile(fixtures::sampleAmmoDefs(), false));
        ammodef_LoadAll("ammo.def");
        fixtures::writeBytes("weapon.def",
                             fixtures::weaponDefFile(fixtures::sampleMaxCarry(), fixtures::sampleWeaponDefs(), false));
        ASSERT_EQ(0, wpn_LoadDefs("weapon.def"));
        // The count is read before the table grows, so it is the index of the entry about to be
        // added. The soldier's definition is fetched by that index later, after the second entry
        // has been added.
        const int32_t personIndex = itemdef_Count();
        ItemDef* person = itemdef_Grow();
        std::strcpy(person->name, "soldier");
        person->category = 3;
        // This is the full health that the pickup tests measure against.
        person->hp = 100;
        boxIndex = itemdef_Count();
        ItemDef* box = itemdef_Grow();
        std::strcpy(box->name, "medkit");
        box->category = 6;
        box->attributes = ITEMATTR_POWERUP;
        ASSERT_EQ(1, dcb_AllocArrays());
        dcb_ClearAll();
        soldier = &dcb_Arrays.people[0];
        soldier->def_index = personIndex;
        soldier->def = itemdef_Get(personIndex);
        soldier->hit_points = 100;
        dcb_Arrays.peopleCount = 1;
        // Respawn countdowns run only on the host, so the tests start as one.
        server_SetHost(1);
        server_SetNetworked(0);
        player_Reset();
        mp_PickupCalls = PickupCalls{};
    }
    void TearDown() override {
        powerup_FreeDefs();
        dcb_FreeArrays();
        ammodef_FreeAll();
        itemdef_FreeAll();
        action_ClearAll();
        server_SetHost(0);
        // The local person may point at the soldier, who lived in the object arrays freed above,
        // so the pointer must not outlive them.
        localperson_State.object = nullptr;
    }

    // Frees the earlier definitions before reading the new file. The result is 0 when the file was
    // read, even if some of its lines were refused, and nonzero when it could not be opened.
    int32_t load(const std::vector<PowerupDefBlock>& blocks) {
        powerup_FreeDefs();
        EXPECT_TRUE(fixtures::writeBytes("powerup.def", fixtures::powerupDefFile(blocks, true)));
        return powerup_AllocDefs("powerup.def");
    }
    // A powerup item naming the definition, bound.
    DCB* place(const char* defName) {
        ItemDef* box = itemdef_Get(boxIndex);
        std::snprintf(box->kind.powerup.name, sizeof box->kind.powerup.name, "%s", defName);
        item = &dcb_Arrays.items[0];
        *item = DCB{};
        item->def_index = boxIndex;
        item->def = box;
        item->model = &boxModel;
        // The item and its definition share one model, so an item that has come back can be known
        // by that address.
        box->models[0] = &boxModel;
        dcb_Arrays.itemCount = 1;
        // Binding comes last because it reads the name and the item count set above. It may delete
        // the item: the definition index is 0 afterwards when no definition has that name.
        powerup_BindAll();
        return item;
    }
    // A taken item that will return keeps its definition index but has a countdown other than -1,
    // while one that is gone for good has index 0. Both count as absent.
    bool present() const { return item->def_index && item->class_state.words[kPupWordCountdown] == -1; }
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < powerup_MessageCount(); ++i) out.push_back(powerup_Message(i));
        return out;
    }
};

TEST_F(PowerupTest, ReadsEveryKeyAndDefaultsTheActions) {
    ASSERT_EQ(0, load({{"full",
                        {{"respawn_time", "10"},
                         {"max_respawns", "3"},
                         {"hp", "-1"},
                         {"mana", "5"},
                         {"weapon", "WPN_RIFLE_B"},
                         {"allammo", ""},
                         {"ammo", "CLASS_556MM -1"},
                         {"ammo", "CLASS_GRENADEHE 4"}},
                        {}},
                       {"longer_than_sixteen_chars", {{"weapon", "all"}}, {}}}));
    ASSERT_EQ(2, powerup_DefCount());
    // The block was written as "full", so finding it by "FULL" shows that the lookup ignores case.
    const PowerupDef* d = powerup_FindDef("FULL");
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(10, d->respawnTime);
    EXPECT_EQ(3, d->appearances);
    EXPECT_EQ(-1, d->hp);
    EXPECT_EQ(5, d->mana);
    EXPECT_EQ(wpn_GetIndexOfDef(wpn_FindDefByName("WPN_RIFLE_B")), d->weapon);
    EXPECT_EQ(1, d->allAmmo);
    // The -1 is stored as it stands; it is at pickup that it fills the class up to the carry
    // limit.
    EXPECT_EQ(-1, d->ammo[kRifleClass]);
    EXPECT_EQ(4, d->ammo[kGrenadeClass]);
    ASSERT_NE(nullptr, d->pickup);
    EXPECT_STREQ("powerup_pickup", d->pickup->name);
    EXPECT_EQ(&powerup_pickup, d->pickup->fn);
    EXPECT_STREQ("powerup_respawn", d->respawn->name);
    // Names are cut to 16 characters, and "longer_than_sixt" is exactly that long.
    EXPECT_STREQ("longer_than_sixt", powerup_GetDef(1)->name);
    // The word "all" is stored as -1, which is no weapon's index, so at pickup it gives none.
    EXPECT_EQ(-1, powerup_GetDef(1)->weapon);
    EXPECT_EQ(d->pickup, powerup_GetDef(1)->pickup);  // one shared default record
}

TEST_F(PowerupTest, RefusedLinesAreLoggedAndIgnored) {
    const struct {
        std::string text;
        std::string message;
        int32_t stored;
    } cases[] = {
        {"powerup a\r\npowerup b\r\nend\r\n", "powerup.def(2): a at powerup: definition missing end", 1},
        {"powerup a\r\nbogus 1\r\nend\r\n", "powerup.def(2): a at bogus: unrecognized token", 1},
        {"powerup a\r\nammo CLASS_NOPE 3\r\nend\r\n", "powerup.def(2): a at ammo: ammo class error", 1},
        {"powerup a\r\nweapon WPN_NOPE\r\nend\r\n", "powerup.def(2): a at weapon with param WPN_NOPE: Weapon not found",
         1},
        {"end\r\n", "powerup.def(1):  at end: definition missing start", 0},
        {"powerup a\r\nend\r\n", "powerup.def(2): a at : loaded", 1},
        {"powerup a\r\naction pickup\r\nend\r\nend\r\n", "powerup.def(3): a at a_pickup: loaded action", 1},
        // A refused action block: its lines are keys of the definition, its "end" closes the definition.
        {"powerup a\r\naction touch\r\nsound x\r\nend\r\nhp 5\r\n",
         "powerup.def(2): a at action with param touch: Invalid for powerup", 1},
        {"powerup a\r\naction\r\nend\r\n", "powerup.def(2): a at action with param : Invalid for powerup", 1},
        {"hp 5\r\nweapon x\r\n", "", 0},  // keys outside a definition are ignored silently
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        powerup_FreeDefs();
        ASSERT_TRUE(testutil::writeFile("powerup.def", c.text));
        // A refused line does not fail the load; the log is the only sign of it.
        EXPECT_EQ(0, powerup_AllocDefs("powerup.def"));
        EXPECT_EQ(c.stored, powerup_DefCount());
        const std::vector<std::string> m = messages();
        // A case can log other lines too, such as "loaded", so the message is searched for in the
        // whole log. An empty expected message demands an empty log and does not skip the check.
        if (c.message.empty()) EXPECT_TRUE(m.empty());
        else EXPECT_NE(m.end(), std::find(m.begin(), m.end(), c.message)) << (m.empty() ? "" : m[0]);
    }
}

TEST_F(PowerupTest, The65thDefinitionIsDroppedAndAMissingFileFails) {
    std::vector<PowerupDefBlock> blocks;
    // Blocks p0 to p63 fill the 64 places and p64 is the one too many. The load still returns 0,
    // as dropping a definition is not a failure.
    for (int32_t i = 0; i < 65; ++i) blocks.push_back({"p" + std::to_string(i), {{"hp", "1"}}, {}});
    ASSERT_EQ(0, load(blocks));
    EXPECT_EQ(64, powerup_DefCount());
    EXPECT_NE(nullptr, powerup_FindDef("p63"));
    EXPECT_EQ(nullptr, powerup_FindDef("p64"));
    EXPECT_EQ("powerup: Attempted to allocate too many PowerUp Defs", messages().at(0));
    powerup_FreeDefs();
    EXPECT_NE(0, powerup_AllocDefs("nothing.def"));
    EXPECT_EQ(0, powerup_DefCount());
}

// Each load counts its own file: a shorter earlier file never limits a longer later one, and a
// longer earlier one leaves nothing behind.
TEST_F(PowerupTest, TwoDifferentFilesInARow) {
    // The fixture's own load() frees first and would hide anything left behind, so this one reads
    // straight over the previous file.
    auto loadAgain = [](const std::vector<PowerupDefBlock>& blocks) {  // no free in between
        EXPECT_TRUE(fixtures::writeBytes("powerup.def", fixtures::powerupDefFile(blocks, true)));
        return powerup_AllocDefs("powerup.def");
    };
    ASSERT_EQ(0, load({{"one", {{"hp", "1"}}, {}}}));
    EXPECT_EQ(1, powerup_DefCount());
    ASSERT_EQ(0, loadAgain({{"x", {{"hp", "2"}}, {}}, {"y", {{"hp", "3"}}, {}}, {"z", {{"mana", "4"}}, {}}}));
    ASSERT_EQ(3, powerup_DefCount());
    EXPECT_EQ(nullptr, powerup_FindDef("one"));
    EXPECT_EQ(3, powerup_FindDef("y")->hp);
    EXPECT_EQ(4, powerup_FindDef("z")->mana);
    std::vector<PowerupDefBlock> many;
    for (int32_t i = 0; i < 70; ++i) many.push_back({"m" + std::to_string(i), {}, {}});
    ASSERT_EQ(0, loadAgain(many));
    EXPECT_EQ(64, powerup_DefCount());
    // The files hold 1, 3, 70 and 1 definitions. Going from a full table back to one shows that
    // neither the old count nor the old entries survive.
    ASSERT_EQ(0, loadAgain({{"last", {{"hp", "9"}}, {}}}));
    EXPECT_EQ(1, powerup_DefCount());
    const std::vector<std::string> m = messages();
    // The overflow message belonged to the file of 70, so its absence shows that each load also
    // starts a new log.
    EXPECT_EQ(m.end(), std::find(m.begin(), m.end(), "powerup: Attempted to allocate too many PowerUp Defs"));
    EXPECT_EQ(9, powerup_GetDef(0)->hp);
    EXPECT_EQ(nullptr, powerup_GetDef(1));
}

TEST_F(PowerupTest, HealthDecidesBeforeAnythingIsGiven) {
    // A sum is not cut at full health: 90 + 25 gives 115. It is cut at the 16-bit field, where 99
    // + 32700 = 32799 becomes 32767. A value of -1 fills up to 100, and is refused like any other
    // health when nothing is missing.
    const struct {
        const char* hp;
        int16_t before, after;
        bool taken;
    } cases[] = {
        {"25", 90, 115, true},                                                       // the sum may pass the maximum
        {"25", 100, 100, false},                                                     // already at full health
        {"-1", 40, 100, true},      {"-1", 100, 100, false}, {"0", 100, 100, true},  // no health: always taken
        {"32700", 99, 32767, true},                                                  // saturates at its field
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.hp) + " at " + std::to_string(c.before));
        // The kit also holds a weapon and 10 rounds, so a refusal over health can be seen in what
        // was not given.
        ASSERT_EQ(0, load({{"kit", {{"hp", c.hp}, {"weapon", "WPN_RIFLE_A"}, {"ammo", "CLASS_556MM 10"}}, {}}}));
        place("kit");
        // One soldier serves all the cases, so rounds from the case before must not be counted in
        // this one.
        wpn_SetAmmo(0, kRifleClass, soldier);
        mp_PickupCalls = PickupCalls{};
        soldier->hit_points = c.before;
        powerup_Touch(item, soldier);
        EXPECT_EQ(c.after, soldier->hit_points);
        EXPECT_EQ(c.taken ? 10 : 0, wpn_GetAmmo(kRifleClass, soldier));
        EXPECT_EQ(c.taken ? 1 : 0, mp_PickupCalls.given);
        EXPECT_EQ(!c.taken, present());  // no respawn time: gone when taken
    }
}

TEST_F(PowerupTest, AmmunitionManaAndWeapons) {
    ASSERT_EQ(0, load({{"crate",
                        {{"ammo", "CLASS_GRENADEHE -1"},
                         {"ammo", "CLASS_MANA 50"},
                         {"ammo", "CLASS_HP 50"},
                         {"mana", "7"},
                         {"allammo", ""},
                         {"weapon", "WPN_RIFLE_A"},
                         {"respawn_time", "1"}},
                        {}},
                       {"nothing", {{"weapon", "all"}}, {}}}));
    localperson_State.object = soldier;
    place("crate");
    // Starting at 3 shows that mana is added and not set: 3 + 7 = 10, with neither of the 50s on
    // top.
    soldier->meter2 = 3;
    wpn_SetAmmo(0, kGrenadeClass, soldier);
    wpn_SetAmmo(0, kRifleClass, soldier);
    powerup_Touch(item, soldier);
    EXPECT_EQ(wpn_State.maxCarry[kGrenadeClass], wpn_GetAmmo(kGrenadeClass, soldier));  // -1 fills
    EXPECT_EQ(10, soldier->meter2);  // "mana" adds; the class-1 "ammo" count is not given
    const WeaponDef* rifle = wpn_FindDefByName("WPN_RIFLE_A");
    // "allammo" restocks: the rifle just given holds its start rounds again, clip and pool together.
    InventorySlot* rifleSlot = wpnslots_FindByDef(rifle, &wpn_State.localBlock);
    ASSERT_NE(nullptr, rifleSlot);
    // Without this guard the next check could pass as 0 equal to 0 with nothing restocked.
    ASSERT_GT(wpn_GetStartRounds(rifle, soldier->player_index), 0);
    EXPECT_EQ(wpn_GetStartRounds(rifle, soldier->player_index),
              wpn_GetRoundsTotal(rifleSlot, soldier, nullptr, nullptr));
    EXPECT_EQ(wpn_GetIndexOfDef(rifle), item->weapon_index);
    EXPECT_NE(nullptr, wpnslots_FindByDef(rifle, &wpn_State.localBlock));
    EXPECT_EQ(soldier, mp_PickupCalls.lastPerson);
    // While taken the powerup gives nothing.
    soldier->meter2 = 0;
    // The respawn time keeps the item in its slot while it is taken, so this second touch meets a
    // hidden item and not a deleted one.
    powerup_Touch(item, soldier);
    EXPECT_EQ(0, soldier->meter2);
    // "all" gives no weapon.
    place("nothing");
    mp_PickupCalls = PickupCalls{};
    powerup_Touch(item, soldier);
    // A pickup that gives nothing is not counted, yet the item is used up, because it has no
    // respawn time.
    EXPECT_EQ(0, mp_PickupCalls.given);
    EXPECT_EQ(0, item->def_index);
}

// The limit counts appearances and not returns: with 3, the item is there at the start and comes
// back twice, so the third take deletes it.
TEST_F(PowerupTest, RespawnsAfter620TicksTwiceThenIsGone) {
    ASSERT_EQ(0, load({{"kit", {{"hp", "1"}, {"respawn_time", "10"}, {"max_respawns", "3"}}, {}}}));
    place("kit");
    ModelNode* model = item->model;
    for (int32_t take = 1; take <= 2; ++take) {
        SCOPED_TRACE(take);
        // A health powerup is refused at full health, so he has to be hurt before each take.
        soldier->hit_points = 50;
        powerup_Touch(item, soldier);
        EXPECT_EQ(620, item->class_state.words[kPupWordCountdown]);
        EXPECT_EQ(nullptr, item->model);
        // Ten seconds at 62 ticks make 620. That many thinks bring the countdown to 0, which still
        // means absent; one more takes it to -1 and shows the item.
        for (int32_t t = 0; t < 620; ++t) powerup_Think(item);
        EXPECT_FALSE(present());
        powerup_Think(item);
        EXPECT_TRUE(present());
        EXPECT_EQ(model, item->model);
    }
    soldier->hit_points = 50;
    powerup_Touch(item, soldier);
    EXPECT_EQ(0, item->def_index);
}

TEST_F(PowerupTest, WithoutALimitItComesBackEveryTimeAndOnlyTheHostCounts) {
    ASSERT_EQ(0, load({{"kit", {{"hp", "1"}, {"respawn_time", "1"}}, {}}}));
    place("kit");
    for (int32_t take = 0; take < 5; ++take) {
        soldier->hit_points = 50;
        powerup_Touch(item, soldier);
        // This runs 63 thinks: 62 for the one second of waiting and one for the return.
        for (int32_t t = 0; t <= 62; ++t) powerup_Think(item);
        ASSERT_TRUE(present());
    }
    server_SetHost(0);
    soldier->hit_points = 50;
    powerup_Touch(item, soldier);
    for (int32_t t = 0; t <= 62; ++t) powerup_Think(item);
    // Off the host the same 63 thinks leave the countdown at its starting value.
    EXPECT_EQ(62, item->class_state.words[kPupWordCountdown]);
}

TEST_F(PowerupTest, BindingAndTheSaveHook) {
    ASSERT_EQ(0, load({{"kit", {{"hp", "1"}, {"respawn_time", "2"}, {"max_respawns", "5"}}, {}}}));
    place("absent");
    EXPECT_EQ(0, item->def_index);  // names no definition: deleted
    place("kit");
    // Binding already uses up the first appearance, so 4 of the 5 are left.
    EXPECT_EQ(4, item->class_state.words[kPupWordLeft]);
    soldier->hit_points = 50;
    powerup_Touch(item, soldier);
    for (int32_t t = 0; t < 20; ++t) powerup_Think(item);
    // The touch had hidden the model. Putting it back lets the last model check show that the hook
    // itself hides a taken item.
    item->model = item->def->models[0];
    powerup_SaveHook(item, nullptr, 0);
    // Two seconds are 2 * 62 = 124 ticks, and the 20 thinks leave 104, which the hook must not
    // disturb.
    EXPECT_EQ(104, item->class_state.words[kPupWordCountdown]);
    EXPECT_EQ(4, item->class_state.words[kPupWordLeft]);  // counted down when it comes back
    EXPECT_EQ(nullptr, item->model);
    EXPECT_EQ(powerup_FindDef("kit"), powerup_DefOf(item));
}

}  // namespace
