// Segment and sight queries.
//  - query_LineOfSight between two people with 30 neighbours each (goal: at least 200,000 a
//    second on one core), counter queries_per_s;
//  - query_SweepObjects over 1,200 items against a plain loop of the sphere test alone (goal: at
//    most 2x per object).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "paired.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/query.h"

namespace {

constexpr int32_t U = 0x10000;

void setUp() {
    itemdef_FreeAll();
    const int32_t rows[][2] = {{0, 6}, {10, 3}, {1200, 1}, {2000, 5}};
    for (const auto& r : rows) {
        ItemDef* d = itemdef_Grow();
        d->id = r[0];
        d->category = r[1];
    }
    dcb_AllocArrays();
    dcb_ClearAll();
}

DCB* place(DCB* o, int32_t def, int32_t x, int32_t y) {
    o->def_index = def;
    o->def = itemdef_Get(def);
    o->radius = 2 * U;
    o->pos[0] = x;
    o->pos[1] = y;
    return o;
}

void BM_LineOfSight(benchmark::State& state) {
    setUp();
    DCB* a = place(&dcb_Arrays.people[0], 1, 0, 0);
    DCB* b = place(&dcb_Arrays.people[1], 1, 100 * U, 0);
    a->flags |= DCB_IN_BUILDING;
    b->flags |= DCB_IN_BUILDING;
    DCB* list[30];
    // Buildings near and along the line: each one passes the box test, half the closest approach.
    for (int i = 0; i < 30; ++i) list[i] = place(&dcb_Arrays.decorations[i], 3, (3 + 3 * i) * U, (i & 1 ? 5 : 1) * U);
    a->neighbours = b->neighbours = list;
    a->neighbour_count = b->neighbour_count = 30;
    const int32_t from[3] = {0, 0, U}, to[3] = {100 * U, 0, U};
    int64_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(query_LineOfSight(a, b, from, to, 0, 0, nullptr));
        ++n;
    }
    state.counters["queries_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
    dcb_FreeArrays();
}
BENCHMARK(BM_LineOfSight);

void BM_SweepItems(benchmark::State& state) {
    setUp();
    uint32_t seed = 12345;
    for (int i = 0; i < DCB_ITEMS; ++i) {
        seed = seed * 1103515245u + 12345u;
        place(&dcb_Arrays.items[i], 2, int32_t((seed >> 8) % 200) * U, int32_t((seed >> 20) % 200) * U - 100 * U);
    }
    dcb_Arrays.itemCount = DCB_ITEMS;
    const int32_t from[3] = {0, 0, 0}, to[3] = {200 * U, 0, 0};
    SegmentQuery base;
    query_InitSegment(&base, from, to, 0);
    bench::runPaired(
        state,
        [&] {
            SegmentQuery q = base;
            benchmark::DoNotOptimize(query_SweepObjects(dcb_Arrays.items, DCB_ITEMS, &q, 1));
        },
        [&] {
            // The sphere test alone: box, projection, closest point, distance.
            int32_t hits = 0;
            for (int i = 0; i < DCB_ITEMS; ++i) {
                const DCB& o = dcb_Arrays.items[i];
                bool inBox = true;
                for (int k = 0; k < 3; ++k)
                    inBox = inBox && o.pos[k] + o.radius >= base.boxMin[k] && o.pos[k] - o.radius <= base.boxMax[k];
                if (!inBox) continue;
                int64_t t = 0;
                for (int k = 0; k < 3; ++k) t += (int64_t(o.pos[k]) - base.start[k]) * base.direction[k];
                t /= 65536;
                double d2 = 0;
                for (int k = 0; k < 3; ++k) {
                    const double d = double(base.start[k] + t * base.direction[k] / 65536 - o.pos[k]);
                    d2 += d * d;
                }
                hits += std::sqrt(d2) <= o.radius;
            }
            benchmark::DoNotOptimize(hits);
        });
    dcb_FreeArrays();
}
BENCHMARK(BM_SweepItems)->Iterations(2000);

}  // namespace
