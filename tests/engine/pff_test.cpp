/*
 * Checks reading of PFF packs: opening and validating the file, finding entries by name, loading
 * them whole or in part, and seeking inside one. The tests build packs with the fixture writer,
 * patch bytes where the writer would refuse or never produce them, and then go through pff_Open
 * and the lookup calls. A lookup by name also selects the entry in pack->current, which reads and
 * seeks then work on, so the order of calls matters. Closing a pack must also remove it from the
 * slot it is mounted in.
 */
#include "engine/pff.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstring>
#include <functional>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/pff_key.h"
#include "fixed_field.h"
#include "pff_writer.h"
#include "scratch.h"

namespace {

using fixtures::PffWriterEntry;

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

class Pack : public ::testing::Test {
protected:
    testutil::ScratchDir dir;
    PffArchive* pack = nullptr;

    void SetUp() override {
        // The heap is global and may already be set up by an earlier test, so it is initialised
        // only when it has no region yet.
        ASSERT_TRUE(mem_State.sysHeap.region || mem_InitSys() == 0);
        file_Init();
    }
    // Also runs with a null pack, for tests that never open one or have closed it themselves.
    void TearDown() override { pff_Close(pack); }

    void open(const std::vector<PffWriterEntry>& entries, uint32_t recordLength = 36) {
        ASSERT_TRUE(fixtures::pff_WriteFile("test.pff", entries, recordLength));
        // The assertions here leave only this helper, not the test that called it.
        pack = pff_Open("test.pff");
        ASSERT_NE(nullptr, pack);
    }
    // A pack whose record `index` holds `raw` in its whole name field, unterminated when it fills
    // it: names no writer of ours stores, as a foreign or damaged pack may hold them.
    void openWithRawName(const std::vector<PffWriterEntry>& entries, size_t index, const std::string& raw,
                         uint32_t recordLength = 36) {
        std::vector<uint8_t> f = fixtures::pff_Build(entries, recordLength);
        // The name fills the record from byte 16 to its end, so a 36-byte record takes exactly 20
        // characters. A longer string would run on into the next record or past the table.
        ASSERT_EQ(recordLength - 16, raw.size());
        // The header keeps the table's offset at byte 16. For index 1 and 36-byte records the name
        // therefore starts at table + 36 + 16.
        std::memcpy(&f[get_u32le(&f[16]) + index * recordLength + 16], raw.data(), raw.size());
        ASSERT_TRUE(testutil::writeFile("test.pff", f.data(), f.size()));
        pack = pff_Open("test.pff");
        ASSERT_NE(nullptr, pack);
    }
    std::string load(const char* name) {
        char* p = static_cast<char*>(pff_LoadEntry(name, pack));
        // A marker rather than an empty string, so that a failed load cannot be mistaken for an
        // empty entry.
        if (!p) return "<null>";
        // The length is asked for by name, because the data may contain zero bytes and need not
        // end in one.
        std::string s(p, static_cast<size_t>(pff_EntrySize(name, pack)));
        mem_Free(p);
        return s;
    }
};

TEST_F(Pack, LayoutIsHeaderDataThenTable) {
    for (uint32_t recordLength : {32u, 36u}) {
        std::vector<uint8_t> f = fixtures::pff_Build({{"a", bytesOf("xyz")}, {"bb", bytesOf("12345")}}, recordLength);
        // The header takes 20 bytes and the data 3 + 5, so the table starts at 28 and the second
        // entry's data at 20 + 3 = 23.
        ASSERT_EQ(20u + 8u + 2 * recordLength, f.size());
        EXPECT_EQ(20u, get_u32le(&f[0]));
        EXPECT_EQ(2u, get_u32le(&f[8]));
        EXPECT_EQ(recordLength, get_u32le(&f[12]));
        EXPECT_EQ(28u, get_u32le(&f[16]));
        const uint8_t* second = &f[28 + recordLength];
        EXPECT_EQ(23u, get_u32le(second + 4));
        EXPECT_EQ(5u, get_u32le(second + 8));
        EXPECT_STREQ("bb", reinterpret_cast<const char*>(second + 16));
    }
}

TEST_F(Pack, LookupIgnoresCaseAndTrailingBlanks) {
    open({{"zeta.txt", bytesOf("z")},
          {"Alpha.def", bytesOf("a")},
          {"\xE9t\xE9.bin", bytesOf("e")},
          {"mid", bytesOf("m")}});
    // Blanks count at the front but not at the end, and a name of blanks alone finds nothing. Only
    // ASCII letters are folded: the byte 0xE9 is the same in every spelling here.
    const struct {
        const char* name;
        int found;
    } cases[] = {{"alpha.def", 1}, {"ALPHA.DEF   ", 1}, {"zeta.TXT", 1},   {"\xE9T\xE9.BIN", 1},
                 {"MID", 1},       {"alpha", 0},        {" alpha.def", 0}, {"", 0},
                 {" ", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.found, pff_Exists(c.name, pack)) << c.name;
        // Each lookup has to set the flag afresh, so hits and misses are mixed on purpose.
        EXPECT_EQ(!c.found, pack->notFound) << c.name;
    }
    // Names sit sorted by unsigned byte order after the load.
    EXPECT_STREQ("ALPHA.DEF", pack->entries[0].name);
    // As a signed char 0xE9 is negative and would sort first; as an unsigned byte it comes after
    // all the letters.
    EXPECT_STREQ("\xE9T\xE9.BIN", pack->entries[3].name);
    EXPECT_EQ("a", load("alpha.def  "));
    EXPECT_EQ(nullptr, pff_LoadEntry("nothing", pack));
    EXPECT_EQ(-1, pff_EntrySize("nothing", pack));
    // A miss clears the selected entry, so later reads cannot go on from the one loaded before it.
    EXPECT_EQ(nullptr, pack->current);
}

TEST_F(Pack, LongNamesAreBoundedByTheRecordAndTheKey) {
    std::string longest(19, 'N');
    // Nineteen Ns and an X fill all 20 bytes and leave no room for a terminator. The reader has to
    // give up the last byte for one, which drops the X.
    openWithRawName({{"placeholder", bytesOf("cut")}, {"short", bytesOf("s")}}, 0, longest + "X");
    EXPECT_EQ(1, pff_Exists(longest.c_str(), pack));  // read cut to 19 characters
    // A key that is too long must miss. Cut to 19 characters it would wrongly match the first
    // entry.
    EXPECT_EQ(0, pff_Exists(std::string(300, 'N').c_str(), pack));
    // Trailing blanks do not count towards the length of the key, even 200 of them.
    EXPECT_EQ(1, pff_Exists((std::string("short") + std::string(200, ' ')).c_str(), pack));
    EXPECT_EQ(0, pff_Exists(nullptr, pack));
}

TEST_F(Pack, ThirtyTwoByteRecordsHoldFifteenCharacters) {
    // A 32-byte record leaves 16 bytes for the name, that is 15 characters and the terminator.
    open({{"abcdefghijklmno", bytesOf("1")}}, 32);
    EXPECT_EQ(1, pff_Exists("abcdefghijklmno", pack));
    EXPECT_EQ("1", load("ABCDEFGHIJKLMNO"));
}

// The writer refuses a name its record cannot hold with the terminator rather than storing it cut
// (a cut name is found under another name, or not at all), and the error names the entry.
TEST(PackWriter, RefusesNamesLongerThanTheRecordHolds) {
    const std::vector<uint8_t> one = bytesOf("1");
    EXPECT_NO_THROW(fixtures::pff_Build({{std::string(19, 'A'), one}}));
    EXPECT_NO_THROW(fixtures::pff_Build({{std::string(15, 'A'), one}}, 32));
    EXPECT_THROW(fixtures::pff_Build({{std::string(16, 'A'), one}}, 32), fixtures::FieldTooLong);
    // A plain EXPECT_THROW would not give access to the message, which has to name the second
    // entry and not the valid first one.
    try {
        fixtures::pff_Build({{"short.bad", one}, {"PLAYER_CROUCHWALK.BAD", one}});
        ADD_FAILURE() << "a 21-character name was taken";
    } catch (const fixtures::FieldTooLong& e) {
        EXPECT_NE(nullptr, std::strstr(e.what(), "\"PLAYER_CROUCHWALK.BAD\"")) << e.what();
    }
    testutil::ScratchDir dir;
    EXPECT_THROW(fixtures::pff_WriteFile("long.pff", {{std::string(20, 'A'), one}}), fixtures::FieldTooLong);
    // The name is refused before a file is made, so no half-written pack is left behind.
    EXPECT_FALSE(testutil::fileExists("long.pff"));
}

TEST_F(Pack, ScrambledEntriesAreUnscrambledOnlyWhenLoadedWhole) {
    std::vector<uint8_t> plain(100);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 3);
    open({{"secret", plain, true}, {"plain", bytesOf("visible")}});
    EXPECT_EQ(std::string(plain.begin(), plain.end()), load("secret"));
    std::vector<uint8_t> into(plain.size());
    EXPECT_EQ(100, pff_LoadEntryInto("secret", into.data(), pack));
    EXPECT_EQ(plain, into);
    // Without a buffer the call only reports the size, which lets a caller allocate first.
    EXPECT_EQ(100, pff_LoadEntryInto("secret", nullptr, pack));
    std::vector<uint8_t> block(10), stored(plain.begin() + 40, plain.begin() + 50);
    // A partial read gives the bytes as they are stored, still scrambled.
    EXPECT_EQ(10, pff_LoadEntryBlock("secret", block.data(), 40, 10, pack));
    std::vector<uint8_t> scrambled = plain;
    // Unscrambling is an XOR with a key stream, so applying it to plain bytes scrambles them. It
    // has to run over the whole entry before the slice is taken, because the stream starts at the
    // entry's first byte: byte 40 needs the 41st key byte, not the first.
    pff_Unscramble(scrambled.data(), scrambled.size());
    EXPECT_EQ(std::vector<uint8_t>(scrambled.begin() + 40, scrambled.begin() + 50), block);
    EXPECT_EQ("visible", load("plain"));
}

// A large scrambled entry of odd length loads byte for byte through both whole-entry calls, and
// leaves the position at the entry's end: copied out of the pack's view, and read a piece at a
// time and unscrambled in place where the system refused a view.
TEST_F(Pack, LargeScrambledEntryLoadsWholeWithAndWithoutAView) {
    std::vector<uint8_t> plain((9u << 20) + 37);
    // The product alone repeats every 256 bytes. The shifted part changes every 8192, so a piece
    // copied 8192 bytes out of place still differs.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>((i * 131) ^ (i >> 13));
    open({{"big", plain, true}});
    ASSERT_NE(nullptr, pack->view);
    const uint8_t* view = pack->view;
    const int32_t size = static_cast<int32_t>(plain.size());
    for (const bool viewed : {true, false}) {
        // A null view sends the load down the path that reads from the file.
        pack->view = viewed ? view : nullptr;
        std::vector<uint8_t> into(plain.size());
        EXPECT_EQ(size, pff_LoadEntryInto("big", into.data(), pack)) << viewed;
        EXPECT_TRUE(into == plain) << viewed;
        // Moving by 0 from the current position just reports it.
        EXPECT_EQ(size, pff_Seek(0, 1, pack)) << viewed;
        uint8_t* p = static_cast<uint8_t*>(pff_LoadEntry("big", pack));
        ASSERT_NE(nullptr, p) << viewed;
        EXPECT_EQ(0, std::memcmp(p, plain.data(), plain.size())) << viewed;
        mem_Free(p);
    }
    // TearDown closes the pack and has to find the view that pff_Open set.
    pack->view = view;
}

// A pack cut short after it was opened: a whole load of an entry it no longer holds fails with
// an error instead of touching the view past the file's end, and the entries still whole load.
TEST_F(Pack, EntryCutOffAfterOpeningFailsToLoad) {
    // The data covers more than three pages of 4096 bytes, so the cut leaves whole pages of the
    // view with no file behind them. Touching such a page would end the process with a bus error.
    std::vector<uint8_t> plain(3 * 4096 + 5, 0x42);
    open({{"kept", bytesOf("whole"), true}, {"cut", plain, true}});
    ASSERT_NE(nullptr, pack->view);
    // The lookup selects the entry, and the line below takes its offset from pack->current. The
    // writer stores data in the order given, so "kept" lies before the cut.
    ASSERT_EQ(1, pff_Exists("cut", pack));
    ASSERT_EQ(0, ::truncate("test.pff", pack->current->offset + 100));
    std::vector<uint8_t> into(plain.size());
    EXPECT_EQ(-1, pff_LoadEntryInto("cut", into.data(), pack));
    EXPECT_EQ(nullptr, pff_LoadEntry("cut", pack));
    EXPECT_EQ("whole", load("kept"));
}

// The stream against the rotating key itself, for lengths either side of the vector steps and
// starts at every alignment.
TEST_F(Pack, UnscrambleFollowsTheRotatingKey) {
    for (size_t n : {0u, 1u, 31u, 32u, 33u, 100u, 127u, 128u, 129u, 255u, 256u, 300u, 4099u}) {
        for (size_t start : {0u, 1u, 7u, 16u}) {
            std::vector<uint8_t> buffer(start + n, 0x5A), expect(n);
            uint32_t key = kPffKey;
            for (size_t i = 0; i < n; ++i) {
                // The key turns left by 7 bits before each byte, the first included. Since 7 and
                // 32 share no factor, it is back at its start after 32 bytes, so the stream
                // repeats with that period.
                key = (key << 7) | (key >> 25);
                expect[i] = static_cast<uint8_t>(0x5A ^ (key & 0xFF));
            }
            pff_Unscramble(buffer.data() + start, n);
            EXPECT_EQ(expect, std::vector<uint8_t>(buffer.begin() + static_cast<std::ptrdiff_t>(start), buffer.end()))
                << n << " from " << start;
        }
    }
}

TEST_F(Pack, EmptyEntryLoadsAsAnEmptyBlock) {
    open({{"empty", {}}});
    void* p = pff_LoadEntry("empty", pack);
    // An empty entry still gives a block that has to be freed; null is kept for failure.
    EXPECT_NE(nullptr, p);
    EXPECT_EQ(0, pff_EntrySize("empty", pack));
    mem_Free(p);
}

TEST_F(Pack, ReadsAndSeeksStayInsideTheEntry) {
    open({{"first", bytesOf("0123456789")}, {"second", bytesOf("ABCDEF")}});
    ASSERT_EQ(1, pff_OpenEntry("first", pack));
    char buf[32] = {};
    EXPECT_EQ(4, pff_Read(buf, 4, pack));
    EXPECT_EQ("0123", std::string(buf, 4));
    // Reading all 32 bytes would run on into the data of the second entry.
    EXPECT_EQ(6, pff_Read(buf, 32, pack));  // stops at the entry's end
    EXPECT_EQ("456789", std::string(buf, 6));
    // Origin 0 counts from the start of the entry, 1 from the current position and 2 from its end.
    // Origin 3 takes an offset in the pack file: this entry starts right behind the 20-byte
    // header, so 20 gives position 0 and 30 gives 10. The rows depend on their order: the first
    // seeks to 2 and reads one byte, so moving on by 3 gives 6.
    const struct {
        int32_t offset;
        int origin;
        int32_t position;
        char next;  // the byte a one-byte read gives there, 0 for none
    } seeks[] = {{2, 0, 2, '2'}, {3, 1, 6, '6'}, {-4, 2, 6, '6'}, {0, 2, 10, 0}, {20, 3, 0, '0'}, {30, 3, 10, 0}};
    for (const auto& s : seeks) {
        EXPECT_EQ(s.position, pff_Seek(s.offset, s.origin, pack)) << s.origin;
        // Cleared so that a read that gives nothing leaves the 0 the table expects.
        buf[0] = 0;
        EXPECT_EQ(s.next ? 1 : 0, pff_Read(buf, 1, pack)) << s.origin;
        EXPECT_EQ(s.next, buf[0]) << s.origin;
    }
    // A target before the start of the entry is an error and is not moved to 0.
    EXPECT_EQ(-1, pff_Seek(-100, 0, pack));
    EXPECT_EQ(2, pff_LoadEntryBlock("first", buf, 8, 4, pack));  // only 2 bytes are left
    EXPECT_EQ(0, pff_LoadEntryBlock("first", buf, 50, 4, pack));
    EXPECT_EQ(0, pff_LoadEntryBlock("first", buf, -5, 4, pack));
}

TEST_F(Pack, ClosingForgetsTheMountedSlot) {
    open({{"a", bytesOf("1")}});
    file_MountArchive(2, pack);
    pff_Close(pack);
    // Keeps TearDown from closing the same pack twice.
    pack = nullptr;
    EXPECT_EQ(nullptr, file_GetArchive(2));
    EXPECT_EQ(0, file_State.mounted);
}

// Damaged or hostile pack files are refused with an error, never read out of bounds.
TEST_F(Pack, BadPackFilesAreRefused) {
    const std::vector<PffWriterEntry> entries = {{"one", bytesOf("11111")}, {"two", bytesOf("22")}};
    const std::vector<uint8_t> good = fixtures::pff_Build(entries);
    const uint32_t table = get_u32le(&good[16]);
    // Each case damages a fresh copy in one place. A count of 0x80000000 times 36 is a multiple of
    // 2^32 and wraps to 0, which a 32-bit check would take for a tiny table. In the same way
    // offset 0xFFFFFFFE plus size 5 wraps to 3. A header length above 20 is accepted, and so is an
    // unterminated name.
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool opens;
    } cases[] = {
        {"intact", [](std::vector<uint8_t>&) {}, true},
        {"empty file", [](std::vector<uint8_t>& f) { f.clear(); }, false},
        {"header cut", [](std::vector<uint8_t>& f) { f.resize(12); }, false},
        {"header length below 20", [](std::vector<uint8_t>& f) { put_u32le(&f[0], 8); }, false},
        {"header length above 20", [](std::vector<uint8_t>& f) { put_u32le(&f[0], 4000); }, true},
        {"record length 0", [](std::vector<uint8_t>& f) { put_u32le(&f[12], 0); }, false},
        {"record length huge", [](std::vector<uint8_t>& f) { put_u32le(&f[12], 0xFFFFFFF0u); }, false},
        {"count times length overflows", [](std::vector<uint8_t>& f) { put_u32le(&f[8], 0x80000000u); }, false},
        {"table beyond the end", [](std::vector<uint8_t>& f) { put_u32le(&f[16], 0xFFFFFF00u); }, false},
        {"table cut short", [](std::vector<uint8_t>& f) { f.resize(f.size() - 10); }, false},
        {"entry beyond the end", [&](std::vector<uint8_t>& f) { put_u32le(&f[table + 8], 1000); }, false},
        {"entry offset wraps", [&](std::vector<uint8_t>& f) { put_u32le(&f[table + 4], 0xFFFFFFFEu); }, false},
        {"unterminated name", [&](std::vector<uint8_t>& f) { std::memset(&f[table + 16], 'Q', 20); }, true},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> f = good;
        c.damage(f);
        ASSERT_TRUE(testutil::writeFile("bad.pff", f.data(), f.size()));
        PffArchive* a = pff_Open("bad.pff");
        EXPECT_EQ(c.opens, a != nullptr) << c.what;
        if (a) {
            // Where the pack still opens, the second entry has to load, even when the first one's
            // name was overwritten.
            char* p = static_cast<char*>(pff_LoadEntry("two", a));
            ASSERT_NE(nullptr, p) << c.what;
            EXPECT_EQ("22", std::string(p, 2)) << c.what;
            mem_Free(p);
        }
        // Also called with null for each pack that was refused.
        pff_Close(a);
    }
    EXPECT_EQ(nullptr, pff_Open("missing.pff"));
    EXPECT_EQ(nullptr, pff_Open(std::string(200, 'p').c_str()));
}

TEST_F(Pack, LongRecordsAreReadByTheirFirst36Bytes) {
    // Records lie 100 bytes apart though only the first 36 are used. Finding both entries shows
    // that the reader steps by the stored record length and not by 36.
    open({{"wide", bytesOf("w")}, {"other", bytesOf("o")}}, 100);
    EXPECT_EQ("w", load("WIDE"));
    EXPECT_EQ("o", load("other"));
}

}  // namespace
