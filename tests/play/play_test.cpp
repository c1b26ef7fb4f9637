// The missions played as people play them: each script of tests/play/ goes from the main menu into
// its mission through the menus with a person's hands (clicks, held keys, mouse turns, bursts of
// fire, waits) and must win it (the victory page: "winner 1", the player alive, the enemies downed
// counted), played by the
// program on the null graphics device with every wait and mouse move shifted at random ("/jitter")
// for three fixed seeds, so that no script relies on an exact pass. The scripts of tests/play_lose/
// play a careless newcomer and must lose. BRANNOCH_PLAY_SEEDS=N plays seeds 1 to N instead (N up
// to 100), to measure how often a script wins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "sample_data.h"
#include "scratch.h"

namespace {

struct PlayedScript {
    std::string folder;  // "play" or "play_lose"
    std::string name;    // the script's file name
    unsigned seed = 0;
};

void PrintTo(const PlayedScript& c, std::ostream* out) { *out << c.folder << "/" << c.name << " seed " << c.seed; }

std::vector<unsigned> playSeeds() {
    const char* count = std::getenv("BRANNOCH_PLAY_SEEDS");
    const int n = count ? std::atoi(count) : 0;
    if (n < 1 || n > 100) return {17, 2024, 90001};
    std::vector<unsigned> seeds;
    for (int i = 1; i <= n; ++i) seeds.push_back(unsigned(i));
    return seeds;
}

std::vector<PlayedScript> playScripts(const char* folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(testutil::sourceDir() + "/tests/" + folder, error))
        if (entry.path().extension() == ".txt") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<PlayedScript> cases;
    for (const std::string& name : names)
        for (unsigned seed : playSeeds()) cases.push_back({folder, name, seed});
    return cases;
}

// The ending line ("mission end ... winner W player hp H ...") of a run played to its end.
struct PlayEnding {
    int winner = 0, hp = 0;
    std::string line;
    int enemiesDowned = -1, enemies = -1;  // the ending page's "Enemy units" figures
};

PlayEnding playRun(const PlayedScript& c, std::string* output) {
    testutil::ScratchDir dir(false);
    std::filesystem::copy(testutil::sampleData(), dir.path(), std::filesystem::copy_options::recursive);
    EXPECT_TRUE(testutil::usePlainSettings(dir.path()));
    std::filesystem::copy_file(testutil::sourceDir() + "/tests/" + c.folder + "/" + c.name, dir.file("played.txt"));
    const testutil::ProgramRun run =
        testutil::runProgram(dir.path(), "/D /nulldevice /jitter " + std::to_string(c.seed) + " /script played.txt");
    *output = run.output;
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("gave up")) << run.output;
    PlayEnding end;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("mission end ", 0) == 0) end.line = line;
        int met = 0, total = 0;
        std::sscanf(line.c_str(), "mission tally objectives %d/%d enemies %d/%d", &met, &total, &end.enemiesDowned,
                    &end.enemies);
    }
    const size_t winner = end.line.find(" winner "), hp = end.line.find(" player hp ");
    if (winner != std::string::npos) end.winner = std::atoi(end.line.c_str() + winner + 8);
    if (hp != std::string::npos) end.hp = std::atoi(end.line.c_str() + hp + 11);
    return end;
}

std::string playCaseName(const ::testing::TestParamInfo<PlayedScript>& info) {
    std::string name =
        info.param.name.substr(0, info.param.name.size() - 4) + "_seed" + std::to_string(info.param.seed);
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

class Played : public ::testing::TestWithParam<PlayedScript> {};
class PlayedCareless : public ::testing::TestWithParam<PlayedScript> {};

TEST_P(Played, WinsWithItsWaitsAndMouseMovesShifted) {
    std::string output;
    const PlayEnding end = playRun(GetParam(), &output);
    ASSERT_FALSE(end.line.empty()) << "the mission did not end\n" << output;
    EXPECT_EQ(1, end.winner) << end.line;
    EXPECT_GT(end.hp, 0) << end.line;
    // The ending page counts the enemies that fell.
    EXPECT_GT(end.enemiesDowned, 0) << end.enemiesDowned << "/" << end.enemies;
    EXPECT_LE(end.enemiesDowned, end.enemies);
}

TEST_P(PlayedCareless, Loses) {
    std::string output;
    const PlayEnding end = playRun(GetParam(), &output);
    ASSERT_FALSE(end.line.empty()) << "the mission did not end\n" << output;
    EXPECT_NE(1, end.winner) << end.line;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Played, ::testing::ValuesIn(playScripts("play")), playCaseName);
INSTANTIATE_TEST_SUITE_P(Scripts, PlayedCareless, ::testing::ValuesIn(playScripts("play_lose")), playCaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Played);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PlayedCareless);

}  // namespace
