// The water's wave textures.
//
// BM_WaterWaves: water_UpdateWaves (both 128 x 128 textures, "w2a" colour and alpha and "w2b"
// bump offsets, from a new animation counter each frame; no device, so nothing is uploaded)
// against a reference doing the same work plainly: the same heights, blurs and texels with
// modulo wrapping and a second array per step (goal: at most 0.2 ms a frame). Counters in
// milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "paired.h"
#include "render/water.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace {

constexpr int N = WATER_WAVE_SIZE;

void BM_WaterWaves(benchmark::State& state) {
    water_InitWaves();
    std::vector<int> h(N * N), b(N * N), a(N * N);
    std::vector<uint32_t> colour(N * N), bump(N * N);
    int32_t counter = 0;
    auto at = [](const std::vector<int>& v, int y, int x) {
        return v[size_t(((y % N + N) % N) * N + (x % N + N) % N)];
    };
    auto measured = [&] {
        world_State.tickCount = ++counter;
        return bench::timeMs([&] { water_UpdateWaves(); });
    };
    auto reference = [&] {
        return bench::timeMs([&] {
            const int s = counter >> 1;
            for (int i = 0; i < N * N; ++i) {
                const int p = water_State.waves.phase[i];
                h[size_t(i)] = std::clamp(water_State.waves.sine[(p + ((p & 1) + 1) * s * 2) & 255] + 128, 0, 255);
            }
            for (int pass = 0; pass < 2; ++pass) {
                std::vector<int>& src = pass == 0 ? h : b;
                std::vector<int>& dst = pass == 0 ? b : a;
                for (int y = 0; y < N; ++y)
                    for (int x = 0; x < N; ++x)
                        dst[size_t(y * N + x)] =
                            (at(src, y + 1, x) + at(src, y, x + 1) + at(src, y + 1, x + 1) + at(src, y, x)) >> 2;
            }
            for (int y = 0; y < N; ++y)
                for (int x = 0; x < N; ++x) {
                    const int v = ((at(a, y + 1, x) + at(a, y, x + 1) + at(a, y + 1, x + 1) + at(a, y, x)) >> 2) - 128;
                    const int c = std::max(0, 128 - std::abs(v));
                    colour[size_t(y * N + x)] = uint32_t(255 - ((c * c >> 9) & 255)) << 24 | uint32_t(c) * 0x010101u;
                    const int du = std::clamp((at(a, y, x) - at(a, y, x - 1)) * 2 + 128, 0, 255);
                    const int dv = std::clamp((at(a, y, x) - at(a, y - 1, x)) * 2 + 128, 0, 255);
                    bump[size_t(y * N + x)] = uint32_t(du) << 16 | uint32_t(dv) << 8 | 0xFFu;
                }
        });
    };
    bench::runPaired(state, measured, reference);
    benchmark::DoNotOptimize(colour.data());
    benchmark::DoNotOptimize(bump.data());
    // The two do the same work: one more frame of each gives the same texels.
    water_UpdateWaves();
    reference();
    if (colour[777] != water_State.waves.colour[777] || bump[4242] != water_State.waves.bump[4242])
        state.SkipWithError("the reference computed other texels");
}
BENCHMARK(BM_WaterWaves)->Iterations(2000)->Unit(benchmark::kMillisecond);

}  // namespace
