// ptl_lint on the sample data: it reads the definitions where the game finds them (here the
// pack's entries, the scrambled one unscrambled) and names the file and pack of each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sample_data.h"
#include "scratch.h"

TEST(PtlLint, ReadsTheSamplePackAndSaysWhereEachDefinitionCameFrom) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    EXPECT_EQ(0, std::system((tools + "ptl_lint " + dir.path() + " > " + dir.file("lint.txt")).c_str()));
    const std::string text = testutil::readText(dir.file("lint.txt"));
    EXPECT_NE(std::string::npos, text.find("PTL_SAMPLE.PTL (pack resource.pff): ")) << text;
    EXPECT_NE(std::string::npos, text.find(" Effect_Fire")) << text;
    EXPECT_NE(std::string::npos, text.find("PTL_EXTRA.PTU (pack resource.pff): 1 sections: Effect_Extra\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\n2 definitions files, 8 textures on 3 pages, 0 problems\n")) << text;
}
