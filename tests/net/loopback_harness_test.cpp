// A host's client and server exchange framed, dispatched reliable and unreliable messages through
// the loopback queues of the network front, with loss, reordering and duplicates injected between
// the queues and the receivers. Every reliable message must arrive exactly once and in order.
#include "fake_game.h"
#include "net/msg.h"
#include "net/net.h"
#include "packet_end.h"

#include "engine/bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

enum { kReliable = 1, kUnreliable = 2, kEarly = 3 };

// What one side received, by message kind, in order of handling.
struct Inbox {
    // Indexed by the message kinds 1 to 3; slot 0 stays unused.
    std::vector<uint32_t> got[4];
};

// Each payload is 64 bytes with the message's number in the first four, little-endian, as
// queueMessages writes it. That number is what the order and repeat checks work on.
void onMessage(int kind, void* ctx, const uint8_t* p, int n) {
    ASSERT_EQ(64, n);
    static_cast<Inbox*>(ctx)->got[kind].push_back(get_u32le(p));
}
void onReliable(void* ctx, const uint8_t* p, int n) { onMessage(kReliable, ctx, p, n); }
void onUnreliable(void* ctx, const uint8_t* p, int n) { onMessage(kUnreliable, ctx, p, n); }
void onEarly(void* ctx, const uint8_t* p, int n) { onMessage(kEarly, ctx, p, n); }

const MsgHandler kHarnessHandlers[] = {
    {kReliable, "", onReliable}, {kUnreliable, "", onUnreliable}, {kEarly, "", onEarly}, {0, nullptr, nullptr}};

struct Impairment {
    const char* name;
    double loss;
    double duplicate;
    int maxDelay;  // frames a packet may be held back, which reorders it
    unsigned seed;
};

// One direction of the link: packets taken from a loopback queue wait here until delivered.
struct Wire {
    struct InFlight {
        std::vector<uint8_t> bytes;
        int due;
    };
    std::vector<InFlight> flight;

    void carry(const uint8_t* p, int n, int frame, const Impairment& imp, std::mt19937& rng) {
        std::uniform_real_distribution<double> u(0, 1);
        std::uniform_int_distribution<int> delay(0, imp.maxDelay);
        // Loss is drawn once, before duplication, so a lost packet leaves no copy. The copies of a
        // kept packet draw their delays separately and may arrive in different frames.
        if (u(rng) < imp.loss) return;
        int copies = u(rng) < imp.duplicate ? 2 : 1;
        for (int i = 0; i < copies; ++i) flight.push_back({std::vector<uint8_t>(p, p + n), frame + delay(rng)});
    }
    // Delivers the packets that are due, in a shuffled order.
    void deliver(PacketEnd& to, int frame, std::mt19937& rng) {
        std::vector<InFlight> due;
        // Packets not yet due keep their order at the front. The due ones are moved out and erased
        // from flight before the first is delivered, so flight is consistent while the receiver
        // runs.
        auto split = std::stable_partition(flight.begin(), flight.end(), [&](auto& f) { return f.due > frame; });
        due.assign(std::make_move_iterator(split), std::make_move_iterator(flight.end()));
        flight.erase(split, flight.end());
        // Happens even when maxDelay is 0, but then mixes only packets sent in the same frame.
        std::shuffle(due.begin(), due.end(), rng);
        for (auto& f : due)
            to.receivePacket(f.bytes.data(), static_cast<int>(f.bytes.size()), MSGP_NETWORK | MSGP_FRESH);
    }
};

unsigned g_harnessNow = 0;
unsigned fakeClock() { return g_harnessNow; }

// At namespace scope because the player lookup is a plain function pointer, and a lambda that
// captured the local server could not be converted to one.
PacketEnd* g_serverEnd = nullptr;

void queueMessages(MsgConnection* c, uint32_t n) {
    uint8_t payload[64] = {};
    put_u32le(payload, n);
    ASSERT_EQ(0, msg_Queue(c, kReliable, MSGF_DEFAULT, MSG_LIFETIME_RELIABLE, payload, 64));
    ASSERT_EQ(0, msg_Queue(c, kUnreliable, MSGF_DEFAULT, 2, payload, 64));
    // Numbers 0, 3, 6 up to 297 also go out of order, 100 of the 300. The test expects this as
    // kMessages / 3 on a link without loss.
    if (n % 3 == 0) {
        ASSERT_EQ(0, msg_Queue(c, kEarly, MSGF_OUT_OF_ORDER, 0, payload, 64));
    }
}

// Searches for a neighbouring pair that does not rise, so a repeat fails too: 4, 5, 5 is refused
// while 4, 7, 9 passes with its gaps. Empty and single-element lists pass.
bool strictlyIncreasing(const std::vector<uint32_t>& v) {
    return std::adjacent_find(v.begin(), v.end(), [](uint32_t a, uint32_t b) { return a >= b; }) == v.end();
}

std::vector<uint32_t> upTo(uint32_t n) {
    std::vector<uint32_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = i;
    return v;
}

}  // namespace

TEST(LoopbackHarness, ReliableMessagesArriveOnceAndInOrderOverAnImpairedLink) {
    const Impairment cases[] = {
        {"clean", 0, 0, 0, 1},      {"loss", 0.25, 0, 0, 2},        {"duplicates", 0, 0.3, 0, 3},
        {"reordering", 0, 0, 4, 4}, {"everything", 0.2, 0.2, 3, 5}, {"harsh", 0.4, 0.3, 6, 6},
    };
    constexpr uint32_t kMessages = 300;
    for (const Impairment& imp : cases) {
        SCOPED_TRACE(imp.name);
        g_harnessNow = 1000;
        msg_SetClock(fakeClock);
        fakegame::isNetworked = 0;  // single play: the host's client and server in one process
        fakegame::isHost = 1;
        net_State.localPlayerId = net_State.hostPlayerId = 0;
        msg_Reset();

        Inbox atClient, atServer;
        PacketEnd client(kHarnessHandlers, &atClient, [](const uint8_t* p, int n) { return msg_ClientSend(p, n); });
        PacketEnd server(kHarnessHandlers, &atServer, [](const uint8_t* p, int n) { return msg_ServerSend(0, p, n); });
        g_serverEnd = &server;
        // Id 0 is the local player set above. The lookup has to return the server end for it,
        // since that is the player msg_ServerReceive must hand back in the loop.
        fakegame::setPlayerLookup([](uint32_t id) -> void* { return id == 0 ? g_serverEnd : nullptr; });

        // A fixed seed per case, so that a failing run can be repeated with the same losses and
        // delays.
        std::mt19937 rng(imp.seed);
        Wire up, down;
        uint8_t buf[MSG_PACKET_MAX];
        int frame = 0;
        // A frame moves the clock by 50 ms without real waiting. The first 300 frames queue one
        // number in each direction; the rest give resends time to finish, up to 1000 seconds on
        // the test's clock.
        for (; frame < 20000; ++frame) {
            g_harnessNow += 50;
            if (frame < static_cast<int>(kMessages)) {
                queueMessages(client.connection(), static_cast<uint32_t>(frame));
                queueMessages(server.connection(), static_cast<uint32_t>(frame));
            }
            client.sendPending();
            server.sendPending();

            void* player = nullptr;
            int n = 0, source = 0;
            uint32_t sender = 0;
            // Both loopback queues are emptied into the wires before either wire delivers, so a
            // packet with delay 0 arrives in the frame in which it was sent.
            while (msg_ServerReceive(&player, buf, sizeof buf, &n, &source) == 0) {
                ASSERT_EQ(&server, player);
                up.carry(buf, n, frame, imp, rng);
            }
            while (msg_ClientReceive(buf, sizeof buf, &n, &sender, &source) == 0) down.carry(buf, n, frame, imp, rng);
            up.deliver(server, frame, rng);
            down.deliver(client, frame, rng);
            server.endReceivePass();
            client.endReceivePass();

            // Arrival alone does not end the loop: both send queues must be empty too, so the link
            // also has to settle after the last reliable message is in.
            if (atServer.got[kReliable].size() == kMessages && atClient.got[kReliable].size() == kMessages &&
                client.connection()->queue.count == 0 && server.connection()->queue.count == 0)
                break;
        }
        EXPECT_LT(frame, 20000) << "the link never settled";
        for (Inbox* in : {&atServer, &atClient}) {
            EXPECT_EQ(upTo(kMessages), in->got[kReliable]);
            EXPECT_TRUE(strictlyIncreasing(in->got[kUnreliable]));
            // Out-of-order messages may be missing or come in any sequence, so only repeats count
            // as errors here. A repeat makes the set smaller than the list.
            std::set<uint32_t> early(in->got[kEarly].begin(), in->got[kEarly].end());
            EXPECT_EQ(early.size(), in->got[kEarly].size()) << "an out-of-order message was handled twice";
            // Without loss or delay nothing may be missing. The duplicates case comes here too, so
            // a second copy of a packet must not be handled again.
            if (imp.loss == 0 && imp.maxDelay == 0) {
                EXPECT_EQ(upTo(kMessages), in->got[kUnreliable]);
                EXPECT_EQ(kMessages / 3, in->got[kEarly].size());
            }
        }
        EXPECT_EQ(0, client.connection()->overflowed);
        EXPECT_EQ(0, server.connection()->overflowed);
        // The hooks are process-wide, and the lookup returns the address of this round's server,
        // so they are taken out before it goes out of scope.
        msg_SetClock(nullptr);
        fakegame::setPlayerLookup(nullptr);
        fakegame::isNetworked = 0;
        fakegame::isHost = 0;
    }
}
