/*
 * Checks text banks from file image to lookup: a writer helper builds the image in memory, some
 * tests patch or cut its bytes, and the fixture saves it to a scratch folder and loads it back
 * through the engine. Lookups then go either straight to a loaded bank or through the bank
 * pointers in the shared text_State, which a test sets by hand. A loaded bank belongs to the test,
 * which releases it with mem_Free. Template filling needs no bank and is tested on its own.
 */
#include "engine/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bytes.h"
#include "engine/mem.h"
#include "scratch.h"
#include "textbank_writer.h"

namespace {

using fixtures::TextBankSection;

// Two section names differ only in case, so a search that ignores case has two candidates and
// their order decides. Entries are numbered across all sections: START 0, QUIT 1, HELLO 2, HIDDEN
// 3.
const std::vector<TextBankSection> kSections = {
    {"Menu", {{"START", "Start Game"}, {"QUIT", "Quit"}}},
    {"Misc", {{"HELLO", "Hello $A and $B"}}},
    {"menu", {{"HIDDEN", "second section of the same name"}}},
};

// Loads a bank written from the sections (or from raw bytes) in a scratch folder.
struct BankFixture : ::testing::Test {
    testutil::ScratchDir dir;
    // Each call overwrites the same bank.bin, so one test can load many images in turn. The result
    // is null for a refused image; otherwise the caller frees it.
    TextBank* load(const std::vector<uint8_t>& bytes) {
        fixtures::writeBytes("bank.bin", bytes);
        return text_LoadBank("bank.bin", 4096);
    }
};

TEST_F(BankFixture, HeaderAndEntryLayout) {
    const std::vector<uint8_t> image = fixtures::buildTextBank({{"S", {{"K", "T"}}}});
    // 16-byte header, one 16-byte entry, "T\0", then the section table at offset 34.
    ASSERT_GE(image.size(), 34u + 4 + 8);
    EXPECT_EQ(1u, get_u32le(image.data() + 12));
    EXPECT_EQ(34u, get_u32le(image.data() + 4));
    // Text offsets count from the end of the entry table, not from the start of the file: the
    // entry holds 0 and its text sits at byte 32.
    EXPECT_EQ(0u, get_u32le(image.data() + 16));
    EXPECT_EQ('T', image[32]);
    EXPECT_EQ(1u, get_u32le(image.data() + 34));
}

TEST_F(BankFixture, FindsKeysInAnyCaseInTheFirstSectionOfAName) {
    TextBank* bank = load(fixtures::buildTextBank(kSections));
    ASSERT_NE(nullptr, bank);
    EXPECT_EQ(4u, text_GetCount(bank));
    // The allocator's header lies directly in front of the bank, so stepping back by
    // kMemHeaderSize reaches the block's name and the id given to text_LoadBank.
    const MemBlock* block = reinterpret_cast<const MemBlock*>(reinterpret_cast<const uint8_t*>(bank) - kMemHeaderSize);
    EXPECT_STREQ("TEXTMGR Resource", block->name);
    EXPECT_EQ(4096, block->id);
    const struct {
        const char* section;
        const char* key;
        const char* expect;  // null: not found
    } cases[] = {
        {"Menu", "START", "Start Game"}, {"MENU", "quit", "Quit"},  {"misc", "Hello", "Hello $A and $B"},
        {"Menu", "HIDDEN", nullptr},     {"Menu", "NONE", nullptr}, {"Other", "START", nullptr},
    };
    for (const auto& c : cases) {
        const TextEntry* e = text_Find(bank, c.section, c.key);
        if (c.expect) {
            ASSERT_NE(nullptr, e) << c.section << "/" << c.key;
            EXPECT_STREQ(c.expect, e->text);
        } else {
            EXPECT_EQ(nullptr, e) << c.section << "/" << c.key;
        }
    }
    // An index still reaches HIDDEN, which a search under Menu does not find.
    EXPECT_STREQ("HIDDEN", text_GetKeyName(bank, 3));
    EXPECT_STREQ("Quit", text_GetEntry(bank, 1)->text);
    EXPECT_EQ(nullptr, text_GetEntry(bank, 4));
    EXPECT_EQ(nullptr, text_GetKeyName(bank, 4));
    EXPECT_EQ(nullptr, text_GetEntry(nullptr, 0));
    EXPECT_EQ(0u, text_GetCount(nullptr));
    mem_Free(bank);
}

TEST_F(BankFixture, KeysBeyondTheStringCountFindNothing) {
    std::vector<uint8_t> image = fixtures::buildTextBank({{"S", {{"A", "a"}, {"B", "b"}}}});
    put_u32le(image.data() + 12, 1);  // one string (the text area now starts 16 bytes earlier), two keys
    TextBank* bank = load(image);
    ASSERT_NE(nullptr, bank);
    // Only non-null is checked: with the text area moved from byte 48 to 32, the entry no longer
    // points at its own text.
    EXPECT_NE(nullptr, text_Find(bank, "S", "A"));
    EXPECT_EQ(nullptr, text_Find(bank, "S", "B"));
    mem_Free(bank);
}

TEST_F(BankFixture, MalformedBanksAreRefused) {
    const std::vector<uint8_t> good = fixtures::buildTextBank(kSections);
    // The word at byte 4 locates the section table. After the section count there come the first
    // section's key list offset at +4 and its key count at +8, which the cases below damage one at
    // a time.
    const uint32_t table = get_u32le(good.data() + 4);
    const struct {
        const char* what;
        size_t at;       // word to overwrite (SIZE_MAX: truncate instead)
        uint32_t value;  // new word, or the truncated length
    } cases[] = {
        {"file shorter than its header", SIZE_MAX, 10},
        {"string count past the end", 12, 0x10000000},
        {"section table past the end", 4, 0xFFFFFFF0},
        {"section count past the end", table, 0x20000000},
        {"key list past the end", table + 4, 0x7FFFFFFF},
        {"key count past the end", table + 8, 0x7FFFFFFF},
        {"text offset past the end", 16, 0x00FFFFFF},
        {"last key list cut short", SIZE_MAX, static_cast<uint32_t>(good.size() - 8)},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.at == SIZE_MAX) bad.resize(c.value);
        else put_u32le(bad.data() + c.at, c.value);
        EXPECT_EQ(nullptr, load(bad)) << c.what;
    }
    EXPECT_EQ(nullptr, text_LoadBank("missing.bin", 4096));
}

TEST_F(BankFixture, LookupsFallBackPerBank) {
    text_Reset();
    EXPECT_STREQ("", text_Get("Menu", "START"));
    EXPECT_STREQ("dflt", text_GetOr("Menu", "START", "dflt"));
    EXPECT_STREQ("", text_GetMission("Menu", "START"));
    EXPECT_STREQ("", text_GetMissionAlt("Menu", "START"));

    TextBank* bank = load(fixtures::buildTextBank(kSections));
    ASSERT_NE(nullptr, bank);
    // The key-help lookup tests the game bank, not the key-help bank.
    text_State.keyHelpBank = bank;
    EXPECT_STREQ("dflt", text_GetKeyHelp("Menu", "QUIT", "dflt"));
    text_State.gameBank = bank;
    EXPECT_STREQ("Quit", text_GetKeyHelp("Menu", "QUIT", "dflt"));
    EXPECT_STREQ("dflt", text_GetKeyHelp("Menu", "NONE", "dflt"));
    EXPECT_STREQ("Start Game", text_Get("menu", "start"));
    EXPECT_STREQ("", text_Get("Menu", "NONE"));
    EXPECT_STREQ("dflt", text_GetOr("Menu", "NONE", "dflt"));
    text_State.missionBank = bank;
    EXPECT_STREQ("Quit", text_GetMission("Menu", "QUIT"));
    EXPECT_STREQ("", text_GetMissionAlt("Menu", "NONE"));
    // The reset comes before the free so that text_State no longer refers to the bank's memory.
    text_Reset();
    mem_Free(bank);
}

// A known marker with a null argument becomes nothing, while an unknown one such as $D, or a lone
// dollar at the end, stays as written.
TEST(FillTemplate, ReplacesAtoCAndKeepsOtherDollars) {
    const struct {
        const char* templ;
        const char* a;
        const char* b;
        const char* expect;
    } cases[] = {
        {"$A killed $B", "Ann", "Bob", "Ann killed Bob"},
        {"$A killed $B.", "Ann", nullptr, "Ann killed ."},
        {"$C and $D", "x", "y", " and $D"},
        {"cost $", "x", "y", "cost $"},
        {"", "x", "y", ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.expect, text_FillTemplate(c.templ, c.a, c.b, nullptr)) << c.templ;

    // Two arguments of 200 characters would give 400; the result stops at 255.
    const std::string longText(200, 'z');
    EXPECT_EQ(255u, std::string(text_FillTemplate("$A$A", longText.c_str(), nullptr, nullptr)).size());
}

TEST_F(BankFixture, StartupBanksLoad) {
    ASSERT_TRUE(fixtures::writeStartupTextBanks("."));
    for (const char* name : {"gameerr.bin", "gametext.bin", "keyhelp.bin"}) {
        TextBank* bank = text_LoadBank(name, 4096);
        ASSERT_NE(nullptr, bank) << name;
        EXPECT_GT(text_GetCount(bank), 0u);
        mem_Free(bank);
    }
}

}  // namespace
