// What the program draws, looked at through its own script steps: the program goes through the
// menus into a mission, a recording walks and turns the player, and the script's `report` steps
// print what the frame at each named moment drew while its `shot` steps keep the pictures. The
// people stand drawn through their visual class with their own models (none with a texture that
// did not load), the player's own body shows in the chase view and not in its own eyes' view, and
// the village's houses and its watchtower stand in view from the player's start.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/imagefile.h"
#include "gfx/model_material.h"
#include "program_run.h"
#include "rec_writer.h"
#include "sample_data.h"
#include "scratch.h"

namespace {

constexpr uint32_t kDrawnTurnCommand = 167;
constexpr uint32_t kDrawnForwardCommand = 152;

// Writes the script into the run's folder and plays it through the program with the further
// arguments; the program's output, or an empty text when it did not end well (the failure is
// reported).
std::string drawnPlay(const testutil::ScratchDir& dir, const std::string& script, const std::string& args) {
    EXPECT_TRUE(testutil::writeFile(dir.file("drawn.txt"), script));
    const testutil::ProgramRun run = testutil::runProgram(dir.path(), "/script drawn.txt" + args);
    EXPECT_EQ(0, run.status) << run.output;
    return run.status == 0 ? run.output : std::string();
}

std::vector<testutil::DrawnThing> drawnOfKind(const std::vector<testutil::DrawnThing>& things, const std::string& kind,
                                              const std::string& name = "") {
    std::vector<testutil::DrawnThing> found;
    for (const testutil::DrawnThing& t : things)
        if (t.kind == kind && (name.empty() || t.name == name)) found.push_back(t);
    return found;
}

// The menu road into a campaign's first mission: `chooserClicks` steps of the campaign chooser
// from the first campaign.
std::string drawnMenusInto(int chooserClicks) {
    std::string s = "screen Startup\nframes 5\nclick 310 160\nscreen SinglePlayer\nframes 5\n";
    for (int i = 0; i < chooserClicks; ++i) s += "click 80 75\nframes 5\n";
    return s + "click 80 125\nframes 5\nanswer\nclick 420 455\nstate Game Loop\n";
}

// Whether a picture shows the grey checks of a texture that did not load: both of their greys, a
// few pixels each (a lone pixel of one of them is a shaded texture that happens to match).
bool drawnHasPlaceholderPixel(const DecodedImage& image) {
    uint32_t row[8] = {};
    model_PlaceholderPixels(row, 8, 1);  // x ^ y from 0 to 7: both squares of the check
    const size_t n = size_t(image.width) * size_t(image.height);
    int dark = 0, light = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = image.pixels[i] & 0xFFFFFFu;
        dark += p == (row[0] & 0xFFFFFFu);
        light += p == (row[4] & 0xFFFFFFu);
    }
    return dark >= 4 && light >= 4;
}

DecodedImage drawnReadShot(const std::string& path) {
    DecodedImage image;
    const std::vector<uint8_t> bytes = testutil::readFile(path);
    EXPECT_FALSE(bytes.empty()) << path;
    if (!bytes.empty()) {
        EXPECT_EQ(IMAGE_OK, image_DecodeFile(&image, bytes.data(), bytes.size(), 1)) << path;
    }
    return image;
}

TEST(DrawnFrames, PeopleInTheirModelsAndThePlayersBodyInTheChaseView) {
    testutil::ScratchDir dir(false);
    std::filesystem::copy(testutil::sampleData(), dir.path(), std::filesystem::copy_options::recursive);
    // The village (the third campaign) starts in the open with soldiers and houses ahead once its
    // opening is over. A small turn and a few steps; the script looks through the player's eyes,
    // then switches to the chase view (F4).
    fixtures::Recording r;
    r.playerName = "Drawn";
    r.missionFile = "village.bms";
    r.commands.push_back({kDrawnTurnCommand, 305, 1024});
    for (int32_t t = 310; t <= 330; ++t) r.commands.push_back({kDrawnForwardCommand, t, 0, 12 * (t - 309)});
    ASSERT_TRUE(fixtures::writeRecording(dir.file("drawn.rcf"), r));
    const std::string script = drawnMenusInto(2) +
                               "frames 360\n"  // line 15: walked and turned, the player's own view
                               "report\n"      // 16
                               "shot eyes.png\n"
                               "key 115\n"
                               "frames 10\n"
                               "report\n"  // 20: the chase view
                               "shot chase.png\n"
                               "quit\n";
    const std::string output = drawnPlay(dir, script, " /p drawn.rcf");
    ASSERT_FALSE(output.empty());
    const auto reports = testutil::drawnReports(output);
    ASSERT_EQ(1u, reports.count(16)) << output;
    ASSERT_EQ(1u, reports.count(20)) << output;

    for (int at : {16, 20}) {
        const std::vector<testutil::DrawnThing> people = drawnOfKind(reports.at(at), "person");
        EXPECT_GE(people.size(), 3u) << "line " << at << "\n" << output;
        for (const testutil::DrawnThing& p : people) {
            EXPECT_EQ(0, p.value) << p.name << " " << p.detail << " drew a texture that did not load";
            EXPECT_NE("-", p.detail) << p.name;
        }
        const std::vector<testutil::DrawnThing> soldiers = drawnOfKind(reports.at(at), "person", "Soldier");
        ASSERT_FALSE(soldiers.empty()) << output;
        EXPECT_EQ("sold01.3DI", soldiers[0].detail);
    }
    // Through its own eyes the player is not drawn; from behind, in its side's model, it is.
    EXPECT_TRUE(drawnOfKind(reports.at(16), "person", "Player").empty()) << output;
    const std::vector<testutil::DrawnThing> body = drawnOfKind(reports.at(20), "person", "Player");
    ASSERT_EQ(1u, body.size()) << output;
    EXPECT_EQ("plyr01.3DI", body[0].detail);

    for (const char* name : {"eyes.png", "chase.png"}) {
        DecodedImage shot = drawnReadShot(dir.file(name));
        ASSERT_GT(shot.width, 0) << name;
        EXPECT_FALSE(drawnHasPlaceholderPixel(shot)) << name;
        image_FreeDecoded(&shot);
    }
}

TEST(DrawnFrames, TheVillagesHousesStandInViewFromTheStart) {
    testutil::ScratchDir dir(false);
    std::filesystem::copy(testutil::sampleData(), dir.path(), std::filesystem::copy_options::recursive);
    const std::string script = drawnMenusInto(2) +
                               "frames 300\n"  // line 15: the opening over, the player's own view
                               "report\n"      // 16
                               "shot village.png\n"
                               "quit\n";
    const std::string output = drawnPlay(dir, script, "");
    ASSERT_FALSE(output.empty());
    const auto reports = testutil::drawnReports(output);
    ASSERT_EQ(1u, reports.count(16)) << output;
    // The player faces east, the guard house a few steps ahead on his right.
    const std::vector<testutil::DrawnThing> houses = drawnOfKind(reports.at(16), "object", "vhouse");
    EXPECT_GE(houses.size(), 1u) << output;
    for (const testutil::DrawnThing& h : houses) EXPECT_EQ("VILLAGEHOUSE.3DI", h.detail);
    EXPECT_FALSE(drawnOfKind(reports.at(16), "person", "Soldier").empty()) << output;
    // The watchtower, twelve units tall, stands in view too (drawn once however many passes).
    const std::vector<testutil::DrawnThing> tower = drawnOfKind(reports.at(16), "object", "watchtower");
    ASSERT_EQ(1u, tower.size()) << output;
    EXPECT_EQ("SAMPLETOWER.3DI", tower[0].detail);
    EXPECT_EQ(0, tower[0].value) << "its texture loaded";
    DecodedImage shot = drawnReadShot(dir.file("village.png"));
    ASSERT_GT(shot.width, 0);
    EXPECT_FALSE(drawnHasPlaceholderPixel(shot));
    image_FreeDecoded(&shot);
}

}  // namespace

TEST(DrawnFrames, TheGunshipInTheChaseViewShowsItsShapeNotOneBlueFace) {
    testutil::ScratchDir dir(false);
    std::filesystem::copy(testutil::sampleData(), dir.path(), std::filesystem::copy_options::recursive);
    // The gunship campaign's mission, the chase view (F4) behind the gunship on its start.
    const std::string script = drawnMenusInto(1) +
                               "frames 200\n"
                               "key 115\n"
                               "frames 20\n"
                               "shot chase.png\n"
                               "quit\n";
    ASSERT_FALSE(drawnPlay(dir, script, "").empty());
    DecodedImage image = drawnReadShot(dir.file("chase.png"));
    ASSERT_GT(image.width, 0);
    // The band below the middle of the view, where the gunship stands: its cabin, skids and the
    // ground between them, not one blue face filling it (the munitions at its stations were boxes
    // as large as the gunship itself, drawn at its centre).
    int blue = 0, all = 0;
    for (int y = image.height * 6 / 10; y < image.height * 9 / 10; ++y)
        for (int x = image.width / 5; x < image.width * 4 / 5; ++x) {
            const uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
            const int r = int(p >> 16 & 0xff), g = int(p >> 8 & 0xff), b = int(p & 0xff);
            blue += b > r + 40 && b > g + 20;
            ++all;
        }
    EXPECT_LT(blue * 2, all) << blue << " of " << all << " pixels blue";
    image_FreeDecoded(&image);
}
