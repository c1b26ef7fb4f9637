// Real sessions between processes on 127.0.0.1: the netpeer tool hosts or joins, and this test
// process hosts a session that two netpeer clients keep using while a flood of malformed
// datagrams arrives.
#include "net/inet.h"
#include "net/net.h"
#include "net/netsock.h"
#include "net/socket.h"

#include "engine/bytes.h"
#include "free_port.h"
#include "platform/udp.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each test starts netpeer processes through Peer, which gathers their printed text, and judges
// the run by the join codes and key=value numbers in it. In the first test the host is a process
// too, so the test only waits and reads. In the second this process is the host and must keep
// calling serve() while the clients run, since that is what echoes their messages. malformed()
// builds the flood, and counters taken before and after it must account for what was sent, kind by
// kind.
const uint32_t kLocalhost = 0x0100007F;
using Clock = std::chrono::steady_clock;

std::string peer() { return testutil::buildDir() + "/tools/netpeer"; }

// Runs netpeer on a thread and collects its output. The thread writes into the record, so the
// record waits for it when it goes: a failed assertion leaves the test early, and the peer
// process runs to its own end.
struct Peer {
    std::thread thread;
    // The thread appends here without a lock, so read it only after wait() has joined.
    std::string output;
    // Set last, after pclose, and atomic because the flood test polls it while the thread runs. It
    // is set even when popen fails, so a poll does not hang on a peer that never started.
    std::atomic<bool> finished{false};

    Peer() = default;
    // The running thread holds this object's address, so the object must stay where it is.
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    ~Peer() { wait(); }

    void start(const std::string& args) {
        // args is captured by value because callers pass temporaries, which may be gone before the
        // thread reads them.
        thread = std::thread([this, args] {
            std::FILE* p = popen((peer() + " " + args + " 2>&1").c_str(), "r");
            if (p) {
                char line[256];
                while (std::fgets(line, sizeof line, p)) output += line;
                pclose(p);
            }
            finished = true;
        });
    }
    void wait() {
        if (thread.joinable()) thread.join();
    }
    // The value after "key=" in the output, or -1.
    int value(const char* key) const {
        // The first match counts, and atoi stops at the first character that is no digit: "sent=57
        // echoed=57" gives 57 for "sent=". A key with no number after it gives 0, not -1.
        size_t at = output.find(key);
        return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + std::strlen(key));
    }
};

TEST(SessionProcesses, HostEnumerateJoinWithPasswordAndExchangeUserData) {
    testutil::ScratchDir dir;
    const uint16_t port = testutil::freeUdpPort();
    ASSERT_NE(port, 0);
    Peer host, good, bad;
    host.start("host " + std::to_string(port) + " secret 20");  // ends once its player has left
    // Gives the host process time to open its session before the clients look for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    good.start("client " + std::to_string(port) + " secret 2");
    bad.start("client " + std::to_string(port) + " wrong 1");
    good.wait();
    bad.wait();
    host.wait();
    EXPECT_NE(good.output.find("join 0\n"), std::string::npos) << good.output;
    EXPECT_GT(good.value("sent="), 50);
    EXPECT_EQ(good.value("echoed="), good.value("sent="));
    EXPECT_EQ(good.value("lost="), 0);
    EXPECT_NE(bad.output.find("join -2\n"), std::string::npos) << bad.output;
    EXPECT_EQ(bad.output.find("done"), std::string::npos);
    EXPECT_EQ(host.value("players="), 1) << host.output;
    EXPECT_EQ(host.value("echoed="), good.value("sent="));
}

int g_added;
int g_removed;
void onAdded(uint32_t, const void*, int) { ++g_added; }
void onRemoved(uint32_t, const void*, int) { ++g_removed; }

// Pumps the host: every user message goes back to its sender.
void serve() {
    // Drains the queue until net_Receive returns null, so one call answers everything that is
    // waiting.
    int length = 0;
    uint32_t sender = 0;
    while (const uint8_t* m = net_Receive(&length, &sender)) net_SendToPlayer(sender, m, length);
}

// One malformed datagram of class `kind`: 0 broken framing, 1 unknown type, 2 a length field
// that disagrees, 3 well-formed user data with a key nobody was given.
std::vector<uint8_t> malformed(std::mt19937& rng, int kind) {
    std::uniform_int_distribution<int> byte(0, 255), size(0, 300);
    // Kinds 1 to 3 get 8 to 308 bytes, so the two 16-bit fields written below fit; kind 0 may be
    // empty.
    std::vector<uint8_t> payload(static_cast<size_t>(kind == 0 ? size(rng) : 8 + size(rng)));
    for (uint8_t& b : payload) b = static_cast<uint8_t>(byte(rng));
    const int n = static_cast<int>(payload.size());
    if (kind == 0) {
        // Kind 0 goes out as it is, without socket_EncodeShort. A start of four zero bytes is
        // ruled out by turning the first into 1.
        if (n >= 4 && get_u32le(payload.data()) == 0) payload[0] = 1;
        return payload;
    }
    // Types run from 0x2000 (8192) to 8192 + 255 * 200 = 59192, which still fits 16 bits.
    if (kind == 1) put_u16le(payload.data(), static_cast<uint16_t>(0x2000 + byte(rng) * 200));
    if (kind == 2) {
        put_u16le(payload.data(), NSP_TO_HOST);
        // The stated length is 1 to 256 above the real one (100 bytes claim 101 to 356), so it
        // cannot agree by chance.
        put_u16le(payload.data() + 2, static_cast<uint16_t>(n + 1 + byte(rng)));
    }
    if (kind == 3) {
        // Growing the payload makes n stale, so the length field below is taken from
        // payload.size().
        if (n < 16) payload.resize(16);
        put_u16le(payload.data(), NSP_TO_HOST);
        put_u16le(payload.data() + 2, static_cast<uint16_t>(payload.size()));
    }
    std::vector<uint8_t> d(payload.size() + 4);
    socket_EncodeShort(payload.data(), static_cast<int>(payload.size()), d.data(), static_cast<int>(d.size()));
    return d;
}

TEST(SessionProcesses, MalformedFloodDropsNoClientAndCountsEveryBadDatagram) {
    testutil::ScratchDir dir;
    const uint16_t port = testutil::freeUdpPort();
    ASSERT_NE(port, 0);
    net_RegisterDriver(NET_DRIVER_SOCKETS, inet_Driver());
    ASSERT_EQ(net_SelectDriver(NET_DRIVER_SOCKETS), 0);
    // Set before the session exists, so that no client's arrival is missed.
    net_State.playerAdded = onAdded;
    net_State.playerRemoved = onRemoved;
    net_SetPorts(port, port);
    net_SetOption(1);
    ASSERT_EQ(net_Open("127.0.0.1"), 0);
    const uint32_t words[4] = {};
    ASSERT_EQ(net_HostSession("flood", 0, 4, "secret", words), 0);
    ASSERT_EQ(net_CreatePlayer("host", 1, nullptr, 0), 0);
    int bound = 0;
    net_GetLocalPort(&bound);

    Peer a, b;
    a.start("client " + std::to_string(bound) + " secret 6");
    b.start("client " + std::to_string(bound) + " secret 6");
    const auto start = Clock::now();
    while (g_added < 2 && Clock::now() - start < std::chrono::seconds(10)) {
        serve();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(g_added, 2);

    const UdpBackend* udp = plat_UdpPosix();
    UdpSocket* attacker = nullptr;
    ASSERT_EQ(udp->open(&attacker), UDP_OK);
    // Port 0 lets the system pick a free one, so the flood has a source port of its own, apart
    // from the clients'.
    ASSERT_EQ(udp->bind(attacker, 0), UDP_OK);
    // A copy, so that counting during the flood cannot change the starting values.
    const NetSockStats before = netsock_Stats();
    const int unknownBefore = net_State.unknownHostPackets;
    std::mt19937 rng(20261214);
    // That makes 2000 bursts, and i + j takes each value from 0 to 99999 once, so each kind is
    // sent 25000 times. The exact counts below need every datagram to arrive, and UDP drops what
    // overflows the receive buffer, so serve() empties it after each small burst.
    constexpr int kTotal = 100000, kBurst = 50;
    int sentByKind[4] = {};
    for (int i = 0; i < kTotal; i += kBurst) {
        for (int j = 0; j < kBurst; ++j) {
            const int kind = (i + j) % 4;
            auto d = malformed(rng, kind);
            ASSERT_EQ(
                udp->sendTo(attacker, d.data(), static_cast<int>(d.size()), kLocalhost, static_cast<uint16_t>(bound)),
                UDP_OK);
            ++sentByKind[kind];
        }
        serve();
    }
    udp->close(attacker);
    // The 30 seconds run from the clients' start, not from the end of the flood. Serving must go
    // on here, or the clients' last messages would get no echo and show up as lost.
    while (!(a.finished && b.finished) && Clock::now() - start < std::chrono::seconds(30)) {
        serve();
        net_Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    a.wait();
    b.wait();
    const NetSockStats& after = netsock_Stats();
    // Kind 0 fails at the framing and counts as a bad datagram. Kinds 1 and 2 are framed properly
    // and fail one step later, as bad packets, which net_State counts as well.
    EXPECT_EQ(after.datagramsBad - before.datagramsBad, sentByKind[0]);
    EXPECT_EQ(after.packetsBad - before.packetsBad, sentByKind[1] + sentByKind[2]);
    EXPECT_EQ(net_State.unknownHostPackets - unknownBefore, sentByKind[1] + sentByKind[2]);
    // A lower bound only, as packets other than the flood's may be ignored too.
    EXPECT_GE(after.packetsIgnored - before.packetsIgnored, sentByKind[3]);
    for (const Peer* p : {&a, &b}) {
        EXPECT_NE(p->output.find("join 0\n"), std::string::npos) << p->output;
        EXPECT_GT(p->value("sent="), 100) << p->output;
        EXPECT_EQ(p->value("echoed="), p->value("sent=")) << p->output;
        EXPECT_EQ(p->value("lost="), 0) << p->output;
    }
    EXPECT_EQ(g_removed, 2);  // both left at their end, none before
    net_Shutdown();
}

}  // namespace
