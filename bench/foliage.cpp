// Foliage placement: trn_PlaceFoliage of the sample plant (two crossed quads, 8 vertices) on
// 1,024 tiles of rolling ground grown everywhere with a colour map, 36,864 instances a pass, each
// vertex with its height and its four-point colour. Counters: instances per second of the
// fastest and the median pass (goal: at least 5 million).
#include <benchmark/benchmark.h>

#include <time.h>
#include <algorithm>
#include <vector>

#include "gfx/model.h"
#include "model_writer.h"
#include "render/foliage.h"
#include "terrain/trn.h"
#include "terrain_ground.h"

namespace {

// Reads the calling thread's CPU time, so time spent waiting or preempted is not counted.
double nowMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void BM_PlaceFoliage(benchmark::State& state) {
    bench::makeRollingGround();
    std::vector<uint8_t> mask(256 * 256, 1);
    std::vector<uint32_t> colour(1024 * 1024);
    // The product is shifted down 8 bits and the alpha forced to 0xFF: i = 1 gives 0x9E3779B1,
    // then 0x9E3779, stored as 0xFF9E3779. Neighbouring texels thus differ strongly.
    for (size_t i = 0; i < colour.size(); ++i) colour[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    for (auto& row : trn_State.map.sectors)
        for (int32_t& e : row) e = 1;
    trn_State.map.foliageMap = mask.data();
    // Width and log2 must agree: 1 << 8 = 256, the side of the mask.
    trn_State.map.foliageWidth = 256;
    trn_State.map.foliageLog2 = 8;
    trn_State.map.colorMap = colour.data();
    trn_State.map.tint = 0xFF808080;
    trn_State.foliage[0].colorLower = 0;
    trn_State.foliage[0].colorUpper = 1;
    const std::vector<uint8_t> bytes = fixtures::mdl_Write(fixtures::mdl_FoliagePlant(0.6f, 1.5f, "bush.tga"));
    ModelNode node{};
    if (model_ReadMemory(&node, bytes.data(), bytes.size()) != 0 || trn_SetFoliageModel(0, &node) != 0) {
        state.SkipWithError("the plant model does not load");
        return;
    }
    std::vector<uint32_t> keys;
    // Steps of 16 over 512 give 32 x 32 = 1,024 keys, row in the low half and column in the high:
    // r = 16, c = 32 packs to 0x00200010.
    for (int32_t r = 0; r < 512; r += 16)
        for (int32_t c = 0; c < 512; c += 16) keys.push_back(uint32_t(r) | uint32_t(c) << 16);
    // Room for one call's largest output; each tile overwrites the last one's.
    std::vector<FoliageVertex> v(8 * TRN_FOLIAGE_INSTANCES);
    std::vector<uint16_t> ix(24 * TRN_FOLIAGE_INSTANCES);
    std::vector<double> ms;
    int64_t placed = 0;
    for (auto _ : state) {
        const double t0 = nowMs();
        int64_t n = 0;
        for (uint32_t key : keys) {
            int32_t nv = 0, ni = 0;
            trn_PlaceFoliage(0, key, v.data(), ix.data(), &nv, &ni);
            // Eight vertices make one plant, so nv = 288 counts as 36.
            n += nv / 8;
        }
        ms.push_back(nowMs() - t0);
        placed = n;
        benchmark::DoNotOptimize(v.data());
    }
    // Slot 0 lets go of the model before its node is released.
    trn_SetFoliageModel(0, nullptr);
    model_ReleaseNode(&node);
    trn_State.map.foliageMap = nullptr;
    trn_State.map.colorMap = nullptr;
    // Without a pass there is no front element to read below.
    if (ms.empty() || placed == 0) return;
    std::sort(ms.begin(), ms.end());
    state.counters["instances"] = double(placed);
    state.counters["per_s_min_time"] = double(placed) / (ms.front() * 1e-3);
    // With an even count this takes the upper middle: index 2 of 4.
    state.counters["per_s_median"] = double(placed) / (ms[ms.size() / 2] * 1e-3);
}
BENCHMARK(BM_PlaceFoliage)->Unit(benchmark::kMillisecond);

}  // namespace
