// The front end's menu frame on the null device: what each frame sends to the device, a lost or
// reset device, and the picture cleared again after something wrote into it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frontend/fe.h"
#include "frontend/menu.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "pfx_scene.h"
#include "platform/gfxdev_null.h"
#include "sample_menus.h"
#include "scratch.h"

namespace {

struct FeFrameCalls {
    int clears = 0, begins = 0, ends = 0, presents = 0, draws = 0, resets = 0;
};

class FeRenderFrame : public ::testing::Test {
protected:
    testutil::ScratchDir dir;
    GfxDevice* dev = nullptr;

    void SetUp() override {
        ASSERT_TRUE(fixtures::sample_AddMenus(dir.path()));
        ASSERT_TRUE(fixtures::pfxScene_Open(GFX_BACKEND_NULL, 800, 600));
        dev = ghw_GetDevice();
        draw2d_State.screen = Canvas2D{800, 600, 0, 0, 799, 599};
        menu_Init(800, 600);
        ASSERT_EQ(1, menu_LoadFile("kqvmenus.mnu"));
        menu_BindCallbacks(menu_CallbackTable());
        menu_ActivateScreen("Startup", 0);
        menu_Update();
    }
    void TearDown() override {
        menu_Reset();
        fixtures::pfxScene_Close();
    }
    // One fe_RenderMenu and the device calls it made.
    FeFrameCalls frame() {
        gfxnull_ClearCalls(dev);
        fe_RenderMenu();
        FeFrameCalls n;
        for (const GfxCall& c : *gfxnull_Calls(dev)) {
            n.clears += c.op == GFXCALL_CLEAR && (c.a & GFXCLEAR_TARGET);
            n.begins += c.op == GFXCALL_BEGINSCENE;
            n.ends += c.op == GFXCALL_ENDSCENE;
            n.presents += c.op == GFXCALL_PRESENT;
            n.draws += c.op == GFXCALL_DRAW;
            n.resets += c.op == GFXCALL_RESET;
        }
        return n;
    }
    // The back buffer's pixel (x, y), or with `write` its new value.
    uint32_t pixel(int x, int y, const uint32_t* write = nullptr) {
        GfxSurface* t = nullptr;
        EXPECT_EQ(GFX_OK, dev->GetRenderTarget(&t));
        GfxLockedRect lr{};
        EXPECT_EQ(GFX_OK, dev->LockRect(t, &lr, nullptr, write ? 0u : uint32_t(GFXLOCK_READONLY)));
        uint8_t* at = static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4;
        uint32_t v = 0;
        if (write) std::memcpy(at, write, 4);
        std::memcpy(&v, at, 4);
        dev->UnlockRect(t);
        dev->Release(t);
        return v;
    }
};

// Every frame clears (the menu's model picture clears its own depth besides), opens and closes its scene, draws the whole screen and presents: none is
// skipped and none leaves its scene open for the next. (The first frame lays the screen out, so
// the draws are compared from the second on.)
TEST_F(FeRenderFrame, EveryFrameDrawsAndPresents) {
    int firstDraws = -1;
    for (int i = 0; i < 4; ++i) {
        const uint32_t counter = ghw_FrameCounter();
        const FeFrameCalls n = frame();
        EXPECT_EQ(1, n.clears) << "frame " << i;
        EXPECT_EQ(1, n.begins) << "frame " << i;
        EXPECT_EQ(1, n.ends) << "frame " << i;
        EXPECT_EQ(1, n.presents) << "frame " << i;
        EXPECT_GT(n.draws, 0) << "frame " << i;
        if (i == 1) firstDraws = n.draws;
        if (i > 1) {
            EXPECT_EQ(firstDraws, n.draws) << "frame " << i;
        }
        EXPECT_FALSE(ghw_SceneOpen()) << "frame " << i;
        EXPECT_EQ(counter + 1, ghw_FrameCounter()) << "frame " << i;
    }
}

// A lost device: nothing is sent and nothing presented. One that asks for a reset is reset and
// the frame is dropped; the next frame draws in full on the new back buffer.
TEST_F(FeRenderFrame, LostAndResetDevicesDropTheFrame) {
    frame();
    gfxnull_SetCooperativeLevel(dev, GFX_ERR_DEVICELOST);
    const uint32_t counter = ghw_FrameCounter();
    EXPECT_TRUE(gfxnull_Calls(dev) && frame().presents == 0);
    EXPECT_TRUE(gfxnull_Calls(dev)->empty());
    EXPECT_EQ(counter, ghw_FrameCounter());

    gfxnull_SetCooperativeLevel(dev, GFX_ERR_DEVICENOTRESET);
    const FeFrameCalls reset = frame();
    EXPECT_EQ(1, reset.resets);
    EXPECT_EQ(0, reset.presents + reset.draws + reset.begins);
    EXPECT_FALSE(ghw_SceneOpen());

    const uint32_t ink = 0xFF00FF00u;
    pixel(5, 7, &ink);
    const FeFrameCalls after = frame();
    EXPECT_EQ(1, after.presents);
    EXPECT_GT(after.draws, 0);
    EXPECT_EQ(0u, pixel(5, 7) & 0xFFFFFFu);
}

// The same clear every frame does not let a picture written between frames survive the next one.
TEST_F(FeRenderFrame, WrittenPixelsAreClearedByTheNextFrame) {
    frame();
    frame();
    const uint32_t ink = 0xFF00FF00u;
    for (int i = 0; i < 2; ++i) {
        pixel(799, 599, &ink);
        EXPECT_EQ(ink, pixel(799, 599));
        frame();
        EXPECT_EQ(0u, pixel(799, 599) & 0xFFFFFFu) << "frame " << i;
    }
}

}  // namespace
