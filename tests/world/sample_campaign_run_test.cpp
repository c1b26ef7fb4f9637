// The sample data's missions run headless through "Game Loop" from the packs only, as the program
// without "/D" starts them (no loose file is read): each loads, plays 248 frames to the end of the
// run without leaving, and one seed gives one printout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sample_data.h"
#include "scratch.h"

namespace {

class SampleCampaignRun : public ::testing::Test {
protected:
    static testutil::ScratchDir* dir;

    static void SetUpTestSuite() {
        dir = new testutil::ScratchDir(false);
        ASSERT_TRUE(testutil::copySampleData(dir->path()));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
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
testutil::ScratchDir* SampleCampaignRun::dir = nullptr;

TEST_F(SampleCampaignRun, SampleMission) { expectSteadyRun("sample.bms", "0,1,1", true); }

TEST_F(SampleCampaignRun, GunshipMission) { expectSteadyRun("gunship.bms", "0,1,1", true); }

TEST_F(SampleCampaignRun, NightMission) { expectSteadyRun("sample_night.bms", "0,1,1", true); }

TEST_F(SampleCampaignRun, VillageInSinglePlay) { expectSteadyRun("mp_village.bms", "0,1,1", true); }

TEST_F(SampleCampaignRun, VillageOnADedicatedHost) { expectSteadyRun("mp_village.bms", "1,1,0", false); }

}  // namespace
