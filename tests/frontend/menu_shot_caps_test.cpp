// menu_shot --caps: the video screen of the sample menus on a machine described by a file, the
// anti-alias and gamma controls following what the file says the device answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "sample_data.h"
#include "scratch.h"

namespace {

// A status of -1 stays when the command cannot be started, so a caller that expects 0 fails with
// an empty output.
struct MsCapsRun {
    int status = -1;
    std::string output;
};

// The scratch directory and its copy of the sample data are made once for the suite; each run
// overwrites machine.caps there.
class MenuShotCaps : public ::testing::Test {
protected:
    static testutil::ScratchDir* dir;
    static void SetUpTestSuite() {
        dir = new testutil::ScratchDir;
        ASSERT_TRUE(testutil::copySampleData(dir->path() + "/s"));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static MsCapsRun Run(const std::string& caps) {
        const std::string file = dir->path() + "/machine.caps";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the tool is started.
        std::ofstream(file) << caps;
        // The relative names s, machine.caps and shot.pcx resolve in the scratch directory because
        // of the cd. popen reads standard output alone, so 2>&1 is what brings error messages into
        // the output.
        const std::string command = "cd " + dir->path() + " && " + testutil::buildDir() +
                                    "/tools/menu_shot s kqvmenus.mnu OptVideo --caps machine.caps --out shot.pcx 2>&1";
        MsCapsRun run;
        std::FILE* p = popen(command.c_str(), "r");
        if (!p) return run;
        char line[512];
        while (std::fgets(line, sizeof line, p)) run.output += line;
        // pclose gives a wait status, not a plain exit code: 0 means a normal exit with code 0,
        // and other values are compared just as non-zero.
        run.status = pclose(p);
        return run;
    }
    static bool Has(const MsCapsRun& run, const std::string& line) {
        return run.output.find(line) != std::string::npos;
    }
};
testutil::ScratchDir* MenuShotCaps::dir = nullptr;

TEST_F(MenuShotCaps, TheVideoControlsFollowTheDescribedDevice) {
    struct Case {
        const char* caps;
        const char* antialiasState;
        const char* gammaState;
        const char* gammaBar;
    } cases[] = {
        // 4-sample anti-aliasing and no full-screen gamma: the anti-alias steppers work, gamma is disabled.
        {"antialias 0x10  # four samples\ngamma 0\n", "vAAUp state 0", "sGammaUp state 3",
         "sGammaBar position 0 of 0..0"},
        // The reverse machine.
        {"# none\nantialias 0\ngamma 1\n", "vAAUp state 3", "sGammaUp state 0", "sGammaBar position 3 of 0..15"},
    };
    for (const Case& c : cases) {
        const MsCapsRun run = Run(c.caps);
        EXPECT_EQ(0, run.status) << run.output;
        EXPECT_TRUE(Has(run, c.antialiasState)) << c.caps;
        EXPECT_TRUE(Has(run, c.gammaState)) << c.caps;
        EXPECT_TRUE(Has(run, c.gammaBar)) << c.caps;
    }
}

TEST_F(MenuShotCaps, ABadFileIsRefusedWithItsLine) {
    for (const char* caps : {"gamma 2\n", "antialias\n", "colour 1\n", "gamma 1 extra\n", "resolutions -1\n"}) {
        const MsCapsRun run = Run(std::string("# a machine\n") + caps);
        EXPECT_NE(0, run.status) << caps;
        EXPECT_TRUE(Has(run, "machine.caps line 2")) << caps << run.output;
    }
}

}  // namespace
