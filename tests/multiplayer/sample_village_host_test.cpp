// A dedicated server process hosts the sample data's multiplayer village over UDP on 127.0.0.1 and a
// process of the program's own client joins it: both load the mission from the sample pack, the
// client is admitted, learns the mission's name, loads its set-up and plays a few seconds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "free_port.h"
#include "scratch.h"

namespace {

// Runs mp_node on a thread and keeps its output.
struct VillageNode {
    std::thread thread;
    std::string output;
    std::atomic<int> lines{0};  // output lines read so far

    ~VillageNode() { wait(); }
    void start(const std::string& args) {
        thread = std::thread([this, args] {
            std::FILE* p = popen((testutil::buildDir() + "/tools/mp_node " + args + " 2>&1").c_str(), "r");
            if (!p) return;
            char line[256];
            while (std::fgets(line, sizeof line, p)) {
                output += line;
                ++lines;
            }
            pclose(p);
        });
    }
    // True once the process printed its first line (the server's port) within `ms`.
    bool waitFirstLine(int ms) const {
        for (int waited = 0; lines.load() == 0 && waited < ms; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return lines.load() > 0;
    }
    void wait() {
        if (thread.joinable()) thread.join();
    }
    int value(const char* key) const {
        const size_t at = output.find(key);
        return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + std::strlen(key));
    }
};

TEST(SampleVillageHost, ClientJoinsTheHostedVillage) {
    testutil::ScratchDir dir;
    ASSERT_EQ(0,
              std::system((testutil::buildDir() + "/tools/make_sample_data " + dir.path() + " > /dev/null").c_str()));
    const uint16_t port = testutil::freeUdpPort();
    ASSERT_NE(0, port);
    VillageNode server, client;
    server.start("server " + dir.path() + " mp_village.bms --port " + std::to_string(port) + " --max 8 --seconds 5");
    ASSERT_TRUE(server.waitFirstLine(10000));
    client.start("client " + dir.path() + " 127.0.0.1:" + std::to_string(port) + " --name villager --seconds 2");
    client.wait();
    server.wait();
    EXPECT_NE(std::string::npos,
              client.output.find("session number 1 slots 8 type 0 server mp_node mission mp_village.bms"))
        << client.output;
    EXPECT_NE(std::string::npos, client.output.find("sync load=1 ")) << client.output;
    EXPECT_EQ(1, client.value("done admission=")) << client.output;
    // The client holds the village too, so it starts the mission itself and plays it to its end.
    EXPECT_NE(std::string::npos, client.output.find("mission mp_village.bms started 1")) << client.output;
    // The server ran the village's world (its digest beside the frame's) and admitted the client.
    EXPECT_NE(std::string::npos, server.output.find("frame 62 digest ")) << server.output;
    EXPECT_NE(std::string::npos, server.output.find(" world ")) << server.output;
    EXPECT_EQ(1, server.value("admitted=")) << server.output;
    EXPECT_NE(std::string::npos, server.output.find("name villager")) << server.output;
}

}  // namespace
