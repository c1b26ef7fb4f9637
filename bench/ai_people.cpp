// AI people stepped by the world tick: 256 soldiers of two sides with the sample animations, each
// walking a two-marker path across a 120 x 120 unit field, meeting and scanning the other side.
//  - milliseconds per frame_WorldTick and microseconds per person per step (goal: at most 2 ms a step
//    on one core);
//  - the dearest of 64 consecutive steps against their mean (goal: at most 3x): a person's phase
//    moves by 36 from one person to the next, so every ground move, decision, target search and
//    look-around falls on every fourth step.
// The same 1024 steps run five times from the same start; each step counts with its cheapest
// run, so a step another program's load happened to slow down does not pass for a spike of the
// work (a real spike comes back in every run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "character/organic.h"
#include "character/player.h"
#include "net/netmode.h"
#include "paired.h"
#include "program/mission_frame.h"
#include "sample_anim_files.h"
#include "world/animmap.h"
#include "world/dcb.h"
#include "world/events.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace {

constexpr int32_t U = 0x10000;

struct Field : bench::SoldierWorld {
    Field() : SoldierWorld("bench_ai_people", 10) {
        soldier->kind.person.clipSize = 10;
        uint32_t lcg = 2024;
        auto next = [&lcg](int32_t range) {
            lcg = lcg * 1664525u + 1013904223u;
            return static_cast<int32_t>((lcg >> 8) % static_cast<uint32_t>(range));
        };
        // 128 paths of two markers each; two people share a path, one of each side.
        for (int32_t path = 0; path < 128; ++path) {
            for (int32_t k = 0; k < 2; ++k) {
                DCB* m = &dcb_Arrays.markers[2 * path + k];
                m->def_index = 1;
                m->pos[0] = next(120 * U);
                m->pos[1] = next(120 * U);
                m->radius = 2 * U;
                world_State.markerPaths[path].markers[k] = 2 * path + k;
            }
            world_State.markerPaths[path].count = 2;
        }
        dcb_Arrays.markerCount = 256;
        for (int32_t i = 0; i < DCB_PEOPLE; ++i) {
            DCB* p = &dcb_Arrays.people[i];
            p->def_index = 1;
            p->def = soldier;
            p->mission_id = i + 1;
            p->side = static_cast<uint8_t>(1 + (i & 1));
            p->radius = U;
            p->radar_sig = 100;
            p->pos[0] = next(120 * U);
            p->pos[1] = next(120 * U);
            p->yaw = next(0x10000) << 16;
            p->think = organic_Think;
            dcb_AttachPersonExt(p);
            PersonExt* x = p->person_ext;
            x->order_switch = 1;
            x->order_value1 = 1 + (i >> 1) % 127;
            x->distances[0] = 10 * U;
            x->distances[1] = 15 * U;
            x->distances[2] = 30 * U;
            x->delays[4] = 62;
        }
        dcb_Arrays.peopleCount = DCB_PEOPLE;
        for (int32_t i = 0; i < DCB_PEOPLE; ++i) organic_Spawn(&dcb_Arrays.people[i]);
        localperson_State.object = &dcb_Arrays.people[0];
        world_ResetTick();
        world_RebuildNeighbourLists();
    }
};

constexpr size_t kSteps = 1024;

void BM_AiPeopleTick(benchmark::State& state) {
    std::vector<double> ms(kSteps, 1e30), first;
    for (auto _ : state) {
        Field field;
        int32_t step = 0;
        for (; step < 256; ++step) frame_WorldTick(step);  // past the first decisions and searches
        for (size_t i = 0; i < kSteps; ++i) {
            const double t = bench::timeMs([&] { frame_WorldTick(++step); });
            ms[i] = std::min(ms[i], t);
            if (first.size() < kSteps) first.push_back(t);
            events_Clear();
        }
    }
    // The first run alone, as a loaded machine gives it.
    double firstSpike = 0;
    for (size_t at = 0; at + 64 <= first.size(); at += 64) {
        double sum = 0, top = 0;
        for (size_t i = at; i < at + 64; ++i) sum += first[i], top = std::max(top, first[i]);
        firstSpike = std::max(firstSpike, top / (sum / 64));
    }
    state.counters["first_run_worst_of_64_over_mean"] = firstSpike;
    // The dearest step of each run of 64 against that run's mean, worst over the runs.
    double spike = 0;
    for (size_t at = 0; at + 64 <= ms.size(); at += 64) {
        double sum = 0, top = 0;
        for (size_t i = at; i < at + 64; ++i) sum += ms[i], top = std::max(top, ms[i]);
        spike = std::max(spike, top / (sum / 64));
    }
    double sum = 0;
    for (double v : ms) sum += v;
    state.counters["tick_ms_mean"] = sum / double(ms.size());
    state.counters["tick_ms_max"] = *std::max_element(ms.begin(), ms.end());
    std::sort(ms.begin(), ms.end());
    state.counters["tick_ms_min"] = ms.front();
    state.counters["tick_ms_med"] = ms[ms.size() / 2];
    state.counters["us_per_person_med"] = ms[ms.size() / 2] * 1000.0 / double(DCB_PEOPLE);
    state.counters["worst_of_64_over_mean"] = spike;
}
BENCHMARK(BM_AiPeopleTick)->Iterations(5);

}  // namespace
