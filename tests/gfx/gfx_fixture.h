// The graphics layer on the null device, started fresh for each test in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gfx/ghw.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"
#include "scratch.h"

namespace gfxtest {

inline int CountOf(const std::string& text, const std::string& piece) {
    if (piece.empty()) return 1;
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

class GhwNull : public ::testing::Test {
protected:
    void SetUp() override {
        gfx_SetDefaultBackend(GFX_BACKEND_NULL);
        gfxnull_ResetConfig();
        ghw_SetLogFile("ghw.txt");  // a new log, header first, in this test's folder
        ASSERT_TRUE(plat_VideoStart());
        window = plat_WindowCreate("gfx", 0, 0, 64, 48, PLAT_WINDOW_HIDDEN);
        ASSERT_NE(nullptr, window);
        ASSERT_EQ(0, ghw_Init());
    }
    void TearDown() override {
        ghw_DestroyDevice();
        ghw_Shutdown();
        // The identity ramp and no fog again: a later test in this process draws and reads unchanged values.
        ghw_SetGamma(1.0f);
        ghw_SetFogRange(0, 0, 1);
        ghw_SetFogColor(0);
        plat_WindowDestroy(window);
        gfxnull_ResetConfig();
    }
    // A device of width x (3/4 width), full screen unless `windowed`.
    int32_t Create(int32_t windowed = 0, int32_t width = 640, int32_t depthMode = 3, int32_t antialias = 0) {
        return ghw_CreateDevice(nullptr, window, 0, width, width * 3 / 4, 1, windowed, depthMode, antialias);
    }
    std::string Log() const { return testutil::readText(dir.file("ghw.txt")); }
    // The render and stage states a null device received since the last clear.
    std::vector<GfxCall> Calls() const { return *gfxnull_Calls(ghw_GetDevice()); }

    testutil::ScratchDir dir;
    PlatWindow* window = nullptr;
};

}  // namespace gfxtest
