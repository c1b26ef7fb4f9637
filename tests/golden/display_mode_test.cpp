// The program opens its window in the display mode the settings ("kqv.cfg") name: a picture the
// script keeps right after start-up has the mode's size, and the menus fill it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/imagefile.h"
#include "program_run.h"
#include "sample_data.h"
#include "scratch.h"

namespace {

// Sets the settings' display mode in the folder's "kqv.cfg"; false when the file has no such line.
bool displayModeSet(const testutil::ScratchDir& dir, int mode) {
    std::ifstream in(dir.file("kqv.cfg"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    const std::string cfg =
        std::regex_replace(text.str(), std::regex("game_res[^\r\n]*"), "game_res = " + std::to_string(mode));
    if (text.str().find("game_res") == std::string::npos) return false;
    std::ofstream(dir.file("kqv.cfg"), std::ios::binary) << cfg;
    return true;
}

TEST(DisplayMode, TheWindowTakesTheModeOfTheSettings) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    ASSERT_TRUE(testutil::writeFile(dir.file("mode.txt"), "screen Startup\nframes 2\nshot mode.png\nquit\n"));
    // The first start on a machine runs the video test, which chooses the mode it recommends; the
    // settings then remember the machine and later starts keep the player's mode.
    testutil::ProgramRun run = testutil::runProgram(dir.path(), "/script mode.txt");
    ASSERT_EQ(0, run.status) << run.output;
    const struct { int mode, width, height; } cases[] = {{4, 640, 480}, {5, 800, 600}, {7, 1280, 1024}};
    for (const auto& c : cases) {
        ASSERT_TRUE(displayModeSet(dir, c.mode));
        std::remove(dir.file("mode.png").c_str());
        run = testutil::runProgram(dir.path(), "/script mode.txt");
        ASSERT_EQ(0, run.status) << run.output;
        const std::vector<uint8_t> bytes = testutil::readFile(dir.file("mode.png"));
        DecodedImage shot;
        ASSERT_EQ(IMAGE_OK, image_DecodeFile(&shot, bytes.data(), bytes.size(), 1)) << c.mode;
        EXPECT_EQ(c.width, shot.width) << c.mode;
        EXPECT_EQ(c.height, shot.height) << c.mode;
        // The menus are drawn across the whole picture: its middle is not the black of a device
        // the front end left unpainted.
        EXPECT_NE(0u, shot.pixels[size_t(c.height / 2) * size_t(c.width) + size_t(c.width / 2)] & 0xFFFFFFu) << c.mode;
    }
}

}  // namespace
