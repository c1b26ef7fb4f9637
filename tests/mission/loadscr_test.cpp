// The loading screen: which picture it shows, the redraw and creep rule on the null device, and
// the picture, bar, level colours and digits read back from the GL device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <vector>

#include "../gfx/objects_fixture.h"
#include "engine/math.h"
#include "engine/sys.h"
#include "gfx/canvas.h"
#include "gfx/imagefile.h"
#include "mission/loadscr.h"
#include "mission/mission.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "scratch.h"

namespace {

unsigned g_loadscrNow = 1000;
unsigned loadscrTestNow() { return g_loadscrNow; }
void loadscrTestSleep(unsigned ms) { g_loadscrNow += ms; }

void writeLoadscrPicture(const char* name, uint32_t colour) {
    std::vector<uint32_t> pixels(16 * 16, colour);
    ImageRec rec{};
    rec.pixels = pixels.data();
    rec.width = rec.height = 16;
    rec.pixelCount = 256;
    ASSERT_EQ(IMAGE_OK, image_WritePCX(&rec, name));
}

class LoadingScreen : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        g_loadscrNow = 1000;
        sys_SetClock(loadscrTestNow, loadscrTestSleep);
        mission_Reset();
        str_Copy(mission_State.missionFile, sizeof mission_State.missionFile, "m1.bms");
        server_SetNetworked(0);
        loadscr_ShowBar = 0;
        saved = draw2d_State.screen;
        math_InitSinTable();
    }
    void TearDown() override {
        loadscr_Reset();
        loadscr_ShowBar = 0;
        server_SetNetworked(0);
        sys_SetClock(nullptr, nullptr);
        draw2d_State.screen = saved;
        LayerTest::TearDown();
    }
    void StartScreen(GfxBackend backend, int w, int h) {
        Start(backend, w, h);
        draw2d_State.screen.width = w;
        draw2d_State.screen.height = h;
        draw2d_ResetClip(&draw2d_State.screen);
    }
    std::vector<uint32_t> Shot(int w, int h) {
        std::vector<uint32_t> shot(size_t(w) * h, 0xDEADBEEF);
        EXPECT_EQ(0, ghw_GetSnapshot(nullptr, shot.data(), w * h, 1));
        return shot;
    }
    static bool Near(uint32_t got, uint32_t want) {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)) > 6) return false;
        return true;
    }
    testutil::ScratchDir dir;
    Canvas2D saved{};
};

TEST_F(LoadingScreen, PictureChoiceAndKeyWait) {
    StartScreen(GFX_BACKEND_NULL, 64, 48);
    loadscr_Show();  // no picture at all: nothing to show, and the steps draw nothing
    EXPECT_EQ(nullptr, loadscr_State.picture);
    loadscr_Step(40);
    loadscr_AddText("x", 0, 50);
    EXPECT_EQ(0, loadscr_State.draws);
    writeLoadscrPicture("loadscrn.pcx", 0x102030);
    loadscr_Show();
    EXPECT_NE(nullptr, loadscr_State.picture);
    EXPECT_EQ(0, loadscr_State.keyWait);
    writeLoadscrPicture("m1.pcx", 0x405060);  // the mission's own picture asks for the key wait
    loadscr_Show();
    EXPECT_EQ(1, loadscr_State.keyWait);
    server_SetNetworked(1);  // never in a networked game
    loadscr_Show();
    EXPECT_NE(nullptr, loadscr_State.picture);
    EXPECT_EQ(0, loadscr_State.keyWait);
    // The reload screen fills both buffers, and only when its picture exists.
    const uint32_t presents = ghw_FrameCounter();
    loadscr_ShowReload();
    EXPECT_EQ(presents, ghw_FrameCounter());
    writeLoadscrPicture("mnurelod.pcx", 0x808080);
    loadscr_ShowReload();
    EXPECT_EQ(presents + 2, ghw_FrameCounter());
}

TEST_F(LoadingScreen, RedrawsEveryHundredMillisecondsCreepingTenAbove) {
    StartScreen(GFX_BACKEND_NULL, 64, 48);
    writeLoadscrPicture("loadscrn.pcx", 0x102030);
    loadscr_Show();
    const uint32_t presents = ghw_FrameCounter();
    // Without time passing, the bar creeps with each step until it reaches the value, but only the
    // new picture's first step is presented; a new value waits for a frame period since the last.
    for (int i = 0; i < 20; ++i) loadscr_Step(5);
    EXPECT_EQ(5, loadscr_State.shown);
    EXPECT_EQ(1, loadscr_State.draws);
    EXPECT_EQ(presents + 1, ghw_FrameCounter());
    loadscr_Step(6);
    EXPECT_EQ(6, loadscr_State.shown);
    EXPECT_EQ(1, loadscr_State.draws) << "within a frame period of the last";
    g_loadscrNow += kLoadscrFramePeriod;
    loadscr_Step(6);
    EXPECT_EQ(2, loadscr_State.draws) << "the waiting value, a frame period later";
    for (int i = 0; i < 3; ++i) loadscr_Step(9);
    EXPECT_EQ(9, loadscr_State.shown);
    EXPECT_EQ(2, loadscr_State.draws);
    g_loadscrNow += kLoadscrFramePeriod;
    loadscr_Step(9);
    EXPECT_EQ(3, loadscr_State.draws);
    // A bar still creeping is presented again once an interval has passed since the last frame.
    g_loadscrNow += kLoadscrFramePeriod;
    loadscr_Step(20);
    for (int i = 0; i < 5; ++i) loadscr_Step(20);
    EXPECT_EQ(15, loadscr_State.shown);
    EXPECT_EQ(4, loadscr_State.draws);
    g_loadscrNow += kLoadscrInterval;
    loadscr_Step(20);
    EXPECT_EQ(16, loadscr_State.shown);
    EXPECT_EQ(5, loadscr_State.draws);
    EXPECT_EQ(presents + 5, ghw_FrameCounter());
    // A new picture is presented at the value asked before.
    loadscr_Show();
    loadscr_Refresh();
    EXPECT_EQ(6, loadscr_State.draws);
    loadscr_State.shown = 20;
    g_loadscrNow += kLoadscrInterval - 1;
    loadscr_Refresh();
    EXPECT_EQ(6, loadscr_State.draws);
    loadscr_State.shown = 5;
    loadscr_State.requested = 5;
    // Every interval: one redraw, the spinner one on, the bar one up until value + 10.
    const struct {
        int32_t value, preset, calls, shown;  // preset: the bar's value first, -1 as it is
    } cases[] = {{5, -1, 1, 6}, {5, -1, 20, 15}, {95, -1, 10, 25}, {95, 98, 5, 100}};
    for (const auto& c : cases) {
        if (c.preset >= 0) loadscr_State.shown = c.preset;
        const int32_t before = loadscr_State.draws, spinner = loadscr_State.spinner;
        for (int i = 0; i < c.calls; ++i) {
            g_loadscrNow += kLoadscrInterval;
            loadscr_Step(c.value);
        }
        EXPECT_EQ(c.shown, loadscr_State.shown) << c.value << " x" << c.calls;
        EXPECT_EQ(before + c.calls, loadscr_State.draws);
        EXPECT_EQ((spinner + c.calls) & 7, loadscr_State.spinner);
    }
}

// A loader that asks for a new value at every millisecond gets one frame a frame period: 100 values
// over 100 ms present 7 frames (the first at once, then one each 16 ms), and the bar still shows the
// value asked for last once the period is over.
TEST_F(LoadingScreen, PresentsAtMostOnceAFramePeriod) {
    StartScreen(GFX_BACKEND_NULL, 64, 48);
    writeLoadscrPicture("loadscrn.pcx", 0x102030);
    loadscr_Show();
    const uint32_t presents = ghw_FrameCounter();
    for (int32_t v = 0; v < 100; ++v) {
        loadscr_Step(v);
        ++g_loadscrNow;
    }
    EXPECT_EQ(presents + 7, ghw_FrameCounter());
    EXPECT_EQ(7, loadscr_State.draws);
    g_loadscrNow += kLoadscrFramePeriod;
    loadscr_Refresh();
    EXPECT_EQ(8, loadscr_State.draws) << "the last value asked for is shown";
    EXPECT_EQ(99, loadscr_State.requested);
}

TEST_F(LoadingScreen, PictureBarAndDigitsOnTheScreen) {
    constexpr int W = 640, H = 480;
    StartScreen(GFX_BACKEND_GL, W, H);
    writeLoadscrPicture("loadscrn.pcx", 0x3060C0);
    loadscr_ShowBar = 1;
    loadscr_Show();
    ASSERT_NE(nullptr, loadscr_State.picture);
    loadscr_State.shown = 49;  // this draw shows 50 %
    loadscr_SetProgress(50);
    ASSERT_EQ(50, loadscr_State.shown);
    const std::vector<uint32_t> shot = Shot(W, H);
    auto at = [&](int vx, int vy) {
        int x = vx, y = vy;
        draw2d_ToScreen(&draw2d_State.screen, &x, &y);
        return shot[size_t(y) * W + x];
    };
    EXPECT_TRUE(Near(at(100, 100), 0x3060C0)) << std::hex << at(100, 100);
    EXPECT_TRUE(Near(at(1000, 20), 0x3060C0));
    EXPECT_TRUE(Near(at(420, 740), 0xFF5A00)) << std::hex << at(420, 740);  // the filled half
    EXPECT_TRUE(Near(at(600, 740), 0x3060C0)) << std::hex << at(600, 740);  // the empty half
    // The digits "50" right of the bar: white lines in their cells, the hundreds cell empty.
    int white = 0, hundreds = 0;
    for (int vy = 730; vy < 750; ++vy)
        for (int vx = 654; vx < 700; ++vx) {
            const bool lit = Near(at(vx, vy), 0xFFFFFF);
            white += lit;
            if (lit && vx < 665) ++hundreds;
        }
    EXPECT_GT(white, 10);
    EXPECT_EQ(0, hundreds);
}

TEST_F(LoadingScreen, MeterLevelColours) {
    constexpr int W = 512, H = 384;
    StartScreen(GFX_BACKEND_GL, W, H);
    ASSERT_EQ(0, ghw_BeginScene());
    ghw_SetClearColor(0xFF000000);
    ghw_Clear(nullptr, 3);
    const struct {
        int32_t value;
        uint32_t clock, colour;
    } cases[] = {
        {50, 0, 0x00FF00}, {95, 0, 0xE0E000}, {120, 0, 0xFF0000}, {200, 0x100, 0xFF4040}, {200, 0x000, 0xA02020}};
    for (size_t i = 0; i < std::size(cases); ++i)
        loadscr_DrawMeter(&draw2d_State.screen, 100, 100 + 40 * int32_t(i), 400, 20, cases[i].value, 0, 0,
                          cases[i].clock);
    ghw_EndScene();
    const std::vector<uint32_t> shot = Shot(W, H);
    for (size_t i = 0; i < std::size(cases); ++i) {
        int x = 110, y = 110 + 40 * int32_t(i);
        draw2d_ToScreen(&draw2d_State.screen, &x, &y);
        EXPECT_TRUE(Near(shot[size_t(y) * W + x], cases[i].colour))
            << cases[i].value << std::hex << " " << shot[size_t(y) * W + x];
    }
}

}  // namespace
