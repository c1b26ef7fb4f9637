// The navigation graph's two hot queries against plain references over the same graph, run in
// turn in every iteration:
//  - ainav_FindPath on a 2,000-node grid with crowded nodes and links marked with danger, against
//    a plain A* (binary heap, the same node distances and heuristic, no crowding or danger) over
//    the same 200 start and goal pairs (goal: at most 1.5x);
//  - ainav_FindNearestNode through the tree on 5,000 scattered nodes, against a scan of every node
//    with the same score, for 2,000 points near the nodes (goal: at least 10x faster); the two
//    answers are compared once before timing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <queue>
#include <vector>

#include "ai/nav.h"
#include "ain_writer.h"
#include "engine/math.h"
#include "paired.h"
#include "world/dcb.h"
#include "world/mission_load.h"

namespace {

constexpr int32_t U = 0x10000;

uint32_t navBenchNext(uint32_t& lcg, uint32_t range) {
    lcg = lcg * 1664525u + 1013904223u;
    return (lcg >> 8) % range;
}

int64_t g_navBenchPops = 0, g_navBenchPushes = 0;

// A plain A*: a binary heap keyed on length + distance to the goal, the same step distances.
int32_t navBenchPlainAStar(int32_t start, int32_t goal, std::vector<int32_t>& best, std::vector<int32_t>& from) {
    using Entry = std::pair<int64_t, int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    std::fill(best.begin(), best.end(), INT32_MAX);
    best[size_t(start)] = 0;
    open.push({0, start});
    ++g_navBenchPushes;
    while (!open.empty()) {
        const int32_t n = open.top().second;
        open.pop();
        ++g_navBenchPops;
        if (n == goal) break;
        const NavNode* node = ainav_GetNode(n);
        for (int32_t l = 0; l < node->linkCount; ++l) {
            const int32_t m = node->links[l];
            const int32_t length = best[size_t(n)] + ainav_NodeDistance(n, m);
            if (length >= best[size_t(m)]) continue;
            best[size_t(m)] = length;
            from[size_t(m)] = n;
            open.push({int64_t(length) + ainav_NodeDistance(m, goal), m});
            ++g_navBenchPushes;
        }
    }
    int32_t steps = 0;
    for (int32_t at = goal; at != start && best[size_t(goal)] != INT32_MAX; at = from[size_t(at)]) ++steps;
    return steps;
}

void BM_NavFindPath(benchmark::State& state) {
    math_InitSinTable();
    dcb_AllocArrays();
    world_ClearAll();
    fixtures::AinFile f;
    constexpr int32_t kW = 50, kH = 40;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            fixtures::AinNode n;
            n.x = x * 2 * U, n.y = y * 2 * U;
            const uint16_t i = uint16_t(y * kW + x);
            if (x + 1 < kW) n.link(uint16_t(i + 1));
            if (x > 0) n.link(uint16_t(i - 1));
            if (y + 1 < kH) n.link(uint16_t(i + kW));
            if (y > 0) n.link(uint16_t(i - kW));
            f.nodes.push_back(n);
        }
    const std::vector<uint8_t> bytes = fixtures::ainFile(f);
    ainav_LoadImage(bytes.data(), int32_t(bytes.size()));
    ainav_InitPaths();
    DCB* p = &dcb_Arrays.people[0];
    p->def_index = 1;
    dcb_Arrays.peopleCount = 1;
    dcb_AttachPersonExt(p);  // a brain in formation 0: crowding counts
    uint32_t lcg = 58;
    for (int32_t i = 0; i < 300; ++i)
        ainav_GetNodeMutable(int32_t(navBenchNext(lcg, 2000)))->occupancy = uint8_t(1 + i % 25);
    for (int32_t i = 0; i < 300; ++i) {
        const int32_t a = int32_t(navBenchNext(lcg, 2000));
        const NavNode* n = ainav_GetNode(a);
        ainav_AddLinkDanger(a, n->links[0], 0x1900000);
    }
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int32_t i = 0; i < 200; ++i)
        pairs.push_back({int32_t(navBenchNext(lcg, 2000)), int32_t(navBenchNext(lcg, 2000))});
    std::vector<int32_t> best(2000), from(2000);
    static int64_t expansions = 0;
    ainav_State.onSearch = [](const NavSearchTrace& t) { expansions += t.expansions; };
    for (const auto& q : pairs) ainav_FindPath(p, q.first, q.second);
    ainav_State.onSearch = nullptr;
    state.counters["expanded_per_search"] = double(expansions) / double(pairs.size());
    int64_t sink = 0;
    bench::runPaired(
        state,
        [&] {
            for (const auto& q : pairs) sink += ainav_FindPath(p, q.first, q.second);
        },
        [&] {
            for (const auto& q : pairs) sink += navBenchPlainAStar(q.first, q.second, best, from);
        });
    benchmark::DoNotOptimize(sink);
    g_navBenchPops = g_navBenchPushes = 0;
    for (const auto& q : pairs) navBenchPlainAStar(q.first, q.second, best, from);
    state.counters["reference_popped_per_search"] = double(g_navBenchPops) / double(pairs.size());
    state.counters["reference_pushed_per_search"] = double(g_navBenchPushes) / double(pairs.size());
    // The cost of one heap entry taken off (with the work on its links), from the fastest runs.
    state.counters["measured_ns_per_pop"] = state.counters["measured_min"] * 1e6 / double(expansions);
    state.counters["reference_ns_per_pop"] = state.counters["reference_min"] * 1e6 / double(g_navBenchPops);
    world_ClearAll();
    ainav_FreeAll();
    ainav_FreePaths();
    dcb_FreeArrays();
}

int32_t navBenchScan(const int32_t at[3]) {
    int32_t best = kNavNone;
    int64_t bestScore = 0, bestDist = 0;
    for (int32_t i = 0; i < ainav_GetNodeCount(); ++i) {
        const NavNode* c = ainav_GetNode(i);
        const int32_t dx = std::abs(c->x - at[0]), dy = std::abs(c->y - at[1]), dz = std::abs(c->z - at[2]);
        const int64_t h = std::max<int64_t>(math_FastDistance(dx, dy, 0) - c->radius * 4096, 0);
        const int64_t score = h + std::max<int64_t>(dz - U, 0);
        const int64_t d = score == 0 ? math_FastDistance(dx, dy, dz) : 0;
        if (best == kNavNone || (score == 0 && bestScore == 0 ? d < bestDist : score < bestScore))
            best = i, bestScore = score, bestDist = d;
    }
    return bestScore > 0x80000 ? kNavNone : best;
}

void BM_NavNearestNode(benchmark::State& state) {
    math_InitSinTable();
    fixtures::AinFile f;
    uint32_t lcg = 5000;
    for (int32_t i = 0; i < 5000; ++i) {
        fixtures::AinNode n;
        n.x = int32_t(navBenchNext(lcg, 600)) * U, n.y = int32_t(navBenchNext(lcg, 600)) * U;
        n.z = int32_t(navBenchNext(lcg, 4)) * U;
        f.nodes.push_back(n);
    }
    const std::vector<uint8_t> bytes = fixtures::ainFile(f);
    ainav_LoadImage(bytes.data(), int32_t(bytes.size()));
    std::vector<std::array<int32_t, 3>> points;
    for (int32_t i = 0; i < 2000; ++i) {
        const NavNode* n = ainav_GetNode(int32_t(navBenchNext(lcg, 5000)));
        points.push_back({n->x + int32_t(navBenchNext(lcg, 0x20000)) - 0x10000, n->y, n->z});
    }
    int32_t same = 0;
    for (const auto& q : points) {
        const int32_t a = ainav_FindNearestNode(q.data(), 0x80000, nullptr), b = navBenchScan(q.data());
        const NavNode *na = ainav_GetNode(a), *nb = ainav_GetNode(b);
        same += a == b || (na && nb && na->x == nb->x && na->y == nb->y && na->z == nb->z);
    }
    int64_t sink = 0;
    bench::runPaired(
        state,
        [&] {
            for (const auto& q : points) sink += ainav_FindNearestNode(q.data(), 0x80000, nullptr);
        },
        [&] {
            for (const auto& q : points) sink += navBenchScan(q.data());
        });
    benchmark::DoNotOptimize(sink);
    state.counters["same_answers"] = same;
    ainav_FreeAll();
}

}  // namespace

BENCHMARK(BM_NavFindPath)->Iterations(7);
BENCHMARK(BM_NavNearestNode)->Iterations(7);
