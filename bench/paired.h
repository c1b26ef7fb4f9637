// Timing a measured piece of work against its reference in one benchmark: the two run in turn in
// every iteration (their order swapping each time), so both see the same machine load on a shared
// machine, and the counters give the minimum and median of each and their ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>
#include <algorithm>
#include <vector>

#include "platform/gfxdev_null.h"

namespace bench {

// Calls measured() and reference(), which each do their work once and return the milliseconds it
// took, once per iteration (work that runs in a child process or on other threads times itself). Counters in milliseconds: measured_min, measured_med, reference_min,
// reference_med; ratio_min (of the minima) and ratio_med (of the medians).
template <typename Measured, typename Reference>
void runPairedTimes(benchmark::State& state, Measured measured, Reference reference) {
    std::vector<double> m, r;
    bool measuredFirst = true;
    for (auto _ : state) {
        if (measuredFirst) {
            m.push_back(measured());
            r.push_back(reference());
        } else {
            r.push_back(reference());
            m.push_back(measured());
        }
        measuredFirst = !measuredFirst;
    }
    if (m.empty()) return;
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const double mMin = *std::min_element(m.begin(), m.end()), rMin = *std::min_element(r.begin(), r.end());
    const double mMed = median(m), rMed = median(r);
    state.counters["measured_min"] = mMin;
    state.counters["measured_med"] = mMed;
    state.counters["reference_min"] = rMin;
    state.counters["reference_med"] = rMed;
    state.counters["ratio_min"] = rMin > 0 ? mMin / rMin : 0;
    state.counters["ratio_med"] = rMed > 0 ? mMed / rMed : 0;
}

// CPU milliseconds that work() takes on this thread, system calls included: on a shared machine
// this counts only the work's own time, not the time other programs hold the core.
template <typename Work>
double timeMs(Work&& work) {
    auto now = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    };
    const double t0 = now();
    work();
    return now() - t0;
}

// runPairedTimes for work timed here: each is run once first to warm up.
template <typename Measured, typename Reference>
void runPaired(benchmark::State& state, Measured measured, Reference reference) {
    measured();
    reference();
    runPairedTimes(
        state, [&] { return timeMs(measured); }, [&] { return timeMs(reference); });
}

// Whether a measured frame and its reference make the same device work: runs frame() once on the null
// device `d` and stores its device calls and, of those, its draw calls in the counters `callsName`
// and `drawsName`. The device's record is emptied before and after, so earlier frames do not count
// and later ones do not grow it.
template <typename Frame>
void countDeviceCalls(benchmark::State& state, GfxDevice* d, Frame&& frame, const char* callsName,
                      const char* drawsName) {
    gfxnull_ClearCalls(d);
    frame();
    double calls = 0, draws = 0;
    for (const GfxCall& c : *gfxnull_Calls(d)) ++calls, draws += c.op == GFXCALL_DRAW;
    gfxnull_ClearCalls(d);
    state.counters[callsName] = calls;
    state.counters[drawsName] = draws;
}

}  // namespace bench
