// A dedicated server hosted on the online service, all over UDP on 127.0.0.1: the fakeservice
// process answers its gateway query, takes its listing (whose PCIDKey the service uses for the
// clients' "PUBPCID"), descrambles the reports of a player who leaves and of the server, and counts
// the four DELETE records at the end.
#include "free_port.h"
#include "platform/udp.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Starts a tool with its output read back line by line.
struct MpServiceTool {
    std::FILE* pipe = nullptr;
    explicit MpServiceTool(const std::string& args) {
        pipe = popen((testutil::buildDir() + "/tools/" + args + " 2>&1").c_str(), "r");
    }
    ~MpServiceTool() {
        if (pipe) pclose(pipe);
    }
    std::string line() {
        char text[2048];
        if (!pipe || !std::fgets(text, sizeof text, pipe)) return "";
        text[std::strcspn(text, "\n")] = '\0';
        return text;
    }
    std::string rest() {
        std::string all;
        for (std::string l = line(); !l.empty(); l = line()) all += l + "\n";
        return all;
    }
};

}  // namespace

TEST(MpServiceProcesses, ListingReportsAndDeletesReachTheService) {
    testutil::ScratchDir dir;
    MpServiceTool service("fakeservice 20 PCID-4242");
    const std::string gateway = service.line();
    ASSERT_EQ(0u, gateway.rfind("gateway ", 0)) << gateway;
    const uint16_t port = testutil::freeUdpPort();
    ASSERT_NE(0, port);
    std::string serverOut;
    std::atomic<bool> serverUp{false};
    std::thread server([&] {
        // The server closes once the report of the peer that left went to the monitor (the seconds
        // only bound a stalled run).
        MpServiceTool node("mp_node server - - --port " + std::to_string(port) +
                           " --max 4 --seconds 120 --until-reports 1 --service 127.0.0.1:" + gateway.substr(8));
        serverOut = node.line() + "\n";
        serverUp = true;
        serverOut += node.rest();
    });
    // The peer joins once the server is up (a loaded machine starts it slowly), stays a second and
    // leaves while the server still runs, so its report goes out.
    for (int waited = 0; !serverUp && waited < 10000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string script = dir.path() + "/leave.txt";
    std::ofstream(script) << "stay 1\nleave\n";
    std::string peerOut;
    {
        MpServiceTool peer("mp_node peer 127.0.0.1:" + std::to_string(port) + " --name Bob\\\"x --script " + script);
        peerOut = peer.rest();
    }
    server.join();
    const std::string seen = service.rest();
    EXPECT_NE(std::string::npos, serverOut.find("service 0\n")) << serverOut;
    EXPECT_NE(std::string::npos, serverOut.find("service deletes 4\n")) << serverOut;
    EXPECT_NE(std::string::npos, peerOut.find("join 0\n")) << peerOut;
    EXPECT_NE(std::string::npos, seen.find("listing open-games ServerName = ")) << seen;
    EXPECT_NE(std::string::npos, seen.find(" PCIDKey = ")) << seen;
    EXPECT_NE(std::string::npos, seen.find("\npubpcid ")) << seen;
    EXPECT_NE(std::string::npos, seen.find("report METPROTOCOL 1\n")) << seen;
    EXPECT_NE(std::string::npos, seen.find("report BLOCK \"PLAYER\"\n")) << seen;  // the peer that left
    EXPECT_NE(std::string::npos, seen.find("report BLOCK \"SERVER\"\n")) << seen;
    EXPECT_NE(std::string::npos, seen.find("deletes 4\n")) << seen;
}
