// The sample mission played headless with the carbine and the sidearm: the shots, the reload and
// the change of weapon start their sound sets from the game sound bank, and each frame's report
// names the sets its frame started. With the bank unreadable the mission still plays: it says so
// once, and the same shots start no sound. The weapon in hand plays its animations: at rest, the
// shot, lowering and raising, and the reload, whose frame runs on while the magazine changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "sample_data.h"
#include "scratch.h"

namespace {

// The "sound" notes of the frames from `first` to `last` ("drew F: sound SET SOUND PLAYS"), each
// as "F SET SOUND PLAYS".
std::vector<std::string> soundRunStarted(const std::string& run, long first, long last) {
    std::vector<std::string> sets;
    std::istringstream lines(run);
    std::string line;
    while (std::getline(lines, line)) {
        long frame = 0;
        char set[64] = {}, sound[64] = {};
        long plays = 0;
        if (std::sscanf(line.c_str(), "drew %ld: sound %63s %63s %ld", &frame, set, sound, &plays) != 4) continue;
        if (frame >= first && frame <= last)
            sets.push_back(std::to_string(frame) + " " + set + " " + sound + " " + std::to_string(plays));
    }
    return sets;
}

// The carbine fires once; the sidearm is taken (it takes a while to come up), fires and reloads.
std::string soundRunPlay(const testutil::ScratchDir& dir) {
    std::string reports = "79,81";
    for (long f = 91; f <= 140; ++f) reports += "," + std::to_string(f);
    reports += ",169,171,175,185,195,205";
    const std::string out = dir.file("run.txt");
    const std::string run = "cd " + dir.path() + " && " + testutil::buildDir() + "/tools/mission_run " + dir.path() +
                            " sample.bms --seed 3 --frames 210 --skipcine 210 --loadout WPN_CAR15AUTO,WPN_colt45" +
                            " --keys 1@5,Fire@80,2@90,Fire@170,Reload@174 --report " + reports + " > " + out + " 2>&1";
    EXPECT_EQ(0, std::system(run.c_str()));
    return testutil::readText(out);
}

TEST(SampleSoundRun, ShotsReloadAndChangeStartTheirSounds) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string text = soundRunPlay(dir);
    EXPECT_EQ(std::string::npos, text.find("Sound bank")) << text;
    using Sets = std::vector<std::string>;
    EXPECT_EQ(Sets{}, soundRunStarted(text, 79, 79)) << text;
    EXPECT_EQ(Sets{"81 SHOT_RIFLE SHOT_RIFLE 1"}, soundRunStarted(text, 81, 81)) << text;
    // The sidearm's raise clicks once, on the frame it starts coming up.
    int clicks = 0;
    for (const std::string& started : soundRunStarted(text, 91, 140))
        clicks += started.find(" WPN_SWITCH WPN_SWITCH 1") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, clicks) << text;
    EXPECT_EQ(Sets{}, soundRunStarted(text, 169, 169)) << text;
    EXPECT_EQ(Sets{"171 SHOT_PISTOL SHOT_PISTOL 1"}, soundRunStarted(text, 171, 171)) << text;
    EXPECT_EQ(Sets{"175 WPN_RELOAD WPN_RELOAD 1"}, soundRunStarted(text, 175, 175)) << text;
}

// The first-person weapon's animation of each frame: "SEQUENCE FRAME" ("" when none was noted).
std::string soundRunWeaponAnim(const std::string& run, long frame, const char* weapon) {
    std::istringstream lines(run);
    std::string line;
    while (std::getline(lines, line)) {
        long f = 0, at = 0;
        char name[64] = {}, sequence[64] = {};
        if (std::sscanf(line.c_str(), "drew %ld: weaponanim %63s %63s %ld", &f, name, sequence, &at) == 4 &&
            f == frame && std::string(name) == weapon)
            return std::string(sequence) + " " + std::to_string(at);
    }
    return "";
}

TEST(SampleSoundRun, TheWeaponInHandPlaysItsAnimations) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string text = soundRunPlay(dir);
    EXPECT_EQ("fpw_idle.bad 0", soundRunWeaponAnim(text, 79, "WPN_CAR15AUTO")) << text;
    EXPECT_EQ("fpw_fire.bad 0", soundRunWeaponAnim(text, 81, "WPN_CAR15AUTO")) << text;
    EXPECT_EQ("fpw_switchfrom.bad 0", soundRunWeaponAnim(text, 91, "WPN_CAR15AUTO")) << text;
    bool raised = false;
    for (long f = 91; f <= 140; ++f)
        raised = raised || soundRunWeaponAnim(text, f, "WPN_colt45") == "fpw_switchto.bad 0";
    EXPECT_TRUE(raised) << text;
    // The reload's sequence from its first frame on, a frame further every ten or so drawn frames.
    long last = -1;
    for (long f : {175, 185, 195, 205}) {
        const std::string anim = soundRunWeaponAnim(text, f, "WPN_colt45");
        ASSERT_EQ(0u, anim.rfind("fpw_reload.bad ", 0)) << f << ": " << anim;
        const long at = std::atol(anim.c_str() + 15);
        EXPECT_GT(at, last) << f;
        last = at;
    }
    EXPECT_GE(last, 5);
}

// A loose bank that is not a bank (loose files come before the pack's) leaves the mission silent.
TEST(SampleSoundRun, AnUnreadableBankLeavesTheMissionSilent) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    ASSERT_TRUE(testutil::writeFile(dir.file("kqvgame.lwf"), std::string("not a sound bank")));
    const std::string text = soundRunPlay(dir);
    EXPECT_NE(std::string::npos,
              text.find("Sound bank kqvgame.lwf is missing or unreadable: the mission plays without sound"))
        << text;
    // Every weapon still reads with its actions: the carbine fires (its fire motion), the sidearm
    // fires (a round off its clip) and reloads, and no sound starts.
    EXPECT_NE(std::string::npos, text.find("drew 81: weapon WPN_CAR15AUTO FPRIFLE.3DI 2")) << text;
    EXPECT_NE(std::string::npos, text.find("drew 171: hud ammo 4 11")) << text;
    EXPECT_NE(std::string::npos, text.find("drew 175: weapon WPN_colt45 FPPISTOL.3DI 4")) << text;
    EXPECT_EQ(std::vector<std::string>{}, soundRunStarted(text, 0, 210)) << text;
}

}  // namespace
