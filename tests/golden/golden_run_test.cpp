// The golden runs: the program itself, headless, goes from its main menu into the sample mission (or
// the village) through the menus, plays a recording to the mission's end and goes on to "Post Menu",
// which ends a played-back run; the mission's end line must equal the one stored in tests/golden. A
// change of the game's behaviour shows as a changed digest there; updating a stored digest is a change
// of its own.
#include "program/run_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/profile.h"
#include "program_run.h"
#include "sample_data.h"
#include "scratch.h"

namespace {

std::vector<std::string> goldenLinesStarting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, prefix.size(), prefix) == 0) lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// After a mission the current pilot (the sample's first) holds one mission record more: one attempt,
// failed unless won, with the mission's play time from the end line's frame (62 a second).
void goldenExpectPilotStats(const std::string& folder, const std::string& endLine, int winner) {
    const std::vector<uint8_t> file = testutil::readFile(folder + "/kqvplr.sav");
    ASSERT_EQ(kProfileFileSize, file.size());
    PilotRecord pilot;
    std::memcpy(&pilot, file.data() + 16, sizeof pilot);
    int frame = -1;
    ASSERT_EQ(1, std::sscanf(endLine.c_str(), "mission end frame %d", &frame)) << endLine;
    std::vector<const PilotMission*> used;
    for (const PilotMission& m : pilot.missions)
        if (m.campaign) used.push_back(&m);
    ASSERT_EQ(1u, used.size());
    const PilotMission& m = *used[0];
    EXPECT_EQ(1, m.attempts);
    EXPECT_EQ(winner == 1 ? 0 : 1, m.failed);
    EXPECT_EQ(frame / 62, m.c16);
    EXPECT_EQ(winner == 1 ? 1 : 0, pilot.spWon);
    EXPECT_EQ(winner == 1 ? m.mission : 0, pilot.highestMission[m.campaign - 1]);
}

// The shared sample data, only read: each run works on its own copy.
const std::string& goldenSampleData() {
    const std::string& data = testutil::sampleData();
    EXPECT_FALSE(data.empty());
    return data;
}

struct GoldenCase {
    const char* recording;  // none: the player stands and waits (the squad kills him), and the menus come back
    const char* digestFile;
    int winner;  // 1: the player's side won; 2: the mission was lost
    const char* name;
    const char* switches = "/D ";       // "": the program reads its game data from the pack only
    const char* script = "golden.txt";  // the menu road: "golden_v.txt" goes on to the village,
                                        // "golden_g.txt" to the gunship
};

class GoldenRun : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenRun, GoesThroughTheMenusAndEndsOnTheStoredDigest) {
    const GoldenCase& c = GetParam();
    testutil::ScratchDir dir(false);
    std::filesystem::copy(goldenSampleData(), dir.path(), std::filesystem::copy_options::recursive);
    ASSERT_TRUE(testutil::usePlainSettings(dir.path()));
    const std::string playback = c.recording ? std::string(" /p ") + c.recording : "";
    const testutil::ProgramRun run =
        testutil::runProgram(dir.path(), c.switches + std::string("/script ") + c.script + playback);
    ASSERT_EQ(0, run.status) << run.output;
    const std::vector<std::string> ends = goldenLinesStarting(run.output, "mission end ");
    ASSERT_EQ(1u, ends.size()) << run.output;
    EXPECT_NE(std::string::npos, ends[0].find(" winner " + std::to_string(c.winner) + " ")) << ends[0];
    std::string stored = testutil::readText(testutil::sourceDir() + "/tests/golden/" + c.digestFile);
    while (!stored.empty() && (stored.back() == '\n' || stored.back() == '\r')) stored.pop_back();
    EXPECT_EQ(stored, ends[0]) << "the game's behaviour changed: if that is meant, store the new line in tests/golden/"
                               << c.digestFile << " in a change of its own that says why\n"
                               << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("gave up")) << run.output;
    goldenExpectPilotStats(dir.path(), ends[0], c.winner);
    // The menus were clicked through into the mission, and the mission ended into "Post Menu".
    EXPECT_NE(std::string::npos, run.output.find("screen \"SinglePlayer\", state \"MainMenu\"")) << run.output;
    const size_t postMenu = run.output.find("state \"Post Menu\"");
    ASSERT_NE(std::string::npos, postMenu) << run.output;
    // A played recording ends the program there; without one the menus come back and the script
    // quits from the new-game screen.
    const size_t back = run.output.find("screen \"SinglePlayer\", state \"MainMenu\"", postMenu);
    EXPECT_EQ(c.recording == nullptr, back != std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Sample, GoldenRun,
    ::testing::Values(
        GoldenCase{"kqvrc900.rcf", "sample_win.digest", 1, "Won"},
        GoldenCase{"kqvrc901.rcf", "sample_lose.digest", 2, "Lost"},
        GoldenCase{"kqvrc902.rcf", "village_lose.digest", 2, "VillageLost", "/D ", "golden_v.txt"},
        // The village won takes 2,142 frames, some 100 s of software drawing that a loaded
        // machine stretched past the shard's time limit: the null device plays the same
        // game without drawing it (the lost run draws the village's mission).
        GoldenCase{"kqvrc903.rcf", "village_win.digest", 1, "VillageWon", "/D /nulldevice ", "golden_v.txt"},
        // The gunship held low in the enemy's fire lasts 86 s of game: the null device plays the
        // same game without drawing it (the won run draws the gunship's mission).
        GoldenCase{"kqvrc904.rcf", "gunship_lose.digest", 2, "GunshipLost", "/D /nulldevice ", "golden_g.txt"},
        GoldenCase{"kqvrc905.rcf", "gunship_win.digest", 1, "GunshipWon", "/D ", "golden_g.txt"},
        // The null graphics device draws nothing and plays the same game.
        GoldenCase{"kqvrc900.rcf", "sample_win.digest", 1, "WonOnTheNullDevice", "/D /nulldevice "},
        GoldenCase{nullptr, "sample_menus.digest", 2, "BackToTheMenus"},
        GoldenCase{nullptr, "sample_menus.digest", 2, "FromThePackOnly", ""}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

TEST(GoldenRunScript, ABadScriptEndsTheProgramWithItsReason) {
    testutil::ScratchDir dir(false);
    ASSERT_TRUE(testutil::writeFile(dir.file("bad.txt"), "screen Startup\nclick 10\n"));
    testutil::ProgramRun run = testutil::runProgram(dir.path(), "/script bad.txt");
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.output.find("script bad.txt: line 2: expected click X Y")) << run.output;
    run = testutil::runProgram(dir.path(), "/script absent.txt");
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.output.find("script absent.txt: cannot be read")) << run.output;
}

// "/jitter SEED": every wait and move shifted within its bounds, the same for a seed, another for
// another seed; the other steps untouched.
TEST(GoldenRunScript, JitterShiftsWaitsAndMovesWithinTheirBounds) {
    std::string text = "click 310 160\nkey 13\n";
    for (int i = 0; i < 200; ++i) text += "frames 100\nmove 1000 -1000 50\nframes 1\n";
    std::vector<RunScriptStep> plain, a, b;
    std::string error;
    ASSERT_TRUE(runscript_Parse(text.data(), text.size(), &plain, &error)) << error;
    a = b = plain;
    runscript_Jitter(&a, 7);
    runscript_Jitter(&b, 7);
    int32_t lowest = 1000, highest = 0, shortest = 1000, longest = 0, same = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].a, b[i].a);
        EXPECT_EQ(a[i].c, b[i].c);
        if (plain[i].op == RUNSCRIPT_FRAMES && plain[i].a == 100) {
            lowest = std::min(lowest, a[i].a);
            highest = std::max(highest, a[i].a);
        } else if (plain[i].op == RUNSCRIPT_FRAMES) {
            EXPECT_EQ(1, a[i].a) << "a wait of one pass stays at least one";
        } else if (plain[i].op == RUNSCRIPT_MOVE) {
            EXPECT_GE(a[i].a, 900);
            EXPECT_LE(a[i].a, 1100);
            EXPECT_EQ(a[i].a, -a[i].b) << "DX and DY by the same factor";
            shortest = std::min(shortest, a[i].c);
            longest = std::max(longest, a[i].c);
        } else {
            EXPECT_EQ(plain[i].a, a[i].a);
            EXPECT_EQ(plain[i].b, a[i].b);
        }
    }
    EXPECT_GE(lowest, 80);
    EXPECT_LE(highest, 120);
    EXPECT_LT(lowest, 85) << "the whole span is used";
    EXPECT_GT(highest, 115);
    EXPECT_GE(shortest, 40);
    EXPECT_LE(longest, 60);
    b = plain;
    runscript_Jitter(&b, 8);
    for (size_t i = 0; i < a.size(); ++i) same += a[i].a == b[i].a;
    EXPECT_LT(same, int32_t(a.size()) / 2) << "another seed, other counts";
    // A seed the program refuses ends it before it starts, with its reason.
    testutil::ScratchDir dir(false);
    const testutil::ProgramRun run = testutil::runProgram(dir.path(), "/jitter 12x /script absent.txt");
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.output.find("jitter: expected a seed of 0..4294967295, not \"12x\""))
        << run.output;
}

TEST(GoldenRunScript, ParsesEveryStepAndRefusesBadLines) {
    std::vector<RunScriptStep> steps;
    std::string error;
    const std::string good =
        "# comment\r\n\nscreen Startup\nclick 310 0x10\r\nkey 0x1B\nanswer\n"
        "state  Game Loop \nmissionover\nframes 100000\nquit\nshot  out/a.png \nreport\n"
        "await listed 20\nawait players 2 600\nawait joined 1\nawait over 0x3c\nawait time 3\nawait people 1 30\n"
        "await tall 8191 10\ndown 1\nup 0x11\nmove -8191 8191 10000\ntype  Hi, you!  \n";
    ASSERT_TRUE(runscript_Parse(good.data(), good.size(), &steps, &error)) << error;
    ASSERT_EQ(21u, steps.size());
    EXPECT_EQ(RUNSCRIPT_SCREEN, steps[0].op);
    EXPECT_EQ("Startup", steps[0].name);
    EXPECT_EQ(3, steps[0].line);
    EXPECT_EQ(RUNSCRIPT_CLICK, steps[1].op);
    EXPECT_EQ(310, steps[1].a);
    EXPECT_EQ(16, steps[1].b);
    EXPECT_EQ(27, steps[2].a);
    EXPECT_EQ(RUNSCRIPT_ANSWER, steps[3].op);
    EXPECT_EQ("Game Loop", steps[4].name);
    EXPECT_EQ(RUNSCRIPT_MISSION_OVER, steps[5].op);
    EXPECT_EQ(100000, steps[6].a);
    EXPECT_EQ(RUNSCRIPT_QUIT, steps[7].op);
    EXPECT_EQ(RUNSCRIPT_SHOT, steps[8].op);
    EXPECT_EQ("out/a.png", steps[8].name);
    EXPECT_EQ(RUNSCRIPT_REPORT, steps[9].op);
    const struct {
        const char* what;
        int32_t seconds, count;
    } awaits[] = {{"listed", 20, 0}, {"players", 600, 2}, {"joined", 1, 0},  {"over", 60, 0},
                  {"time", 3, 0},    {"people", 30, 1},   {"tall", 10, 8191}};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(RUNSCRIPT_AWAIT, steps[10 + i].op) << i;
        EXPECT_EQ(awaits[i].what, steps[10 + i].name) << i;
        EXPECT_EQ(awaits[i].seconds, steps[10 + i].a) << i;
        EXPECT_EQ(awaits[i].count, steps[10 + i].b) << i;
    }
    EXPECT_EQ(RUNSCRIPT_DOWN, steps[17].op);
    EXPECT_EQ(1, steps[17].a);
    EXPECT_EQ(RUNSCRIPT_UP, steps[18].op);
    EXPECT_EQ(0x11, steps[18].a);
    EXPECT_EQ(RUNSCRIPT_MOVE, steps[19].op);
    EXPECT_EQ(-8191, steps[19].a);
    EXPECT_EQ(8191, steps[19].b);
    EXPECT_EQ(10000, steps[19].c);
    EXPECT_EQ(RUNSCRIPT_TYPE, steps[20].op);
    EXPECT_EQ("Hi, you!", steps[20].name);

    const struct {
        std::string text;
        const char* error;
    } bad[] = {
        {"down", "line 1: expected down VK"},
        {"up 256", "line 1: expected up VK"},
        {"down 1 2", "line 1: expected down VK"},
        {"move 1 2", "line 1: expected move DX DY N"},
        {"move 1 2 0", "line 1: expected move DX DY N"},
        {"move 1 2 10001", "line 1: expected move DX DY N"},
        {"move -8192 0 1", "line 1: expected move DX DY N"},
        {"type", "line 1: expected type TEXT"},
        {"type \xe9t\xe9", "line 1: expected type TEXT"},
        {"type " + std::string(256, 't'), "line 1: expected type TEXT"},
        {"jump 1", "line 1: unknown step \"jump\""},
        {"\nclick 1", "line 2: expected click X Y"},
        {"click 1 2 3", "line 1: expected click X Y"},
        {"click -1 2", "line 1: expected click X Y"},
        {"click 8192 2", "line 1: expected click X Y"},
        {"key 256", "line 1: expected key VK"},
        {"key 0", "line 1: expected key VK"},
        {"key 9x", "line 1: expected key VK"},
        {"frames 0", "line 1: expected frames N"},
        {"frames 100001", "line 1: expected frames N"},
        {"frames 99999999999999999999", "line 1: expected frames N"},
        {"screen", "line 1: expected one screen name"},
        {"screen A B", "line 1: expected one screen name"},
        {"screen " + std::string(32, 'S'), "line 1: expected one screen name"},
        {"state", "line 1: expected a state name"},
        {"quit now", "line 1: quit takes no value"},
        {"answer 1", "line 1: answer takes no value"},
        {"missionover now", "line 1: missionover takes no value"},
        {"report all", "line 1: report takes no value"},
        {"shot", "line 1: expected one file name"},
        {"shot a.png b.png", "line 1: expected one file name"},
        {"shot " + std::string(256, 'f'), "line 1: expected one file name"},
        {std::string("scr\0en A", 8), "line 1: a zero byte"},
        {"await", "line 1: expected await listed|joined|over|pages|time SECONDS"},
        {"await pages 5 5", "line 1: expected await"},
        {"await scored 5", "line 1: expected await"},
        {"await scored 0 5", "line 1: expected await"},
        {"await joined", "line 1: expected await"},
        {"await joined 0", "line 1: expected await"},
        {"await joined 601", "line 1: expected await"},
        {"await joined 5 5", "line 1: expected await"},
        {"await started 5", "line 1: expected await"},
        {"await players 5", "line 1: expected await"},
        {"await players 0 5", "line 1: expected await"},
        {"await players 65 5", "line 1: expected await"},
        {"await tall 5", "line 1: expected await"},
        {"await tall 0 5", "line 1: expected await"},
        {"await tall 8192 5", "line 1: expected await"},
        {"await tall 40 0", "line 1: expected await"},
    };
    for (const auto& b : bad) {
        error.clear();
        EXPECT_FALSE(runscript_Parse(b.text.data(), b.text.size(), &steps, &error)) << b.text;
        EXPECT_EQ(0u, error.find(b.error)) << b.text << " -> " << error;
    }
    std::string many;
    for (int i = 0; i < 10001; ++i) many += "answer\n";
    EXPECT_FALSE(runscript_Parse(many.data(), many.size(), &steps, &error));
    EXPECT_EQ("line 10001: more than 10000 steps", error);
}

}  // namespace
