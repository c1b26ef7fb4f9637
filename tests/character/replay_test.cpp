// The sample recording through world_run: one trace on every run, the soldier's state word from
// its commands, and a recording of the replay that replays to the same digest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "sample_data.h"
#include "scratch.h"

namespace {

std::string run(const testutil::ScratchDir& dir, const std::string& args, const std::string& out) {
    const std::string tools = testutil::buildDir() + "/tools/";
    const std::string line = tools + "world_run " + dir.path() + " sample.bms 60 " + args + " > " + dir.file(out);
    if (std::system(line.c_str()) != 0) return "";
    return testutil::readText(dir.file(out));
}

// The last report line ("tick 60 ... digest ...").
std::string lastReport(const std::string& trace) {
    const size_t at = trace.rfind("tick 60 people");
    return at == std::string::npos ? "" : trace.substr(at, trace.find('\n', at) - at);
}

}  // namespace

TEST(SampleRecording, ReplaysToOneTraceAndRecordsWhatRan) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string play = "--play " + dir.file("kqvrc000.rcf");
    const std::string a = run(dir, play, "a.txt"), b = run(dir, play, "b.txt");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    for (const char* line : {"tick 1 command 152 0 12 0\n", "tick 5 intent 0x2 person_flags 0x80000\n",
                             "tick 25 intent 0x8 person_flags 0x80002\n", "tick 32 command 170 0 3 0\n",
                             "tick 33 intent 0x0 person_flags 0x40\n", "tick 41 intent 0x0 person_flags 0x0\n",
                             "tick 45 intent 0x1000 person_flags 0x10000\n", "tick 50 command 202 0 3 0\n"})
        EXPECT_NE(std::string::npos, a.find(line)) << line;

    const std::string recorded = run(dir, play + " --record", "c.txt");
    EXPECT_NE(std::string::npos, recorded.find("recording kqvrc001.rcf\n"));
    // The 60 ticks run record the sample recording's commands up to tick 60: its beginning.
    const auto original = testutil::readFile(dir.file("kqvrc000.rcf")),
               copy = testutil::readFile(dir.file("kqvrc001.rcf"));
    ASSERT_LT(copy.size(), original.size());
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), original.begin()));
    const std::string replayed = run(dir, "--play " + dir.file("kqvrc001.rcf"), "d.txt");
    EXPECT_FALSE(lastReport(a).empty());
    EXPECT_EQ(lastReport(a), lastReport(replayed));
}

namespace {

// The sample player under the sample recording, with the water raised at tick 300 to two units over
// the plain the player stands on (the ground at 20): it runs, jumps
// off through a hurting patch into the heal box and heals, runs onto the ladder and climbs it,
// steps off, crawls prone, stands and swims; two runs print the same, and a recording of the run
// replays to its digest.
TEST(SampleRecording, SamplePlayerRunsJumpsHealsClimbsCrawlsAndSwims) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const auto runLong = [&](const std::string& args, const std::string& out) {
        const std::string line =
            tools + "world_run " + dir.path() + " sample.bms 372 --water 22@300 " + args + " > " + dir.file(out);
        return std::system(line.c_str()) == 0 ? testutil::readText(dir.file(out)) : std::string();
    };
    const std::string play = "--play " + dir.file("kqvrc000.rcf");
    const std::string a = runLong(play, "p1.txt"), b = runLong(play, "p2.txt");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    const auto playerAt = [&](int tick) {
        const size_t at = a.find("tick " + std::to_string(tick) + " people");
        const size_t line = at == std::string::npos ? at : a.find("  player at ", at);
        return line == std::string::npos ? std::string() : a.substr(line, a.find('\n', line) - line);
    };
    // Position, action, stance, hit points, flags, the HUD's speed, stance and health, the ladder.
    EXPECT_NE(std::string::npos, playerAt(62).find("action 114 stance 0 hp 94 flags 0x2001"));  // jumping, hurt
    EXPECT_NE(std::string::npos, playerAt(62).find("health 61603"));
    EXPECT_NE(std::string::npos, playerAt(62).find(" ladder 0"));
    EXPECT_NE(std::string::npos, playerAt(124).find("action 36 stance 0 hp 100 "));  // running, healed
    // Climbing up the ladder (looking up), held at its grip above the ground.
    EXPECT_NE(std::string::npos,
              playerAt(186).find("player at 51.707 50.500 20.829 action 31 stance 0 hp 100 flags 0x400001"));
    EXPECT_NE(std::string::npos, playerAt(186).find(" ladder 1"));
    EXPECT_NE(std::string::npos, playerAt(248).find("20.000 action 60 stance 2 "));  // stepped off, crawling
    EXPECT_NE(std::string::npos, playerAt(248).find("hud speed 0 stance 2 "));
    EXPECT_NE(std::string::npos, playerAt(248).find(" ladder 0"));
    EXPECT_NE(std::string::npos, playerAt(372).find("action 71 stance 0 hp 100 flags 0x820001"));  // swimming

    const std::string recorded = runLong(play + " --record", "p3.txt");
    ASSERT_NE(std::string::npos, recorded.find("recording kqvrc001.rcf\n"));
    const std::string replayed = runLong("--play " + dir.file("kqvrc001.rcf"), "p4.txt");
    const auto last = [](const std::string& t) {
        const size_t at = t.rfind("tick 372 people");
        return at == std::string::npos ? std::string() : t.substr(at, t.find('\n', at) - at);
    };
    EXPECT_FALSE(last(a).empty());
    EXPECT_EQ(last(a), last(replayed));
}

}  // namespace

// A recording started with no recording to play names the mission it records, so the game's
// playback can start it: the header's mission field holds the mission, and playing it back runs.
TEST(SampleRecording, FreshRecordingNamesItsMission) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string recorded = run(dir, "--record", "r.txt");
    ASSERT_NE(std::string::npos, recorded.find("recording kqvrc001.rcf\n"));
    const auto bytes = testutil::readFile(dir.file("kqvrc001.rcf"));
    ASSERT_GE(bytes.size(), 60u);
    const std::string field(bytes.begin() + 24, bytes.begin() + 60);
    EXPECT_EQ("sample.bms", field.substr(0, field.find('\0')));
    const std::string replayed = run(dir, "--play " + dir.file("kqvrc001.rcf"), "p.txt");
    EXPECT_FALSE(lastReport(replayed).empty());
}
