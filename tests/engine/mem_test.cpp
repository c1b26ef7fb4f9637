/*
 * Tests a heap manager that carves one region into blocks, each a header followed by its payload.
 * The first group gives each test its own heap, reads headers directly to check sizes, splits,
 * merges and moves, and has the consistency check run at teardown. The front-end group works on
 * the shared mem_State heaps instead, so state left by one test is visible to the next, and those
 * tests either rebuild the heaps or accept what they find. Failed allocations and explicit dump
 * calls write text files, which are read back and compared.
 */
#include "engine/mem.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "heap_check.h"
#include "scratch.h"

namespace {

// The dump test below spells this size out as 96 in its expected text, so a change to the header
// must be carried over there.
constexpr int32_t H = kMemHeaderSize;

// Works only for the exact pointer an allocation returned, because the header ends where the
// payload begins.
MemBlock* header(void* p) { return reinterpret_cast<MemBlock*>(static_cast<uint8_t*>(p) - H); }

// A heap of its own per test, checked for consistency when the test ends.
class Heap : public ::testing::Test {
protected:
    testutil::ScratchDir dir;
    fastmemmanager heap{};

    // A failed ASSERT here returns from make only, and the calling test goes on. The id 7 is what
    // the dump test and the empty-heap test expect to find.
    void make(int64_t size) { ASSERT_EQ(0, mem_HeapCreate(&heap, 7, size)); }
    // Runs on whatever heap the test leaves behind, so a test that destroys its heap itself must
    // create another before it ends.
    void TearDown() override {
        EXPECT_EQ("", fixtures::heap_Check(&heap));
        mem_HeapDestroy(&heap);
    }
    void* alloc(int64_t size, const char* name = "t") { return mem_FastAlloc(&heap, size, name, 0); }
};

TEST_F(Heap, RequestsAreRoundedToWholeBlocksOf64) {
    make(1 << 20);
    const struct {
        // Sizes round up to a multiple of 64, so 65 gives 128 and 1000 gives 16 * 64 = 1024. Zero
        // and negative requests still get one unit of 64.
        int64_t asked;
        int32_t size;
    } cases[] = {{1, 64}, {0, 64}, {-5, 64}, {64, 64}, {65, 128}, {1000, 1024}};
    for (const auto& c : cases) {
        void* p = alloc(c.asked);
        ASSERT_NE(nullptr, p) << c.asked;
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 32);
        EXPECT_EQ(c.size, header(p)->size) << c.asked;
    }
}

TEST_F(Heap, ARestTooSmallForAHeaderStaysInsideTheBlock) {
    const struct {
        int32_t freeSize;  // the heap's only free block
        int32_t blocksAfter;
        // With 64 + H free, taking 64 leaves exactly H bytes, room for a header but no payload, so
        // the block keeps them. One byte more leaves a payload of 1, which is enough to split.
        int32_t sizeAfter;
    } cases[] = {{64 + H, 1, 64 + H}, {64 + H + 1, 2, 64}};
    for (const auto& c : cases) {
        // The first header comes out of the region too, so adding H makes the single free block
        // exactly freeSize bytes.
        make(H + c.freeSize);
        void* p = alloc(64);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(c.blocksAfter, heap.blocks) << c.freeSize;
        EXPECT_EQ(c.sizeAfter, header(p)->size) << c.freeSize;
        // Checked inside the loop because TearDown only sees the heap made last.
        EXPECT_EQ("", fixtures::heap_Check(&heap));
        mem_HeapDestroy(&heap);
    }
    // A heap of size 0 is created successfully without a region, which gives TearDown something
    // valid to check and destroy.
    make(0);
}

TEST_F(Heap, FirstFitTakesTheLowestBlockLargeEnough) {
    make(1 << 20);
    void* small = alloc(64);
    // The used blocks a and b keep the two holes apart from each other and from the free tail;
    // otherwise freeing would merge them.
    void* a = alloc(64);
    void* large = alloc(512);
    void* b = alloc(64);
    mem_FastFree(small);
    mem_FastFree(large);
    // 200 rounds to 256, which passes over the 64-byte hole and fits the 512-byte one.
    EXPECT_EQ(large, alloc(200));  // the lower hole is too small
    EXPECT_EQ(small, alloc(10));   // the lowest hole that fits
    mem_FastFree(a);
    mem_FastFree(b);
}

TEST_F(Heap, FreeingNeighboursInEitherOrderLeavesOneBlock) {
    for (bool lowerFirst : {true, false}) {
        make(1 << 16);
        void* p = alloc(100);
        void* q = alloc(100);
        // Without this block the freed pair would also merge with the tail, and there would be one
        // free block instead of two.
        void* guard = alloc(10);
        mem_FastFree(lowerFirst ? p : q);
        mem_FastFree(lowerFirst ? q : p);
        EXPECT_EQ(2, heap.freeBlocks);  // the merged pair and the tail
        // Each request of 100 became 128, and merging turns the upper block's header into payload:
        // 128 + 96 + 128 = 352.
        EXPECT_EQ(128 + H + 128, heap.freeFirst->size);
        mem_FastFree(guard);
        ASSERT_EQ(1, heap.blocks);
        EXPECT_EQ(static_cast<int32_t>(heap.regionSize) - H, heap.freeFirst->size);
        EXPECT_EQ("", fixtures::heap_Check(&heap));
        mem_HeapDestroy(&heap);
    }
    make(0);
}

TEST_F(Heap, FreeingNullOrAFreeBlockDoesNothing) {
    make(1 << 16);
    void* p = alloc(10);
    mem_FastFree(p);
    // Taken after the first free, which already merged p with the tail, so the second free must
    // leave this count alone.
    int32_t before = heap.freeBlocks;
    mem_FastFree(p);
    mem_FastFree(nullptr);
    EXPECT_EQ(before, heap.freeBlocks);
}

TEST_F(Heap, ReallocGrowsInPlaceOrMovesKeepingTheContents) {
    make(1 << 16);
    void* p = alloc(64);
    std::memset(p, 0xAB, 64);
    // A used block directly behind p rules out growing in place.
    void* wall = alloc(64);
    void* hole = alloc(1024);
    void* end = alloc(64);
    mem_FastFree(hole);
    // Shrinking or staying within the block changes nothing.
    EXPECT_EQ(p, mem_FastRealloc(p, 10));
    EXPECT_EQ(64, header(p)->size);
    // p's neighbour is used: it moves, name and id kept, old block freed.
    mem_FastSetId(p, 99);
    void* moved = mem_FastRealloc(p, 200);
    ASSERT_NE(p, moved);
    EXPECT_EQ(99, header(moved)->id);
    EXPECT_STREQ("t", header(moved)->name);
    // Only the old block's 64 bytes are defined after the move. The unsigned cast matters, since
    // 0xAB read as a signed char would compare as negative.
    for (int i = 0; i < 64; ++i) ASSERT_EQ(0xAB, static_cast<uint8_t*>(moved)[i]);
    EXPECT_EQ("", fixtures::heap_Check(&heap));
    mem_FastFree(moved);
    mem_FastFree(end);
    mem_FastFree(wall);
}

TEST_F(Heap, ReallocIntoAFreeNeighbourSplitsOrAbsorbsIt) {
    const struct {
        int64_t grow;  // new size for a 64-byte block followed by a free 256-byte block
        // Growing in place does not round to 64: 96 stays 96. The pair spans 64 + 96 + 256 = 416
        // bytes, so 416 - 96 - 96 leaves 224. In the second case 384 is asked and the 32 bytes
        // over cannot hold a header.
        int32_t sizeAfter;
        int32_t blocksAfter;
    } cases[] = {
        {96, 96, 3},                           // a free block of 224 bytes remains behind it
        {64 + H + 256 - 32, 64 + H + 256, 2},  // 32 bytes to spare: the neighbour is absorbed whole
    };
    for (const auto& c : cases) {
        make(1 << 16);
        void* p = alloc(64);
        void* next = alloc(256);
        // Keeps the freed neighbour at 256 bytes by separating it from the tail.
        void* guard = alloc(64);
        mem_FastFree(next);
        int32_t blocks = heap.blocks;
        EXPECT_EQ(p, mem_FastRealloc(p, c.grow));
        EXPECT_EQ(c.sizeAfter, header(p)->size) << c.grow;
        // blocks also counts the tail, so it is 4 here, while blocksAfter covers just p, its
        // neighbour and the guard. The split case expects 4 and the absorbed case 3.
        EXPECT_EQ(blocks - 3 + c.blocksAfter, heap.blocks) << c.grow;
        EXPECT_EQ("", fixtures::heap_Check(&heap));
        mem_FastFree(guard);
        mem_FastFree(p);
        mem_HeapDestroy(&heap);
    }
    make(0);
}

TEST_F(Heap, FailedReallocKeepsTheOldBlockAndDumpsTheHeap) {
    make(4096);
    char* p = static_cast<char*>(mem_HeapAlloc(&heap, 64, 0, 0, "keep me"));
    // Nine bytes include the terminating zero, which the string comparison after the failed call
    // relies on.
    std::memcpy(p, "contents", 9);
    EXPECT_EQ(nullptr, mem_HeapRealloc(&heap, p, 1 << 20));
    EXPECT_STREQ("contents", p);
    EXPECT_STREQ("keep me", header(p)->name);
    EXPECT_NE(std::string::npos, testutil::readText("_fastmem.txt").find("\"keep me\""));
    mem_Free(p);
}

TEST_F(Heap, FailedAllocationAppendsTheListsToTheHeapFile) {
    make(2048);
    void* p = mem_HeapAlloc(&heap, 100, 0, 0, "survivor");
    EXPECT_EQ(nullptr, mem_HeapAlloc(&heap, 4096, 0, 0, "too big"));
    // The second failure is there to produce a second dump in the same file.
    EXPECT_EQ(nullptr, mem_HeapAlloc(&heap, 4096, 0, 0, "too big"));
    std::string dump = testutil::readText("_fastmem.txt");
    size_t first = dump.find("# fastmemmanager");
    EXPECT_NE(std::string::npos, first);
    EXPECT_NE(std::string::npos, dump.find("# fastmemmanager", first + 1));  // appended, not replaced
    mem_Free(p);
}

// Addresses differ from run to run: every "$" followed by hex digits reads "$X".
std::string maskAddresses(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        if (s[i] != '$') continue;
        // The digits are dropped whatever their number, so the id is masked as well and needs its
        // own check on the raw text.
        out += 'X';
        while (i + 1 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1]))) ++i;
    }
    return out;
}

TEST_F(Heap, DumpListsFreeUsedAndAllBlocks) {
    make(4096);
    void* p = alloc(100, "model");
    mem_FastSetId(p, 0x1234);
    ASSERT_EQ(0, mem_FastDump(&heap, "dump.txt", 0, "  "));
    const std::string hashes(68, '#');
    const std::string box = "  # +-----------+\n";
    // Sizes read as header plus payload. The 100 bytes asked became 128, and the free block has
    // 4096 - 96 - 128 - 96 = 3776. Used and free bytes therefore fall short of the total by two
    // headers.
    const std::string used = "  # USED $X-$X : $X : 96+128 bytes : id=$X, \"model\"\n";
    const std::string free = "  # FREE $X-$X : $X : 96+3776 bytes\n";
    const std::string expect =
        "\n  " + hashes +
        "\n  # \n  # fastmemmanager :  $X\n  # Buffer:        :  $X\n"
        "  # Master ID      :  7\n  # chunks (total) :  2\n  # chunks (used)  :  1\n  # chunks (free)  :  1\n"
        "  # bytes (total)  :  4096\n  # bytes (used)   :  128\n  # bytes (free)   :  3776\n  #\n"
        "  #\n" +
        box + "  # | FREE      |\n" + box + free + "  #\n" + box + "  # | USED      |\n" + box + used + "  #\n" + box +
        "  # | TOTAL     |\n" + box + used + free + "  #\n  " + hashes + "\n\n";
    std::string d = testutil::readText("dump.txt");
    EXPECT_EQ(expect, maskAddresses(d));
    EXPECT_NE(std::string::npos, d.find("id=$00001234"));
    EXPECT_EQ(-1, mem_FastDump(&heap, nullptr, 0, ""));
    EXPECT_EQ(-1, mem_FastDump(nullptr, "x.txt", 0, ""));
    mem_FastFree(p);
}

TEST_F(Heap, SetIdAndSetNameChangeTheHeader) {
    make(4096);
    // Static because the header stores the pointer, so the text must outlive the block's use of
    // it.
    static const char kName[] = "renamed";
    void* p = alloc(10);
    EXPECT_EQ(p, mem_SetId(p, 42));
    EXPECT_EQ(p, mem_SetName(p, kName));
    EXPECT_EQ(nullptr, mem_SetName(nullptr, kName));
    EXPECT_EQ(42, header(p)->id);
    EXPECT_EQ(kName, header(p)->name);  // kept by pointer
    mem_FastFree(p);
}

TEST_F(Heap, HugeRequestsFailCleanly) {
    make(4096);
    void* p = alloc(10);
    // 4096 leaves no room for a header in this region. INT32_MAX rounded up to 64 no longer fits
    // 32 bits, and rounding INT64_MAX up would overflow 64 bits.
    for (int64_t huge : {int64_t{4096}, int64_t{INT32_MAX}, INT64_MAX}) {
        EXPECT_EQ(nullptr, alloc(huge)) << huge;
        EXPECT_EQ(nullptr, mem_FastRealloc(p, huge)) << huge;
    }
    // Still a live block, since the failed reallocations left it in place.
    mem_FastFree(p);
}

TEST_F(Heap, HeapWithoutMemoryRefusesEveryAllocation) {
    make(0);
    EXPECT_EQ(nullptr, heap.region);
    EXPECT_EQ(7, heap.defaultId);
    EXPECT_EQ(nullptr, alloc(1));
    EXPECT_EQ(-1, mem_FastInit(nullptr, 100, 0, "x"));
}

#if defined(__SANITIZE_ADDRESS__)  // gcc
#define MEM_TEST_ASAN 1
#elif defined(__has_feature)  // clang
#if __has_feature(address_sanitizer)
// Nested rather than joined with &&, because a preprocessor without __has_feature could not parse
// the call even when the first half is false.
#define MEM_TEST_ASAN 1
#endif
#endif
#if defined(MEM_TEST_ASAN)
// Under AddressSanitizer a heap block is guarded like a malloc block.
TEST_F(Heap, SanitizerCatchesOverrunsAndUseAfterFree) {
    make(1 << 16);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char* p = static_cast<char*>(alloc(10));
    // Offset 10 lies inside the 64-byte block but past the 10 bytes asked, so the guard follows
    // the request and not the rounded size. The write happens in a child process, leaving this
    // heap untouched.
    EXPECT_DEATH(p[10] = 1, "use-after-poison");
    mem_FastFree(p);
    EXPECT_DEATH(p[0] = 1, "use-after-poison");
}
#endif

// The front end's three heaps and current heap.

TEST(MemFrontEnd, SysAndTempHeapsServeOnlyOnceMade) {
    testutil::ScratchDir dir;
    // An earlier test may have made these heaps, and the refusals below need them gone.
    mem_FastDestroy(&mem_State.sysHeap);
    mem_FastDestroy(&mem_State.tempHeap);
    EXPECT_EQ(nullptr, mem_AllocSys(10, "table"));
    EXPECT_EQ(nullptr, mem_AllocTemp(10));
    // Asking a heap that was never made fails without writing the dump file.
    EXPECT_FALSE(testutil::fileExists("_fastmem.txt"));

    // Must come before the init calls, which take their region sizes from here: the second value
    // is for the temp heap, the third for the sys heap.
    mem_SetHeapSizes(0x20000000, 0x10000, 0x20000);
    ASSERT_EQ(0, mem_InitSys());
    ASSERT_EQ(0, mem_InitTemp());
    EXPECT_EQ(0x20000u, mem_State.sysHeap.regionSize);
    EXPECT_EQ(0x10000u, mem_State.tempHeap.regionSize);
    EXPECT_EQ(0x1000000, mem_State.sysHeap.defaultId);

    void* s = mem_AllocSys(10, "table");
    void* t = mem_AllocTemp(10);
    void* m = mem_Alloc(10, 16);  // the main heap is current again
    ASSERT_TRUE(s && t && m);
    EXPECT_EQ(&mem_State.sysHeap, header(s)->heap);
    EXPECT_EQ(&mem_State.tempHeap, header(t)->heap);
    EXPECT_EQ(&mem_State.mainHeap, header(m)->heap);
    EXPECT_STREQ("table", header(s)->name);
    EXPECT_STREQ("", header(m)->name);
    mem_FreeSys(s);
    mem_FreeTemp(t);
    EXPECT_EQ(0, mem_Free(m));
    EXPECT_EQ(0, mem_Free(nullptr));
    for (auto* h : {&mem_State.sysHeap, &mem_State.tempHeap, &mem_State.mainHeap})
        EXPECT_EQ("", fixtures::heap_Check(h));
}

TEST(MemFrontEnd, ReallocOfNullAllocatesAndNamedAllocationsKeepTheirName) {
    void* p = mem_Realloc(nullptr, 40);
    ASSERT_NE(nullptr, p);
    void* q = mem_AllocEx(16, 0, 0, "named", 5);
    EXPECT_EQ(5, header(q)->id);
    void* r = mem_AllocNamed(1, 0, 0, "x");
    EXPECT_EQ(0x1000000, header(r)->id);
    mem_Free(r);
    mem_Free(p);
    mem_Free(q);
}

TEST(MemFrontEnd, StatsListEveryHeapAndStopAtACorruptLink) {
    testutil::ScratchDir dir;
    // Makes the sys heap only if no earlier test did, so this test also runs alone.
    ASSERT_TRUE(mem_State.sysHeap.region || mem_InitSys() == 0);
    void* p = mem_AllocNamed(100, 0, 0, "listed");
    ASSERT_EQ(0, mem_DumpStatsToFile("stats.txt"));
    std::string s = testutil::readText("stats.txt");
    EXPECT_EQ(0u, s.find("[MEMMGR]\nptr "));
    EXPECT_NE(std::string::npos, s.find("[SYSMEM]\n"));
    EXPECT_NE(std::string::npos, s.find("[TEMPMEM]\n"));
    EXPECT_NE(std::string::npos, s.find(", size = "));
    EXPECT_NE(std::string::npos, s.find(", next = "));
    EXPECT_NE(std::string::npos, s.find(" megs)\nBytes Wasted = "));

    int32_t count = 0;
    int64_t total = 0, gaps = 0;
    mem_GetUsage(&count, &total, &gaps);
    EXPECT_GT(count, 0);

    // A link just beyond the region is corrupt (it lies well inside 32 times the region size).
    MemBlock* first = mem_State.mainHeap.first;
    // The link is put back before any check or free, so a failing expectation cannot leave the
    // shared heap broken for later tests.
    MemBlock* saved = first->listNext;
    first->listNext = reinterpret_cast<MemBlock*>(mem_State.mainHeap.region + mem_State.mainHeap.regionSize + 64);
    mem_DumpStatsToFile("corrupt.txt");
    mem_GetUsage(&count, &total, &gaps);
    first->listNext = saved;
    std::string c = testutil::readText("corrupt.txt");
    EXPECT_NE(std::string::npos, c.find(" **** Corrupt PTR "));
    EXPECT_NE(std::string::npos, c.find("Max Pointers used = 0. Total Memory used = 0 bytes (0.00 megs)"));
    // These held non-zero results from the earlier call, so zero shows the walk stopped before
    // adding any block and still wrote its outputs.
    EXPECT_EQ(0, count);
    EXPECT_EQ(0, total);

    EXPECT_EQ(-1, mem_DumpStatsToFile("no/such/folder/x.txt"));
    mem_Free(p);
}

}  // namespace
