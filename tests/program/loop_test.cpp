#include "program/loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character/rec.h"
#include "engine/sys.h"
#include "frontend/fe.h"
#include "frontend/menu.h"
#include "mission/mission.h"
#include "net/netmode.h"

namespace {

// The loop's clock: it moves only when a callback or a sleep moves it.
unsigned g_now = 0;
int g_sleeps = 0;
unsigned g_sleptMs = 0;
bool g_sleepAdvances = true;
unsigned fakeNow() { return g_now; }
void fakeSleep(unsigned ms) {
    ++g_sleeps;
    g_sleptMs += ms;
    if (g_sleepAdvances) g_now += ms;
}

// What one scripted state saw, pass by pass. Each draw moves the clock by the script's next
// value; once the script is over the next frame call ends the loop (the clock then moves 64 ms a
// pass, so that a frame call comes).
struct Script {
    std::vector<unsigned> elapsedAfterDraw;
    int inits = 0, exits = 0;
    std::vector<std::pair<int, int>> perPass;  // ticks and frame calls of each scripted pass
    int passTicks = 0, passFrames = 0;
    int sleepsAtFirstDraw = -1;
    unsigned sleptMsAtFirstDraw = 0;
};
Script g_script;

bool scriptOver() { return g_script.perPass.size() >= g_script.elapsedAfterDraw.size(); }
void scriptInit() { ++g_script.inits; }
int scriptFrame() {
    ++g_script.passFrames;
    if (!scriptOver()) return 0;
    loop_SetNextState(nullptr);
    return 1;
}
void scriptTick() { ++g_script.passTicks; }
void scriptDraw() {
    if (g_script.sleepsAtFirstDraw < 0) {
        g_script.sleepsAtFirstDraw = g_sleeps;
        g_script.sleptMsAtFirstDraw = g_sleptMs;
    }
    if (scriptOver()) {
        g_now += 64;
        return;
    }
    g_now += g_script.elapsedAfterDraw[g_script.perPass.size()];
    g_script.perPass.emplace_back(g_script.passTicks, g_script.passFrames);
    g_script.passTicks = g_script.passFrames = 0;
}
void scriptExit() { ++g_script.exits; }

int endAtOnceForIdle() {
    loop_SetNextState(nullptr);
    return 1;
}

const LoopState kScripted = {"Scripted", scriptInit, scriptFrame, scriptTick, scriptDraw, scriptExit, "scripted"};

class LoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 1000;
        g_sleeps = 0;
        g_sleptMs = 0;
        g_sleepAdvances = true;
        g_script = Script{};
        sys_SetClock(fakeNow, fakeSleep);
        rec_Reset();
        loop_CaptureStep = 2;
        menu_SetLoaded(false);
        server_SetHost(0);
        server_SetNetworked(0);
    }
    void TearDown() override {
        sys_SetClock(nullptr, nullptr);
        menu_SetLoaded(false);
        server_SetHost(0);
        server_SetNetworked(0);
        rec_Reset();
    }
};

TEST_F(LoopTest, StepsAndFramesFollowTheSmoothedElapsedTime) {
    // 40 ms between passes: the smoothing (7 x old + new + 4) / 8 brings the step count up
    // gradually; remainders below 64 units carry into the next pass; a frame every 4th step.
    g_script.elapsedAfterDraw = std::vector<unsigned>(12, 40);
    loop_Run(&kScripted);
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 1}, {5, 1},
                                                       {5, 1}, {6, 2}, {7, 2}, {7, 1}, {7, 2}, {8, 2}};
    EXPECT_EQ(expected, g_script.perPass);
    EXPECT_EQ(1, g_script.inits);
    EXPECT_EQ(1, g_script.exits);
    EXPECT_EQ(0, g_sleeps);
}

TEST_F(LoopTest, ElapsedTimeIsCappedAtHalfASecond) {
    // 1000 ms = 16,000 units is cut to 8,000 before smoothing: (7 x 16 + 8000 + 4) >> 3 = 1014,
    // which is 15 steps (without the cap it would be 31).
    g_script.elapsedAfterDraw = {1000, 0};
    loop_Run(&kScripted);
    ASSERT_EQ(2u, g_script.perPass.size());
    EXPECT_EQ(std::make_pair(15, 4), g_script.perPass[1]);
}

TEST_F(LoopTest, CapturedPlaybackAdvancesEightStepsEveryPass) {
    rec_State.playing = 1;
    rec_State.captureFlags = 2;
    g_script.elapsedAfterDraw = {0, 3, 500, 7};
    loop_Run(&kScripted);
    const std::vector<std::pair<int, int>> expected = {{8, 2}, {8, 2}, {8, 2}, {8, 2}};
    EXPECT_EQ(expected, g_script.perPass);
}

TEST_F(LoopTest, ThrottledPassSleepsUntilOneFramePeriodInOneCall) {
    struct Case {
        bool menu, host, networked, clockMoves;
        int expectedSleeps;
        unsigned expectedMs;  // asked for in all
    } cases[] = {
        {true, false, false, true, 1, 15},  // 16 units + 15 ms x 16 = 256: one sleep for all of it
        {false, true, true, true, 1, 15},   // a networked host throttles too
        {false, true, false, true, 0, 0},   // a host that is not networked does not
        {false, false, false, true, 0, 0},
        {true, false, false, false, 34, 500},  // a clock that stands still: at most 500 ms in all
    };
    for (const Case& c : cases) {
        SetUp();
        menu_SetLoaded(c.menu);
        server_SetHost(c.host);
        server_SetNetworked(c.networked);
        g_sleepAdvances = c.clockMoves;
        g_script.elapsedAfterDraw = {0};
        loop_Run(&kScripted);
        EXPECT_EQ(c.expectedSleeps, g_script.sleepsAtFirstDraw) << c.menu << c.host << c.networked << c.clockMoves;
        EXPECT_EQ(c.expectedMs, g_script.sleptMsAtFirstDraw) << c.menu << c.host << c.networked << c.clockMoves;
    }
}

// A dedicated server waits two frame periods a pass; a menu whose draw left its frame out waits
// three before the next pass (its clock unsmoothed), six after four such draws in a row and twelve
// after sixteen (with the 33 ms timer waking every third period meanwhile), and one again after a
// frame it drew.
std::vector<unsigned> g_waits;    // ms asked for before each draw
std::vector<uint32_t> g_strides;  // the timer's stride during that wait
bool g_leaveOut = true;
int idleFrame() { return g_waits.size() >= 20 ? endAtOnceForIdle() : 0; }
void idleDraw() {
    g_waits.push_back(g_sleptMs);
    g_strides.push_back(sys_State.timer.stride);
    g_sleptMs = 0;
    if (g_leaveOut) ++fe_State.menuFrame.skipped;
    else ++fe_State.menuFrame.drawn;
}

TEST_F(LoopTest, AnIdleMenuAndADedicatedServerWaitSeveralFramePeriods) {
    menu_SetLoaded(false);
    server_SetHost(1);
    server_SetNetworked(1);
    mission_State.localPlayer = 0;
    g_script.elapsedAfterDraw = {0};
    loop_Run(&kScripted);
    EXPECT_EQ(1, g_script.sleepsAtFirstDraw);
    EXPECT_EQ(31u, g_script.sleptMsAtFirstDraw) << "16 units + 31 ms: two frame periods";
    mission_State.localPlayer = 1;
    SetUp();
    const LoopState idle = {"Idle", nullptr, idleFrame, nullptr, idleDraw, nullptr, "idle"};
    for (bool leaveOut : {true, false}) {
        SetUp();
        menu_SetLoaded(true);
        g_leaveOut = leaveOut;
        g_waits.clear();
        g_strides.clear();
        loop_Run(&idle);
        ASSERT_GE(g_waits.size(), 20u);
        for (size_t i = 2; i < 20; ++i) {
            const bool still = leaveOut && i >= 4;  // after the draws of passes 0 to 3
            const bool quiet = leaveOut && i >= 16;
            EXPECT_EQ(still ? 3u : 1u, g_strides[i]) << "pass " << i;
            if (quiet) EXPECT_EQ(192u, g_waits[i]) << "twelve frame periods, pass " << i;
            else if (still) EXPECT_EQ(96u, g_waits[i]) << "six frame periods, pass " << i;
            else if (leaveOut) EXPECT_EQ(48u, g_waits[i]) << "three frame periods, pass " << i;
            else EXPECT_LE(g_waits[i], 16u) << "one frame period at most, pass " << i;
        }
    }
}

// A scripted run takes four steps and one frame a pass on any machine: here every reading of the
// clock is a millisecond later than the one before (a loaded machine) and draws take from 0 to
// 500 ms.
unsigned g_slowNow = 0;
unsigned slowFakeNow() { return g_now + ++g_slowNow; }

TEST_F(LoopTest, FixedStepPassesIgnoreTheClock) {
    loop_Timing.fixedStep = 1;
    g_slowNow = 0;
    sys_SetClock(slowFakeNow, fakeSleep);
    g_script.elapsedAfterDraw = {0, 1, 3, 17, 500, 2, 0, 64, 5, 9, 1, 1};
    loop_Run(&kScripted);
    loop_Timing.fixedStep = 0;
    // The first pass starts from the state's 16-unit remainder: 272 units, still four steps.
    const std::vector<std::pair<int, int>> fourStepsAFrame(12, {4, 1});
    EXPECT_EQ(fourStepsAFrame, g_script.perPass);
    EXPECT_EQ(0, g_sleeps);
}

// A frame call that ends the state still lets its step's tick run, and no draw follows.
int g_endTicks = 0, g_endDraws = 0;
int endAtOnce() {
    loop_SetNextState(nullptr);
    return 1;
}
void countTick() { ++g_endTicks; }
void countDraw() { ++g_endDraws; }

TEST_F(LoopTest, FrameResultEndsTheStateAfterThatStepsTick) {
    rec_State.playing = 1;
    rec_State.captureFlags = 2;  // guarantees steps in the first pass
    g_endTicks = g_endDraws = 0;
    const LoopState s = {"End", scriptInit, endAtOnce, countTick, countDraw, nullptr, ""};
    loop_Run(&s);
    EXPECT_EQ(1, g_endTicks);
    EXPECT_EQ(0, g_endDraws);
    EXPECT_EQ(nullptr, loop_CurrentState());
}

std::vector<std::string> g_events;
const LoopState* g_after = nullptr;
void aInit() {
    g_events.push_back("A init");
    loop_SetNextState(g_after);
}
void aExit() { g_events.push_back("A exit"); }
void bInit() { g_events.push_back("B init"); }
int bFrame() {
    g_events.push_back("B frame");
    return endAtOnce();
}
void bExit() { g_events.push_back("B exit"); }

TEST_F(LoopTest, StateWithoutFrameCallbackPassesStraightToThePendingState) {
    const LoopState b = {"B", bInit, bFrame, nullptr, nullptr, bExit, "b"};
    const LoopState a = {"A", aInit, nullptr, nullptr, nullptr, aExit, "a"};
    g_events.clear();
    g_after = &b;
    rec_State.playing = 1;
    rec_State.captureFlags = 2;  // steps in every pass
    loop_Run(&a);
    const std::vector<std::string> expected = {"A init", "A exit", "B init", "B frame", "B exit"};
    EXPECT_EQ(expected, g_events);
}

// Fills the history from inside a running state, then checks the back navigation.
LoopState g_menus[60];
int historyFrame() {
    for (int i = 0; i < 60; ++i) {
        g_menus[i] = LoopState{"H", nullptr, historyFrame, nullptr, nullptr, nullptr, ""};
        snprintf(g_menus[i].menu, sizeof g_menus[i].menu, "m%d", i + 1);
        loop_SetNextState(&g_menus[i]);
    }
    loop_SetNextState(nullptr);
    return 1;
}

TEST_F(LoopTest, HistoryKeepsFiftyEntriesAndBackToMovesTheIndexOnly) {
    const LoopState h = {"H", nullptr, historyFrame, scriptTick, nullptr, nullptr, "start"};
    rec_State.playing = 1;
    rec_State.captureFlags = 2;
    loop_Run(&h);
    // Entry 0 is the first state; entries 1..48 the first 48 calls; the 49th call and every
    // later one overwrite entry 49.
    EXPECT_EQ(49, loop_HistoryIndex());
    EXPECT_STREQ("start", loop_HistoryEntry(0)->menu);
    EXPECT_EQ(nullptr, loop_HistoryEntry(0)->tick);  // history copies carry no tick callback
    EXPECT_STREQ("m48", loop_HistoryEntry(48)->menu);
    EXPECT_STREQ("m60", loop_HistoryEntry(49)->menu);

    struct Case {
        const char* menu;
        int indexBefore;
        int indexAfter;
    } cases[] = {
        {"M10", 49, 9},       // found at 10 (any letter case): the index goes to the entry before it
        {"start", 20, 0},     // found at 0: stays 0
        {"nowhere", 30, 29},  // not in the history: one back from the current entry
        {"m40", 20, 19},      // only entries up to the current index count
        {nullptr, 5, 4},     {nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        loop_Run(&h);
        while (loop_HistoryIndex() > c.indexBefore) loop_BackTo(nullptr);
        ASSERT_EQ(c.indexBefore, loop_HistoryIndex());
        EXPECT_EQ(nullptr, loop_BackTo(c.menu));
        EXPECT_EQ(c.indexAfter, loop_HistoryIndex()) << (c.menu ? c.menu : "(none)");
        EXPECT_EQ(nullptr, loop_GetNextState());
    }
}

int g_changeFrames = 0;
const LoopState* g_pendingAfterChange = reinterpret_cast<const LoopState*>(1);
void noTick() {}
int changeMenuFrame() {
    if (g_changeFrames++ == 0) {
        loop_SetNextState(nullptr);  // a change asked for earlier is dropped by the menu change
        loop_ChangeMenu("options");
        g_pendingAfterChange = loop_GetNextState();
        return 0;
    }
    return endAtOnce();
}

TEST_F(LoopTest, ChangeMenuKeepsTheStateAndAddsOneHistoryEntry) {
    g_changeFrames = 0;
    g_pendingAfterChange = reinterpret_cast<const LoopState*>(1);
    const LoopState m = {"Menu", nullptr, changeMenuFrame, noTick, nullptr, nullptr, "startup"};
    // Two frame calls in the first pass: the first changes the menu, the second ends the loop.
    rec_State.playing = 1;
    rec_State.captureFlags = 2;
    loop_Run(&m);
    EXPECT_EQ(2, g_changeFrames);  // the state kept running after the change
    EXPECT_EQ(1, loop_HistoryIndex());
    EXPECT_STREQ("options", loop_HistoryEntry(1)->menu);
    EXPECT_STREQ("Menu", loop_HistoryEntry(1)->name);
    // The entry is a copy of the state under the new menu (no tick, as every history copy), and
    // the change leaves nothing pending.
    EXPECT_EQ(&changeMenuFrame, loop_HistoryEntry(1)->frame);
    EXPECT_EQ(nullptr, loop_HistoryEntry(1)->tick);
    EXPECT_EQ(nullptr, g_pendingAfterChange);
    EXPECT_STREQ("options", menu_ActiveScreen());
    loop_BackToMenu("options");
    EXPECT_EQ(0, loop_HistoryIndex());
    EXPECT_STREQ("startup", menu_ActiveScreen());
}

TEST_F(LoopTest, SetNextStateFlushesTheKeyQueue) {
    input_ResetKeyboard();
    input_OnKeyDown('A', 0);
    loop_SetNextState(nullptr);
    EXPECT_EQ(0u, input_GetKey());
}

TEST_F(LoopTest, PassesPerSecondAndTotalTime) {
    // Passes 20 ms apart: the time sum counts each pass's accumulated units, carried remainders
    // included, so the 32,000-unit window closes at pass 106 with a sum of 32,016:
    // 106 x 16,000 / 32,016 = 52 passes a second.
    g_script.elapsedAfterDraw = std::vector<unsigned>(110, 20);
    loop_TakeTotalTime();
    loop_Run(&kScripted);
    EXPECT_EQ(52, loop_Timing.stats.passesPerSecond);
    // The clock moves only inside draw callbacks, whose time counts towards the pass.
    const int32_t total = loop_TakeTotalTime();
    EXPECT_EQ(0, (total - 110 * 20) % 64);
    EXPECT_GE(total, 110 * 20);
    EXPECT_EQ(0, loop_TakeTotalTime());
}

}  // namespace
