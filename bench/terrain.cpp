// Terrain queries over a full 1024 x 1024 map of rolling ground: trn_GetHeight and
// trn_GetHeightSmooth against a plain bilinear lookup written directly over the same array and
// points, trn_LineOfSight over 200-unit segments against a plain march that reads one sample per
// unit of the same segments, and trn_BuildShadowMap for the whole map.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/mem.h"
#include "terrain/trn.h"
#include "terrain_ground.h"

namespace {

constexpr int32_t U = 0x10000;

struct Map {
    std::vector<int32_t> xs, ys;  // query points
    std::vector<TrnPoint> from, to;
    Map() {
        bench::makeRollingGround();
        for (auto& row : trn_State.map.sectors)
            for (int32_t& e : row) e = 1;
        trn_State.map.sectors[0][1] = 3;
        trn_State.map.sectors[1][0] = 2;
        trn_State.map.sectors[1][1] = 4;
        trn_State.map.wrapMaskX = trn_State.map.wrapMaskY = 0;
        trn_BuildHeightPyramid();
        std::mt19937 rng(7);
        std::uniform_int_distribution<int32_t> pos(0, 1024 * U - 1);
        for (int i = 0; i < 4096; ++i) {
            xs.push_back(pos(rng));
            ys.push_back(-pos(rng));
        }
        std::uniform_real_distribution<double> angle(0, 6.283185307179586);
        for (int i = 0; i < 1024; ++i) {
            double a = angle(rng);
            int32_t x = pos(rng) / 2 + 256 * U, y = -(pos(rng) / 2 + 256 * U);
            // Segments well above the ground: every one runs its whole length.
            from.push_back({x, y, 120 * U});
            to.push_back({x + static_cast<int32_t>(200 * U * std::cos(a)),
                          y + static_cast<int32_t>(200 * U * std::sin(a)), 110 * U});
        }
    }
};

Map& map() {
    static Map m;
    return m;
}

// The reference: bilinear over the array with the same fractions, no sectors; a function call as
// the query is (kept out of line so that the loop around it cannot be merged into it).
__attribute__((noinline)) int32_t plainBilinear(const uint16_t* d, int32_t x, int32_t y) {
    int32_t ny = -y;
    int32_t c = (x >> 16) & 1023, r = (ny >> 16) & 1023, c1 = (c + 1) & 1023, r1 = (r + 1) & 1023;
    uint64_t fx = uint32_t(x) & 0xFFFF, fy = uint32_t(ny) & 0xFFFF, gx = 65536 - fx, gy = 65536 - fy;
    uint64_t v =
        (d[r * 1024 + c] * gx + d[r * 1024 + c1] * fx) * gy + (d[r1 * 1024 + c] * gx + d[r1 * 1024 + c1] * fx) * fy;
    return static_cast<int32_t>(v >> 24);
}

void BM_TrnGetHeight(benchmark::State& state) {
    Map& m = map();
    for (auto _ : state) {
        int64_t sum = 0;
        for (size_t i = 0; i < m.xs.size(); ++i) sum += trn_GetHeight(m.xs[i], m.ys[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(m.xs.size()));
}
BENCHMARK(BM_TrnGetHeight);

void BM_TrnGetHeightSmooth(benchmark::State& state) {
    Map& m = map();
    for (auto _ : state) {
        int64_t sum = 0;
        for (size_t i = 0; i < m.xs.size(); ++i) sum += trn_GetHeightSmooth(m.xs[i], m.ys[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(m.xs.size()));
}
BENCHMARK(BM_TrnGetHeightSmooth);

void BM_PlainBilinear(benchmark::State& state) {
    Map& m = map();
    const uint16_t* d = trn_State.map.depth;
    for (auto _ : state) {
        int64_t sum = 0;
        for (size_t i = 0; i < m.xs.size(); ++i) sum += plainBilinear(d, m.xs[i], m.ys[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(m.xs.size()));
}
BENCHMARK(BM_PlainBilinear);

// Both lookups alternated within each iteration over the same points, so that the machine's load
// falls on both alike; the counter is the time of the query over the time of the reference.
void BM_SmoothOverPlainRatio(benchmark::State& state) {
    Map& m = map();
    const uint16_t* d = trn_State.map.depth;
    double query = 0, plain = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int64_t a = 0, b = 0;
        for (size_t i = 0; i < m.xs.size(); ++i) a += trn_GetHeightSmooth(m.xs[i], m.ys[i]);
        auto t1 = std::chrono::steady_clock::now();
        for (size_t i = 0; i < m.xs.size(); ++i) b += plainBilinear(d, m.xs[i], m.ys[i]);
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        query += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = plain > 0 ? query / plain : 0;
}
BENCHMARK(BM_SmoothOverPlainRatio);

void BM_TrnLineOfSight200(benchmark::State& state) {
    Map& m = map();
    for (auto _ : state) {
        int clear = 0;
        TrnPoint hit;
        for (size_t i = 0; i < m.from.size(); ++i) clear += trn_LineOfSight(&m.from[i], &m.to[i], &hit);
        benchmark::DoNotOptimize(clear);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(m.from.size()));
}
BENCHMARK(BM_TrnLineOfSight200);

// The reference: the same segments marched one unit per step straight over the array.
void BM_PlainMarch200(benchmark::State& state) {
    Map& m = map();
    const uint16_t* d = trn_State.map.depth;
    for (auto _ : state) {
        int clear = 0;
        for (size_t i = 0; i < m.from.size(); ++i) {
            int64_t dx = int64_t(m.to[i].x) - m.from[i].x, dy = int64_t(m.from[i].y) - m.to[i].y,
                    dz = int64_t(m.to[i].z) - m.from[i].z;
            int64_t len = std::max(std::llabs(dx), std::llabs(dy)), k = (int64_t{1} << 32) / len;
            int64_t x = m.from[i].x, ny = -int64_t(m.from[i].y), z = m.from[i].z, sx = dx * k >> 16, sy = dy * k >> 16,
                    sz = dz * k >> 16;
            int ok = 1;
            for (int64_t counter = 65536; counter > 0; counter -= k, x += sx, ny += sy, z += sz)
                if ((int64_t(d[((ny >> 16) & 1023) * 1024 + ((x >> 16) & 1023)]) << 8) >= z) {
                    ok = 0;
                    break;
                }
            clear += ok;
        }
        benchmark::DoNotOptimize(clear);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(m.from.size()));
}
BENCHMARK(BM_PlainMarch200);

void BM_TrnBuildShadowMap(benchmark::State& state) {
    map();
    std::vector<uint16_t> shadow(1024 * 1024);
    for (auto _ : state) {
        trn_ComputeShadowMap(trn_State.map.depth, shadow.data());
        benchmark::DoNotOptimize(shadow.data());
    }
}
BENCHMARK(BM_TrnBuildShadowMap)->Unit(benchmark::kMillisecond);

}  // namespace
