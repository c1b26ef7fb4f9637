// Every ammunition and weapon loaded from the sample definitions and from the full and hostile
// fixtures folded into one pinned value (check values, names, effects, actions, texts, the lines
// logged): a faster reader must load the same definitions bit for bit. And the one reading of whole
// numbers the ammunition, weapon and powerup loaders share, with the line each logs for bad text.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "ammodef_writer.h"
#include "engine/startup.h"
#include "fold.h"
#include "powerup_writer.h"
#include "scratch.h"
#include "textbank_writer.h"
#include "weapondef_writer.h"
#include "weapons/ammodef.h"
#include "weapons/powerup.h"
#include "weapons/weapondef.h"
#include "world/action.h"
#include "world/itemdef.h"

namespace {

// Loads definition files through the real loaders and checks the outcome in two ways. The digest
// test writes both files into a scratch directory, loads them into the global tables and folds
// what the tables hold into one 64-bit value compared with a pinned one. The second test puts one
// text at a time into a key of each of three loaders and compares the number read and the line
// logged. The tables are global, so they are emptied before each load, and the folding must happen
// before they are freed.
uint64_t foldLoaded() {
    testutil::Fold f;
    f.value(ammodef_Count());
    for (int32_t i = 0; i < ammodef_Count(); ++i) {
        const AmmoDef* a = ammodef_Get(i);
        f.value(ammodef_GetChecksum(i));
        f.value(a->effectCount);
        // The array may be null while the count is not, so both are tested; the count itself has
        // already been folded.
        for (int32_t e = 0; e < a->effectCount && a->effects; ++e)
            f.value(a->effects[e].tag), f.value(a->effects[e].particle),
                f.value<uint8_t>(a->effects[e].sound != nullptr);
    }
    // The whole table is walked, empty places included, and a presence byte is folded for each, so
    // a definition that moves to another index changes the value.
    for (int32_t i = 0; i < kWeaponDefMax; ++i) {
        const WeaponDef* d = wpn_GetDef(i);
        f.value<uint8_t>(d != nullptr);
        if (!d) continue;
        f.value(wpn_GetDefChecksum(i));
        f.text(d->name), f.text(d->launchPointName), f.text(d->fireLoopSoundName), f.text(d->trailOffSoundName);
        f.text(d->headSoundName), f.text(d->loadoutMenuIcon), f.text(d->loadoutMenuText), f.text(d->attachText);
        for (const ActionDef* a : d->actions) {
            f.text(a ? a->name : nullptr);
            if (!a) continue;
            // A function's address can differ from build to build, so its position in the action
            // table is folded instead; -1 stands for a function the table does not hold.
            int32_t fn = -1;
            for (int32_t k = 0; k < kActionFuncCount; ++k)
                if (action_Funcs()[size_t(k)].fn == a->fn) fn = k;
            f.value(fn), f.value(a->params), f.value(a->animId), f.value(a->startDelay), f.value(a->endDelay);
            f.text(a->animName), f.text(a->particlePoint);
        }
        // Addresses of models and materials vary between runs, so only whether each pointer is set
        // goes into the value.
        for (const void* p :
             {static_cast<const void*>(d->viewModel), static_cast<const void*>(d->worldModel),
              static_cast<const void*>(d->handsModel), static_cast<const void*>(d->crosshair.material),
              static_cast<const void*>(d->hudIcon.material), static_cast<const void*>(d->clipPicture.material),
              static_cast<const void*>(d->roundsPicture.material)})
            f.value<uint8_t>(p != nullptr);
    }
    // The lines both loaders logged, in order.
    for (int32_t i = 0; i < ammodef_MessageCount(); ++i) f.text(ammodef_Message(i));
    for (int32_t i = 0; i < wpn_MessageCount(); ++i) f.text(wpn_Message(i));
    return f.h;
}

// Starts from empty tables so that the result depends on the two files alone, folds while the
// definitions are still loaded, then frees them for the next caller. The writes are checked with
// EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
uint64_t loadAndFold(const std::vector<fixtures::AmmoDefBlock>& ammo,
                     const std::vector<fixtures::WeaponDefBlock>& weapons) {
    ammodef_FreeAll();
    itemdef_FreeAll();
    action_ClearAll();
    wpn_ResetRun();
    wpn_InitTable();
    EXPECT_TRUE(fixtures::writeBytes("ammo.def", fixtures::ammoDefFile(ammo, true)));
    EXPECT_TRUE(
        fixtures::writeBytes("weapon.def", fixtures::weaponDefFile(fixtures::sampleMaxCarry(), weapons, false)));
    ammodef_LoadAll("ammo.def");
    wpn_LoadDefs("weapon.def");
    const uint64_t h = foldLoaded();
    ammodef_FreeAll();
    itemdef_FreeAll();
    action_ClearAll();
    return h;
}

// Each of the three pins covers the logged lines as well as the loaded values, so rewording a
// message moves a pin just as a changed number does.
TEST(WeaponDigest, LoadedDefinitionsStayTheSame) {
    testutil::ScratchDir dir;
    main_State.looseFirst = 0;
    // Moved when the sample rifle round's damage to a person from an AI's round became 15 (was 45).
    EXPECT_EQ(loadAndFold(fixtures::sampleAmmoDefs(), fixtures::sampleWeaponDefs()), 0x8739dac6656404a9ull);

    // Numbers in every form a file may hold, in integer and real keys of both files.
    std::vector<fixtures::AmmoDefBlock> ammo = {fixtures::fullAmmoDef("base")};
    std::vector<fixtures::WeaponDefBlock> weapons;
    // Besides plain numbers these are fractions, trailing letters, an empty text, a lone sign,
    // hexadecimal, values just past both 32-bit limits, an exponent, a leading space and leading
    // zeros.
    const char* numbers[] = {"12",   "-7",         "+5",          "2.5",         "12x", "",   "-",  "abc",
                             "0x1F", "2147483648", "-2147483649", "99999999999", "1e3", " 8", "007"};
    int k = 0;
    for (const char* n : numbers) {
        // The counter moves on here, so the rank written below is one more than the number in the
        // name: "12" becomes N0 with rank 1, and "007" becomes N14 with rank 15.
        const std::string name = "N" + std::to_string(k++);
        ammo.push_back(
            {name,
             {{"velocity", n}, {"kz_damage", n}, {"spread_count", n}, {"recoil", n}, {"max_age", n}, {"tracerRate", n}},
             {}});
        fixtures::WeaponDefBlock b = fixtures::sampleWeaponDefs()[0];
        b.name = "WPN_" + name;
        b.keys.push_back({"clipsize", n});
        b.keys.push_back({"startrounds", n});
        b.keys.push_back({"targetyawrange", n});
        b.keys.push_back({"category", n});
        // Several texts read as the same category, "-" and "abc" both as 0, so a rank of its own
        // keeps each weapon's pair of category and rank distinct.
        b.keys.push_back({"rank", std::to_string(k)});
        weapons.push_back(b);
    }
    EXPECT_EQ(loadAndFold(ammo, weapons), 0xd115c72227c8e913ull);

    // Keys and tags in any case, unknown and overlong words, keys missing their values.
    auto recase = [](std::string text, bool upper) {
        // With upper set every letter is raised; otherwise letters at even positions are lowered
        // and those at odd positions raised, so "clipsize" becomes "cLiPsIzE". The casts to
        // unsigned char matter because the library calls are undefined for negative values.
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>(upper || i % 2 ? std::toupper(static_cast<unsigned char>(text[i]))
                                                       : std::tolower(static_cast<unsigned char>(text[i])));
        return text;
    };
    ammo = {fixtures::fullAmmoDef("base")};
    weapons.clear();
    for (bool upper : {true, false}) {
        fixtures::AmmoDefBlock a = fixtures::fullAmmoDef(upper ? "UP" : "Mixed");
        // The binding is a reference, so the keys change inside the block itself; values keep
        // their case.
        for (auto& [key, value] : a.keys) key = recase(key, upper);
        // A known key with one letter more: a reader that compared only the beginning of a word
        // would take it for velocity.
        a.keys.push_back({"velocityx", "3"});
        a.keys.push_back({std::string(40, 'k'), "1"});
        a.keys.push_back({recase("kz_damage", upper), ""});
        a.keys.push_back({recase("light_impact", upper), "1 2"});
        // A good tag follows the unknown one, so the folded effects also show whether reading goes
        // on past a tag that is not recognised.
        a.effects = {{recase("dirt", upper), "none", "none"},
                     {"null", "none", "none"},
                     {"bogus", "none", "none"},
                     {recase("flesh", upper), "none", "none"}};
        ammo.push_back(a);
        fixtures::WeaponDefBlock w = fixtures::sampleWeaponDefs()[1];
        w.name = upper ? "WPN_UP" : "WPN_Mixed";
        for (auto& [key, value] : w.keys) key = recase(key, upper);
        w.keys.push_back({"categoryx", "3"});
        w.keys.push_back({std::string(40, 'k'), "1"});
        w.keys.push_back({recase("clipsize", upper), ""});
        w.keys.push_back({recase("pos", upper), "1 2"});
        weapons.push_back(w);
    }
    EXPECT_EQ(loadAndFold(ammo, weapons), 0x762fed7c1fc4364bull);
}

TEST(DefinitionNumbers, BadTextIsLoggedAndReadAsTheLibraryConversionReadsIt) {
    testutil::ScratchDir dir;
    main_State.looseFirst = 0;
    // Reading takes the leading decimal digits and stops at the first other character: "2.5" gives
    // 2 and "0x1F" gives 0. Leftover text after digits is "not a whole number", no digits at all
    // is "not a number", and a value too large is held at the 32-bit limit.
    const struct {
        const char* text;
        int32_t value;
        const char* problem;  // null: read without a line
    } cases[] = {
        {"12", 12, nullptr},
        {"+5", 5, nullptr},
        {"-7", -7, nullptr},
        {"12x", 12, "not a whole number"},
        {"2.5", 2, "not a whole number"},
        {"0x1F", 0, "not a whole number"},
        {"-", 0, "not a number"},
        {"abc", 0, "not a number"},
        {"99999999999", INT32_MAX, "number out of range"},
        {"-99999999999", INT32_MIN, "number out of range"},
    };
    // Looks for the exact line anywhere in the log, since a loader may also log lines about other
    // things.
    auto has = [](int32_t count, const char* (*message)(int32_t), const std::string& line) {
        for (int32_t i = 0; i < count; ++i)
            if (line == message(i)) return true;
        return false;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Builds the shared tail of the line, for example " with param 12x: not a whole number".
        // Each loader puts its own place in front: ammunition and powerups give the file name with
        // (3), weapons the weapon's name and the key.
        const std::string param = std::string(" with param ") + c.text + ": " + (c.problem ? c.problem : "");

        ammodef_FreeAll();
        ASSERT_TRUE(
            fixtures::writeBytes("ammo.def", fixtures::ammoDefFile({{"base", {{"velocity", c.text}}, {}}}, false)));
        ammodef_LoadAll("ammo.def");
        // ASSERT stops the test here, because the next line reads through the pointer for
        // definition 0.
        ASSERT_EQ(1, ammodef_Count());
        EXPECT_EQ(c.value, ammodef_Get(0)->velocity);
        EXPECT_EQ(c.problem != nullptr,
                  has(ammodef_MessageCount(), ammodef_Message, "ammo.def(3): base at velocity" + param));

        fixtures::WeaponDefBlock b = fixtures::sampleWeaponDefs()[0];
        // Appended last, so this text is read after all the keys the sample weapon brings with it.
        b.keys.push_back({"clipsize", c.text});
        itemdef_FreeAll();
        action_ClearAll();
        wpn_ResetRun();
        wpn_InitTable();
        ASSERT_TRUE(fixtures::writeBytes("weapon.def", fixtures::weaponDefFile({}, {b}, false)));
        wpn_LoadDefs("weapon.def");
        // Found by name, so the test does not depend on the place the sample's category and rank
        // give it in the table.
        const WeaponDef* d = wpn_FindDefByName(b.name.c_str());
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(c.value, d->clipSize);
        EXPECT_EQ(c.problem != nullptr,
                  has(wpn_MessageCount(), wpn_Message, "weapon.def: " + b.name + " in item clipsize" + param));

        powerup_FreeDefs();
        ASSERT_TRUE(
            fixtures::writeBytes("powerup.def", fixtures::powerupDefFile({{"kit", {{"hp", c.text}}, {}}}, false)));
        // This loader reports success with 0, unlike the file writer, which returns true.
        ASSERT_EQ(0, powerup_AllocDefs("powerup.def"));
        ASSERT_EQ(1, powerup_DefCount());
        EXPECT_EQ(c.value, powerup_GetDef(0)->hp);
        EXPECT_EQ(c.problem != nullptr,
                  has(powerup_MessageCount(), powerup_Message, "powerup.def(3): kit at hp" + param));
    }
    ammodef_FreeAll();
    itemdef_FreeAll();
    action_ClearAll();
    powerup_FreeDefs();
}

}  // namespace
