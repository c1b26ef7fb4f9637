// "Game Loop": the batch's mouse split, the exit code's next state and the command helpers.
#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine/sys.h"
#include "frontend/fe.h"
#include "mission/mission.h"
#include "net/netmode.h"
#include "platform/window.h"
#include "program/loop.h"

namespace {

struct GameLoopTest : ::testing::Test {
    void SetUp() override {
        mission_Reset();
        mission_ShutdownFlag = 0;
        netmode_Reset();
        loop_SetNextState(nullptr);
    }
    void TearDown() override {
        mission_Reset();
        mission_ShutdownFlag = 0;
        netmode_Reset();
        loop_SetNextState(nullptr);
    }
};

TEST_F(GameLoopTest, MouseIsSpreadOverTheBatchAndHandedOnWithThePreviousShare) {
    const int32_t moved[2] = {5, -1};
    int32_t handed[2];
    mission_ShareMouse(moved, 1, true, true, true, false, handed);
    EXPECT_EQ(20, handed[0]);  // one frame: first and last, the whole 4 dx
    EXPECT_EQ(-4, handed[1]);
    mission_Reset();
    const int32_t expected[3] = {6, 12, 14};  // shares 6, 6, 8
    for (int f = 0; f < 3; ++f) {
        mission_ShareMouse(moved, 3, f == 0, f == 2, true, false, handed);
        EXPECT_EQ(expected[f], handed[0]) << f;
    }
    mission_Reset();
    mission_ShareMouse(moved, 3, true, false, true, true, handed);  // the in-game menu is open
    EXPECT_EQ(0, handed[0]);
    EXPECT_EQ(0, handed[1]);
}

// The frame's mouse read through the window, as a person moves it: the game turns by the whole
// move; with the in-game menu open the pointer stays where the person put it for the menu, and the
// game turns not at all.
TEST_F(GameLoopTest, TheInGameMenuKeepsThePointerAndTheGameDoesNotTurn) {
    ASSERT_TRUE(plat_VideoStart());
    PlatWindow* win = plat_WindowCreate("game loop", 0, 0, 640, 480, 0);
    ASSERT_NE(nullptr, win);
    sys_State.window = win;
    sys_State.active = 1;
    input_Reset();
    loop_Timing.firstFrame = loop_Timing.lastSteps = loop_Timing.framesDue = 1;
    // The game holds the mouse: a move turns it by four times the move.
    mission_SplitMouse(false);
    ASSERT_TRUE(plat_PushMouseMove(40, -10));
    mission_SplitMouse(false);
    EXPECT_EQ(160, input_State.mouse.dx);
    EXPECT_EQ(-40, input_State.mouse.dy);
    // The in-game menu opens: the pointer is the menu's.
    mission_Reset();
    mission_SplitMouse(true);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(plat_PushMouseTo(100 + 50 * frame, 50));
        mission_SplitMouse(true);
        EXPECT_EQ(100 + 50 * frame, input_State.mouse.x) << frame;
        EXPECT_EQ(50, input_State.mouse.y) << frame;
        EXPECT_EQ(0, input_State.mouse.dx) << frame;
        EXPECT_EQ(0, input_State.mouse.dy) << frame;
    }
    sys_HoldMouse(0);
    sys_State.window = nullptr;
    sys_State.active = 0;
    plat_WindowDestroy(win);
    plat_VideoStop();
    input_Reset();
}

TEST_F(GameLoopTest, TheResetStartsTheClockAndItsFlagsOver) {
    missionclock_State = MissionClock{12, 5, 678, 0, 1, 1, 1, 1, "Bridge", 4};
    mission_SetPaused(1);
    ASSERT_EQ(1, mission_paused);
    mission_Reset();
    EXPECT_EQ(0, mission_tick);
    EXPECT_EQ(0, mission_ExitCode);
    EXPECT_EQ(0, mission_DrawnFrames);
    EXPECT_EQ(0u, mission_AnimClock);
    EXPECT_EQ(0, mission_paused);
    EXPECT_EQ(0, missionclock_State.frozen);
    EXPECT_EQ(0, missionclock_State.gameover);
    EXPECT_EQ(0, missionclock_State.saveLoading);
    EXPECT_EQ(0, missionclock_State.epilogRunning);
    EXPECT_STREQ("", missionclock_State.name);
}

TEST_F(GameLoopTest, ExitCodeChoosesTheNextState) {
    struct Case {
        int32_t code, networked, host, shutdown;
        int result;
        const char* next;  // null: none named
    } cases[] = {
        {0, 0, 1, 0, 0, nullptr},     {8, 0, 1, 0, 1, "Game Loop"},  {8, 1, 0, 1, 1, "Game Loop"},
        {4, 1, 0, 0, 1, "Game Loop"}, {4, 1, 1, 0, 1, "Post Menu"},  {1, 0, 1, 0, 1, "Post Menu"},
        {2, 0, 1, 0, 1, "Post Menu"}, {11, 1, 0, 0, 1, "Post Menu"}, {0, 0, 1, 1, 1, nullptr},
        {3, 1, 1, 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        loop_SetNextState(nullptr);
        server_SetNetworked(c.networked);
        server_SetHost(c.host);
        mission_ShutdownFlag = c.shutdown;
        missionclock_State.exitCode = c.code;
        EXPECT_EQ(c.result, mission_EndOfMissionCheck()) << c.code;
        const LoopState* next = loop_GetNextState();
        if (c.next) EXPECT_STREQ(c.next, next ? next->name : "none") << c.code;
        else EXPECT_EQ(nullptr, next) << c.code;
    }
}

TEST_F(GameLoopTest, CommandHelpersCycleTheirSettings) {
    for (int32_t want : {1, 2, 0}) {
        mission_CycleMapMode();
        EXPECT_EQ(want, mission_State.mapMode);
    }
    for (int i = 0; i < 11; ++i) mission_CycleViewSetting();
    EXPECT_EQ(0, mission_State.viewSetting);  // passed 10: the flag is set and the setting restarts
    EXPECT_EQ(1, mission_State.viewFlag);
    for (int i = 0; i < 11; ++i) mission_CycleViewSetting();
    EXPECT_EQ(11, mission_State.viewSetting);  // passed 10 again: the flag clears, the setting stays
    EXPECT_EQ(0, mission_State.viewFlag);
    mission_State.opticsActive = 1;
    mission_State.opticsSetting = 10;
    mission_CycleViewSetting();
    EXPECT_EQ(0, mission_State.opticsSetting);
    mission_State.shakeScale = 3;
    EXPECT_EQ(0, mission_ResetViewShake());
    EXPECT_EQ(0x10000, mission_State.shakeScale);
}

TEST_F(GameLoopTest, MissionFontsFollowTheScreenWidth) {
    struct Case {
        int32_t width;
        const char *regular, *bold;
        int32_t arialScale, impactScale;
    } cases[] = {{640, "Arial14n.fnt", "Arial12b.fnt", 0x10000, 640 * 65536 / 800},
                 {800, "Arial14n.fnt", "Arial14b.fnt", 0x10000, 0x10000},
                 {1024, "Arial16n.fnt", "Arial16b.fnt", 0x10000, 1024 * 65536 / 800},
                 {1280, "Arial16n.fnt", "Arial16b.fnt", 1280 * 65536 / 1024, 1280 * 65536 / 800},
                 {720, "Arial14n.fnt", "Arial12b.fnt", 720 * 65536 / 640, 720 * 65536 / 800}};
    for (const Case& c : cases) {
        const char* names[4];
        int32_t scales[4];
        mission_FontPlan(c.width, names, scales);
        EXPECT_STREQ(c.regular, names[0]) << c.width;
        EXPECT_STREQ(c.bold, names[1]) << c.width;
        EXPECT_STREQ("Impac22b.fnt", names[2]);
        EXPECT_STREQ("Impac38b.fnt", names[3]);
        EXPECT_EQ(c.arialScale, scales[1]) << c.width;
        EXPECT_EQ(c.impactScale, scales[3]) << c.width;
    }
}

}  // namespace
