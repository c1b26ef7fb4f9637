// The village through world_shot on GL: from the street's west end looking east, the houses fill
// both sides of the picture and leave the street between them open; looking west, away from the
// village, nothing is drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/imagefile.h"
#include "sample_data.h"
#include "scratch.h"

namespace {

struct VillageShotResult {
    int objects = 0, draws = 0, lit = 0;
    int thirds[3] = {0, 0, 0};  // lit pixels in the left, middle and right third
};

VillageShotResult villageShot(const testutil::ScratchDir& dir, const std::string& camera, const std::string& name) {
    VillageShotResult r;
    const std::string command = "SDL_VIDEODRIVER=offscreen " + testutil::buildDir() + "/tools/world_shot " +
                                dir.path() + " village.bms 10 " + camera + " " + dir.file(name + ".pcx") + " > " +
                                dir.file(name + ".txt");
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    EXPECT_EQ(3, std::sscanf(testutil::readText(dir.file(name + ".txt")).c_str(), "objects %d draws %d lit %d",
                             &r.objects, &r.draws, &r.lit));
    ImageRec image;
    image_Clear(&image);
    EXPECT_EQ(IMAGE_OK, image_ReadPCX(&image, dir.file(name + ".pcx").c_str()));
    for (int y = 0; image.pixels && y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.pixels[size_t(y) * size_t(image.width) + size_t(x)] & 0xFFFFFFu) ++r.thirds[x * 3 / image.width];
    image_Free(&image);
    return r;
}

TEST(VillageShot, TheStreetCameraFramesTheHouses) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    // 12 units west of the first houses, 8 above the street, looking east down it.
    const VillageShotResult east = villageShot(dir, "-12,-300,28,0,-12", "east");
    EXPECT_GT(east.objects, 50);
    EXPECT_GT(east.draws, east.objects);
    EXPECT_GT(east.thirds[0], 600);
    EXPECT_GT(east.thirds[2], 600);
    EXPECT_LT(east.thirds[1] * 4, east.thirds[0]);
    EXPECT_LT(east.thirds[1] * 4, east.thirds[2]);
    const VillageShotResult west = villageShot(dir, "-12,-300,28,180,-12", "west");
    EXPECT_EQ(east.objects, west.objects);
    EXPECT_LT(west.lit * 10, east.lit);
}

}  // namespace
