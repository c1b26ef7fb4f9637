// A dedicated server process runs capture the flag on the sample village over UDP on 127.0.0.1
// with two processes of the program's own client, one a side. Both walk for the other side's flag
// and home with it; the first team's runner takes the second's flag and carries it to its own base:
// the server takes the flag from its camp, scores the capture for the carrier, and every client is
// told of the pick-up and the capture in words, with the carrier's name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "free_port.h"
#include "rec_writer.h"
#include "sample_data.h"
#include "scratch.h"
#include "tool_run.h"

namespace {

struct CaptureNode : testutil::ToolRun {
    void start(const std::string& args) { ToolRun::start("mp_node", args); }
};

// Holds forward the whole game; the client's --capture turns the person toward its goal.
fixtures::Recording captureRunRecording() {
    fixtures::Recording r;
    r.missionFile = "mp_village.bms";
    for (int32_t t = 1; t <= 12000; ++t) r.commands.push_back({152, t, 0, 12 * t});
    return r;
}

std::vector<std::string> captureLines(const std::string& out, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

TEST(MpNodeCapture, ARunnerCarriesTheOtherSidesFlagHomeAndEveryClientIsTold) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    ASSERT_TRUE(fixtures::writeRecording(dir.file("run.rcf"), captureRunRecording()));
    const uint16_t port = testutil::freeUdpPort();
    ASSERT_NE(0, port);
    CaptureNode server, clients[2];
    // Capture the flag: the server closes four seconds after the first capture (or at the latest
    // after 100 seconds on a loaded machine), and the clients leave when it closes.
    server.start("server " + dir.path() + " mp_village.bms --type 7 --captures 1 --port " + std::to_string(port) +
                 " --max 8 --seconds 100");
    ASSERT_TRUE(server.waitFirstLine(20000));
    const std::string at = " 127.0.0.1:" + std::to_string(port);
    for (int i = 0; i < 2; ++i) {
        clients[i].start("client " + dir.path() + at + " --name runner" + std::to_string(i) +
                         " --seconds 100 --play run.rcf --capture --seed " + std::to_string(i + 1));
        clients[i].waitFirstLine(5000);
    }
    for (CaptureNode& c : clients) c.wait();
    server.wait();

    // The server's flag rules: the second side's flag (4093) taken by a person of side 1, then
    // captured by the same person; no other capture.
    const std::vector<std::string> taken = captureLines(server.output, "flag taken ");
    const std::vector<std::string> captured = captureLines(server.output, "flag captured ");
    ASSERT_FALSE(taken.empty()) << server.output;
    ASSERT_EQ(1u, captured.size()) << server.output;
    int takenFrame = 0, takenPerson = 0, takenSide = 0, takenItem = 0;
    ASSERT_EQ(4, std::sscanf(taken[0].c_str(), "flag taken frame %d person %d side %d item %d", &takenFrame,
                             &takenPerson, &takenSide, &takenItem))
        << taken[0];
    EXPECT_EQ(1, takenSide);
    EXPECT_EQ(4093, takenItem);
    int capturedFrame = 0, capturedPerson = 0, capturedSide = 0;
    ASSERT_EQ(3, std::sscanf(captured[0].c_str(), "flag captured frame %d person %d side %d", &capturedFrame,
                             &capturedPerson, &capturedSide))
        << captured[0];
    EXPECT_EQ(takenPerson, capturedPerson);
    EXPECT_EQ(1, capturedSide);
    EXPECT_LT(takenFrame, capturedFrame);
    // The carrier scored: its person's score on the server's report is above 0.
    bool scored = false;
    for (const std::string& line : captureLines(server.output, "person ")) {
        int index = 0, slot = 0, level = 0, score = 0, deaths = 0;
        long long x = 0, y = 0, z = 0;
        if (std::sscanf(line.c_str(), "person %d slot %d pos %lld %lld %lld level %d score %d %d", &index, &slot, &x,
                        &y, &z, &level, &score, &deaths) == 8)
            scored |= index == capturedPerson - 1 && score > 0;
    }
    EXPECT_TRUE(scored) << server.output;

    // Exactly one client carried it; every client heard the capture, in words, never by a key.
    int carriers = 0;
    std::string runner;
    for (int i = 0; i < 2; ++i)
        if (!captureLines(clients[i].output, "capture carrying").empty()) {
            ++carriers;
            runner = "runner" + std::to_string(i);
        }
    ASSERT_EQ(1, carriers);
    for (int i = 0; i < 2; ++i) {
        const std::string& out = clients[i].output;
        SCOPED_TRACE("runner" + std::to_string(i));
        EXPECT_NE(std::string::npos, out.find("admission 1\n")) << out;
        EXPECT_EQ(std::string::npos, out.find("text key ")) << out;
        bool heard = false;
        for (const std::string& line : captureLines(out, "text "))
            heard |= line.find("captured the flag") != std::string::npos;
        EXPECT_TRUE(heard) << out;
    }
    // The carrier's own client names it in the notice.
    const std::string& carrierOut = runner == "runner0" ? clients[0].output : clients[1].output;
    EXPECT_NE(std::string::npos, carrierOut.find(runner + " has captured the flag")) << carrierOut;
}

}  // namespace
