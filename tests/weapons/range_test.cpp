// The sample range without a display: a burst from the sample rifle hits the target person,
// shotgun pellets spread, a grenade round's blast is applied, one seed gives one trace, and a placed
// claymore keeps its round's age as its countdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "sample_data.h"
#include "scratch.h"

namespace {

// Builds the sample data in a scratch folder and runs world_run on it for the ticks with the
// arguments; what it printed.
std::string runSample(testutil::ScratchDir& dir, const std::string& ticksAndArgs) {
    const std::string tools = testutil::buildDir() + "/tools/";
    EXPECT_TRUE(testutil::copySampleData(dir.path()));
    const std::string out = dir.file("run.txt");
    EXPECT_EQ(0, std::system((tools + "world_run " + dir.path() + " sample.bms " + ticksAndArgs + " > " + out).c_str()))
        << ticksAndArgs;
    return testutil::readText(out);
}

}  // namespace

TEST(SampleRange, FireTracesAgreeAndHit) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const struct {
        const char* fire;
        int ticks;
        const char* expect;
    } cases[] = {
        // The burst's third round, level from the shooter's eye into the target's head; person 30 is
        // an AI, so its rounds do the rifle's AI damage to a person (15), three times over the head.
        {"30:WPN_RIFLE_B@2", 8, "hit round 3 class 3 object 7 material 19 damage 45"},
        {"30:WPN_SHOTGUN@2", 3, "  round 8 pos"},  // eight pellets in flight
        {"30:WPN_MARKSMAN_GL@2", 60, "blast kind 4"},
    };
    for (const auto& c : cases) {
        // The burst runs twice: one seed, one trace.
        const bool twice = &c == &cases[0];
        std::string runs[2];
        for (int i = 0; i < (twice ? 2 : 1); ++i) {
            const std::string out = dir.file("fire" + std::to_string(i) + ".txt");
            const std::string cmd = tools + "world_run " + dir.path() + " sample.bms " + std::to_string(c.ticks) +
                                    " --seed 3 --fire " + c.fire + " --trace > " + out;
            ASSERT_EQ(0, std::system(cmd.c_str())) << c.fire;
            runs[i] = testutil::readText(out);
        }
        if (twice) {
            EXPECT_EQ(runs[0], runs[1]);
        }
        EXPECT_NE(std::string::npos, runs[0].find(c.expect)) << c.fire;
    }
    // Bad orders: a clear message and a failure, never a run.
    for (const char* bad : {"999:WPN_NONE@2", "x:WPN_RIFLE_B@0"}) {
        const std::string cmd = tools + "world_run " + dir.path() + " sample.bms 5 --fire " + bad + " > /dev/null 2>&1";
        EXPECT_NE(0, std::system(cmd.c_str())) << bad;
    }
}

// The sample health powerup: refused at full health, taken at 90 of 100 (giving 115), back 620
// ticks after the countdown starts; a bad order fails.
TEST(SampleRange, PowerupIsRefusedTakenAndBack) {
    testutil::ScratchDir dir;
    const std::string text = runSample(dir, "625 --touch 30:22@2:100 --touch 30:22@3:90");
    const std::string tools = testutil::buildDir() + "/tools/";
    for (const char* expect :
         {"touch 22 by 30 hp 100 -> 100 of 100\n  powerup 22 present tick 2",
          "touch 22 by 30 hp 90 -> 115 of 100\n  powerup 22 taken, back in 620 tick 3", "powerup 22 present tick 624"})
        EXPECT_NE(std::string::npos, text.find(expect)) << expect << "\n" << text.substr(0, 400);
    EXPECT_NE(
        0, std::system((tools + "world_run " + dir.path() + " sample.bms 5 --touch 30:31@2 > /dev/null 2>&1").c_str()));
}

// The sample seeker flies along its crew's heading; a flare sent up on its path by the flare source
// ahead draws it: it steers for the flare's place with no target.
TEST(SampleRange, AFlareOnItsPathDecoysTheSeeker) {
    testutil::ScratchDir dir;
    const std::string text = runSample(dir, "40 --launch 260:AMMO_FLARE@5 --launch 182:AMMO_SEEKER@10 --trace");
    const size_t decoyed = text.find("missile flags 0x4 phase 0 target 0 aim 40.00 140.00");
    ASSERT_NE(std::string::npos, decoyed) << text.substr(0, 2000);
    EXPECT_EQ(std::string::npos, text.find("aim 0.00 0.00 0.00", decoyed));  // it keeps the flare's place
}

// The sample claymore launched by its layer falls, comes to rest and is placed: the placed item's
// countdown starts at the remaining age the round had when it came to rest (the age the round showed
// on its last tick in flight; the think runs before the ageing), not at the 1 the round is left with.
TEST(SampleRange, APlacedClaymoreCountsDownFromItsRoundsAgeAtRest) {
    testutil::ScratchDir dir;
    const std::string text = runSample(dir, "90 --launch 181:claymore@5 --trace");
    std::vector<int> ages;
    int countdown = -999;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t age = line.find(" age "), count = line.find(" countdown ");
        if (line.rfind("  round ", 0) == 0 && age != std::string::npos)
            ages.push_back(std::atoi(line.c_str() + age + 5));
        if (line.rfind("  charge ", 0) == 0 && count != std::string::npos) {
            countdown = std::atoi(line.c_str() + count + 11);
            break;
        }
    }
    ASSERT_GE(ages.size(), 2u) << text.substr(0, 2000);
    // The round's line of the tick it came to rest shows what it is left with; the one before, its
    // age in flight.
    EXPECT_GT(ages[ages.size() - 2], 10);
    EXPECT_EQ(ages[ages.size() - 2], countdown);
}
