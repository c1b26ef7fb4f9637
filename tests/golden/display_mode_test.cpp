// The program opens its window in the display mode the settings ("kqv.cfg") name: a picture the
// script keeps right after start-up has the mode's size, and the menus fill it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gfx/imagefile.h"
#include "program_run.h"
#include "sample_data.h"
#include "scratch.h"

namespace {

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
        ASSERT_TRUE(testutil::setSetting(dir.path(), "game_res", std::to_string(c.mode)));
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
