// The squad mission of the sample data: the player leads its team of three wingmen and the
// sample's own soldiers of that team, the team takes up following its leader and the wingmen
// follow; two runs with one seed agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "scratch.h"

TEST(SquadSample, TheWingmenFollowThePlayersTeamLeader) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_EQ(0, std::system((tools + "make_sample_data " + dir.path() + " > /dev/null").c_str()));
    std::string runs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string out = dir.file("squad" + std::to_string(i) + ".txt");
        ASSERT_EQ(0,
                  std::system(
                      (tools + "world_run " + dir.path() + " sample_squad.bms 200 --seed 4 --teams > " + out).c_str()));
        runs[i] = testutil::readText(out);
    }
    EXPECT_EQ(runs[0], runs[1]);
    const std::string& a = runs[0];
    EXPECT_NE(std::string::npos, a.find("team 1 task _AITeamTaskFollowLeader state -1 members 8"));
    // Each wingman's brain follows in team 1 by the end.
    const size_t last = a.rfind("tick 200");
    ASSERT_NE(std::string::npos, last);
    int following = 0;
    for (size_t at = a.find("task _AITaskFollow team 1", last); at != std::string::npos;
         at = a.find("task _AITaskFollow team 1", at + 1))
        ++following;
    EXPECT_GE(following, 3);
}
