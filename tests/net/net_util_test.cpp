// Compact numbers, connection speed tables, the word splitter and the log-file helpers.
#include "engine/mem.h"
#include "fake_game.h"
#include "net/msg.h"

#include "scratch.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

// Runs small tables of inputs and expected results through the net helpers, with k or c naming the
// failing row. The compact number cases fix exact bit patterns first, then a sweep over the int32
// range bounds the rounding error. The connection rate cases depend on the fakegame globals, which
// are set before each call and put back afterwards because other tests share them. The file cases
// work in a scratch directory, and their steps build on each other: a log must be missing, then
// appended to, then read back.
TEST(Compact16, KnownValues) {
    struct Case {
        int32_t value;
        uint16_t packed;
        int32_t back;
    };
    // The low four bits hold the sign in bit 0 and an even number that is the shift minus one; the
    // upper twelve hold the leading bits. 65535 shifts by 1 to 0x7FFF, is cut to 0x7FF0 and
    // unpacks to 65504. Negative values are complemented first, so -33 packs as 32 with the sign
    // bit, 0x0011, and -1 and -32 both come back as -1.
    const Case cases[] = {
        {0, 0x0000, 0},
        {31, 0x0000, 0},
        {32, 0x0010, 32},
        {-1, 0x0001, -1},
        {-32, 0x0001, -1},
        {-33, 0x0011, -33},
        {65535, 0x7FF0, 65504},
        {65536, 0x8000, 65536},
        {-65536, 0x7FF1, -65536 + 31},
        {0x7FFFFFFF, 0xFFFE, static_cast<int32_t>(0xFFF0u << 15)},
        {INT32_MIN, 0xFFFF, ~static_cast<int32_t>(0xFFF0u << 15)},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.packed, net_PackCompact16(k.value)) << k.value;
        EXPECT_EQ(k.back, net_UnpackCompact16(net_PackCompact16(k.value))) << k.value;
    }
}

TEST(Compact16, ErrorIsBoundedByTheLostLowBits) {
    // The counter is 64-bit because the upper bound, 2^31, does not fit in int32_t, and an int32_t
    // counter would overflow near the end. The step of 102947 gives about 41,700 samples.
    for (int64_t v = -(int64_t{1} << 31); v < (int64_t{1} << 31); v += 7919 * 13) {
        int32_t value = static_cast<int32_t>(v);
        int32_t back = net_UnpackCompact16(net_PackCompact16(value));
        // Complement instead of negation keeps INT32_MIN in range: it becomes 0x7FFFFFFF, while
        // negating it would overflow.
        uint32_t m = value < 0 ? ~static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        uint32_t mb = back < 0 ? ~static_cast<uint32_t>(back) : static_cast<uint32_t>(back);
        ASSERT_EQ(value < 0, back < 0) << value;
        ASSERT_LE(mb, m) << value;  // truncation toward the smaller magnitude
        // __builtin_clz is undefined for zero, so a zero magnitude takes bit 0 as its top bit.
        int b = m ? 31 - __builtin_clz(m) : 0;
        // The shift is always odd: top bits up to 16 give 1, 17 gives 3 and 30 gives 15. Four more
        // bits are lost to the sign and shift field, hence the bound of 2^(s + 4), which is 32 for
        // small values.
        int s = b < 15 ? 1 : (b - 15) | 1;
        ASSERT_LT(m - mb, uint32_t{1} << (s + 4)) << value;
    }
}

TEST(ConnectionSpeeds, TableShape) {
    const ConnectionSpeed* speeds = net_ConnectionSpeeds();
    int rows = 0;
    // The table ends at the row with id -1, and each id equals its row index, so a connection id
    // can be used directly as an index.
    while (speeds[rows].id != -1) {
        EXPECT_EQ(rows, speeds[rows].id);
        ++rows;
    }
    EXPECT_EQ(19, rows);
    EXPECT_STREQ("44_736MB_T3", speeds[18].name);
    EXPECT_EQ(0.1f, speeds[0].perPlayerCost);
    EXPECT_EQ(0.11111111f, speeds[1].perPlayerCost);
}

TEST(ConnectionSpeeds, RecommendedMaxPlayers) {
    struct Case {
        int id, halving, dedicated, want;
    };
    // Row 6 gives 8 players and 4 with halving at 1, while row 0 goes from 1 to 2 when dedicated
    // is set. Row 18 stays at 50 with both set, and row 11 stays at 28 with halving at 2. Ids 19
    // and -5 lie outside the table and give the same results as row 0.
    const Case cases[] = {
        {0, 0, 0, 1},  {0, 0, 1, 2},   {18, 0, 0, 50}, {18, 1, 1, 50}, {1, 0, 0, 3},  {6, 0, 0, 8},  {6, 1, 0, 4},
        {6, -1, 1, 5}, {17, 0, 0, 50}, {11, 0, 0, 28}, {11, 2, 0, 28}, {19, 0, 0, 1}, {-5, 0, 1, 2},  // no such row
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.want, net_RecommendedMaxPlayers(k.id, k.halving, k.dedicated))
            << k.id << " " << k.halving << " " << k.dedicated;
}

TEST(ConnectionSpeeds, SendIntervalByConnectionType) {
    struct Case {
        int type, host, lanMode, interval, second;
    };
    // For types 1 to 6 the two results multiply to 12: 12 by 1, 6 by 2 or 3 by 4. The LAN mode
    // matters for type 2 on the host, where 0 and the unknown mode 7 give the same pair. Type 0
    // gives 1 and 0, and unknown types give 1 and 1.
    const Case cases[] = {
        {0, 0, 0, 1, 0},  {1, 0, 0, 12, 1}, {4, 1, 0, 12, 1}, {5, 0, 0, 12, 1}, {6, 0, 0, 12, 1},
        {2, 1, 1, 12, 1}, {2, 1, 2, 6, 2},  {2, 1, 0, 3, 4},  {2, 1, 7, 3, 4},  {2, 0, 1, 6, 2},
        {3, 1, 1, 6, 2},  {9, 0, 0, 1, 1},  {-1, 1, 1, 1, 1},
    };
    for (const Case& k : cases) {
        fakegame::isNetworked = 1;
        fakegame::isHost = k.host;
        fakegame::setLanMode(k.lanMode);
        // No case expects -9, so a call that leaves the second result unwritten fails.
        int second = -9;
        EXPECT_EQ(k.interval, net_GetConnectionRate(k.type, &second)) << k.type;
        EXPECT_EQ(k.second, second) << k.type;
    }
    fakegame::isNetworked = 0;
    fakegame::isHost = 0;
    fakegame::setLanMode(0);
}

TEST(SplitArgs, WordsQuotesAndCapacity) {
    struct Case {
        const char* text;
        int maxWords;
        std::vector<std::string> want;
    };
    // Only spaces separate words; a tab stays inside its word. Quotes are dropped and keep spaces
    // together, even when the closing one is missing, and a quote inside a word does not split it.
    // Words past maxWords are dropped.
    const Case cases[] = {
        {"ban \"a b\" \"c\"", 8, {"ban", "a b", "c"}},
        {"  kick   7  ", 8, {"kick", "7"}},
        {"tab\tis\ta word", 8, {"tab\tis\ta", "word"}},
        {"say \"unclosed quote", 8, {"say", "unclosed quote"}},
        {"x\"\"y", 8, {"xy"}},
        {"a b c d", 2, {"a", "b"}},
        {"", 8, {}},
        {"   ", 8, {}},
    };
    for (const Case& k : cases) {
        char buffer[64];
        char* words[8] = {};
        int n = net_SplitArgs(k.text, buffer, sizeof buffer, words, k.maxWords);
        std::vector<std::string> got(words, words + n);
        EXPECT_EQ(k.want, got) << k.text;
    }
    char buffer[8];
    char* words[4];
    EXPECT_EQ(0, net_SplitArgs(nullptr, buffer, sizeof buffer, words, 4));
    EXPECT_EQ(0, net_SplitArgs("a", nullptr, 8, words, 4));
    EXPECT_EQ(0, net_SplitArgs("a", buffer, sizeof buffer, nullptr, 4));
    // A buffer too small keeps what fits, terminated.
    EXPECT_EQ(2, net_SplitArgs("abcd efghij", buffer, sizeof buffer, words, 4));
    EXPECT_STREQ("abcd", words[0]);
    // "abcd" and its terminator take five of the eight bytes, which leaves room for "ef" and its
    // terminator.
    EXPECT_STREQ("ef", words[1]);
}

TEST(NetText, EqualNoCase) {
    EXPECT_EQ(1, net_StrEqualNoCase("Ban", "bAN"));
    EXPECT_EQ(0, net_StrEqualNoCase("ban", "bans"));
    EXPECT_EQ(0, net_StrEqualNoCase(nullptr, "x"));
    EXPECT_EQ(0, net_StrEqualNoCase("x", nullptr));
    EXPECT_EQ(1, net_StrEqualNoCase("", ""));
}

TEST(NetFiles, ExistsAppendAndOpen) {
    testutil::ScratchDir dir;
    EXPECT_EQ(0, net_FileExists("punt.log"));
    // A directory does not count as an existing file.
    EXPECT_EQ(0, net_FileExists("."));
    EXPECT_EQ(0, net_FileExists(nullptr));

    net_AppendLogLine("punt.log", "first");
    net_AppendLogLine("punt.log", std::string(3000, 'x').c_str());
    EXPECT_EQ(1, net_FileExists("punt.log"));
    std::string text = testutil::readText(dir.file("punt.log"));
    // Each line gets a CR LF ending, and a long one is cut to 2045 characters so that the ending
    // still fits: 2047 bytes in all.
    EXPECT_EQ("first\r\n" + std::string(2045, 'x') + "\r\n", text);

    FILE* f = nullptr;
    // A mode that is not known is refused, as is a null name.
    EXPECT_EQ(-1, net_OpenLogFile("other.log", &f, 3));
    EXPECT_EQ(-1, net_OpenLogFile(nullptr, &f, NET_LOG_READ));
    ASSERT_EQ(0, net_OpenLogFile("fresh.log", &f, NET_LOG_READ));  // a missing file is created
    net_CloseLogFile(f);
    EXPECT_EQ(1, net_FileExists("fresh.log"));
    ASSERT_EQ(0, net_OpenLogFile("punt.log", &f, NET_LOG_APPEND));
    net_WriteLine(f, "third");
    net_CloseLogFile(f);
    text = testutil::readText(dir.file("punt.log"));
    EXPECT_EQ("third\r\n", text.substr(text.size() - 7));
}

// The whole-file reader of the ban list and the score file: the text as the file holds it, with a
// terminating zero (an empty file gives an empty text), and null for a missing file or one above
// the caller's limit (the score file takes the largest size a file can have).
TEST(NetFiles, WholeTextFilesUpToTheirLimit) {
    testutil::ScratchDir dir;
    struct Case {
        std::string text;
        int32_t limit;
        // The limit is inclusive: 17 bytes pass a limit of 17, but 7 bytes fail a limit of 6. The
        // explicit length of 17 keeps the embedded zero and the literal's own terminator as file
        // content.
        bool read;
    } cases[] = {{"", 0, true},
                 {std::string("VERSION 20\r\n\0BAN", 17), 17, true},
                 {"BAN \"a\"", 6, false},
                 {std::string(70000, 'x'), INT32_MAX, true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(testutil::writeFile(dir.file("t.txt"), c.text));
        char* text = net_LoadTextFile("t.txt", c.limit);
        ASSERT_EQ(c.read, text != nullptr) << c.text.size();
        if (!text) continue;
        // The comparison goes by length because a string comparison would stop at the embedded
        // zero.
        EXPECT_EQ(0, std::memcmp(c.text.data(), text, c.text.size())) << c.text.size();
        EXPECT_EQ('\0', text[c.text.size()]);
        // The caller owns the returned text and releases it with mem_Free.
        mem_Free(text);
    }
    EXPECT_EQ(nullptr, net_LoadTextFile("missing.txt", INT32_MAX));
    EXPECT_EQ(nullptr, net_LoadTextFile(nullptr, INT32_MAX));
}
