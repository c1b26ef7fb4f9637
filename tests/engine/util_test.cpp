/*
 * Tests the general helpers: splitting lines into words, reading plain and scrambled text files,
 * file names, checksums, number parsing, sorting, template expansion and the player hooks. Many
 * tests run a table of inputs and print the input when one fails. The file reader tests share a
 * callback, record, which appends what the reader hands it to the global g_lineCalls; a test
 * clears that list before reading and compares it afterwards.
 */
#include "engine/util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "engine/math.h"
#include "engine/scramble.h"
#include "scratch.h"
#include "textbank_writer.h"

namespace {

std::vector<std::string> words(const char* line) {
    TokenLine t = util_Tokenize(line);
    return std::vector<std::string>(t.word, t.word + t.count);
}

using Words = std::vector<std::string>;

// A quote starts a new word even without a separator before it, and separators and comment marks
// inside quotes are plain text. Empty quotes yield no word, so the third case gives two words, not
// three. A single slash and a carriage return stay part of the word.
TEST(Tokenize, SplitsQuotesAndComments) {
    const struct {
        const char* line;
        Words expect;
    } cases[] = {
        {"keyword  arg,12 ; note", {"keyword", "arg", "12"}},
        {"\t  name \"two words, here\" x", {"name", "two words, here", "x"}},
        {"a \"\" b", {"a", "b"}},
        {"abc\"def\"", {"abc", "def"}},
        {"a b//comment", {"a", "b"}},
        {"a b;comment", {"a", "b"}},
        {"\"x // y ; z\"", {"x // y ; z"}},
        {"a/b c", {"a/b", "c"}},
        {"a\rb", {"a\rb"}},
        {"   ", {}},
        {"", {}},
        {"; only a comment", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expect, words(c.line)) << c.line;
}

// Callers may read the first three words without looking at the count: those past it are empty
// strings, not null, even for a null line.
TEST(Tokenize, EmptyRecordHasThreeEmptyWords) {
    for (const char* line : {static_cast<const char*>(nullptr), "", "// x"}) {
        TokenLine t = util_Tokenize(line);
        EXPECT_EQ(0, t.count);
        for (int i = 0; i < 3; ++i) EXPECT_STREQ("", t.word[i]);
    }
    TokenLine one = util_Tokenize("only");
    EXPECT_STREQ("", one.word[1]);
    EXPECT_STREQ("", one.word[2]);
}

// A line holds at most 30 words. After w0 to w28 the thirtieth takes the rest as it stands,
// including the comma and the semicolon that would otherwise split it or start a comment.
TEST(Tokenize, ThirtiethWordRunsToTheEnd) {
    std::string line;
    for (int i = 0; i < 29; ++i) line += "w" + std::to_string(i) + " ";
    line += "last, with ; separators";
    TokenLine t = util_Tokenize(line.c_str());
    ASSERT_EQ(30, t.count);
    EXPECT_STREQ("w28", t.word[28]);
    EXPECT_STREQ("last, with ; separators", t.word[29]);
}

// The line is 1502 characters long. Cut at 1000, it keeps the k, the space and 998 of the x
// characters.
TEST(Tokenize, LongLineIsCutAtAThousandCharacters) {
    std::string line = "k " + std::string(1500, 'x');
    TokenLine t = util_Tokenize(line.c_str());
    ASSERT_EQ(2, t.count);
    EXPECT_EQ(998u, std::string(t.word[1]).size());
}

// Collects every callback for the reader tests.
struct Call {
    std::vector<std::string> words;
    int32_t line;
    bool end;
    bool operator==(const Call&) const = default;
};
std::vector<Call> g_lineCalls;
// Line number at which record returns 77 to stop the reader. Lines count from 1, so 0 lets a file
// run to its end. The value outlives a test, so one that changes it puts 0 back.
int32_t g_stopAt = 0;

int32_t record(const TokenLine* t, int32_t line) {
    Call c{{}, line, t == nullptr};
    if (t) c.words.assign(t->word, t->word + t->count);
    g_lineCalls.push_back(c);
    return line == g_stopAt ? 77 : 0;
}

int32_t readText(const std::string& content, uint32_t seed = 0) {
    testutil::writeFile("defs.txt", content);
    g_lineCalls.clear();
    return util_ReadTextFile("defs.txt", record, seed);
}

TEST(ReadTextFile, CallsBackPerLineWithWordsAndEndsWithNullLine) {
    testutil::ScratchDir dir;
    g_stopAt = 0;
    EXPECT_EQ(0, readText("begin item\r\n\r\n// comment\r\n/skip me\r\n  \"a b\" 2\r\nlast"));
    const std::vector<Call> expect = {
        {{"begin", "item"}, 1, false}, {{"a b", "2"}, 5, false}, {{"last"}, 6, false}, {{}, 7, true}};
    EXPECT_EQ(expect, g_lineCalls);
}

TEST(ReadTextFile, LineFeedsAloneEndLinesToo) {
    testutil::ScratchDir dir;
    g_stopAt = 0;
    EXPECT_EQ(0, readText("one 1\ntwo 2\r\nthree\n"));
    const std::vector<Call> expect = {
        {{"one", "1"}, 1, false}, {{"two", "2"}, 2, false}, {{"three"}, 3, false}, {{}, 4, true}};
    EXPECT_EQ(expect, g_lineCalls);
}

// The last line has no line end to strip; taking a character off anyway would turn 12345 into
// 1234.
TEST(ReadTextFile, LastLineWithoutLineEndKeepsItsLastCharacter) {
    testutil::ScratchDir dir;
    g_stopAt = 0;
    readText("value 12345");
    ASSERT_FALSE(g_lineCalls.empty());
    EXPECT_EQ((Words{"value", "12345"}), g_lineCalls[0].words);
}

// A missing file gives 1 and no calls, which tells it apart from an empty one, which gives 0 and a
// single end call numbered 1. A stop returns the callback's own value.
TEST(ReadTextFile, ResultsForMissingEmptyAndStoppedFiles) {
    testutil::ScratchDir dir;
    g_lineCalls.clear();
    EXPECT_EQ(1, util_ReadTextFile("missing.txt", record, 0));
    EXPECT_TRUE(g_lineCalls.empty());

    g_stopAt = 0;
    EXPECT_EQ(0, readText(""));
    EXPECT_EQ((std::vector<Call>{{{}, 1, true}}), g_lineCalls);

    g_stopAt = 2;
    EXPECT_EQ(77, readText("a\r\nb\r\nc\r\n"));
    EXPECT_EQ(2u, g_lineCalls.size());  // no end call after a stop
    g_stopAt = 0;
}

TEST(ReadTextFile, ScrambledFilesNeedTheirSeed) {
    testutil::ScratchDir dir;
    g_stopAt = 0;
    const std::string text = "weapon \"long rifle\" 7\r\nammo 30";
    const std::vector<uint8_t> scrambled = fixtures::scrambleText(text, kScrambleDefinitionSeed);
    testutil::writeFile("defs.txt", scrambled.data(), scrambled.size());
    g_lineCalls.clear();
    EXPECT_EQ(0, util_ReadTextFile("defs.txt", record, kScrambleDefinitionSeed));
    const std::vector<Call> expect = {
        {{"weapon", "long rifle", "7"}, 1, false}, {{"ammo", "30"}, 2, false}, {{}, 3, true}};
    EXPECT_EQ(expect, g_lineCalls);

    // The mark alone is plain text when read with seed 0.
    EXPECT_EQ(0, readText("SCR\x01 x\r\n", 0));
    EXPECT_EQ((Words{"SCR\x01", "x"}), g_lineCalls[0].words);
}

TEST(ReadTextFileStdio, ReadsDiskFilesAlike) {
    testutil::ScratchDir dir;
    g_stopAt = 0;
    testutil::writeFile("kqv.cfg", "key = 1\r\n\n; c\nlast 2");
    g_lineCalls.clear();
    EXPECT_EQ(0, util_ReadTextFileStdio("kqv.cfg", record));
    const std::vector<Call> expect = {{{"key", "=", "1"}, 1, false}, {{"last", "2"}, 4, false}, {{}, 5, true}};
    EXPECT_EQ(expect, g_lineCalls);
    EXPECT_EQ(1, util_ReadTextFileStdio("missing.cfg", record));
}

TEST(Descramble, RestoresWhatTheWriterScrambled) {
    for (const std::string text : {"", "x", "ab", "a longer text with\r\nline ends"}) {
        std::vector<uint8_t> file = fixtures::scrambleText(text, 1234);
        // The scrambled image starts with a four-byte mark that is not part of the text, so it is
        // cut off before the body is restored in place.
        std::vector<uint8_t> body(file.begin() + 4, file.end());
        util_Descramble(body.data(), static_cast<int32_t>(body.size()), 1234);
        EXPECT_EQ(text, std::string(body.begin(), body.end()));
    }
    EXPECT_EQ(0u, util_Descramble(nullptr, 5, 1));
}

// An extension runs from the first dot, so a.b.3di has the extension .b.3di and not .3di. Case is
// ignored, a name without a dot matches the empty extension, and two nulls match.
TEST(Extensions, HasExtension) {
    const struct {
        const char* name;
        const char* ext;
        int expect;
    } cases[] = {
        {"model.3DI", ".3di", 1}, {"MODEL.3di", ".3DI", 1}, {"model.3di", ".tga", 0}, {"a.b.3di", ".3di", 0},
        {"a.b.3di", ".b.3di", 1}, {"noext", "", 1},         {"noext", ".3di", 0},     {nullptr, nullptr, 1},
        {nullptr, ".x", 0},       {"a.x", nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expect, util_HasExtension(c.name, c.ext))
            << (c.name ? c.name : "null") << " " << (c.ext ? c.ext : "null");
}

// The new extension replaces everything from the first dot: a.b.c becomes a.x. The capacity counts
// the terminator, so 10 leaves nine characters, mission.b, and 12 leaves eleven, mission.lon.
TEST(Extensions, SetExtensionReplacesAppendsAndTruncates) {
    const struct {
        const char* name;
        const char* ext;
        size_t cap;
        const char* expect;
    } cases[] = {
        {"mission", "bin", 32, "mission.bin"}, {"mission.bms", "cin", 32, "mission.cin"},    {"a.b.c", "x", 32, "a.x"},
        {"mission", "bin", 10, "mission.b"},   {"mission.bms", "longer", 12, "mission.lon"},
    };
    for (const auto& c : cases) {
        char buffer[32] = {};
        str_Copy(buffer, c.cap, c.name);
        util_SetExtension(buffer, c.cap, c.ext);
        EXPECT_STREQ(c.expect, buffer);
    }
}

// Slow reference sum, one bit at a time from the highest down, to check the library's result
// against. It starts from all ones and inverts nothing at the end, so empty input gives
// 0xFFFFFFFF.
uint32_t bitwiseCrc(const std::vector<uint8_t>& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : data) {
        crc ^= static_cast<uint32_t>(b) << 24;
        for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// A plain cast of a NaN or of a double outside the int32_t range is undefined in C++, so these
// inputs need fixed answers: 0 for NaN, otherwise the nearest limit.
TEST(SaturateInt, TruncatesTowardZeroAndStopsAtTheLimits) {
    const struct {
        double in;
        int32_t out;
    } cases[] = {{2.7, 2},           {-2.7, -2},
                 {0.0, 0},           {2147483647.0, INT32_MAX},
                 {1e10, INT32_MAX},  {-2147483648.0, INT32_MIN},
                 {-1e10, INT32_MIN}, {std::nan(""), 0}};
    for (const auto& c : cases) EXPECT_EQ(util_SaturateInt(c.in), c.out) << c.in;
}

// A slash, a backslash and a colon each end the folder part. A plain name has none of them and no
// double dot anywhere, so even m1..bms is refused; the empty name passes, while null does not.
TEST(FileNames, BaseNameAndPlainNames) {
    const struct {
        const char* path;
        const char* base;
        bool plain;
    } cases[] = {{"m1.bms", "m1.bms", true},
                 {"", "", true},
                 {"data/m1.bms", "m1.bms", false},
                 {"c:\\game\\m1.bms", "m1.bms", false},
                 {"c:m1", "m1", false},
                 {"..m1", "..m1", false},
                 {"m1..bms", "m1..bms", false},
                 {"folder/", "", false}};
    for (const auto& c : cases) {
        EXPECT_STREQ(util_BaseName(c.path), c.base) << c.path;
        EXPECT_EQ(util_IsPlainFileName(c.path), c.plain) << c.path;
    }
    EXPECT_FALSE(util_IsPlainFileName(nullptr));
}

TEST(Crc32, CheckValueContinuationAndEveryLength) {
    EXPECT_EQ(0x0376E6E7u, util_Crc32("123456789", 9));
    EXPECT_EQ(0xFFFFFFFFu, util_Crc32("", 0));
    // With no inversion at the end, the sum of the first part is also the running state, so the
    // rest can continue from it.
    EXPECT_EQ(util_Crc32("123456789", 9), util_Crc32Continue("6789", 4, util_Crc32("12345", 5)));

    std::mt19937 rng(7);
    std::vector<uint8_t> data(100);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    // Lengths 0 to 100 reach every remainder that sixteen-byte steps can leave for the byte-wise
    // tail, 0 to 15.
    for (size_t n = 0; n <= data.size(); ++n) {
        std::vector<uint8_t> part(data.begin(), data.begin() + static_cast<long>(n));
        ASSERT_EQ(bitwiseCrc(part), util_Crc32(part.data(), static_cast<int32_t>(n))) << n;
    }
}

#if defined(__SANITIZE_ADDRESS__)  // gcc
#define UTIL_TEST_ASAN 1
#elif defined(__has_feature)  // clang
#if __has_feature(address_sanitizer)
// The feature test sits in an #if of its own because a compiler without __has_feature cannot parse
// the call, even behind a defined() check on the same line.
#define UTIL_TEST_ASAN 1
#endif
#endif
#if defined(UTIL_TEST_ASAN)
// The sum checks its span once instead of every load: a span past a block's end, in the sixteen-byte
// steps or in the byte-wise tail, or over a freed block, is still reported.
TEST(Crc32, SanitizerReportsASpanPastTheBlockOrFreed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::unique_ptr<uint8_t[]> block(new uint8_t[40]());
    EXPECT_EQ(bitwiseCrc(std::vector<uint8_t>(40, 0)), util_Crc32(block.get(), 40));
    // 41 bytes are two sixteen-byte steps and nine single bytes, and the ninth lies past the
    // block.
    EXPECT_DEATH(util_Crc32(block.get(), 41), "heap-buffer-overflow");
    // Starting at byte 8, three full steps cover bytes 8 to 55, so here a step itself leaves the
    // 40-byte block and no tail remains.
    EXPECT_DEATH(util_Crc32(block.get() + 8, 48), "heap-buffer-overflow");
    uint8_t* freed = new uint8_t[40]();
    delete[] freed;
    EXPECT_DEATH(util_Crc32(freed, 16), "heap-use-after-free");
}
#endif

TEST(ReadInt, FormsAndValues) {
    using F = UtilIntForm;
    // The value is filled in even when the form reports a problem: 12x reads 12, and numbers too
    // large stop at the limit. Being out of range outranks trailing text, as the last case shows.
    // A sign must stand directly before a digit.
    const struct {
        const char* text;
        int32_t value;
        UtilIntForm form;
    } cases[] = {
        {"12", 12, F::Whole},
        {"-7", -7, F::Whole},
        {"+5", 5, F::Whole},
        {"  \t42", 42, F::Whole},  // leading blanks, as the C conversion takes them
        {"42 \t", 42, F::Whole},   // trailing blanks are no trailing text
        {"007", 7, F::Whole},
        {"2147483647", INT32_MAX, F::Whole},
        {"-2147483648", INT32_MIN, F::Whole},
        {"", 0, F::NoNumber},
        {"-", 0, F::NoNumber},
        {"+", 0, F::NoNumber},
        {"abc", 0, F::NoNumber},
        {" - 5", 0, F::NoNumber},
        {"+-5", 0, F::NoNumber},
        {"12x", 12, F::Trailing},
        {"2.5", 2, F::Trailing},
        {"0x1F", 0, F::Trailing},  // no hexadecimal in these files
        {"1e3", 1, F::Trailing},
        {"12 13", 12, F::Trailing},
        {"2147483648", INT32_MAX, F::OutOfRange},
        {"-2147483649", INT32_MIN, F::OutOfRange},
        {"99999999999999999999999999", INT32_MAX, F::OutOfRange},
        {"-99999999999999999999999999x", INT32_MIN, F::OutOfRange},
    };
    for (const auto& c : cases) {
        const UtilInt r = util_ReadInt(c.text);
        EXPECT_EQ(c.value, r.value) << '"' << c.text << '"';
        EXPECT_EQ(c.form, r.form) << '"' << c.text << '"';
        EXPECT_EQ(c.form == F::Whole, util_IntProblem(r.form) == nullptr) << c.text;
    }
    // A counted text stops at its length, not at a terminator; null reads as empty.
    EXPECT_EQ(12, util_ReadInt("123", 2).value);
    EXPECT_EQ(UtilIntForm::Whole, util_ReadInt("123", 2).form);
    EXPECT_EQ(UtilIntForm::NoNumber, util_ReadInt(nullptr).form);
    EXPECT_STREQ("not a number", util_IntProblem(F::NoNumber));
}

// The list spans both sides of fifteen digits, up to which a double holds every integer exactly.
// The forms are wider than those of util_ReadInt: strtod reads 0x1F as 31, where util_ReadInt
// stops after the 0.
TEST(ReadReal, ReadsAsTheLibraryConversion) {
    const char* texts[] = {"30",
                           "-0",
                           "+5",
                           "-17",
                           "007",
                           "123456789012345",
                           "-999999999999999",
                           "1234567890123456",
                           "99999999999999999999",
                           "2.5",
                           "-.5",
                           "1e3",
                           "12x",
                           " 8",
                           "",
                           "-",
                           "+",
                           "abc",
                           "0x1F",
                           "inf",
                           "nan",
                           "4 ",
                           "1,5"};
    for (const char* t : texts) {
        const double expect = std::strtod(t, nullptr), got = util_ReadReal(t);
        if (std::isnan(expect)) {
            EXPECT_TRUE(std::isnan(got)) << '"' << t << '"';
            continue;
        }
        EXPECT_EQ(expect, got) << '"' << t << '"';
        // -0 and 0 compare equal, so only the sign bit shows whether the minus survived.
        EXPECT_EQ(std::signbit(expect), std::signbit(got)) << '"' << t << '"';
    }
    EXPECT_EQ(0.0, util_ReadReal(nullptr));
}

// One bad character makes the whole result 0, so 12G4 does not give 0x12. Leading spaces are
// skipped but a tab is not, and a lone digit reads as 0. Of more than eight digits the lowest 32
// bits remain: 123456789 gives 0x23456789.
TEST(ParseHex, ValuesAndFaults) {
    const struct {
        const char* text;
        uint32_t expect;
    } cases[] = {
        {"0x1F", 31},
        {" ff ", 255},
        {"7", 0},
        {"12G4", 0},
        {"123456789", 0x23456789},
        {"0X", 0},
        {"  0xAbC", 0xABC},
        {"\t1F", 0},
        {"deadBEEF", 0xDEADBEEF},
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expect, util_ParseHex(c.text)) << (c.text ? c.text : "null");
}

// The user pointer leads to the caller's call counter. The subtraction cannot overflow for the
// keys used here, which lie between 0 and 2000.
int compareInts(const void* a, const void* b, void* user) {
    ++*static_cast<int*>(user);
    return *static_cast<const int*>(a) - *static_cast<const int*>(b);
}

TEST(SortRecords, SortsAndCarriesThePairedArray) {
    std::mt19937 rng(3);
    for (int count : {2, 3, 17, 500}) {
        std::vector<int> keys(static_cast<size_t>(count));
        for (int& k : keys) k = static_cast<int>(rng() % 50);
        std::vector<int> paired = keys;
        // Key 7 pairs with 7001, so after sorting each partner shows whether it moved with its
        // key. Equal keys have equal partners, so the order among duplicates is not tested.
        for (int& p : paired) p = p * 1000 + 1;  // remembers its key
        int calls = 0;
        ASSERT_EQ(1,
                  util_SortRecords(keys.data(), paired.data(), count, sizeof(int), sizeof(int), compareInts, &calls));
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(keys[static_cast<size_t>(i)] * 1000 + 1, paired[static_cast<size_t>(i)]);
        EXPECT_GT(calls, 0);
    }
    // Already sorted and reversed inputs.
    std::vector<int> up(2000), down(2000);
    for (int i = 0; i < 2000; ++i) up[static_cast<size_t>(i)] = i, down[static_cast<size_t>(i)] = 2000 - i;
    int calls = 0;
    util_SortRecords(up.data(), nullptr, 2000, sizeof(int), 0, compareInts, &calls);
    util_SortRecords(down.data(), nullptr, 2000, sizeof(int), 0, compareInts, &calls);
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
    EXPECT_TRUE(std::is_sorted(down.begin(), down.end()));
}

TEST(SortRecords, LimitsAndTrivialCounts) {
    int v[2] = {2, 1};
    int calls = 0;
    // With fewer than two records there is nothing to compare, and the sort still reports success.
    EXPECT_EQ(1, util_SortRecords(v, nullptr, 0, sizeof(int), 0, compareInts, &calls));
    EXPECT_EQ(1, util_SortRecords(v, nullptr, 1, sizeof(int), 0, compareInts, &calls));
    EXPECT_EQ(0, calls);
    uint8_t big[2][65] = {{2}, {1}};
    // A record size of 65 is refused with 0, for the keys as for the paired array, and nothing is
    // moved: both arrays still start with 2, which sorting would have put last.
    EXPECT_EQ(0, util_SortRecords(big, nullptr, 2, 65, 0, compareInts, &calls));
    EXPECT_EQ(0, util_SortRecords(v, big, 2, sizeof(int), 65, compareInts, &calls));
    EXPECT_EQ(2, v[0]);
    EXPECT_EQ(2, big[0][0]);
}

// A marker without an argument is dropped together with its dollar, and so are $a, $$ and a dollar
// at the end, whereas text_FillTemplate keeps unknown markers.
TEST(ExpandArgs, ReplacesDropsAndTruncates) {
    const char* args[] = {"first", "second"};
    const struct {
        const char* templ;
        const char* expect;
    } cases[] = {
        {"$A and $B", "first and second"}, {"[$C]", "[]"}, {"$a $$x", " x"}, {"cost 5$", "cost 5"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.expect, util_ExpandArgs(c.templ, args, 2)) << c.templ;
    EXPECT_STREQ("", util_ExpandArgs(nullptr, args, 2));

    const std::string longArg(3000, 'x');
    const char* big[] = {longArg.c_str()};
    EXPECT_EQ(4095u, std::string(util_ExpandArgs("$A$A", big, 1)).size());
}

// Digits are upper case and padded with zeros, and the last eight bytes follow as one run with no
// dash inside.
TEST(GuidToText, Format) {
    const UtilGuid g{0x1234ABCDu, 0x0001, 0xBEEF, {0, 1, 2, 0xAB, 4, 5, 6, 0xFF}};
    EXPECT_STREQ("1234ABCD-0001-BEEF-000102AB040506FF", util_GuidToText(&g));
}

TEST(SysInfo, FillsProcessorMemoryAndSystem) {
    SysInfoRecord info;
    // The fill exposes fields the query leaves alone: vendor[47], for one, is 0 only if it was
    // written.
    std::memset(&info, 0x5A, sizeof info);
    sysinfo_Query(&info);
    EXPECT_EQ(12u, std::strlen(info.vendor));
    EXPECT_EQ('\0', info.vendor[47]);
    EXPECT_GE(info.processors, 1);
    EXPECT_GT(info.totalPhysical, 0u);
    EXPECT_LE(info.availablePhysical, info.totalPhysical);
    EXPECT_GT(info.osMajor, 0);
    const std::string vendor = info.vendor;
    if (vendor == "GenuineIntel" || vendor == "AuthenticAMD") {
        EXPECT_EQ(1, info.mmx);
        EXPECT_EQ(1, info.simd);
        EXPECT_GT(info.family, 0);
    }
}

// The call returns 0 yet leaves no file, so nothing may count on finding _errlog.txt afterwards.
TEST(Util, ErrLogWritesNothing) {
    testutil::ScratchDir dir;
    EXPECT_EQ(0, util_ErrLog("failure"));
    EXPECT_FALSE(testutil::fileExists("_errlog.txt"));
}

TEST(Util, AimPointAndObjectInfoAnswerNothingUntilTheCharactersAreInstalled) {
    // This is 750 in 16.16 fixed point: 750 * 65536 = 49152000.
    EXPECT_EQ(49152000, kAimPointDistance);
    util_SetPlayerHooks(nullptr);
    EXPECT_EQ(nullptr, util_AimPoint(nullptr, 1, 2));
    EXPECT_EQ(0, util_FillHudObjectInfo(nullptr, nullptr));

    // Installed, the forwarders pass the offsets on with the distance 750 and return the answers.
    static int32_t seen[3];
    static FixVec point{};
    UtilPlayerHooks hooks{};
    hooks.aimPoint = [](DCB*, int32_t a, int32_t b, int32_t distance) -> const FixVec* {
        seen[0] = a, seen[1] = b, seen[2] = distance;
        return &point;
    };
    hooks.fillHudObjectInfo = [](HudStatus*, DCB*) -> int32_t { return 7; };
    util_SetPlayerHooks(&hooks);
    EXPECT_EQ(&point, util_AimPoint(nullptr, 1, 2));
    EXPECT_EQ(1, seen[0]);
    EXPECT_EQ(2, seen[1]);
    EXPECT_EQ(kAimPointDistance, seen[2]);
    EXPECT_EQ(7, util_FillHudObjectInfo(nullptr, nullptr));
    // Taken out again before hooks goes out of scope, and so that later tests start with none
    // installed.
    util_SetPlayerHooks(nullptr);
    EXPECT_EQ(nullptr, util_AimPoint(nullptr, 1, 2));
}

}  // namespace
