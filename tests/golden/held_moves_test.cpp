// The movement keys of the default key table held in the sample mission, on open ground where the
// player starts facing along +x: each moves him the way it names, strafing sideways as far as the
// forward key takes him ahead, and no way else.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "program_run.h"
#include "sample_data.h"
#include "scratch.h"

namespace {

// The player's place the program prints as the mission ends ("... at X Y Z digest ..."); false
// when no such line was printed.
bool heldMovesPlace(const std::string& output, int* x, int* y) {
    const size_t end = output.rfind("mission end frame ");
    if (end == std::string::npos) return false;
    const size_t at = output.find(" at ", end);
    return at != std::string::npos && std::sscanf(output.c_str() + at, " at %d %d", x, y) == 2;
}

TEST(HeldMoves, EachMovementKeyMovesThePlayerItsWay) {
    struct Case {
        int vk;
        const char* key;
        int dx, dy;  // the sign of the move along x and y, 0 for none
    } cases[] = {{87, "W", 1, 0},  {83, "S", -1, 0},   {65, "A", 0, 1},
                 {68, "D", 0, -1}, {37, "Left", 0, 1}, {39, "Right", 0, -1}};
    for (const Case& c : cases) {
        testutil::ScratchDir dir(false);
        std::filesystem::copy(testutil::sampleData(), dir.path(), std::filesystem::copy_options::recursive);
        // Into the sample mission, past its opening, then the key held for half a second.
        const std::string script =
            "screen Startup\nframes 5\nclick 310 160\nscreen SinglePlayer\nframes 5\n"
            "click 80 125\nframes 5\nanswer\nclick 420 455\nstate Game Loop\nframes 300\n"
            "down " +
            std::to_string(c.vk) + "\nframes 30\nup " + std::to_string(c.vk) + "\nframes 20\nquit\n";
        ASSERT_TRUE(testutil::writeFile(dir.file("held.txt"), script));
        const testutil::ProgramRun run = testutil::runProgram(dir.path(), "/D /nulldevice /script held.txt");
        ASSERT_EQ(0, run.status) << c.key << run.output;
        int x = 0, y = 0;
        ASSERT_TRUE(heldMovesPlace(run.output, &x, &y)) << c.key << run.output;
        // The player starts at (62, 53); half a second's run covers some two units or more.
        const int moved[2] = {x - 62, y - 53}, sign[2] = {c.dx, c.dy};
        for (int a = 0; a < 2; ++a) {
            if (sign[a] == 0) EXPECT_NEAR(0, moved[a], 1) << c.key << " moved along axis " << a;
            else EXPECT_GE(sign[a] * moved[a], 2) << c.key << " did not move along axis " << a;
        }
    }
}

}  // namespace
