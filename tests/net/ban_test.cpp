// Ban list: the list itself, "banlist.txt" as written and as read, hostile names.
#include "net/ban.h"

#include "scratch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

unsigned banTestUmask() {
    // The mask can only be read by setting it, so a throwaway 022 goes in and the second call puts
    // the old value back.
    const mode_t m = ::umask(022);
    ::umask(m);
    return unsigned(m);
}

// Copies names and values into strings of its own, in link order, so the result can be compared
// whole and outlives the list.
Pairs entries(const BanList* list) {
    Pairs out;
    for (const BanEntry* e = list->first; e; e = e->next) out.emplace_back(e->name, e->value);
    return out;
}

// Adds the pairs in the order given and does not look at what ban_ListAdd answers. The caller owns
// the list and must hand it to ban_ListDestroy.
BanList* listOf(const Pairs& pairs) {
    BanList* list = ban_ListCreate();
    for (const auto& [name, value] : pairs) ban_ListAdd(list, name.c_str(), value.c_str());
    return list;
}

// Compared byte for byte, CR LF ends included, so a change to the header the writer puts out must
// be made here too. It stops before the example lines, which are checked by their start alone.
const char* const kExpectedHeader =
    "//---------------------------------------------------\r\n"
    "// Quorvex Ban List File\r\n"
    "//---------------------------------------------------\r\n"
    "// This file contains a list of PCID's (Public Customer ID's)\r\n"
    "// that you, as a game server host, chose to exclude from\r\n"
    "// joining your game server.\r\n"
    "//\r\n"
    "// This file loads into memory when the game is run, and\r\n"
    "// is modified by the game server when people are BANNED or UNBANNED using\r\n"
    "// the BAN and UNBAN commands on the ~ command line in the game.\r\n"
    "//\r\n"
    "// Do not modify this file while the game is running!\r\n"
    "//\r\n"
    "// You must run your server as a LARKSPAN server with the REQUIRES LARKSPAN LOGIN\r\n"
    "// feature turned on for this ban list to operate.\r\n"
    "\r\n"
    "VERSION 1\r\n"
    "\r\n"
    "// Usage:  BAN \"<pcid goes here>\" \"<optional player name>\"\r\n"
    "//\r\n"
    "// Example:\r\n";

}  // namespace

TEST(BanList, AddFindRemoveKeepLinksAndCount) {
    BanList* list = listOf({{"AAA", "one"}, {"BBB", ""}, {"CCC", "three"}});
    ASSERT_NE(nullptr, list);
    // Refused adds give null and must leave the count alone: three entries from listOf plus DDD
    // make the 4 expected below.
    EXPECT_EQ(nullptr, ban_ListAdd(list, "", "x"));
    EXPECT_EQ(nullptr, ban_ListAdd(list, nullptr, "x"));
    EXPECT_EQ(nullptr, ban_ListAdd(nullptr, "DDD", "x"));
    BanEntry* noValue = ban_ListAdd(list, "DDD", nullptr);
    ASSERT_NE(nullptr, noValue);
    EXPECT_STREQ("", noValue->value);
    EXPECT_EQ(4, list->count);

    BanEntry* b = ban_ListFind(list, "bbb");  // stored upper case, looked up lower case
    ASSERT_NE(nullptr, b);
    EXPECT_STREQ("BBB", b->name);
    // A lookup needs the whole name, so the first two letters of BBB find nothing.
    EXPECT_EQ(nullptr, ban_ListFind(list, "BB"));
    // Removal takes the address of the pointer so that it can clear it. BBB sits in the middle, so
    // AAA must be linked on to CCC.
    ban_ListRemove(&b);
    EXPECT_EQ(nullptr, b);
    EXPECT_EQ((Pairs{{"AAA", "one"}, {"CCC", "three"}, {"DDD", ""}}), entries(list));
    EXPECT_EQ(3, list->count);
    // Now the tail goes. The local copy is what gets cleared, while list->last has to step back to
    // CCC, whose next must become null.
    BanEntry* last = list->last;
    ban_ListRemove(&last);
    EXPECT_STREQ("CCC", list->last->name);
    EXPECT_EQ(nullptr, list->last->next);

    ban_ListDestroy(&list);
    EXPECT_EQ(nullptr, list);
    ban_ListDestroy(&list);  // a cleared reference is harmless
}

TEST(BanList, ReadLineEndsAndLongLines) {
    // The consumed number includes the line end; a negative one is an error or the end of the
    // text.
    struct Case {
        const char* text;
        int32_t capacity;
        const char* line;
        int32_t consumed;
    };
    // CR LF counts as one line end, so "abc\r\n" takes 5 where a lone CR or LF takes 4. With
    // capacity 4 only "abc" and the terminator fit, and 3 are consumed, which leaves "def" for the
    // next call. Empty text gives -2.
    const Case cases[] = {
        {"abc\ndef", 64, "abc", 4}, {"abc\r\ndef", 64, "abc", 5}, {"abc\rdef", 64, "abc", 4}, {"abc", 64, "abc", 3},
        {"\n", 64, "", 1},          {"abcdef\n", 4, "abc", 3},    {"", 64, "", -2},
    };
    for (const Case& k : cases) {
        // Starts with junk so that the cases expecting an empty line prove the terminator was
        // written, even where the answer is -2.
        char line[64] = "junk";
        const char* next = nullptr;
        EXPECT_EQ(k.consumed, ban_ReadLine(k.text, &next, line, k.capacity)) << k.text;
        EXPECT_STREQ(k.line, line) << k.text;
        if (k.consumed >= 0) {
            EXPECT_EQ(k.text + k.consumed, next);
        }
    }
    // Unusable arguments give -1, which a caller can tell from the -2 for text that has run out.
    const char* next = nullptr;
    char line[8];
    EXPECT_EQ(-1, ban_ReadLine(nullptr, &next, line, 8));
    EXPECT_EQ(-1, ban_ReadLine("x", &next, nullptr, 8));
    EXPECT_EQ(-1, ban_ReadLine("x", &next, line, 0));
}

TEST(BanList, SplitWordsGroupsQuotesAndKeepsEmptyQuotedWords) {
    char buffer[64];
    const char* words[8];
    // A tab parts words like a space does, and an empty pair of quotes still counts as a word.
    // Quotes opening inside a word join on to it, so x"y z" becomes one word, xy z.
    ASSERT_EQ(4, ban_SplitWords("  BAN\t\"two words\" \"\" x\"y z\"", buffer, sizeof buffer, words, 8));
    EXPECT_STREQ("BAN", words[0]);
    EXPECT_STREQ("two words", words[1]);
    EXPECT_STREQ("", words[2]);
    EXPECT_STREQ("xy z", words[3]);
    // With room for two words the third is dropped, and the count tells how many were stored, not
    // how many the text has.
    EXPECT_EQ(2, ban_SplitWords("a b c", buffer, sizeof buffer, words, 2));
    // Four bytes hold "abc" and its terminator, which leaves no room for "g", hence a count of 1.
    char tiny[4];
    ASSERT_EQ(1, ban_SplitWords("abcdef g", tiny, sizeof tiny, words, 8));  // cut, never overrun
    EXPECT_STREQ("abc", words[0]);
}

TEST(BanFile, WritesTheExactLines) {
    testutil::ScratchDir dir;
    BanList* list = listOf({{"PCID1", "Some Player"}, {"PCID2", ""}});
    // The bare name is relative to the current folder, and the text is read back through dir, so
    // the test relies on the scratch folder being the current one.
    ASSERT_EQ(0, ban_WriteFile(list, 0644, "banlist.txt"));
    ban_ListDestroy(&list);

    std::string text = testutil::readText(dir.file("banlist.txt"));
    ASSERT_EQ(0u, text.find(kExpectedHeader)) << text;
    std::string rest = text.substr(std::string(kExpectedHeader).size());
    // Two example lines, then the entries.
    size_t first = rest.find("\r\n"), second = rest.find("\r\n", first + 2);
    EXPECT_EQ(0u, rest.find("// BAN \""));
    EXPECT_EQ(first + 2, rest.find("// BAN \"", first));
    // Starting after the second line end skips both example lines. An entry with an empty value is
    // written with its pcid alone, without a second pair of quotes.
    EXPECT_EQ("BAN \"PCID1\" \"Some Player\"\r\nBAN \"PCID2\"\r\n", rest.substr(second + 2));
    EXPECT_FALSE(testutil::fileExists(dir.file("banlist.txt.tmp")));
}

TEST(BanFile, ReadsWhatTheServerHostMayHaveEdited) {
    struct Case {
        const char* name;
        const char* text;
        bool loads;
        Pairs expected;
    };
    // Keywords match in any case, and a double slash ends the name even inside quotes. The version
    // is judged once the whole text is read: in "last version wins" the BAN line under VERSION 2
    // is kept because VERSION 1 follows.
    const Case cases[] = {
        {"mixed case", "Version 1\r\nban \"A1\" \"Ann\"\r\nBaN B2\r\n", true, {{"A1", "Ann"}, {"B2", ""}}},
        {"comment inside quotes", "VERSION 1\nBAN \"C3\" \"Bob//rest\" extra\n", true, {{"C3", "Bob"}}},
        {"keyword alone and empty pcid", "VERSION 1\nBAN\nBAN \"\" \"Nobody\"\nBAN D4\n", true, {{"D4", ""}}},
        {"lone CR line ends", "VERSION 1\rBAN E5 Eve\r", true, {{"E5", "Eve"}}},
        {"last version wins", "VERSION 2\nBAN F6\nVERSION 1\n", true, {{"F6", ""}}},
        {"no version", "BAN G7 Gus\n", false, {}},
        {"version 2", "VERSION 2\nBAN H8\n", false, {}},
        {"empty file", "", false, {}},
    };
    for (const Case& k : cases) {
        // Each case gets a folder of its own, so no file from the case before can be read by
        // mistake.
        testutil::ScratchDir dir;
        ASSERT_TRUE(testutil::writeFile(dir.file("banlist.txt"), std::string(k.text)));
        BanList* list = ban_ReadFile("banlist.txt");
        ASSERT_EQ(k.loads, list != nullptr) << k.name;
        if (!list) continue;
        EXPECT_EQ(k.expected, entries(list)) << k.name;
        ban_ListDestroy(&list);
    }
    testutil::ScratchDir dir;
    EXPECT_EQ(nullptr, ban_ReadFile("missing.txt"));
}

// Player names come from the players: none may break its line, add lines or wipe the list.
TEST(BanFile, HostileNamesRoundTripWithoutInjectingLines) {
    testutil::ScratchDir dir;
    const Pairs written = {
        {"P1", "quote\" \"HACK"}, {"P2", "line\r\nVERSION 2\r\nBAN \"HACK\""}, {"P3", "slash//comment"}, {"P4", "\"\""},
        {"P\"5", "tab\tname"},    {"\r\n", "only a line break as pcid"},
    };
    // Quotes, line breaks and tabs are dropped and a double slash shrinks to one, so P2 becomes a
    // single harmless-looking line. The pcid made of a line break has nothing left, so its entry
    // is missing here.
    const Pairs expected = {
        {"P1", "quote HACK"}, {"P2", "lineVERSION 2BAN HACK"}, {"P3", "slash/comment"}, {"P4", ""}, {"P5", "tabname"},
    };
    BanList* list = listOf(written);
    ASSERT_EQ(0, ban_WriteFile(list, 0644, "banlist.txt"));
    ban_ListDestroy(&list);
    list = ban_ReadFile("banlist.txt");
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(expected, entries(list));
    EXPECT_EQ(nullptr, ban_ListFind(list, "HACK"));
    // What was read writes back to the same file.
    std::string before = testutil::readText(dir.file("banlist.txt"));
    // Cleaning a cleaned name must change nothing, otherwise the file would drift with each load
    // and save.
    ASSERT_EQ(0, ban_WriteFile(list, 0644, "banlist.txt"));
    EXPECT_EQ(before, testutil::readText(dir.file("banlist.txt")));
    ban_ListDestroy(&list);
}

TEST(BanFile, ServerStartWritesAFreshFileWhenNoneLoads) {
    testutil::ScratchDir dir;
    // The file exists but does not load for want of a version, so the server must start with an
    // empty list and without X1.
    ASSERT_TRUE(testutil::writeFile(dir.file("banlist.txt"), std::string("BAN X1\n")));  // no version
    ban_InitServerLists(0644);
    ASSERT_NE(nullptr, ban_State.serverList);
    EXPECT_EQ(0, ban_State.serverList->count);
    ban_ListAdd(ban_State.serverList, "Z9", "Zed");
    ASSERT_EQ(0, ban_WriteFile(ban_State.serverList, 0644, kBanFileName));
    ban_FreeServerLists();
    EXPECT_EQ(nullptr, ban_State.serverList);

    // Starting again reads the file just written, so Z9 shows that this time the list comes from
    // disk and is not made empty.
    ban_InitServerLists(0644);
    ASSERT_NE(nullptr, ban_State.serverList);
    EXPECT_EQ((Pairs{{"Z9", "Zed"}}), entries(ban_State.serverList));
    ban_FreeServerLists();
}

TEST(BanFile, NewFileTakesTheCallersPermissionBits) {
    testutil::ScratchDir dir;
    BanList* list = listOf({{"A", ""}});
    ASSERT_EQ(0, ban_WriteFile(list, 0600, "owner.txt"));
    // A mode of 0 stands for 0644, from which the process mask then takes bits: a mask of 077, for
    // example, leaves 0600.
    ASSERT_EQ(0, ban_WriteFile(list, 0, "default.txt"));
    ban_ListDestroy(&list);
    struct stat st {};
    ASSERT_EQ(0, ::stat(dir.file("owner.txt").c_str(), &st));
    // st_mode also carries the file type, so only the permission bits are compared.
    EXPECT_EQ(0600u, st.st_mode & 0777u);
    ASSERT_EQ(0, ::stat(dir.file("default.txt").c_str(), &st));
    EXPECT_EQ(0644u & ~banTestUmask(), st.st_mode & 0777u);
}

TEST(BanFile, WriteFailsCleanlyIntoAMissingFolder) {
    testutil::ScratchDir dir;
    BanList* list = listOf({{"A", ""}});
    EXPECT_EQ(-1, ban_WriteFile(list, 0644, "no/such/folder/banlist.txt"));
    // Here the folder is fine and the null list alone causes the -1.
    EXPECT_EQ(-1, ban_WriteFile(nullptr, 0644, "banlist.txt"));
    ban_ListDestroy(&list);
}
