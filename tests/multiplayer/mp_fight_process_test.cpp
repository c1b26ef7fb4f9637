// A dedicated server process runs a team game on the sample village over UDP on 127.0.0.1 with
// three processes of the program's own client. Each plays a recording that walks toward the
// village and fires while its person faces the nearest player of the other side, and says one chat
// line: players are killed and the clients are told in words, the dead come back, the chat lines
// reach the clients, a storm of malformed datagrams drops none of them, and at the time limit the
// game ends, the end-of-game statistics reach every client, which all parse the same rows as the
// server's record holds (one keeps them in its statistics file), and the server exits with 3.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "mp_game.h"
#include "rec_writer.h"

namespace {

// Walks ahead for 1200 ticks (the fighters meet round the village's huts, by its street), fires
// every 6 ticks from tick 30 and asks for a respawn once a second
// (the server takes the request only once its player is dead and the respawn delay has run out).
fixtures::Recording fightRecording() {
    fixtures::Recording r;
    r.missionFile = "mp_village.bms";
    for (int32_t t = 1; t <= 3000; ++t) {
        if (t <= 1200) r.commands.push_back({152, t, 0, 12 * t});     // forward, held
        if (t >= 30 && t % 6 == 0) r.commands.push_back({149, t});    // fire
        if (t >= 100 && t % 62 == 38) r.commands.push_back({13, t});  // restart: the respawn request
    }
    return r;
}

std::vector<std::string> fightLines(const std::string& out, const std::string& prefix) {
    return testutil::MpGame::lines(out, prefix);
}

TEST(MpNodeFight, ThreeClientsFightUntilTheTimeLimitEndsTheGame) {
    testutil::MpGame game;
    ASSERT_TRUE(game.ready());
    ASSERT_TRUE(game.writeRecording("fight.rcf", fightRecording()));
    // The time limit counts the server's frames from its start, which a loaded machine runs late:
    // the game ends by it, the server closes four seconds later and the clients leave then. The
    // server's and the clients' times are upper bounds only.
    ASSERT_TRUE(game.startServer("mp_village.bms", "--type 1 --time-limit 30 --score-limit 50 --max 8 --seconds 240"));
    testutil::ToolRun& server = game.server;
    // The first client keeps the statistics in a file, as a player with the save-scores setting.
    game.startClients(3, [](int i) {
        return "--name c" + std::to_string(i) + " --seconds 240 --aim --play fight.rcf --say hello_from_c" +
               std::to_string(i) + " --seed " + std::to_string(i + 1) + (i == 0 ? " --save-scores" : "");
    });
    // A storm of malformed datagrams from a socket that never joined hits the game port while they
    // fight, once the chat lines are out: each client sends its line at its game's frame 496 (eight
    // seconds in) and prints that frame's line right after. The bound is for a stalled client only.
    for (const auto& client : game.clients)
        EXPECT_TRUE(client->waitForText("\nframe 496 mission ", 120000)) << "a client never reached its chat line";
    testutil::ToolRun storm;
    storm.start("mp_node", "storm " + game.address() + " --count 20000 --seed 5");
    storm.wait();
    game.waitAll();
    const auto& clients = game.clients;
    EXPECT_NE(std::string::npos, storm.output.find("storm sent 20000")) << storm.output;

    EXPECT_EQ(3, server.exitCode()) << server.output;
    EXPECT_EQ(1u, fightLines(server.output, "game over frame ").size()) << server.output;
    EXPECT_GE(server.value(" deaths="), 1) << server.output;
    // A killed player came back: a person whose deaths count is above 0 at full health again.
    bool respawned = false;
    for (const std::string& line : fightLines(server.output, "person ")) {
        int index = 0, slot = 0, level = 0, score = 0, deaths = 0;
        long long x = 0, y = 0, z = 0;
        if (std::sscanf(line.c_str(), "person %d slot %d pos %lld %lld %lld level %d score %d %d", &index, &slot, &x,
                        &y, &z, &level, &score, &deaths) == 8)
            respawned |= deaths >= 1 && level == 2;
    }
    EXPECT_TRUE(respawned) << server.output;
    // The server's record: one row a player, "over row <slot> <name> team <t> score <s>".
    std::vector<std::string> serverRows;
    for (const std::string& row : fightLines(server.output, "over row ")) {
        std::istringstream words(row);
        std::string over, word, slot, name, team, teamNumber, score, points;
        words >> over >> word >> slot >> name >> team >> teamNumber >> score >> points;
        serverRows.push_back(name + " team " + teamNumber + " " + points);
    }
    ASSERT_EQ(3u, serverRows.size()) << server.output;

    std::vector<std::string> firstStats;
    int told = 0;
    std::string toldLines;
    // A chat line lives 80 ms in the send queue, so a process stalled by a loaded machine may lose
    // one: every line must reach some client, and every client must hear two of the three.
    int heard[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::string& out = clients[i]->output;
        SCOPED_TRACE("c" + std::to_string(i));
        EXPECT_NE(std::string::npos, out.find("admission 1\n")) << out;
        int lines = 0;
        for (int k = 0; k < 3; ++k) {
            // The relayed line is "NAME: TEXT", one blank after the colon.
            const std::string line = "c" + std::to_string(k) + ": hello_from_c" + std::to_string(k) + "\n";
            const bool got = out.find(line) != std::string::npos;
            heard[k] += got;
            lines += got;
        }
        EXPECT_GE(lines, 2) << out;
        // A kill notice, told in words from the sample's text bank (never by its bare key): the
        // victim's name, then the killer's or none.
        EXPECT_EQ(std::string::npos, out.find("text key ")) << out;
        for (const std::string& line : fightLines(out, "text ")) {
            told += std::regex_search(line, std::regex("^text (chat|message) c[0-2] [a-z ]+( c[0-2])?\\.$"));
            toldLines += line + "\n";
        }
        const std::vector<std::string> stats = fightLines(out, "stats ");
        ASSERT_EQ(4u, stats.size()) << out;
        if (i == 0) firstStats = stats;
        EXPECT_EQ(firstStats, stats);
        // The rows as the server's record has them: name, team and score (the first value).
        for (size_t r = 1; r < stats.size(); ++r) {
            std::istringstream words(stats[r]);
            std::string s, row, name, team, teamNumber, values, score;
            words >> s >> row >> name >> team >> teamNumber >> values >> score;
            EXPECT_EQ(serverRows[r - 1], name + " team " + teamNumber + " " + score) << stats[r];
        }
    }
    EXPECT_GE(told, 1) << toldLines;
    // The statistics file, written once, holds every player's row.
    EXPECT_EQ(std::vector<std::string>{"scores file Stats000.txt"}, fightLines(clients[0]->output, "scores file "));
    EXPECT_TRUE(fightLines(clients[1]->output, "scores file ").empty());
    const std::string file = testutil::readText(game.file("Stats000.txt"));
    EXPECT_EQ(0u, file.rfind("MP Game Stats - ", 0)) << file;
    for (int i = 0; i < 3; ++i) EXPECT_NE(std::string::npos, file.find("c" + std::to_string(i) + " ")) << file;
    EXPECT_FALSE(testutil::fileExists(game.file("Stats001.txt")));
    EXPECT_FALSE(testutil::fileExists(game.file("Stats000.txt.tmp")));
    for (int k = 0; k < 3; ++k) EXPECT_GE(heard[k], 1) << "hello_from_c" << k;
}

}  // namespace
