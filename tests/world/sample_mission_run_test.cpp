// The sample mission run headless through "Game Loop": the intro cinematic, the start events, the
// delayed kill of the target group, its "group dead" event winning for team 1 and the victory ending
// that follows; one seed, one digest, another seed another.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sample_data.h"
#include "scratch.h"

TEST(SampleMissionRun, EndsWithTeamOneWinningAndOneDigestPerSeed) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    std::string runs[3];
    for (int i = 0; i < 3; ++i) {
        const std::string out = dir.file("mission" + std::to_string(i) + ".txt");
        const std::string run = "cd " + dir.path() + " && " + tools + "mission_run " + dir.path() +
                                " sample.bms --seed " + (i < 2 ? "3" : "2") + " --frames 1200 > " + out;
        ASSERT_EQ(0, std::system(run.c_str()));
        runs[i] = testutil::readText(out);
    }
    EXPECT_EQ(runs[0], runs[1]);
    const std::string& a = runs[0];
    EXPECT_NE(std::string::npos, a.find("frame 62 fired 3 win 00000000"));  // start event, area, repeat
    EXPECT_NE(std::string::npos, a.find(" V 0 1 1 1 "));
    // The start reported the loaded mission with the program's version word, after the key wait
    // that the mission's own loading picture asks for was answered.
    EXPECT_NE(std::string::npos, a.find("mission loaded sample.bms ")) << a.substr(0, 400);
    EXPECT_NE(std::string::npos, a.find(" version 01050005"));
    // The victory ending runs (its picture part holds the game far longer than this run).
    EXPECT_NE(std::string::npos, a.find("exit 0 winner 1 next none digest "));
    EXPECT_NE(std::string::npos, a.find(" mode 1 phase 5/0 "));
    // Another seed: the same story, but what the mission drew from its generators differs.
    auto digest = [](const std::string& run) { return run.substr(run.rfind(" digest ")); };
    EXPECT_NE(std::string::npos, runs[2].find("exit 0 winner 1 next none digest "));
    EXPECT_NE(digest(runs[0]), digest(runs[2]));
}
