// The sample mission played headless through "Game Loop" with a soldier's loadout and the player's
// keys: the marksman rifle scoped, the sidearm raised, three shots, a reload, a grenade thrown. The
// frame report of chosen frames says what each frame drew: the weapon in hand with its motion, the
// crosshair and the rounds read-out falling with each shot and full again after the reload, the
// muzzle flash, the range while scoped, the scorch and particles the grenade leaves, and the
// carbine's tracers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "sample_data.h"
#include "scratch.h"

namespace {

struct FirstPersonNote {
    std::string kind, name, detail;
    long value = 0;
};

// The notes of one frame ("drew F: KIND NAME DETAIL VALUE" lines) and its live particle systems.
struct FirstPersonFrame {
    std::vector<FirstPersonNote> notes;
    long particles = -1;

    const FirstPersonNote* Find(const std::string& kind, const std::string& name) const {
        for (const FirstPersonNote& n : notes)
            if (n.kind == kind && n.name == name) return &n;
        return nullptr;
    }
};

FirstPersonFrame firstPersonFrame(const std::string& run, long frame) {
    FirstPersonFrame f;
    const std::string drew = "drew " + std::to_string(frame) + ": ";
    const std::string particles = "particles " + std::to_string(frame) + ": ";
    std::istringstream lines(run);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, particles.size(), particles) == 0) f.particles = std::atol(line.c_str() + particles.size());
        if (line.compare(0, drew.size(), drew) != 0) continue;
        std::istringstream words(line.substr(drew.size()));
        FirstPersonNote n;
        words >> n.kind >> n.name >> n.detail >> n.value;
        f.notes.push_back(n);
    }
    return f;
}

long firstPersonRounds(const FirstPersonFrame& f) {
    const FirstPersonNote* n = f.Find("hud", "ammo");
    return n ? n->value : -1;
}

TEST(SampleFirstPersonRun, WeaponHudAndShotsShowFrameByFrame) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string out = dir.file("run.txt");
    // 1: the marksman rifle, scoped and back; 2: the sidearm, three shots, R; 5: a grenade held and
    // thrown.
    const std::string keys =
        "1@5,Scope@110,Scope@140,2@150,Fire@240,Fire@250,Fire@260,Reload@270,5@325,Hold@400,Throw@410";
    const std::string reports = "100,130,235,241,251,261,320,420,460";
    const std::string run = "cd " + dir.path() + " && " + testutil::buildDir() + "/tools/mission_run " + dir.path() +
                            " sample.bms --seed 3 --frames 465 --skipcine 465 --loadout " +
                            "WPN_M21,WPN_colt45,WPN_GRENADEHE,WPN_KNIFE --keys " + keys + " --report " + reports +
                            " > " + out;
    ASSERT_EQ(0, std::system(run.c_str()));
    const std::string text = testutil::readText(out);

    // The rifle in hand under the crosshair; at the eye the scope's picture with range, zero and
    // magnification, and neither the crosshair nor the model.
    const FirstPersonFrame rifle = firstPersonFrame(text, 100);
    ASSERT_NE(nullptr, rifle.Find("weapon", "WPN_M21")) << text;
    EXPECT_EQ("FPSCOPED.3DI", rifle.Find("weapon", "WPN_M21")->detail);
    EXPECT_EQ(nullptr, rifle.Find("hud", "range"));
    const FirstPersonFrame scoped = firstPersonFrame(text, 130);
    EXPECT_NE(nullptr, scoped.Find("effect", "scope")) << text;
    const FirstPersonNote* range = scoped.Find("hud", "range");
    ASSERT_NE(nullptr, range) << text;
    EXPECT_GT(range->value, 0);
    EXPECT_NE(nullptr, scoped.Find("hud", "zero"));
    EXPECT_NE(nullptr, scoped.Find("hud", "magnification"));
    EXPECT_EQ(nullptr, scoped.Find("hud", "crosshair"));
    EXPECT_EQ(nullptr, scoped.Find("weapon", "WPN_M21"));

    // The sidearm raised: idle, a white crosshair in the middle of the screen, its full clip, and
    // the rest of the HUD.
    const FirstPersonFrame raised = firstPersonFrame(text, 235);
    const FirstPersonNote* weapon = raised.Find("weapon", "WPN_colt45");
    ASSERT_NE(nullptr, weapon) << text;
    EXPECT_EQ("FPPISTOL.3DI", weapon->detail);
    EXPECT_EQ(0, weapon->value);  // idle
    const FirstPersonNote* cross = raised.Find("hud", "crosshair");
    ASSERT_NE(nullptr, cross) << text;
    EXPECT_EQ("512,384", cross->detail);
    EXPECT_EQ(0, cross->value);  // white
    EXPECT_EQ(12, firstPersonRounds(raised));
    for (const char* element : {"weapon", "health", "map", "icon", "stance"})
        EXPECT_NE(nullptr, raised.Find("hud", element)) << element;
    EXPECT_EQ(nullptr, raised.Find("effect", "muzzleflash"));

    // Each shot: the fire motion, the flash at the muzzle, one round fewer.
    const FirstPersonFrame shot = firstPersonFrame(text, 241);
    ASSERT_NE(nullptr, shot.Find("weapon", "WPN_colt45")) << text;
    EXPECT_EQ(2, shot.Find("weapon", "WPN_colt45")->value);  // fire
    EXPECT_NE(nullptr, shot.Find("effect", "muzzleflash"));
    EXPECT_EQ(11, firstPersonRounds(shot));
    EXPECT_EQ(10, firstPersonRounds(firstPersonFrame(text, 251)));
    EXPECT_EQ(9, firstPersonRounds(firstPersonFrame(text, 261)));
    // The reload: its motion, and the clip full again from the pool.
    const FirstPersonFrame reloaded = firstPersonFrame(text, 320);
    ASSERT_NE(nullptr, reloaded.Find("weapon", "WPN_colt45")) << text;
    EXPECT_EQ(4, reloaded.Find("weapon", "WPN_colt45")->value);  // reload
    EXPECT_EQ(12, firstPersonRounds(reloaded));
    EXPECT_EQ(nullptr, reloaded.Find("effect", "muzzleflash")) << "the flash ends with the shot";

    // The grenade in hand; once it has burst, a scorch mark on the ground and particles alive.
    const FirstPersonFrame held = firstPersonFrame(text, 420);
    EXPECT_NE(nullptr, held.Find("weapon", "WPN_GRENADEHE")) << text;
    EXPECT_EQ(nullptr, held.Find("effect", "scorch"));
    const FirstPersonFrame burst = firstPersonFrame(text, 460);
    EXPECT_NE(nullptr, burst.Find("effect", "scorch")) << text;
    EXPECT_GT(burst.particles, 0);
}

// The carbine's rounds: every third one carries a tracer, drawn as it flies away from the player.
TEST(SampleFirstPersonRun, CarbineRoundsShowTracers) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string out = dir.file("run.txt");
    const std::string run = "cd " + dir.path() + " && " + testutil::buildDir() + "/tools/mission_run " + dir.path() +
                            " sample.bms --seed 3 --frames 125 --skipcine 125 --loadout WPN_CAR15AUTO,WPN_colt45" +
                            " --keys 1@5,Fire@100,Fire@104,Fire@108,Fire@112 --report 99,101,113 > " + out;
    ASSERT_EQ(0, std::system(run.c_str()));
    const std::string text = testutil::readText(out);
    EXPECT_EQ(nullptr, firstPersonFrame(text, 99).Find("effect", "tracer")) << text;
    const FirstPersonFrame first = firstPersonFrame(text, 101);
    ASSERT_NE(nullptr, first.Find("weapon", "WPN_CAR15AUTO")) << text;
    EXPECT_NE(nullptr, first.Find("effect", "muzzleflash"));
    EXPECT_NE(nullptr, first.Find("effect", "tracer"));
    // Four shots later two tracers fly, the first one far out by now.
    int32_t tracers = 0;
    long farthest = 0;
    for (const FirstPersonNote& n : firstPersonFrame(text, 113).notes)
        if (n.kind == "effect" && n.name == "tracer") ++tracers, farthest = std::max(farthest, n.value);
    EXPECT_EQ(2, tracers);
    EXPECT_GT(farthest, 100);
}

// Turned from his start (facing east) about toward the firing range and then toward the crossing, the player sees the sample's placed
// objects (the flag north of the hut among them) each in its own textured model (no placeholder
// texture), the soldiers of its own side in the olive uniform and those of the other side, the
// range's targets and the crossing's squad, in the sand one.
TEST(SampleFirstPersonRun, PlacedObjectsAndBothSidesUniformsAreDrawn) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string out = dir.file("run.txt");
    const std::string run = "cd " + dir.path() + " && " + testutil::buildDir() + "/tools/mission_run " + dir.path() +
                            " sample.bms --seed 3 --frames 22 --skipcine 22 --keys C167:27768@2-2,C167:15000@12-12"
                            " --report 10,20 > " +
                            out;
    ASSERT_EQ(0, std::system(run.c_str()));
    const std::string text = testutil::readText(out);
    const FirstPersonFrame range = firstPersonFrame(text, 10), crossing = firstPersonFrame(text, 20);
    const struct {
        const FirstPersonFrame& frame;
        const char* kind;
        const char* name;
        const char* model;
    } seen[] = {
        {range, "object", "hut", "hut01.3DI"},       {range, "object", "barrel", "barl01.3DI"},
        {range, "object", "target", "barl01.3DI"},   {range, "object", "flag", "flag01.3DI"},
        {range, "person", "soldier", "sold01.3DI"},  {range, "person", "soldier2", "sold02.3DI"},
        {crossing, "object", "jeep", "jeep01.3DI"},  {crossing, "object", "lift", "barl01.3DI"},
        {crossing, "person", "enemy", "sold02.3DI"}, {crossing, "person", "soldier", "sold01.3DI"},
    };
    for (const auto& s : seen) {
        const FirstPersonNote* n = s.frame.Find(s.kind, s.name);
        ASSERT_NE(nullptr, n) << s.name << "\n" << text;
        EXPECT_EQ(s.model, n->detail) << s.name;
        EXPECT_EQ(0, n->value) << s.name << " shows placeholder textures";
    }
    // Every person drawn wears its side's uniform.
    for (const FirstPersonFrame* f : {&range, &crossing})
        for (const FirstPersonNote& n : f->notes)
            if (n.kind == "person") {
                EXPECT_EQ(n.name == "soldier" ? "sold01.3DI" : "sold02.3DI", n.detail) << n.name;
            }
}

// The word after "digest " on the run's end line.
std::string firstPersonEndDigest(const std::string& run) {
    const size_t end = run.find("end frame ");
    const size_t at = end == std::string::npos ? end : run.find("digest ", end);
    return at == std::string::npos ? "" : run.substr(at + 7, run.find_first_of(" \n", at + 7) - at - 7);
}

// Binoculars raised in the sample mission sway the view by a small angle (the frame report gives
// it in hundredths of a degree), the same one for the whole raise and again for the same seed, and
// a new one for the next raise. The sway is the picture's own: the game plays on exactly as it
// does without binoculars.
TEST(SampleFirstPersonRun, BinocularsSwayTheViewAndLeaveTheGameAlone) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const auto play = [&dir](const std::string& name, const std::string& keys) {
        const std::string out = dir.file(name);
        const std::string run = "cd " + dir.path() + " && " + testutil::buildDir() + "/tools/mission_run " +
                                dir.path() + " sample.bms --seed 3 --frames 200 --skipcine 200" + keys +
                                " --report 30,60,150 > " + out;
        EXPECT_EQ(0, std::system(run.c_str())) << name;
        return testutil::readText(out);
    };
    const std::string keys = " --keys Binoc@20,Binoc@100,Binoc@140";
    const std::string raised = play("raised.txt", keys), again = play("again.txt", keys), plain = play("plain.txt", "");
    const auto sway = [](const std::string& text, long frame) {
        const auto notes = firstPersonFrame(text, frame);  // the note lives in the frame's list
        const FirstPersonNote* n = notes.Find("effect", "binoculars");
        return n ? n->detail : std::string("none");
    };
    int yaw = 0, pitch = 0;
    ASSERT_EQ(2, std::sscanf(sway(raised, 30).c_str(), "sway:%d,%d", &yaw, &pitch)) << raised;
    const double degrees = std::hypot(yaw, pitch) / 100.0;
    EXPECT_NEAR(2.8125, degrees, 0.05) << "the sway turns the view by about 2.8 degrees";
    EXPECT_EQ(sway(raised, 30), sway(raised, 60)) << "one sway for the whole raise";
    EXPECT_NE(sway(raised, 30), sway(raised, 150)) << "the next raise sways anew";
    EXPECT_EQ(sway(raised, 30), sway(again, 30));
    EXPECT_EQ(sway(raised, 150), sway(again, 150));
    EXPECT_EQ("none", sway(plain, 30));
    ASSERT_NE("", firstPersonEndDigest(plain)) << plain;
    EXPECT_EQ(firstPersonEndDigest(plain), firstPersonEndDigest(raised)) << "the game does not see the sway";
}

}  // namespace
