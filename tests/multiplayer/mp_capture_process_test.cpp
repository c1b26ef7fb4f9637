// A dedicated server process runs capture the flag on the sample village over UDP on 127.0.0.1
// with two processes of the program's own client, one a side. The second side's runner walks for
// the first side's flag and home with it while the first side's player keeps to its own base: the
// server takes the flag from its camp, scores the capture for the carrier, every client is told of
// the pick-up and the capture in words, with the carrier's name, and since that was the only flag
// of its kind the game ends with the second side's win and every client gets the statistics.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mp_game.h"

namespace {

// Holds forward the whole game; the client's --capture turns the person toward its goal.
fixtures::Recording captureRunRecording() {
    fixtures::Recording r;
    r.missionFile = "mp_village.bms";
    for (int32_t t = 1; t <= 12000; ++t) r.commands.push_back({152, t, 0, 12 * t});
    return r;
}

TEST(MpNodeCapture, TheSecondSidesRunnerBringsHomeTheOnlyFlagAndWinsTheGame) {
    testutil::MpGame game;
    ASSERT_TRUE(game.ready());
    ASSERT_TRUE(game.writeRecording("run.rcf", captureRunRecording()));
    // Capture the flag: the game ends by itself at the capture (the server stays four seconds for
    // the statistics and exits), or the server gives up after 240 seconds, an upper bound for a
    // loaded machine; the clients leave when it closes.
    ASSERT_TRUE(game.startServer("mp_village.bms", "--type 7 --max 8 --seconds 240"));
    game.startClients(2, [](int i) {
        return "--name runner" + std::to_string(i) + " --seconds 240 --play run.rcf --capture-side 2 --seed " +
               std::to_string(i + 1);
    });
    game.waitAll();
    const testutil::ToolRun& server = game.server;
    const testutil::ToolRun* clients[2] = {game.clients[0].get(), game.clients[1].get()};

    // The server's flag rules: the first side's flag (4091) taken by a person of side 2, then
    // captured by the same person; no other capture.
    const std::vector<std::string> taken = testutil::MpGame::lines(server.output, "flag taken ");
    const std::vector<std::string> captured = testutil::MpGame::lines(server.output, "flag captured ");
    ASSERT_FALSE(taken.empty()) << server.output;
    ASSERT_EQ(1u, captured.size()) << server.output;
    int takenFrame = 0, takenPerson = 0, takenSide = 0, takenItem = 0;
    ASSERT_EQ(4, std::sscanf(taken[0].c_str(), "flag taken frame %d person %d side %d item %d", &takenFrame,
                             &takenPerson, &takenSide, &takenItem))
        << taken[0];
    EXPECT_EQ(2, takenSide);
    EXPECT_EQ(4091, takenItem);
    int capturedFrame = 0, capturedPerson = 0, capturedSide = 0;
    ASSERT_EQ(3, std::sscanf(captured[0].c_str(), "flag captured frame %d person %d side %d", &capturedFrame,
                             &capturedPerson, &capturedSide))
        << captured[0];
    EXPECT_EQ(takenPerson, capturedPerson);
    EXPECT_EQ(2, capturedSide);
    EXPECT_LT(takenFrame, capturedFrame);
    // The only flag of its kind is home: the game is over, won by side 2 with one capture to none,
    // at the capture's once-a-second test.
    const std::vector<std::string> over = testutil::MpGame::lines(server.output, "game over ");
    ASSERT_EQ(1u, over.size()) << server.output;
    int overFrame = 0, winner = -1, scores[2] = {-1, -1};
    ASSERT_EQ(4, std::sscanf(over[0].c_str(), "game over frame %d winner %d scores %d %d", &overFrame, &winner,
                             &scores[0], &scores[1]))
        << over[0];
    EXPECT_EQ(2, winner);
    EXPECT_EQ(0, scores[0]);
    EXPECT_EQ(1, scores[1]);
    EXPECT_GE(overFrame, capturedFrame);
    EXPECT_LE(overFrame, capturedFrame + 2 * 62);
    EXPECT_EQ(3, server.exitCode()) << server.output;

    // Exactly one client carried it; every client heard the capture in words (never by a key), with
    // the carrier's name, and got the game's statistics with side 2 the winner.
    int carriers = 0;
    std::string runner;
    for (int i = 0; i < 2; ++i)
        if (!testutil::MpGame::lines(clients[i]->output, "capture carrying").empty()) {
            ++carriers;
            runner = "runner" + std::to_string(i);
        }
    ASSERT_EQ(1, carriers);
    // The server's record ranks the carrier first, on side 2 with its capture: "over row <slot>
    // <name> team <t> score <flags captured>".
    const std::vector<std::string> rows = testutil::MpGame::lines(server.output, "over row ");
    ASSERT_EQ(2u, rows.size()) << server.output;
    char rowName[32] = {};
    int rowSlot = 0, rowTeam = 0, rowScore = 0;
    ASSERT_EQ(4,
              std::sscanf(rows[0].c_str(), "over row %d %31s team %d score %d", &rowSlot, rowName, &rowTeam, &rowScore))
        << rows[0];
    EXPECT_EQ(runner, rowName);
    EXPECT_EQ(2, rowTeam);
    EXPECT_EQ(1, rowScore);
    for (int i = 0; i < 2; ++i) {
        const std::string& out = clients[i]->output;
        SCOPED_TRACE("runner" + std::to_string(i));
        EXPECT_NE(std::string::npos, out.find("admission 1\n")) << out;
        EXPECT_EQ(std::string::npos, out.find("text key ")) << out;
        EXPECT_NE(std::string::npos, out.find("text chat " + runner + " has captured the flag")) << out;
        const std::vector<std::string> stats = testutil::MpGame::lines(out, "stats winner ");
        ASSERT_EQ(1u, stats.size()) << out;
        EXPECT_EQ(0u, stats[0].rfind("stats winner 2 scores 0 1 players 2", 0)) << stats[0];
    }
}

}  // namespace
