// A dedicated server process admits three peer processes over UDP on 127.0.0.1, which chat and ping,
// while a hostile peer (every client message also cut short, out of range or naming another's
// person) and a storm of malformed datagrams from an unjoined socket hit the same port; and it admits
// three processes of the program's own client, which play a few seconds and leave.
#include "engine/bytes.h"
#include "free_port.h"
#include "platform/udp.h"
#include "scratch.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// One mp_node process.
struct MpNodeRun : testutil::ToolRun {
    void start(const std::string& args) { ToolRun::start("mp_node", args); }
};

TEST(MpNodeProcesses, ServerAdmitsThreePeersThroughAStorm) {
    testutil::ScratchDir dir;
    const uint16_t port = testutil::freeUdpPort();
    ASSERT_NE(0, port);
    const std::string hostile = dir.path() + "/hostile.txt";
    std::ofstream(hostile)
        << "# a joined peer that misbehaves\ngarbage 1000\nresend 300\njump 300\nbadlen 300\nchat 50\nping 50\n"
           "hostile 2\nstay 1\n";
    const std::string chatty = dir.path() + "/chatty.txt";
    std::ofstream(chatty) << "chat 3\nping 10\nstay 3\nping 10\nstay 2\n";
    MpNodeRun server, peers[3], bad;
    // The server ends once the three peers have been admitted and every player has left (or after
    // three minutes, an upper bound for a loaded machine).
    server.start("server - - --port " + std::to_string(port) + " --max 8 --seconds 180 --until-left 3");
    ASSERT_TRUE(server.waitFirstLine(10000));
    const std::string at = " 127.0.0.1:" + std::to_string(port);
    // One after the other, so they join in the order started.
    for (int i = 0; i < 3; ++i) {
        peers[i].start("peer" + at + " --name p" + std::to_string(i) + " --script " + chatty);
        peers[i].waitFirstLine(3000);
    }
    bad.start("peer" + at + " --name bad --script " + hostile);
    // The storm starts once the peers are in, and runs while they stay.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));

    // Malformed datagrams from a socket that never joined.
    const UdpBackend* udp = plat_UdpPosix();
    UdpSocket* storm = nullptr;
    ASSERT_EQ(UDP_OK, udp->open(&storm));
    ASSERT_EQ(UDP_OK, udp->bind(storm, 0));
    std::mt19937 rng(4901);
    std::vector<uint8_t> d(600);
    for (int i = 0; i < 30000; ++i) {
        const int n = static_cast<int>(rng() % d.size());
        for (int k = 0; k < n; ++k) d[size_t(k)] = static_cast<uint8_t>(rng());
        udp->sendTo(storm, d.data(), n, 0x0100007F, port);
        if (i % 200 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    udp->close(storm);
    for (MpNodeRun& p : peers) p.wait();
    bad.wait();
    server.wait();
    for (const MpNodeRun& p : peers) {
        EXPECT_NE(std::string::npos, p.output.find("join 0\n")) << p.output;
        EXPECT_NE(std::string::npos, p.output.find("probe 512\n")) << p.output;
        EXPECT_NE(std::string::npos, p.output.find("admission 1 23\n")) << p.output;
        EXPECT_EQ(1, p.value("done admission=")) << p.output;
        EXPECT_EQ(0, p.value("lost=")) << p.output;
    }
    EXPECT_GE(server.value("admitted="), 3) << server.output;
    EXPECT_EQ(0, server.value("left=")) << server.output;
    EXPECT_NE(std::string::npos, server.output.find("state 3 name p")) << server.output;
}

// The program's own client in three processes: each joins over the socket driver, is admitted, reads
// the session record and the server information, asks for the mission set-up, plays for a few
// seconds and leaves, after which the server's table holds only its own record.
// A flood of joins nobody completes, from one address and a new port each, has filled the server's
// room for unproven joins when an honest peer joins: the peer gets in and is admitted, and the flood
// took no seat. From another address (127.0.0.2) at 50 a second, and from the peer's own address
// (127.0.0.1) at 500 a second, where the peer's join keeps its place among the unproven ones until
// its create-player comes back.
TEST(MpNodeProcesses, JoinFloodLetsAnHonestPeerIn) {
    const struct {
        const char* from;
        int rate, seconds;
    } cases[] = {{"127.0.0.2", 50, 12}, {"127.0.0.1", 500, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const uint16_t port = testutil::freeUdpPort();
        ASSERT_NE(0, port);
        MpNodeRun server, flood, peer;
        server.start("server - - --port " + std::to_string(port) + " --max 4 --seconds 120 --until-left 1");
        ASSERT_TRUE(server.waitFirstLine(10000));
        const std::string at = " 127.0.0.1:" + std::to_string(port);
        flood.start("joins" + at + " --rate " + std::to_string(c.rate) + " --seconds " + std::to_string(c.seconds) +
                    " --from " + c.from);
        // Two seconds of the flood: more unproven joins than the room once held.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        peer.start("peer" + at + " --name honest");
        peer.wait();
        flood.wait();
        server.wait();
        EXPECT_NE(std::string::npos, peer.output.find("join 0\n")) << peer.output;
        EXPECT_EQ(1, peer.value("done admission=")) << peer.output;
        EXPECT_EQ(c.rate * c.seconds, flood.value("joins sent ")) << flood.output;
        EXPECT_EQ(1, server.value("admitted=")) << server.output;
        EXPECT_EQ(1, server.value("highwater=")) << server.output;
    }
}

TEST(MpNodeProcesses, ThreeClientsJoinPlayAndLeave) {
    testutil::ScratchDir dir;
    const uint16_t port = testutil::freeUdpPort();
    ASSERT_NE(0, port);
    MpNodeRun server, clients[3];
    // The server ends once the three have been admitted and have left (or after three minutes).
    server.start("server - - --port " + std::to_string(port) + " --max 8 --seconds 180 --until-left 3");
    ASSERT_TRUE(server.waitFirstLine(10000));
    const std::string at = " 127.0.0.1:" + std::to_string(port);
    for (int i = 0; i < 3; ++i)
        clients[i].start("client " + dir.path() + at + " --name c" + std::to_string(i) + " --seconds 3 --seed " +
                         std::to_string(i + 1));
    for (MpNodeRun& c : clients) c.wait();
    server.wait();
    for (const MpNodeRun& c : clients) {
        EXPECT_NE(std::string::npos, c.output.find("admission 1\n")) << c.output;
        EXPECT_NE(std::string::npos, c.output.find("session number 1 slots 8 type 0 server mp_node mission none.bms"))
            << c.output;
        EXPECT_NE(std::string::npos, c.output.find("info server mp_node mission none type 0 text a headless server"))
            << c.output;
        EXPECT_NE(std::string::npos, c.output.find("setup requested\nsync requested\n")) << c.output;
        EXPECT_NE(std::string::npos, c.output.find("sync load=1 ")) << c.output;
        EXPECT_EQ(1, c.value("done admission=")) << c.output;
        EXPECT_GE(c.value("frames="), 62) << c.output;
        EXPECT_EQ(0, c.value("lost=")) << c.output;
    }
    EXPECT_EQ(3, server.value("admitted=")) << server.output;
    EXPECT_EQ(0, server.value("left=")) << server.output;
    for (const char* name : {"name c0", "name c1", "name c2"})
        EXPECT_NE(std::string::npos, server.output.find(name)) << server.output;
}

}  // namespace

namespace {

// The server's player count to wait for is a whole number of players within the table's size: any
// other value is refused with the usage text before a port is opened.
TEST(MpNodeProcesses, ServerRefusesABadPlayerCountToWaitFor) {
    for (const char* bad :
         {"--until-left 0", "--until-left 51", "--until-left two", "--until-left 2x", "--until-left"}) {
        MpNodeRun server;
        server.start(std::string("server - - --seconds 1 ") + bad);
        server.wait();
        EXPECT_EQ(2, server.exitCode()) << bad << "\n" << server.output;
        // The usage text and nothing before it: no "port" line of a hosted session.
        EXPECT_EQ(0u, server.output.find("usage: mp_node server ")) << bad << "\n" << server.output;
        EXPECT_NE(std::string::npos, server.output.find("[--until-left N]")) << bad;
    }
}

}  // namespace
