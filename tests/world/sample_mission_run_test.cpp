// The sample missions run headless through "Game Loop": the intro cinematic, the start events with
// the objectives shown, and what a player who does nothing meets: no objective is met and the
// mission is never won, while the enemy finds him in the open, fires and wounds him; the sample
// mission is then lost and its defeat ending runs. One seed, one digest, another seed another.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "sample_data.h"
#include "scratch.h"

namespace {

struct SampleRunLine {
    int frame = 0;
    std::string text;
};

// Runs mission_run on the mission with --fight and returns its lines; each "fight" line is given
// the frame of the status line before it.
std::vector<SampleRunLine> sampleRunFight(const testutil::ScratchDir& dir, const std::string& mission,
                                          const std::string& more, const std::string& out) {
    const std::string run = "cd " + dir.path() + " && " + testutil::buildDir() + "/tools/mission_run " + dir.path() +
                            " " + mission + " " + more + " --fight > " + dir.file(out);
    EXPECT_EQ(0, std::system(run.c_str())) << run;
    const std::string text = testutil::readText(dir.file(out));
    std::vector<SampleRunLine> lines;
    int frame = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind("frame ", 0) == 0) frame = std::atoi(line.c_str() + 6);
        lines.push_back({frame, line});
        at = end + 1;
    }
    return lines;
}

TEST(SampleMissionRun, WaitingWinsNothingAndTheEnemyKillsThePlayerOneDigestPerSeed) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    std::string runs[3];
    int unmet = 0, statusLines = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string seed = i < 2 ? "3" : "2";
        for (const SampleRunLine& l :
             sampleRunFight(dir, "sample.bms", "--seed " + seed + " --frames 3000", "run" + std::to_string(i))) {
            runs[i] += l.text + "\n";
            if (i != 0 || l.text.rfind("frame ", 0) != 0) continue;
            ++statusLines;
            unmet += l.text.find(" win 00000000 ") != std::string::npos;
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
    const std::string& a = runs[0];
    // The start event, the objectives' start event, the area and the repeat; the two objectives
    // and the one "must not" are shown from the start.
    EXPECT_NE(std::string::npos, a.find("frame 62 fired 4 win 00000000 lose 00000000 directives 00000006 00000002"));
    EXPECT_NE(std::string::npos, a.find(" V 0 1 1 1 "));
    EXPECT_NE(std::string::npos, a.find("mission loaded sample.bms ")) << a.substr(0, 400);
    EXPECT_NE(std::string::npos, a.find(" version 01050005"));
    // 3000 frames of waiting meet no objective and win nothing; the squad kills the player and the
    // defeat ending runs.
    EXPECT_EQ(3000 / 62, statusLines);
    EXPECT_EQ(statusLines, unmet) << "an objective was met";
    EXPECT_NE(std::string::npos, a.find("fight player hp -"));
    EXPECT_NE(std::string::npos, a.find("end frame 3000 exit 0 winner 2 next none digest "));
    EXPECT_NE(std::string::npos, a.find(" mode 2 phase 0/2 "));
    auto digest = [](const std::string& run) { return run.substr(run.rfind(" digest ")); };
    EXPECT_NE(std::string::npos, runs[2].find("winner 2 next none digest "));
    EXPECT_NE(digest(runs[0]), digest(runs[2]));
}

struct SampleFightCase {
    const char* mission;
    const char* switches;
    int byFrame;                    // the player has been aimed at and wounded by this frame
    const char* aimedBy = " aim ";  // a person ("aim") or an AI vehicle ("hunt") targets the player
    int fullHp = 100;               // the player's hit points before any wound
    int quietUntil = 450;           // nobody takes the player for a target before this frame
};

class SampleEnemyFires : public ::testing::TestWithParam<SampleFightCase> {};

TEST_P(SampleEnemyFires, OnAPlayerStandingInTheOpenWithinTheStatedTime) {
    const SampleFightCase& c = GetParam();
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::vector<SampleRunLine> lines =
        sampleRunFight(dir, c.mission, std::string(c.switches) + " --frames " + std::to_string(c.byFrame), "run");
    int aimed = -1, wounded = -1;
    for (const SampleRunLine& l : lines) {
        if (l.text.rfind("fight player hp ", 0) != 0) continue;
        if (aimed < 0 && l.text.find(c.aimedBy) != std::string::npos) aimed = l.frame;
        if (wounded < 0 && std::atoi(l.text.c_str() + 16) < c.fullHp) wounded = l.frame;
    }
    ASSERT_GE(aimed, 0) << c.mission << ": no enemy took the player for a target";
    ASSERT_GE(wounded, 0) << c.mission << ": the player took no damage";
    // Nobody fires during an intro: the enemy comes after the start.
    EXPECT_GT(aimed, c.quietUntil) << c.mission;
    EXPECT_LE(aimed, wounded) << c.mission;
}

// The soldier missions' people take the player for a target after their intros; in the gunship
// mission, which has none, the anti-aircraft jeep on the crossing's west edge (mission id 482), a
// ground vehicle whose sensors put aircraft first, hunts the player's gunship standing at its start
// from the first frames and its gun wounds it within a few seconds.
INSTANTIATE_TEST_SUITE_P(
    Sample, SampleEnemyFires,
    ::testing::Values(SampleFightCase{"sample.bms", "", 1600},
                      SampleFightCase{"sample_night.bms", "--pack", 2700},  // by night the squad fires from 12 m
                      SampleFightCase{"village.bms", "--pack", 2500}, SampleFightCase{"sample_squad.bms", "", 1600},
                      SampleFightCase{"gunship.bms", "--pack", 400, " hunt 482@", 1000, 0}),
    [](const ::testing::TestParamInfo<SampleFightCase>& info) {
        std::string name = info.param.mission;
        return name.substr(0, name.find('.'));
    });

}  // namespace

// mission_run --play feeds a recording's commands at their ticks as the program's playback does:
// the golden won recording wins the sample mission headless, its bursts sweeping the player's aim a
// few degrees either side of east (the fight lines show his yaw), while an absent recording plays
// nothing and the mission stays lost.
TEST(SampleMissionRun, ARecordingPlaysHeadless) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    struct Case {
        const char* recording;
        const char* end;
    };
    const Case cases[] = {{"kqvrc900.rcf", "end frame 2400 exit 0 winner 1 "},
                          {"kqvrc999.rcf", "end frame 2400 exit 0 winner 2 "}};
    for (const Case& c : cases) {
        std::string text;
        std::vector<int> yaws;
        for (const SampleRunLine& l :
             sampleRunFight(dir, "sample.bms", std::string("--seed 3 --frames 2400 --play ") + c.recording, "play")) {
            text += l.text + "\n";
            const size_t at = l.text.find(" yaw ");
            if (l.text.rfind("fight player hp ", 0) == 0 && at != std::string::npos)
                yaws.push_back(std::atoi(l.text.c_str() + at + 5));
        }
        EXPECT_NE(std::string::npos, text.find(c.end)) << c.recording << "\n"
                                                       << text.substr(text.size() > 400 ? text.size() - 400 : 0);
        ASSERT_FALSE(yaws.empty()) << c.recording;
        // The player starts facing east, toward the crossing; the won run's sweeps leave him within
        // a few degrees of it, and the run without a recording never turns him.
        const bool played = c.recording[7] == '0';
        if (played) EXPECT_TRUE(yaws.back() < 2048 || yaws.back() > 63488) << yaws.back();
        else EXPECT_EQ(0, yaws.back());
    }
}

// Squad Sweep's four wingmen stand beside the player, who faces east toward the crossing, and hold
// their places while he stands: some ten seconds in, before the enemy comes, each is level with him
// (not behind him), at least 2.5 units from him and from each other (not bunched), and within the
// team's follow reach of him.
TEST(SampleMissionRun, SquadSweepsWingmenStandBesideThePlayerNotBunchedBehindHim) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    std::string last;
    for (const SampleRunLine& l :
         sampleRunFight(dir, "sample_squad.bms", "--seed 3 --frames 900 --watch 250,251,252,253", "squad"))
        if (l.text.rfind("fight player hp ", 0) == 0) last = l.text;
    ASSERT_FALSE(last.empty());
    int px = 0, py = 0;
    ASSERT_EQ(2, std::sscanf(last.c_str() + last.find(" at ") + 4, "%d %d", &px, &py)) << last;
    std::vector<std::pair<int, int>> mates;
    for (size_t at = last.find(" watch "); at != std::string::npos; at = last.find(" watch ", at + 1)) {
        int id = 0, x = 0, y = 0;
        ASSERT_EQ(3, std::sscanf(last.c_str() + at + 7, "%d@%d,%d", &id, &x, &y)) << last;
        mates.push_back({x, y});
    }
    ASSERT_EQ(4u, mates.size()) << last;
    const auto apart = [](int ax, int ay, int bx, int by) { return std::hypot(double(ax - bx), double(ay - by)); };
    for (size_t i = 0; i < mates.size(); ++i) {
        const auto [x, y] = mates[i];
        EXPECT_LE(std::abs(x - px), 2) << "behind or ahead of the player: " << last;
        EXPECT_GE(apart(x, y, px, py), 2.5) << last;
        EXPECT_LE(apart(x, y, px, py), 13.0) << last;
        for (size_t j = i + 1; j < mates.size(); ++j)
            EXPECT_GE(apart(x, y, mates[j].first, mates[j].second), 2.5) << last;
    }
}
