// The session protocol's host side, driven packet by packet over the scripted socket backend.
#include "net/inet.h"
#include "net/net.h"
#include "net/net_listing.h"
#include "net/netsock.h"
#include "net/netsock_local.h"
#include "net/socket.h"
#include "platform/udp.h"

#include "engine/bytes.h"
#include "fake_udp.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const uint32_t kClientA = 0x0A00007F;  // 127.0.0.10
const uint32_t kClientB = 0x0B00007F;
const uint8_t kApp[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

unsigned& g_hostNow = ManualClock::now();

std::vector<uint8_t> connectRequest(uint32_t clientId, const char* password, const uint8_t* app = kApp) {
    auto p = sessionPacket(NSP_CONNECT, 88);
    std::memcpy(p.data() + 4, app, 16);
    put_u32le(p.data() + 20, clientId);
    std::memcpy(p.data() + 24, password, std::strlen(password));
    return p;
}

std::vector<uint8_t> userData(uint32_t key, int n) {
    auto p = sessionPacket(NSP_TO_HOST, n + 16);
    put_u32le(p.data() + 4, key);
    for (int i = 0; i < n; ++i) p[static_cast<size_t>(12 + i)] = static_cast<uint8_t>(i);
    return p;
}

std::vector<uint8_t> createRequest(uint32_t key, const char* name, const char* customer = "") {
    const int n = 5;
    auto p = sessionPacket(NSP_CREATE_PLAYER, 164 + n);
    put_u32le(p.data() + 4, key);
    std::memcpy(p.data() + 12, name, std::strlen(name));
    put_u32le(p.data() + 12 + 132, n);
    std::memcpy(p.data() + 12 + 136, customer, std::strlen(customer));
    std::memcpy(p.data() + 164, "HELLO", 5);
    return p;
}

std::vector<std::string> g_lines;
int captureLine(const char* line) {
    g_lines.push_back(line);
    return 0;
}

uint32_t g_random;
uint32_t fixedRandom() { return g_random; }

struct Answer {
    NetSockPacket p;
    uint32_t address;
    uint16_t port;
    std::vector<uint8_t> bytes;
};

class HostSession : public ::testing::Test {
protected:
    testutil::ScratchDir dir;

    void SetUp() override {
        FakeUdp::get().reset();
        socket_SetBackend(FakeUdp::backend());
        g_hostNow = 1000000;
        netsock_SetClock(ManualClock::read);
        netsock_SetReplyLimits(1000000, 1000000, 1000000);
        netsock_SetLog(captureLine);
        g_lines.clear();
        netsock_ResetStats();
    }
    void TearDown() override {
        netsock_Shutdown();
        netsock_SetLog(nullptr);
        netsock_SetLossRandom(nullptr);
        netsock_SetPrivilegedBlock(0, 0, 0);
        netsock_SetJoinsPerAddress(0);
        netsock_SetClock(nullptr);
        socket_SetBackend(nullptr);
        net_Reset();
    }

    // An honest client joins three times while a flood of unproven joins runs (see below).
    void floodsHonestJoin(uint32_t flooder, unsigned perSecond);

    void host(const char* password = "secret", int maxPlayers = 4) {
        ASSERT_EQ(netsock_Init(), NETSOCK_OK);
        ASSERT_EQ(netsock_SetHostMode(1), NETSOCK_OK);
        ASSERT_EQ(netsock_Open("127.0.0.1"), NETSOCK_OK);
        NetSockSessionDesc d{};
        d.size = kNetSockDescSize;
        d.flags = kNetSockFlagsHost;
        d.maxPlayers = static_cast<uint32_t>(maxPlayers);
        str_Copy(d.name, sizeof d.name, "Test game");
        str_Copy(d.password, sizeof d.password, password);
        std::memcpy(d.applicationId, kApp, 16);
        ASSERT_EQ(netsock_HostOpen(&d), NETSOCK_OK);
    }

    // Delivers session packets and runs the host's pump and service; returns what it sent.
    std::vector<Answer> deliver(const std::vector<uint8_t>& p, uint32_t address = kClientA, uint16_t port = 5000) {
        std::vector<uint8_t> d(p.size() + 4);
        socket_EncodeShort(p.data(), static_cast<int>(p.size()), d.data(), static_cast<int>(d.size()));
        FakeUdp::get().push(d, address, port);
        return pump();
    }
    std::vector<Answer> pump() {
        FakeUdp& f = FakeUdp::get();
        f.sent.clear();
        netsock_HostPump();
        std::vector<Answer> out;
        for (const FakeDatagram& s : f.sent) {
            Answer a{};
            a.bytes.resize(s.bytes.size());
            int n = 0, c = 0;
            EXPECT_EQ(socket_Decode(s.bytes.data(), static_cast<int>(s.bytes.size()), a.bytes.data(),
                                    static_cast<int>(a.bytes.size()), &n, &c),
                      0);
            a.bytes.resize(static_cast<size_t>(n));
            EXPECT_EQ(netsock_ParsePacket(a.bytes.data(), n, &a.p), 0);
            a.address = s.address;
            a.port = s.port;
            out.push_back(std::move(a));
        }
        return out;
    }
    // Joins and returns the connection key.
    uint32_t join(uint32_t address, uint16_t port, uint32_t clientId) {
        auto a = deliver(connectRequest(clientId, "secret"), address, port);
        EXPECT_EQ(a.size(), 1u);
        if (a.empty()) return 0;
        EXPECT_EQ(a[0].p.result, 1u);
        return a[0].p.key;
    }
    // Takes every queued message: (sender, bytes).
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> drain() {
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> out;
        uint8_t buf[70000];
        for (;;) {
            int n = sizeof buf;
            uint32_t from = 0;
            if (netsock_Receive(buf, &n, &from) != NETSOCK_OK) break;
            out.push_back({from, std::vector<uint8_t>(buf, buf + n)});
        }
        return out;
    }
    static uint16_t typeOf(const std::vector<uint8_t>& m) { return get_u16le(m.data()); }
};

TEST_F(HostSession, ConnectRequestsAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        bool noJoinFile;
        const uint8_t* app;
        const char* password;
        uint32_t reason;
    };
    const uint8_t otherApp[16] = {9};
    const Case cases[] = {
        {"wrong application", false, otherApp, "secret", NSR_WRONG_APPLICATION},
        {"wrong password", false, kApp, "Secret", NSR_WRONG_PASSWORD},
        {"joining closed", true, kApp, "secret", NSR_CLOSED},
    };
    for (const Case& c : cases) {
        if (c.noJoinFile) testutil::writeFile("_nsnoj.txt", "");
        host();
        auto a = deliver(connectRequest(77, c.password, c.app));
        ASSERT_EQ(a.size(), 1u) << c.name;
        EXPECT_EQ(a[0].p.type, NSP_CONNECT_ANSWER);
        EXPECT_EQ(a[0].p.clientId, 77u);
        EXPECT_EQ(a[0].p.result, 2u) << c.name;
        EXPECT_EQ(a[0].p.reason, c.reason) << c.name;
        EXPECT_EQ(a[0].p.key, 0u);
        EXPECT_EQ(a[0].address, kClientA);
        EXPECT_EQ(a[0].port, 5000);
        netsock_Shutdown();
    }
}

TEST_F(HostSession, RepeatedConnectGetsTheSameAcceptAndAnotherIdGetsNothing) {
    host();
    const uint32_t key = join(kClientA, 5000, 77);
    EXPECT_NE(key, 0u);
    auto again = deliver(connectRequest(77, "secret"));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].p.key, key);
    EXPECT_TRUE(deliver(connectRequest(78, "secret")).empty());
    EXPECT_EQ(again[0].p.playerId, 0xFFFFFFFFu);  // the host has no player of its own yet
}

TEST_F(HostSession, FullSessionRefusesAndOnlyTheConfiguredBlockMayEvictSlotOne) {
    host("secret", 2);  // slot 0 is the host's own; one connection
    deliver(createRequest(join(kClientA, 5000, 1), "Alice"));
    auto full = deliver(connectRequest(2, "secret"), kClientB, 5001);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].p.reason, static_cast<uint32_t>(NSR_CLOSED));

    netsock_SetPrivilegedBlock(0x0000007F, 0x000000FF, 5001);  // 127.x.x.x from port 5001
    auto a = deliver(connectRequest(2, "secret"), kClientB, 5001);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].p.type, NSP_DISCONNECT_ANSWER);
    EXPECT_EQ(a[0].address, kClientA);
    EXPECT_EQ(a[0].p.clientId, 1u);
    EXPECT_EQ(a[1].p.result, 1u);
    EXPECT_EQ(a[1].address, kClientB);
}

int seatsInUse() {
    int n = 0;
    for (int i = 1; i < netsock_State.maxPlayers; ++i) n += netsock_State.connections[i].inUse;
    return n;
}

int unprovenJoins() {
    int n = 0;
    for (const NetSockConnection& c : netsock_State.pendingJoins) n += c.inUse;
    return n;
}

// Joins that never create their player (forged ones, whose sender never sees the key) take no
// seat and cannot lock a session: a client that completes still gets in, and each leaves after 5
// seconds.
TEST_F(HostSession, HalfOpenJoinsNeverLockTheSession) {
    host("", 8);  // seven seats
    for (uint32_t i = 0; i < 40; ++i)
        deliver(connectRequest(1000 + i, ""), 0x0000007F | ((i + 1) << 16), static_cast<uint16_t>(6000 + i));
    EXPECT_EQ(seatsInUse(), 0);
    EXPECT_EQ(unprovenJoins(), 40);

    const uint32_t key = join(kClientA, 5000, 77);
    auto made = deliver(createRequest(key, "Alice"));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].p.result, 0u);
    EXPECT_EQ(seatsInUse(), 1);
    // A player's connection is never taken by a later join, and the unproven ones stay bounded.
    for (uint32_t i = 0; i < kNetSockPendingJoins + 16; ++i)
        deliver(connectRequest(2000 + i, ""), 0x0000007F | ((i + 1) << 16), static_cast<uint16_t>(7000 + i));
    EXPECT_EQ(netsock_GetPlayerInfo(kNetSockPlayerIdBase, nullptr), NETSOCK_OK);
    EXPECT_EQ(unprovenJoins(), kNetSockPendingJoins);

    // Half-open joins from one address are not held against it: a third is accepted too.
    deliver(connectRequest(1, ""), kClientB, 5001);
    deliver(connectRequest(2, ""), kClientB, 5002);
    auto third = deliver(connectRequest(3, ""), kClientB, 5003);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0].p.result, 1u);

    for (int s = 0; s < 4; ++s) {
        g_hostNow += 1000;
        netsock_HostService();
    }
    EXPECT_EQ(unprovenJoins(), kNetSockPendingJoins);
    g_hostNow += 1000;
    netsock_HostService();
    EXPECT_EQ(unprovenJoins(), 0);
    EXPECT_EQ(seatsInUse(), 1);  // only the connection with a player is left
    EXPECT_EQ(netsock_GetPlayerInfo(kNetSockPlayerIdBase, nullptr), NETSOCK_OK);
}

// A flood of joins nobody completes, from one address and ever new ports, at 50 and at 2000 a
// second, from another address or from the honest client's own, neither evicts nor starves a join
// whose keyed create-player comes back a second later, however full the session's seats or the
// unproven joins are; and the flood takes no seat.
TEST_F(HostSession, JoinFloodFromOneAddressLetsAnHonestJoinIn) {
    struct Case {
        uint32_t flooder;
        unsigned perSecond;
    } cases[] = {{0x0500007F, 50}, {kClientA, 50}, {0x0500007F, 2000}, {kClientA, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flood from " << std::hex << c.flooder << std::dec << " at " << c.perSecond);
        floodsHonestJoin(c.flooder, c.perSecond);
        netsock_Shutdown();
    }
}

void HostSession::floodsHonestJoin(uint32_t flooder, unsigned perSecond) {
    host("", 4);  // three seats
    uint16_t floodPort = 10000;
    unsigned sent = 0, elapsed = 0;
    auto floodFor = [&](unsigned ms) {
        for (unsigned end = elapsed + ms; elapsed < end; ++elapsed) {
            for (; sent < (elapsed + 1) * perSecond / 1000; ++sent) {
                deliver(connectRequest(floodPort, ""), flooder, floodPort);
                floodPort = static_cast<uint16_t>(floodPort == 60000 ? 10000 : floodPort + 1);
            }
            g_hostNow += 1;
            netsock_HostService();
        }
    };
    floodFor(3000);
    // The room for unproven joins is full once more than it holds arrive within their five seconds.
    EXPECT_EQ(unprovenJoins(), std::min<int>(kNetSockPendingJoins, int(3 * perSecond)));
    int admitted = 0;
    for (uint16_t i = 0; i < 3; ++i) {
        const uint16_t port = static_cast<uint16_t>(5000 + i);
        auto a = deliver(connectRequest(10u + i, ""), kClientA, port);
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(a[0].p.result, 1u);
        floodFor(1000);
        auto made = deliver(createRequest(a[0].p.key, "Honest"), kClientA, port);
        ASSERT_EQ(made.size(), 1u);
        admitted += made[0].p.result == 0u;
    }
    EXPECT_EQ(admitted, 3);
    EXPECT_EQ(seatsInUse(), 3);
    // The session is full now: more joins are refused outright and the players stay.
    auto refused = deliver(connectRequest(99, ""), kClientB, 5100);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].p.reason, static_cast<uint32_t>(NSR_CLOSED));
    floodFor(1000);
    EXPECT_EQ(netsock_CurrentPlayers(), 3);
}

// Forged joins naming an address (0.5 and 5 a second, none ever completed) never keep a real
// client at that address out.
TEST_F(HostSession, ForgedJoinsNeverShutOutTheirAddress) {
    for (const uint32_t perRound : {2u, 20u}) {  // every 4 seconds
        host("", 8);
        const uint32_t local = 0x0100007F;  // 127.0.0.1
        int admitted = 0;
        uint32_t forged = 0;
        for (uint32_t round = 0; round < 10; ++round) {
            for (uint32_t i = 0; i < perRound; ++i, ++forged)
                deliver(connectRequest(900 + forged, ""), local, static_cast<uint16_t>(40000 + forged));
            const uint16_t port = static_cast<uint16_t>(5000 + round);
            auto a = deliver(connectRequest(round + 1, ""), local, port);
            ASSERT_EQ(a.size(), 1u);
            if (a[0].p.result != 1u) continue;
            auto made = deliver(createRequest(a[0].p.key, "Real"), local, port);
            ASSERT_EQ(made.size(), 1u);
            admitted += made[0].p.result == 0u;
            auto leave = sessionPacket(NSP_DISCONNECT, 8);
            put_u32le(leave.data() + 4, a[0].p.key);
            deliver(leave, local, port);
            for (int s = 0; s < 4; ++s) {
                g_hostNow += 1000;
                netsock_HostService();
            }
        }
        EXPECT_EQ(admitted, 10) << perRound;
        netsock_Shutdown();
    }
}

// With a limit, one address holds at most that many players whatever it sends, and others still
// get in; without one (the default) an address may fill the session.
TEST_F(HostSession, JoinsPerAddressLimitKeepsSeatsForOthers) {
    host("", 8);
    auto joinAndCreate = [this](uint32_t address, uint16_t port, uint32_t id) {
        auto a = deliver(connectRequest(id, ""), address, port);
        if (a.size() != 1u || a[0].p.result != 1u) return false;
        auto made = deliver(createRequest(a[0].p.key, "P"), address, port);
        return made.size() == 1u && made[0].p.result == 0u;
    };
    netsock_SetJoinsPerAddress(2);
    int squatted = 0;
    for (uint32_t i = 0; i < 40; ++i) squatted += joinAndCreate(kClientA, static_cast<uint16_t>(6000 + i), 100 + i);
    EXPECT_EQ(squatted, 2);
    EXPECT_TRUE(joinAndCreate(kClientB, 5000, 1));
    // Two joins accepted before either creates its player: only one of them may complete.
    uint32_t keys[2];
    for (uint32_t i = 0; i < 2; ++i) {
        auto a = deliver(connectRequest(200 + i, ""), 0x0C00007F, static_cast<uint16_t>(7000 + i));
        ASSERT_EQ(a.size(), 1u);
        keys[i] = a[0].p.key;
    }
    netsock_SetJoinsPerAddress(1);
    auto first = deliver(createRequest(keys[0], "P"), 0x0C00007F, 7000);
    auto second = deliver(createRequest(keys[1], "P"), 0x0C00007F, 7001);
    EXPECT_EQ(first[0].p.result, 0u);
    EXPECT_EQ(second[0].p.result, 1u);
    EXPECT_EQ(netsock_CurrentPlayers(), 4);

    netsock_SetJoinsPerAddress(0);
    int more = 0;
    for (uint32_t i = 0; i < 10; ++i) more += joinAndCreate(kClientA, static_cast<uint16_t>(8000 + i), 300 + i);
    EXPECT_EQ(more, 3);  // the seats that were left
}

// Someone who knows a player's address and port may guess at its key: the wrong keys are counted
// and logged once past the bound, and the player's own packets keep flowing.
TEST_F(HostSession, WrongKeyGuessesAreLoggedOnceAndNeverHurtTheConnection) {
    host();
    const uint32_t key = join(kClientA, 5000, 77);
    deliver(createRequest(key, "Alice"));
    drain();
    int delivered = 0;
    for (uint32_t i = 0; i < 4 * kNetSockWrongKeysLogged; ++i) {
        deliver(userData(key + 1 + i, 4));
        if (i % 8 == 0) {
            deliver(userData(key, 4));
            delivered += static_cast<int>(drain().size());
        }
    }
    EXPECT_EQ(delivered, static_cast<int>(kNetSockWrongKeysLogged / 2));
    EXPECT_EQ(netsock_Stats().packetsIgnored, static_cast<int32_t>(4 * kNetSockWrongKeysLogged));
    int warned = 0;
    for (const std::string& line : g_lines) warned += line.find("wrong key") != std::string::npos;
    EXPECT_EQ(warned, 1);
    ASSERT_FALSE(g_lines.empty());
    EXPECT_EQ(g_lines.back(), "netsock: " + std::to_string(kNetSockWrongKeysLogged) +
                                  " packets with a wrong key for the connection of 127.0.0.10:5000");
}

// The scripted backend with batch calls, counting them.
struct HostBatchCalls {
    int sends = 0;
    int sent = 0;
    int receives = 0;
} g_hostBatch;

const UdpBackend* countingBatchBackend() {
    static const UdpBackend b = [] {
        UdpBackend x = *FakeUdp::backend();
        x.sendMany = [](UdpSocket* sock, const UdpDatagram* list, int count) -> int {
            ++g_hostBatch.sends;
            int rc = UDP_OK;
            for (int i = 0; i < count; ++i) {
                const int r =
                    FakeUdp::backend()->sendTo(sock, list[i].data, list[i].length, list[i].address, list[i].port);
                if (rc == UDP_OK) rc = r;
                ++g_hostBatch.sent;
            }
            return rc;
        };
        x.receiveMany = [](UdpSocket* sock, UdpDatagram* list, int count, int* received) -> int {
            ++g_hostBatch.receives;
            *received = 0;
            for (int i = 0; i < count; ++i) {
                UdpDatagram& d = list[i];
                d.error = FakeUdp::backend()->receiveFrom(sock, d.data, d.length, &d.length, &d.address, &d.port);
                if (d.error == UDP_EWOULDBLOCK) break;
                ++*received;
            }
            return *received > 0 ? UDP_OK : UDP_EWOULDBLOCK;
        };
        return x;
    }();
    return &b;
}

// A frame's sends to every player leave in one batch call at the frame's end, not one call each;
// a receive pass drains the socket in batches and does not ask it again while messages wait.
TEST_F(HostSession, FrameSendsLeaveInOneBatchAndReceivesDrainInBatches) {
    socket_SetBackend(countingBatchBackend());
    host("", 9);
    uint32_t keys[8];
    for (uint32_t i = 0; i < 8; ++i) {
        const uint16_t port = static_cast<uint16_t>(5000 + i);
        keys[i] = join(kClientA, port, 10 + i);
        ASSERT_EQ(deliver(createRequest(keys[i], "P"), kClientA, port).size(), 1u);
    }
    drain();
    g_hostBatch = HostBatchCalls{};
    FakeUdp::get().sent.clear();
    for (uint32_t i = 0; i < 8; ++i) ASSERT_EQ(netsock_SendToPlayer("abc", 3, kNetSockPlayerIdBase + i), NETSOCK_OK);
    EXPECT_EQ(g_hostBatch.sends, 0);
    inet_HostFlush();
    EXPECT_EQ(g_hostBatch.sends, 1);
    EXPECT_EQ(g_hostBatch.sent, 8);
    EXPECT_EQ(FakeUdp::get().sentCopy().size(), 8u);

    for (uint32_t i = 0; i < 8; ++i) {
        auto p = userData(keys[i], 4);
        std::vector<uint8_t> d(p.size() + 4);
        socket_EncodeShort(p.data(), static_cast<int>(p.size()), d.data(), static_cast<int>(d.size()));
        FakeUdp::get().push(d, kClientA, static_cast<uint16_t>(5000 + i));
    }
    EXPECT_EQ(drain().size(), 8u);
    EXPECT_LE(g_hostBatch.receives, 3);  // the batch of 8, the empty answer after it, the last look
}

TEST_F(HostSession, PlayersAreCreatedOnlyWithTheConnectionKey) {
    host();
    const uint32_t key = join(kClientA, 5000, 77);
    auto refused = deliver(createRequest(key + 1, "Mallory"));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].p.result, 1u);
    EXPECT_EQ(refused[0].p.playerId, 0xFFFFFFFFu);
    EXPECT_EQ(refused[0].p.clientId, 0u);

    auto made = deliver(createRequest(key, "Alice"));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].p.result, 0u);
    EXPECT_EQ(made[0].p.playerId, kNetSockPlayerIdBase);
    EXPECT_EQ(made[0].p.clientId, 77u);
    auto again = deliver(createRequest(key, "Alice"));
    EXPECT_EQ(again[0].p.playerId, kNetSockPlayerIdBase);

    NetSockPlayerDesc info{};
    ASSERT_EQ(netsock_GetPlayerInfo(kNetSockPlayerIdBase, &info), NETSOCK_OK);
    EXPECT_STREQ(info.name, "Alice");
    EXPECT_STREQ(info.customerId, "0a00007f:1388");
    ASSERT_EQ(info.userLength, 5u);
    EXPECT_EQ(std::memcmp(info.userData, "HELLO", 5), 0);
    EXPECT_EQ(netsock_CurrentPlayers(), 1);

    auto messages = drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, 0u);
    EXPECT_EQ(typeOf(messages[0].second), NSP_PLAYER_ADDED);
    EXPECT_EQ(get_u32le(messages[0].second.data() + 4), kNetSockPlayerIdBase);

    // Closing tells the player's client, with its key as the proof that the host sent it.
    FakeUdp::get().sent.clear();
    ASSERT_EQ(netsock_CloseSession(), NETSOCK_OK);
    const auto sent = FakeUdp::get().sentCopy();
    ASSERT_EQ(sent.size(), 1u);
    uint8_t lost[16];
    int n = 0, c = 0;
    ASSERT_EQ(socket_Decode(sent[0].bytes.data(), static_cast<int>(sent[0].bytes.size()), lost, sizeof lost, &n, &c),
              0);
    NetSockPacket p;
    ASSERT_EQ(netsock_ParsePacket(lost, n, &p), 0);
    EXPECT_EQ(p.type, NSP_SESSION_LOST);
    EXPECT_EQ(p.hasKey, 1);
    EXPECT_EQ(p.key, key);
    EXPECT_EQ(sent[0].address, kClientA);
}

// A reset in the middle of a hosted session frees everything the session held and leaves the
// module as at start: nothing open, nothing counted, and a new session can be hosted.
TEST_F(HostSession, ResetMidSessionFreesItAndStartsOver) {
    const int blocks = net_AllocCount();
    host();
    deliver(createRequest(join(kClientA, 5000, 77), "Alice"));
    deliver(sessionPacket(0x2222, 8));
    ASSERT_EQ(netsock_CurrentPlayers(), 1);
    ASSERT_EQ(netsock_Stats().packetsBad, 1);
    netsock_Reset();
    EXPECT_EQ(net_AllocCount(), blocks);
    EXPECT_EQ(netsock_SessionActive(), 0);
    EXPECT_EQ(netsock_CurrentPlayers(), 0);
    EXPECT_EQ(netsock_Stats().packetsBad, 0);
    EXPECT_EQ(netsock_Open("127.0.0.1"), NETSOCK_NOT_INITIALISED);
    host();
    EXPECT_NE(join(kClientA, 5000, 78), 0u);
}

TEST_F(HostSession, UserDataIsTakenOnlyWithTheRightKey) {
    host();
    const uint32_t key = join(kClientA, 5000, 77);
    deliver(createRequest(key, "Alice"));
    drain();
    auto good = userData(key, 100);
    EXPECT_EQ(get_u16le(good.data() + 2), 116);
    deliver(userData(key ^ 0x5A5A, 100));
    deliver(userData(key, 100), kClientA, 5001);  // the right key from another port
    deliver(good);
    auto messages = drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, kNetSockPlayerIdBase);
    EXPECT_EQ(messages[0].second, std::vector<uint8_t>(good.begin() + 12, good.end() - 4));
    EXPECT_EQ(netsock_Stats().packetsIgnored, 2);

    // A destination too small for the message drops it with an error.
    deliver(good);
    uint8_t small[50];
    int n = sizeof small;
    uint32_t from = 0;
    EXPECT_EQ(netsock_Receive(small, &n, &from), NETSOCK_BAD_ARGUMENT);
    EXPECT_EQ(netsock_Receive(small, &n, &from), NETSOCK_NOTHING);
}

TEST_F(HostSession, SilentConnectionsAreDroppedAfterTheTimeOut) {
    struct Case {
        const char* file;  // "_nstmout.txt" contents, null for none
        int seconds;
        bool dropped;
    } cases[] = {{nullptr, 120, false},     {nullptr, 121, true}, {"never", 1000, false},
                 {"NONE\r\n", 1000, false}, {"5", 6, true},       {"-3", 121, true}};
    for (const Case& c : cases) {
        if (c.file) testutil::writeFile("_nstmout.txt", c.file);
        host();
        const uint32_t key = join(kClientA, 5000, 77);
        deliver(createRequest(key, "Alice"));
        drain();
        for (int s = 0; s < c.seconds; ++s) {
            g_hostNow += 1000;
            netsock_HostService();
        }
        auto messages = drain();
        EXPECT_EQ(messages.size(), c.dropped ? 1u : 0u) << (c.file ? c.file : "default") << " " << c.seconds;
        if (c.dropped && !messages.empty()) {
            EXPECT_EQ(typeOf(messages[0].second), NSP_PLAYER_REMOVED);
        }
        uint32_t address = 0;
        uint16_t port = 0;
        EXPECT_EQ(netsock_GetPlayerAddress(kNetSockPlayerIdBase, &address, &port) == NETSOCK_OK, !c.dropped);
        netsock_Shutdown();
        std::remove("_nstmout.txt");
    }
}

TEST_F(HostSession, FullReceiveQueueDropsUserDataButKeepsPlayerNotices) {
    host();
    const uint32_t key = join(kClientA, 5000, 77);
    deliver(createRequest(key, "Alice"));  // one message: player added
    for (int i = 0; i < 2047; ++i) deliver(userData(key, 8));
    EXPECT_EQ(netsock_Stats().queueRefused, 0);
    deliver(userData(key, 8));
    EXPECT_EQ(netsock_Stats().queueRefused, 1);
    const uint32_t keyB = join(kClientB, 5000, 78);
    deliver(createRequest(keyB, "Bob"), kClientB, 5000);
    auto messages = drain();
    ASSERT_EQ(messages.size(), 2049u);
    EXPECT_EQ(typeOf(messages.back().second), NSP_PLAYER_ADDED);
}

// A game hosted on the online service answers status probes keyed by its session number, to the
// sender only; a game hosted otherwise answers none.
TEST_F(HostSession, StatusProbeAnswersTheSenderOnly) {
    host();
    net_SetHostedListing(1, 0xC0FFEE);
    auto probe = sessionPacket(NSP_PROBE, 48);
    put_u32le(probe.data() + 4, 0x01020304);  // a third party's address
    put_u16le(probe.data() + 8, 9999);
    put_u32le(probe.data() + 12, 0xC0FFEE);
    auto a = deliver(probe, kClientB, 6000);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].p.type, NSP_PROBE_ANSWER);
    EXPECT_EQ(a[0].address, kClientB);
    EXPECT_EQ(a[0].port, 6000);
    put_u32le(probe.data() + 12, 0xC0FFEF);
    EXPECT_TRUE(deliver(probe, kClientB, 6000).empty());
    put_u32le(probe.data() + 12, 0xC0FFEE);
    net_SetHostedListing(0, 0xC0FFEE);
    EXPECT_TRUE(deliver(probe, kClientB, 6000).empty());
    netlist_Reset();
}

TEST_F(HostSession, EnumerationAnswersHideThePasswordAndAreRateLimited) {
    host();
    const uint32_t key = join(kClientA, 5000, 77);
    deliver(createRequest(key, "Alice"));
    drain();
    netsock_SetReplyLimits(100, 2, 100);
    auto request = sessionPacket(NSP_ENUM_REQUEST, 24);
    std::memcpy(request.data() + 4, kApp, 16);
    put_u32le(request.data() + 20, kNetSockVersion);
    auto a = deliver(request);
    ASSERT_EQ(a.size(), 1u);
    // A request from a joined address, which anyone could forge, leaves its player in place.
    EXPECT_EQ(netsock_GetPlayerInfo(kNetSockPlayerIdBase, nullptr), NETSOCK_OK);
    EXPECT_TRUE(drain().empty());
    ASSERT_EQ(a[0].p.type, NSP_ENUM_ANSWER);
    NetSockSessionDesc d{};
    netsock_UnpackDesc(a[0].p.description, &d);
    EXPECT_STREQ(d.name, "Test game");
    EXPECT_STREQ(d.password, "");
    EXPECT_EQ(d.flags, kNetSockFlagsHost | kNetSockFlagPassword);
    EXPECT_EQ(d.maxPlayers, 4u);
    EXPECT_EQ(deliver(request).size(), 1u);
    EXPECT_TRUE(deliver(request).empty());
    EXPECT_EQ(deliver(request, kClientB).size(), 1u);
    g_hostNow += 1000;
    EXPECT_EQ(deliver(request).size(), 1u);
    EXPECT_EQ(netsock_Stats().repliesLimited, 1);
    put_u32le(request.data() + 20, 0x10003);
    EXPECT_TRUE(deliver(request).empty());
}

// A forged flood of enumeration requests from many addresses spends the budgets of its own
// /24 blocks, not the session's visibility to everyone else.
TEST_F(HostSession, EnumerationFloodFromManyAddressesLeavesOthersAnswered) {
    host();
    netsock_SetReplyLimits(kNetSockRepliesPerSecond, kNetSockRepliesPerAddress, kNetSockRepliesPerBlock);
    auto request = sessionPacket(NSP_ENUM_REQUEST, 24);
    std::memcpy(request.data() + 4, kApp, 16);
    put_u32le(request.data() + 20, kNetSockVersion);
    std::vector<uint8_t> framed(request.size() + 4);
    socket_EncodeShort(request.data(), static_cast<int>(request.size()), framed.data(),
                       static_cast<int>(framed.size()));
    // 127.0.b.h for 20 blocks of 100 hosts, each asking twice (4000 requests: one pump takes them).
    for (uint32_t b = 0; b < 20; ++b)
        for (uint32_t h = 1; h <= 100; ++h)
            for (int twice = 0; twice < 2; ++twice) FakeUdp::get().push(framed, 0x7F | (b << 16) | (h << 24), 4000);
    const auto flood = pump();
    EXPECT_EQ(flood.size(), 20u * kNetSockRepliesPerBlock);
    for (uint32_t b = 0; b < 20; ++b) {
        size_t n = 0;
        for (const Answer& a : flood) n += ((a.address >> 16) & 0xFF) == b;
        EXPECT_EQ(n, static_cast<size_t>(kNetSockRepliesPerBlock)) << b;
    }
    // Someone outside the flooded blocks is still answered; one address is still held to its limit.
    const uint32_t real = 0x7F | (200u << 16) | (5u << 24);
    for (int i = 0; i < kNetSockRepliesPerAddress; ++i) {
        auto a = deliver(request, real, 4001);
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].p.type, NSP_ENUM_ANSWER);
    }
    EXPECT_TRUE(deliver(request, real, 4001).empty());
}

TEST_F(HostSession, InvisibleSessionAnswersNoEnumeration) {
    testutil::writeFile("_nsinv.txt", "");
    host();
    auto request = sessionPacket(NSP_ENUM_REQUEST, 24);
    std::memcpy(request.data() + 4, kApp, 16);
    put_u32le(request.data() + 20, kNetSockVersion);
    EXPECT_TRUE(deliver(request).empty());
}

TEST_F(HostSession, LossRuleDropsWhenTheMaskMeetsTheRandomNumberShiftedBy4) {
    struct Case {
        const char* file;  // "LOSEPCKT.NFO", null for none
        uint32_t random;
        bool dropped;
    } cases[] = {{nullptr, 0xFFFFFFFF, false}, {"0\n", 0xFFFFFFFF, false}, {"1\n", 0x10, true},   {"1\n", 0x0F, false},
                 {"0x100", 0x1000, true},      {"0x100", 0x0FF0, false},   {"6\r\n", 0x20, true}, {"6", 0x10, false}};
    netsock_SetLossRandom(fixedRandom);
    for (const Case& c : cases) {
        if (c.file) testutil::writeFile("LOSEPCKT.NFO", c.file);
        g_random = c.random;
        netsock_ResetStats();
        host();
        EXPECT_EQ(deliver(connectRequest(77, "secret")).empty(), c.dropped) << (c.file ? c.file : "none") << c.random;
        EXPECT_EQ(netsock_Stats().datagramsLost, c.dropped ? 1 : 0);
        netsock_Shutdown();
        std::remove("LOSEPCKT.NFO");
    }
    // The built-in generator: a full mask drops nearly every datagram, a zero mask none.
    netsock_SetLossRandom(nullptr);
    for (const char* mask : {"0xFFFFFFFF", "0"}) {
        testutil::writeFile("LOSEPCKT.NFO", mask);
        netsock_ResetStats();
        host();
        for (int i = 0; i < 50; ++i) deliver(connectRequest(77, "secret"));
        EXPECT_EQ(netsock_Stats().datagramsLost > 40, mask[0] != '0' || mask[1] == 'x') << mask;
        netsock_Shutdown();
    }
}

TEST_F(HostSession, DestroyAndDisconnectNeedTheKey) {
    host();
    const uint32_t key = join(kClientA, 5000, 77);
    deliver(createRequest(key, "Alice"));
    auto destroy = sessionPacket(NSP_DESTROY_PLAYER, 12);
    put_u32le(destroy.data() + 4, key);
    put_u32le(destroy.data() + 8, kNetSockPlayerIdBase + 1);
    auto a = deliver(destroy);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].p.result, 1u);
    put_u32le(destroy.data() + 8, kNetSockPlayerIdBase);
    a = deliver(destroy);
    EXPECT_EQ(a[0].p.result, 0u);
    EXPECT_EQ(a[0].p.clientId, 77u);

    auto disconnect = sessionPacket(NSP_DISCONNECT, 8);
    put_u32le(disconnect.data() + 4, key + 1);
    EXPECT_TRUE(deliver(disconnect).empty());
    a = deliver(disconnect, kClientB);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].p.result, 1u);
    put_u32le(disconnect.data() + 4, key);
    a = deliver(disconnect);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].p.result, 0u);
    EXPECT_EQ(a[0].p.clientId, 77u);
}

TEST_F(HostSession, MalformedPacketsAreCountedAndDropped) {
    host();
    const uint32_t key = join(kClientA, 5000, 77);
    auto longField = userData(key, 10);
    put_u16le(longField.data() + 2, 27);
    auto shortConnect = connectRequest(1, "secret");
    shortConnect.resize(60);
    put_u16le(shortConnect.data() + 2, 60);
    auto create = createRequest(key, "Alice");
    put_u32le(create.data() + 12 + 132, 6);  // user-data length past the packet
    const std::vector<uint8_t> cases[] = {
        longField, shortConnect, create, sessionPacket(0x2222, 8), sessionPacket(NSP_PLAYER_ADDED, 8), {0x10, 0x10}};
    for (const auto& c : cases) EXPECT_TRUE(deliver(c).empty());
    EXPECT_EQ(netsock_Stats().packetsBad, 6);
    EXPECT_EQ(net_State.unknownHostPackets, 6);
    EXPECT_TRUE(drain().empty());
}

TEST_F(HostSession, FloodOfBadDatagramsIsCountedExactlyAndLoggedWithinBudget) {
    host();
    const uint32_t key = join(kClientA, 5000, 77);
    const uint32_t senders[] = {kClientA, kClientB, 0x0C00007F, 0x0D00007F, 0x0E00007F, 0x0F00007F, 0x1000007F};
    int bad = 0, unknown = 0, malformed = 0;
    std::vector<uint8_t> d(64);
    for (int i = 0; i < 3000; ++i) {
        const uint32_t from = i < 500 ? kClientA : senders[i % 7];  // one sender alone first
        switch (i % 3) {
        case 0: {  // a checksum that does not check out
            auto p = userData(key, 20);
            socket_EncodeShort(p.data(), 36, d.data(), 64);
            d[10] ^= 0x40;
            FakeUdp::get().push(std::vector<uint8_t>(d.begin(), d.begin() + 40), from, 5000);
            ++bad;
            break;
        }
        case 1:
            deliver(sessionPacket(static_cast<uint16_t>(0x3000 + i), 8), from);
            ++unknown;
            break;
        default: {
            auto p = userData(key, 20);
            put_u16le(p.data() + 2, 35);  // the length field disagrees
            deliver(p, from);
            ++malformed;
            break;
        }
        }
    }
    pump();
    EXPECT_EQ(netsock_Stats().datagramsBad, bad);
    EXPECT_EQ(netsock_Stats().packetsBad, unknown + malformed);
    EXPECT_EQ(net_State.unknownHostPackets, unknown + malformed);
    // One second's budget, at most 2 lines per sender, each naming the sender and the reason.
    ASSERT_EQ(g_lines.size(), static_cast<size_t>(kNetSockBadLinesPerSecond));
    EXPECT_EQ(g_lines[0], "netsock: bad packet from 127.0.0.10:5000: checksum or header does not check out (10014)");
    EXPECT_EQ(g_lines[1], "netsock: bad packet from 127.0.0.10:5000: unknown type 0x3001");
    EXPECT_EQ(g_lines[2], "netsock: bad packet from 127.0.0.13:5000: type 0x1080 malformed (36 bytes)");
    for (const uint32_t from : senders) {
        char text[32];
        plat_UdpFormatAddress(from, text, sizeof text);
        int n = 0;
        for (const std::string& line : g_lines) n += line.find(std::string(text) + ":") != std::string::npos;
        EXPECT_LE(n, kNetSockBadLinesPerAddress) << text;
    }
    // The next second first says how many went unlogged.
    g_hostNow += 1000;
    deliver(sessionPacket(0x3FFF, 8));
    ASSERT_EQ(g_lines.size(), static_cast<size_t>(kNetSockBadLinesPerSecond) + 2);
    EXPECT_EQ(g_lines[10],
              "netsock: " + std::to_string(3000 - kNetSockBadLinesPerSecond) + " more bad packets not logged");
    EXPECT_EQ(g_lines[11], "netsock: bad packet from 127.0.0.10:5000: unknown type 0x3fff");
    // The session is untouched: the joined client still sends user data.
    deliver(createRequest(key, "Alice"));
    deliver(userData(key, 4));
    EXPECT_EQ(drain().size(), 2u);
}

TEST_F(HostSession, DumpListsSlotsWithoutThePassword) {
    host("secret");
    const uint32_t key = join(kClientA, 5000, 77);
    deliver(createRequest(key, "Alice"));
    uint32_t address = 0;
    uint16_t port = 0;
    EXPECT_EQ(netsock_GetPlayerAddress(0xFFFFFFFFu, nullptr, nullptr), NETSOCK_BAD_ARGUMENT);
    const std::string dump = testutil::readText("netdump.txt");
    EXPECT_NE(dump.find("Alice"), std::string::npos);
    EXPECT_EQ(dump.find("secret"), std::string::npos);
    ASSERT_EQ(netsock_GetPlayerAddress(kNetSockPlayerIdBase, &address, &port), NETSOCK_OK);
    EXPECT_EQ(address, kClientA);
    EXPECT_EQ(port, 5000);
}

TEST(SessionPackets, LayoutSizes) {
    NetSockSessionDesc d{};
    d.size = 256;
    str_Copy(d.name, sizeof d.name, "n");
    d.userWords[3] = 0xAABBCCDD;
    uint8_t out[kNetSockDescSize];
    netsock_PackDesc(&d, out);
    EXPECT_EQ(get_u32le(out + 252), 0xAABBCCDDu);
    EXPECT_EQ(out[16], 'n');
    // Every fixed-length type is refused one byte short and one byte long.
    const struct {
        uint16_t type;
        int length;
    } sizes[] = {{0x1010, 24}, {0x1011, 284}, {0x1012, 8},  {0x1020, 88}, {0x1021, 20}, {0x1031, 16}, {0x1032, 12},
                 {0x1033, 12}, {0x1040, 8},   {0x1041, 12}, {0x1052, 4},  {0x1052, 8},  {0x1071, 48}, {0x1072, 4}};
    for (const auto& s : sizes) {
        NetSockPacket p;
        for (int delta : {-1, 0, 1}) {
            auto b = sessionPacket(s.type, s.length + delta);
            EXPECT_EQ(netsock_ParsePacket(b.data(), static_cast<int>(b.size()), &p), delta == 0 ? 0 : -1) << s.type;
        }
    }
    auto user = sessionPacket(NSP_TO_CLIENT, 15);
    NetSockPacket p;
    EXPECT_EQ(netsock_ParsePacket(user.data(), 15, &p), -1);
}

}  // namespace
