// The sample gunship mission played headless through "Game Loop" (mission_run) as its pilot plays it:
// the pilot's commands fire the gunship's weapons from the sample's loadout, the rounds leave and
// strike, and each weapon spends from its own counter; the default keys fly it, and it lands on its
// arming pad.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sample_data.h"
#include "sample_suite.h"
#include "scratch.h"

namespace {

// One "pilot frame" line of mission_run.
struct GunshipPilotLine {
    int frame = 0, x = 0, y = 0, z = 0, farpMenu = 0, hp = 0, stations = 0, rounds = 0, struck = 0, foe = 0,
        farpPad = 0;
    unsigned flags = 0, heading = 0;  // heading in degrees, counterclockwise seen from above
    int cannon = 0;
    std::string weapon;
};

class SampleGunshipRun : public testutil::SampleCopySuite {
protected:
    // Plays the gunship mission from the packs with the keys for `frames` frames; the whole printout.
    static std::string play(const std::string& keys, int frames, const std::string& name,
                            const std::string& more = "") {
        const std::string out = dir->file(name + ".txt");
        const std::string run = "cd " + dir->path() + " && " + testutil::buildDir() + "/tools/mission_run " +
                                dir->path() + " gunship.bms --pack --seed 3 --frames " + std::to_string(frames) +
                                " --keys " + keys + " " + more + " > " + out;
        EXPECT_EQ(0, std::system(run.c_str())) << run;
        return testutil::readText(out);
    }

    static std::vector<GunshipPilotLine> pilotLines(const std::string& text) {
        std::vector<GunshipPilotLine> lines;
        size_t at = 0;
        while ((at = text.find("pilot frame ", at)) != std::string::npos) {
            GunshipPilotLine l;
            char weapon[64] = {};
            const int n = std::sscanf(text.c_str() + at,
                                      "pilot frame %d %*s pos %d %d %d flags 0x%X cannon %d farp menu %d hp %d "
                                      "weapon %63s stations %d rounds %d struck %d foe %d pad %d hunted %*d "
                                      "lock %*d heading %u",
                                      &l.frame, &l.x, &l.y, &l.z, &l.flags, &l.cannon, &l.farpMenu, &l.hp, weapon,
                                      &l.stations, &l.rounds, &l.struck, &l.foe, &l.farpPad, &l.heading);
            EXPECT_EQ(15, n) << text.substr(at, 200);
            l.weapon = weapon;
            lines.push_back(l);
            at += 12;
        }
        return lines;
    }

    static GunshipPilotLine at(const std::vector<GunshipPilotLine>& lines, int frame) {
        for (const GunshipPilotLine& l : lines)
            if (l.frame == frame) return l;
        ADD_FAILURE() << "no pilot line at frame " << frame;
        return {};
    }
};

// The cannon is the weapon at the start and the player's current slot; holding the trigger (pilot
// command 149) fires it: rounds leave, the counter drops by as many, and rounds fired at the ground
// from the start strike it. The rockets (choice 2) spend from the stations instead.
TEST_F(SampleGunshipRun, ThePilotsTriggerFiresTheCannonAndTheRockets) {
    struct Case {
        const char* choice;
        const char* weapon;
        bool cannon;
    };
    for (const Case& c : {Case{"C201", "WPN_20MM", true}, Case{"C202", "WPN_HYDRA70", false}}) {
        SCOPED_TRACE(c.weapon);
        const auto lines = pilotLines(play(std::string(c.choice) + "@5,C149@100-160", 200, c.choice));
        const GunshipPilotLine before = at(lines, 90), after = at(lines, 200);
        EXPECT_EQ(c.weapon, before.weapon);
        EXPECT_EQ(0, before.rounds);
        EXPECT_EQ(500, before.cannon);
        EXPECT_GT(after.rounds, 2);
        if (c.cannon) {
            EXPECT_EQ(before.cannon - after.rounds, after.cannon);
            EXPECT_EQ(before.stations, after.stations);
            EXPECT_GE(after.struck, 1);
        } else {
            EXPECT_EQ(before.stations - after.rounds, after.stations);
            EXPECT_EQ(500, after.cannon);
        }
    }
}

// The gunship is flown from the keyboard through the default command table: Page Up held climbs,
// V raises the gear and I opens the weapon bay, each once for one press.
TEST_F(SampleGunshipRun, TheDefaultKeysClimbRaiseTheGearAndOpenTheBay) {
    const auto lines = pilotLines(play("Key:PgUp@1-300,Key:V@201,Key:I@221", 330, "keys"));
    const GunshipPilotLine start = at(lines, 10), beforeGear = at(lines, 200), gearUp = at(lines, 210),
                           bayOpen = at(lines, 230), end = at(lines, 330);
    EXPECT_GT(end.z, start.z + 15);  // it climbed
    EXPECT_NE(0u, beforeGear.flags & 0x8);
    EXPECT_EQ(0u, beforeGear.flags & 0x400);
    EXPECT_EQ(0u, gearUp.flags & 0x8);
    EXPECT_EQ(0u, gearUp.flags & 0x400);
    EXPECT_NE(0u, bayOpen.flags & 0x400);
    // One press acts once: the gear stays up and the bay open.
    EXPECT_EQ(0u, end.flags & 0x8);
    EXPECT_NE(0u, end.flags & 0x400);
}

// Without a joystick the movement keys and the mouse fly the gunship: once it has climbed, W and S
// held push the cyclic forward and back and it flies along its nose or back from it, Q and E bank it
// to the left or right and it slides that way, A and D work the pedals and it turns left or right on
// the spot, and the mouse moved left or right turns it the same way.
TEST_F(SampleGunshipRun, TheMovementKeysAndTheMousePitchRollAndTurnTheGunship) {
    struct Case {
        const char* input;   // held or moved from frame 161
        double ahead, left;  // the wanted direction of travel along the nose and to its left
        int turn;            // the wanted turn: 1 left, -1 right, 0 none to speak of
    };
    const Case cases[] = {{"Key:W@161-300", 1, 0, 0},     {"Key:S@161-300", -1, 0, 0},   {"Key:Q@161-300", 0, 1, 0},
                          {"Key:E@161-300", 0, -1, 0},    {"Key:A@161-300", 0, 0, 1},    {"Key:D@161-300", 0, 0, -1},
                          {"Mouse:-30@161-200", 0, 0, 1}, {"Mouse:30@161-200", 0, 0, -1}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const auto lines = pilotLines(play("Key:PgUp@1-160," + std::string(c.input), 300, "fly" + std::to_string(n++)));
        const GunshipPilotLine from = at(lines, 160), to = at(lines, 300);
        int turn = static_cast<int>(to.heading) - static_cast<int>(from.heading);
        turn = (turn + 540) % 360 - 180;
        const double h = from.heading * 3.14159265358979 / 180, dx = to.x - from.x, dy = to.y - from.y;
        const double ahead = dx * std::cos(h) + dy * std::sin(h), left = -dx * std::sin(h) + dy * std::cos(h);
        if (c.turn) {  // well round, on the spot
            EXPECT_GT(turn * c.turn, 60) << turn;
            EXPECT_LT(std::abs(ahead) + std::abs(left), 5) << ahead << " " << left;
        } else {  // away the wanted way, little across it; banked right it turns a little right
            EXPECT_LT(std::abs(turn), 20) << turn;
            EXPECT_GT(ahead * c.ahead + left * c.left, 12) << ahead << " " << left;
            EXPECT_LT(std::abs(ahead * c.left - left * c.ahead), 5) << ahead << " " << left;
        }
    }
}

// The gunship takes off from beside its arming pad and comes down on it again: landed there with the
// gear down it is serviced once, and with the engine shut down on the pad the arming menu opens.
TEST_F(SampleGunshipRun, LandedOnItsPadItIsServicedAndWithTheEngineOffTheArmingMenuOpens) {
    const auto lines = pilotLines(play("Key:PgUp@1-150,Key:Ins@200-600,C252@610-610", 660, "pad"));
    const GunshipPilotLine start = at(lines, 10), up = at(lines, 250), down = at(lines, 600), shut = at(lines, 650);
    EXPECT_GT(up.z, start.z + 3);
    EXPECT_EQ(0u, up.flags & 0x10000);  // off the ground
    EXPECT_EQ(0u, up.flags & 0x40000);
    EXPECT_LT(down.farpPad, 0x1800);  // on the pad
    EXPECT_NE(0u, down.flags & 0x10000);
    EXPECT_NE(0u, down.flags & 0x40000);  // serviced
    EXPECT_NE(0u, down.flags & 0x10);     // the engine still runs
    EXPECT_EQ(0, down.farpMenu);
    EXPECT_EQ(0u, shut.flags & 0x10);
    EXPECT_EQ(1, shut.farpMenu);
}

// The pilot's HUD counts the gunship's own rounds for the chosen weapon (the rockets on its stations,
// not the empty person's pool), and with the engine off on the pad the arming menu is drawn in the
// frame in place of the HUD.
TEST_F(SampleGunshipRun, TheHudCountsTheGunshipsRocketsAndTheArmingMenuReachesTheFrame) {
    const std::string text = play("C202@5,Key:PgUp@1-150,Key:Ins@200-600,C252@610-610", 660, "hud", "--report 100,650");
    EXPECT_NE(std::string::npos, text.find("drew 100: hud weapon WPN_HYDRA70 ")) << text;
    EXPECT_NE(std::string::npos, text.find("drew 100: hud ammo 24 24\n")) << text;
    EXPECT_NE(std::string::npos, text.find("drew 650: hud farp ")) << text;
    EXPECT_EQ(std::string::npos, text.find("drew 650: hud ammo")) << text;
}

// The pilot's fire wins the objectives: hovering level with the enemy helicopter ahead, the default
// designation keys (Ctrl+J the mode, J the next target) lock it (mission id 60) and the cannon, which
// follows the lock, brings it down, which meets the first objective (win bit 0x2); the rounds strike
// the helicopter's faces.
TEST_F(SampleGunshipRun, TheCannonLockedOnTheHelicopterBringsItDown) {
    const std::string text =
        play("C201@5,Key:PgUp@1-250,Key:0x11@251-253,Key:0x4A@252,Key:0x4A@255,C149@262-400", 560, "heli");
    const auto lines = pilotLines(text);
    EXPECT_NE(std::string::npos, text.find("pilot frame 260 gunship ")) << text;
    EXPECT_NE(std::string::npos, text.find(" lock 60 ", text.find("pilot frame 260 "))) << text;
    EXPECT_GT(at(lines, 400).rounds, 20);
    EXPECT_NE(std::string::npos, text.find("frame 558 fired 7 win 00000002 ")) << text;
}

// The lock is drawn: the designation keys lock the helicopter into the gunship's person extension,
// where the HUD finds its target, and the HUD draws the lock marker on it (above the middle of the
// screen: the helicopter flies higher than the level gunship) and the gunship's sight.
TEST_F(SampleGunshipRun, TheLockedHelicopterIsMarkedOnTheHud) {
    const std::string text =
        play("C201@5,Key:PgUp@1-250,Key:0x11@251-253,Key:0x4A@252,Key:0x4A@255", 262, "mark", "--report 250,260");
    EXPECT_NE(std::string::npos, text.find(" lock 60 ", text.find("pilot frame 260 "))) << text;
    EXPECT_EQ(std::string::npos, text.find("drew 250: hud marker")) << text;
    const size_t marker = text.find("drew 260: hud marker helicopter@");
    ASSERT_NE(std::string::npos, marker) << text;
    int x = -1, y = -1;
    ASSERT_EQ(2, std::sscanf(text.c_str() + marker, "drew 260: hud marker helicopter@%d,%d", &x, &y));
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 1024);
    EXPECT_GT(y, 0);
    EXPECT_LT(y, 384);
    EXPECT_NE(std::string::npos, text.find("drew 260: hud crosshair ")) << text;
}

// The valley's enemy helicopter (mission id 60), ahead of the gunship's start and facing it, hunts
// the gunship left at its start, engine running, with no flight input (only the cannon chosen):
// within a second it takes the gunship for its target, and within twelve seconds its gun (a round
// every 0.8 s, aimed at skill 1) has fired rounds at it (the primary/secondary counts of the fight
// line) that struck and wounded it.
TEST_F(SampleGunshipRun, TheValleyHelicopterHuntsAndFiresOnTheHoveringGunship) {
    const std::string text = play("C201@5", 744, "hunt", "--fight");
    int frame = 0, huntedAt = -1, firedAt = -1, struckAt = -1, hp = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.rfind("frame ", 0) == 0) frame = std::atoi(line.c_str() + 6);
        if (line.rfind("fight player hp ", 0) != 0) continue;
        hp = std::atoi(line.c_str() + 16);
        const size_t hunt = line.find(" hunt 60@");
        if (hunt == std::string::npos) continue;
        int primary = -1, secondary = -1, hits = -1;
        ASSERT_EQ(3, std::sscanf(line.c_str() + hunt, " hunt 60@%*d,%*d,%*d s%*d hp%*d rounds %d/%d hits %d", &primary,
                                 &secondary, &hits))
            << line;
        if (huntedAt < 0) huntedAt = frame;
        if (firedAt < 0 && primary + secondary > 0) firedAt = frame;
        if (struckAt < 0 && hits > 0) struckAt = frame;
    }
    EXPECT_GE(huntedAt, 0) << "the helicopter never took the gunship for its target";
    EXPECT_LE(huntedAt, 62);
    EXPECT_GE(firedAt, 0) << "the helicopter fired no round at the gunship";
    EXPECT_GE(struckAt, 0) << "no round of the helicopter struck the gunship";
    EXPECT_LT(hp, 1000);
}

// Waiting never wins: a gunship that sits on its start and fires nothing is shot to pieces by the
// crossing's anti-aircraft jeep and the mission is lost, as it is when the gunship is destroyed at
// once.
TEST_F(SampleGunshipRun, TheMissionIsNotWonByWaitingAndIsLostWithTheGunship) {
    struct Case {
        const char* name;
        const char* more;
        int frames;
        const char* end;
    };
    for (const Case& c : {Case{"idle", "", 3000, " winner 2 "}, Case{"destroyed", "--defeat", 1500, " winner 2 "}}) {
        SCOPED_TRACE(c.name);
        const std::string text = play("C201@5", c.frames, c.name, c.more);
        const size_t end = text.find("end frame ");
        ASSERT_NE(std::string::npos, end) << text;
        EXPECT_NE(std::string::npos, text.find(c.end, end)) << text.substr(end, 120);
    }
}

}  // namespace
