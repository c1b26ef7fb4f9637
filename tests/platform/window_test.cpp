/*
 * Opens a hidden 64 x 48 window, checks its client size, and drains the event queue for a pushed
 * quit before closing window and video in reverse order.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

TEST(Window, OpensHeadlessAndDeliversQuit) {
    ASSERT_TRUE(plat_VideoStart());
    PlatWindow* w = plat_WindowCreate("test", 0, 0, 64, 48, PLAT_WINDOW_HIDDEN);
    ASSERT_NE(nullptr, w);
    int cw = 0, ch = 0;
    plat_WindowClientSize(w, &cw, &ch);
    EXPECT_EQ(64, cw);
    EXPECT_EQ(48, ch);
    plat_PushQuit();
    PlatEvent ev;
    bool sawQuit = false;
    while (plat_PollEvent(&ev)) sawQuit |= ev.type == PLAT_EV_QUIT;
    EXPECT_TRUE(sawQuit);
    plat_WindowDestroy(w);
    plat_VideoStop();
}
