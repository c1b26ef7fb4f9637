// Ammunition definitions: the reader's conversions, defaults, limits and failure lines, the effects
// tables, impact choice and the machine-independent check value.
#include "weapons/ammodef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ammodef_writer.h"
#include "engine/sndtrig.h"
#include "engine/startup.h"
#include "engine/wsnd.h"
#include "scratch.h"
#include "sndtrig_writer.h"
#include "textbank_writer.h"
#include "wav_writer.h"

namespace {

using fixtures::AmmoDefBlock;

// The definitions are global, so they are freed both before and after a test; one that failed
// midway leaves nothing for the next.
struct AmmoDefTest : ::testing::Test {
    testutil::ScratchDir dir;
    void SetUp() override {
        ammodef_FreeAll();
        main_Reset();
    }
    void TearDown() override { ammodef_FreeAll(); }

    // Writes the blocks as ammo.def and reads them back, returning the reader's own result. The
    // first block becomes definition 0, which supplies defaults to the later ones.
    int32_t load(const std::vector<AmmoDefBlock>& blocks, bool scrambled = false) {
        EXPECT_TRUE(fixtures::writeBytes("ammo.def", fixtures::ammoDefFile(blocks, scrambled)));
        return ammodef_LoadAll("ammo.def");
    }
    // For input that the block writer would not produce, such as bad tokens or a missing `end`.
    int32_t loadText(const std::string& text) {
        EXPECT_TRUE(testutil::writeFile("ammo.def", text));
        return ammodef_LoadAll("ammo.def");
    }
    // The log lines in the order they were written, so a test can compare the whole log at once.
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < ammodef_MessageCount(); ++i) out.push_back(ammodef_Message(i));
        return out;
    }
};

// M16 and M4 give no velocity, age or mass and take them from definition 0. A value missing there
// too falls back to a built-in one, such as drag 1.0 (65536) or recoil 24.
TEST_F(AmmoDefTest, ConversionsAndDefaultsOfTheWorkedExample) {
    load({{"base", {{"velocity", "900"}, {"max_age", "2.0"}, {"bullet_mass", "0.01"}}, {}},
          {"M16", {{"kz_pieslice", "90"}, {"light_impact", "2.0 255 128 0 0"}}, {}},
          {"M4",
           {{"kz_pieslice", "91"},
            {"turnrate_maxpit", "30"},
            {"boresight_maxang", "1.5"},
            {"heat_det_range", "300.7"},
            {"climb_time", "0.5"}},
           {}}},
         true);
    ASSERT_EQ(3, ammodef_Count());
    const AmmoDef& m16 = *ammodef_Get(1);
    EXPECT_EQ(900, m16.velocity);
    // Times are counted at 62 steps a second: 2.0 becomes 124, and M4's climb time of 0.5 becomes
    // 31.
    EXPECT_EQ(124, m16.maxAge);
    // 0.01 x 65536 = 655.36, cut to 655.
    EXPECT_EQ(655, m16.mass);
    EXPECT_EQ(65536, m16.drag);
    // Half the slice in whole degrees, times 11930464, which is one degree when a full turn is
    // 2^32: 45 x 11930464 = 536870880. M4's 91 is halved to 45 as well, so both get the same
    // value.
    EXPECT_EQ(536870880, m16.killZoneHalfSlice);
    EXPECT_EQ(131072, m16.impactLightRadius);
    EXPECT_EQ(0xFF8000u, m16.impactLightColour);
    // The light line ends in 0, yet the duration comes out as 10.
    EXPECT_EQ(10, m16.impactLightDuration);
    EXPECT_EQ(24, m16.recoil);
    EXPECT_EQ(-1, m16.maxPitchTurnRate);
    const AmmoDef& m4 = *ammodef_Get(2);
    EXPECT_EQ(536870880, m4.killZoneHalfSlice);
    // 192426.84375 is 11930464 / 62, which turns degrees per second into angle units per step.
    EXPECT_EQ(static_cast<int32_t>(30.0f * 192426.84375f), m4.maxPitchTurnRate);
    EXPECT_EQ(static_cast<int32_t>(1.5f * 11930464.0f), m4.boresightMaxAngle);
    EXPECT_EQ(300, m4.heatDetectRange);
    EXPECT_EQ(31, m4.climbTime);
    // Without a slice the half angle is the largest int32, about 180 degrees to either side, so
    // the zone is a full circle.
    EXPECT_EQ(0x7FFFFFFF, ammodef_Get(0)->killZoneHalfSlice);
    // Names match without regard to case. An unknown name gives 0, which is also the index of
    // definition 0, so the result alone cannot tell the two apart.
    EXPECT_EQ(1, ammodef_FindByName("m16"));
    EXPECT_EQ(0, ammodef_FindByName("nothing"));
    // An index past the end or below 0 gives definition 0 instead of null.
    EXPECT_EQ(ammodef_Get(0), ammodef_Get(99));
    EXPECT_EQ(ammodef_Get(0), ammodef_Get(-1));
}

// Definition 0 has nothing to inherit from, so the fields its block leaves out stay at -1, the
// mark for unset; 0.5 x 65536 = 32768 is stored as usual.
TEST_F(AmmoDefTest, DefinitionZeroAloneKeepsMinusOne) {
    load({{"base", {{"drag", "0.5"}}, {}}});
    const AmmoDef& d = *ammodef_Get(0);
    EXPECT_EQ(-1, d.velocity);
    EXPECT_EQ(-1, d.maxAge);
    EXPECT_EQ(-1, d.mass);
    EXPECT_EQ(32768, d.drag);
}

// Out-of-range values saturate instead of wrapping.
TEST_F(AmmoDefTest, ValuesBeyondTheirFieldsSaturate) {
    struct Case {
        const char* key;
        const char* value;
        // 64 bits wide, as are the field readers, so the comparison itself cannot wrap or cut a
        // value.
        int64_t expected;
        int64_t (*field)(const AmmoDef&);
    };
    // The slice shows the edge: 361 halves to 180, and 180 x 11930464 = 2147483520 still fits an
    // int32; 362 halves to 181 and would pass the limit, so it becomes 0x7FFFFFFF. NaN has no
    // nearest limit and reads as 0.
    const Case cases[] = {
        {"kz_pieslice", "361", 180LL * 11930464, [](const AmmoDef& d) -> int64_t { return d.killZoneHalfSlice; }},
        {"kz_pieslice", "362", 0x7FFFFFFF, [](const AmmoDef& d) -> int64_t { return d.killZoneHalfSlice; }},
        {"kz_pieslice", "100000", 0x7FFFFFFF, [](const AmmoDef& d) -> int64_t { return d.killZoneHalfSlice; }},
        {"drag", "1e30", INT32_MAX, [](const AmmoDef& d) -> int64_t { return d.drag; }},
        {"error", "-1e30", INT32_MIN, [](const AmmoDef& d) -> int64_t { return d.error; }},
        {"max_age", "nan", 0, [](const AmmoDef& d) -> int64_t { return d.maxAge; }},
        {"kz_damage", "99999", 32767, [](const AmmoDef& d) -> int64_t { return d.killZoneDamage; }},
        {"recoil", "300", 255, [](const AmmoDef& d) -> int64_t { return d.recoil; }},
        {"velocity", "99999999999", INT32_MAX, [](const AmmoDef& d) -> int64_t { return d.velocity; }},
        {"climb_angle", "1e12", INT32_MAX, [](const AmmoDef& d) -> int64_t { return d.climbAngle; }},
    };
    for (const Case& c : cases) {
        // Frees the previous case's definitions so that this one is again loaded as definition 0.
        ammodef_FreeAll();
        load({{"base", {{c.key, c.value}}, {}}});
        EXPECT_EQ(c.expected, c.field(*ammodef_Get(0))) << c.key << " " << c.value;
    }
}

TEST_F(AmmoDefTest, FailureLinesNameFileLineAndWords) {
    loadText(
        "ammo M16\r\n"
        "flag bogus\r\n"
        "flag NoMItems\r\n"
        "kztype rounds_kz_null\r\n"
        "wobble 3\r\n"
        "velocity\r\n"
        "debug\r\n"
        "light_impact 2.0 255\r\n"
        "effects_table\r\n"
        "null none none 0\r\n"
        "dirt none none\r\n"
        "dirt none none 0\r\n"
        "dirt none none 0\r\n"
        "end\r\n"
        "end\r\n");
    const std::vector<std::string> expected = {
        "ammo.def(2): M16 at flag with param bogus: unrecognized flag",
        "ammo.def(4): M16 at kztype with param rounds_kz_null: bad kill zone type",
        "ammo.def(5): M16 at wobble: unrecognized token",
        "ammo.def(6): M16 at velocity: missing value",
        "ammo.def(7): M16 at debug: unrecognized token",
        "ammo.def(8): M16 at light_impact: missing value",
        "ammo.def(10): effects_table at null: unknown effect tag",
        "ammo.def(11): effects_table: wrong number of columns",
        "ammo.def(13): effects_table at dirt: redefining the effect",
        "ammo.def(14): M16: fx table loaded",
        "ammo.def(15): M16: loaded",
    };
    EXPECT_EQ(expected, messages());
    const AmmoDef& d = *ammodef_Get(0);
    EXPECT_EQ(kAmmoNoMItems, d.flags);
    // The refused kill zone type leaves the field at 0.
    EXPECT_EQ(0, d.killZoneType);
    EXPECT_EQ(kAmmoSurfaceTags, d.effectCount);  // definition 0's list is the default table
    EXPECT_EQ(kTagDirt, ammodef_FindImpactEffect(&d, kTagDirt)->tag);
    // A tag that definition 0 does not list gives an entry with tag 0, not a null pointer.
    EXPECT_EQ(0, ammodef_FindImpactEffect(&d, kTagWater)->tag);
}

TEST_F(AmmoDefTest, SecondAmmoBeforeEndStopsTheRead) {
    // The count is 3 because slots are set aside for all three `ammo` lines, though reading stops
    // at the second. Definition 1 therefore exists with an empty name, and the log names the
    // definition left open.
    EXPECT_EQ(1, loadText("ammo first\r\nvelocity 5\r\nammo second\r\nend\r\nammo third\r\nend\r\n"));
    EXPECT_EQ(3, ammodef_Count());
    EXPECT_STREQ("first", ammodef_Get(0)->name);
    EXPECT_STREQ("", ammodef_Get(1)->name);
    EXPECT_EQ(std::vector<std::string>{"ammo.def(3): first at end: definition missing end"}, messages());
}

TEST_F(AmmoDefTest, OpenDefinitionAtTheEndIsLoggedNotCompleted) {
    // The last argument leaves out the closing `end`. Defaults are filled in when a definition is
    // completed, so the open one keeps velocity -1 and does not take 700.
    load({{"base", {{"velocity", "700"}}, {}}, {"open", {}, {}, false}});
    EXPECT_EQ(-1, ammodef_Get(1)->velocity);
    EXPECT_EQ(std::vector<std::string>{"ammo.def(6): open at end: definition missing end"}, messages());
}

TEST_F(AmmoDefTest, TableHoldsAtMost256AndNamesAreCut) {
    std::vector<AmmoDefBlock> blocks;
    // 257 definitions are one more than fits, and names of over 40 characters are longer than the
    // field.
    for (int i = 0; i < 257; ++i) blocks.push_back({"a" + std::to_string(i) + std::string(40, 'x'), {}, {}});
    load(blocks);
    EXPECT_EQ(256, ammodef_Count());
    const std::vector<std::string> m = messages();
    ASSERT_EQ(3u, m.size());
    EXPECT_EQ("ammodef: Attempted to allocate too many AMMODEFS", m[0]);
    EXPECT_EQ("Used up ammo def slots", m[1]);
    EXPECT_EQ("ammo.def(514): ammo at a256" + std::string(40, 'x') + ": no more space, increase alloc", m[2]);
    // 31 characters are kept of the stored name.
    EXPECT_EQ(31u, std::string(ammodef_Get(255)->name).size());
}

TEST_F(AmmoDefTest, EffectsTablesAndImpactChoice) {
    load({{"base", {}, {{"dirt", "none", "none"}, {"obj", "none", "none"}, {"water", "none", "none"}}},
          {"shell", {}, {{"water", "none", "none"}, {"move", "none", "none"}}}});
    const AmmoDef* shell = ammodef_Get(1);
    // Two rows were given, but the list has three entries: one with tag 0 comes first, then the
    // rows sorted by tag, whatever their order in the file.
    ASSERT_EQ(3, shell->effectCount);
    EXPECT_EQ(0, shell->effects[0].tag);
    EXPECT_EQ(kTagMove, shell->effects[1].tag);  // ascending tag order
    EXPECT_EQ(kTagWater, shell->effects[2].tag);
    EXPECT_EQ(&shell->effects[2], ammodef_FindImpactEffect(shell, kTagWater));
    // An unlisted tag plays the default table's entry; a tag out of range plays "obj".
    const AmmoEffect* dirt = ammodef_FindImpactEffect(shell, kTagDirt);
    EXPECT_EQ(kTagDirt, dirt->tag);
    // The same pointer, so the default table's own entry is handed out and not a copy.
    EXPECT_EQ(ammodef_FindImpactEffect(ammodef_Get(0), kTagDirt), dirt);
    ImpactInfo impact{};
    impact.flags = kImpactSound | kImpactVisual;
    // Two tags above the range and two below. The last is INT32_MIN, written as a subtraction
    // because 2147483648 does not fit an int.
    for (int32_t tag : {40, 24, -1, -2147483647 - 1}) {
        EXPECT_EQ(kTagObj, ammodef_PlayImpact(shell, tag, &impact)) << tag;
        EXPECT_EQ(kTagObj, ammodef_FindImpactEffect(shell, tag)->tag) << tag;
    }
    EXPECT_EQ(nullptr, ammodef_GetDirtSound(1));
    EXPECT_EQ(nullptr, ammodef_GetDirtSound(7));
}

TEST_F(AmmoDefTest, ZipRadiusComesFromTheSoundSetRangeAtMost50) {
    const fixtures::Bytes wav = fixtures::wavPcm16(std::vector<int16_t>(64, 100), 1, 22050);
    testutil::writeFile("s.wav", wav.data(), wav.size());
    fixtures::SndTrigBankSpec a;
    a.sounds = {{"S", 1, "s.wav", {}}};
    fixtures::SndTrigLayerSpec layer;
    layer.members = {{0, 0x10000, 0, 255, 255}};
    a.sets = {{"ZIPFAR", 0x10000, 0, 80, 0, {layer}},
              {"ZIPNEAR", 0x10000, 0, 20, 0, {layer}},
              {"THUD", 0x10000, 0, 20, 0, {layer}}};
    const fixtures::Bytes bank = fixtures::sndtrigBank(a);
    testutil::writeFile("A.LWF", bank.data(), bank.size());
    // The banks are set up before the definitions are read, because the zip radius is taken from
    // the range of a sound set in them.
    wsnd_InitBanks("A.LWF", "NONE.LWF");
    load({{"base", {}, {{"dirt", "none", "THUD"}}},
          {"far", {}, {{"zip", "none", "ZIPFAR"}}},
          {"near", {}, {{"zip", "none", "ZIPNEAR"}, {"dirt", "none", "none"}}}});
    // ZIPFAR reaches 80 and is cut to 50, while ZIPNEAR's 20 is kept; both are stored in 16.16.
    EXPECT_EQ(50 << 16, ammodef_Get(1)->zipRadius);
    EXPECT_EQ(20 << 16, ammodef_Get(2)->zipRadius);
    EXPECT_EQ(sndtrig_FindSet("THUD", wsnd_BankA()), ammodef_GetDirtSound(1));  // from the default table
    EXPECT_EQ(nullptr, ammodef_GetDirtSound(2));                                // its own, silent entry
    ammodef_BindSounds();
    // The fixture frees the definitions but not the sound bank, so the test does that itself.
    sndtrig_Free(wsnd_BankA());
}

// The check value covers the fields, not where the records or their lists live.
TEST_F(AmmoDefTest, ChecksumIsTheSameForTheSameFileAndChangesWithAField) {
    load({fixtures::fullAmmoDef("base"), fixtures::fullAmmoDef("second")});
    const uint32_t first = ammodef_GetChecksum(1);
    ammodef_FreeAll();
    // The extra block moves "second" from index 1 to 2, so its record lies elsewhere with the same
    // contents; the check value must not change.
    load({fixtures::fullAmmoDef("base"), {"pad", {}, {}}, fixtures::fullAmmoDef("second")});
    EXPECT_EQ(first, ammodef_GetChecksum(2));
    ammodef_Get(2)->recoil = 13;
    EXPECT_NE(first, ammodef_GetChecksum(2));
}

}  // namespace
