// The program as a dedicated host: started with "/autorestart" and a tools-made "autores.bin" it
// hosts a team game on the sample village headless, four processes of the program's own client
// join it over UDP and fight (each walks toward the village, faces the nearest player of the other
// team and strikes, asks to come back once dead, then stops fighting), and at the end every
// client's copy of the players' people agrees with the host's: positions within the object codecs'
// precision, the same health level, score and deaths.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "autores_writer.h"
#include "mp_game.h"
#include "rec_writer.h"

namespace {

// One line of a replica report (multiplayer/replica_report.h).
struct DedicatedPerson {
    int slot = -1;
    long long pos[3] = {};
    int level = -1, score = 0, deaths = 0;
};
using DedicatedReport = std::map<int, DedicatedPerson>;  // by person index

bool dedicatedParseLine(const std::string& line, int* index, DedicatedPerson* p) {
    return std::sscanf(line.c_str(), "person %d slot %d pos %lld %lld %lld level %d score %d %d", index, &p->slot,
                       &p->pos[0], &p->pos[1], &p->pos[2], &p->level, &p->score, &p->deaths) == 8;
}

// The last block of a report that holds `players` people: the host's file ("frame <n>", lines,
// "end") or a client's output (the same with every line prefixed "report ").
DedicatedReport dedicatedLastFullBlock(const std::string& text, size_t players, const std::string& prefix) {
    DedicatedReport last, block;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) != 0) continue;
        line.erase(0, prefix.size());
        int index = 0;
        DedicatedPerson p;
        if (line.rfind("frame ", 0) == 0) block.clear();
        else if (line == "end" && block.size() == players) last = block;
        else if (dedicatedParseLine(line, &index, &p)) block[index] = p;
    }
    return last;
}

// The host's first block with `players` people.
DedicatedReport dedicatedFirstFullBlock(const std::string& text, size_t players) {
    DedicatedReport block;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        int index = 0;
        DedicatedPerson p;
        if (line.rfind("frame ", 0) == 0) block.clear();
        else if (line == "end" && block.size() == players) return block;
        else if (dedicatedParseLine(line, &index, &p)) block[index] = p;
    }
    return {};
}

// Walks ahead for 1000 ticks (round the village's huts by its street), fires every 6 ticks from
// tick 30 until `fightTicks` and asks for a
// respawn once a second until `ticks` (the server takes the request only once its player is dead
// and the respawn delay has run out): the last seconds are quiet, so the host's people and every
// client's copies settle before the clients leave.
fixtures::Recording dedicatedFight(int32_t fightTicks, int32_t ticks) {
    fixtures::Recording r;
    r.missionFile = "mp_village.bms";
    for (int32_t t = 1; t <= ticks; ++t) {
        if (t <= 1000) r.commands.push_back({152, t, 0, 12 * t});                      // forward, held
        if (t >= 30 && t <= fightTicks && t % 6 == 0) r.commands.push_back({149, t});  // fire
        if (t >= 100 && t % 62 == 38) r.commands.push_back({13, t});                   // the respawn request
    }
    return r;
}

TEST(DedicatedHost, FourScriptedClientsFightAndAgreeWithTheHost) {
    testutil::MpGame game;
    ASSERT_TRUE(game.ready());
    fixtures::AutoResFixture host;
    host.missionFile = "mp_village.bms";
    host.gameType = 1;  // team deathmatch: two teams
    host.settingsGameType = 1;
    host.gamePort = game.port();
    host.missions.push_back({"mp_village.bms", "Village", 1});
    const std::vector<uint8_t> autores = fixtures::autoResFile(host);
    ASSERT_TRUE(testutil::writeFile(game.file("autores.bin"), autores.data(), autores.size()));
    // 26 seconds of play: the fight for the first 17, the respawns until the end.
    ASSERT_TRUE(game.writeRecording("kqvrc100.rcf", dedicatedFight(17 * 62, 26 * 62)));

    // The host writes its first report once its mission runs.
    const std::string report = game.file("replicas.txt");
    ASSERT_TRUE(game.startHost({{"BRANNOCH_REPLICA_REPORT", report}}, report)) << game.host.output();
    game.startClients(4, [](int i) {
        return "--name c" + std::to_string(i) + " --seconds 26 --seed " + std::to_string(i + 1) +
               " --aim --play kqvrc100.rcf";
    });
    game.waitAll();
    EXPECT_EQ(0, game.host.stop(SIGTERM)) << game.host.output();

    const std::string hostText = testutil::readText(report);
    const DedicatedReport hostView = dedicatedLastFullBlock(hostText, 4, "");
    ASSERT_EQ(4u, hostView.size()) << hostText;
    // The recordings moved the people: the last full report differs from the first.
    const DedicatedReport firstView = dedicatedFirstFullBlock(hostText, 4);
    int moved = 0;
    for (const auto& [index, h] : hostView) moved += firstView.count(index) && firstView.at(index).pos[0] != h.pos[0];
    EXPECT_GE(moved, 1) << hostText;
    // The clients fought: someone died on the host.
    int deaths = 0;
    for (const auto& [index, h] : hostView) deaths += h.deaths;
    EXPECT_GE(deaths, 1) << hostText;
    // A position crosses the wire as a compact offset from the receiver's reference point: 12
    // significant bits, so within a unit on the sample's ground (16.16 words).
    constexpr long long kPrecision = 0x10000;
    for (int i = 0; i < 4; ++i) {
        const std::string& out = game.clients[size_t(i)]->output;
        EXPECT_NE(std::string::npos, out.find("admission 1\n")) << out;
        EXPECT_NE(std::string::npos, out.find("mission mp_village.bms started 1 playing 1")) << out;
        EXPECT_NE(std::string::npos, out.find("done admission=1 ")) << out;
        // The last report while all four played: each leaves at its own time.
        const DedicatedReport mine = dedicatedLastFullBlock(out, 4, "report ");
        ASSERT_EQ(4u, mine.size()) << out;
        for (const auto& [index, h] : hostView) {
            const auto it = mine.find(index);
            ASSERT_NE(mine.end(), it) << "client " << i << " lacks person " << index << "\n" << out;
            const DedicatedPerson& c = it->second;
            EXPECT_EQ(h.slot, c.slot) << index;
            for (int a = 0; a < 3; ++a)
                EXPECT_LE(std::llabs(h.pos[a] - c.pos[a]), kPrecision) << "client " << i << " person " << index;
            EXPECT_EQ(h.level, c.level) << index;
            EXPECT_EQ(h.score, c.score) << index;
            EXPECT_EQ(h.deaths, c.deaths) << index;
        }
    }
}

}  // namespace
