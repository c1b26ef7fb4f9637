/*
 * Runs the file layer against real files in a scratch directory, packs built by the fixture
 * writer, and files held in memory. The fixture's mount writes a pack, opens it, keeps it for
 * closing and puts it in a slot; file_SetLooseFirst then decides whether the disk is asked before
 * the slots. Mounted slots, settings and the last lookup's result live in one global state, so
 * each test starts and ends with file_Init and the open log off.
 */
#include "engine/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/mem.h"
#include "engine/pff.h"
#include "pff_writer.h"
#include "scratch.h"

namespace {

// Copies no terminating zero, so an entry is exactly as long as its text and the sizes expected
// below are plain character counts.
std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Loose files on disk and packs opened from fixtures, all unmounted and closed afterwards.
class Files : public ::testing::Test {
protected:
    testutil::ScratchDir dir;
    // Archives TearDown has to close. A test that calls pff_Open itself adds the result here; a
    // pack mounted in two slots is listed once, so it is closed once.
    std::vector<PffArchive*> packs;

    void SetUp() override {
        // The heap serves the whole process: when its region is already there, the || skips a
        // second mem_InitSys.
        ASSERT_TRUE(mem_State.sysHeap.region || mem_InitSys() == 0);
        file_Init();
        file_SetOpenLog(0);
    }
    void TearDown() override {
        for (PffArchive* p : packs) pff_Close(p);
        file_Init();
        file_SetOpenLog(0);
    }
    void mount(int slot, const std::string& file, const std::vector<fixtures::PffWriterEntry>& entries) {
        ASSERT_TRUE(fixtures::pff_WriteFile(file, entries));
        PffArchive* a = pff_Open(file.c_str());
        ASSERT_NE(nullptr, a);
        packs.push_back(a);
        file_MountArchive(slot, a);
    }
    // The length comes from a second lookup by name, so the text matches only if the load and the
    // size call find the same file. A null load becomes "<null>", which the tests use to mean not
    // found.
    std::string loadText(const char* name) {
        char* p = static_cast<char*>(file_LoadFileEx(name));
        if (!p) return "<null>";
        std::string s(p, static_cast<size_t>(file_FileSizeEx(name)));
        mem_Free(p);
        return s;
    }
};

TEST_F(Files, LookupOrderFollowsLooseFirstAndSlots) {
    testutil::writeFile("shared.txt", "disk");
    testutil::writeFile("diskonly.txt", "only on disk");
    EXPECT_EQ("disk", loadText("SHARED.TXT"));  // nothing mounted: the disk
    // Slot 5 is mounted before slot 1, so "slot 1" winning below comes from the lower slot number
    // and not from the order of mounting.
    mount(5, "b.pff", {{"shared.txt", bytesOf("slot 5")}, {"five.txt", bytesOf("5")}});
    mount(1, "a.pff", {{"shared.txt", bytesOf("slot 1")}});
    // With looseFirst 0 and a pack mounted the disk is not asked, so diskonly.txt is missing
    // although it exists. With 1 the disk comes first and the slots still follow, so five.txt is
    // found.
    const struct {
        int looseFirst;
        const char* name;
        std::string content;
    } cases[] = {
        {0, "shared.txt", "slot 1"},  {0, "diskonly.txt", "<null>"},       {0, "five.txt", "5"},
        {1, "shared.txt", "disk"},    {1, "diskonly.txt", "only on disk"}, {1, "five.txt", "5"},
        {1, "nowhere.txt", "<null>"},
    };
    for (const auto& c : cases) {
        file_SetLooseFirst(c.looseFirst);
        EXPECT_EQ(c.content, loadText(c.name)) << c.looseFirst << " " << c.name;
        EXPECT_EQ(c.content != "<null>", file_Exists(c.name)) << c.name;
        // The flag follows the latest lookup both ways: five.txt, found right after a miss, has to
        // clear it again.
        EXPECT_EQ(c.content == "<null>", file_State.notFound) << c.name;
    }
    // The call returns the previous setting, which the last case left at 1.
    EXPECT_EQ(1, file_SetLooseFirst(0));
}

// A memory file stands where a disk file of its name would: found before the disk, in any letter
// case and separator, by every whole-file, block and current-file call and by pack opening; gone
// once removed; never searched when the disk is not.
TEST_F(Files, MemoryFilesStandInForDiskFiles) {
    testutil::writeFile("data.txt", "on disk");
    const std::string bytes = "in memory";
    std::vector<uint8_t> packBytes = fixtures::pff_Build({{"inner.txt", bytesOf("packed")}});
    ASSERT_TRUE(file_SetMemoryFile("Dir\\DATA.txt", bytes.data(), int32_t(bytes.size())));
    ASSERT_TRUE(file_SetMemoryFile("mem.pff", packBytes.data(), int32_t(packBytes.size())));
    EXPECT_FALSE(file_SetMemoryFile("bad", bytes.data(), -1));
    EXPECT_EQ("in memory", loadText("dir/data.TXT"));
    EXPECT_EQ("on disk", loadText("data.txt"));  // another name: the disk
    char buf[8] = {};
    EXPECT_EQ(3, file_RawLoadBlockEx("dir\\data.txt", buf, 6, 8));  // three bytes left from 6
    // In "in memory" the offsets 6, 7 and 8 hold o, r and y; the other five bytes asked for do not
    // exist.
    EXPECT_EQ("ory", std::string(buf, 3));
    EXPECT_EQ(-1, file_RawLoadBlockEx("dir\\data.txt", buf, -1, 1));
    ASSERT_GE(file_OpenEx("DIR/DATA.TXT"), 0);
    // The second argument works as in C's fseek: 2 counts from the end, 0 from the start.
    EXPECT_EQ(9, file_SeekEx(0, 2));
    EXPECT_EQ(0, file_ReadEx(buf, 4));  // at the end
    EXPECT_EQ(2, file_SeekEx(2, 0));
    EXPECT_EQ(4, file_ReadEx(buf, 4));
    EXPECT_EQ(" mem", std::string(buf, 4));
    EXPECT_EQ(-1, file_Write("x", 1));  // read-only
    file_Close();
    PffArchive* a = pff_Open("MEM.PFF");
    ASSERT_NE(nullptr, a);
    packs.push_back(a);
    file_MountArchive(0, a);
    EXPECT_EQ("packed", loadText("inner.txt"));
    EXPECT_EQ("<null>", loadText("dir/data.txt"));  // archives only: memory files are not asked either
    // With the pack still mounted, memory files would not be asked at all. Emptying the slot first
    // makes the null two lines down prove the removal.
    file_MountArchive(0, nullptr);
    EXPECT_TRUE(file_SetMemoryFile("dir/data.txt", nullptr, 0));
    EXPECT_EQ("<null>", loadText("dir/data.txt"));
    EXPECT_TRUE(file_SetMemoryFile("mem.pff", nullptr, 0));
    // Both earlier names are gone, so all eight places are free. A non-null pointer with size 0
    // takes a place; a null pointer gives it back.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(file_SetMemoryFile(("m" + std::to_string(i)).c_str(), "", 0)) << i;
    EXPECT_FALSE(file_SetMemoryFile("ninth", "", 0));  // eight names at most
    for (int i = 0; i < 8; ++i) file_SetMemoryFile(("m" + std::to_string(i)).c_str(), nullptr, 0);
}

TEST_F(Files, MountingCountsNonEmptySlots) {
    mount(0, "a.pff", {{"x", bytesOf("x")}});
    // Slots 16 and -1 lie outside the table: the calls change nothing and the count stays at 1.
    file_MountArchive(16, packs[0]);
    file_MountArchive(-1, packs[0]);
    EXPECT_EQ(1, file_State.mounted);
    // The count is of filled slots, not of different archives, so the same pack in a second slot
    // makes it 2.
    file_MountArchive(3, packs[0]);
    EXPECT_EQ(2, file_State.mounted);
    EXPECT_EQ(packs[0], file_GetArchive(3));
    EXPECT_EQ(nullptr, file_GetArchive(16));
    file_MountArchive(3, nullptr);
    EXPECT_EQ(1, file_State.mounted);
}

TEST_F(Files, WholeAndPartialLoadsFromDiskAndArchive) {
    testutil::writeFile("disk.bin", "0123456789");
    mount(0, "a.pff", {{"packed.bin", bytesOf("abcdefghij"), true}});
    file_SetLooseFirst(1);
    char buf[16] = {};
    for (const char* name : {"disk.bin", "packed.bin"}) {
        EXPECT_EQ(10, file_RawLoaderEx(name, nullptr)) << name;
        EXPECT_EQ(10, file_FileSizeEx(name)) << name;
        EXPECT_EQ(10, file_RawLoaderEx(name, buf)) << name;
        // Blocks land behind the ten whole-file bytes, at buf[10] to buf[14], so the whole load of
        // packed.bin, the last name, is still intact for the check after the loop.
        EXPECT_EQ(3, file_RawLoadBlockEx(name, buf + 10, 7, 3)) << name;
        EXPECT_EQ(2, file_RawLoadBlockEx(name, buf + 13, 8, 5)) << name;  // only two bytes left
    }
    EXPECT_EQ("abcdefghij", std::string(buf, 10));
    char raw[3];
    file_RawLoadBlockEx("packed.bin", raw, 7, 3);
    std::string stored = "abcdefghij";
    // Running pff_Unscramble over the plain text yields the stored bytes, which relies on the
    // operation being its own inverse.
    pff_Unscramble(stored.data(), stored.size());
    EXPECT_EQ(stored.substr(7, 3), std::string(raw, 3));  // blocks come as stored
    EXPECT_EQ(-1, file_RawLoaderEx("missing", buf));
    EXPECT_EQ(-1, file_FileSizeEx("missing"));
    EXPECT_EQ(-1, file_RawLoadBlockEx("missing", buf, 0, 1));
    EXPECT_EQ(-1, file_RawLoadBlockEx("disk.bin", buf, -1, 1));
}

TEST_F(Files, TheCurrentFileReadsSeeksAndCloses) {
    testutil::writeFile("loose.txt", "loose file");
    mount(0, "a.pff", {{"entry", bytesOf("ENTRY")}, {"after", bytesOf("AFTER")}});
    file_SetLooseFirst(1);
    char buf[32] = {};
    int h = file_OpenEx("loose.txt");
    // A disk file gives a handle above 1, while an archive entry gives exactly 1.
    ASSERT_GT(h, 1);
    EXPECT_EQ(0, file_State.inArchive);
    EXPECT_EQ(6, file_SeekEx(6, 0));
    EXPECT_EQ(4, file_ReadEx(buf, 32));
    EXPECT_EQ("file", std::string(buf, 4));
    EXPECT_EQ(0, file_Close());

    ASSERT_EQ(1, file_OpenEx("entry"));
    EXPECT_EQ(1, file_State.inArchive);
    EXPECT_EQ(0, file_State.currentSlotIndex);
    EXPECT_EQ(5, file_ReadEx(buf, 32));  // the entry's end, not the next entry
    EXPECT_EQ(0, file_ReadEx(buf, 32));
    // Positions count within the entry, not the pack: 5 - 4 = 1, which is why "NTRY" is read after
    // the close.
    EXPECT_EQ(1, file_SeekEx(-4, 2));
    EXPECT_EQ(0, file_Close());  // the archive stays open
    EXPECT_EQ(4, file_ReadEx(buf, 32));
    EXPECT_EQ("NTRY", std::string(buf, 4));
    EXPECT_EQ("AFTER", loadText("after"));
    EXPECT_EQ(-1, file_OpenEx("nowhere"));
}

TEST_F(Files, DiskOnlyCallsAndCreate) {
    mount(0, "a.pff", {{"inpack", bytesOf("p")}});
    EXPECT_EQ(0, file_ExistsOnDisk("inpack"));
    EXPECT_EQ(1, file_State.notFound);
    EXPECT_EQ(1, file_ExistsOnDisk("A.PFF"));
    std::filesystem::create_directory("folder");
    // A directory of that name does not count as a file.
    EXPECT_EQ(0, file_ExistsOnDisk("folder"));
    int h = file_Create("Made.txt");
    ASSERT_GE(h, 0);
    EXPECT_EQ(5, file_Write("hello", 5));
    EXPECT_EQ(0, file_CloseDisk());
    EXPECT_EQ("hello", testutil::readText("Made.txt"));
    ASSERT_GE(file_OpenDisk("made.TXT"), 0);
    char buf[8];
    EXPECT_EQ(2, file_SeekDisk(2, 0));
    EXPECT_EQ(3, file_Read(buf, 8));
    EXPECT_EQ(0, file_CloseDisk());
    // Missing folders are not created: the call fails and sets notFound.
    EXPECT_EQ(-1, file_Create("no/such/folder/x"));
    EXPECT_EQ(1, file_State.notFound);
}

TEST_F(Files, OpenLogNamesEveryFileInFull) {
    // Switching the log on has to replace this old text, not add to it: the final comparison
    // leaves no room for the line.
    testutil::writeFile("_filelog.txt", "from an earlier run\n");
    std::string longName(200, 'L');  // a line longer than 128 characters
    testutil::writeFile(longName, "x");
    mount(0, "a.pff", {{"inpack", bytesOf("p")}});
    file_SetLooseFirst(1);
    file_SetOpenLog(1);
    void* a = file_LoadFileEx(longName.c_str());
    void* b = file_LoadFileEx("inpack");
    file_Exists("inpack");  // a lookup alone is not logged
    // Turned off before the third load, so a name already logged once must not appear twice.
    file_SetOpenLog(0);
    void* c = file_LoadFileEx("inpack");
    mem_Free(c);
    mem_Free(a);
    mem_Free(b);
    std::string log = testutil::readText("_filelog.txt");
    EXPECT_EQ("LOADED FILE: " + longName + "\nPFF LOADED FILE: inpack\n", log);
}

}  // namespace
