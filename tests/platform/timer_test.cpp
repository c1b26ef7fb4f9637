#include "platform/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Calls {
    std::mutex lock;
    std::vector<Clock::time_point> at;
};

void record(void* user) {
    auto* calls = static_cast<Calls*>(user);
    std::lock_guard<std::mutex> hold(calls->lock);
    calls->at.push_back(Clock::now());
}

// Runs a timer of `periodMs` with a stride until it made `count` calls; returns when each came.
std::vector<Clock::time_point> runTimer(unsigned periodMs, unsigned stride, size_t count, Clock::time_point* start) {
    Calls calls;
    *start = Clock::now();
    PlatTimer* timer = plat_TimerStart(periodMs, record, &calls);
    EXPECT_NE(nullptr, timer);
    plat_TimerSetStride(timer, stride);
    const auto until = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(calls.lock);
            if (calls.at.size() >= count || Clock::now() > until) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    plat_TimerStop(timer);
    return calls.at;
}

// Calls that came within a quarter period of the one before belong to one wake-up.
size_t wakeups(const std::vector<Clock::time_point>& at, unsigned periodMs) {
    size_t n = 0;
    for (size_t i = 0; i < at.size(); ++i)
        if (i == 0 || at[i] - at[i - 1] > std::chrono::microseconds(periodMs * 250)) ++n;
    return n;
}

}  // namespace

// A stride of n keeps the schedule (the calls are the same in number and none comes early) and
// makes them in groups of n, one wake-up a group; a stride of 1 wakes for every call.
TEST(Timer, AStrideWakesOnceForSeveralCallsOnTheSameSchedule) {
    constexpr unsigned kPeriodMs = 20;
    constexpr size_t kCalls = 24;
    for (unsigned stride : {1u, 3u}) {
        SCOPED_TRACE(stride);
        Clock::time_point start;
        const std::vector<Clock::time_point> at = runTimer(kPeriodMs, stride, kCalls, &start);
        ASSERT_GE(at.size(), kCalls);
        for (size_t i = 0; i < kCalls; ++i)
            EXPECT_GE(at[i] - start, std::chrono::milliseconds(kPeriodMs * (i + 1))) << "call " << i << " came early";
        // The last call is at most a stride's periods late, and a loaded machine's scheduling more.
        EXPECT_LT(at[kCalls - 1] - start, std::chrono::milliseconds(kPeriodMs * (kCalls + stride) + 200));
        const size_t wakes = wakeups(std::vector<Clock::time_point>(at.begin(), at.begin() + kCalls), kPeriodMs);
        if (stride == 1) EXPECT_GE(wakes, kCalls * 3 / 4);  // a late wake may make two calls at once
        else EXPECT_LE(wakes, kCalls / stride + 2);
    }
}

// A shorter stride set while the thread sleeps through a long one is kept from the next period on.
TEST(Timer, AShorterStrideTakesEffectAtOnce) {
    Calls calls;
    const Clock::time_point start = Clock::now();
    PlatTimer* timer = plat_TimerStart(10, record, &calls);
    ASSERT_NE(nullptr, timer);
    plat_TimerSetStride(timer, 100);  // a wake-up a second
    std::this_thread::sleep_for(std::chrono::milliseconds(55));
    plat_TimerSetStride(timer, 1);
    const auto until = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(calls.lock);
            if (calls.at.size() >= 4 || Clock::now() > until) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    plat_TimerStop(timer);
    ASSERT_GE(calls.at.size(), 4u);
    // The calls due by then (about five) came at the change, long before the second was over.
    EXPECT_LT(calls.at[3] - start, std::chrono::milliseconds(500));
}
