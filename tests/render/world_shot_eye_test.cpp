// world_shot from the local player's eye: over the sample person's picture the first-person weapon
// lights pixels in the lower right and its sight overlay the top-left corner, both dark without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sample_data.h"
#include "scratch.h"

namespace {

// Lit pixels of a 32-bit bottom-up TGA inside columns [x0, x1) and rows [y0, y1) counted from the top.
int litIn(const std::string& text, int x0, int x1, int y0, int y1) {
    const auto* b = reinterpret_cast<const uint8_t*>(text.data());
    if (text.size() < 18) return -1;
    const int w = b[12] | b[13] << 8, h = b[14] | b[15] << 8;
    const size_t start = 18 + b[0];
    if (text.size() < start + 4 * size_t(w) * size_t(h)) return -1;
    int n = 0;
    for (int y = y0; y < y1 && y < h; ++y)
        for (int x = x0; x < x1 && x < w; ++x) {
            const uint8_t* p = b + start + 4 * (size_t(h - 1 - y) * size_t(w) + size_t(x));
            n += (p[0] | p[1] | p[2]) != 0;
        }
    return n;
}

TEST(WorldShotEye, WeaponAndOverlayDrawOverThePicture) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string shot = "SDL_VIDEODRIVER=offscreen " + tools + "world_shot " + dir.path() + " ";
    ASSERT_EQ(0, std::system((shot + dir.file("plain.tga") + " - > " + dir.file("plain.txt")).c_str()));
    ASSERT_EQ(0, std::system((shot + dir.file("eye.tga") + " - --eye > " + dir.file("eye.txt")).c_str()));
    EXPECT_NE(std::string::npos, testutil::readText(dir.file("eye.txt")).find("eye weapon draws 1"));
    const std::string plain = testutil::readText(dir.file("plain.tga")), eye = testutil::readText(dir.file("eye.tga"));
    // 64 x 96: the weapon sits right of and below the centre, the overlay covers the top-left 8 x 12.
    EXPECT_EQ(0, litIn(plain, 40, 64, 48, 96));
    EXPECT_GT(litIn(eye, 40, 64, 48, 96), 4);
    EXPECT_EQ(0, litIn(plain, 0, 8, 0, 12));
    EXPECT_GT(litIn(eye, 0, 8, 0, 12), 40);
}

}  // namespace
