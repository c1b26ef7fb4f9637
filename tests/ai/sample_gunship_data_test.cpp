// The sample gunship mission's data through the headless tools: the gunship flies with the loadout
// its mission names on its stations, a transport run on foot collects the casualty beside the named marker
// and leaves with it after the pause, and the arming point's menu draws its nine pictures over the
// view (on GL its pixels show; the null device counts the same calls).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sample_data.h"
#include "scratch.h"

namespace {

class SampleGunshipData : public ::testing::Test {
protected:
    static testutil::ScratchDir* dir;
    static std::string tools;

    static void SetUpTestSuite() {
        dir = new testutil::ScratchDir(false);
        tools = testutil::buildDir() + "/tools/";
        ASSERT_TRUE(testutil::copySampleData(dir->path()));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    // Runs a tool in the folder; its exit status, the printout in `out`.
    static int run(const std::string& tool, const std::string& args, std::string* out) {
        const std::string file = dir->file("out.txt");
        const std::string command = "cd " + dir->path() + " && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                                    tools + tool + " " + dir->path() + " " + args + " > " + file + " 2>&1";
        const int status = std::system(command.c_str());
        *out = testutil::readText(file);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The number after `key` in the line that starts with `line`.
    static int numberAfter(const std::string& text, const std::string& line, const std::string& key) {
        const size_t at = text.find(line);
        if (at == std::string::npos) return -1;
        const size_t k = text.find(key, at);
        return k == std::string::npos ? -1 : std::atoi(text.c_str() + k + key.size());
    }
};
testutil::ScratchDir* SampleGunshipData::dir = nullptr;
std::string SampleGunshipData::tools;

TEST_F(SampleGunshipData, GunshipFliesWithTheLoadoutItsMissionNames) {
    // "gunship.bms" names "gunship.ldo"; "sample_air.bms" names none and flies the default loadout.
    const struct {
        const char* mission;
        const char* stations;
    } cases[] = {{"gunship.bms", "  stations 43 43 15 15 21 21 43 43 43 43 21 21 15 15 cannon 500 flares 200 "},
                 {"sample_air.bms", "  stations 43 43 43 43 43 43 15 15 21 21 15 15 21 21 cannon 500 flares 200 "}};
    for (const auto& c : cases) {
        std::string out;
        ASSERT_EQ(0, run("world_run", std::string(c.mission) + " 62 --pilot sample_air.pilot", &out)) << out;
        EXPECT_NE(std::string::npos, out.find(c.stations)) << c.mission << out;
    }
}

TEST_F(SampleGunshipData, FootRunTakesTheCasualtyAwayAfterThePause) {
    std::string first, second;
    ASSERT_EQ(0, run("world_run", "gunship.bms 372 --event 39:1:480:1@8", &first)) << first;
    ASSERT_EQ(0, run("world_run", "gunship.bms 372 --event 39:1:480:1@8", &second));
    EXPECT_EQ(first, second);
    EXPECT_NE(std::string::npos, first.find("  evac start kind 1 subject 480 run 1: started"));
    // The crew start a unit from the casualty: at once beside it, carrier 1, waiting out the pause.
    EXPECT_NE(std::string::npos, first.find("  run 0 state 1 carrier 1 subject + crew ++ helicopter - "));
    // After the 310-tick pause the run ends and its three people are gone.
    EXPECT_NE(std::string::npos, first.find("  evac tick 372 runs 0"));
    const size_t midway = first.find("tick 62 "), end = first.find("tick 372 ");
    ASSERT_NE(std::string::npos, midway);
    ASSERT_NE(std::string::npos, end);
    for (const char* person : {" id 480 ", " id 12000 ", " id 12001 "}) {
        EXPECT_NE(std::string::npos, first.find(person, midway)) << person;
        EXPECT_EQ(std::string::npos, first.find(person, end)) << person;
    }
}

TEST_F(SampleGunshipData, HelicopterRunFliesInWithItsOwnParameters) {
    std::string out;
    ASSERT_EQ(0, run("world_run", "gunship.bms 62 --event 39:2:480:1@8", &out)) << out;
    EXPECT_NE(std::string::npos, out.find("  evac start kind 2 subject 480 run 1: started"));
    // The helicopter comes in from far out with its crew aboard; its AI took the run's parameter file.
    EXPECT_NE(std::string::npos, out.find("  run 0 state 4 carrier 0 subject + crew ++ helicopter + ")) << out;
    EXPECT_NE(std::string::npos, out.find("  vehicle 11000 H_VhelmN.aip ")) << out;
}

// The transport helicopter flies the 600 units in along its route, slows, and sets down by the
// casualty's marker; its crew then set off on foot for the casualty (the walk order of the run).
TEST_F(SampleGunshipData, HelicopterRunSetsDownByTheCasualty) {
    std::string out;
    ASSERT_EQ(0, run("world_run", "gunship.bms 1500 --event 39:2:480:1@8", &out)) << out;
    const size_t landed = out.find("  run 0 state 0 carrier 0 subject + crew ++ helicopter + ");
    ASSERT_NE(std::string::npos, landed) << out;
    int x = 0, y = 0, z = -1;
    ASSERT_EQ(3, std::sscanf(out.c_str() + out.find("helicopter at ", landed), "helicopter at %d,%d,%d", &x, &y, &z));
    EXPECT_LE(std::abs(x - 71), 15) << out;  // the marker stands at 71, 76
    EXPECT_LE(std::abs(y - 76), 15) << out;
    EXPECT_EQ(0, z) << out;
    const size_t end = out.rfind("\ntick 1500 people ");
    ASSERT_NE(std::string::npos, end);
    EXPECT_NE(std::string::npos, out.find(" id 12000 action 44 ", end)) << out.substr(end);  // walking
}

TEST_F(SampleGunshipData, EventOrdersOtherThanTransportRunsAreRefused) {
    for (const char* order : {"40:1:480:1@8", "39:3:480:1@8", "39:1:480@8", "39:1:480:1@", "39:1:x:1@8"}) {
        std::string out;
        EXPECT_EQ(2, run("world_run", std::string("gunship.bms 10 --event ") + order, &out)) << order;
        EXPECT_NE(std::string::npos, out.find(std::string("world_run: --event ") + order + ": ")) << out;
    }
}

TEST_F(SampleGunshipData, ArmingPointMenuDrawsOverTheView) {
    const std::string shot = "gunship.bms 40 gunship " + dir->file("farp.pcx") + " --pilot sample_air.pilot";
    std::string plain, menu, null;
    ASSERT_EQ(0, run("world_shot", shot, &plain)) << plain;
    ASSERT_EQ(0, run("world_shot", shot + " --menu farp", &menu)) << menu;
    ASSERT_EQ(0, run("world_shot", shot + " --menu farp --null", &null)) << null;
    // Every piece of "farppos.def" loads from the pack; the layout has no line the reader skips.
    EXPECT_NE(std::string::npos, menu.find("farp menu open, pictures 9, drawn "));
    EXPECT_NE(std::string::npos, menu.find(" skipped lines 0"));
    const int drawn = numberAfter(menu, "farp menu", "drawn ");
    EXPECT_GT(drawn, 9);
    EXPECT_EQ(drawn, numberAfter(null, "farp menu", "drawn "));
    // The menu's opaque pictures light far more of the picture than the view alone.
    EXPECT_GT(numberAfter(menu, "objects", "lit "), numberAfter(plain, "objects", "lit ") + 2000);
    // The menu needs the gunship.
    std::string usage;
    EXPECT_EQ(2, run("world_shot", "gunship.bms 40 gunship " + dir->file("farp.pcx") + " --menu farp", &usage));
}

}  // namespace
