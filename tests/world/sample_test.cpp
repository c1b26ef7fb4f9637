// The sample data's definitions as itemdef_dump reads them: scrambled "items.def" in the pack,
// names from the game text bank, hit points from "hparmdta.csv", classes bound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "scratch.h"

TEST(SampleItems, DumpShowsNamedBoundDefinitions) {
    testutil::ScratchDir dir;
    const std::string builder = testutil::buildDir() + "/tools/make_sample_data " + dir.path();
    ASSERT_EQ(0, std::system(builder.c_str()));
    const std::string dump =
        testutil::buildDir() + "/tools/itemdef_dump " + dir.path() + " > " + dir.file("dump.txt");
    ASSERT_EQ(0, std::system(dump.c_str()));
    const std::string text = testutil::readText(dir.file("dump.txt"));
    EXPECT_NE(std::string::npos, text.find("definitions 20 "));
    EXPECT_NE(std::string::npos,
              text.find("index 1 id 10 category 3 attributes 0x00500000 hp 100 armor 2/2 score 10 name \"Soldier\" "
                        "object org1 think org1 visual org0 input null disk ORGANIC"));
    EXPECT_NE(std::string::npos,
              text.find("index 2 id 11 category 3 attributes 0x00000040 hp 100 armor 3/4 score 0 name \"Player\" "
                        "object plyr think org2 visual org0 input troop disk PLAYER"));
    EXPECT_NE(std::string::npos, text.find("hp 450 armor 6/6 score 50 name \"Jeep\" object cveh think cveh visual cveh input pilot"));
    EXPECT_NE(std::string::npos, text.find("attributes 0x00000180 hp 0 armor 0/0 score 0 name \"Hut\" object bldg think door visual door"));
}

// The sample mission with no display: the probe's three sections, and two runs of the world with one
// seed that agree, with the dropped flag fallen to the ground and the shooting target's door opening
// and closing again within the run.
TEST(SampleMission, ProbeAndRunHeadless) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_EQ(0, std::system((tools + "make_sample_data " + dir.path()).c_str()));
    ASSERT_EQ(0, std::system((tools + "world_probe " + dir.path() + " sample.bms > " + dir.file("probe.txt")).c_str()));
    const std::string probe = testutil::readText(dir.file("probe.txt"));
    EXPECT_NE(std::string::npos, probe.find("sight 9 objects"));
    EXPECT_NE(std::string::npos, probe.find("scans\n      1 side 1 target "));
    EXPECT_NE(std::string::npos, probe.find("redflag      z    6.000 floor    0.000 on 0"));
    EXPECT_NE(std::string::npos, probe.find("decoration ladder"));
    std::string runs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string out = dir.file("run" + std::to_string(i) + ".txt");
        ASSERT_EQ(0, std::system((tools + "world_run " + dir.path() + " sample.bms 124 --seed 7 > " + out).c_str()));
        runs[i] = testutil::readText(out);
    }
    const std::string& a = runs[0];
    EXPECT_EQ(a, runs[1]);
    EXPECT_NE(std::string::npos, a.find("loose 262 z 0.000 resting"));
    const size_t mid = a.find("tick 62 ");
    ASSERT_NE(std::string::npos, mid);
    EXPECT_NE(std::string::npos, a.find("doors 2/0/0/1", mid));  // closing after a full opening
    EXPECT_NE(std::string::npos, a.find("doors 3/0/0/0", a.find("tick 124 ")));
}

// Breaking the sample objects as mission actions do: the barrel breaks where it stands, the truck
// falls and comes to rest, the boat sinks to the bottom, debris flies and settles, and the two
// squibs fire one after the other; two runs with one seed print the same.
TEST(SampleMission, KilledObjectsWreckInOrder) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_EQ(0, std::system((tools + "make_sample_data " + dir.path()).c_str()));
    std::string runs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string out = dir.file("kill" + std::to_string(i) + ".txt");
        ASSERT_EQ(0, std::system((tools + "world_run " + dir.path() +
                                  " sample.bms 400 --seed 7 --kill 30@2 --kill 31@3 --kill 32@4 --kill 34@5 > " + out)
                                     .c_str()));
        runs[i] = testutil::readText(out);
    }
    const std::string& a = runs[0];
    EXPECT_EQ(a, runs[1]);
    const size_t barrel = a.find("kill 30 fuelbarrel unit 4 resting");
    const size_t truck = a.find("kill 31 truck unit 1 ");
    const size_t boat = a.find("kill 32 boat unit 5 ");
    const size_t squib = a.find("kill 34 squib unit 0 triggered");
    ASSERT_NE(std::string::npos, squib);
    EXPECT_LT(barrel, truck);
    EXPECT_LT(truck, boat);
    EXPECT_LT(boat, squib);
    // Their classes break them at their next decisions: the truck falls, the boat sinks.
    EXPECT_LT(a.find("31:falling", truck), a.find("32:sinking", boat));
    EXPECT_NE(std::string::npos, a.find("pieces 6 ", barrel));  // parts 1-4 of the barrel, two of the truck so far
    const size_t first = a.find("squib 34 shots 1");
    const size_t second = a.find("squib 35 shots 2");
    ASSERT_NE(std::string::npos, first);
    EXPECT_LT(first, second);
    EXPECT_EQ(std::string::npos, a.find("squib 34", second));
    const size_t last = a.find("step 400 ");
    ASSERT_NE(std::string::npos, last);
    EXPECT_NE(std::string::npos, a.find("31:resting", last));
    EXPECT_NE(std::string::npos, a.find("32:resting", last));
    EXPECT_NE(std::string::npos, a.find("pieces 0 ", last));
}
