// The mission draw's reach into the server status screen: a host without a display (a headless
// dedicated server on the offscreen driver) neither draws nor presents it.
#include <gtest/gtest.h>

#include "gfx/ghw.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"
#include "program/status_hooks.h"
#include "server/server_status.h"

namespace {

TEST(StatusHooks, AHostWithoutADisplayDrawsNoStatusScreen) {
    ASSERT_FALSE(plat_HasDisplay());  // the test programs run without a display
    gfx_SetDefaultBackend(GFX_BACKEND_NULL);
    gfxnull_ResetConfig();
    PlatWindow* window = plat_WindowCreate("status", 0, 0, 64, 48, PLAT_WINDOW_HEADLESS);
    ASSERT_NE(nullptr, window);
    ASSERT_EQ(0, ghw_Init());
    ASSERT_EQ(0, ghw_CreateDevice(nullptr, window, 0, 64, 48, 1, 1, 3, 0));
    srvstat_Reset();
    program_InstallStatusHooks();
    gfxnull_ClearCalls(ghw_GetDevice());
    for (int pass = 0; pass < 4; ++pass) program_DrawServerStatus();
    EXPECT_EQ(0, srvstat_State.redraws);
    EXPECT_TRUE(gfxnull_Calls(ghw_GetDevice())->empty());
    srvstat_Reset();
    ghw_DestroyDevice();
    ghw_Shutdown();
    plat_WindowDestroy(window);
}

}  // namespace
