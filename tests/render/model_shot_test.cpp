// The sample models drawn alone as `tools/model_shot` draws them, from the sample pack: the box
// at both levels of detail, a colour variant, translucent panes over the box in key order and a
// texture scrolling with the clock, on headless GL (pixels) and on the null device (the same
// draws); and the frame written as a PCX file reads back the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "gfx/imagefile.h"
#include "model_shot.h"
#include "pff_writer.h"
#include "sample_data.h"
#include "sample_models.h"
#include "scratch.h"

using fixtures::ShotOptions;
using fixtures::ShotResult;

namespace {

constexpr int kShotW = 64, kShotH = 48;

class ModelShot : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<fixtures::PffWriterEntry> entries;
        fixtures::sample_AddModels(entries);
        ASSERT_TRUE(fixtures::pff_WriteFile(dir.file("resource.pff"), entries));
        file_Init();
        if (!mem_State.sysHeap.region) {
            ASSERT_EQ(0, mem_InitSys());  // pack records live on the "SYSMEM" heap
        }
        pack = pff_Open(dir.file("resource.pff").c_str());
        ASSERT_NE(nullptr, pack);
        file_MountArchive(0, pack);
    }
    void TearDown() override {
        file_MountArchive(0, nullptr);
        if (pack) pff_Close(pack);
        file_Init();
    }
    // The shots on GL (one device for them all, so its programs are compiled once), each checked
    // against the same shot on the null device: the same draws.
    static std::vector<ShotResult> Shots(std::vector<ShotOptions> shots) {
        std::vector<ShotResult> gl(shots.size()), null(shots.size());
        {
            fixtures::ShotDevice device(GFX_BACKEND_GL, kShotW, kShotH);
            EXPECT_TRUE(device.ok());
            for (size_t i = 0; i < shots.size(); ++i)
                EXPECT_TRUE(device.Render(shots[i], &gl[i])) << shots[i].model << ": " << gl[i].error;
        }
        fixtures::ShotDevice device(GFX_BACKEND_NULL, kShotW, kShotH);
        for (size_t i = 0; i < shots.size(); ++i) {
            shots[i].backend = GFX_BACKEND_NULL;
            EXPECT_TRUE(device.Render(shots[i], &null[i])) << shots[i].model << ": " << null[i].error;
            EXPECT_EQ(gl[i].draws, null[i].draws) << shots[i].model;
            EXPECT_EQ(gl[i].triangles, null[i].triangles) << shots[i].model;
            if (gl[i].pixels.size() != size_t(kShotW * kShotH)) gl[i].pixels.assign(size_t(kShotW * kShotH), 0);
        }
        return gl;
    }
    static ShotOptions Opt(const char* model, int32_t level = 0, int32_t variant = 0, uint32_t clockMs = 0) {
        ShotOptions o;
        o.model = model;
        o.level = level;
        o.variant = variant;
        o.clockMs = clockMs;
        return o;
    }
    static uint32_t At(const ShotResult& s, int x, int y) { return s.pixels[size_t(y * kShotW + x)] & 0xFFFFFF; }
    static int Channel(uint32_t c, int i) { return int(c >> (16 - 8 * i) & 255); }
    // Each channel of `got` within `tolerance` of `want` (0xRRGGBB, want given as three ints).
    static void ExpectNear(uint32_t got, const int want[3], int tolerance, const char* what) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(want[i], Channel(got, i), tolerance) << what << " channel " << i;
    }

    testutil::ScratchDir dir;
    PffArchive* pack = nullptr;
};

}  // namespace

TEST_F(ModelShot, BoxAtBothLevelsAndBadRequests) {
    const std::vector<ShotResult> s = Shots({Opt("SAMPLEBOX.3DI", 0), Opt("samplebox.3di", 1)});
    const ShotResult &l0 = s[0], &l1 = s[1];
    EXPECT_EQ(1, l0.draws);
    EXPECT_EQ(2, l1.draws) << "level 1 draws the box as two batches";
    EXPECT_EQ(12, l0.triangles);
    EXPECT_EQ(12, l1.triangles);
    // The textured box fills the centre; both levels cover the same pixels in the same colours.
    EXPECT_NE(0u, At(l0, kShotW / 2, kShotH / 2));
    EXPECT_GT(Channel(At(l0, kShotW / 2, kShotH / 2), 2), Channel(At(l0, kShotW / 2, kShotH / 2), 0))
        << "the box texture is blue";
    EXPECT_EQ(0u, At(l0, 0, 0));
    EXPECT_EQ(l0.pixels, l1.pixels);

    ShotOptions o = Opt("SAMPLEBOX.3DI", 2);
    o.backend = GFX_BACKEND_NULL;
    ShotResult r;
    EXPECT_FALSE(fixtures::shot_Render(o, &r));
    EXPECT_EQ("no level 2", r.error);
    o.model = "NOSUCH.3DI";
    o.level = 0;
    EXPECT_FALSE(fixtures::shot_Render(o, &r));
    EXPECT_EQ("cannot load NOSUCH.3DI", r.error);
    o.width = 0;
    EXPECT_FALSE(fixtures::shot_Render(o, &r));
    EXPECT_EQ("no device", r.error);

    // The frame written as a 24-bit PCX file reads back as drawn.
    ASSERT_TRUE(fixtures::shot_WritePcx(l0, kShotW, kShotH, "box.pcx"));  // the test runs in its scratch folder
    ImageRec back{};
    const std::vector<uint8_t> pcx = testutil::readFile("box.pcx");
    ASSERT_EQ(0, image_DecodePCX(&back, pcx.data(), pcx.size()));
    ASSERT_EQ(kShotW, back.width);
    ASSERT_EQ(kShotH, back.height);
    for (int i = 0; i < kShotW * kShotH; ++i)
        ASSERT_EQ(l0.pixels[size_t(i)] & 0xFFFFFF, back.pixels[i] & 0xFFFFFF) << i;
    image_Free(&back);
    EXPECT_FALSE(fixtures::shot_WritePcx(l0, kShotW + 1, kShotH, "bad.pcx"));
}

TEST_F(ModelShot, ColourVariantsChangeTheTexture) {
    const std::vector<ShotResult> s =
        Shots({Opt("SAMPLEVARIANT.3DI", 0, 0), Opt("SAMPLEVARIANT.3DI", 0, 1), Opt("SAMPLEVARIANT.3DI", 0, 2)});
    const uint32_t v0 = At(s[0], kShotW / 2, kShotH / 2), v1 = At(s[1], kShotW / 2, kShotH / 2),
                   v2 = At(s[2], kShotW / 2, kShotH / 2);
    EXPECT_GT(Channel(v0, 2), Channel(v0, 0)) << std::hex << v0;
    EXPECT_GT(Channel(v1, 0), Channel(v1, 1)) << "variant 1 is red " << std::hex << v1;
    EXPECT_GT(Channel(v2, 1), Channel(v2, 0)) << "variant 2 is green " << std::hex << v2;
}

// The far red pane is drawn before the near green one (the larger key first), each blended
// half over what lies behind: where they overlap the near pane lies over the far one.
TEST_F(ModelShot, TranslucentPanesBlendOverTheBoxInKeyOrder) {
    const ShotResult s = Shots({Opt("SAMPLEPANES.3DI")})[0];
    EXPECT_EQ(3, s.draws);
    const uint32_t box = At(s, kShotW / 2, 12), far = At(s, 22, kShotH / 2), near = At(s, 41, kShotH / 2),
                   both = At(s, kShotW / 2, kShotH / 2);
    int wantBoth[3], wrongBoth[3];
    for (int i = 0; i < 3; ++i) {
        // far = (red + box) / 2 and near = (green + box) / 2 give the pane colours
        const int nearPane = 2 * Channel(near, i) - Channel(box, i), farPane = 2 * Channel(far, i) - Channel(box, i);
        wantBoth[i] = (nearPane + Channel(far, i)) / 2;
        wrongBoth[i] = (farPane + Channel(near, i)) / 2;
    }
    ExpectNear(both, wantBoth, 3, "overlap");
    int differ = 0;
    for (int i = 0; i < 3; ++i) differ += std::abs(wantBoth[i] - wrongBoth[i]);
    EXPECT_GT(differ, 40) << "the two orders give different colours";
    EXPECT_GT(Channel(far, 0), Channel(box, 0) + 40) << "red over the box";
    EXPECT_LT(Channel(near, 2), Channel(box, 2) - 40) << "green over the box";
}

// The scrolling channel moves the two-colour texture by half its width in 2 s: the halves swap.
TEST_F(ModelShot, ScrollingChannelMovesWithTheClock) {
    const std::vector<ShotResult> s = Shots({Opt("SAMPLESCROLL.3DI", 0, 0, 0), Opt("SAMPLESCROLL.3DI", 0, 0, 2000)});
    const ShotResult &t0 = s[0], &t2 = s[1];
    const uint32_t upper0 = At(t0, kShotW / 2, 14), lower0 = At(t0, kShotW / 2, 32);
    const uint32_t upper2 = At(t2, kShotW / 2, 14), lower2 = At(t2, kShotW / 2, 32);
    EXPECT_NE(upper0, lower0) << "two colours";
    EXPECT_EQ(upper0, lower2);
    EXPECT_EQ(lower0, upper2);
}

// The shot tools on the null device open no GL or EGL library and no driver: of what the dynamic
// loader reports the process loading at run time, none is one of them. (The GL dispatch libraries
// a build may link at start-up load no driver.)
TEST(ShotToolsOnTheNullDevice, OpenNoGraphicsDriver) {
    testutil::ScratchDir dir;
    const std::string tools = testutil::buildDir() + "/tools/";
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string runs[] = {"model_shot " + dir.path() + " SAMPLEPANES.3DI --null",
                                "scene_shot " + dir.path() + " --null"};
    for (const std::string& run : runs) {
        const std::string cmd = "SDL_VIDEODRIVER=offscreen LD_DEBUG=files " + tools + run + " > out.txt 2> loader.txt";
        EXPECT_EQ(0, std::system(cmd.c_str())) << run << "\n" << testutil::readText("loader.txt");
        const std::string loader = testutil::readText("loader.txt");
        EXPECT_NE(std::string::npos, loader.find("file=")) << "the loader reported nothing: " << run;
        std::string opened;
        for (size_t at = 0, end; at < loader.size(); at = end + 1) {
            end = std::min(loader.find('\n', at), loader.size());
            const std::string line = loader.substr(at, end - at);
            if (line.find("dynamically loaded by") != std::string::npos) opened += line + "\n";
        }
        for (const char* library : {"libGL", "libEGL", "libOpenGL", "_dri.so", "libgallium"})
            EXPECT_EQ(std::string::npos, opened.find(library)) << run << " opened " << library << ":\n" << opened;
    }
}
