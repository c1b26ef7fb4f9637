// The sample data's missions run headless through "Game Loop" from the packs only, as the program
// without "/D" starts them (no loose file is read): each loads, plays 248 frames to the end of the
// run without leaving, and one seed gives one printout.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sample_data.h"
#include "sample_suite.h"
#include "scratch.h"

namespace {

class SampleCampaignRun : public testutil::SampleCopySuite {
protected:
    // Two runs of one seed agree; the run ends at its last frame still playing. `flags`: networked,
    // host, local player; a local player reports the loaded mission.
    static void expectSteadyRun(const std::string& mission, const std::string& flags, bool reportsLoad) {
        std::string runs[2];
        for (int i = 0; i < 2; ++i) {
            const std::string out = dir->file(mission + std::to_string(i) + ".txt");
            const std::string run = "cd " + dir->path() + " && " + testutil::buildDir() + "/tools/mission_run " +
                                    dir->path() + " " + mission + " --pack --seed 3 --frames 248 --flags " + flags +
                                    " > " + out;
            ASSERT_EQ(0, std::system(run.c_str()));
            runs[i] = testutil::readText(out);
        }
        EXPECT_EQ(runs[0], runs[1]);
        EXPECT_EQ(reportsLoad, runs[0].find("mission loaded " + mission + " ") != std::string::npos) << runs[0];
        EXPECT_NE(std::string::npos, runs[0].find("end frame 248 exit 0 ")) << runs[0];
    }
};

TEST_F(SampleCampaignRun, SampleMission) { expectSteadyRun("sample.bms", "0,1,1", true); }

TEST_F(SampleCampaignRun, GunshipMission) { expectSteadyRun("gunship.bms", "0,1,1", true); }

// The gunship campaign's player is the gunship itself: from the same mission start as the program,
// held pilot commands lift it off its start (the climb starts the rotor), and the cyclic carries it
// away over the ground.
TEST_F(SampleCampaignRun, GunshipMissionIsFlownByThePlayer) {
    const std::string out = dir->file("pilot.txt");
    const std::string run = "cd " + dir->path() + " && " + testutil::buildDir() + "/tools/mission_run " + dir->path() +
                            " gunship.bms --pack --seed 3 --frames 330 --keys C258@1-300,C259:0:-8000@230-260 > " + out;
    ASSERT_EQ(0, std::system(run.c_str()));
    const std::string text = testutil::readText(out);
    int place[2][3] = {};
    for (int k = 0; k < 2; ++k) {
        const std::string key = k == 0 ? "pilot frame 10 gunship pos " : "pilot frame 330 gunship pos ";
        const size_t at = text.find(key);
        ASSERT_NE(std::string::npos, at) << text;
        ASSERT_EQ(3, std::sscanf(text.c_str() + at + key.size(), "%d %d %d", &place[k][0], &place[k][1], &place[k][2]));
    }
    EXPECT_EQ(20, place[0][0]);                // where the mission places it
    EXPECT_GT(place[1][2], place[0][2] + 15);  // it climbed
    EXPECT_GT(std::abs(place[1][0] - place[0][0]) + std::abs(place[1][1] - place[0][1]), 5);  // and moved
    EXPECT_NE(std::string::npos, text.find("end frame 330 exit 0 ")) << text;
}

TEST_F(SampleCampaignRun, NightMission) { expectSteadyRun("sample_night.bms", "0,1,1", true); }

TEST_F(SampleCampaignRun, VillageInSinglePlay) { expectSteadyRun("mp_village.bms", "0,1,1", true); }

TEST_F(SampleCampaignRun, VillageOnADedicatedHost) { expectSteadyRun("mp_village.bms", "1,1,0", false); }

}  // namespace
