// The sample data's person through world_shot: mid-walk its legs cover pixels that the bind pose
// leaves empty, and every part is drawn; the picture's options are checked.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sample_data.h"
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
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string shot = "SDL_VIDEODRIVER=offscreen " + tools + "world_shot " + dir.path() + " ";
    // Seen from the side, where the legs swing across the picture.
    ASSERT_EQ(0, std::system((shot + dir.file("bind.tga") + " - --turn 90 > " + dir.file("bind.txt")).c_str()));
    ASSERT_EQ(0,
              std::system(
                  (shot + dir.file("walk.tga") + " anim_walk_forward 20 --turn 90 > " + dir.file("walk.txt")).c_str()));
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

    // Another team's person at another size; options that do not read are refused before anything
    // is drawn.
    ASSERT_EQ(0, std::system((shot + dir.file("enemy.tga") + " - --size 100x150 --model SOLD02 > /dev/null").c_str()));
    int ew = 0, eh = 0;
    EXPECT_FALSE(litPixels(testutil::readText(dir.file("enemy.tga")), &ew, &eh).empty());
    EXPECT_EQ(100, ew);
    EXPECT_EQ(150, eh);
    for (const char* bad :
         {"--size 10x10", "--size 64", "--size 64x96x", "--turn 360", "--turn -1", "--turn", "--model"}) {
        const std::string err = dir.file("bad.txt");
        const int rc = std::system((shot + dir.file("bad.tga") + " - " + bad + " 2> " + err).c_str());
        EXPECT_EQ(2, WEXITSTATUS(rc)) << bad;
        EXPECT_NE(std::string::npos, testutil::readText(err).find("world_shot: --size takes WxH")) << bad;
    }
}

}  // namespace

namespace {

// The sample mission through world_shot: its scenery drawn through the visual classes from a fixed
// camera lights pixels on GL, and the null device makes the same draws.
TEST(WorldShot, TheSampleSceneryDrawsTheSameOnBothDevices) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string shot =
        "SDL_VIDEODRIVER=offscreen " + tools + "world_shot " + dir.path() + " sample.bms 10 185,-40,25,0,0 ";
    ASSERT_EQ(0, std::system((shot + dir.file("gl.pcx") + " > " + dir.file("gl.txt")).c_str()));
    ASSERT_EQ(0, std::system((shot + dir.file("null.pcx") + " --null > " + dir.file("null.txt")).c_str()));
    int objects = 0, draws = 0, lit = 0, nullObjects = 0, nullDraws = 0, nullLit = 0;
    ASSERT_EQ(3, std::sscanf(testutil::readText(dir.file("gl.txt")).c_str(), "objects %d draws %d lit %d", &objects,
                             &draws, &lit));
    ASSERT_EQ(3, std::sscanf(testutil::readText(dir.file("null.txt")).c_str(), "objects %d draws %d lit %d",
                             &nullObjects, &nullDraws, &nullLit));
    EXPECT_GT(objects, 20);
    EXPECT_GT(draws, objects);
    EXPECT_GT(lit, 100);
    EXPECT_EQ(objects, nullObjects);
    EXPECT_EQ(draws, nullDraws);
    EXPECT_EQ(0, nullLit);
    // The target camera chasing the local player sees it (and what lies beyond).
    const std::string chase =
        "SDL_VIDEODRIVER=offscreen " + tools + "world_shot " + dir.path() + " sample.bms 10 chase ";
    ASSERT_EQ(0, std::system((chase + dir.file("chase.pcx") + " > " + dir.file("chase.txt")).c_str()));
    int chaseObjects = 0, chaseDraws = 0, chaseLit = 0;
    ASSERT_EQ(3, std::sscanf(testutil::readText(dir.file("chase.txt")).c_str(), "objects %d draws %d lit %d",
                             &chaseObjects, &chaseDraws, &chaseLit));
    EXPECT_EQ(objects, chaseObjects);
    EXPECT_GT(chaseLit, 50);
    // A bad camera is refused; so is a mission neither the folder nor its packs hold, before any
    // start.
    EXPECT_NE(0,
              std::system((tools + "world_shot " + dir.path() + " sample.bms 10 nowhere x.pcx 2> /dev/null").c_str()));
    const int missing = std::system(("SDL_VIDEODRIVER=offscreen " + tools + "world_shot " + dir.path() +
                                     " nothere.bms 10 chase " + dir.file("none.pcx") + " 2> " + dir.file("none.txt"))
                                        .c_str());
    EXPECT_EQ(1, WEXITSTATUS(missing));
    EXPECT_NE(std::string::npos, testutil::readText(dir.file("none.txt")).find("world_shot: no mission nothere.bms"));
}

// The squad-order menu over the chase picture: its rows on both devices, the room order greyed
// while no room is offered.
TEST(WorldShot, TheSquadMenuIsDrawnWithItsRows) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string shot =
        "SDL_VIDEODRIVER=offscreen " + tools + "world_shot " + dir.path() + " sample.bms 10 chase ";
    ASSERT_EQ(0, std::system((shot + dir.file("gl.pcx") + " --menu squad > " + dir.file("gl.txt")).c_str()));
    ASSERT_EQ(0, std::system((shot + dir.file("null.pcx") + " --null --menu squad > " + dir.file("null.txt")).c_str()));
    const std::string gl = testutil::readText(dir.file("gl.txt"));
    EXPECT_NE(std::string::npos, gl.find("squad menu open, page 0")) << gl;
    EXPECT_NE(std::string::npos, gl.find("row 0 colour FFFFFF Squad Orders"));
    EXPECT_NE(std::string::npos, gl.find("row 1 colour 7F7F7F Clear the room"));
    EXPECT_NE(std::string::npos, gl.find("row 2 colour FFFFFF Hold fire"));
    const std::string rows = gl.substr(0, gl.find("squad changed"));  // GL alone counts changed pixels
    const std::string null = testutil::readText(dir.file("null.txt"));
    EXPECT_EQ(rows, null.substr(0, null.find("objects")));
}

// The squad mission on GL with the player on the hut's entrance: the room is offered, so the menu's
// room row is available and the room marker is drawn; the menu's panel and the marker change the
// view's pixels (inside the panel and outside it). Elsewhere no room is offered: the row is grey
// and nothing outside the panel changes. The camera looks at the hut from 5 over the plain (its
// ground at 20).
TEST(WorldShot, TheSquadMenuAndTheRoomMarkersAreDrawn) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const struct {
        const char* place;
        const char* markers;
        const char* roomRow;
        bool markerPixels;
    } cases[] = {{" --place 50,45", "room markers 1", "row 1 colour FFFFFF Clear the room", true},
                 {"", "room markers 0", "row 1 colour 7F7F7F Clear the room", false}};
    for (const auto& c : cases) {
        const std::string out = dir.file("squad.txt");
        ASSERT_EQ(0, std::system(("SDL_VIDEODRIVER=offscreen " + tools + "world_shot " + dir.path() +
                                  " sample_squad.bms 62 50,36,25,90,-15 " + dir.file("squad.pcx") + c.place +
                                  " --menu squad > " + out)
                                     .c_str()));
        const std::string text = testutil::readText(out);
        EXPECT_NE(std::string::npos, text.find(std::string("squad menu open, page 0, team size 5, ") + c.markers))
            << text;
        EXPECT_NE(std::string::npos, text.find(c.roomRow)) << text;
        int inPanel = -1, outside = -1;
        const size_t at = text.find("squad changed ");
        ASSERT_NE(std::string::npos, at) << text;
        ASSERT_EQ(1, std::sscanf(text.c_str() + at, "squad changed %d in the panel", &inPanel));
        ASSERT_EQ(1, std::sscanf(text.c_str() + text.find(", ", text.find("panel ", at)) + 2, "%d outside", &outside));
        EXPECT_GT(inPanel, 300) << text;  // the panel and its eight rows of text
        if (c.markerPixels) EXPECT_GT(outside, 100) << text;
        else EXPECT_EQ(0, outside) << text;
    }
}

}  // namespace
