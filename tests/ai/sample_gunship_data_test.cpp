// The sample gunship mission's data through the headless tools: the gunship flies with the loadout
// its mission names on its stations, a transport run on foot collects the casualty beside the named marker
// and leaves with it after the pause, a helicopter run lands, carries the body aboard and flies off,
// and the arming point's menu draws its nine pictures and its labels over the view (on GL its pixels
// show; the null device counts the same calls).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sample_data.h"
#include "sample_suite.h"
#include "scratch.h"

namespace {

class SampleGunshipData : public testutil::SampleCopySuite {
protected:
    static inline std::string tools;

    static void SetUpTestSuite() {
        tools = testutil::buildDir() + "/tools/";
        SampleCopySuite::SetUpTestSuite();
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

// One printed line of a run: its state and carrier, and the places (whole units) of the helicopter,
// the two crew members and the subject, each with whether it stands aboard the helicopter.
struct TransportRunLine {
    int state = -1, carrier = -1, carriedBy = -1;
    int at[4][3] = {};  // helicopter, crew 12000, crew 12001, subject
    bool seen[4] = {}, aboard[4] = {};
};

std::vector<TransportRunLine> transportRunLines(const std::string& out) {
    std::vector<TransportRunLine> lines;
    for (size_t at = out.find("  run 0 state "); at != std::string::npos; at = out.find("  run 0 state ", at + 1)) {
        const std::string text = out.substr(at, out.find('\n', at) - at);
        TransportRunLine l;
        std::sscanf(text.c_str(), "  run 0 state %d carrier %d", &l.state, &l.carrier);
        const char* keys[4] = {"helicopter at ", "crew 12000 at ", "crew 12001 at ", "subject at "};
        for (int k = 0; k < 4; ++k) {
            const size_t p = text.find(keys[k]);
            if (p == std::string::npos) continue;
            const char* from = text.c_str() + p + std::strlen(keys[k]);
            l.seen[k] = std::sscanf(from, "%d,%d,%d", &l.at[k][0], &l.at[k][1], &l.at[k][2]) == 3;
            l.aboard[k] = std::strstr(from, " aboard") == std::strchr(from, ' ');
        }
        const size_t by = text.find(" carried by ");
        if (by != std::string::npos) l.carriedBy = std::atoi(text.c_str() + by + 12);
        lines.push_back(l);
    }
    return lines;
}

int transportGap(const int a[3], const int b[3]) { return std::max(std::abs(a[0] - b[0]), std::abs(a[1] - b[1])); }

// A whole helicopter run on the sample: the helicopter flies in with its crew standing aboard and
// sets down by the casualty's marker; the crew walk out to the body, the first of them carries it
// back aboard after the pause, the helicopter lifts with all three on its floor and flies the 600
// units out, and the run ends with its four objects gone. One seed, one printout. The crossing's
// anti-aircraft jeep, which would fire on the helicopter, is taken out at the start.
TEST_F(SampleGunshipData, HelicopterRunCarriesTheCasualtyAboardAndFliesAway) {
    const std::string order = "gunship.bms 3600 --kill 480@2 --kill 482@2 --event 39:2:480:1@8";
    std::string out, again;
    ASSERT_EQ(0, run("world_run", order, &out)) << out;
    ASSERT_EQ(0, run("world_run", order, &again));
    EXPECT_EQ(out, again);
    const std::vector<TransportRunLine> lines = transportRunLines(out);
    ASSERT_FALSE(lines.empty()) << out;
    // Each stage in turn, from the line where the one before it was seen.
    size_t i = 0;
    const auto find = [&](const char* stage, auto&& test) {
        while (i < lines.size() && !test(lines[i])) ++i;
        EXPECT_LT(i, lines.size()) << stage << "\n" << out;
        return i < lines.size();
    };
    // The landing lies on the plain, 20 over the map's zero; heights below are from that ground.
    constexpr int kGround = 20;
    const int marker[3] = {71, 76, kGround}, casualty[3] = {70, 76, kGround};
    // Coming in high with the crew aboard.
    ASSERT_TRUE(find("flies in", [](const TransportRunLine& l) {
        return l.state == 4 && l.at[0][2] > kGround + 60 && l.aboard[1] && l.aboard[2] && l.at[1][2] > kGround + 55;
    }));
    // Set down within reach of the marker, the crew off on foot.
    ASSERT_TRUE(find("set down", [&](const TransportRunLine& l) {
        return l.state == 0 && l.at[0][2] <= kGround + 2 && transportGap(l.at[0], marker) <= 15 && !l.aboard[1];
    }));
    // The first crew member at the body for the pause.
    ASSERT_TRUE(find("at the body", [&](const TransportRunLine& l) {
        return l.state == 1 && l.carrier == 1 && transportGap(l.at[1], casualty) <= 2;
    }));
    // Carried back: the body goes where its carrier goes.
    ASSERT_TRUE(find("carried", [](const TransportRunLine& l) {
        return l.state == 2 && l.carriedBy == 12000 && transportGap(l.at[3], l.at[1]) <= 2 &&
               transportGap(l.at[1], l.at[0]) > 3;
    }));
    // Lifting with all three on its floor.
    ASSERT_TRUE(find("lifts", [](const TransportRunLine& l) {
        return l.state == 7 && l.at[0][2] > kGround + 20 && l.aboard[1] && l.aboard[2] && l.aboard[3] &&
               l.at[3][2] > kGround + 18;
    }));
    // Flying out with them: far from the landing, all three still on it.
    ASSERT_TRUE(find("flies away", [](const TransportRunLine& l) {
        return l.state == 8 && l.at[0][0] > 400 && l.aboard[1] && l.aboard[2] && l.aboard[3] &&
               transportGap(l.at[3], l.at[0]) <= 4;
    }));
    // The run ends and its objects are gone.
    const size_t ended = out.find("  evac tick ", out.find("run 0 state 8"));
    ASSERT_NE(std::string::npos, ended);
    EXPECT_NE(std::string::npos, out.find(" runs 0\n", ended)) << out.substr(ended);
    const size_t end = out.rfind("\ntick 3600 people ");
    ASSERT_NE(std::string::npos, end);
    for (const char* gone : {" id 480 ", " id 12000 ", " id 12001 ", "  vehicle 11000 "})
        EXPECT_EQ(std::string::npos, out.find(gone, end)) << gone;
    EXPECT_NE(std::string::npos, out.find("  vehicle 11000 ")) << "the helicopter was listed while it flew";
}

TEST_F(SampleGunshipData, EventOrdersOtherThanTransportRunsAreRefused) {
    for (const char* order : {"40:1:480:1@8", "39:3:480:1@8", "39:1:480@8", "39:1:480:1@", "39:1:x:1@8"}) {
        std::string out;
        EXPECT_EQ(2, run("world_run", std::string("gunship.bms 10 --event ") + order, &out)) << order;
        EXPECT_NE(std::string::npos, out.find(std::string("world_run: --event ") + order + ": ")) << out;
    }
}

TEST_F(SampleGunshipData, ArmingPointMenuDrawsOverTheView) {
    // From the pilot's seat (its eye is checked below): the player's own gunship would fill much of a
    // chase view.
    const std::string shot = "gunship.bms 40 cockpit " + dir->file("farp.pcx") + " --pilot sample_air.pilot";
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
    // Its labels are the sample text bank's, not their keys: the seven options, the instruction
    // line and the accept label, on GL and on the null device alike.
    const char* labels[9] = {
        "Restore loadout", "Hydra rockets", "Stinger missiles", "Hellfire missiles",
        "External stores", "Preset A",      "Preset B",         "Up and down choose, left and right change, Enter sets",
        "Accept"};
    for (int k = 0; k < 9; ++k) {
        const std::string line = "  farp label " + std::to_string(k) + " " + labels[k] + "\n";
        EXPECT_NE(std::string::npos, menu.find(line)) << line << menu;
        EXPECT_NE(std::string::npos, null.find(line)) << line;
    }
    // The pilot's view sits at the cockpit model's eye point, half a unit ahead of the gunship's
    // centre and half a unit above it, not at the centre.
    double eye[3] = {}, at[3] = {};
    const size_t cockpit = plain.find("cockpit eye ");
    ASSERT_NE(std::string::npos, cockpit) << plain;
    ASSERT_EQ(6, std::sscanf(plain.c_str() + cockpit, "cockpit eye %lf %lf %lf gunship %lf %lf %lf", &eye[0], &eye[1],
                             &eye[2], &at[0], &at[1], &at[2]));
    EXPECT_NEAR(0.5, std::hypot(eye[0] - at[0], eye[1] - at[1]), 0.1) << plain;
    EXPECT_NEAR(0.5, eye[2] - at[2], 0.1) << plain;
    // The menu's opaque pictures light far more of the picture than the view alone.
    EXPECT_GT(numberAfter(menu, "objects", "lit "), numberAfter(plain, "objects", "lit ") + 2000);
    // The menu needs the gunship.
    std::string usage;
    EXPECT_EQ(2, run("world_shot", "gunship.bms 40 gunship " + dir->file("farp.pcx") + " --menu farp", &usage));
}

}  // namespace
