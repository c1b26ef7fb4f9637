// Mission events: one evaluation step over 1,000 events of four conditions each (a group death,
// a variable, a group-saw-group and a character-saw-character recorder condition; goal: at most 20
// microseconds a call), counter us_per_call; and the recorder calls (goal: at least 100 million a
// second), counter million_per_s. The conditions never all hold, so every visited event tests all
// four and none fires.
#include <benchmark/benchmark.h>

#include "mission/event.h"
#include "mission/notes.h"
#include "net/netmode.h"
#include "paired.h"
#include "world/world_state.h"

namespace {

constexpr int32_t kBenchEvents = 1000;

void BM_EventEvaluate(benchmark::State& state) {
    event_Reset();
    server_SetHost(1);
    for (int32_t g = 0; g < kEventGroups; ++g) world_State.groups[g].alive = 1;
    event_State.conditions.resize(size_t(kBenchEvents) * 4);
    event_State.events.resize(size_t(kBenchEvents));
    for (int32_t i = 0; i < kBenchEvents; ++i) {
        EventCondition* c = &event_State.conditions[size_t(i) * 4];
        c[0] = {0, 1, 4, i % 64, 0, 0, {}};             // group dead: false
        c[1] = {0, 4, 5, i % 256, 1, 0, {}};            // V >= 1: false
        c[2] = {0, 1, 1, i % 64, (i + 1) % 64, 0, {}};  // group saw group
        c[3] = {0, 2, 16, i % 128, (i + 3) % 128, 0, {}};
        MissionEvent& e = event_State.events[size_t(i)];
        e = MissionEvent{};
        e.conditionCount = 4;
        e.conditions = c;
        e.bound = 1;
    }
    double total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        total += bench::timeMs([] { event_Evaluate(); });
        ++runs;
    }
    if (runs) state.counters["us_per_call"] = total * 1000.0 / double(runs);
    event_Reset();
    server_SetHost(0);
}
BENCHMARK(BM_EventEvaluate)->Unit(benchmark::kMicrosecond);

void BM_EventRecorder(benchmark::State& state) {
    event_Reset();
    constexpr int32_t kCalls = 1 << 20;
    double total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        total += bench::timeMs([] {
            for (int32_t i = 0; i < kCalls; ++i) event_NoteSsnSawSsn(i & 127, (i >> 7) & 127);
        });
        ++runs;
    }
    if (total > 0) state.counters["million_per_s"] = double(runs) * kCalls / (total * 1000.0);
    event_Reset();
}
BENCHMARK(BM_EventRecorder)->Unit(benchmark::kMicrosecond);

}  // namespace
