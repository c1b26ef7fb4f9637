// The campaign's village missions run headless from the packs, as the program without "/D" starts
// them: the 2 km map with its hills, lake and water level, the four houses with both floors'
// interiors registered, both teams and the vehicles with their AI; the day mission is not won by
// waiting, and with the player killed it goes to the defeat ending; one seed gives one run, another seed another
// digest; the houses' doors swing open on a touch; the night variant starts on the same map under
// its own sky; the guard house's door, facing the player's way, opens as he walks into it and his
// fire clears the house, which meets its objective.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rec_writer.h"
#include "sample_data.h"
#include "sample_suite.h"
#include "sample_village.h"
#include "scratch.h"

namespace {

class VillageMissionRun : public testutil::SampleCopySuite {
protected:
    static std::string run(const std::string& mission, int seed, int frames, const std::string& more = "") {
        static int runs = 0;
        const std::string out = dir->file("village_run" + std::to_string(runs++) + ".txt");
        const std::string command = "cd " + dir->path() + " && " + testutil::buildDir() + "/tools/mission_run " +
                                    dir->path() + " " + mission + " --pack --census --seed " + std::to_string(seed) +
                                    " --frames " + std::to_string(frames) + " " + more + " > " + out;
        EXPECT_EQ(0, std::system(command.c_str())) << command;
        return testutil::readText(out);
    }
    static std::string line(const std::string& text, const std::string& start) {
        const size_t at = text.find(start);
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    }
    static std::string digest(const std::string& text) {
        const size_t at = text.rfind(" digest ");
        return at == std::string::npos ? std::string() : text.substr(at, 17);
    }
};

// What the day mission stands on and holds, and how it ends.
TEST_F(VillageMissionRun, DayMissionOnTheVillageMapIsNotWonByWaiting) {
    const std::string a = run(fixtures::kVillageMissionFile, 3, 1200);
    EXPECT_NE(std::string::npos, a.find("mission loaded village.bms ")) << a.substr(0, 300);
    // 2048 units a side round the origin; a lake bed and a pit under the water at 10 units, the plain
    // at 20, hills above 100; the water covers a small part of the map.
    const std::string map = line(a, "census map ");
    double lo = 0, hi = 0, water = 0, wet = 0;
    ASSERT_EQ(4, std::sscanf(map.c_str(), "census map x -1024..1024 y -1024..1024 ground %lf..%lf water %lf wet %lf",
                             &lo, &hi, &water, &wet))
        << map;
    EXPECT_LT(lo, water);
    EXPECT_DOUBLE_EQ(10.0, water);
    EXPECT_GT(hi, 100.0);
    EXPECT_GT(wet, 0.5);
    EXPECT_LT(wet, 5.0);
    // Each house has its model from the start: it registered its two floors and a point on its
    // ground floor is indoors.
    for (int house = 0; house < fixtures::kVillageHouses; ++house)
        EXPECT_NE(std::string::npos,
                  a.find("census building " + std::to_string(fixtures::kVillageHouseMission + house) +
                         " vhouse parts 2 model 1 indoor 1"))
            << house;
    // The placed objects whose definitions name a model have it, and the world pass's visibility
    // lists take buildings and other objects round the player, at the start and at the end. At the
    // start, those whose definitions have a wreck model hold it (and the final husk), ready to show
    // and break into when they are destroyed (a wreck then swaps its models, so only the start counts).
    const size_t start = a.find("census objects ");
    for (const size_t at : {start, a.rfind("census objects ")}) {
        ASSERT_NE(std::string::npos, at);
        const std::string objects = a.substr(at, a.find('\n', at) - at);
        int placed = 0, modelled = 0, buildings = 0, others = 0, wrecks = -1, wreckable = -1;
        ASSERT_EQ(6,
                  std::sscanf(objects.c_str(),
                              "census objects placed %d modelled %d seen buildings %d others %d wreck models %d of %d",
                              &placed, &modelled, &buildings, &others, &wrecks, &wreckable))
            << objects;
        EXPECT_GE(modelled, placed * 3 / 4) << objects;
        EXPECT_GT(buildings, 0) << objects;
        EXPECT_GT(others, 0) << objects;
        if (at != start) continue;
        EXPECT_GT(wreckable, 0) << objects;
        EXPECT_EQ(wreckable, wrecks) << objects;
    }
    // Both teams and the four AI vehicles (helicopter, jeep, gun truck, boat) at the start.
    const std::string people = line(a, "census people ");
    int side1 = 0, side2 = 0, vehicles = 0;
    ASSERT_EQ(3, std::sscanf(people.c_str(), "census people side0 %*d side1 %d side2 %d vehicles %d", &side1, &side2,
                             &vehicles))
        << people;
    EXPECT_GE(side1, 12);
    EXPECT_GE(side2, 12);
    EXPECT_EQ(4, vehicles);
    // The start cinematic and the events run; no objective is met by waiting, so no ending runs.
    EXPECT_NE(std::string::npos, a.find("exit 0 winner -1 next none digest "))
        << a.substr(a.size() > 400 ? a.size() - 400 : 0);
    int statusLines = 0, unmet = 0;
    for (size_t at = a.find(" fired "); at != std::string::npos; at = a.find(" fired ", at + 1)) {
        ++statusLines;
        unmet += a.compare(a.find(" win ", at), 14, " win 00000000 ") == 0;
    }
    EXPECT_GT(statusLines, 0);
    EXPECT_EQ(statusLines, unmet) << "an objective was met";
    EXPECT_NE(std::string::npos, a.find(" mode 0 phase 0/0 "));
}

TEST_F(VillageMissionRun, OneDigestPerSeedAndTheDefeatEnding) {
    struct Case {
        int seed;
        std::string more;
        const char* ending;
    };
    const Case cases[] = {
        {3, "", "winner -1"}, {3, "", "winner -1"}, {2, "", "winner -1"}, {3, "--defeat", "winner 2"}};
    std::string runs[4];
    for (int i = 0; i < 4; ++i) {
        runs[i] = run(fixtures::kVillageMissionFile, cases[i].seed, 900, cases[i].more);
        EXPECT_NE(std::string::npos, runs[i].find(std::string("exit 0 ") + cases[i].ending)) << i;
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_FALSE(digest(runs[0]).empty());
    EXPECT_NE(digest(runs[0]), digest(runs[2]));
    EXPECT_NE(digest(runs[0]), digest(runs[3]));
}

// The houses' doors: each starts closed; the player put where a closed leaf stands is pushed off it
// into the house and its touch swings the door open, three eighths of a turn inwards; the open
// leaf stands clear of the doorway, so the player stands there without pushing it or closing it;
// a soldier of the AI opens another house's door the same way and is never pushed by it.
TEST_F(VillageMissionRun, HouseDoorsSwingOpenOnATouchAndLetPeoplePass) {
    const std::string a = run(fixtures::kVillageMissionFile, 3, 480,
                              "--door 300@400 --door 302@400:" + std::to_string(fixtures::kVillageEnemyMission + 1));
    for (int house = 0; house < fixtures::kVillageHouses; ++house) {
        const std::string id = std::to_string(fixtures::kVillageHouseMission + house);
        EXPECT_EQ("census door " + id + " state 0 open 0% leaf 0 opened 0", line(a, "census door " + id + " ")) << a;
    }
    const auto place = [&](const std::string& start, double* x, double* y) {
        const std::string l = line(a, start);
        const size_t at = l.find(" leaf -135 ");
        EXPECT_NE(std::string::npos, at) << start << "\n" << a;
        return at != std::string::npos && std::sscanf(l.c_str() + at, " leaf -135 %*s %lf %lf", x, y) == 2;
    };
    double x = 0, y = 0;
    // The player against the closed leaf: pushed off it, and the door starts to open.
    const std::string first = line(a, "door 300 frame 401 ");
    ASSERT_EQ(2, std::sscanf(first.c_str(), "door 300 frame 401 state 1 open 0%% leaf 0 player %lf %lf", &x, &y)) << a;
    EXPECT_GT(x, -3.3);
    // Open: the player back in the doorway stays there and the door stays open.
    ASSERT_TRUE(place("door 300 frame 472 state 2 open 100% ", &x, &y));
    EXPECT_NEAR(-3.85, x, 0.25);
    EXPECT_NEAR(0.0, y, 0.25);
    // The soldier opened its door and stood where the leaf was throughout.
    ASSERT_TRUE(place("door 302 frame 472 state 2 open 100% ", &x, &y));
    EXPECT_NEAR(-3.85, x, 0.01);
    EXPECT_NEAR(0.0, y, 0.01);
    // At the end each door opened once, the two others never.
    const size_t end = a.rfind("census door 300 ");
    ASSERT_NE(std::string::npos, end);
    const std::string last = a.substr(end);
    EXPECT_EQ("census door 300 state 2 open 100% leaf -135 opened 1", line(last, "census door 300 "));
    EXPECT_EQ("census door 301 state 0 open 0% leaf 0 opened 0", line(last, "census door 301 "));
    EXPECT_EQ("census door 302 state 2 open 100% leaf -135 opened 1", line(last, "census door 302 "));
    EXPECT_EQ("census door 303 state 0 open 0% leaf 0 opened 0", line(last, "census door 303 "));
}

// The guard house by the player's start: walking south onto its north wall and along it into the
// doorway opens the door; the player sees both guards in their side's uniform, and his bursts through the
// doorway from a step back take them down and meet the third objective (bit 3), while standing and waiting meets nothing and leaves the
// door shut.
TEST_F(VillageMissionRun, TheGuardHouseIsClearedByThePlayer) {
    constexpr uint32_t kForward = 152, kBack = 151, kStrafeLeft = 156, kTurn = 167, kFire = 149, kReload = 210;
    fixtures::Recording r;
    r.missionFile = fixtures::kVillageMissionFile;
    const auto walk = [&r](int32_t from, int32_t to) {
        for (int32_t t = from; t <= to; ++t) r.commands.push_back({kForward, t, 0, 12 * (t - from + 1)});
    };
    // Once the opening has played, south onto the house's north wall, then along it east with the left strafe held too into the
    // doorway, where the leaf's free end opens the door.
    r.commands.push_back({kTurn, 320, 49152});
    walk(325, 460);
    for (int32_t t = 375; t <= 460; ++t) r.commands.push_back({kStrafeLeft, t, 0, 12 * (t - 374)});
    // A step back out of the doorway, then bursts through it at the two guards at the back of the
    // room, the aim swept twelve degrees either way two degrees every eight ticks, a fresh magazine
    // after every two.
    for (int32_t t = 462; t < 474; ++t) r.commands.push_back({kBack, t, 0, 12 * (t - 461)});
    int32_t aim = 0, way = -1;  // the sweep, in steps of two degrees
    for (int32_t burst = 0; burst < 8; ++burst) {
        const int32_t from = 480 + burst * 60 + (burst / 2) * 40;
        for (int32_t t = from; t < from + 40; ++t) {
            r.commands.push_back({kFire, t, 0, 12 * (t - from + 1)});
            if (t % 8 != 0) continue;
            if (std::abs(aim + way) > 6) way = -way;
            aim += way;
            r.commands.push_back({kTurn, t, 364 * way});
        }
        if (burst % 2 == 1) r.commands.push_back({kReload, from + 40, 0, 3});
    }
    std::stable_sort(r.commands.begin(), r.commands.end(),
                     [](const fixtures::RecCommand& x, const fixtures::RecCommand& y) { return x.tick < y.tick; });
    ASSERT_TRUE(fixtures::writeRecording(dir->file("kqvrc950.rcf"), r));
    const std::string id = std::to_string(fixtures::kVillageHouseMission + fixtures::kVillageGuardHouse);
    for (const bool played : {true, false}) {
        const std::string a =
            run(fixtures::kVillageMissionFile, 3, 1140, played ? "--play kqvrc950.rcf --report 476" : "");
        if (played) {
            // Facing the guards, the player sees both near, each in the other side's soldier
            // definition and its sand uniform (his own men behind him may show at the edge).
            int32_t people = 0;
            for (size_t at = a.find("drew 476: person soldier2 sold02.3DI 0 "); at != std::string::npos;
                 at = a.find("drew 476: person soldier2 sold02.3DI 0 ", at + 1))
                if (std::atoi(a.c_str() + at + 39) >= 40) ++people;
            EXPECT_EQ(fixtures::kVillageGuardMen, people) << a;
        }
        const size_t end = a.rfind("census door " + id + " ");
        ASSERT_NE(std::string::npos, end) << a;
        EXPECT_EQ(played ? "census door " + id + " state 2 open 100% leaf -135 opened 1"
                         : "census door " + id + " state 0 open 0% leaf 0 opened 0",
                  line(a.substr(end), "census door " + id + " "))
            << played;
        // The last objectives' status of the run: the house's objective met by the played run alone.
        const size_t fired = a.rfind(" fired ");
        const std::string status =
            fired == std::string::npos ? std::string() : line(a.substr(a.rfind('\n', fired) + 1), "frame ");
        EXPECT_EQ(played, status.find(" win 00000008 ") != std::string::npos) << status;
    }
}

TEST_F(VillageMissionRun, NightVariantStartsOnTheSameMap) {
    const std::string day = run(fixtures::kVillageMissionFile, 3, 60);
    const std::string night = run(fixtures::kVillageNightMissionFile, 3, 60);
    EXPECT_NE(std::string::npos, night.find("mission loaded village_n.bms ")) << night.substr(0, 300);
    EXPECT_FALSE(line(day, "census map ").empty());
    EXPECT_EQ(line(day, "census map "), line(night, "census map "));
    EXPECT_EQ(line(day, "census people "), line(night, "census people "));
    // Its own environment: night (4) and a shorter fog distance than the day's (2).
    EXPECT_EQ("census sky time of day 2 fog 700", line(day, "census sky "));
    EXPECT_EQ("census sky time of day 4 fog 220", line(night, "census sky "));
}

}  // namespace
