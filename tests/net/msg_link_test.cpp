// The game packet rules on one endpoint: order, early messages, resend requests and answers, and
// giving a gap up.
#include "net/msg_link.h"
#include "net/msg.h"
#include "packet_end.h"

#include "engine/bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::vector<int> g_linkHandled;  // payload byte of each handled message, in order
void linkOnMessage(void*, const uint8_t* p, int n) { g_linkHandled.push_back(n > 0 ? p[0] : -1); }
const MsgHandler kLinkTable[] = {{1, "m", linkOnMessage}, {0, nullptr, nullptr}};
unsigned g_linkNow = 5000;
unsigned linkClock() { return g_linkNow; }

struct LinkEnd {
    std::vector<std::vector<uint8_t>> sent;
    PacketEnd end{kLinkTable, nullptr, [this](const uint8_t* p, int n) {
                      sent.emplace_back(p, p + n);
                      return 0;
                  }};
};

// A packet with an in-order message (payload seq*10) and an early one (seq*10 + 1).
std::vector<uint8_t> linkPacket(uint32_t seq) {
    std::vector<uint8_t> p(64);
    put_u32le(p.data(), seq);
    put_u32le(p.data() + 4, 0);
    uint8_t a = static_cast<uint8_t>(seq * 10), b = static_cast<uint8_t>(seq * 10 + 1);
    int pos = 8;
    pos += msg_PackHeader(p.data() + pos, MSGF_RELIABLE, 1, &a, 1);
    pos += msg_PackHeader(p.data() + pos, MSGF_OUT_OF_ORDER, 1, &b, 1);
    p.resize(pos);
    return p;
}

class MsgLink : public ::testing::Test {
protected:
    void SetUp() override {
        msg_SetClock(linkClock);
        g_linkHandled.clear();
    }
    void TearDown() override { msg_SetClock(nullptr); }
    void deliver(LinkEnd& e, uint32_t seq) {
        auto p = linkPacket(seq);
        e.end.receivePacket(p.data(), static_cast<int>(p.size()), MSGP_NETWORK | MSGP_FRESH);
    }
    void inOrderTo(LinkEnd& e, uint32_t last) {
        for (uint32_t s = 1; s <= last; ++s) deliver(e, s);
        g_linkHandled.clear();
    }
};

TEST_F(MsgLink, OrdersWithEarlyMessages) {
    {
        LinkEnd e;
        inOrderTo(e, 4);
        deliver(e, 5);
        deliver(e, 7);
        deliver(e, 6);
        e.end.endReceivePass();
        // 5 whole; 7's early message at once; 6 without its early one (7 was newer); then 7's rest.
        EXPECT_EQ((std::vector<int>{50, 51, 71, 60, 70}), g_linkHandled);
    }
    g_linkHandled.clear();
    {
        LinkEnd e;
        inOrderTo(e, 4);
        deliver(e, 7);
        deliver(e, 6);
        deliver(e, 5);
        e.end.endReceivePass();
        EXPECT_EQ((std::vector<int>{71, 50, 60, 70}), g_linkHandled);
    }
}

TEST_F(MsgLink, DuplicateIsDroppedAndFreesNothing) {
    LinkEnd e;
    inOrderTo(e, 3);
    deliver(e, 2);
    EXPECT_TRUE(g_linkHandled.empty());
    EXPECT_EQ(3u, e.end.connection()->lastInOrder);
}

TEST_F(MsgLink, ResendRequestListsWhatIsMissing) {
    LinkEnd e;
    inOrderTo(e, 10);
    deliver(e, 13);
    deliver(e, 15);
    e.sent.clear();
    e.end.endReceivePass();  // after a gap: mode 1
    ASSERT_EQ(1u, e.sent.size());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 10, 0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0, 14, 0, 0, 0}), e.sent[0]);
    g_linkNow += 1001;  // then a silence: mode 2 adds the next-sequence entry
    e.end.endReceivePass();
    ASSERT_EQ(2u, e.sent.size());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 10, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 14, 0, 0, 0}),
              e.sent[1]);
}

// Each request arrives after three packets went out (the counter at 3, next sequence 4). An entry 0
// stands for the next sequence as it stands at that entry; answering the next sequence moves the
// counter, and it moves once more after the request.
TEST_F(MsgLink, ResendRequestAnswersEachSequenceOnceAndNothingAhead) {
    struct Case {
        const char* what;
        std::vector<uint32_t> entries;
        std::vector<uint32_t> answered;  // sequences of the packets sent back, in order
        uint32_t counterAfter;
        uint32_t refused;  // entries not answered, and 1 for a request past 32 entries
    };
    std::vector<uint32_t> zeros(32, 0u), upTo33;
    for (uint32_t s = 1; s <= 33; ++s) upTo33.push_back(s);
    const Case cases[] = {
        {"one entry 0: an empty next packet and the counter step", {0}, {4}, 5, 0},
        {"the next sequence named, then 0 for the one after it", {4, 0}, {4, 5}, 6, 0},
        {"32 entries 0: the bound and one past it, the rest refused", zeros, {4, 5}, 6, 30},
        {"1 to 33: 32 read, 5 to 32 above the bound", upTo33, {1, 2, 3, 4}, 5, 28 + 1},
        {"a repeated old sequence", {2, 2, 2}, {2}, 3, 0},
        {"one past the next", {5}, {}, 3, 1},
        {"near the top of the range", {0xFFFFFFF0u}, {}, 3, 1},
        {"top of the range, then an old one", {0xFFFFFFFFu, 1}, {1}, 3, 1},
    };
    for (const Case& k : cases) {
        LinkEnd e;
        MsgConnection* c = e.end.connection();
        for (int i = 0; i < 3; ++i) {
            msg_Queue(c, 1, MSGF_DEFAULT, 0, "x", 1);
            e.end.sendPending();
        }
        ASSERT_EQ(3u, c->lastSequenceSent);
        e.sent.clear();
        std::vector<uint8_t> req(8 + 4 * k.entries.size());
        put_u32le(req.data(), 0);
        put_u32le(req.data() + 4, 0);
        for (size_t i = 0; i < k.entries.size(); ++i) put_u32le(req.data() + 8 + 4 * i, k.entries[i]);
        e.end.receivePacket(req.data(), static_cast<int>(req.size()), MSGP_NETWORK | MSGP_FRESH);
        std::vector<uint32_t> got;
        for (const auto& p : e.sent) got.push_back(get_u32le(p.data()));
        EXPECT_EQ(k.answered, got) << k.what;
        EXPECT_EQ(k.counterAfter, c->lastSequenceSent) << k.what;
        EXPECT_EQ(k.refused, e.end.budget().refused) << k.what;
        for (size_t i = 0; i < got.size(); ++i) {
            if (got[i] >= 4u) {
                EXPECT_EQ(8u, e.sent[i].size()) << k.what;  // never sent before: empty
            }
        }
    }
}

// A sender at counter 5 asked {6, 0}: an empty 6, an empty 7, and its next bundle carries 9 (the
// other end closes the hole at 8 with its next request).
TEST_F(MsgLink, ResendRequestWithNextAndZeroMovesTheCounterPastBoth) {
    LinkEnd e;
    MsgConnection* c = e.end.connection();
    for (int i = 0; i < 5; ++i) {
        msg_Queue(c, 1, MSGF_DEFAULT, 0, "x", 1);
        e.end.sendPending();
    }
    ASSERT_EQ(5u, c->lastSequenceSent);
    e.sent.clear();
    uint8_t req[16] = {};
    put_u32le(req + 8, 6);
    e.end.receivePacket(req, sizeof req, MSGP_NETWORK | MSGP_FRESH);
    ASSERT_EQ(2u, e.sent.size());
    EXPECT_EQ(6u, get_u32le(e.sent[0].data()));
    EXPECT_EQ(7u, get_u32le(e.sent[1].data()));
    EXPECT_EQ(8u, e.sent[0].size());
    EXPECT_EQ(8u, e.sent[1].size());
    msg_Queue(c, 1, MSGF_DEFAULT, 0, "y", 1);
    e.end.sendPending();
    ASSERT_EQ(3u, e.sent.size());
    EXPECT_EQ(9u, get_u32le(e.sent[2].data()));
}

TEST_F(MsgLink, EmptyResendRequestResendsNothing) {
    LinkEnd e;
    uint8_t req[8] = {};
    EXPECT_EQ(0, e.end.receivePacket(req, sizeof req, MSGP_NETWORK | MSGP_FRESH));
    EXPECT_TRUE(e.sent.empty());
}

TEST_F(MsgLink, ResendAnswersAreBounded) {
    LinkEnd e;
    MsgConnection* c = e.end.connection();
    msg_Queue(c, 1, MSGF_DEFAULT, 0, "x", 1);
    e.end.sendPending();
    e.sent.clear();
    // Entries far ahead of the next sequence are not answered; a second request before the next
    // send step is not answered at all.
    uint8_t req[136] = {};
    for (int i = 0; i < 32; ++i) put_u32le(req + 8 + 4 * i, 1000u + static_cast<uint32_t>(i));
    e.end.receivePacket(req, sizeof req, MSGP_NETWORK | MSGP_FRESH);
    EXPECT_TRUE(e.sent.empty());
    put_u32le(req + 8, 1);
    e.end.receivePacket(req, 12, MSGP_NETWORK | MSGP_FRESH);
    EXPECT_TRUE(e.sent.empty());
    e.end.sendPending();
    e.end.receivePacket(req, 12, MSGP_NETWORK | MSGP_FRESH);
    EXPECT_EQ(1u, e.sent.size());
    EXPECT_EQ(1u, get_u32le(e.sent[0].data()));
}

TEST_F(MsgLink, GapIsGivenUpOnlyPastItsLimits) {
    struct Case {
        int stored;
        uint32_t gap;
        bool givesUp;
    };
    for (Case k : {Case{6, 33, true}, Case{5, 33, false}, Case{6, 32, false}}) {
        LinkEnd e;
        inOrderTo(e, 1);
        // Stored: the top sequence and the ones just below it, leaving 2 missing.
        const uint32_t top = 1 + k.gap;
        for (int i = 0; i < k.stored; ++i) deliver(e, top - static_cast<uint32_t>(i));
        e.end.endReceivePass();
        const uint32_t lowest = top - static_cast<uint32_t>(k.stored - 1);
        EXPECT_EQ(k.givesUp ? top : 1u, e.end.connection()->lastInOrder) << k.stored << " " << k.gap;
        if (k.givesUp) {
            EXPECT_EQ(static_cast<int>(lowest * 10 % 256), g_linkHandled.at(1));
        }
        g_linkHandled.clear();
    }
}

TEST_F(MsgLink, LoopbackSequenceZeroIsOrdinary) {
    LinkEnd e;
    auto p = linkPacket(0);
    EXPECT_EQ(1, e.end.receivePacket(p.data(), static_cast<int>(p.size()), MSGP_LOOPBACK | MSGP_FRESH));
    // Accepted without an order check; not newer than the newest seen, so its early message is
    // taken as handled already.
    EXPECT_EQ((std::vector<int>{0}), g_linkHandled);
}

}  // namespace

namespace {

// A queue longer than one packet: the first send step bundles what fits and frees those of its
// send-once messages, keeps the rest (not yet sent) for the next step, and the reliable ones stay
// until acknowledged.
TEST_F(MsgLink, SendStepKeepsWhatDidNotFitAndFreesWhatRanOut) {
    LinkEnd a;
    std::vector<uint8_t> big(600);
    MsgConnection* c = a.end.connection();
    for (int i = 0; i < 20; ++i) {
        big[0] = static_cast<uint8_t>(i);
        msg_Queue(c, 1, i == 0 ? MSGF_RELIABLE : MSGF_DEFAULT, i == 0 ? -1 : 0, big.data(), int(big.size()));
    }
    a.end.sendPending();
    ASSERT_EQ(1u, a.sent.size());
    // Each message takes 604 bytes (a 4-byte header); one more goes in while 610 bytes are left.
    int first = 0;
    for (int pos = MSG_PACKET_HEAD; MSG_PACKET_MAX - pos >= 600 + MSG_BUNDLE_SLACK; pos += 604) ++first;
    ASSERT_EQ(13, first);
    // The reliable message and the unsent rest stay queued; the sent send-once ones are free.
    EXPECT_EQ(1 + 20 - first, c->queue.count);
    EXPECT_EQ(1, c->hasQueued);
    a.end.sendPending();
    ASSERT_EQ(2u, a.sent.size());
    EXPECT_EQ(1, c->queue.count);
    EXPECT_EQ(0, c->hasQueued);
    // Both packets hold every message once, in queueing order.
    LinkEnd b;
    for (auto& p : a.sent) b.end.receivePacket(p.data(), int(p.size()), MSGP_NETWORK | MSGP_FRESH);
    ASSERT_EQ(20u, g_linkHandled.size());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(i, g_linkHandled[size_t(i)]);
}

// An end for calling the packet rules directly: sends go nowhere, messages are not handled.
struct LinkBareEnd {
    MsgConnection* conn;
    PendingStore* store;
    int32_t* gap;
    MsgLinkBudget* budget;
    int send(const uint8_t*, int) { return 0; }
    void dispatch(const uint8_t*, int, int) {}
    bool parked() const { return false; }
    uint32_t parkedValue() const { return 0; }
    void accepted(int, bool) {}
    void countResendRequest() {}
    bool freeRunOut() const { return true; }
    unsigned silenceMs() const { return 1000; }
};

// A list as node numbers, walked forward and checked against its backward links and count.
std::vector<int> linkListOrder(const MsgConnection* c, const MsgNodeList& l) {
    std::vector<int> order;
    const MsgNode* prev = nullptr;
    for (const MsgNode* n = l.first; n; prev = n, n = n->next) {
        EXPECT_EQ(prev, n->prev);
        order.push_back(int(n - c->nodes));
    }
    EXPECT_EQ(prev, l.last);
    EXPECT_EQ(int(order.size()), l.count);
    return order;
}

// The one-walk send step leaves both lists as the bundling step followed by the count-down does,
// with what ran out at the queue's head, in its middle and at its tail, over two steps.
TEST_F(MsgLink, SendStepFreesRunOutNodesAsTheSeparateStepsDo) {
    // Lifetimes: -1 reliable, 0 sent once, 2 kept for two steps.
    const int16_t lifetimes[] = {0, 0, -1, 0, 2, 0, 0, 0, 2, -1, 0, 0};
    auto oneWalk = std::make_unique<MsgConnection>(), split = std::make_unique<MsgConnection>();
    PendingStore stores[2]{};
    int32_t gaps[2]{};
    MsgLinkBudget budgets[2]{};
    LinkBareEnd a{oneWalk.get(), &stores[0], &gaps[0], &budgets[0]};
    LinkBareEnd b{split.get(), &stores[1], &gaps[1], &budgets[1]};
    for (MsgConnection* c : {oneWalk.get(), split.get()}) {
        msg_InitConnection(c);
        for (int16_t life : lifetimes) {
            const uint8_t payload = static_cast<uint8_t>(life);
            msg_Queue(c, 1, life < 0 ? MSGF_RELIABLE : MSGF_DEFAULT, life, &payload, 1);
        }
    }
    for (int step = 0; step < 2; ++step) {
        msg_LinkSendAndCountDown(a, 1);
        msg_LinkSendPending(b);
        msg_LinkCountDown(b, 1);
        const std::vector<int> queued = linkListOrder(oneWalk.get(), oneWalk->queue);
        EXPECT_EQ(linkListOrder(split.get(), split->queue), queued) << step;
        EXPECT_EQ(linkListOrder(split.get(), split->freeList), linkListOrder(oneWalk.get(), oneWalk->freeList)) << step;
        for (int i : queued) EXPECT_EQ(1, oneWalk->nodes[i].inUse) << step;
    }
    EXPECT_EQ((std::vector<int>{2, 9}), linkListOrder(oneWalk.get(), oneWalk->queue));
}

}  // namespace
