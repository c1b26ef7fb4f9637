// The sample mission's AI vehicles headless: each gets its block, its parameters, mounts and guns;
// a hit posts message kind 1, delivered at the next pump; two runs with one seed agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sample_data.h"
#include "scratch.h"

TEST(AivehSample, VehiclesGetBlocksAndMessagesArriveOnTime) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    std::string runs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string out = dir.file("run" + std::to_string(i) + ".txt");
        ASSERT_EQ(
            0,
            std::system(
                (tools + "world_run " + dir.path() + " sample.bms 70 --seed 5 --vhit 60@66 --trace > " + out).c_str()));
        runs[i] = testutil::readText(out);
    }
    const std::string& a = runs[0];
    EXPECT_EQ(a, runs[1]);
    EXPECT_NE(std::string::npos, a.find("vehicle 60 smp_heli.aip state 7/7/7 alert 0/2 route 1:3:0"));
    EXPECT_NE(std::string::npos, a.find("rounds 400/8 ready 0x00000000 mounts 1/2/2 guns 0"));
    EXPECT_NE(std::string::npos, a.find("vehicle 61 smp_jeep.aip"));
    EXPECT_NE(std::string::npos, a.find("mounts 1/0/0 guns 1"));
    EXPECT_NE(std::string::npos, a.find("vehicles 3 queue 0 params 2 digest"));
    // Posted by the hit at tick 66 (pump 65 has run), delivered by the next tick's pump.
    EXPECT_NE(std::string::npos, a.find("aiveh post kind 1 code 9 block 1 delay 0.000 arg 16 pump 65"));
    EXPECT_NE(std::string::npos, a.find("aiveh deliver kind 1 code 9 block 1 delay -0.016 arg 16 pump 66"));
}
