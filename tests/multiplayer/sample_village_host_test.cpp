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
#include "sample_data.h"
#include "scratch.h"
#include "tool_run.h"

namespace {

// One mp_node process.
struct VillageNode : testutil::ToolRun {
    void start(const std::string& args) { ToolRun::start("mp_node", args); }
};

TEST(SampleVillageHost, ClientJoinsTheHostedVillage) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const uint16_t port = testutil::freeUdpPort();
    ASSERT_NE(0, port);
    VillageNode server, client;
    // The server's port line comes after its own load of the village; it ends once the client has
    // left (the seconds only bound a run whose client never comes).
    server.start("server " + dir.path() + " mp_village.bms --port " + std::to_string(port) +
                 " --max 8 --seconds 60 --until-left 1");
    ASSERT_TRUE(server.waitFirstLine(30000));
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
