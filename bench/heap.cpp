// A mission-load allocation pattern on a game heap and on the C library's allocator.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "engine/mem.h"

namespace {

constexpr int kAllocations = 50000;

// Mixed sizes, mostly small with some large tables; every third step frees an earlier block.
struct Step {
    size_t size;
    int freeIndex;  // index into the allocations made so far, or -1
};

const std::vector<Step>& pattern() {
    static const std::vector<Step> steps = [] {
        std::vector<Step> s;
        uint32_t seed = 12345;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (int i = 0; i < kAllocations; ++i) {
            uint32_t r = next();
            size_t size = (r % 16 == 0) ? 4096 + (r >> 8) % 60000 : 16 + (r >> 8) % 1000;
            int freeIndex = (i % 3 == 2) ? static_cast<int>(next() % static_cast<uint32_t>(i)) : -1;
            s.push_back({size, freeIndex});
        }
        return s;
    }();
    return steps;
}

template <typename Alloc, typename Free>
void run(benchmark::State& state, Alloc alloc, Free release) {
    std::vector<void*> blocks(kAllocations);
    for (auto _ : state) {
        const std::vector<Step>& steps = pattern();
        for (int i = 0; i < kAllocations; ++i) {
            blocks[i] = alloc(steps[i].size);
            if (steps[i].freeIndex >= 0) {
                release(blocks[steps[i].freeIndex]);
                blocks[steps[i].freeIndex] = nullptr;
            }
        }
        for (void*& p : blocks) {
            release(p);
            p = nullptr;
        }
    }
    state.SetItemsProcessed(state.iterations() * kAllocations);
}

void BM_HeapMissionLoad(benchmark::State& state) {
    static fastmemmanager heap{};
    if (!heap.region) mem_HeapCreate(&heap, 1, 0x20000000);
    run(state, [](size_t n) { return mem_FastAlloc(&heap, static_cast<int64_t>(n), "bench", 0); },
        [](void* p) { mem_FastFree(p); });
}
BENCHMARK(BM_HeapMissionLoad)->Unit(benchmark::kMillisecond);

void BM_MallocMissionLoad(benchmark::State& state) {
    run(state, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_MallocMissionLoad)->Unit(benchmark::kMillisecond);

}  // namespace
