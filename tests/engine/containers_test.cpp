/*
 * Exercises the pointer array, byte buffer, node pool, ranked list, mutex and bounded string
 * helpers through their util_ functions, and reads struct fields directly where growth, order or
 * leftovers matter. The tests share no objects, so they can run in any order. Within a test the
 * steps build on each other: expected counts, sizes and positions follow from the calls above
 * them. The mutex tests start extra threads, because ownership can only be seen from a thread that
 * does not hold the lock.
 */
#include "engine/containers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/bytes.h"

namespace {

TEST(PtrArray, AddsEachPointerOnceAndGrowsByTheStep) {
    PtrArray a;
    util_PtrArrayInit(&a);
    // Only the addresses are used, so the ints themselves stay unset.
    int values[70];
    void** first = util_PtrArrayAdd(&a, &values[0]);
    EXPECT_EQ(first, util_PtrArrayAdd(&a, &values[0]));
    EXPECT_EQ(1, a.count);
    for (int i = 1; i < 65; ++i) ASSERT_NE(nullptr, util_PtrArrayAdd(&a, &values[i]));
    // The repeated add of &values[0] is not counted. 65 pointers end with a capacity of 128, so
    // room is added in blocks and not slot by slot.
    EXPECT_EQ(65, a.count);
    EXPECT_EQ(128, a.capacity);
    void* out = nullptr;
    EXPECT_EQ(0, util_PtrArrayGet(&a, 64, &out));
    EXPECT_EQ(&values[64], out);
    // 65 is one past the last index, 64. Setting out to a live address first proves that a failed
    // get overwrites it with null.
    for (int32_t bad : {-1, 65}) {
        out = &values[0];
        EXPECT_EQ(-2, util_PtrArrayGet(&a, bad, &out));
        EXPECT_EQ(nullptr, out);
    }
    EXPECT_EQ(0, util_PtrArrayFree(&a));
    EXPECT_EQ(0, a.capacity);
    EXPECT_EQ(-2, util_PtrArrayGet(&a, 0, &out));
}

TEST(PtrArray, ResizeKeepsTheLeadingPointers) {
    PtrArray a{};
    // A step of 0 is raised to 1, which is why ten adds give a capacity of exactly 10.
    util_PtrArrayInitStep(&a, 0);
    EXPECT_EQ(1, a.step);
    int values[10];
    for (int& v : values) util_PtrArrayAdd(&a, &v);
    EXPECT_EQ(10, a.capacity);
    EXPECT_EQ(-1, util_PtrArrayResize(&a, -1));
    ASSERT_EQ(0, util_PtrArrayResize(&a, 4));
    EXPECT_EQ(4, a.count);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(&values[i], a.items[i]);
    // Slot 7 held &values[7] before the cut to 4. Growing again must show null there, not the old
    // pointer.
    ASSERT_EQ(0, util_PtrArrayResize(&a, 8));
    EXPECT_EQ(nullptr, a.items[7]);
    util_PtrArrayFree(&a);
}

TEST(ByteBuffer, GrowsInWholeStepsAndKeepsANulBehindTheData) {
    ByteBuffer b;
    util_BufInit(&b);
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(10, util_BufWrite(&b, ten, 10));
    EXPECT_EQ(1024, b.capacity);
    EXPECT_EQ(0, util_BufData(&b)[10]);
    // Writing at position 0 overwrites in place: the size stays 10 and byte 3 still holds the 4 of
    // the first write.
    EXPECT_EQ(0, util_BufSeek(&b, 0, 0));
    EXPECT_EQ(3, util_BufWrite(&b, "abc", 3));
    EXPECT_EQ(10, util_BufSize(&b));
    EXPECT_EQ(4, util_BufData(&b)[3]);
    // The position may lie beyond the data. Ten bytes from 2490 end at 2500, and with the NUL 2501
    // bytes are needed, which three steps of 1024 (3072) cover.
    EXPECT_EQ(2490, util_BufSeek(&b, 0, 2490));
    EXPECT_EQ(10, util_BufWrite(&b, ten, 10));
    EXPECT_EQ(3072, b.capacity);
    EXPECT_EQ(2500, util_BufSize(&b));
    EXPECT_EQ(0, util_BufData(&b)[2000]);  // the gap reads as zeros
    EXPECT_EQ(0, util_BufData(&b)[2500]);
    EXPECT_EQ(-1, util_BufWrite(&b, nullptr, 1));
    EXPECT_EQ(-1, util_BufWriteString(&b, nullptr));
    util_BufClear(&b);
    EXPECT_EQ(nullptr, util_BufData(&b));
    EXPECT_EQ(0, util_BufSize(&b));  // a cleared buffer never claims data it no longer has
    // A second clear finds no storage and must not free it again.
    util_BufClear(&b);
}

TEST(ByteBuffer, SeekTruncateAndReserve) {
    ByteBuffer b{};
    util_BufInitNamed(&b, 0, "a name longer than thirty-one characters");
    EXPECT_EQ(1, b.step);
    EXPECT_EQ(31u, std::strlen(b.name));
    util_BufWrite(&b, "0123456789", 10);
    // The rows run in order on one buffer of 10 bytes, each starting where the last one stopped.
    // Origin 2 counts from the end (10 - 4 = 6), 1 from the position (6 + 2 = 8) and 0 from the
    // start, where -3 is held at 0.
    const struct {
        int origin;
        int32_t offset;
        int32_t result;
    } seeks[] = {{2, -4, 6}, {1, 2, 8}, {0, -3, 0}, {3, 1, -1}};
    for (const auto& s : seeks) EXPECT_EQ(s.result, util_BufSeek(&b, s.origin, s.offset)) << s.origin;
    EXPECT_EQ(0, b.position);  // unchanged by the bad origin
    // Position 9 would lie behind the new end, so truncating pulls it back to 5. A larger size,
    // 50, does not extend the data.
    util_BufSeek(&b, 0, 9);
    util_BufTruncate(&b, 5);
    EXPECT_EQ(5, b.size);
    EXPECT_EQ(5, b.position);
    util_BufTruncate(&b, 50);
    EXPECT_EQ(5, b.size);
    EXPECT_EQ(-1, util_BufReserve(&b, -1));
    // Reserving less than the current size of 5 cuts the data to 3 bytes.
    ASSERT_EQ(0, util_BufReserve(&b, 3));
    EXPECT_EQ(3, b.size);
    EXPECT_EQ(0, std::memcmp(util_BufData(&b), "012", 4));  // copied bytes, then the extra zero
    util_BufClear(&b);
}

TEST(ByteBuffer, TypedWritesAreLittleEndian) {
    ByteBuffer b;
    util_BufInit(&b);
    // Only the low byte of 0x1FF is kept, so 0xFF is stored.
    EXPECT_EQ(1, util_BufWriteU8(&b, 0x1FF));
    EXPECT_EQ(2, util_BufWriteU16(&b, 0x1234));
    EXPECT_EQ(4, util_BufWriteU32(&b, 0xA1B2C3D4));
    EXPECT_EQ(3, util_BufWriteString(&b, "hi"));
    const uint8_t expect[] = {0xFF, 0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1, 'h', 'i', 0};
    // The string's terminating zero is written and counted: 1 + 2 + 4 + 3 = 10.
    ASSERT_EQ(10, util_BufSize(&b));
    EXPECT_EQ(0, std::memcmp(expect, util_BufData(&b), sizeof expect));
    util_BufClear(&b);
}

TEST(NodePool, AppendsZeroedNodesInOrder) {
    NodePool pool;
    // The size passed in covers the node header plus the payload, here two bytes.
    util_NodePoolInit(&pool, sizeof(PoolNode) + sizeof(uint16_t));
    EXPECT_EQ(0, util_NodePoolCount(&pool));
    for (uint16_t i = 0; i < 3; ++i) {
        PoolNode* n = util_NodePoolAppend(&pool);
        ASSERT_NE(nullptr, n);
        EXPECT_EQ(nullptr, n->next);
        uint16_t* payload = static_cast<uint16_t*>(util_NodePayload(n));
        EXPECT_EQ(0, *payload);
        *payload = i;
    }
    EXPECT_EQ(3, util_NodePoolCount(&pool));
    // Two steps back from the third node must reach the first, which checks the prev links.
    EXPECT_EQ(pool.first, pool.last->prev->prev);
    EXPECT_EQ(2, *static_cast<uint16_t*>(util_NodePayload(pool.last)));
    util_NodePoolFree(&pool);
    EXPECT_EQ(nullptr, pool.first);
    EXPECT_EQ(0, util_NodePoolCount(&pool));
}

// Collects the keys up to count only, so unused entries do not enter the comparison.
std::vector<int32_t> keys(const RankedList* l) {
    std::vector<int32_t> k;
    for (int32_t i = 0; i < l->count; ++i) k.push_back(l->entries[i].key);
    return k;
}

TEST(RankedList, ShellSortBothWays) {
    // The inputs cover an empty list, a single entry, equal keys and both ends of the int32 range,
    // where comparing by subtraction would overflow.
    const struct {
        std::vector<int32_t> in;
    } cases[] = {{{3, 1, 2}}, {{}}, {{5}}, {{-7, 100, 0, 3, 3, -2147483647 - 1, 2147483647, 9, 8, 1, 4}}};
    for (const auto& c : cases) {
        std::vector<int32_t> in = c.in;
        // Only the case with 11 keys passes the size test; it grows to 71 keys, the added ones
        // between -150 and 150.
        for (int i = 0; i < 60 && in.size() > 3; ++i)
            in.push_back((i * 7919) % 301 - 150);  // passes with gaps 13 and 4
        RankedList* l = util_RankedListCreate(static_cast<int32_t>(in.size()));
        for (int32_t k : in) ASSERT_NE(nullptr, util_RankedListPush(l, k, nullptr, 0, 0));
        std::vector<int32_t> up = in, down = in;
        std::sort(up.begin(), up.end());
        // Sorting through reverse iterators leaves the vector in descending order.
        std::sort(down.rbegin(), down.rend());
        util_RankedListSort(l);
        EXPECT_EQ(up, keys(l));
        // Starts from the ascending list just made, so this sort has to turn the whole order
        // round.
        util_RankedListSortDesc(l);
        EXPECT_EQ(down, keys(l));
        util_RankedListFree(&l);
        EXPECT_EQ(nullptr, l);
    }
}

TEST(RankedList, AscendingPutsALaterEqualKeyFirst) {
    RankedList* l = util_RankedListCreate(3);
    int first, second;
    util_RankedListPush(l, 1, &first, 10, 11);
    util_RankedListPush(l, 1, &second, 20, 21);
    // Equal keys do not keep their push order here. The pointer and both numbers have to move
    // along with the key.
    util_RankedListSort(l);
    EXPECT_EQ(&second, l->entries[0].pointer);
    EXPECT_EQ(20, l->entries[0].a);
    EXPECT_EQ(21, l->entries[0].b);
    // The result is the capacity, 3, although only two entries were in use.
    EXPECT_EQ(3, util_RankedListClear(l));
    EXPECT_EQ(0, l->count);
    EXPECT_EQ(nullptr, l->entries[0].pointer);
    // The first free sets l to null, so the second gets the address of a null pointer and the
    // third no address at all.
    util_RankedListFree(&l);
    util_RankedListFree(&l);
    util_RankedListFree(nullptr);
}

TEST(RankedList, FullOrEmptyCapacityRefusesPush) {
    // A list without room is still created, and its first push is refused.
    for (int32_t capacity : {0, -3}) {
        RankedList* l = util_RankedListCreate(capacity);
        ASSERT_NE(nullptr, l);
        EXPECT_EQ(nullptr, util_RankedListPush(l, 1, nullptr, 0, 0));
        EXPECT_EQ(0, l->count);
        util_RankedListFree(&l);
    }
}

TEST(Mutex, OnlyTheHolderReleasesAndOthersTimeOut) {
    Mutex m;
    util_MutexInit(&m);
    ASSERT_NE(nullptr, m.handle);
    EXPECT_EQ(0, util_MutexWait(&m, kMutexInfinite));
    EXPECT_EQ(0, util_MutexWait(&m, 0));  // recursive for its holder
    int otherWait = 0, otherRelease = 0;
    std::thread t([&] {
        otherRelease = util_MutexRelease(&m);
        // The main thread holds the mutex until after the join, so this wait has to run out.
        otherWait = util_MutexWait(&m, 20);
    });
    t.join();
    EXPECT_EQ(-1, otherRelease);
    EXPECT_EQ(-1, otherWait);
    // Two waits need two releases; the third finds the mutex no longer held and fails.
    EXPECT_EQ(0, util_MutexRelease(&m));
    EXPECT_EQ(0, util_MutexRelease(&m));
    EXPECT_EQ(-1, util_MutexRelease(&m));
    std::thread t2([&] {
        otherWait = util_MutexWait(&m, 1000);
        otherRelease = util_MutexRelease(&m);
    });
    t2.join();
    EXPECT_EQ(0, otherWait);
    EXPECT_EQ(0, otherRelease);
    util_MutexClose(&m);
    EXPECT_EQ(-1, util_MutexWait(&m, 0));
    EXPECT_EQ(-1, util_MutexRelease(&m));
}

// Threads taking the mutex with timed waits, and again inside (recursively), keep a plain counter
// consistent; under the thread checker every take and release is seen as such.
TEST(Mutex, TimedWaitsExcludeEachOther) {
    Mutex m;
    util_MutexInit(&m);
    constexpr int kThreads = 4, kRounds = 2000;
    int counter = 0, failures = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                // A round that times out leaves the counter alone, so it shows up as a shortfall
                // in the final total.
                if (util_MutexWait(&m, 10000) != 0) continue;
                // The read and the write are kept apart by the inner wait. A second thread let in
                // between would lose an increment, and the total would miss 4 x 2000 = 8000.
                const int seen = counter;
                if (util_MutexWait(&m, 0) != 0) ++failures;
                counter = seen + 1;
                if (util_MutexRelease(&m) != 0 || util_MutexRelease(&m) != 0) ++failures;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(kThreads * kRounds, counter);
    EXPECT_EQ(0, failures);
    util_MutexClose(&m);
}

TEST(BoundedStrings, CopyAndAppendStayWithinTheSize) {
    // The size counts the terminating zero and, for the append, the text already there: "xy" in a
    // size of 6 leaves room for three more characters.
    const struct {
        const char* start;
        const char* src;
        int32_t size;
        const char* copy;    // util_StrCopy(buf, src, size)
        const char* concat;  // util_StrCat on start
    } cases[] = {
        {"", "abcdef", 4, "abc", "abc"}, {"", "abcdef", 1, "", ""}, {"xy", "abcdef", 6, "abcde", "xyabc"},
        {"wxyz", "ab", 5, "ab", "wxyz"},  // already full: nothing appended
        {"x", nullptr, 8, "", "x"},
    };
    for (const auto& c : cases) {
        char buf[16];
        // Filled with non-zero bytes so that a missing terminator shows in the comparison.
        std::memset(buf, '#', sizeof buf);
        util_StrCopy(buf, c.src, c.size);
        EXPECT_STREQ(c.copy, buf) << c.size;
        str_Copy(buf, sizeof buf, c.start);
        char* end = util_StrCat(buf, c.src, c.size);
        EXPECT_STREQ(c.concat, buf);
        // The append returns the address of the new terminating zero.
        EXPECT_EQ(buf + std::strlen(buf), end);
    }
    char untouched[2] = {'q', 0};
    // A size of 0 has no room even for a terminator, so the buffer must stay as it is.
    util_StrCopy(untouched, "abc", 0);
    util_StrCopy(nullptr, "abc", 4);
    EXPECT_STREQ("q", untouched);
    EXPECT_EQ(nullptr, util_StrCat(nullptr, "a", 4));
}

}  // namespace
