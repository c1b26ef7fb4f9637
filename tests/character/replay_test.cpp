// The sample recording through world_run: one trace on every run, the soldier's state word from
// its commands, and a recording of the replay that replays to the same digest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
    ASSERT_EQ(0, std::system((testutil::buildDir() + "/tools/make_sample_data " + dir.path()).c_str()));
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
    EXPECT_EQ(testutil::readFile(dir.file("kqvrc000.rcf")), testutil::readFile(dir.file("kqvrc001.rcf")));
    const std::string replayed = run(dir, "--play " + dir.file("kqvrc001.rcf"), "d.txt");
    EXPECT_FALSE(lastReport(a).empty());
    EXPECT_EQ(lastReport(a), lastReport(replayed));
}
