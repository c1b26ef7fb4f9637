// The null graphics device a fuzz target draws on, made once per process: drawing writes real
// vertex and index buffers, nothing reaches a display. False when the device could not be made.
#pragma once

#include <cstdlib>

#include "gfx/ghw.h"
#include "gfx/ghw_objects.h"
#include "platform/gfxdev.h"
#include "platform/window.h"

inline bool fuzz_NullDevice() {
    static const bool ready = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        gfx_SetDefaultBackend(GFX_BACKEND_NULL);
        ghw_InstallObjectHooks();
        ghw_SetLogFile(nullptr);
        if (!plat_VideoStart()) return false;
        PlatWindow* window = plat_WindowCreate("fuzz", 0, 0, 64, 48, PLAT_WINDOW_HIDDEN);
        return window && ghw_Init() == 0 && ghw_CreateDevice(nullptr, window, 0, 64, 48, 1, 1, 3, 0) == 0;
    }();
    return ready;
}
