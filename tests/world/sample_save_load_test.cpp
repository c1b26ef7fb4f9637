// The sample mission saved at a frame and loaded into a restarted mission: the load stands at the
// saved frame, and every used object comes back with the words the mission digest is made of
// (position, angles, motion, flags, hit points, countdowns, links, orders, the AI's person words
// and the animation's action). The navigation paths and one AI vehicle word are not carried by
// any section yet, so the digest parts of those modules are left out of the comparison.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "scratch.h"

namespace {

// The dump without its lines for the parts a save does not carry yet.
std::string sampleSaveCarried(const std::string& dump) {
    std::istringstream in(dump);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("door ", 0) != 0 && line.rfind("aiveh ", 0) != 0) out += line + "\n";
    return out;
}

TEST(SampleSaveLoad, TheLoadedGameStandsWhereItWasSaved) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_EQ(0, std::system((tools + "make_sample_data " + dir.path() + " > /dev/null").c_str()));
    const std::string run = "cd " + dir.path() + " && " + tools + "mission_run " + dir.path() + " sample.bms --seed 3 ";
    ASSERT_EQ(0, std::system((run + "--frames 200 --save 200 --dump > save.txt").c_str()));
    ASSERT_EQ(0, std::system((run + "--frames 201 --load run_save.bmx --dump > load.txt").c_str()));
    EXPECT_NE(std::string::npos, testutil::readText(dir.file("save.txt")).find("save frame 200 code 0 "));
    const std::string load = testutil::readText(dir.file("load.txt"));
    EXPECT_NE(std::string::npos, load.find("load run_save.bmx frame 200 loads 1 ")) << load;
    const std::string saved = sampleSaveCarried(testutil::readText(dir.file("dump_save.txt")));
    EXPECT_GT(saved.size(), 1000u);
    EXPECT_EQ(saved, sampleSaveCarried(testutil::readText(dir.file("dump_load.txt"))));
}

}  // namespace
