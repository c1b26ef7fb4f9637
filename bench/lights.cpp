// Dynamic-light selection: 500 live lights, the nearest touching each of 2,000 object boxes chosen
// once a frame (goal: at most 2 ms a frame on one core). The reference does the same work written
// plainly: the overlap test and squared distance over a vector of the same lights, then a stable
// sort of the hits. Counters in milliseconds per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gfx/light.h"
#include "paired.h"

namespace {

constexpr int32_t U = 0x10000;

struct Box {
    int32_t lo[3], hi[3];
};

uint32_t g_seed = 12345;
int32_t rnd(int32_t n) {
    g_seed = g_seed * 1103515245u + 12345u;
    return int32_t((g_seed >> 8) % uint32_t(n));
}

void BM_LightSelection(benchmark::State& state) {
    GhwCaps caps{};
    caps.drawPrimTL = caps.drawPrim2 = caps.drawPrim2Ex = 1;
    light_SetCaps(&caps);
    light_ResetPool();
    g_seed = 12345;
    // Lights over a 200 x 200 unit area, radius 2 to 10; objects of radius 1 over the same area.
    for (int i = 0; i < 500; ++i) {
        const int32_t p[3] = {rnd(200) * U, rnd(200) * U, rnd(10) * U};
        light_Alloc(p, (2 + rnd(9)) * U, 0xFFFFFF, LIGHT_PERMANENT, -1);
    }
    std::vector<Box> boxes(2000);
    for (Box& b : boxes)
        for (int a = 0; a < 3; ++a) {
            const int32_t c = (a == 2 ? rnd(10) : rnd(200)) * U;
            b.lo[a] = c - U;
            b.hi[a] = c + U;
        }
    struct Plain {
        int32_t pos[3], lo[3], hi[3];
    };
    std::vector<Plain> plain;
    for (int32_t i = 0; i < light_State.poolCount; ++i) {
        const LightRec& r = light_State.pool[i];
        plain.push_back({{r.position[0], r.position[1], r.position[2]},
                         {r.boxMin[0], r.boxMin[1], r.boxMin[2]},
                         {r.boxMax[0], r.boxMax[1], r.boxMax[2]}});
    }
    int64_t sink = 0;
    auto measured = [&] {
        for (const Box& b : boxes) {
            int32_t n = 0;
            const uint16_t* list = light_SelectForObject(b.lo, b.hi, &n, 4);
            sink += n ? list[0] : 0;
        }
    };
    std::vector<std::pair<int64_t, int32_t>> hits;
    hits.reserve(64);
    auto reference = [&] {
        for (const Box& b : boxes) {
            hits.clear();
            int64_t centre[3];
            for (int a = 0; a < 3; ++a) centre[a] = (int64_t(b.lo[a]) + b.hi[a]) / 2;
            for (size_t i = 0; i < plain.size() && hits.size() < 64; ++i) {
                const Plain& l = plain[i];
                bool overlap = true;
                for (int a = 0; a < 3 && overlap; ++a) overlap = l.lo[a] <= b.hi[a] && l.hi[a] >= b.lo[a];
                if (!overlap) continue;
                int64_t d2 = 0;
                for (int a = 0; a < 3; ++a) d2 += ((l.pos[a] - centre[a]) * (l.pos[a] - centre[a])) >> 16;
                hits.emplace_back(d2, int32_t(i));
            }
            std::stable_sort(hits.begin(), hits.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
            sink += hits.empty() ? 0 : (hits[0].second | 0x8000);
        }
    };
    bench::runPaired(state, measured, reference);
    benchmark::DoNotOptimize(sink);
    light_ResetPool();
    light_SetCaps(nullptr);
}
BENCHMARK(BM_LightSelection)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
