// Night vision follows the mission, through the program as a player meets it: the sample mission by
// night (the loose and instant missions' list scrolled one row down, its third row) starts with the
// player's night vision on; lost on the deadly patch, and the sample mission by day started from the
// new-game screen the ending leads back to, it is off again.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "program_run.h"
#include "sample_data.h"
#include "scratch.h"

namespace {

// Whether the report of the script's line `line` drew the thing "KIND NAME"; fails the test when the
// report is missing.
bool nightReportHas(const std::map<int, std::vector<testutil::DrawnThing>>& reports, int line, const std::string& kind,
                    const std::string& name) {
    const auto at = reports.find(line);
    EXPECT_NE(reports.end(), at) << "no report at line " << line;
    if (at == reports.end()) return false;
    for (const testutil::DrawnThing& t : at->second)
        if (t.kind == kind && t.name == name) return true;
    return false;
}

TEST(NightVision, OnInTheNightMissionAndOffInTheDayMissionAfterIt) {
    testutil::ScratchDir dir(false);
    std::filesystem::copy(testutil::sampleData(), dir.path(), std::filesystem::copy_options::recursive);
    ASSERT_TRUE(testutil::usePlainSettings(dir.path()));
    const std::string menus = "screen Startup\nframes 5\nclick 310 160\nscreen SinglePlayer\nframes 5\n";
    // Start, a key at the loading picture, and a report once the opening is over (the day mission
    // opens with a few seconds of its intro, the night mission with none).
    const auto start = [](int frames) {
        return "frames 5\nanswer\nclick 420 455\nstate Game Loop\nframes " + std::to_string(frames) + "\nreport\n";
    };
    // Night: the list's down arrow, the night row (lines 1-14; the report on line 14). A quarter turn
    // to the left and a few steps onto the deadly patch lose it; Enter on the ending's page, and the
    // first campaign's first row, the sample mission by day (its report on line 32).
    const std::string script = menus + "click 289 399\nframes 5\nclick 80 394\n" + start(100) +
                               "move -520 0 5\nmove -520 0 5\ndown 87\nframes 40\nup 87\nmissionover\nframes 60\n"
                               "key 13\nstate Post Menu\n" +
                               menus.substr(menus.find("screen SinglePlayer")) + "click 80 125\n" + start(600) +
                               "quit\n";
    ASSERT_TRUE(testutil::writeFile(dir.file("night.txt"), script));
    const testutil::ProgramRun run = testutil::runProgram(dir.path(), "/D /nulldevice /script night.txt");
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("mission end frame")) << run.output;
    const auto reports = testutil::drawnReports(run.output);
    EXPECT_TRUE(nightReportHas(reports, 14, "effect", "nightvision")) << run.output;
    EXPECT_TRUE(nightReportHas(reports, 32, "hud", "crosshair")) << run.output;
    EXPECT_FALSE(nightReportHas(reports, 32, "effect", "nightvision")) << run.output;
}

}  // namespace
