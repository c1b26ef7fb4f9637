// Loopback queues, the store of early packets and the resend list.
#include "net/msg.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Exercises the loopback byte queue, the store of packets that arrived early, and the list of
// sequences to ask for again. Loopback tests clear a heap-allocated queue before using it, then
// put and get packets while watching the answer, the reported length and the bytes in use. The
// store keeps no in-order position of its own: the caller passes it to msg_StorePending, whereas
// msg_ListMissing reads it from a connection. The last test therefore has to give both the same
// value.
TEST(Loopback, PacketsComeOutOldestFirst) {
    auto q = std::make_unique<LoopbackQueue>();
    msg_ClearLoopback(q.get());
    const uint8_t a[] = {1, 2, 3}, b[] = {9};
    ASSERT_EQ(0, msg_LoopbackPut(q.get(), a, 3));
    ASSERT_EQ(0, msg_LoopbackPut(q.get(), b, 1));
    // A null pointer is accepted with length 0 and still takes the four length bytes, so an empty
    // packet counts as a packet.
    ASSERT_EQ(0, msg_LoopbackPut(q.get(), nullptr, 0));
    EXPECT_EQ(3, q->count);
    EXPECT_EQ(4 + 3 + 4 + 1 + 4, q->used);
    // The stored form: a little-endian length before each packet.
    EXPECT_EQ((std::vector<uint8_t>{3, 0, 0, 0, 1, 2, 3, 1, 0, 0, 0, 9}), std::vector<uint8_t>(q->data, q->data + 12));

    uint8_t out[8];
    int n = -7;
    ASSERT_EQ(0, msg_LoopbackGet(q.get(), out, sizeof out, &n));
    EXPECT_EQ(3, n);
    EXPECT_EQ(3, out[2]);
    ASSERT_EQ(0, msg_LoopbackGet(q.get(), out, sizeof out, &n));
    EXPECT_EQ(1, n);
    EXPECT_EQ(9, out[0]);
    ASSERT_EQ(0, msg_LoopbackGet(q.get(), out, sizeof out, &n));
    EXPECT_EQ(0, n);
    // A value no packet length can have shows that an empty queue, answered with -2, leaves the
    // length alone. An empty packet answers 0 and sets the length to 0.
    n = -7;
    EXPECT_EQ(-2, msg_LoopbackGet(q.get(), out, sizeof out, &n));
    EXPECT_EQ(-7, n);
}

TEST(Loopback, RoomAndRefusals) {
    auto q = std::make_unique<LoopbackQueue>();
    msg_ClearLoopback(q.get());
    std::vector<uint8_t> big(8200, 0x11);
    // The end of a packet must stay below 8192, so the longest one that fits an empty queue has
    // 8187 bytes.
    EXPECT_EQ(-1, msg_LoopbackPut(q.get(), big.data(), 8188));  // 0 + 4 + 8188 reaches 8192
    ASSERT_EQ(0, msg_LoopbackPut(q.get(), big.data(), 8187));
    EXPECT_EQ(-1, msg_LoopbackPut(q.get(), big.data(), 0));  // 8191 + 4 reaches 8192 too
    msg_ClearLoopback(q.get());
    ASSERT_EQ(0, msg_LoopbackPut(q.get(), big.data(), 8183));  // 8187 bytes in use
    // 8187 + 4 + 1 reaches 8192, so even one byte is refused.
    EXPECT_EQ(-1, msg_LoopbackPut(q.get(), big.data(), 1));
    EXPECT_EQ(-1, msg_LoopbackPut(q.get(), nullptr, 5));
    EXPECT_EQ(-1, msg_LoopbackPut(q.get(), big.data(), -1));
    EXPECT_EQ(1, q->count);
}

TEST(Loopback, PacketTooLongForTheDestinationIsLost) {
    auto q = std::make_unique<LoopbackQueue>();
    msg_ClearLoopback(q.get());
    const uint8_t a[6] = {1, 2, 3, 4, 5, 6}, b[2] = {7, 8};
    msg_LoopbackPut(q.get(), a, 6);
    msg_LoopbackPut(q.get(), b, 2);
    msg_LoopbackPut(q.get(), b, 2);
    uint8_t out[4] = {};
    int n = 0;
    EXPECT_EQ(-1, msg_LoopbackGet(q.get(), out, 4, &n));
    // The true length is reported even though the packet is dropped, so the caller can tell how
    // large it was.
    EXPECT_EQ(6, n);
    EXPECT_EQ(0, out[0]);  // nothing was copied
    // A missing destination also costs a packet: this takes the first of the two short ones, and
    // the next call gets the second.
    EXPECT_EQ(-1, msg_LoopbackGet(q.get(), nullptr, 4, &n));
    EXPECT_EQ(2, n);
    ASSERT_EQ(0, msg_LoopbackGet(q.get(), out, 4, &n));
    EXPECT_EQ(8, out[1]);
    EXPECT_EQ(0, q->used);
}

namespace {

// Pairs the set-up of the lists with their release, so the stored copies are freed when a test
// ends early. One test also frees by hand, so the release may run twice on a store.
struct Store {
    PendingStore s;
    Store() { msg_InitPendingLists(&s); }
    ~Store() { msg_FreePendingLists(&s); }
    // Stores a 12-byte packet whose first byte is the low byte of the sequence, which lets a test
    // recognise the copy. Returns null when the packet is refused.
    StoredPacket* put(uint32_t lastInOrder, uint32_t seq) {
        uint8_t packet[12] = {};
        packet[0] = static_cast<uint8_t>(seq);
        return msg_StorePending(&s, lastInOrder, seq, packet, sizeof packet);
    }
};

}  // namespace

TEST(PendingStore, StoreFindDropKeepOrderAndCopies) {
    Store st;
    ASSERT_NE(nullptr, st.put(10, 13));
    ASSERT_NE(nullptr, st.put(10, 15));
    ASSERT_NE(nullptr, st.put(10, 12));
    EXPECT_EQ(3, st.s.count);
    StoredPacket* p = msg_FindPending(&st.s, 15);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(12, p->length);
    EXPECT_EQ(15, p->data[0]);
    EXPECT_EQ(nullptr, msg_FindPending(&st.s, 14));
    msg_DropPending(&p);
    EXPECT_EQ(nullptr, p);
    EXPECT_EQ(2, st.s.count);
    // The list keeps the order of arrival, not of sequence: after 15 is dropped, 13 stands before
    // 12.
    EXPECT_EQ(13u, st.s.first->sequence);
    EXPECT_EQ(12u, st.s.last->sequence);
    msg_FreePendingLists(&st.s);
    EXPECT_EQ(0, st.s.count);
    EXPECT_EQ(nullptr, st.s.first);
}

TEST(PendingStore, RefusesWhatIsNotAheadTooFarAheadOrTooMany) {
    Store st;
    uint8_t packet[4] = {};
    EXPECT_EQ(nullptr, st.put(10, 10));  // not ahead
    EXPECT_EQ(nullptr, st.put(10, 3));   // behind
    EXPECT_EQ(nullptr, st.put(10, 10 + MSG_PENDING_MAX_AHEAD + 1));
    EXPECT_NE(nullptr, st.put(10, 10 + MSG_PENDING_MAX_AHEAD));
    // 5 lies 21 past 0xFFFFFFF0 modulo 2^32, so it counts as ahead.
    EXPECT_NE(nullptr, st.put(0xFFFFFFF0u, 5));  // ahead across the wrap
    // Sequence 12 is a good one for position 10, so these three refusals come from the data or its
    // length alone.
    EXPECT_EQ(nullptr, msg_StorePending(&st.s, 10, 12, nullptr, 4));
    EXPECT_EQ(nullptr, msg_StorePending(&st.s, 10, 12, packet, 0));
    EXPECT_EQ(nullptr, msg_StorePending(&st.s, 10, 12, packet, MSG_PACKET_MAX + 1));
    while (st.s.count < MSG_PENDING_MAX_COUNT) ASSERT_NE(nullptr, st.put(10, 12 + st.s.count));
    // A full store refuses the newcomer and keeps what it has.
    EXPECT_EQ(nullptr, st.put(10, 100));
    EXPECT_EQ(MSG_PENDING_MAX_COUNT, st.s.count);
}

TEST(PendingStore, ListMissing) {
    struct Case {
        uint32_t lastInOrder;
        std::vector<uint32_t> stored;
        int capacity;
        int keepAlive;
        std::vector<uint32_t> want;
    };
    // With 13 and 15 stored after 10, the walk runs from 11 to below 15 and skips 13, giving 11,
    // 12, 14. The next sequence comes first whenever there is room, even if it is stored;
    // keepAlive puts a 0 right behind it, which also uses up capacity.
    const Case cases[] = {
        {10, {13, 15}, 32, 0, {11, 12, 14}},
        {10, {13, 15}, 32, 1, {11, 0, 12, 14}},
        {10, {13, 15}, 1, 1, {11}},
        {10, {13, 15}, 2, 0, {11, 12}},
        {10, {}, 32, 1, {11, 0}},
        {10, {}, 32, 0, {11}},
        {10, {11}, 32, 0, {11}},
        {10, {20}, 4, 0, {11, 12, 13, 14}},
        // The highest stored packet is found modulo 2^32, not by a signed comparison.
        {0x7FFFFFF0u,
         {0x7FFFFFF3u, 0x80000002u},
         5,
         0,
         {0x7FFFFFF1u, 0x7FFFFFF2u, 0x7FFFFFF4u, 0x7FFFFFF5u, 0x7FFFFFF6u}},
        {10, {13}, 0, 0, {}},
    };
    for (const Case& k : cases) {
        Store st;
        for (uint32_t seq : k.stored) ASSERT_NE(nullptr, st.put(k.lastInOrder, seq));
        auto c = std::make_unique<MsgConnection>();
        msg_InitConnection(c.get());
        // Must match the position given to put above, or the list would start from another
        // sequence than the stored packets were judged by.
        c->lastInOrder = k.lastInOrder;
        uint32_t out[40];
        int n = msg_ListMissing(out, k.capacity, c.get(), &st.s, k.keepAlive);
        EXPECT_EQ(k.want, std::vector<uint32_t>(out, out + n)) << k.lastInOrder << " cap " << k.capacity;
    }
}
