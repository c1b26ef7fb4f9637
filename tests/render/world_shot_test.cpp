// The sample data's person through world_shot: mid-walk its legs cover pixels that the bind pose
// leaves empty, and every part is drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "scratch.h"

namespace {

// The pixels of a 32-bit TGA as lit (1) or dark (0), rows as stored (bottom first).
std::vector<int> litPixels(const std::string& text, int* width, int* height) {
    const auto* b = reinterpret_cast<const uint8_t*>(text.data());
    if (text.size() < 18) return {};
    *width = b[12] | b[13] << 8;
    *height = b[14] | b[15] << 8;
    const size_t start = 18 + b[0], count = size_t(*width) * size_t(*height);
    if (text.size() < start + 4 * count) return {};
    std::vector<int> lit(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = b + start + 4 * i;
        lit[i] = (p[0] | p[1] | p[2]) != 0;
    }
    return lit;
}

TEST(WorldShot, TheSamplePersonMidWalkCoversNewPixels) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_EQ(0, std::system((tools + "make_sample_data " + dir.path() + " > /dev/null").c_str()));
    const std::string shot = "SDL_VIDEODRIVER=offscreen " + tools + "world_shot " + dir.path() + " ";
    ASSERT_EQ(0, std::system((shot + dir.file("bind.tga") + " - > " + dir.file("bind.txt")).c_str()));
    ASSERT_EQ(0, std::system((shot + dir.file("walk.tga") + " anim_walk_forward 20 > " + dir.file("walk.txt")).c_str()));
    EXPECT_EQ(0u, testutil::readText(dir.file("bind.txt")).find("action -1 parts 19 lit "));
    EXPECT_EQ(0u, testutil::readText(dir.file("walk.txt")).find("action 44 parts 19 lit "));
    int w = 0, h = 0, w2 = 0, h2 = 0;
    const std::vector<int> bind = litPixels(testutil::readText(dir.file("bind.tga")), &w, &h);
    const std::vector<int> walk = litPixels(testutil::readText(dir.file("walk.tga")), &w2, &h2);
    ASSERT_FALSE(bind.empty());
    ASSERT_EQ(bind.size(), walk.size());
    int body = 0, legs = 0;
    for (size_t i = 0; i < bind.size(); ++i) {
        body += bind[i];
        legs += walk[i] && !bind[i] && i < bind.size() / 2;  // the lower half, stored first
    }
    EXPECT_GT(body, 100);
    EXPECT_GT(legs, 5);
}

}  // namespace
