// The graphics layer with its texture, material and 2D modules on a fresh device for each test,
// in a scratch folder: the null device (recorded calls) or the GL device on the headless driver.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/ghw_objects.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"
#include "recorded_calls.h"
#include "scratch.h"

namespace gfxtest {

class LayerTest : public ::testing::Test {
protected:
    // Starts the layer on `backend`; `adapter` may edit the null device's adapter first.
    void Start(GfxBackend backend, int width = 64, int height = 48,
               const std::function<void(GfxNullAdapter&)>& adapter = nullptr) {
        gfx_SetDefaultBackend(backend);
        gfxnull_ResetConfig();
        if (adapter) adapter(gfxnull_Config().adapters.at(0));
        ghw_InstallObjectHooks();
        window = SharedWindow();
        ASSERT_NE(nullptr, window);
        ASSERT_EQ(0, ghw_Init());
        ASSERT_EQ(0, ghw_CreateDevice(nullptr, window, 0, width, height, 1, 1, 3, 0));
        started = true;
        screenWidth = width;
        screenHeight = height;
    }
    void TearDown() override {
        if (started) {
            ghw_DestroyDevice();
            ghw_Shutdown();
        }
        ghw_SetObjectHooks(GhwObjectHooks{});  // leave the layer as the next test expects it
        // A mission's fog outlives its device: the next test's models would be tinted by it.
        ghw_SetFogRange(0.0f, 0.0f, 1);
        ghw_SetFogColor(0);
        gfxnull_ResetConfig();
    }
    // One hidden window for the whole test program: the device sizes it, and making a window per
    // test would only repeat the platform's start-up work.
    static PlatWindow* SharedWindow() {
        static PlatWindow* shared =
            plat_VideoStart() ? plat_WindowCreate("gfx", 0, 0, 64, 48, PLAT_WINDOW_HIDDEN) : nullptr;
        return shared;
    }
    std::vector<GfxCall> Calls() const { return *gfxnull_Calls(ghw_GetDevice()); }
    // Opens a scene on a cleared back buffer.
    void BeginCleared(uint32_t color = 0xFF000000) {
        ASSERT_EQ(0, ghw_BeginScene());
        ghw_SetClearColor(color);
        ghw_Clear(nullptr, 3);
    }
    // Ends the scene; the back buffer as 0x00RRGGBB words, row 0 at the top.
    std::vector<uint32_t> EndAndSnapshot() {
        ghw_EndScene();
        std::vector<uint32_t> px(size_t(screenWidth) * screenHeight, 0xDEADBEEF);
        EXPECT_EQ(0, ghw_GetSnapshot(nullptr, px.data(), int32_t(px.size()), 1));
        return px;
    }
    void ClearCalls() const { gfxnull_ClearCalls(ghw_GetDevice()); }
    // The value last written to a render state, or -1 when none was.
    int64_t LastRenderState(uint32_t state) const { return gfxtest::lastRenderState(Calls(), state); }
    int64_t LastStageState(uint32_t stage, uint32_t type) const {
        return gfxtest::lastStageState(Calls(), stage, type);
    }

    testutil::ScratchDir dir;
    PlatWindow* window = nullptr;
    bool started = false;
    int screenWidth = 0, screenHeight = 0;
};

}  // namespace gfxtest
