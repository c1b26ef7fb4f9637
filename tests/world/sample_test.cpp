// The sample data's definitions as itemdef_dump reads them: scrambled "items.def" in the pack,
// names from the game text bank, hit points from "hparmdta.csv", classes bound.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sample_data.h"
#include "scratch.h"

TEST(SampleItems, DumpShowsNamedBoundDefinitions) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string dump = testutil::buildDir() + "/tools/itemdef_dump " + dir.path() + " > " + dir.file("dump.txt");
    ASSERT_EQ(0, std::system(dump.c_str()));
    const std::string text = testutil::readText(dir.file("dump.txt"));
    EXPECT_NE(std::string::npos, text.find("definitions 71 "));
    EXPECT_NE(std::string::npos,
              text.find("index 1 id 10 category 3 attributes 0x00500000 hp 100 armor 2/2 score 10 name \"Soldier\" "
                        "object org1 think org1 visual org0 input null disk ORGANIC"));
    EXPECT_NE(std::string::npos,
              text.find("index 2 id 11 category 3 attributes 0x00000040 hp 100 armor 3/4 score 0 name \"Player\" "
                        "object plyr think org2 visual org0 input troop disk PLAYER"));
    EXPECT_NE(std::string::npos,
              text.find("hp 450 armor 6/6 score 50 name \"Jeep\" object cveh think cveh visual cveh input pilot"));
    EXPECT_NE(
        std::string::npos,
        text.find("attributes 0x00000180 hp 0 armor 0/0 score 0 name \"Hut\" object bldg think door visual door"));
    EXPECT_NE(std::string::npos, text.find("name \"gunship\" object tvrk think tvrk visual tvrk input pilot"));
    EXPECT_NE(std::string::npos, text.find("visual trcr")) << "the rifles' tracer";
}

// The air mission flown from the sample controls file: one printout for two runs; the gunship stays
// on the ground until its rotor is at full speed and the collective comes up, climbs, flies and turns,
// and ends landed. A networked run traces the host's 41-byte motion states and the client copy.
TEST(SampleAir, PilotFliesTheSameFlightTwiceAndLands) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    auto run = [&](const std::string& extra, const std::string& out) {
        const std::string command = "cd " + dir.path() + " && " + tools + "world_run " + dir.path() +
                                    " sample_air.bms 4200 --pilot sample_air.pilot" + extra + " > " + dir.file(out);
        EXPECT_EQ(0, std::system(command.c_str()));
        return testutil::readText(dir.file(out));
    };
    const std::string first = run("", "air1.txt"), second = run("", "air2.txt");
    EXPECT_EQ(first, second);
    std::vector<std::string> lines;
    for (size_t at = first.find("  gunship tick "); at != std::string::npos; at = first.find("  gunship tick ", at + 1))
        lines.push_back(first.substr(at, first.find('\n', at) - at));
    ASSERT_GT(lines.size(), 60u);
    // Lifted off once 2 units over where it stood at the first report.
    int32_t liftOff = -1, standing = 0;
    ASSERT_EQ(1, std::sscanf(lines[0].c_str(), "  gunship tick %*d pos %*d %*d %d", &standing)) << lines[0];
    for (const std::string& l : lines) {
        int tick = 0, x = 0, y = 0, z = 0;
        unsigned rotor = 0;
        ASSERT_EQ(4, std::sscanf(l.c_str(), "  gunship tick %d pos %d %d %d", &tick, &x, &y, &z)) << l;
        const size_t r = l.find(" rotor ");
        ASSERT_NE(std::string::npos, r);
        std::sscanf(l.c_str() + r, " rotor 0x%X", &rotor);
        if (liftOff < 0 && z > standing + 0x20000) {
            liftOff = tick;
            EXPECT_EQ(0x11C71C60u, rotor) << l;
        }
    }
    EXPECT_GT(liftOff, 992);
    unsigned flags = 0;
    std::sscanf(lines.back().c_str() + lines.back().find(" flags "), " flags 0x%X", &flags);
    EXPECT_TRUE(flags & 0x10000) << lines.back();
    const std::string networked = run(" --networked", "air3.txt");
    EXPECT_NE(std::string::npos, networked.find("  copy gap "));
    EXPECT_NE(std::string::npos, networked.find("  motion 41 "));
    // The picture tool frames the flying gunship from outside and from its cockpit (null device).
    for (const char* camera : {"gunship", "cockpit"}) {
        const std::string shot = "cd " + dir.path() + " && " + tools + "world_shot " + dir.path() +
                                 " sample_air.bms 1600 " + camera + " " + dir.file("air.pcx") +
                                 " --null --pilot sample_air.pilot > " + dir.file("shot.txt");
        EXPECT_EQ(0, std::system(shot.c_str())) << camera;
        EXPECT_NE(std::string::npos, testutil::readText(dir.file("shot.txt")).find("objects ")) << camera;
    }
}

// The sample mission with no display: the probe's three sections, and two runs of the world with one
// seed that agree, with the loose flag resting on the ground and the shooting target's door opening
// and closing again within the run.
TEST(SampleMission, ProbeAndRunHeadless) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    ASSERT_EQ(0, std::system((tools + "world_probe " + dir.path() + " sample.bms > " + dir.file("probe.txt")).c_str()));
    const std::string probe = testutil::readText(dir.file("probe.txt"));
    EXPECT_NE(std::string::npos, probe.find("sight 43 objects"));
    EXPECT_NE(std::string::npos, probe.find("scans\n      1 side 1 target "));
    EXPECT_NE(std::string::npos, probe.find("looseflag    z   20.000 floor   20.000 on 0"));  // on the ground
    EXPECT_NE(std::string::npos, probe.find("decoration ladder"));
    std::string runs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string out = dir.file("run" + std::to_string(i) + ".txt");
        ASSERT_EQ(0, std::system((tools + "world_run " + dir.path() + " sample.bms 124 --seed 7 > " + out).c_str()));
        runs[i] = testutil::readText(out);
    }
    const std::string& a = runs[0];
    EXPECT_EQ(a, runs[1]);
    EXPECT_NE(std::string::npos, a.find("loose 262 z 20.000 resting"));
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
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    std::string runs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string out = dir.file("kill" + std::to_string(i) + ".txt");
        ASSERT_EQ(0, std::system((tools + "world_run " + dir.path() +
                                  " sample.bms 400 --seed 7 --kill 50@2 --kill 51@3 --kill 52@4 --kill 54@5 > " + out)
                                     .c_str()));
        runs[i] = testutil::readText(out);
    }
    const std::string& a = runs[0];
    EXPECT_EQ(a, runs[1]);
    const size_t barrel = a.find("kill 50 fuelbarrel unit 4 resting");
    const size_t truck = a.find("kill 51 truck unit 1 ");
    const size_t boat = a.find("kill 52 boat unit 5 ");
    const size_t squib = a.find("kill 54 squib unit 0 triggered");
    ASSERT_NE(std::string::npos, squib);
    EXPECT_LT(barrel, truck);
    EXPECT_LT(truck, boat);
    EXPECT_LT(boat, squib);
    // Their classes break them at their next decisions: the truck falls, the boat sinks.
    EXPECT_LT(a.find("51:falling", truck), a.find("52:sinking", boat));
    EXPECT_NE(std::string::npos, a.find("pieces 6 ", barrel));  // parts 1-4 of the barrel, two of the truck so far
    const size_t first = a.find("squib 54 shots 1");
    const size_t second = a.find("squib 55 shots 2");
    ASSERT_NE(std::string::npos, first);
    EXPECT_LT(first, second);
    EXPECT_EQ(std::string::npos, a.find("squib 54", second));
    const size_t last = a.find("step 400 ");
    ASSERT_NE(std::string::npos, last);
    EXPECT_NE(std::string::npos, a.find("51:resting", last));
    EXPECT_NE(std::string::npos, a.find("52:resting", last));
    EXPECT_NE(std::string::npos, a.find("pieces 0 ", last));
}

// Routes over the sample's graph on its terrain: along the patrol line over the jump link (6 -> 7,
// attribute 1), up the ladder (23 -> 24, attribute 8), and into the hut by node 15 until that link
// is marked as one where someone got stuck, then by node 16.
TEST(SampleMission, SoldiersRouteOverJumpsLaddersAndAroundDanger) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string out = dir.file("routes.txt");
    ASSERT_EQ(0, std::system((testutil::buildDir() + "/tools/world_run " + dir.path() +
                              " sample.bms 10 --route 1:8@2 --route 1:24@3 --route 1:17@4 --danger 14:15@5"
                              " --route 1:17@6 > " +
                              out)
                                 .c_str()));
    const std::string a = testutil::readText(out);
    EXPECT_NE(std::string::npos, a.find("route 1 start 0 goal 8 result 1: 1(0) 2(0) 3(0) 4(0) 5(0) 6(0) 7(1) 8(0)\n"))
        << a;
    EXPECT_NE(std::string::npos, a.find("route 1 start 0 goal 24 result 1: ")) << a;
    EXPECT_NE(std::string::npos, a.find(" 23(0) 24(8)\n")) << a;
    const size_t before = a.find("route 1 start 0 goal 17 result 1: ");
    const size_t danger = a.find("danger 14 -> 15: 26214400\n");
    ASSERT_NE(std::string::npos, before) << a;
    ASSERT_NE(std::string::npos, danger) << a;
    EXPECT_LT(before, danger);
    EXPECT_NE(std::string::npos, a.substr(before, danger - before).find(" 14(0) 15(0) 17(0)\n")) << a;
    EXPECT_NE(std::string::npos, a.find(" 14(0) 16(0) 17(0)\n", danger)) << a;
}

// The sample mission's soldiers on a networked host, with every fired round landing at once: the
// patrol and the enemy walk their crossing paths, meet and fight; the enemy dies, respawns twice
// and its third death is final; two runs with one seed agree.
TEST(SampleMission, SoldiersWalkFightAndRespawn) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    std::string runs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string out = dir.file("ai" + std::to_string(i) + ".txt");
        ASSERT_EQ(0, std::system((tools + "world_run " + dir.path() +
                                  " sample.bms 4960 --seed 3 --networked --hits 30 > " + out)
                                     .c_str()));
        runs[i] = testutil::readText(out);
    }
    const std::string& a = runs[0];
    EXPECT_EQ(a, runs[1]);
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = a.find(what); at != std::string::npos; at = a.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_GT(count("person 1 id 1 action 44 move 3"), 0u);               // the patrol walks its path
    EXPECT_GT(count("id 94 action 17"), 0u);                              // the enemy attacks
    EXPECT_GT(count("out 3 object 2 values 18 1 80 12"), 0u);             // its target changes are broadcast
    EXPECT_EQ(3u, count("out 1 object 2 "));                              // three deaths of the enemy
    EXPECT_EQ(2u, count("out 4 object 2 "));                              // two respawns
    EXPECT_EQ(std::string::npos, a.find("id 94", a.find("tick 4960 ")));  // then gone for good
}
