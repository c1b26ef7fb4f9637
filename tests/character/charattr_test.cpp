#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "character/charattr.h"
#include "charattr_writer.h"
#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/util.h"

namespace {

using fixtures::CharAttrSection;

class CharAttrTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The label reader allocates from the engine's heaps; set them up once for the process.
        if (!mem_State.tempHeap.region) mem_InitTemp();
        if (!mem_State.sysHeap.region) mem_InitSys();
        charattr_SetDisabledMask(0);
        for (int32_t code = 0; code < kCharAttrCodes; ++code) charattr_SetEnabled(code, true);
    }
    void TearDown() override { file_SetMemoryFile("charattr.def", nullptr, 0); }

    // Loads the bytes as "charattr.def".
    bool load(const std::string& bytes) {
        image_ = bytes;
        file_SetMemoryFile("charattr.def", image_.data(), static_cast<int32_t>(image_.size()));
        return charattr_Load();
    }
    bool load(const std::vector<uint8_t>& bytes) { return load(std::string(bytes.begin(), bytes.end())); }

    std::string image_;
};

std::vector<CharAttrSection> oneTwoFour() {
    CharAttrSection a{1}, b{2}, d{4};
    a.stealth = 0.5f;
    a.runModifier = 7;
    a.attributes = {"Medic", "AutoLob", "Medc"};
    b.desertCammo = 11;
    b.scopeMute = 2.0f;
    d.attributes = {"AutoScope"};
    return {a, b, d};
}

TEST_F(CharAttrTest, SectionsLoadUntilTheFirstMissingOneInTextAndCompiledForm) {
    for (const bool compiled : {false, true}) {
        SCOPED_TRACE(compiled ? "compiled" : "text");
        const auto sections = oneTwoFour();
        ASSERT_TRUE(compiled ? load(fixtures::charAttrCompiled(sections, 0x1234567))
                             : load(fixtures::charAttrText(sections)));
        EXPECT_EQ(1, charattr_State.table[0].inUse);
        EXPECT_EQ(1, charattr_State.table[0].number);
        EXPECT_EQ(1, charattr_State.table[1].inUse);
        EXPECT_EQ(2, charattr_State.table[1].number);
        EXPECT_EQ(0, charattr_State.table[3].inUse);  // CHARACTER3 is missing: CHARACTER4 is never read
        EXPECT_FLOAT_EQ(0.5f, charattr_State.table[0].stealth);
        EXPECT_FLOAT_EQ(2.0f, charattr_State.table[1].scopeMute);
        EXPECT_EQ(0x18, charattr_State.table[0].mask);  // "Medic, AutoLob, Medc": the misspelt word adds nothing
        EXPECT_TRUE(charattr_HasFlag(1, kAttrMedic));
        EXPECT_FALSE(charattr_HasFlag(4, kAttrAutoScope));
        EXPECT_EQ(11, charattr_GetCammo(2, kAttrDesertCammo));
        int32_t run = 0;
        EXPECT_TRUE(charattr_GetValue(1, kAttrRunModifier, &run));
        EXPECT_EQ(7, run);
    }
}

TEST_F(CharAttrTest, KeysInAnyOrderConvertedToTheirTypes) {
    ASSERT_TRUE(
        load(std::string("[CHARACTER1]\nrun_modifier = 2.75\nATTRIBUTES = waterGIRL\n"
                         "STEALTH = 3\nJUNGLE_CAMMO = -4.5\n")));
    EXPECT_FLOAT_EQ(3.0f, charattr_State.table[0].stealth);  // an integer in a float key
    EXPECT_EQ(2, charattr_State.table[0].runModifier);       // a fraction is cut off
    EXPECT_EQ(-4, charattr_GetCammo(1, kAttrJungleCammo));
    EXPECT_EQ(kAttrWaterGirl, charattr_State.table[0].mask);
    EXPECT_FLOAT_EQ(0.0f, charattr_State.table[0].hpBonus);  // missing keys stay 0
}

TEST_F(CharAttrTest, MissingFileLogsAndLeavesEverySlotUnused) {
    ASSERT_TRUE(load(fixtures::charAttrText(oneTwoFour())));
    file_SetMemoryFile("charattr.def", nullptr, 0);
    EXPECT_FALSE(charattr_LoadFile("no_such_charattr.def"));
    EXPECT_STREQ("Server ERROR! Could not load charattr definitions.", charattr_LastMessage());
    EXPECT_EQ(0, charattr_State.table[0].inUse);
    EXPECT_FALSE(charattr_HasFlag(1, kAttrMedic));
    EXPECT_EQ(0u, charattr_Checksum(1, 0x55));
    // Bytes that are no label file at all fail the same way.
    EXPECT_FALSE(load(std::string("CBIN\xff\xff\xff\xff garbage", 17)));
}

TEST_F(CharAttrTest, CharacterNumbersWrapAtSixteenSlots) {
    ASSERT_TRUE(load(fixtures::charAttrText(oneTwoFour())));
    EXPECT_TRUE(charattr_HasFlag(17, kAttrMedic));   // 17 addresses slot 0
    EXPECT_TRUE(charattr_HasFlag(-15, kAttrMedic));  // so does any number congruent to 1
    EXPECT_EQ(0, charattr_GetCammo(15, kAttrDesertCammo));
    EXPECT_EQ(0, charattr_GetCammo(16, kAttrDesertCammo));
    EXPECT_EQ(0, charattr_GetCammo(2, 13));  // not a camouflage code
}

TEST_F(CharAttrTest, OptionWordSwitchesGroupsOff) {
    ASSERT_TRUE(load(fixtures::charAttrText(oneTwoFour())));
    struct Case {
        uint32_t option;
        uint32_t readBack;
    };
    for (const Case c : {Case{0x303F, 0x303F}, Case{0x2, 0x2}, Case{0xFFFFFFFF, 0x303F}, Case{0xC0, 0}}) {
        charattr_SetDisabledMask(c.option);
        EXPECT_EQ(c.readBack, charattr_GetDisabledMask()) << std::hex << c.option;
    }
    charattr_SetDisabledMask(0x2);
    EXPECT_FALSE(charattr_IsEnabled());
    for (int32_t character = 1; character <= 16; ++character)
        for (int32_t bit = 1; bit <= 0x20; bit <<= 1) EXPECT_FALSE(charattr_HasFlag(character, bit));
    EXPECT_EQ(11, charattr_GetCammo(2, kAttrDesertCammo));  // camouflage ignores the switches

    charattr_SetDisabledMask(0x1);
    int32_t run = 99;
    EXPECT_FALSE(charattr_GetValue(1, kAttrRunModifier, &run));
    EXPECT_EQ(99, run);
    charattr_SetEnabled(kAttrRunModifier, true);
    EXPECT_TRUE(charattr_GetValue(1, kAttrRunModifier, &run));
    EXPECT_EQ(0u, charattr_GetDisabledMask());
}

TEST_F(CharAttrTest, SetValueStoresByCodeAndRefusesTheRest) {
    ASSERT_TRUE(load(fixtures::charAttrText(oneTwoFour())));
    EXPECT_TRUE(charattr_SetValue(1, kAttrMask, 12.0f));
    EXPECT_EQ(12, charattr_State.table[0].mask);
    EXPECT_TRUE(charattr_SetValue(1, kAttrRecoilMute, 0.75f));
    EXPECT_FLOAT_EQ(0.75f, charattr_State.table[0].recoilMute);
    EXPECT_FALSE(charattr_SetValue(1, 1, 1.0f));                 // no code 1
    EXPECT_FALSE(charattr_SetValue(1, kAttrRunModifier, 1.0f));  // integer codes are read-only
    EXPECT_FALSE(charattr_SetValue(3, kAttrRecoilMute, 1.0f));   // unused slot
    charattr_SetEnabled(kAttrXhairMute, false);
    EXPECT_FALSE(charattr_SetValue(1, kAttrXhairMute, 1.0f));  // switched off
    EXPECT_TRUE(charattr_SetValue(1, kAttrMask, 1e20f));       // out of range: no mask
    EXPECT_EQ(0, charattr_State.table[0].mask);
}

TEST_F(CharAttrTest, ChecksumCoversThePackedRecordXorTheChallenge) {
    ASSERT_TRUE(load(fixtures::charAttrText(oneTwoFour())));
    uint8_t packed[kCharAttrRecordSize] = {};
    put_i32le(packed + 0, 1);
    packed[4] = 1;
    put_f32le(packed + 8, 0.5f);
    put_i32le(packed + 40, 0x18);
    put_i32le(packed + 56, 7);
    const uint32_t crc = util_Crc32(packed, kCharAttrRecordSize);
    EXPECT_EQ(crc ^ 0xA5A5A5A5u, charattr_Checksum(1, 0xA5A5A5A5u));
    EXPECT_EQ(crc ^ 0xA5A5A5A5u, charattr_Checksum(0x101, 0xA5A5A5A5u));  // only the low byte is compared
    EXPECT_EQ(0u, charattr_Checksum(17, 0xA5A5A5A5u));                    // slot 0 holds number 1, not 17
    EXPECT_EQ(0u, charattr_Checksum(3, 7));                               // unused slot
    charattr_State.table[1].scopeMute = 2.5f;                             // any field change shows
    EXPECT_NE(charattr_Checksum(2, 0), 0u);
    const uint32_t before = charattr_Checksum(2, 0);
    charattr_State.table[1].scopeMute = 2.0f;
    EXPECT_NE(before, charattr_Checksum(2, 0));
}

// The sample's three single-play characters and the classes a networked game gives its players
// (up to 12), each with the person a joining player is made of.
TEST_F(CharAttrTest, SampleFileGivesThreeCharactersAndTheNetworkedClasses) {
    std::vector<fixtures::PffWriterEntry> entries;
    fixtures::sample_AddCharAttr(entries);
    ASSERT_EQ(1u, entries.size());
    ASSERT_TRUE(load(entries[0].data));
    EXPECT_EQ(1, charattr_State.table[2].inUse);
    EXPECT_TRUE(charattr_HasFlag(2, kAttrMedic));
    EXPECT_FALSE(charattr_HasFlag(5, kAttrMedic));
    EXPECT_EQ(11, charattr_GetCammo(3, kAttrArcticCammo));
    // Classes 4 to 12 (the networked game's 5 to 12) wear the same item and have no abilities.
    EXPECT_EQ(1, charattr_State.table[11].inUse);
    EXPECT_EQ(0, charattr_State.table[12].inUse);
    EXPECT_EQ(11, charattr_GetCammo(7, kAttrJungleCammo));
    EXPECT_FALSE(charattr_HasFlag(7, kAttrMedic));
    EXPECT_EQ(11, charattr_GetCammo(12, kAttrDesertCammo));
}

}  // namespace
