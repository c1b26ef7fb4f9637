// The sample mission played headless with the player stood where the HUD has something to show:
// in the open where the enemy squad's fire reaches him (the damage ring lights the side the hits
// came from, relative to where he faces), near the mounted gun (its use prompt, with the gun's
// name, while he stands within reach and in sight of it) and in the chase view, whose camera keys
// turn, tilt and pull in the view and put it back; and the HUD's text lines laid out beside its other
// elements at the smallest and the largest screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sample_data.h"
#include "scratch.h"

namespace {

struct HudRunNote {
    long frame = 0;
    std::string kind, name, detail;
    long value = 0;
};

// Every "drew F: KIND NAME DETAIL VALUE" line of a mission_run output.
std::vector<HudRunNote> hudRunNotes(const std::string& run) {
    std::vector<HudRunNote> notes;
    std::istringstream lines(run);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, 5, "drew ") != 0) continue;
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        // KIND NAME, the detail (which may hold blanks), the value last.
        std::istringstream in(line.substr(colon + 2));
        std::vector<std::string> w;
        for (std::string word; in >> word;) w.push_back(word);
        if (w.size() < 4) continue;
        HudRunNote n;
        n.frame = std::atol(line.c_str() + 5);
        n.kind = w[0], n.name = w[1], n.value = std::atol(w.back().c_str());
        for (size_t i = 2; i + 1 < w.size(); ++i) n.detail += (i > 2 ? " " : "") + w[i];
        notes.push_back(n);
    }
    return notes;
}

std::vector<HudRunNote> hudRunFind(const std::vector<HudRunNote>& notes, const std::string& kind,
                                   const std::string& name, long frame = -1) {
    std::vector<HudRunNote> found;
    for (const HudRunNote& n : notes)
        if (n.kind == kind && n.name == name && (frame < 0 || n.frame == frame)) found.push_back(n);
    return found;
}

// mission_run on the sample mission with the further switches; its output.
std::string hudRunPlay(const testutil::ScratchDir& dir, const std::string& switches, const std::string& out) {
    const std::string run = "cd " + dir.path() + " && " + testutil::buildDir() + "/tools/mission_run " + dir.path() +
                            " sample.bms --seed 3 " + switches + " > " + dir.file(out);
    EXPECT_EQ(0, std::system(run.c_str())) << run;
    return testutil::readText(dir.file(out));
}

std::string hudRunFrames(long from, long to) {
    std::string list;
    for (long f = from; f <= to; ++f) list += (list.empty() ? "" : ",") + std::to_string(f);
    return list;
}

TEST(SampleHudRun, AHitLightsTheSideItCameFromOnTheDamageRing) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    // The squad comes in from the east and opens fire on the player where he waits. Stood there
    // facing north the hits come from his right (sector 11, around 0 degrees); facing south from
    // his left (sector 5, around 180 degrees). The ring blinks (bit 3 of the tick), so a stretch of
    // frames is looked at.
    const struct { int heading, sector; } kCases[] = {{90, 11}, {270, 5}};
    for (const auto& c : kCases) {
        const std::string text = hudRunPlay(
            dir,
            "--frames 1540 --place 62,53," + std::to_string(c.heading) + "@1300 --report " + hudRunFrames(1400, 1539),
            "run" + std::to_string(c.heading));
        const std::vector<HudRunNote> notes = hudRunNotes(text);
        const std::vector<HudRunNote> damage = hudRunFind(notes, "hud", "damage");
        ASSERT_FALSE(damage.empty()) << "heading " << c.heading << ": no hit shown\n" << text.substr(0, 2000);
        std::set<long> sectors, frames;
        for (const HudRunNote& d : damage) {
            EXPECT_EQ("hit", d.detail);
            sectors.insert(d.value);
            frames.insert(d.frame);
        }
        EXPECT_EQ(std::set<long>{c.sector}, sectors) << "heading " << c.heading;
        // Only after a hit: the frame's health read-out is below full.
        for (long f : frames) {
            const std::vector<HudRunNote> health = hudRunFind(notes, "hud", "health", f);
            ASSERT_FALSE(health.empty()) << f;
            EXPECT_LT(health[0].value, 100) << "frame " << f;
        }
        // And it blinks: some frames between the first and the last shown leave it out.
        EXPECT_LT(long(frames.size()), *frames.rbegin() - *frames.begin() + 1) << "heading " << c.heading;
    }
}

TEST(SampleHudRun, TheMountedGunOffersItsUsePromptWithinReachOnly) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    // The gun nest stands at (250, -40) with its gun's grip on the near (west) side. The player is
    // put 2, 6 and 12 metres west of it, facing it.
    const std::string text = hudRunPlay(dir,
                                        "--frames 130 --skipcine 130 --place 248,-40,0@100 --place 244,-40,0@110 "
                                        "--place 238,-40,0@120 --report 102,112,122",
                                        "run");
    const std::vector<HudRunNote> notes = hudRunNotes(text);
    const std::vector<HudRunNote> near = hudRunFind(notes, "hud", "prompt", 102);
    ASSERT_FALSE(near.empty()) << text.substr(0, 2000);
    // The gun's description text, as the weapon read-out names it.
    EXPECT_EQ("Assault rifle", near[0].detail);
    EXPECT_LT(near[0].value, 5);  // within 5 metres: the green prompt
    const std::vector<HudRunNote> middle = hudRunFind(notes, "hud", "prompt", 112);
    ASSERT_FALSE(middle.empty()) << text.substr(0, 2000);
    EXPECT_GE(middle[0].value, 4);
    EXPECT_LT(middle[0].value, 8);
    EXPECT_TRUE(hudRunFind(notes, "hud", "prompt", 122).empty()) << "beyond 8 metres nothing is offered";
    EXPECT_FALSE(hudRunFind(notes, "hud", "crosshair", 122).empty()) << "the frame was drawn";
}

TEST(SampleHudRun, TheCameraKeysTurnTiltAndPullInTheChaseViewAndRestoreIt) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    // F4 (403) the chase view; held: camera left (410) ten frames, camera right (411) five, camera
    // up (412), zoom in (414); then restore (416) and F2 (401) back to the player's eyes.
    const std::string text =
        hudRunPlay(dir,
                   "--frames 200 --skipcine 200 --keys "
                   "C403@100,C410@102-111,C411@113-117,C412@130-139,C414@145-164,C416@175,C401@185 "
                   "--report 99,101,112,125,140,165,180,190",
                   "run");
    const std::vector<HudRunNote> notes = hudRunNotes(text);
    // "chase:YAW,PITCH,DISTANCE" (degrees, degrees, tenths of a unit).
    struct View {
        int yaw = 0, pitch = 0, distance = 0;
    };
    const auto camera = [&](long frame, View* v) {
        const std::vector<HudRunNote> c = hudRunFind(notes, "effect", "camera", frame);
        if (c.size() != 1) return false;
        return std::sscanf(c[0].detail.c_str(), "chase:%d,%d,%d", &v->yaw, &v->pitch, &v->distance) == 3;
    };
    EXPECT_TRUE(hudRunFind(notes, "effect", "camera", 99).empty()) << "the eye view has no camera";
    EXPECT_FALSE(hudRunFind(notes, "hud", "crosshair", 99).empty());
    View start, left, right, up, in, restored;
    ASSERT_TRUE(camera(101, &start)) << text.substr(0, 2000);
    EXPECT_EQ(0, start.yaw);
    // Each held frame turns the camera by 1/256 of a turn: ten to the left, then five back.
    ASSERT_TRUE(camera(112, &left));
    EXPECT_EQ(-14, left.yaw) << "camera left";
    ASSERT_TRUE(camera(125, &right));
    EXPECT_EQ(-7, right.yaw) << "camera right";
    EXPECT_EQ(start.pitch, right.pitch);
    EXPECT_EQ(start.distance, right.distance);
    EXPECT_TRUE(hudRunFind(notes, "hud", "crosshair", 125).empty()) << "no HUD in the chase view";
    ASSERT_TRUE(camera(140, &up));
    EXPECT_LT(up.pitch, right.pitch) << "camera up";
    EXPECT_EQ(right.distance, up.distance);
    EXPECT_EQ(right.yaw, up.yaw);
    ASSERT_TRUE(camera(165, &in));
    EXPECT_LT(in.distance, up.distance) << "zoom in";
    ASSERT_TRUE(camera(180, &restored));
    EXPECT_EQ(0, restored.yaw) << "restored";
    EXPECT_EQ(start.pitch, restored.pitch) << "restored";
    EXPECT_EQ(start.distance, restored.distance) << "restored";
    EXPECT_TRUE(hudRunFind(notes, "effect", "camera", 190).empty()) << "F2 brings the eyes' view back";
    EXPECT_FALSE(hudRunFind(notes, "hud", "crosshair", 190).empty());
}

TEST(SampleHudRun, TheWaypointReadOutGuidesAlongTheRouteToTheCrossing) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    // The mission lists its route: first the open ground east of the start, 24 metres away, then
    // the crossing. F7 (32) steps to the next waypoint and, the list wrapping, back to the first.
    const std::string keyed =
        hudRunPlay(dir, "--frames 113 --skipcine 113 --keys C32@106,C32@110 --report 105,108,112", "keyed");
    const std::vector<HudRunNote> k = hudRunNotes(keyed);
    const auto waypoint = [](const std::vector<HudRunNote>& notes, long frame) {
        const std::vector<HudRunNote> w = hudRunFind(notes, "hud", "waypoint", frame);
        return w.empty() ? HudRunNote{} : w[0];
    };
    EXPECT_EQ("Open ground", waypoint(k, 105).detail) << keyed.substr(0, 2000);
    EXPECT_EQ(24, waypoint(k, 105).value);
    EXPECT_EQ("Crossing", waypoint(k, 108).detail);
    EXPECT_EQ(48, waypoint(k, 108).value);
    EXPECT_EQ("Open ground", waypoint(k, 112).detail);
    // Stood on the open ground, the mission's event for it completes the waypoint and the read-out
    // moves on to the crossing, 24 metres further east.
    const std::string walked =
        hudRunPlay(dir, "--frames 161 --skipcine 161 --place 86,53,90@110 --report 112,160", "walked");
    const std::vector<HudRunNote> w = hudRunNotes(walked);
    EXPECT_EQ("Open ground", waypoint(w, 112).detail) << walked.substr(0, 2000);
    EXPECT_EQ(0, waypoint(w, 112).value);
    EXPECT_EQ("Crossing", waypoint(w, 160).detail);
    EXPECT_EQ(24, waypoint(w, 160).value);
}

TEST(SampleHudRun, TheTitleChatAndSystemLinesFitBesideTheRestOfTheHud) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    // Three chat and three system lines on the HUD at the smallest and the largest screen the
    // program offers: each line inside the screen, none over another, over the title or over the
    // map, health bar, stance, weapon read-outs, carried object or room-takedown prompt.
    for (const char* size : {"640x480", "1024x768"}) {
        const std::string text =
            hudRunPlay(dir, std::string("--frames 110 --skipcine 110 --size ") + size + " --hudfit 105",
                       std::string("fit") + size);
        EXPECT_NE(std::string::npos, text.find(std::string("hudfit 105 ") + size + " ok")) << text.substr(0, 3000);
        const std::vector<HudRunNote> notes = hudRunNotes(text);
        // Drawn twice a frame (the 2D pass runs before and after the map inside the HUD).
        EXPECT_EQ(6u, hudRunFind(notes, "hud", "chat", 105).size()) << size;
        EXPECT_EQ(6u, hudRunFind(notes, "hud", "system", 105).size()) << size;
        const std::vector<HudRunNote> title = hudRunFind(notes, "hud", "title", 105);
        ASSERT_FALSE(title.empty()) << size;
        EXPECT_EQ("Mission: Sample Mission", title[0].detail);
    }
}

}  // namespace
