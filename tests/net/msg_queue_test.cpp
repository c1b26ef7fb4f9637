// Message queues: node pool, send flags and lifetimes, stealing, overflow, acknowledgement.
#include "net/msg.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Exercises the message queue of one connection, from pool set-up through queueing, stealing and
// release. Conn owns a heap MsgConnection and initialises it, so each test that builds one starts
// with the whole pool free. Tests queue through msg_Queue and then read nodes and lists directly.
// Where a message must count as sent, the test writes a nonzero sequence into the node by hand,
// since sequence 0 marks an unsent one. No connection is shared between tests.
struct Conn {
    std::unique_ptr<MsgConnection> c = std::make_unique<MsgConnection>();
    Conn() { msg_InitConnection(c.get()); }
    MsgConnection* operator->() { return c.get(); }
    MsgConnection* get() { return c.get(); }
};

// Fills the whole pool with messages of the given lifetimes (cycled).
void fillPool(MsgConnection* c, std::vector<int16_t> lifetimes) {
    // The mask keeps the type within 0 to 255, the range msg_Queue accepts, however large the pool
    // is. Flags stay at 1, so a lifetime of -1 in the list is what makes a node reliable.
    for (int i = 0; i < MSG_NODE_COUNT; ++i)
        ASSERT_EQ(0, msg_Queue(c, i & 0xFF, 1, lifetimes[i % lifetimes.size()], nullptr, 0));
}

unsigned fixedClock() { return 5000; }

}  // namespace

TEST(MsgQueue, InitPutsEveryNodeOnTheFreeListAndSetsTheDeadline) {
    // The clock has to be in place before Conn is built, because the constructor's
    // msg_InitConnection computes the deadline from it. It is taken out straight afterwards so
    // that later tests do not run on a frozen time.
    msg_SetClock(fixedClock);
    Conn c;
    msg_SetClock(nullptr);
    EXPECT_EQ(MSG_NODE_COUNT, c->freeList.count);
    // Free nodes are linked in array order and taken from the front, so the n-th message queued on
    // a fresh connection lands in nodes[n]. The stealing test relies on this to name its node by
    // index.
    EXPECT_EQ(&c->nodes[0], c->freeList.first);
    EXPECT_EQ(&c->nodes[MSG_NODE_COUNT - 1], c->freeList.last);
    EXPECT_EQ(0, c->queue.count);
    // The fixed clock gives 5000 and the deadline lies 10000 ahead of it.
    EXPECT_EQ(15000u, c->receiveDeadline);
    EXPECT_EQ(0u, c->lastSequenceSent);
}

TEST(MsgQueue, SendFlagsAndLifetimeAreSettled) {
    struct Case {
        uint32_t flags;
        int16_t lifetime;
        uint32_t wantFlags;
        int16_t wantLifetime;
        uint8_t wantHeader;
    };
    // Read as flags and lifetime passed in, then flags, lifetime and first header byte expected. A
    // reliable message is stored with flags 3 and sets 0x10 in the header; an out-of-order one is
    // stored as 4 alone with lifetime 0 and sets 0x08.
    const Case cases[] = {
        {1, 5, 1, 5, 0x80},           // plain unreliable
        {0, -1, 3, -1, 0x90},         // lifetime -1 alone makes it reliable
        {2, 7, 3, -1, 0x90},          // reliable flag forces lifetime -1
        {1 | 2 | 4, -1, 4, 0, 0x88},  // out-of-order safe beats both
        {4, -1, 4, 0, 0x88},
    };
    for (const Case& k : cases) {
        Conn c;
        const uint8_t payload[3] = {1, 2, 3};
        ASSERT_EQ(0, msg_Queue(c.get(), 9, k.flags, k.lifetime, payload, 3));
        MsgNode* n = c->queue.first;
        EXPECT_EQ(k.wantFlags, n->sendFlags) << k.flags;
        EXPECT_EQ(k.wantLifetime, n->lifetime) << k.flags;
        EXPECT_EQ(1, n->inUse);
        EXPECT_EQ(1, c->hasQueued);
        uint8_t out[8];
        // Three payload bytes pack into six, so a short message has a 3-byte header.
        ASSERT_EQ(6, msg_PackHeader(out, n->sendFlags, n->type, n->payload, n->length));
        EXPECT_EQ(k.wantHeader, out[0]) << k.flags;
    }
}

TEST(MsgQueue, OversizeMessageIsRefusedAndOverflowsOnlyWhenReliable) {
    Conn c;
    EXPECT_EQ(-1, msg_Queue(c.get(), 1, 1, 0, nullptr, MSG_MAX_PAYLOAD + 1));
    EXPECT_EQ(0, c->overflowed);
    // The limit itself is still accepted, so the refusals on either side of this call come from
    // the one extra byte.
    EXPECT_EQ(0, msg_Queue(c.get(), 1, 1, 0, nullptr, MSG_MAX_PAYLOAD));
    EXPECT_EQ(-1, msg_Queue(c.get(), 1, 3, -1, nullptr, MSG_MAX_PAYLOAD + 1));
    EXPECT_EQ(1, c->overflowed);
    // From now on everything is accepted and dropped.
    int before = c->queue.count;
    // The answer 0 does not show that the message was kept: after an overflow a caller has to look
    // at overflowed to learn that it was dropped.
    EXPECT_EQ(0, msg_Queue(c.get(), 1, 3, -1, nullptr, 1));
    EXPECT_EQ(before, c->queue.count);
}

TEST(MsgQueue, BadTypeOrLengthIsRefused) {
    Conn c;
    EXPECT_EQ(-1, msg_Queue(c.get(), 256, 1, 0, nullptr, 0));
    EXPECT_EQ(-1, msg_Queue(c.get(), -1, 1, 0, nullptr, 0));
    EXPECT_EQ(-1, msg_Queue(c.get(), 1, 1, 0, nullptr, -5));
    EXPECT_EQ(0, c->queue.count);
    // All three calls were unreliable, so this says nothing about a bad reliable one.
    EXPECT_EQ(0, c->overflowed);
}

TEST(MsgQueue, FullPoolOfReliableNodesRefusesUnreliableAndOverflowsOnReliable) {
    Conn c;
    fillPool(c.get(), {-1});
    // With no unreliable node to steal, the new message is simply lost; only the reliable one
    // below, whose loss cannot be tolerated, marks the connection.
    EXPECT_EQ(-1, msg_Queue(c.get(), 1, 1, 10, nullptr, 0));
    EXPECT_EQ(0, c->overflowed);
    EXPECT_EQ(-1, msg_Queue(c.get(), 1, 3, -1, nullptr, 0));
    EXPECT_EQ(1, c->overflowed);
}

TEST(MsgQueue, FullPoolReusesTheFirstUnreliableNodeWithTheSmallestLifetime) {
    Conn c;
    fillPool(c.get(), {-1, 9, 4, 7, 4});  // first lifetime 4 at index 2
    MsgNode* expect = &c->nodes[2];
    expect->sequence = 77;  // already sent: simply reused
    const uint8_t payload[2] = {0xAB, 0xCD};
    ASSERT_EQ(0, msg_Queue(c.get(), 200, 3, -1, payload, 2));
    // The stolen node moves to the tail, so the new message keeps its place in queueing order
    // while the count stays the same.
    EXPECT_EQ(expect, c->queue.last);
    EXPECT_EQ(200, expect->type);
    // The old sequence 77 must go, or the new message would pass for one already sent.
    EXPECT_EQ(0u, expect->sequence);
    EXPECT_EQ(-1, expect->lifetime);
    EXPECT_EQ(0xCD, expect->payload[1]);
    EXPECT_EQ(MSG_NODE_COUNT, c->queue.count);
    EXPECT_EQ(0, c->freeList.count);
}

TEST(MsgQueue, ReleaseAckedFreesSentNodesUpToTheAcknowledgement) {
    // Nodes 0..5 went out in packets 1..6; 6 and 7 are unsent. Each case starts afresh.
    struct Case {
        uint32_t ack;
        int freed;  // the call's answer
        int left;   // nodes still queued
    } const cases[] = {
        {0, 0, 8},
        {5, 5, 3},
        {6, 6, 2},
        {7, -1, 8},            // never sent
        {0x80000005u, -1, 8},  // exactly 2^31 ahead of packet 5: neither ahead nor behind
        {0x80000006u, -1, 8},  // exactly 2^31 from the last sent
        {0x80000007u, 0, 8},   // just past half the circle: behind every packet sent
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ack);
        Conn c;
        for (int i = 0; i < 8; ++i) ASSERT_EQ(0, msg_Queue(c.get(), i, 3, -1, nullptr, 0));
        MsgNode* n = c->queue.first;
        // Nodes 6 and 7 keep sequence 0. The release has to skip them as unsent, although 0 would
        // compare as older than an acknowledgement of 5.
        for (uint32_t seq = 1; seq <= 6; ++seq, n = n->next) n->sequence = seq;
        // Acknowledgements are checked against this counter, which is why 7 is refused while 6 is
        // taken.
        c->lastSequenceSent = 6;
        EXPECT_EQ(k.freed, msg_ReleaseAcked(c.get(), k.ack));
        EXPECT_EQ(k.left, c->queue.count);
        if (k.left == 3) {
            EXPECT_EQ(6u, c->queue.first->sequence);
        }
    }
}

TEST(MsgQueue, SequencesCompareAcrossTheWrap) {
    // The distance is taken modulo 2^32: 5 - 0xFFFFFFF0 is 21, so 5 is the later one.
    EXPECT_TRUE(msg_SeqAfter(5, 0xFFFFFFF0u));
    EXPECT_FALSE(msg_SeqAfter(0xFFFFFFF0u, 5));
    EXPECT_TRUE(msg_SeqAfter(0x80000001u, 0x7FFFFFFFu));  // no signed-overflow trap at 2^31
    EXPECT_FALSE(msg_SeqAfter(7, 7));
    EXPECT_FALSE(msg_SeqAfter(0x80000005u, 5));  // exactly half the circle: no order either way
    EXPECT_FALSE(msg_SeqAfter(5, 0x80000005u));

    Conn c;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, msg_Queue(c.get(), i, 3, -1, nullptr, 0));
    c->queue.first->sequence = 0xFFFFFFFEu;
    c->queue.first->next->sequence = 0xFFFFFFFFu;
    c->queue.last->sequence = 1;
    c->lastSequenceSent = 1;
    // Frees 0xFFFFFFFE and 0xFFFFFFFF. A plain unsigned comparison would also free sequence 1,
    // which was sent after them and is not yet acknowledged.
    EXPECT_EQ(2, msg_ReleaseAcked(c.get(), 0xFFFFFFFFu));
    EXPECT_EQ(1u, c->queue.first->sequence);
}

TEST(MsgQueue, NodeTickCountsDownOnlySentUnreliableNodes) {
    struct Case {
        uint32_t sequence;
        int16_t lifetime;
        int elapsed;
        int want;
        int16_t wantLifetime;
    };
    const Case cases[] = {
        {0, 5, 3, 0, 5},                                      // unsent: untouched
        {4, -1, 3, 0, -1},                                    // reliable: untouched
        {4, 5, 3, 0, 2},   {4, 5, 5, 1, 0}, {4, 0, 1, 1, 0},  // lifetime 0: kept only until the next send
        {4, 2, 12, 1, 0},
    };
    for (const Case& k : cases) {
        MsgNode n{};
        n.sequence = k.sequence;
        n.lifetime = k.lifetime;
        // The answer 1 means the node has run out. The remainder stops at 0, as with 2 - 12, and
        // so cannot reach -1, the mark of a reliable message.
        EXPECT_EQ(k.want, msg_NodeTick(&n, k.elapsed));
        EXPECT_EQ(k.wantLifetime, n.lifetime);
    }
}

TEST(MsgQueue, ReleaseNodeReturnsItToTheEndOfTheFreeListOnce) {
    Conn c;
    ASSERT_EQ(0, msg_Queue(c.get(), 1, 1, 0, nullptr, 0));
    MsgNode* n = c->queue.first;
    // A second pointer is needed because msg_ReleaseNode clears the one it is given.
    MsgNode* keep = n;
    msg_ReleaseNode(&n);
    EXPECT_EQ(nullptr, n);
    EXPECT_EQ(0, keep->inUse);
    EXPECT_EQ(keep, c->freeList.last);
    EXPECT_EQ(MSG_NODE_COUNT, c->freeList.count);
    msg_ReleaseNode(&keep);  // not in use: only the reference is cleared
    EXPECT_EQ(nullptr, keep);
    // Were the node linked in a second time, the count would exceed the pool size.
    EXPECT_EQ(MSG_NODE_COUNT, c->freeList.count);
    EXPECT_EQ(0, c->queue.count);
}

TEST(MsgQueue, CountersLatchAndReset) {
    NetCounters k{};
    msg_CountSent(&k, 100);
    msg_CountSent(&k, 20);
    msg_CountReceived(&k, 7);
    // Latching copies the running totals into the last fields; the reset then clears only the
    // running ones, so 100 + 20 survives as lastSentBytes.
    msg_LatchCounters(&k);
    msg_ResetCounters(&k);
    msg_CountReceived(&k, 1);
    EXPECT_EQ(0, k.sentBytes);
    EXPECT_EQ(1, k.receivedBytes);
    EXPECT_EQ(120, k.lastSentBytes);
    EXPECT_EQ(2, k.lastSentPackets);
    EXPECT_EQ(7, k.lastReceivedBytes);
    EXPECT_EQ(1, k.lastReceivedPackets);
    EXPECT_EQ(1, k.receivedPackets);
}

TEST(MsgQueue, LengthWithoutPayloadNeverResendsAnOldMessagesBytes) {
    Conn c;
    const uint8_t secret[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    ASSERT_EQ(0, msg_Queue(c.get(), 1, 1, 0, secret, 4));
    MsgNode* n = c->queue.first;
    msg_ReleaseNode(&n);
    // Drain the free list up to the node just released, which is now last.
    for (int i = 0; i < MSG_NODE_COUNT - 1; ++i) ASSERT_EQ(0, msg_Queue(c.get(), 2, 1, 0, nullptr, 0));
    // A length with a null payload must yield zero bytes, since the node still held the four bytes
    // of the first message.
    ASSERT_EQ(0, msg_Queue(c.get(), 3, 1, 0, nullptr, 4));
    MsgNode* reused = c->queue.last;
    // Confirms that the node examined belongs to this last message and not to one of the fillers
    // of type 2.
    ASSERT_EQ(3, reused->type);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), std::vector<uint8_t>(reused->payload, reused->payload + 4));
}
