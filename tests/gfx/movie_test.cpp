// Movie playback: texture sizing and formats, the black first frame, skipped movies, the keys and
// quit flag that stop a movie, device loss while playing, and the frames on the GL device.
#include "gfx/movie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../gfx/objects_fixture.h"
#include "engine/sys.h"
#include "movie_writer.h"
#include "platform/movie_codec.h"

namespace {

// The injected clock: every sleep of the movie loop advances it 5 ms and runs the test's step.
unsigned g_now = 0;
std::function<void()> g_onSleep;
unsigned fakeNow() { return g_now; }
void fakeSleep(unsigned) {
    g_now += 5;
    if (g_onSleep) g_onSleep();
}

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

class Movies : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        g_now = 1000;
        g_onSleep = nullptr;
        sys_SetClock(fakeNow, fakeSleep);
        input_FlushKeys();
        sys_State.quit = 0;
    }
    void TearDown() override {
        sys_SetClock(nullptr, nullptr);
        g_onSleep = nullptr;
        sys_State.quit = 0;
        gfx_SetCapsFilter(nullptr);
        LayerTest::TearDown();
    }
    // A movie of solid frames at 30 frames per second in "movie.frm".
    void WriteMovie(uint32_t w, uint32_t h, const std::vector<uint32_t>& colors) {
        const std::vector<uint8_t> f = fixtures::makeMovie(w, h, 30, fixtures::solidFrames(w, h, colors));
        ASSERT_TRUE(testutil::writeFile("movie.frm", f.data(), f.size()));
    }
    // Calls of one kind since the last clear, over all the frames the movie presented.
    int Count(GfxCallOp op) const { return int(gfxnull_CallCount(ghw_GetDevice(), op)); }
    // Posts one key press to the window procedure (or sets the quit flag for key 0) once
    // `presents` frames have been presented.
    void PressAfter(int presents, int vk) {
        g_onSleep = [this, presents, vk, done = false]() mutable {
            if (done || Count(GFXCALL_PRESENT) != presents) return;
            done = true;
            if (vk) sys_PostMessage(SYSMSG_KEYDOWN, uintptr_t(vk), 1);
            else sys_State.quit = 1;
        };
    }
};

}  // namespace

TEST_F(Movies, TextureSizeFollowsTheDevicesFreedomOfSizes) {
    struct Case {
        bool anySize;
        uint32_t w, h, tw, th;
        float right, bottom;
    };
    const Case cases[] = {
        {false, 640, 480, 1024, 512, 0.625f, 0.9375f},
        {true, 640, 480, 640, 480, 1.0f, 1.0f},
        {false, 5, 1100, 8, 2048, 5.0f / 8, 1100.0f / 2048},
        {false, 1024, 9, 1024, 16, 1.0f, 9.0f / 16},
    };
    for (const Case& c : cases) {
        if (started) LayerTest::TearDown();
        Start(GFX_BACKEND_NULL, 64, 48, [&](GfxNullAdapter& a) {
            if (c.anySize) a.caps.textureCaps |= GFXPTEXTURECAPS_NONPOW2CONDITIONAL;
        });
        WriteMovie(c.w, c.h, {0});
        movie_State = MovieState{};
        movie_State.movie = plat_MovieOpen("movie.frm");
        ASSERT_NE(nullptr, movie_State.movie);
        ASSERT_EQ(1, movie_CreateTexture());
        EXPECT_EQ(c.tw, movie_State.texture->width) << c.w << "x" << c.h;
        EXPECT_EQ(c.th, movie_State.texture->height);
        const float rect[4] = {0, 0, c.right, c.bottom};
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(rect[i], movie_State.textureRect[i]) << i;
        const float screen[4] = {0, 0, 64, 48};
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(screen[i], movie_State.screenRect[i]) << i;
        movie_OnDeviceLost();
        EXPECT_EQ(nullptr, movie_State.texture);
        plat_MovieClose(movie_State.movie);
        movie_State = MovieState{};
    }
}

TEST_F(Movies, FormatIsTheFirstTheDeviceAccepts) {
    struct Case {
        std::vector<uint32_t> refused;
        uint32_t format, surface, bytes;
    };
    const Case cases[] = {
        {{}, GFXFMT_X8R8G8B8, 3, 4},
        {{GFXFMT_X8R8G8B8}, GFXFMT_R5G6B5, 10, 2},
        {{GFXFMT_X8R8G8B8, GFXFMT_R5G6B5, GFXFMT_X1R5G5B5}, GFXFMT_A8R8G8B8, 5, 4},
        {{GFXFMT_X8R8G8B8, GFXFMT_R5G6B5, GFXFMT_X1R5G5B5, GFXFMT_A8R8G8B8, GFXFMT_A4R4G4B4}, GFXFMT_A1R5G5B5, 8, 2},
    };
    for (const Case& c : cases) {
        if (started) LayerTest::TearDown();
        Start(GFX_BACKEND_NULL);
        gfxnull_Config().deviceFormat = [&](uint32_t, uint32_t, uint32_t type, uint32_t format) {
            return type != GFXRTYPE_TEXTURE || std::find(c.refused.begin(), c.refused.end(), format) == c.refused.end();
        };
        WriteMovie(8, 8, {0});
        movie_State = MovieState{};
        movie_State.movie = plat_MovieOpen("movie.frm");
        ASSERT_EQ(1, movie_CreateTexture());
        EXPECT_EQ(c.format, movie_State.format);
        EXPECT_EQ(c.format, movie_State.texture->format);
        EXPECT_EQ(c.surface, movie_State.surfaceType);
        EXPECT_EQ(c.bytes, movie_State.bytesPerPixel);
        movie_OnDeviceLost();
        plat_MovieClose(movie_State.movie);
        movie_State = MovieState{};
    }
}

TEST_F(Movies, MoviesThatCannotPlayShowOnlyTheBlackFrame) {
    Start(GFX_BACKEND_NULL);
    const std::vector<uint8_t> otherCodec = {'B', 'I', 'K', 'i', 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    ASSERT_TRUE(testutil::writeFile("intro.bik", otherCodec.data(), otherCodec.size()));
    for (const char* file : {"missing.frm", "intro.bik"}) {
        ClearCalls();
        EXPECT_EQ(0, movie_Play(file));
        EXPECT_EQ(1, Count(GFXCALL_PRESENT)) << file;
        EXPECT_EQ(0, Count(GFXCALL_DRAW)) << file;
        const std::vector<GfxCall> calls = Calls();
        const auto clear =
            std::find_if(calls.begin(), calls.end(), [](const GfxCall& c) { return c.op == GFXCALL_CLEAR; });
        ASSERT_NE(calls.end(), clear);
        EXPECT_EQ(GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, clear->a & 3);
        EXPECT_EQ(0u, clear->b) << "black";
        EXPECT_EQ(0x3F7FFE00u, clear->c) << "depth";
    }
    // A texture the device cannot make skips the movie the same way.
    gfxnull_Config().deviceFormat = [](uint32_t, uint32_t, uint32_t type, uint32_t) {
        return type != GFXRTYPE_TEXTURE;
    };
    WriteMovie(8, 8, {kRed});
    ClearCalls();
    EXPECT_EQ(0, movie_Play("MOVIE.FRM"));
    EXPECT_EQ(1, Count(GFXCALL_PRESENT));
}

TEST_F(Movies, PlaysToTheEndUnlessEscapeSpaceOrQuitComesFirst) {
    Start(GFX_BACKEND_NULL);
    WriteMovie(16, 16, {kRed, kGreen, kBlue, kRed});
    struct Case {
        const char* what;
        int vk;  // 0: the quit flag instead of a key
        int presents;
    };
    const Case cases[] = {
        {"no key", 'A', 5},   // the black frame and all four frames
        {"Escape", 0x1B, 3},  // stops before the frame after the second
        {"Space", 0x20, 3},
        {"quit", 0, 3},
    };
    const int live = gfxnull_LiveObjects(ghw_GetDevice());
    for (const Case& c : cases) {
        input_FlushKeys();
        sys_State.quit = 0;
        PressAfter(3, c.vk);
        ClearCalls();
        const unsigned start = g_now;
        EXPECT_EQ(0, movie_Play("movie.frm"));
        EXPECT_EQ(c.presents, Count(GFXCALL_PRESENT)) << c.what;
        EXPECT_EQ(c.presents - 1, Count(GFXCALL_DRAW)) << c.what;
        if (c.presents == 5) {
            EXPECT_GE(g_now - start, 100u) << "four frames at 30 per second take 100 ms";
        }
        EXPECT_EQ(live, gfxnull_LiveObjects(ghw_GetDevice())) << "the movie texture is released";
        EXPECT_EQ(0, movie_State.active);
    }
}

TEST_F(Movies, ALostDevicePausesTheMovieAndItsTextureIsMadeAgain) {
    Start(GFX_BACKEND_NULL);
    WriteMovie(16, 16, {kRed, kGreen, kBlue});
    int sleeps = 0;
    g_onSleep = [&] {
        if (Count(GFXCALL_PRESENT) != 2) return;
        ++sleeps;
        if (sleeps == 1) gfxnull_SetCooperativeLevel(ghw_GetDevice(), GFX_ERR_DEVICELOST);
        if (sleeps == 20) gfxnull_SetCooperativeLevel(ghw_GetDevice(), GFX_ERR_DEVICENOTRESET);
    };
    const int live = gfxnull_LiveObjects(ghw_GetDevice());
    ClearCalls();
    EXPECT_EQ(0, movie_Play("movie.frm"));
    EXPECT_EQ(4, Count(GFXCALL_PRESENT)) << "every frame shown after the device came back";
    EXPECT_EQ(1, Count(GFXCALL_RESET));
    EXPECT_GE(sleeps, 20);
    EXPECT_EQ(live, gfxnull_LiveObjects(ghw_GetDevice()));
}

// ---- the frames on the GL device

TEST_F(Movies, TheLastFrameShownIsOnTheScreen) {
    Start(GFX_BACKEND_GL, 32, 24);
    WriteMovie(32, 24, {kRed, kGreen, kBlue});
    struct Case {
        int vk;
        uint32_t shown;
    };
    for (const Case& c : {Case{'A', kBlue}, Case{0x20, kGreen}}) {
        input_FlushKeys();
        // Without the null device's record, count the frames through the movie's own clock: at
        // 30 per second the second frame falls due at 33 ms; the key comes once it was shown.
        const unsigned start = g_now;
        g_onSleep = [&, start] {
            if (g_now - start == 40) sys_PostMessage(SYSMSG_KEYDOWN, uintptr_t(c.vk), 1);
        };
        EXPECT_EQ(0, movie_Play("movie.frm"));
        ASSERT_EQ(0, ghw_BeginScene());
        std::vector<uint32_t> shot = EndAndSnapshot();
        EXPECT_EQ(c.shown, shot[size_t(12) * 32 + 16] & 0xFFFFFF) << std::hex << shot[size_t(12) * 32 + 16];
    }
}
