// A mission-load allocation pattern on a game heap and on the C library's allocator: warm passes
// (after a pass that faults the pages in), and the first pass of a fresh process, where both sides
// pay for their page faults.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/mem.h"
#include "paired.h"

extern char** environ;

namespace {

constexpr int kAllocations = 50000;
constexpr int64_t kHeapBytes = 0x20000000;
constexpr const char* kFirstPassVariable = "BRANNOCH_HEAP_BENCH_FIRST_PASS";

// Mixed sizes, mostly small with some large tables; every third step frees an earlier block.
struct Step {
    size_t size;
    int freeIndex;  // index into the allocations made so far, or -1
};

const std::vector<Step>& pattern() {
    static const std::vector<Step> steps = [] {
        std::vector<Step> s;
        s.reserve(kAllocations);  // one block, so building it leaves the allocator as it found it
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

// One pass of the pattern; every block is freed at the end.
template <typename Alloc, typename Free>
void pass(std::vector<void*>& blocks, Alloc alloc, Free release) {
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

void heapPass(fastmemmanager* heap, std::vector<void*>& blocks) {
    pass(
        blocks, [heap](size_t n) { return mem_FastAlloc(heap, static_cast<int64_t>(n), "bench", 0); },
        [](void* p) { mem_FastFree(p); });
}

void mallocPass(std::vector<void*>& blocks) {
    pass(
        blocks, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

// Warm passes: the game heap against malloc, alternating, each warmed by one pass first.
void BM_HeapAgainstMallocWarm(benchmark::State& state) {
    static fastmemmanager heap{};
    if (!heap.region && mem_HeapCreate(&heap, 1, kHeapBytes) != 0) return state.SkipWithError("no heap");
    std::vector<void*> blocks(kAllocations);
    bench::runPaired(
        state, [&] { heapPass(&heap, blocks); }, [&] { mallocPass(blocks); });
    state.SetItemsProcessed(state.iterations() * 2 * kAllocations);
}
BENCHMARK(BM_HeapAgainstMallocWarm)->Unit(benchmark::kMillisecond);

// The first pass in a fresh process: this program run again with kFirstPassVariable set to
// "heap" or "malloc"; the child does that one pass (the heap's creation included) and prints its
// milliseconds. A negative result when the child failed.
double firstPassInChild(const char* which) {
    int out[2];
    if (::pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(kFirstPassVariable) + "=" + which);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char text[64] = {};
    size_t got = 0;
    while (spawned == 0 && got + 1 < sizeof text) {
        const ssize_t n = ::read(out[0], text + got, sizeof text - 1 - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(out[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    char* endText = nullptr;
    const double ms = std::strtod(text, &endText);
    return endText != text ? ms : -1;
}

void BM_HeapAgainstMallocFirstPass(benchmark::State& state) {
    bool failed = false;
    auto child = [&failed](const char* which) {
        const double ms = firstPassInChild(which);
        failed |= ms < 0;
        return ms;
    };
    bench::runPairedTimes(
        state, [&] { return child("heap"); }, [&] { return child("malloc"); });
    if (failed) state.SkipWithError("a first-pass child failed");
}
BENCHMARK(BM_HeapAgainstMallocFirstPass)->Unit(benchmark::kMillisecond)->Iterations(10);

// In the child: one first pass, its milliseconds on standard output, and out before the
// benchmark library starts.
const bool kIsFirstPassChild = [] {
    const char* which = std::getenv(kFirstPassVariable);
    if (!which) return false;
    std::vector<void*> blocks(kAllocations);
    pattern();
    double ms = -1;
    if (std::strcmp(which, "heap") == 0) {
        ms = bench::timeMs([&] {
            static fastmemmanager heap{};
            if (mem_HeapCreate(&heap, 1, kHeapBytes) == 0) heapPass(&heap, blocks);
        });
    } else if (std::strcmp(which, "malloc") == 0) {
        ms = bench::timeMs([&] { mallocPass(blocks); });
    }
    std::printf("%.6f\n", ms);
    std::fflush(stdout);
    std::_Exit(ms < 0 ? 1 : 0);
}();

}  // namespace
