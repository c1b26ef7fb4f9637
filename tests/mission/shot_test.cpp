// Screenshots: the TGA packets (runs and literals across row ends) read back by the program's
// reader, the PCX of the back buffer with its header, padded odd width and escapes, the names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../gfx/objects_fixture.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/imagefile.h"
#include "mission/shot.h"
#include "platform/bytes.h"
#include "scratch.h"

namespace {

TEST(Screenshot, TgaPacketsRunAcrossRowsAndReadBack) {
    // 3 x 3, rows from the top; in file order (bottom row first) the pixels are
    // A A A | B C C | C C D: a run of 3 that ends at a row end, a literal B, a run of 4 across a row end.
    const uint32_t A = 0x112233, B = 0xC0FFEE, C = 0x000001, D = 0xFFFFFF;
    const std::vector<uint32_t> pixels = {C, C, D, B, C, C, A, A, A};
    const std::vector<uint8_t> bytes = shot_EncodeTga(pixels.data(), 3, 3);
    ASSERT_EQ(18u + 4 + 4 + 4 + 4, bytes.size());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 3, 0, 24, 0}),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + 18));
    EXPECT_EQ(
        (std::vector<uint8_t>{0x82, 0x33, 0x22, 0x11, 0x00, 0xEE, 0xFF, 0xC0, 0x83, 1, 0, 0, 0x00, 0xFF, 0xFF, 0xFF}),
        std::vector<uint8_t>(bytes.begin() + 18, bytes.end()));
    ImageRec back{};
    ASSERT_EQ(IMAGE_OK, image_DecodeTGA(&back, bytes.data(), bytes.size()));
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(0xFF000000 | pixels[i], back.pixels[i]) << i;
    image_Free(&back);
    // At most 128 pixels a packet, literal or repeated.
    std::vector<uint32_t> ramp(300);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint32_t(i);
    const std::vector<uint8_t> literal = shot_EncodeTga(ramp.data(), 300, 1);
    EXPECT_EQ(0x7F, literal[18]);
    EXPECT_EQ(0x7F, literal[18 + 1 + 128 * 3]);
    const std::vector<uint32_t> flat(300, A);
    const std::vector<uint8_t> runs = shot_EncodeTga(flat.data(), 20, 15);
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0x33, 0x22, 0x11, 0xFF, 0x33, 0x22, 0x11, 0xAB, 0x33, 0x22, 0x11}),
              std::vector<uint8_t>(runs.begin() + 18, runs.end()));
    EXPECT_TRUE(shot_EncodeTga(pixels.data(), 0, 3).empty());
}

TEST(Screenshot, NamesStopAtTheLastNumber) {
    testutil::ScratchDir dir;
    shot_Reset();
    char name[32];
    ASSERT_TRUE(shot_FirstFreeName("pcx", name, sizeof name));
    EXPECT_STREQ("SS00000.pcx", name);
    shot_State.exists = [](const char* n) { return std::string(n) != "SS99998.pcx" ? 1 : 0; };
    ASSERT_TRUE(shot_FirstFreeName("pcx", name, sizeof name));
    EXPECT_STREQ("SS99998.pcx", name);
    shot_State.exists = [](const char*) { return 1; };
    EXPECT_FALSE(shot_FirstFreeName("pcx", name, sizeof name));
    shot_TakeScreenshot();  // every name taken: nothing is written
    EXPECT_FALSE(testutil::fileExists(dir.file("SS99999.pcx")));
    shot_Reset();
}

class ScreenshotDevice : public gfxtest::LayerTest {
protected:
    void TearDown() override {
        draw2d_State.screen = saved;
        shot_Reset();
        LayerTest::TearDown();
    }
    Canvas2D saved = draw2d_State.screen;
};

TEST_F(ScreenshotDevice, PcxOfTheBackBufferAndNumberedCaptures) {
    testutil::ScratchDir dir;
    constexpr int W = 5, H = 3;  // odd: each plane line carries a pad byte
    Start(GFX_BACKEND_GL, W, H);
    draw2d_State.screen.width = W;
    draw2d_State.screen.height = H;
    draw2d_ResetClip(&draw2d_State.screen);
    ASSERT_EQ(0, ghw_BeginScene());
    ghw_SetClearColor(0xFFE0C010);  // red above 0xBF: escaped as a one-byte run
    ghw_Clear(nullptr, 3);
    ghw_EndScene();
    shot_Reset();
    shot_TakeScreenshot();
    const std::vector<uint8_t> pcx = testutil::readFile(dir.file("SS00000.pcx"));
    ASSERT_GT(pcx.size(), 128u);
    EXPECT_EQ((std::vector<uint8_t>{0x0A, 0x05, 0x01, 0x08}), std::vector<uint8_t>(pcx.begin(), pcx.begin() + 4));
    EXPECT_EQ(3, pcx[65]);
    EXPECT_EQ(6, pcx[66]);  // bytes per plane line: the width rounded up to even
    EXPECT_EQ(15, pcx[16]);
    // Each row: red run of 5, pad 0, green run of 5, pad, blue run of 5, pad.
    EXPECT_EQ((std::vector<uint8_t>{0xC5, 0xE0, 0x00, 0xC5, 0xC0, 0x00, 0xC5, 0x10, 0x00}),
              std::vector<uint8_t>(pcx.begin() + 128, pcx.begin() + 128 + 9));
    ImageRec back{};
    ASSERT_EQ(IMAGE_OK, image_ReadPCX(&back, "SS00000.pcx"));
    EXPECT_EQ(W, back.width);
    EXPECT_EQ(0xE0C010u, back.pixels[W * H - 1] & 0xFFFFFF);
    image_Free(&back);
    shot_TakeScreenshot();
    EXPECT_TRUE(testutil::fileExists(dir.file("SS00001.pcx")));
    // The capture mode: numbered TGA files after the prefix, or the first free name.
    shot_State.capture = 1;
    str_Copy(shot_State.prefix, sizeof shot_State.prefix, "cap_");
    shot_TakeScreenshot();
    shot_TakeScreenshot();
    EXPECT_TRUE(testutil::fileExists(dir.file("cap_SS00000.tga")));
    EXPECT_TRUE(testutil::fileExists(dir.file("cap_SS00001.tga")));
    ASSERT_EQ(IMAGE_OK, image_ReadTGA(&back, "cap_SS00001.tga"));
    EXPECT_EQ(0xE0C010u, back.pixels[0] & 0xFFFFFF);
    image_Free(&back);
    shot_State.prefix[0] = '\0';
    shot_TakeScreenshot();
    EXPECT_TRUE(testutil::fileExists(dir.file("SS00000.tga")));
    EXPECT_FALSE(shot_WritePcx(""));
}

}  // namespace
