// The HUD and view keys of the default key table pressed one after another in a played mission
// (the village, its opening over), each followed by the program's frame report: what each key
// brings up or takes away, as a player sees it, and which keys show nothing in a single-player
// mission (the networked game's keys, the waypoint and flag keys without waypoints or flags, the
// radar zoom, the sight dot and the room takedown without a room offered).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "program_run.h"
#include "sample_data.h"
#include "scratch.h"

namespace {

// One key press and what the next report must show against the report before it: things that
// appear and things that go ("KIND NAME"); a row with neither must change nothing of the HUD and
// the overlays.
struct HudKeyStep {
    int vk;
    const char* key;
    std::vector<std::string> appear, go;
};

// The HUD, overlay and view things of each report ("KIND NAME"), by the script line of its step;
// the effects of the world (tracers, muzzle flashes, scorches, the red flash of a hit) and the blinking
// damage ring are left out, as are the people other than the player.
std::map<int, std::set<std::string>> hudKeyReports(const std::string& output) {
    std::map<int, std::set<std::string>> reports;
    for (const auto& [line, things] : testutil::drawnReports(output)) {
        std::set<std::string>& shown = reports[line];
        for (const testutil::DrawnThing& t : things) {
            const bool view =
                (t.kind == "effect" && (t.name == "binoculars" || t.name == "nightvision" || t.name == "camera")) ||
                (t.kind == "person" && t.name == "Player") || t.kind == "weapon";
            if ((t.kind == "hud" && t.name != "damage") || t.kind == "overlay" || view)
                shown.insert(t.kind + " " + t.name);
        }
    }
    return reports;
}

TEST(HudKeys, EachHudAndViewKeyShowsWhatItsCommandDoes) {
    testutil::ScratchDir dir(false);
    std::filesystem::copy(testutil::sampleData(), dir.path(), std::filesystem::copy_options::recursive);
    const std::vector<HudKeyStep> steps = {
        {66, "B", {"effect binoculars", "hud range"}, {"hud crosshair", "weapon WPN_CAR15AUTO"}},
        {66, "B", {"hud crosshair", "weapon WPN_CAR15AUTO"}, {"effect binoculars", "hud range"}},
        {78, "N", {"effect nightvision"}, {}},
        {78, "N", {}, {"effect nightvision"}},
        {9, "Tab", {"overlay objectives"}, {}},
        {9, "Tab", {}, {"overlay objectives"}},
        {71, "G", {"overlay briefing"}, {}},
        {71, "G", {}, {"overlay briefing"}},
        {0x79, "F10", {"overlay score"}, {}},
        {0x79, "F10", {}, {"overlay score"}},
        {0x70, "F1", {"overlay help"}, {}},
        {0x70, "F1", {}, {"overlay help"}},
        {0x7B, "F12", {"overlay maphelp"}, {}},
        {0x7B, "F12", {}, {"overlay maphelp"}},
        {0x55, "U", {"overlay messages"}, {}},
        {0x55, "U", {}, {"overlay messages"}},
        {0x78, "F9", {"overlay emotes"}, {}},
        {0x78, "F9", {}, {"overlay emotes"}},
        {0x14, "Caps Lock", {"overlay squadmenu"}, {}},
        {0x14, "Caps Lock", {}, {"overlay squadmenu"}},
        {0x48, "H", {}, {"hud crosshair", "hud weapon", "hud ammo", "hud map", "hud title"}},
        {0x48, "H", {"hud crosshair", "hud weapon", "hud ammo", "hud map", "hud title"}, {}},
        {0x75, "F6", {}, {}},
        {0x75, "F6", {}, {"hud title"}},
        {0x75, "F6", {}, {}},
        {0x75, "F6", {"hud title"}, {}},
        {0x71, "F2", {}, {"weapon WPN_CAR15AUTO"}},
        {0x72, "F3", {"weapon WPN_CAR15AUTO"}, {}},
        {77, "M", {"overlay mappage"}, {"hud map"}},
        {77, "M", {}, {"hud crosshair", "weapon WPN_CAR15AUTO"}},
        {77, "M", {"hud map", "hud crosshair", "weapon WPN_CAR15AUTO"}, {"overlay mappage"}},
        {0x13, "Pause", {"overlay paused"}, {}},
        {0x13, "Pause", {}, {"overlay paused"}},
        {0x7A, "F11", {}, {}},
        {0x76, "F7", {}, {}},
        {0x77, "F8", {}, {}},
        {0x46, "F", {}, {}},
        {0x4B, "K", {}, {}},
        {0x24, "Home", {}, {}},
        {0x24, "Home", {}, {}},
        {0x4F, "O", {}, {}},
        {0xBD, "-", {}, {}},
        {0xBB, "=", {}, {}},
        {0x08, "Backspace", {}, {}},
        {0x73, "F4", {"effect camera", "person Player"}, {"hud crosshair", "weapon WPN_CAR15AUTO"}},
        {0x72, "F3", {"hud crosshair", "weapon WPN_CAR15AUTO"}, {"effect camera", "person Player"}},
        {0x54, "T", {"overlay input"}, {}},
    };
    // Into the village (the third campaign) and past its opening.
    std::string script =
        "screen Startup\nframes 5\nclick 310 160\nscreen SinglePlayer\nframes 5\nclick 80 75\nframes 5\n"
        "click 80 75\nframes 5\nclick 80 125\nframes 5\nanswer\nclick 420 455\nstate Game Loop\nframes 300\nreport\n";
    const int baseLine = 16;
    std::vector<int> lines;
    int line = baseLine;
    for (const HudKeyStep& s : steps) {
        script += "key " + std::to_string(s.vk) + "\nframes 3\nreport\n";
        line += 3;
        lines.push_back(line);
    }
    script += "quit\n";
    ASSERT_TRUE(testutil::writeFile(dir.file("keys.txt"), script));
    const testutil::ProgramRun run = testutil::runProgram(dir.path(), "/script keys.txt");
    ASSERT_EQ(0, run.status) << run.output;
    const auto reports = hudKeyReports(run.output);
    ASSERT_EQ(1u, reports.count(baseLine)) << run.output;
    const std::set<std::string>& base = reports.at(baseLine);
    for (const char* thing : {"hud crosshair", "hud weapon", "hud ammo", "hud map", "hud title", "hud health"})
        EXPECT_EQ(1u, base.count(thing)) << thing;
    const std::set<std::string>* before = &base;
    for (size_t i = 0; i < steps.size(); ++i) {
        const HudKeyStep& s = steps[i];
        ASSERT_EQ(1u, reports.count(lines[i])) << s.key;
        const std::set<std::string>& after = reports.at(lines[i]);
        if (s.appear.empty() && s.go.empty()) {
            EXPECT_EQ(*before, after) << "step " << i << ": " << s.key << " changed the picture";
        }
        for (const std::string& t : s.appear) {
            EXPECT_EQ(0u, before->count(t)) << "step " << i << ": " << s.key << ": " << t << " was there before";
            EXPECT_EQ(1u, after.count(t)) << "step " << i << ": " << s.key << ": " << t << " did not appear";
        }
        for (const std::string& t : s.go) {
            EXPECT_EQ(1u, before->count(t)) << "step " << i << ": " << s.key << ": " << t << " was not there";
            EXPECT_EQ(0u, after.count(t)) << "step " << i << ": " << s.key << ": " << t << " stayed";
        }
        before = &after;
    }
    // F11 writes the screen shot.
    EXPECT_TRUE(std::filesystem::exists(dir.file("SS00000.pcx")));
}

}  // namespace
