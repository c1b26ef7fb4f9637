// Gateway queries: number and reply parsing, the scrambler, the query against a fake gateway on
// 127.0.0.1, and the "gt.ssc" override.
#include "net/gate.h"
#include "engine/bytes.h"
#include "engine/mem.h"
#include "net/netsvc.h"
#include "net/socket.h"
#include "online_service.h"
#include "platform/udp.h"

#include "scratch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const uint32_t kLoopback = 0x0100007F;  // 127.0.0.1 in network order

// A gateway on 127.0.0.1 that answers each request with `reply`, sending from a second socket
// when `wrongSender` is set. Runs for at most `lifetime` and 50 datagrams.
class FakeGateway {
public:
    FakeGateway(std::string reply, bool wrongSender, std::chrono::milliseconds lifetime = std::chrono::seconds(3))
        : reply_(std::move(reply)) {
        const UdpBackend* b = plat_UdpPosix();
        b->open(&sock_);
        // Port 0 lets the system pick a free port; localPort reads it back so that the test can
        // point its query there.
        b->bind(sock_, 0);
        port_ = b->localPort(sock_);
        if (wrongSender) {
            b->open(&other_);
            b->bind(other_, 0);
        }
        // The thread starts last, once both sockets are bound, because run reads sock_ and other_
        // without a lock.
        thread_ = std::thread([this, lifetime] { run(lifetime); });
    }
    ~FakeGateway() {
        // The order matters: the flag ends the loop, the join waits for it, and the sockets are
        // closed after that, so run cannot use a closed one.
        stop_ = true;
        thread_.join();
        plat_UdpPosix()->close(sock_);
        if (other_) plat_UdpPosix()->close(other_);
    }
    uint16_t port() const { return port_; }
    int requests() const { return requests_; }
    std::string lastRequest() const {
        std::lock_guard<std::mutex> hold(lock_);
        return lastRequest_;
    }

private:
    void run(std::chrono::milliseconds lifetime) {
        const UdpBackend* b = plat_UdpPosix();
        const auto end = std::chrono::steady_clock::now() + lifetime;
        std::vector<uint8_t> datagram(65536), answer(65536);
        int seen = 0;
        while (!stop_ && std::chrono::steady_clock::now() < end && seen < 50) {
            int got = 0;
            uint32_t from = 0;
            uint16_t fromPort = 0;
            // Whatever is not UDP_OK counts as nothing to read: wait 5 ms, then look at the stop
            // conditions again.
            if (b->receiveFrom(sock_, datagram.data(), 65536, &got, &from, &fromPort) != UDP_OK) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            // Counted before the request is decoded, so datagrams that get no answer also use up
            // the limit of 50. They do not show in requests().
            ++seen;
            std::string request;
            int framed = svc_AnswerGateway(datagram.data(), got, reply_, answer.data(), 65536, &request);
            if (framed < 0) continue;
            {
                // The text is stored before the answer leaves, so a test whose query has succeeded
                // finds its request in lastRequest().
                std::lock_guard<std::mutex> hold(lock_);
                lastRequest_ = request;
            }
            ++requests_;
            // With wrongSender the same bytes leave from other_, whose port is not the one the
            // query was sent to. The sender is then the one reason to ignore them.
            b->sendTo(other_ ? other_ : sock_, answer.data(), framed, from, fromPort);
        }
    }

    std::string reply_;
    UdpSocket* sock_ = nullptr;
    UdpSocket* other_ = nullptr;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    mutable std::mutex lock_;  // lastRequest_ is written by the gateway's thread, read by the test's
    std::string lastRequest_;
    std::thread thread_;
};

std::vector<std::string> g_log;
// Keeps a copy of each logged line, so a test can count and compare them after the call that
// logged them.
int captureLog(const char* line) {
    g_log.emplace_back(line);
    return 0;
}

// Points the gateway settings at the fake and restores them afterwards.
struct GatewayFixture : ::testing::Test {
    // Copied when the fixture is constructed, before SetUp changes anything. TearDown puts the
    // whole struct back, which also undoes the port, resendMs and timeoutMs that single tests set.
    GatewaySettings saved = netsvc_State.gateway;
    void SetUp() override {
        g_log.clear();
        netsvc_State.log = captureLog;
        str_Copy(netsvc_State.gateway.host, sizeof netsvc_State.gateway.host, "127.0.0.1");
        str_Copy(netsvc_State.gateway.gameId, sizeof netsvc_State.gateway.gameId, "QRVX-MP");
    }
    void TearDown() override { netsvc_State.gateway = saved; }
};

// One reply that covers many forms: a comment, a blank line, both line endings, a lower-case
// keyword and name, a repeated POSTIPPORT, a quoted value with a space, an unquoted one, a
// hexadecimal number (0x1F90 is 8080) and one with a decimal suffix (7600d).
const char* const kReply =
    "// gateway answer\r\n"
    "\r\n"
    "var postipaddress 127.0.0.2\n"
    "VAR POSTIPPORT 0x1F90\r\n"
    "VAR POSTIPPORT 1\r\n"
    "VAR CUS \"Open game\"\n"
    "VAR PVT Locked\n"
    "VAR METIPADDRESS 127.0.0.3\n"
    "VAR METIPPORT 7600d\n"
    "VAR METLABEL mon\n";

}  // namespace

TEST(GateNumber, AllForms) {
    struct Case {
        const char* text;
        int32_t matched;
        uint32_t value;
        int32_t used;
    };
    // The last column counts the characters used, with prefix, suffix and quotes: "101b" uses 4
    // and gives 5. A leading 0 means octal, so 017 is 8 + 7 = 15. 99999999999 does not fit in 32
    // bits and must fail instead of wrapping.
    const Case cases[] = {
        {"0x1F", 1, 31, 4}, {"$1F", 1, 31, 3}, {"1Fh", 1, 31, 3}, {"017", 1, 15, 3},        {"17o", 1, 15, 3},
        {"%101", 1, 5, 4},  {"101b", 1, 5, 4}, {"'A'", 1, 65, 3}, {"1234", 1, 1234, 4},     {"42d", 1, 42, 3},
        {"0", 1, 0, 1},     {"x12", 0, 0, 0},  {"", 0, 0, 0},     {"99999999999", 0, 0, 0},
    };
    for (const Case& k : cases) {
        uint32_t value = 0;
        int32_t used = 0;
        ASSERT_EQ(k.matched, gate_ParseNumber(k.text, &value, &used)) << k.text;
        // What a failed parse leaves in value and used is not part of the check.
        if (!k.matched) continue;
        EXPECT_EQ(k.value, value) << k.text;
        EXPECT_EQ(k.used, used) << k.text;
    }
}

TEST(GateReply, VarLines) {
    uint32_t number = 0;
    EXPECT_EQ(0, gate_ParseReply(kReply, "postipport", GATE_NUMBER, &number, 0));
    EXPECT_EQ(8080u, number);  // the first definition wins
    // Names match without regard to case, here the other way round from the call above. The
    // commented line must be passed over, or the result would be 9.
    const char* lower = "// VAR POSTIPPORT 9\nvar postipport 1234\n";
    EXPECT_EQ(0, gate_ParseReply(lower, "POSTIPPORT", GATE_NUMBER, &number, 0));
    EXPECT_EQ(1234u, number);
    char text[5];
    EXPECT_EQ(0, gate_ParseReply(kReply, "CUS", GATE_TEXT, text, sizeof text));
    EXPECT_STREQ("Open", text);  // cut to capacity
    // Starts at 1 so that the 0 checked below must come from the parser. 1.2.3 has three parts
    // instead of four, yet the variable was found, so the call still returns 0.
    uint32_t address = 1;
    EXPECT_EQ(0, gate_ParseReply("VAR A 1.2.3\n", "A", GATE_ADDRESS, &address, 0));
    EXPECT_EQ(0u, address);
    // Four ways to fail: a name that is not in the reply, a variable without a value, a kind of 3,
    // and a text buffer of 0 bytes.
    EXPECT_EQ(-1, gate_ParseReply(kReply, "MISSING", GATE_TEXT, text, sizeof text));
    EXPECT_EQ(-1, gate_ParseReply("VAR CUS\n", "CUS", GATE_TEXT, text, sizeof text));
    EXPECT_EQ(-1, gate_ParseReply(kReply, "CUS", 3, text, sizeof text));
    EXPECT_EQ(-1, gate_ParseReply(kReply, "CUS", GATE_TEXT, text, 0));
}

TEST(GateScrambler, RoundTripsAndDependsOnTheKey) {
    const std::string text = "QRVX-MP";
    std::vector<uint8_t> a(text.begin(), text.end() + 1), b = a;
    gate_Scramble(a.data(), static_cast<int32_t>(a.size()), kGateKeyDefault);
    gate_Scramble(b.data(), static_cast<int32_t>(b.size()), "OTHERKY");
    // The same text under two keys must give different bytes. Then one copy is turned back with
    // the key that scrambled it.
    EXPECT_NE(a, b);
    gate_Unscramble(a.data(), static_cast<int32_t>(a.size()), kGateKeyDefault);
    EXPECT_EQ(text, reinterpret_cast<const char*>(a.data()));
}

TEST_F(GatewayFixture, FakeGatewayAnswersAndTheResultsAreFilled) {
    FakeGateway gateway(kReply, false);
    // The system chose the port when the fake was constructed, so it cannot be set in SetUp with
    // the other settings.
    netsvc_State.gateway.port = gateway.port();
    ASSERT_EQ(0, netsvc_QueryGateway(0));
    EXPECT_EQ("QRVX-MP", gateway.lastRequest());
    const GatewayResults& r = netsvc_State.results;
    // Addresses are held in network order: the bytes 127, 0, 0, 2 read as a little-endian number
    // give 0x0200007F.
    EXPECT_EQ(0x0200007Fu, r.postAddress);
    EXPECT_EQ(8080, r.postPort);
    EXPECT_STREQ("Open game", r.cus);
    EXPECT_STREQ("Locked", r.pvt);
    EXPECT_STREQ("Open game", r.label);
    EXPECT_STREQ("127.0.0.3", r.monitorHost);
    EXPECT_EQ(7600, r.monitorPort);
    EXPECT_STREQ("mon", r.monitorLabel);
    EXPECT_EQ(0x0300007Fu, r.monitorAddress);
    EXPECT_TRUE(g_log.empty());

    // Argument 1 stands for a game with a password, so the label comes from PVT; with 0 it came
    // from CUS.
    ASSERT_EQ(0, netsvc_QueryGateway(1));
    EXPECT_STREQ("Locked", netsvc_State.results.label);
}

TEST_F(GatewayFixture, RepliesThatMissValuesFailOrLeaveTheMonitorUnset) {
    {
        // Each block has its own gateway, whose thread is joined at the closing brace before the
        // next one starts.
        FakeGateway gateway("VAR POSTIPADDRESS 127.0.0.2\nVAR POSTIPPORT 80\nVAR CUS c\nVAR METLABEL m\n", false);
        netsvc_State.gateway.port = gateway.port();
        ASSERT_EQ(0, netsvc_QueryGateway(0));
        // METLABEL without METIPADDRESS and METIPPORT does not make a monitor: the address stays
        // 0, but the query as a whole succeeds.
        EXPECT_EQ(0u, netsvc_State.results.monitorAddress);
    }
    {
        FakeGateway gateway("VAR POSTIPADDRESS 127.0.0.2\nVAR POSTIPPORT 80\nVAR CUS c\n", false);
        netsvc_State.gateway.port = gateway.port();
        EXPECT_EQ(-1, netsvc_QueryGateway(1));  // no PVT label for a game with a password
    }
    {
        FakeGateway gateway("VAR POSTIPADDRESS 127.0.0.2\nVAR POSTIPPORT 70000\nVAR CUS c\n", false);
        netsvc_State.gateway.port = gateway.port();
        EXPECT_EQ(-1, netsvc_QueryGateway(0));  // not a port
    }
}

TEST_F(GatewayFixture, ReplyFromAnotherSenderIsIgnoredAndTheQueryTimesOut) {
    FakeGateway gateway(kReply, true);
    netsvc_State.gateway.port = gateway.port();
    // Sends about every 100 ms within 550 ms come to roughly six. The bounds of 4 and 7 below
    // leave room for a loaded machine.
    netsvc_State.gateway.resendMs = 100;
    netsvc_State.gateway.timeoutMs = 550;
    EXPECT_EQ(-1, netsvc_QueryGateway(0));
    ASSERT_EQ(1u, g_log.size());
    EXPECT_EQ("lkgate: timeout!", g_log[0]);
    // The fake counts what it has read; under load it may still be reading the last requests.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (gateway.requests() < 4 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(gateway.requests(), 4);  // resent about every interval
    EXPECT_LE(gateway.requests(), 7);
}

// Junk from another source arrives far faster than one datagram per 10 ms: the query drains its
// socket on every wake, so the gateway's reply is read at once instead of after the junk queued
// before it (or never, once the junk fills the socket's buffer).
TEST_F(GatewayFixture, JunkFloodFromAnotherSourceDoesNotDelayTheReply) {
    FakeGateway gateway(kReply, false);
    // Uses the gate_ calls directly because the flood needs the query's local port before the
    // query starts, and gate_LocalPort gives it.
    GateQuery* q = gate_CreateQuery("127.0.0.1", gateway.port(), "QRVX-MP", 200, 5000, kGateFirstLocalPort);
    ASSERT_NE(nullptr, q);
    const UdpBackend* b = plat_UdpPosix();
    UdpSocket* junk = nullptr;
    ASSERT_EQ(UDP_OK, b->open(&junk));
    ASSERT_EQ(UDP_OK, b->bind(junk, 0));
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        const std::vector<uint8_t> bytes(200, 0x5A);
        while (flooding) {
            // The junk goes straight to the query's own port, from a socket that is not the
            // gateway's, in bursts of 64 with a pause of at least half a millisecond.
            for (int i = 0; i < 64; ++i) b->sendTo(junk, bytes.data(), 200, kLoopback, gate_LocalPort(q));
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the socket's buffer is full of junk
    // Taken after the 100 ms of flooding, so that only the query itself is timed. The loop below
    // polls until the status is no longer 1, which means running.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(0, gate_StartQuery(q));
    while (gate_GetStatus(q) == 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto took = std::chrono::steady_clock::now() - start;
    // The flood thread uses junk and q by reference, so it must be joined before the socket is
    // closed and the query destroyed.
    flooding = false;
    flood.join();
    b->close(junk);
    EXPECT_EQ(0, gate_GetStatus(q));
    EXPECT_LT(took, std::chrono::milliseconds(3000));  // about 100 ms unloaded; the time-out is 5 s
    gate_StopQuery(q);
    int32_t length = 0;
    // The copy belongs to the caller, who releases it with mem_Free; it stays valid apart from the
    // query. It ends in a zero byte, which strcmp below relies on.
    char* reply = gate_CopyReply(q, &length);
    ASSERT_NE(nullptr, reply);
    EXPECT_EQ(0, std::strcmp(reply, kReply));
    mem_Free(reply);
    gate_DestroyQuery(q);
}

TEST_F(GatewayFixture, NoGatewayHostFailsWithTheCreationLine) {
    // With an empty host the query cannot even be created. The logged line tells this failure from
    // a time-out, which also returns -1.
    netsvc_State.gateway.host[0] = '\0';
    EXPECT_EQ(-1, netsvc_QueryGateway(0));
    ASSERT_EQ(1u, g_log.size());
    EXPECT_EQ("lkgate: bad param, or can't allocate memory, or can't create socket", g_log[0]);
}

TEST(GateQuerySocket, BusyPortMovesOnBy4096) {
    const UdpBackend* b = plat_UdpPosix();
    UdpSocket* busy = nullptr;
    ASSERT_EQ(UDP_OK, b->open(&busy));
    uint16_t port = 0;
    // Looks for a port that can be bound now, from 4269 in steps of 1009, and keeps it bound
    // through busy. Staying under 61440 means that one step of 4096 still fits in 16 bits (61439 +
    // 4096 = 65535).
    for (uint16_t p = 4096 + 173; p < 61440 && !port; p = static_cast<uint16_t>(p + 1009))
        if (b->bind(busy, p) == UDP_OK) port = p;
    ASSERT_NE(0, port);
    GateQuery* q = gate_CreateQuery("127.0.0.1", 9, "x", 100, 100, port);
    ASSERT_NE(nullptr, q);
    uint16_t bound = gate_LocalPort(q);
    EXPECT_NE(port, bound);
    // The next port may be taken as well, so the test accepts a distance of several steps as long
    // as it is a multiple of 4096.
    EXPECT_EQ(0, (bound - port) % 4096);
    gate_DestroyQuery(q);
    b->close(busy);
    // Creation refuses an empty host and a remote port of 0, and a null query has status -1.
    EXPECT_EQ(nullptr, gate_CreateQuery("", 9, "x", 100, 100, 4096));
    EXPECT_EQ(nullptr, gate_CreateQuery("127.0.0.1", 0, "x", 100, 100, 4096));
    EXPECT_EQ(-1, gate_GetStatus(nullptr));
}

TEST(GatewayOverride, ReadsGtSscAndAppliesCommandLineOverrides) {
    GatewaySettings saved = netsvc_State.gateway;
    testutil::ScratchDir dir;
    char letters[256];
    ASSERT_GT(netsvc_ScrambleOverride("MYGAME", "QRV:GT:SSCX", letters, sizeof letters), 0);
    std::string tampered = letters;
    // Changes one letter and keeps the length, so the file can be refused only for its contents.
    tampered[3] = tampered[3] == 'A' ? 'B' : 'A';
    struct Case {
        std::string file;
        const char* gameId;
    };
    const Case cases[] = {
        {std::string(letters) + "\r\n", "MYGAME"},
        {tampered, "QRVX-MP"},
        {"ABZ", "QRVX-MP"},
        {std::string(8192, ' '), "QRVX-MP"},  // over 8191 bytes
    };
    for (const Case& k : cases) {
        // Each case starts from the saved settings; otherwise the MYGAME of the first case would
        // still be there when the refused files are checked.
        netsvc_State.gateway = saved;
        ASSERT_TRUE(testutil::writeFile(dir.file("gt.ssc"), k.file));
        netsvc_ReadGatewayOverride();
        EXPECT_STREQ(k.gameId, netsvc_State.gateway.gameId);
        EXPECT_EQ(std::strcmp(k.gameId, "MYGAME") == 0, netsvc_State.gateway.idOverridden == 1);
    }
    netsvc_State.gateway = saved;
    str_Copy(netsvc_State.gateway.hostOverride, sizeof netsvc_State.gateway.hostOverride, "gw.example.test");
    netsvc_State.gateway.portOverride = 7000;
    str_Copy(netsvc_State.gateway.gameIdOverride, sizeof netsvc_State.gateway.gameIdOverride, "CMDID");
    // The file from the last case is still the oversized one, which is refused. The values below
    // therefore come from the override fields, which apply even without a usable file.
    netsvc_ReadGatewayOverride();
    EXPECT_STREQ("gw.example.test", netsvc_State.gateway.host);
    EXPECT_EQ(7000, netsvc_State.gateway.port);
    EXPECT_STREQ("CMDID", netsvc_State.gateway.gameId);
    netsvc_State.gateway = saved;
}

TEST(GatewayOverride, DeveloperFileStoresTheOverrides) {
    const GatewaySettings saved = netsvc_State.gateway;
    testutil::ScratchDir dir;
    g_log.clear();
    netsvc_State.log = captureLog;
    struct Case {
        const char* file;  // null: no file
        int32_t result;
        const char* host;
        uint16_t port;
        const char* gameId;
    };
    // Named strings, because the cases keep pointers from c_str() that must stay valid through the
    // loop. A host of 64 characters and an id of 32 are both refused.
    const std::string longHost(64, 'h');
    const std::string longId = "gw 80 " + std::string(32, 'i');
    // The first line holds a host, then an optional port and game id; an omitted one stays 0 or
    // empty. Quotes allow a space in the host, and $1DB0 is hexadecimal for 7600. The result is 0
    // for an accepted file, 1 for none and -1 for a refused one, which must leave no override
    // behind, not even a valid host.
    const Case cases[] = {
        {nullptr, 1, "", 0, ""},
        {"gw.example.test\r\n", 0, "gw.example.test", 0, ""},
        {"127.0.0.1 7600 DEVGAME\nnext line ignored 1\n", 0, "127.0.0.1", 7600, "DEVGAME"},
        {"\"dev host\" $1DB0", 0, "dev host", 7600, ""},
        {"gw 0", -1, "", 0, ""},
        {"gw 65536", -1, "", 0, ""},
        {"gw 80x", -1, "", 0, ""},
        {longHost.c_str(), -1, "", 0, ""},
        {longId.c_str(), -1, "", 0, ""},
        {"", -1, "", 0, ""},
    };
    for (const Case& k : cases) {
        netsvc_State.gateway = saved;
        g_log.clear();
        // Removes the file of the case before, so that a case without a file finds none wherever
        // it stands in the table.
        std::remove("_devlark.txt");
        if (k.file) {
            ASSERT_TRUE(testutil::writeFile(dir.file("_devlark.txt"), k.file));
        }
        EXPECT_EQ(k.result, netsvc_ReadDeveloperGateway()) << (k.file ? k.file : "none");
        EXPECT_STREQ(k.host, netsvc_State.gateway.hostOverride);
        EXPECT_EQ(k.port, netsvc_State.gateway.portOverride);
        EXPECT_STREQ(k.gameId, netsvc_State.gateway.gameIdOverride);
        // A refused file logs one line; an accepted or absent one logs nothing.
        EXPECT_EQ(k.result < 0 ? 1u : 0u, g_log.size());
    }
    // Relies on the last case being a refused file, since g_log is cleared at the start of each
    // case.
    EXPECT_EQ("lkgate: bad \"_devlark.txt\" ignored", g_log.at(0));
    netsvc_State.gateway = saved;
}
