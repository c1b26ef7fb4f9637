// Save-slot thumbnails: the PCX bytes (header, run rules), the file named after the save game and
// read back by the picture reader, and folders that cannot take the file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <vector>

#include "../common/scratch.h"
#include "../gfx/objects_fixture.h"
#include "gfx/draw2d.h"
#include "gfx/imagefile.h"
#include "gfx/light.h"
#include "gfx/material.h"
#include "gfx/target.h"
#include "render/render_state.h"
#include "render/snapshot.h"
#include "terrain/env.h"

namespace {

std::vector<uint32_t> Flat(int32_t w, int32_t h, uint32_t colour) {
    return std::vector<uint32_t>(size_t(w) * h, colour);
}

TEST(SnapshotPcx, HeaderBytes) {
    const std::vector<uint32_t> px = Flat(128, 128, 0);
    const std::vector<uint8_t> f = render_EncodeSnapshotPcx(px.data(), 128, 128);
    ASSERT_GE(f.size(), SNAPSHOT_PCX_HEADER);
    std::vector<uint8_t> expected(128, 0);
    const uint8_t head[16] = {10, 5, 1, 8, 0, 0, 0, 0, 127, 0, 127, 0, 75, 0, 75, 0};
    std::copy(head, head + 16, expected.begin());
    for (int i = 0; i < 16; ++i) expected[16 + 3 * i] = expected[17 + 3 * i] = expected[18 + 3 * i] = uint8_t(15 - i);
    expected[65] = 3;
    expected[66] = 128;
    expected[68] = 1;
    EXPECT_EQ(expected, std::vector<uint8_t>(f.begin(), f.begin() + 128));
    // An odd width pads each plane line to an even length.
    const std::vector<uint32_t> odd = Flat(5, 1, 0);
    EXPECT_EQ(6, render_EncodeSnapshotPcx(odd.data(), 5, 1)[66]);
    // Sizes the format cannot hold give nothing.
    EXPECT_TRUE(render_EncodeSnapshotPcx(odd.data(), 0, 1).empty());
    EXPECT_TRUE(render_EncodeSnapshotPcx(nullptr, 5, 1).empty());
}

TEST(SnapshotPcx, RunsSpanThePlanesOfARowAndEndWithIt) {
    const struct {
        const char* what;
        std::vector<uint32_t> pixels;
        int32_t width, height;
        std::vector<uint8_t> body;
    } cases[] = {
        // A lone 200 (red), then its pad and the green and blue planes, all zero, as one run.
        {"lone 200", {0xC80000u}, 1, 1, {0xC1, 0xC8, 0xC5, 0x00}},
        // Width 1 pads to 2: red 5 and a zero pad, green 7 and a pad, blue 0 and a pad running on.
        {"small values", {0x050700u}, 1, 1, {0x05, 0x00, 0x07, 0xC3, 0x00}},
        // 128 equal red bytes: 63, 63, 2; the blue plane runs on from the green one.
        {"red row",
         Flat(128, 1, 0x400000u),
         128,
         1,
         {0xFF, 0x40, 0xFF, 0x40, 0xC2, 0x40, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xC4, 0x00}},
        // Two rows of zeros: each row's 6 bytes are a run of their own.
        {"rows", Flat(2, 2, 0), 2, 2, {0xC6, 0x00, 0xC6, 0x00}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> f = render_EncodeSnapshotPcx(c.pixels.data(), c.width, c.height);
        ASSERT_GE(f.size(), SNAPSHOT_PCX_HEADER) << c.what;
        EXPECT_EQ(c.body, std::vector<uint8_t>(f.begin() + SNAPSHOT_PCX_HEADER, f.end())) << c.what;
    }
}

// A picture with long runs, lone bytes of 192 and more and noise: its file's bytes hash to the
// value the thumbnail writer has always produced, in memory and through the file.
TEST(SnapshotPcx, VariedPictureKeepsItsBytes) {
    std::vector<uint32_t> px(128 * 128);
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x = 0; x < 128; ++x) {
            const uint32_t r = (x * x + y) & 0xFF, g = x / 9 == y / 9 ? 0xC8 : (y * 5) & 0xFF;
            const uint32_t b = x < 64 ? 0x10 : (x ^ y) & 0xFF;
            px[y * 128 + x] = r << 16 | g << 8 | b;
        }
    auto fnv = [](const std::vector<uint8_t>& bytes) {
        uint64_t h = 1469598103934665603ull;
        for (uint8_t c : bytes) h = (h ^ c) * 1099511628211ull;
        return h;
    };
    const uint64_t expected = 0x50d8ce409e65dbb3ull;  // 29,654 bytes
    const std::vector<uint8_t> encoded = render_EncodeSnapshotPcx(px.data(), 128, 128);
    EXPECT_EQ(29654u, encoded.size());
    EXPECT_EQ(expected, fnv(encoded));
    testutil::ScratchDir dir;
    ASSERT_EQ(0, render_WriteSnapshotFile(dir.file("v.pcx").c_str(), px.data(), 128, 128));
    EXPECT_EQ(encoded, testutil::readFile(dir.file("v.pcx")));
}

class SnapshotFile : public gfxtest::LayerTest {
protected:
    // No dynamic-light drawing is left hooked in by other tests (their materials went with their
    // device).
    // No fog distance either: the terrain keeps the far distance of the last view that gave one,
    // and the other terrain tests expect their own.
    void SetUp() override {
        light_SetObjectHooks(nullptr);
        light_ResetPool();
        savedFog = env_State.fogDistance;
        env_State.fogDistance = 0;
        Start(GFX_BACKEND_NULL);
    }
    void TearDown() override {
        env_State.fogDistance = savedFog;
        render_FreeSnapshot();
        gfxtest::LayerTest::TearDown();
    }
    int32_t savedFog = 0;
};

TEST_F(SnapshotFile, SaveNameGetsThePcxExtensionAndReadsBack) {
    testutil::ScratchDir dir;
    EXPECT_EQ(-1, render_WriteSnapshotPcx("save1.bmx"));  // no target yet
    EXPECT_FALSE(testutil::fileExists(dir.file("save1.pcx")));
    render_Snapshot();
    ASSERT_NE(nullptr, render_State.snapshotTarget);
    ASSERT_EQ(0, render_WriteSnapshotPcx("save1.bmx"));  // the scratch folder is the working folder
    EXPECT_FALSE(testutil::fileExists(dir.file("save1.pcx.tmp")));
    ImageRec img;
    image_Clear(&img);
    ASSERT_EQ(IMAGE_OK, image_ReadPCX(&img, dir.file("save1.pcx").c_str()));
    EXPECT_EQ(128, img.width);
    EXPECT_EQ(128, img.height);
    image_Free(&img);
    // A name longer than the copy's bound is refused, not cut to another name.
    EXPECT_EQ(-1, render_WriteSnapshotPcx(std::string(400, 'a').c_str()));
    EXPECT_EQ(-1, render_WriteSnapshotPcx(nullptr));
}

// On the GL device: a picture drawn into the thumbnail target reads back with row 0 at the top
// and keeps that order through the file.
class SnapshotGl : public gfxtest::LayerTest {
protected:
    void SetUp() override { Start(GFX_BACKEND_GL); }
    void TearDown() override {
        render_FreeSnapshot();
        gfxtest::LayerTest::TearDown();
    }
};

TEST_F(SnapshotGl, TargetReadsBackTopRowFirst) {
    render_Snapshot();
    ASSERT_NE(nullptr, render_State.snapshotTarget);
    ASSERT_EQ(0, ghw_TargetSelect(render_State.snapshotTarget, 0xFF0000FFu, 1.0f));
    ASSERT_EQ(0, ghw_BeginScene());
    auto v = [](float x, float y) { return GScreenVertex{x, y, 0.5f, 1.0f, 0xFFFF0000u, 0, 0, 0, 0, 0}; };
    const GScreenVertex top[4] = {v(-0.5f, -0.5f), v(127.5f, -0.5f), v(127.5f, 31.5f), v(-0.5f, 31.5f)};
    ghw_MaterialSelect(ghw_GetSysMaterial(1), 0x700000);
    ASSERT_EQ(0, ghw_DrawPrimitive(GFXPT_TRIANGLEFAN, top, 4));
    ghw_EndScene();
    ghw_TargetDeselect(render_State.snapshotTarget);
    std::vector<uint32_t> px(128 * 128);
    ASSERT_EQ(0, render_State.snapshotTarget->GetSnapshot(nullptr, px.data(), int32_t(px.size()), 1));
    EXPECT_EQ(0xFF0000u, px[0] & 0xFFFFFF);
    EXPECT_EQ(0x0000FFu, px[127 * 128] & 0xFFFFFF);
    ASSERT_EQ(0, render_WriteSnapshotFile(dir.file("shot.pcx").c_str(), px.data(), 128, 128));
    ImageRec img;
    image_Clear(&img);
    ASSERT_EQ(IMAGE_OK, image_ReadPCX(&img, dir.file("shot.pcx").c_str()));
    EXPECT_EQ(0xFF0000u, img.pixels[5] & 0xFFFFFF);
    EXPECT_EQ(0x0000FFu, img.pixels[120 * 128 + 5] & 0xFFFFFF);
    image_Free(&img);
}

TEST(SnapshotReliability, FullOrReadOnlyFolderLeavesNoFile) {
    testutil::ScratchDir dir;
    const std::vector<uint32_t> px = Flat(128, 128, 0x123456u);
    // A folder that does not exist, then one without write permission (unless permissions do not
    // bind this user), then a disk that is full after 1,000 bytes.
    EXPECT_EQ(-1, render_WriteSnapshotFile(dir.file("none/save1.pcx").c_str(), px.data(), 128, 128));
    const std::string locked = dir.file("locked");
    ASSERT_EQ(0, mkdir(locked.c_str(), 0500));
    if (access(locked.c_str(), W_OK) != 0) {
        EXPECT_EQ(-1, render_WriteSnapshotFile((locked + "/save1.pcx").c_str(), px.data(), 128, 128));
        EXPECT_FALSE(testutil::fileExists(locked + "/save1.pcx"));
        EXPECT_FALSE(testutil::fileExists(locked + "/save1.pcx.tmp"));
    }
    chmod(locked.c_str(), 0700);

    // Noise so the file is larger than the limit.
    std::vector<uint32_t> noise(px.size());
    uint32_t s = 1;
    for (uint32_t& p : noise) p = (s = s * 1103515245u + 12345u) >> 8;
    rlimit old{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const int32_t full = render_WriteSnapshotFile(dir.file("save2.pcx").c_str(), noise.data(), 128, 128);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(-1, full);
    EXPECT_FALSE(testutil::fileExists(dir.file("save2.pcx")));
    EXPECT_FALSE(testutil::fileExists(dir.file("save2.pcx.tmp")));

    // An earlier thumbnail survives a failed write over it.
    ASSERT_EQ(0, render_WriteSnapshotFile(dir.file("save3.pcx").c_str(), px.data(), 128, 128));
    const std::vector<uint8_t> before = testutil::readFile(dir.file("save3.pcx"));
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(-1, render_WriteSnapshotFile(dir.file("save3.pcx").c_str(), noise.data(), 128, 128));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(before, testutil::readFile(dir.file("save3.pcx")));
}

}  // namespace
