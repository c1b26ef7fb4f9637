// The program as a dedicated host: started with "/autorestart" and a tools-made "autores.bin" it
// hosts a team game on the sample village headless, four processes of the program's own client
// join it over UDP and fight (each walks toward the village, faces the nearest player of the other
// team and strikes, asks to come back once dead, then stops fighting), and at the end every
// client's copy of the players' people agrees with the host's: positions within the object codecs'
// precision, the same health level, score and deaths. Two copies of the program itself, each in a
// folder of its own under its own pilot, search the local network through their menus, join the
// host and see each other along the village street, each the other at least 40 pixels tall in its
// 640x480 window; both list the same scores while they play, and once
// the host's time limit ended the game both show the same end-of-game pages under the players' own
// names, with no text missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "autores_writer.h"
#include "mp_game.h"
#include "platform/image_codec.h"
#include "rec_writer.h"

namespace {

// One line of a replica report (client/replica_report.h).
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

// Every block of the host's file that holds `players` people, in order.
std::vector<DedicatedReport> dedicatedFullBlocks(const std::string& text, size_t players) {
    std::vector<DedicatedReport> blocks;
    DedicatedReport block;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        int index = 0;
        DedicatedPerson p;
        if (line.rfind("frame ", 0) == 0) block.clear();
        else if (line == "end" && block.size() == players) blocks.push_back(block);
        else if (dedicatedParseLine(line, &index, &p)) block[index] = p;
    }
    return blocks;
}

// A position crosses the wire as a compact offset from the receiver's reference point: 12
// significant bits, so within a unit on the sample's ground (16.16 words).
constexpr long long kDedicatedPrecision = 0x10000;

// Whether a client's view of the people is the host's at one of its reports: each person in the
// same slot, within the wire's precision, at the same level, score and deaths.
bool dedicatedSameView(const DedicatedReport& host, const DedicatedReport& client) {
    if (host.size() != client.size()) return false;
    for (const auto& [index, h] : host) {
        const auto it = client.find(index);
        if (it == client.end()) return false;
        const DedicatedPerson& c = it->second;
        if (h.slot != c.slot || h.level != c.level || h.score != c.score || h.deaths != c.deaths) return false;
        for (int a = 0; a < 3; ++a)
            if (std::llabs(h.pos[a] - c.pos[a]) > kDedicatedPrecision) return false;
    }
    return true;
}

std::string dedicatedText(const DedicatedReport& r) {
    std::string text;
    for (const auto& [index, p] : r)
        text += "person " + std::to_string(index) + " slot " + std::to_string(p.slot) + " pos " +
                std::to_string(p.pos[0]) + " " + std::to_string(p.pos[1]) + " " + std::to_string(p.pos[2]) + " level " +
                std::to_string(p.level) + " score " + std::to_string(p.score) + " " + std::to_string(p.deaths) + "\n";
    return text;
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
    // Each client plays its whole recording, its quiet seconds too, however slowly a loaded machine
    // (or a sanitizer build) runs its frames, so that every copy of the people has settled before
    // the client leaves. A body stays where the kill left it on the host as on every client, however
    // late its owner's last position reports arrive.
    game.startClients(4, [](int i) {
        return "--name c" + std::to_string(i) + " --frames " + std::to_string(26 * 62) + " --seed " +
               std::to_string(i + 1) + " --aim --play kqvrc100.rcf";
    });
    game.waitAll();
    EXPECT_EQ(0, game.host.stop(SIGTERM)) << game.host.output();

    const std::string hostText = testutil::readText(report);
    const DedicatedReport hostView = dedicatedLastFullBlock(hostText, 4, "");
    ASSERT_EQ(4u, hostView.size()) << hostText;
    // The recordings moved the people: the last full report differs from the first.
    const std::vector<DedicatedReport> hostBlocks = dedicatedFullBlocks(hostText, 4);
    const DedicatedReport firstView = hostBlocks.empty() ? DedicatedReport{} : hostBlocks.front();
    int moved = 0;
    for (const auto& [index, h] : hostView) moved += firstView.count(index) && firstView.at(index).pos[0] != h.pos[0];
    EXPECT_GE(moved, 1) << hostText;
    // The clients fought: someone died on the host.
    int deaths = 0;
    for (const auto& [index, h] : hostView) deaths += h.deaths;
    EXPECT_GE(deaths, 1) << hostText;
    // Each client's last view of the four is the host's at one of its reports: a client leaves on
    // its own clock, and on a loaded machine its last score list may be older than the host's last
    // report (a death the host counted after it), so the view is matched against every report, not
    // the last alone.
    for (int i = 0; i < 4; ++i) {
        const std::string& out = game.clients[size_t(i)]->output;
        EXPECT_NE(std::string::npos, out.find("admission 1\n")) << out;
        EXPECT_NE(std::string::npos, out.find("mission mp_village.bms started 1 playing 1")) << out;
        EXPECT_NE(std::string::npos, out.find("done admission=1 ")) << out;
        // The last report while all four played: each leaves at its own time.
        const DedicatedReport mine = dedicatedLastFullBlock(out, 4, "report ");
        ASSERT_EQ(4u, mine.size()) << out;
        EXPECT_TRUE(std::any_of(hostBlocks.begin(), hostBlocks.end(),
                                [&](const DedicatedReport& h) { return dedicatedSameView(h, mine); }))
            << "client " << i << " holds\n"
            << dedicatedText(mine) << "the host's last report\n"
            << dedicatedText(hostView);
    }
}

// The dedicated host's own window: with two clients joined, the status display it presents, read
// back from the offscreen device, holds the header in white across the top and a slot line in each
// team's colour (blue 0xFF00AFFF, red 0xFFFF0000) in the first column of player lines.
TEST(DedicatedHost, TheStatusDisplayShowsTheHeaderAndTheJoinedPlayersInTheirTeamColours) {
    testutil::MpGame game;
    ASSERT_TRUE(game.ready());
    fixtures::AutoResFixture host;
    host.missionFile = "mp_village.bms";
    host.gameType = 1;
    host.settingsGameType = 1;
    host.gamePort = game.port();
    host.missions.push_back({"mp_village.bms", "Village", 1});
    const std::vector<uint8_t> autores = fixtures::autoResFile(host);
    ASSERT_TRUE(testutil::writeFile(game.file("autores.bin"), autores.data(), autores.size()));
    // Once both clients play in its game (not after a span of wall time a loaded machine could
    // outlast before they join), the host keeps its status display's picture, two seconds later: the
    // display redraws a quarter of a second after the last, on the clock.
    const std::string picture = game.file("status.png");
    ASSERT_TRUE(testutil::writeFile(game.file("status.txt"),
                                    "state Game Loop\nawait players 2 60\nawait time 2\nshot " + picture + "\nquit\n"));
    const std::string report = game.file("replicas.txt");
    ASSERT_TRUE(game.startHost({{"BRANNOCH_REPLICA_REPORT", report}}, report, {"/script", game.file("status.txt")}))
        << game.host.output();
    game.startClients(2, [](int i) { return "--name c" + std::to_string(i) + " --seconds 14"; });
    game.waitAll();
    EXPECT_EQ(0, game.host.wait()) << game.host.output();
    const std::vector<uint8_t> png = testutil::readFile(picture);
    ASSERT_FALSE(png.empty()) << game.host.output();
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(plat_DecodePng(png.data(), png.size(), 4096, 1 << 24, &width, &height, &pixels));
    // Pixels of a colour in a box of the virtual 1024 x 768 screen: each channel within 48.
    auto count = [&](int left, int top, int right, int bottom, uint32_t colour) {
        int n = 0;
        for (int y = top * height / 768; y < bottom * height / 768; ++y)
            for (int x = left * width / 1024; x < right * width / 1024; ++x) {
                const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
                bool near = true;
                for (int shift : {0, 8, 16})
                    near = near && std::abs(int((p >> shift) & 255) - int((colour >> shift) & 255)) <= 48;
                n += near;
            }
        return n;
    };
    EXPECT_GE(count(200, 8, 824, 34, 0xFFFFFFFFu), 20) << "the header";
    // The first column's lines: slots 1 and 2 hold the two clients, one on each team.
    EXPECT_GE(count(10, 44, 250, 104, 0xFF00AFFFu), 10) << "a blue slot line";
    EXPECT_GE(count(10, 44, 250, 104, 0xFFFF0000u), 10) << "a red slot line";
    EXPECT_GE(count(10, 700, 1000, 760, 0xFFFFFFFFu), 20) << "the status bar";
}

// A client's folder: the sample data played in a 640x480 window, its game port set to `port` (the
// port its search looks on).
bool dedicatedClientFolder(const std::string& folder, uint16_t port) {
    return testutil::copySampleData(folder) && testutil::usePlainSettings(folder) &&
           testutil::setSetting(folder, "mp_gameport", std::to_string(port));
}

// The frames a copy's "report" steps printed, in order, each as its "drew: " lines without the word.
std::vector<std::vector<std::string>> dedicatedReports(const std::string& output) {
    std::vector<std::vector<std::string>> frames;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("report line ", 0) == 0) frames.emplace_back();
        else if (line.rfind("drew: ", 0) == 0 && !frames.empty()) frames.back().push_back(line.substr(6));
    }
    return frames;
}

// The lines of one frame that start with `prefix` ("overlay scorelist ", "person "...), in order.
std::vector<std::string> dedicatedDrawn(const std::vector<std::string>& frame, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : frame)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// The persons a frame drew: their models in lower case, each with its height on the screen.
std::vector<std::pair<std::string, int>> dedicatedPeople(const std::vector<std::string>& frame) {
    std::vector<std::pair<std::string, int>> people;
    for (const std::string& l : dedicatedDrawn(frame, "person ")) {
        std::istringstream words(l);
        std::string kind, name, model;
        int value = 0, height = 0;
        if (!(words >> kind >> name >> model >> value >> height)) continue;
        std::transform(model.begin(), model.end(), model.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        people.emplace_back(model, height);
    }
    return people;
}

// The number of the script line that starts with `step`: a script's "script line N done" marks
// where the copy has got to.
int dedicatedLineOf(const std::string& script, const std::string& step) {
    int line = 1;
    for (size_t at = 0; at < script.size(); ++line) {
        if (script.compare(at, step.size(), step) == 0) return line;
        const size_t end = script.find('\n', at);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return -1;
}

TEST(DedicatedProgramClients, TwoCopiesJoinSeeEachOtherAndAgreeOnTheEnd) {
    testutil::MpGame game;
    ASSERT_TRUE(game.ready());
    // A team game on the village that its one-minute time limit ends (no one reaches its kill limit).
    testutil::ToolRun autores;
    autores.start("mp_node", "autores " + game.file("autores.bin") + " mp_village.bms --port " +
                                 std::to_string(game.port()) + " --type 1 --minutes 1 --kills 20");
    autores.wait();
    ASSERT_EQ(0, autores.exitCode()) << autores.output;
    const std::string report = game.file("replicas.txt");

    // Each copy in a folder of its own, as two players' machines: the first plays under the first
    // pilot, the second takes the second pilot on the pilot screen. Both search the local network
    // from the multiplayer screen, join the listed game, and once both players are in, the host's
    // score list of both has come (every five seconds) and the other's person is drawn at least 40
    // pixels tall, report that frame and keep its picture; once the time limit ended the game and
    // they draw the end-of-game pages, they report them. Each waits for what it reports, never for a
    // span of wall time that a loaded machine could outlast. The game's minute runs from the host's
    // start, so the host starts only once both copies search: their start-up and menus, the slowest
    // part on a loaded machine, are not spent from it.
    const std::string after =
        "await listed 60\nframes 5\nclick 60 80\nframes 5\nclick 530 170\nawait joined 60\n"
        "await players 2 120\nawait scored 2 30\nawait tall 40 30\nreport\nshot play.png\nawait over 120\n"
        "await pages 30\nreport\nshot over.png\nquit\n";
    const std::string scripts[2] = {
        "screen Startup\nframes 5\nclick 310 205\nframes 5\nclick 530 90\nframes 5\nclick 530 130\n" + after,
        "screen Startup\nframes 5\nclick 310 275\nframes 5\nclick 145 185\nframes 5\nkey 13\nframes 5\n"
        "click 345 470\nframes 5\nclick 310 205\nframes 5\nclick 530 90\nframes 5\nclick 530 130\n" +
            after};
    const std::string folders[2] = {game.file("a"), game.file("b")};
    testutil::ProgramRun clients[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(dedicatedClientFolder(folders[i], game.port()));
        ASSERT_TRUE(testutil::writeFile(folders[i] + "/client.txt", scripts[i]));
        ASSERT_TRUE(clients[i].start(
            {"/bin/sh", "-c",
             "cd '" + folders[i] + "' && exec '" + testutil::buildDir() + "/brannoch' /script client.txt"},
            folders[i] + "/client.log",
            {{"SDL_VIDEODRIVER", "offscreen"},
             {"SDL_AUDIODRIVER", "dummy"},
             {"LSAN_OPTIONS", "detect_leaks=0"},
             {"ASAN_OPTIONS", "detect_leaks=0"}}));
    }
    // The search started: the step before "await listed" is done (each copy gives up on its own
    // when a step never comes, and so ends).
    for (int i = 0; i < 2; ++i) {
        const std::string searching =
            "script line " + std::to_string(dedicatedLineOf(scripts[i], "await listed") - 1) + " done";
        while (clients[i].output().find(searching) == std::string::npos && clients[i].running())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(game.startHost({{"BRANNOCH_REPLICA_REPORT", report}}, report)) << game.host.output();
    const int status[2] = {clients[0].wait(), clients[1].wait()};
    const std::string out[2] = {clients[0].output(), clients[1].output()};
    EXPECT_EQ(0, game.host.stop(SIGTERM)) << game.host.output();
    ASSERT_EQ(0, status[0]) << out[0] << out[1];
    ASSERT_EQ(0, status[1]) << out[0] << out[1];
    std::vector<std::vector<std::string>> frames[2];
    for (int i = 0; i < 2; ++i) {
        frames[i] = dedicatedReports(out[i]);
        ASSERT_EQ(2u, frames[i].size()) << out[i];
        // Each copy draws the other player's person, who stands at his side's spawn point some 14
        // units off facing this one's, in the other side's model (its own is seen through its
        // eyes), big enough to make out.
        const std::vector<std::pair<std::string, int>> people = dedicatedPeople(frames[i][0]);
        EXPECT_NE(people.end(), std::find_if(people.begin(), people.end(),
                                             [](const std::pair<std::string, int>& p) {
                                                 return p.first == "sold02.3di" && p.second >= 40;
                                             }))
            << out[i];
        // No text is missing on any screen or page: none shows "??" or a text's key ("!...").
        EXPECT_EQ(std::string::npos, out[i].find("??")) << out[i];
        for (const auto& frame : frames[i])
            for (const std::string& l : frame) {
                std::istringstream words(l);
                std::string kind, name, word;
                words >> kind >> name;
                while (words >> word) EXPECT_NE('!', word[0]) << l << "\n" << out[i];
            }
        EXPECT_TRUE(testutil::fileExists(folders[i] + "/play.png"));
        EXPECT_TRUE(testutil::fileExists(folders[i] + "/over.png"));
    }
    // While they play, both list the same scores from the host's list of both players (it comes every
    // five seconds): the two teams, neither with a kill.
    const std::vector<std::string> scores = dedicatedDrawn(frames[0][0], "overlay scorelist ");
    ASSERT_EQ(3u, scores.size()) << out[0];
    EXPECT_EQ("overlay scorelist Score 2 0", scores[0]) << out[0];
    EXPECT_EQ(scores, dedicatedDrawn(frames[1][0], "overlay scorelist ")) << out[0] << out[1];
    // The time limit ends the game without a kill: both show the same end-of-game pages, a draw, one
    // row a player under his own pilot's name, one on each team.
    const std::vector<std::string> pages = dedicatedDrawn(frames[0][1], "overlay end");
    EXPECT_EQ(pages, dedicatedDrawn(frames[1][1], "overlay end")) << out[0] << out[1];
    EXPECT_EQ(1, std::count(pages.begin(), pages.end(), "overlay endtitle Draw 0")) << out[0];
    std::vector<std::string> rows = dedicatedDrawn(pages, "overlay endrow ");
    ASSERT_EQ(2u, rows.size()) << out[0];
    for (std::string& row : rows) row = row.substr(0, row.find(' ', 15));
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ((std::vector<std::string>{"overlay endrow Medic", "overlay endrow Recruit"}), rows) << out[0];
    EXPECT_EQ(2u, dedicatedDrawn(pages, "overlay endteam ").size()) << out[0];
}

}  // namespace
