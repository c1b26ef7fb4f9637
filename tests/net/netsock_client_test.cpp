// The session protocol's client side and the enumeration and join threads, over the scripted
// socket backend.
#include "net/inet.h"
#include "net/net.h"
#include "net/netsock.h"
#include "net/netsock_local.h"
#include "net/socket.h"

#include "engine/bytes.h"
#include "fake_udp.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Addresses are kept with the first octet in the lowest byte, so this value reads 7F 00 00 02 from
// low to high and matches the default address of open().
const uint32_t kHost = 0x0200007F;
const uint16_t kHostPort = 3874;

// A reference to the manual clock's own variable: assigning to g_now moves the time that the
// session code reads through ManualClock::read.
unsigned& g_now = ManualClock::now();
const auto packet = sessionPacket;

// Queues a session packet as if it had arrived from the network, by default from the host. The
// buffer has 12 spare bytes for the short header, and the length returned by the encoder then
// trims it to the real size.
void push(const std::vector<uint8_t>& p, uint32_t address = kHost, uint16_t port = kHostPort) {
    std::vector<uint8_t> d(p.size() + 12);
    d.resize(static_cast<size_t>(
        socket_EncodeShort(p.data(), static_cast<int>(p.size()), d.data(), static_cast<int>(d.size()))));
    FakeUdp::get().push(d, address, port);
}

// The session packets sent so far.
std::vector<std::vector<uint8_t>> sentPackets() {
    // Strips the datagram header from everything sent. Datagrams that do not decode are left out,
    // so an index here matches one in sentCopy() only when all of them decode.
    std::vector<std::vector<uint8_t>> out;
    for (const FakeDatagram& s : FakeUdp::get().sentCopy()) {
        std::vector<uint8_t> b(s.bytes.size());
        int n = 0, c = 0;
        if (socket_Decode(s.bytes.data(), static_cast<int>(s.bytes.size()), b.data(), static_cast<int>(b.size()), &n,
                          &c) == 0) {
            b.resize(static_cast<size_t>(n));
            out.push_back(b);
        }
    }
    return out;
}

// Gives each test a fresh fake network, a clock that moves only when the test moves it, and zeroed
// counters. Tests queue incoming packets with push(), let the session code run, then look at what
// drain() delivers and what sentPackets() shows as sent.
class ClientSide : public ::testing::Test {
protected:
    testutil::ScratchDir dir;
    void SetUp() override {
        FakeUdp::get().reset();
        socket_SetBackend(FakeUdp::backend());
        g_now = 5000000;
        netsock_SetClock(ManualClock::read);
        netsock_ResetStats();
    }
    void TearDown() override {
        // Shutdown comes first, while the fake backend and the manual clock are still installed,
        // so that closing a session left open by a test does not reach the real ones.
        netsock_Shutdown();
        netsock_SetClock(nullptr);
        socket_SetBackend(nullptr);
        net_Reset();
    }
    // A failed ASSERT here returns from this helper only; the calling test goes on and is marked
    // as failed.
    void open(const char* address = "127.0.0.2") {
        ASSERT_EQ(netsock_Init(), NETSOCK_OK);
        ASSERT_EQ(netsock_Open(address), NETSOCK_OK);
    }
    // Enters the joined state without the connect exchange. The client id 0xABCD is what packets
    // from the host must carry, 0x1234 is the connection key that we send, and 0x10000 is the
    // host's player id.
    void joined() {
        open();
        netsock_State.clientId = 0xABCD;
        ASSERT_EQ(netsock_StartClient(kHost, kHostPort, 0x1234, 0x10000), NETSOCK_OK);
    }
    std::vector<std::vector<uint8_t>> drain() {
        std::vector<std::vector<uint8_t>> out;
        uint8_t buf[2048];
        for (;;) {
            // The length is both input and output, so it must be set back to the buffer's capacity
            // before each call; otherwise a short message would shrink the room for the next one.
            int n = sizeof buf;
            uint32_t from = 0;
            if (netsock_Receive(buf, &n, &from) != NETSOCK_OK) break;
            out.emplace_back(buf, buf + n);
            // Sender ids pile up over several drains and are not cleared between them.
            senders.push_back(from);
        }
        return out;
    }
    std::vector<uint32_t> senders;
};

TEST_F(ClientSide, SilentHostIsReportedEvery15SecondsThenLost) {
    joined();
    std::vector<uint32_t> notices;
    int lostAt = 0;
    for (int s = 1; s <= 125 && !lostAt; ++s) {
        // One step is one second. The limits must be exceeded, not just reached, so the 15-second
        // notice appears at 16 and 31 and the 120-second loss at 121. The loop's end at 125 leaves
        // a small margin past that.
        g_now += 1000;
        netsock_ClientService();
        for (const auto& m : drain()) {
            if (get_u16le(m.data()) == NSP_HOST_SILENT) notices.push_back(get_u32le(m.data() + 4));
            if (get_u16le(m.data()) == NSP_SESSION_LOST) lostAt = s;
        }
    }
    ASSERT_GE(notices.size(), 2u);
    EXPECT_EQ(notices[0], 16u);
    EXPECT_EQ(notices[1], 31u);
    EXPECT_EQ(lostAt, 121);
}

// A "session lost" from the host's address ends the session only with our connection key; the
// bare form and a wrong key leave it to the silence time-out.
TEST_F(ClientSide, SessionLostNeedsTheConnectionKey) {
    joined();
    // Counting empties the receive queue, so each call sees only what has arrived since the last
    // one.
    auto lostCount = [this] {
        int n = 0;
        for (const auto& m : drain()) n += get_u16le(m.data()) == NSP_SESSION_LOST;
        return n;
    };
    auto keyed = [](uint32_t key) {
        auto m = packet(NSP_SESSION_LOST, 8);
        put_u32le(m.data() + 4, key);
        return m;
    };
    push(packet(NSP_SESSION_LOST, 4));
    push(keyed(0x1235));
    EXPECT_EQ(lostCount(), 0);
    // Read after the drain above, when both rejected packets have been taken in: the one without a
    // key and the one whose key is off by one.
    EXPECT_EQ(netsock_Stats().packetsIgnored, 2);
    auto userData = packet(NSP_TO_CLIENT, 16 + 1);
    put_u32le(userData.data() + 4, 0xABCD);
    push(userData);
    EXPECT_EQ(drain().size(), 1u);  // the session still carries data
    push(keyed(0x1234));
    EXPECT_EQ(lostCount(), 1);
}

// A "done" answer to a disconnect we never sent means the host dropped our connection: with our
// random id it ends the session at once; with another id, or a refusal, it is ignored.
TEST_F(ClientSide, UnaskedDisconnectAnswerWithOurIdLosesTheSession) {
    joined();
    auto done = [](uint32_t clientId, uint32_t result) {
        auto m = packet(NSP_DISCONNECT_ANSWER, 12);
        put_u32le(m.data() + 4, clientId);
        put_u32le(m.data() + 8, result);
        return m;
    };
    auto lostCount = [this] {
        int n = 0;
        for (const auto& m : drain()) n += get_u16le(m.data()) == NSP_SESSION_LOST;
        return n;
    };
    // Each of these three packets breaks one condition: the client id, the result, then the
    // sender's address.
    push(done(0xABCE, 0));
    push(done(0xABCD, 1));
    push(done(0xABCD, 0), 0x0300007F);  // not from the host
    EXPECT_EQ(lostCount(), 0);
    push(done(0xABCD, 0));
    EXPECT_EQ(lostCount(), 1);
    push(done(0xABCD, 0));
    EXPECT_EQ(lostCount(), 0);  // told once
}

TEST_F(ClientSide, UserDataFromTheHostNeedsOurIdAndTheHostsAddress) {
    joined();
    // User data has 16 bytes of overhead: the payload starts at offset 12 and four bytes follow
    // it. The length field counts all of it, so three bytes of payload make 19.
    auto m = packet(NSP_TO_CLIENT, 16 + 3);
    put_u32le(m.data() + 4, 0xABCD);
    std::memcpy(m.data() + 12, "abc", 3);
    auto wrongId = m;
    put_u32le(wrongId.data() + 4, 0xABCE);
    push(wrongId);
    // The sender's port must match too; the right id from the neighbouring port is ignored and
    // counted.
    push(m, kHost, kHostPort + 1);
    push(m);
    auto got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(senders[0], 0x10000u);
    EXPECT_EQ(netsock_Stats().packetsIgnored, 2);

    ASSERT_EQ(netsock_SendToHost("xyz", 3), NETSOCK_OK);
    auto sent = sentPackets();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(get_u16le(sent[0].data()), NSP_TO_HOST);
    EXPECT_EQ(get_u16le(sent[0].data() + 2), 19);
    // Packets to the host carry the connection key where packets to the client carry the client
    // id.
    EXPECT_EQ(get_u32le(sent[0].data() + 4), 0x1234u);
    // Only a host may address players, so a client is refused even for the host's own player id.
    EXPECT_EQ(netsock_SendToPlayer("x", 1, 0x10000), NETSOCK_NOT_HOST);
}

TEST_F(ClientSide, CreatePlayerCarriesTheCustomerIdAndMapsTheAnswer) {
    // Written before joined(), so the file is there whichever call reads it. Only its first line
    // counts, and its 19 letters are cut to 15.
    testutil::writeFile("CUST_ID.DAT", "ABCDEFGHIJKLMNOPQRS\r\nsecond line\r\n");
    joined();
    struct Case {
        uint32_t result, id, clientId;
        int expected;
    } cases[] = {{0, 0x10003, 0xABCD, NETSOCK_OK}, {1, 0xFFFFFFFF, 0, NETSOCK_JOIN_REFUSED}};
    for (const Case& c : cases) {
        auto answer = packet(NSP_CREATE_ANSWER, 16);
        put_u32le(answer.data() + 4, c.result);
        put_u32le(answer.data() + 8, c.id);
        put_u32le(answer.data() + 12, c.clientId);
        // The answer is queued before the request is made because netsock_CreatePlayer sends and
        // waits within one call, which leaves no point in between to push it.
        push(answer);
        NetSockPlayerDesc d{};
        str_Copy(d.name, sizeof d.name, "Alice");
        d.userData = "ud";
        d.userLength = 2;
        uint32_t id = 0;
        EXPECT_EQ(netsock_CreatePlayer(&id, &d, 0), c.expected);
        if (c.expected == NETSOCK_OK) {
            EXPECT_EQ(id, c.id);
        }
    }
    auto sent = sentPackets();
    ASSERT_GE(sent.size(), 1u);
    NetSockPacket p;
    // Parsing the sent bytes with netsock_ParsePacket checks that the writer and the reader agree
    // on the layout. The first packet belongs to the accepted case.
    ASSERT_EQ(netsock_ParsePacket(sent[0].data(), static_cast<int>(sent[0].size()), &p), 0);
    EXPECT_EQ(p.type, NSP_CREATE_PLAYER);
    EXPECT_EQ(p.key, 0x1234u);
    EXPECT_STREQ(p.player.customerId, "ABCDEFGHIJKLMNO");
    EXPECT_STREQ(p.player.name, "Alice");
    ASSERT_EQ(p.player.userLength, 2u);
    EXPECT_EQ(std::memcmp(p.player.userData, "ud", 2), 0);
}

TEST_F(ClientSide, DisconnectGivesUpWhenTheHostIsGone) {
    joined();
    // Measured in real time, since g_now stands still here: giving up must not depend on the
    // manual clock moving. Closing still reports success and ends the session without an answer.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(netsock_CloseSession(), NETSOCK_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(netsock_SessionActive());
    auto sent = sentPackets();
    ASSERT_GE(sent.size(), 2u);  // the request and its resends
    for (const auto& m : sent) EXPECT_EQ(get_u16le(m.data()), NSP_DISCONNECT);
}

// Guards g_seen, which the enumeration callback fills from another thread while the test reads it.
// The lock is not needed while no enumeration runs.
std::mutex g_seenLock;
std::vector<NetSockSessionDesc> g_seen;
void remember(const NetSockSessionDesc* d, void*) {
    std::lock_guard<std::mutex> hold(g_seenLock);
    g_seen.push_back(*d);
}

// Builds a host's answer with the version at offset 20 and the packed description from offset 24.
// With a null instance the id stays zero, which the broadcast test uses to see it filled in from
// the host's address and port.
std::vector<uint8_t> enumAnswer(const char* name, const uint8_t* instance) {
    auto a = packet(NSP_ENUM_ANSWER, 284);
    put_u32le(a.data() + 20, kNetSockVersion);
    NetSockSessionDesc d{};
    d.size = 256;
    d.maxPlayers = 8;
    d.currentPlayers = 2;
    str_Copy(d.name, sizeof d.name, name);
    if (instance) std::memcpy(d.instanceId, instance, 16);
    netsock_PackDesc(&d, a.data() + 24);
    return a;
}

TEST_F(ClientSide, BroadcastEnumerationCoversSixteenPortsAndStoresEachHostOnce) {
    open("255.255.255.255");
    g_seen.clear();
    push(enumAnswer("first", nullptr));
    push(enumAnswer("again", nullptr));  // the same host answering twice
    auto otherApp = enumAnswer("other", nullptr);
    // Changes the application id that starts at offset 4, so this answer belongs to another game
    // and must not be stored. Its port, 7970, is the second of the sixteen.
    otherApp[4] = 1;
    push(otherApp, kHost, 7970);
    ASSERT_EQ(netsock_StartEnum(remember, nullptr, nullptr), NETSOCK_OK);
    // Gives the thread time to take in the queued answers; clearing g_seen afterwards drops its
    // early reports, which may still hold the name "first".
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        std::lock_guard<std::mutex> hold(g_seenLock);
        g_seen.clear();
    }
    // A second start is refused but still reports the stored sessions: g_seen was just emptied and
    // is checked without a wait. The name "again" shows that the later answer replaced the earlier
    // one.
    EXPECT_EQ(netsock_StartEnum(remember, nullptr, nullptr), NETSOCK_ENUM_RUNNING);
    {
        std::lock_guard<std::mutex> hold(g_seenLock);
        ASSERT_GE(g_seen.size(), 1u);
        for (const auto& d : g_seen) EXPECT_STREQ(d.name, "again");
        EXPECT_EQ(get_u32le(g_seen[0].instanceId), kHost);
        EXPECT_EQ(get_u32le(g_seen[0].instanceId + 4), kHostPort);
    }
    EXPECT_EQ(netsock_StopEnum(), NETSOCK_OK);
    EXPECT_EQ(netsock_StopEnum(), NETSOCK_NO_ENUM);
    std::vector<uint16_t> ports;
    for (const FakeDatagram& s : FakeUdp::get().sentCopy()) {
        EXPECT_EQ(s.address, kNetSockBroadcast);
        ports.push_back(s.port);
    }
    // Counted after netsock_StopEnum, when the thread can no longer send.
    ASSERT_EQ(ports.size(), 16u);
    // The ports run from 3874 through 7970 up to 65314. One more step would give 69410, which does
    // not fit in 16 bits.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ports[static_cast<size_t>(i)], static_cast<uint16_t>(3874 + 4096 * i));
    EXPECT_EQ(ports.back(), 65314);
}

// The enumeration thread counts what it ignores while the main thread reads the counters and
// changes the ports and relay fields (the ThreadSanitizer build checks that nothing is shared
// unguarded).
TEST_F(ClientSide, EnumerationThreadCountsWhileTheMainThreadReadsAndChangesSettings) {
    open("127.0.0.2");
    constexpr int kJunk = 500;
    // Latency packets mean nothing to an enumeration, so each one should raise the ignored counter
    // once.
    for (int i = 0; i < kJunk; ++i) push(packet(NSP_LATENCY, 8), kHost, static_cast<uint16_t>(9000 + i));
    ASSERT_EQ(netsock_StartEnum(remember, nullptr, nullptr), NETSOCK_OK);
    int seen = 0;
    // Ends as soon as all the junk is counted; the upper bound keeps a lost packet from hanging
    // the test.
    for (int i = 0; i < 20000 && seen < kJunk; ++i) {
        seen = netsock_Stats().packetsIgnored;
        ASSERT_EQ(netsock_SetPorts(static_cast<uint16_t>(4000 + i % 7), static_cast<uint16_t>(5000 + i % 5)),
                  NETSOCK_OK);
        net_State.relayPort = 27900 + i % 3;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(netsock_StopEnum(), NETSOCK_OK);
    // The exact total shows that no increment was lost between the threads.
    EXPECT_EQ(netsock_Stats().packetsIgnored, kJunk);
}

TEST_F(ClientSide, RelayRequestGoesToTheRelayBeforeEnumerationOnlyWithSoundFields) {
    const uint32_t kRelay = 0x0900000A, kServer = 0x0300000A;
    struct Case {
        const char* name;
        int32_t enabled;
        uint32_t relay;
        int32_t relayPort;
        uint32_t server;
        int32_t serverPort;
        bool sent;
    } cases[] = {
        {"set", 1, kRelay, 27900, kServer, 17479, true},
        {"not enabled", 0, kRelay, 27900, kServer, 17479, false},
        {"no relay address", 1, 0, 27900, kServer, 17479, false},
        {"broadcast relay", 1, kNetSockBroadcast, 27900, kServer, 17479, false},
        {"relay port 0", 1, kRelay, 0, kServer, 17479, false},
        {"relay port past 16 bits", 1, kRelay, 0x10000 + 27900, kServer, 17479, false},
        {"negative server port", 1, kRelay, 27900, kServer, -1, false},
        {"no server address", 1, kRelay, 27900, 0, 17479, false},
    };
    for (const Case& c : cases) {
        FakeUdp::get().reset();
        open();
        net_State.relayEnabled = c.enabled;
        net_State.relayKey = 0xFEEDBEEF;
        net_State.relayAddress = c.relay;
        net_State.relayPort = c.relayPort;
        net_State.gameServerAddress = c.server;
        net_State.gameServerPort = c.serverPort;
        ASSERT_EQ(netsock_StartEnum(remember, nullptr, nullptr), NETSOCK_OK);
        // Stopping at once must not lose the requests, since the packet counts below expect them
        // to have gone out already.
        ASSERT_EQ(netsock_StopEnum(), NETSOCK_OK);
        const auto sent = FakeUdp::get().sentCopy();
        const auto packets = sentPackets();
        // The relay packet comes first, so the enumeration request is the last packet in both
        // outcomes.
        ASSERT_EQ(packets.size(), c.sent ? 2u : 1u) << c.name;
        EXPECT_EQ(get_u16le(packets.back().data()), NSP_ENUM_REQUEST) << c.name;
        EXPECT_EQ(sent.back().address, 0x0200007Fu);  // the enumeration still goes to the game address
        if (c.sent) {
            const std::vector<uint8_t>& r = packets[0];
            // The relay request is 48 bytes: four zero bytes, 0x40, the server's port and address,
            // the key at offset 12 and 32 zero bytes. The short header adds four, which makes the
            // 52 checked below.
            ASSERT_EQ(r.size(), 48u);
            EXPECT_EQ(get_u32le(r.data()), 0u);
            EXPECT_EQ(get_u16le(r.data() + 4), 0x40);
            EXPECT_EQ(get_u16le(r.data() + 6), 17479);
            EXPECT_EQ(get_u32le(r.data() + 8), kServer);
            EXPECT_EQ(get_u32le(r.data() + 12), 0xFEEDBEEFu);
            EXPECT_EQ(std::vector<uint8_t>(r.begin() + 16, r.end()), std::vector<uint8_t>(32, 0));
            EXPECT_EQ(sent[0].address, kRelay);
            EXPECT_EQ(sent[0].port, 27900);
            EXPECT_EQ(sent[0].bytes.size(), 52u);  // behind the short header
        }
        // Each row opens the network again, so it is shut down here and not just in TearDown.
        netsock_Shutdown();
    }
}

TEST_F(ClientSide, JoinPollsUntilTheHostAnswersAndMapsRefusals) {
    const uint8_t instance[16] = {7, 7, 7};
    struct Case {
        int result, reason;
        // Result 1 accepts the join. Result 2 refuses it, and only then does the reason choose the
        // error code.
        int expected;
    } cases[] = {{2, NSR_WRONG_PASSWORD, NETSOCK_WRONG_PASSWORD},
                 {2, NSR_CLOSED, NETSOCK_JOIN_REFUSED},
                 {2, NSR_WRONG_APPLICATION, NETSOCK_REFUSED_OTHER},
                 {1, 0, NETSOCK_OK}};
    for (const Case& c : cases) {
        FakeUdp::get().reset();
        open();
        {
            std::lock_guard<std::mutex> hold(g_seenLock);
            g_seen.clear();
        }
        push(enumAnswer("game", instance));
        ASSERT_EQ(netsock_StartEnum(remember, nullptr, nullptr), NETSOCK_OK);
        // The session is in the table once the enumeration has reported it, however busy the machine.
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard<std::mutex> hold(g_seenLock);
                if (!g_seen.empty()) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        NetSockSessionDesc join{};
        join.size = kNetSockDescSize;
        // An instance id that no answer announced fails at once, without starting a join. The copy
        // below replaces all 16 bytes, including this one.
        join.instanceId[0] = 9;
        EXPECT_EQ(netsock_ClientConnect(&join), NETSOCK_NOT_IN_TABLE);
        std::memcpy(join.instanceId, instance, 16);
        str_Copy(join.password, sizeof join.password, "pw");
        // The first call starts the join and returns; the same call is then repeated to ask how it
        // is going.
        ASSERT_EQ(netsock_ClientConnect(&join), NETSOCK_JOIN_PENDING);
        // Wait for the connect request to learn the client id, then answer from the host.
        uint32_t clientId = 0;
        // The client id is chosen during the join, so the test has to read it from offset 20 of
        // the connect request before it can build an answer that will be accepted. It waits about
        // three seconds at most.
        for (int i = 0; i < 300 && !clientId; ++i) {
            for (const auto& m : sentPackets())
                if (get_u16le(m.data()) == NSP_CONNECT) clientId = get_u32le(m.data() + 20);
            if (!clientId) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_NE(clientId, 0u);
        EXPECT_EQ(netsock_ClientConnect(&join), NETSOCK_JOIN_PENDING);
        auto answer = packet(NSP_CONNECT_ANSWER, 20);
        put_u32le(answer.data() + 4, clientId);
        put_u16le(answer.data() + 8, static_cast<uint16_t>(c.result));
        put_u16le(answer.data() + 10, static_cast<uint16_t>(c.reason));
        // These two fields are the connection key and the host's player id, which
        // netsock_GetHostPlayerId returns once the join has succeeded.
        put_u32le(answer.data() + 12, 0x55);
        put_u32le(answer.data() + 16, 0x10000);
        push(answer, kHost, kHostPort + 1);  // from the wrong port: ignored
        push(answer);
        int rc = NETSOCK_JOIN_PENDING;
        for (int i = 0; i < 300 && rc == NETSOCK_JOIN_PENDING; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            rc = netsock_ClientConnect(&join);
        }
        EXPECT_EQ(rc, c.expected) << c.reason;
        EXPECT_EQ(netsock_IsClient(), c.expected == NETSOCK_OK);
        if (c.expected == NETSOCK_OK) {
            uint32_t hostId = 0;
            EXPECT_EQ(netsock_GetHostPlayerId(&hostId), NETSOCK_OK);
            EXPECT_EQ(hostId, 0x10000u);
        }
        netsock_Shutdown();
    }
}

// A process that ends while the enumeration runs (a fatal error's exit, a path that never shut
// the network down) stops and joins the thread on its way out instead of aborting.
TEST_F(ClientSide, AProcessEndingDuringAnEnumerationExitsCleanly) {
    // The threadsafe style runs the test program again for the child instead of going on from a
    // plain fork, which matters in a process that uses threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's exit code tells the failures apart: 5 if the enumeration did not start, 6 if its
    // thread was not running at exit. Destroying a std::thread that was never joined would call
    // std::terminate, and the child would then die by a signal instead of exiting with 0.
    EXPECT_EXIT(
        {
            open("255.255.255.255");
            if (netsock_StartEnum(remember, nullptr, nullptr) != NETSOCK_OK) std::exit(5);
            std::exit(netsock_EnumThreadLive() ? 0 : 6);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
