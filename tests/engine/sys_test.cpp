#include "engine/sys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

uint32_t keyDown(int vk, uint32_t data = 0) {
    sys_WindowProc(nullptr, SYSMSG_KEYDOWN, static_cast<uintptr_t>(vk), static_cast<intptr_t>(data));
    return 0;
}
void keyUp(int vk) { sys_WindowProc(nullptr, SYSMSG_KEYUP, static_cast<uintptr_t>(vk), 0); }

class KeyboardQueue : public ::testing::Test {
protected:
    void SetUp() override { input_ResetKeyboard(); }
};

TEST_F(KeyboardQueue, EntriesCarryKeyCharacterAndModifierFlags) {
    struct Case {
        std::vector<int> held;  // keys down before the press
        int vk;
        uint32_t data;
        int ch;
        uint32_t expected;
    } cases[] = {
        {{}, 'A', 0, 'a', 'A' | ('a' << 8)},
        {{VK_SHIFT_KEY}, 'A', 0, 'A', 'A' | ('A' << 8) | (0x200u << 16)},
        {{VK_CONTROL_KEY, VK_SHIFT_KEY}, 'B', 0, 0, 'B' | (0xA00u << 16)},
        {{VK_CONTROL_KEY, VK_SHIFT_KEY}, 0x25, SYS_KEYDATA_EXTENDED, 0, 0x25 | (0xB00u << 16)},
        {{}, 0x141, 0, 0, 0x41},  // the low byte of the key code
    };
    for (const Case& c : cases) {
        input_ResetKeyboard();
        for (int k : c.held) keyDown(k);
        while (input_GetKey()) {}
        keyDown(c.vk, c.data);
        if (c.ch) sys_WindowProc(nullptr, SYSMSG_CHAR, static_cast<uintptr_t>(c.ch), 0);
        EXPECT_EQ(c.expected, input_GetKey()) << c.vk;
        EXPECT_EQ(0u, input_GetKey());
    }
}

TEST_F(KeyboardQueue, HeldKeyRepeatsWithTheRepeatFlag) {
    keyDown('W');
    keyDown('W', SYS_KEYDATA_REPEAT);
    keyDown('W', SYS_KEYDATA_REPEAT);
    EXPECT_EQ(static_cast<uint32_t>('W'), input_GetKey());
    EXPECT_EQ('W' | (0x80u << 16), input_GetKey());
    EXPECT_EQ('W' | (0x80u << 16), input_GetKey());
    EXPECT_EQ(1, sys_State.keyboard.down[static_cast<int>('W')]);
    keyUp('W');
    EXPECT_EQ(0, sys_State.keyboard.down[static_cast<int>('W')]);
}

TEST_F(KeyboardQueue, HundredTwentyEightUnreadPressesReadAsEmpty) {
    for (int i = 0; i < 127; ++i) keyDown('A' + i % 26);
    EXPECT_EQ(static_cast<uint32_t>('A'), input_GetKey());  // 127 still readable
    input_FlushKeys();
    for (int i = 0; i < 128; ++i) keyDown('A');
    EXPECT_EQ(0u, input_GetKey());
}

TEST_F(KeyboardQueue, FocusChangesClearTheKeyTableButKeepTheQueue) {
    for (uint32_t msg : {SYSMSG_KILLFOCUS, SYSMSG_SETFOCUS}) {
        keyDown(VK_SHIFT_KEY);
        sys_WindowProc(nullptr, msg, 0, 0);
        EXPECT_EQ(0, sys_State.keyboard.down[VK_SHIFT_KEY]);
        EXPECT_EQ(VK_SHIFT_KEY | (0x200u << 16), input_GetKey());  // Shift is down while it is pressed
    }
    EXPECT_EQ(1, sys_State.active);
}

TEST(WindowProc, MessagesAndResults) {
    sys_Reset();
    struct Case {
        uint32_t msg;
        uintptr_t wParam;
        intptr_t result;
    } cases[] = {
        {SYSMSG_ERASEBKGND, 0, 1},
        {SYSMSG_SYSCOMMAND, SYSCMD_KEYMENU, 0},      // Alt alone opens no menu
        {SYSMSG_SYSCOMMAND, SYSCMD_KEYMENU | 5, 0},  // low bits are masked off
        {SYSMSG_SYSCOMMAND, SYSCMD_SCREENSAVE, 0},
        {SYSMSG_COMMAND, 7, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, sys_WindowProc(nullptr, c.msg, c.wParam, 0)) << c.msg;
}

int g_hookCalls = 0;
intptr_t swallowAll(PlatWindow*, uint32_t, uintptr_t, intptr_t) {
    ++g_hookCalls;
    return 7;
}

TEST(WindowProc, MessageHookAnswersFirst) {
    input_ResetKeyboard();
    SysMessageHook old = sys_SetMessageHook(swallowAll);
    EXPECT_EQ(7, sys_WindowProc(nullptr, SYSMSG_KEYDOWN, 'A', 0));
    EXPECT_EQ(0u, input_GetKey());
    EXPECT_EQ(swallowAll, sys_SetMessageHook(old));
}

int g_destroyCalls = 0;
void countDestroy() { ++g_destroyCalls; }

// Runs the queue empty: a quit an earlier test in this process left there is not ours.
void drainQueue() {
    while (pump_messages() != 0) {}
}

TEST(WindowProc, DestroyStopsTheTimerCallsTheHookAndPostsQuit) {
    drainQueue();
    sys_Reset();
    sys_State.timerPeriod = 5;
    sys_State.active = 1;
    sys_State.timer.tickStep = 1;
    sys_StartTimer();
    ASSERT_EQ(1, sys_State.timer.running);
    g_destroyCalls = 0;
    sys_SetDestroyHook(countDestroy);
    sys_WindowProc(nullptr, SYSMSG_DESTROY, 0, 0);
    EXPECT_EQ(0, sys_State.timer.running);
    EXPECT_EQ(1, g_destroyCalls);
    EXPECT_EQ(1, sys_State.quit);
    EXPECT_EQ(1, pump_messages());  // the quit message
    EXPECT_EQ(0, pump_messages());
    sys_SetDestroyHook(nullptr);
}

std::atomic<int> g_calls{0};
intptr_t g_lastArg = 0;
void postedCall(intptr_t arg) {
    ++g_calls;
    g_lastArg = arg;
}

TEST(WindowProc, CallsPostedFromOtherThreadsRunOnThePump) {
    drainQueue();
    g_calls = 0;
    std::thread other([] {
        for (int i = 1; i <= 3; ++i) sys_PostCall(postedCall, i * 10);
    });
    other.join();
    EXPECT_EQ(0, g_calls.load());
    // A user message carries no function: an outside one runs only the queued calls.
    sys_PostMessage(SYSMSG_USER, reinterpret_cast<uintptr_t>(&postedCall), 99);
    EXPECT_EQ(0, pump_messages());
    EXPECT_EQ(3, g_calls.load());
    EXPECT_EQ(30, g_lastArg);
}

TEST(Timer, TicksOnlyWhileTheWindowIsActive) {
    sys_Reset();
    sys_State.timerPeriod = 2;
    sys_State.timer.tickStep = 1;
    sys_State.active = 0;
    sys_StartTimer();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(0, sys_GetTickCounter());
    sys_WindowProc(nullptr, SYSMSG_SETFOCUS, 0, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sys_GetTickCounter() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    sys_StopTimer();
    const int32_t stopped = sys_GetTickCounter();
    EXPECT_GE(stopped, 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(stopped, sys_GetTickCounter());  // joined: no tick after the stop
    EXPECT_EQ(0, sys_State.timer.running);
}

// The tick period against the clock: the set period (33 ms), 25 ms when none is set, and the
// counter advancing by the tick step. A tick never comes early (the timer waits for each due
// time), so 30 ticks take at least 30 periods; a wrong period shows as several ticks' worth.
TEST(Timer, TicksFollowThePeriodAgainstTheClock) {
    struct Case {
        int32_t period, step, wantMs;
    };
    const Case cases[] = {{33, 1, 33}, {0, 2, 25}};
    constexpr int kTicks = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        sys_Reset();
        sys_State.timerPeriod = c.period;
        sys_State.active = 1;
        sys_State.timer.tickStep = c.step;
        const auto start = std::chrono::steady_clock::now();
        sys_StartTimer();
        const auto until = start + std::chrono::seconds(10);
        while (sys_GetTickCounter() < kTicks * c.step && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double elapsedMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        sys_StopTimer();
        const int32_t ticks = sys_GetTickCounter();
        EXPECT_EQ(0, ticks % c.step);
        EXPECT_GE(ticks, kTicks * c.step);
        EXPECT_GE(elapsedMs, kTicks * c.wantMs - 1.0);
        // A 33 ms timer where 25 ms is due would need 240 ms more: far past scheduling noise.
        EXPECT_LT(elapsedMs, kTicks * c.wantMs + 200.0);
    }
    sys_Reset();
}

TEST(Cursor, CountedShowAndHide) {
    sys_ForceShowCursor();
    const int base = sys_CursorCount();
    EXPECT_GE(base, 0);
    sys_HideCursor();
    EXPECT_EQ(-1, sys_CursorCount());
    sys_HideCursor();
    EXPECT_EQ(-1, sys_CursorCount());
    sys_ShowCursor();
    EXPECT_EQ(0, sys_CursorCount());
    sys_HideCursor();
    sys_ForceShowCursor();
    EXPECT_EQ(0, sys_CursorCount());
}

// A fatal error ends the program through exit(). In a death test the child is a fork of the test
// program and shares its working folder; its exit must leave that folder to the parent, or every
// later test finds no working folder at all.
TEST(FatalExit, ADeathTestsChildLeavesTheWorkingFolderToTheParent) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");
    std::error_code ec;
    const std::filesystem::path before = std::filesystem::current_path(ec);
    ASSERT_FALSE(ec);
    EXPECT_EXIT(sys_FatalExit(), testing::ExitedWithCode(255), "");
    GTEST_FLAG_SET(death_test_style, style);
    const std::filesystem::path after = std::filesystem::current_path(ec);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(before, after);
    EXPECT_TRUE(std::filesystem::is_directory(before));
}

}  // namespace
