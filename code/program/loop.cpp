// The main-loop runner: named loop states, the fixed 4 ms step and the tick, frame and draw calls.
#include "program/loop.h"

#include <algorithm>

#include "character/rec.h"
#include "engine/bytes.h"
#include "engine/music.h"
#include "engine/sys.h"
#include "frontend/fe.h"
#include "frontend/menu.h"
#include "mission/mission.h"
#include "net/inet.h"
#include "net/netmode.h"
#include "program/run_script.h"

int32_t loop_CaptureStep = 0;

constexpr uint32_t kUnitsPerMs = 16;
constexpr uint32_t kStepUnits = 64;    // 4 ms
constexpr uint32_t kFrameUnits = 256;  // 16 ms: one frame period
constexpr unsigned kMaxSleepMs = 500;  // the most a pass waits for its frame period
constexpr uint32_t kIdleFrames = 3;    // frame periods a pass waits after an idle menu frame
constexpr uint32_t kStillFrames = 6;   // and after kStillDraws of them in a row (a still screen)
constexpr int32_t kStillDraws = 4;
constexpr uint32_t kQuietFrames = 12;  // and after kQuietDraws in a row (still for about a second and a half)
constexpr int32_t kQuietDraws = 16;
constexpr uint32_t kServerFrames = 2;     // frame periods a pass of a dedicated server waits
constexpr uint32_t kIdleTimerStride = 3;  // 33 ms timer periods between its wake-ups in a still menu
constexpr uint32_t kStatsWindow = 32000;  // 2 s

static void smooth() {
    LoopTiming& t = loop_Timing;
    if (t.smoothed) t.accumulated = (7 * t.smoothed + t.accumulated + 4) >> 3;
    t.smoothed = t.accumulated;
    if (rec_State.playing && (rec_State.captureFlags & 2))
        t.accumulated = static_cast<uint32_t>(loop_CaptureStep) * kFrameUnits;
}

// Adds the time since `start` and moves `start` to now.
static void accumulate(unsigned* start) {
    const unsigned now = sys_TickCount();
    loop_Timing.accumulated += (now - *start) * kUnitsPerMs;
    *start = now;
}

static void resetStats() {
    LoopStats& s = loop_Timing.stats;
    s.passes = 0;
    s.timeSum = 0;
    s.smallest = kStatsWindow;
    s.largest = 1;
}

static void countPass() {
    LoopStats& s = loop_Timing.stats;
    const uint32_t a = loop_Timing.accumulated;
    ++s.passes;
    s.timeSum += a;
    if (a < s.smallest) s.smallest = a;
    if (a > s.largest) s.largest = a;
    if (s.timeSum >= kStatsWindow) {
        s.passesPerSecond = static_cast<int32_t>(static_cast<uint32_t>(s.passes) * 16000u / s.timeSum);
        resetStats();
    }
}

static int32_t countFramesDue() {
    const int32_t steps = static_cast<int32_t>(loop_Timing.accumulated / kStepUnits);
    int32_t due = 0;
    for (int32_t k = 0; k < steps; ++k)
        if (((loop_Timing.stepCounter + k) & 3) == 0) ++due;
    return due;
}

// One pass: measure, smooth, throttle, run the due steps, draw. Returns the last frame result.
static int runPass(const LoopState* s, unsigned* start, int frameResult) {
    LoopTiming& t = loop_Timing;
    runscript_Pass();
    if (t.fixedStep) {
        // Exactly one frame period, whatever the clock did: reading it here could add a stray
        // millisecond whenever the process is preempted, and four of those make an extra step.
        t.accumulated = t.accumulated % kStepUnits + kFrameUnits;
        *start = sys_TickCount();
    } else {
        accumulate(start);
    }
    const unsigned passBegin = *start;
    if (t.accumulated > kLoopMaxUnits) t.accumulated = kLoopMaxUnits;
    // A dedicated server (a networked host with nobody at this machine, out of the menus) waits two
    // frame periods and runs both frames at once: half the wake-ups and half the socket calls, the
    // same frames and messages, each at most one frame period later.
    const bool server = server_IsHost() && server_IsNetworked() && !mission_State.localPlayer && !menu_IsLoaded();
    // An idle menu's passes and a dedicated server's count the clock as it is: smoothing would
    // carry the long wait of one pass into the next, which would then wait only a part of its time.
    const bool smoothed = !t.fixedStep && !t.idle && !server;
    if (smoothed) smooth();
    t.throttle = (menu_IsLoaded() || (server_IsHost() && server_IsNetworked())) ? 1 : 0;
    // A throttled pass waits for one frame period, in one sleep for the whole missing time (the
    // clock may wake it early: it then sleeps again for what is left), at most 500 ms in all. A
    // networked host sends what its frame queued first and drains the game socket after the sleep.
    // After a menu frame that showed nothing new the pass waits three frame periods (and then runs
    // their frames together), after four in a row six, after sixteen twelve, or less when the
    // window has input: a menu that has stood still for a second and a half wakes about five times
    // a second, one that moves every other frame (the credits) keeps its pace, and in a window the
    // first change (a mouse move, a key) ends the wait at once (without a display, where only the
    // program's own queued input comes, at most 192 ms late). The menu music, queued more than a
    // second ahead, is fed at every pass.
    const bool still = t.idle >= kStillDraws;
    const uint32_t waits = t.idle >= kQuietDraws ? kQuietFrames
                           : still               ? kStillFrames
                           : t.idle              ? kIdleFrames
                           : server              ? kServerFrames
                                                 : 1;
    // Meanwhile the 33 ms timer, which counts the menus' ticks and refills the sound, wakes every
    // third period and makes its three ticks then (the counter at most two ticks behind meanwhile).
    // The sound kept a fifth of a second ahead of the device outlasts two of the device's 93 ms
    // periods, so a refill every 99 ms keeps it playing; a sound started meanwhile meets at most
    // 33 ms more delay than with a wake-up every other period.
    sys_SetTimerStride(still && t.throttle ? kIdleTimerStride : 1);
    const uint32_t due = static_cast<uint32_t>(t.throttle) * kFrameUnits * waits;
    for (unsigned slept = 0; !t.fixedStep && t.accumulated < due && slept < kMaxSleepMs;) {
        const unsigned missing = (due - t.accumulated + kUnitsPerMs - 1) / kUnitsPerMs;
        const unsigned ms = std::min(missing, kMaxSleepMs - slept);
        const unsigned before = sys_TickCount();
        bool input = false;
        if (server_IsHost() && server_IsNetworked() && inet_HostWait(static_cast<int>(ms)))
            slept += std::max(1u, sys_TickCount() - before);
        else if (t.idle) input = sys_WaitInput(ms), slept += ms;
        else sys_Sleep(ms), slept += ms;
        accumulate(start);
        if (input) break;
    }
    if (smoothed) smooth();
    countPass();
    if (!s->frame) return 1;
    t.framesDue = countFramesDue();
    t.firstFrame = 1;
    while (t.accumulated >= kStepUnits && frameResult == 0) {
        t.stepClock += 4;
        t.accumulated -= kStepUnits;
        t.lastSteps = t.accumulated < kFrameUnits ? 1 : 0;
        if ((t.stepCounter & 3) == 0) {
            frameResult = s->frame();
            t.firstFrame = 0;
        }
        if (s->tick) s->tick();
        ++t.stepCounter;
    }
    // The datagrams the frames queued leave now, together, not after the draw.
    if (server_IsHost() && server_IsNetworked()) inet_HostFlush();
    if (!loop_GetNextState()) {
        const int32_t idleDraws = t.idle;
        t.idle = 0;
        if (frameResult == 0 && s->draw) {
            t.drawReset = 0;
            const uint32_t skipped = fe_State.menuFrame.skipped;
            s->draw();
            if (t.drawReset) *start = sys_TickCount();
            if (fe_State.menuFrame.skipped != skipped && menu_IsLoaded()) t.idle = std::min(idleDraws + 1, kQuietDraws);
        }
        if (fe_MenuMusicOn) music_Update();
    }
    t.totalTime += static_cast<int32_t>(sys_TickCount() - passBegin);
    return frameResult;
}

static void runState(const LoopState* s) {
    LoopTiming& t = loop_Timing;
    if (s->init) {
        s->init();
        t.stepCounter = 0;
        t.smoothed = 0;
        t.throttle = 0;
        t.idle = 0;
        t.stats = LoopStats{};
        t.accumulated = kUnitsPerMs;
    }
    unsigned start = sys_TickCount();
    int frameResult = 0;
    while ((frameResult = runPass(s, &start, frameResult)) == 0) {}
    runscript_StateEnding(s);
    if (s->exit) s->exit();
}

void loop_Run(const LoopState* state) {
    loop_BeginHistory(state);
    loop_Timing.accumulated = kUnitsPerMs;
    for (const LoopState* s = state; s; s = loop_TakeNextState()) runState(s);
}
