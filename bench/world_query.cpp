// Segment and sight queries.
//  - query_LineOfSight between two people with 30 neighbours each (goal: at least 200,000 a
//    second on one core), counter queries_per_s;
//  - query_SweepObjects over 1,200 items against a plain loop of the sphere test alone (goal: at
//    most 2x per object);
//  - query_ScanTargets of a soldier with 256 people and 1,200 items in the arrays (goal: at most
//    50 microseconds a scan), counter us_per_scan;
//  - world_MoveCharacter for 256 people, each beside a building and a crate (goal: at most 1 ms a
//    tick on one core), counter ms_per_tick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "box_model.h"
#include "paired.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/move.h"
#include "world/query.h"
#include "world/scan.h"

namespace {

constexpr int32_t U = 0x10000;

void setUp() {
    itemdef_FreeAll();
    const int32_t rows[][2] = {{0, 6}, {10, 3}, {1200, 1}, {2000, 5}, {3100, 6}};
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

uint32_t nextRandom(uint32_t* seed) {
    *seed = *seed * 1103515245u + 12345u;
    return *seed >> 8;
}

// A target: placed, alive, visible from afar and indoors (no terrain in its sight lines).
DCB* target(DCB* o, int32_t def, int32_t x, int32_t y, int32_t radius) {
    place(o, def, x, y);
    o->radius = radius;
    o->hit_points = 10;
    o->radar_sig = 200;
    o->flags = DCB_IN_BUILDING;
    return o;
}

// People of both sides and items (a third of them vehicles of side 2) spread over 200 x 200 units.
void BM_ScanTargets(benchmark::State& state) {
    setUp();
    uint32_t seed = 777;
    for (int i = 0; i < DCB_PEOPLE; ++i) {
        DCB* p = target(&dcb_Arrays.people[i], 1, int32_t(nextRandom(&seed) % 200) * U,
                        int32_t(nextRandom(&seed) % 200) * U, U / 2);
        p->side = static_cast<uint8_t>(1 + (i & 1));
    }
    for (int i = 0; i < DCB_ITEMS; ++i) {
        DCB* it = target(&dcb_Arrays.items[i], i % 3 ? 4 : 2, int32_t(nextRandom(&seed) % 200) * U,
                         int32_t(nextRandom(&seed) % 200) * U, U);
        it->side = i % 3 ? 0 : 2;
    }
    dcb_Arrays.peopleCount = DCB_PEOPLE;
    dcb_Arrays.itemCount = DCB_ITEMS;
    DCB* soldier = target(&dcb_Arrays.people[0], 1, 100 * U, 100 * U, U / 2);
    soldier->side = 1;
    TargetScan scan{};
    scan.pose = soldier->pos;
    scan.scanner = soldier;
    scan.flags = SCAN_VISUAL | SCAN_PROXIMITY | SCAN_PEOPLE | SCAN_ITEMS | SCAN_DECORATIONS;
    scan.type = 8;
    scan.visualRange = 100 * U;
    scan.proximityRange = 40 * U;
    scan.proximityCone = 0x7FFFFF80;
    scan.visualCone = 0x31C71C40;
    scan.side = 1;
    int64_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(query_ScanTargets(&scan, nullptr, 0));
        ++n;
    }
    state.counters["us_per_scan"] =
        benchmark::Counter(double(n) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    dcb_FreeArrays();
}
BENCHMARK(BM_ScanTargets);

// Each person walks beside its own building (a wall it touches) and a crate it does not reach; the
// people stand apart, so every step does both passes and the push-apart loop.
void BM_MoveCharacters(benchmark::State& state) {
    setUp();
    fixtures::BoxModel wall({{1, {-2 * U, -2 * U, 0}, {2 * U, 2 * U, 3 * U}}});
    fixtures::BoxModel crate({{1, {-U / 2, -U / 2, 0}, {U / 2, U / 2, U}}});
    static DCB* lists[DCB_PEOPLE][2];
    for (int i = 0; i < DCB_PEOPLE; ++i) {
        const int32_t x = (i % 16) * 12 * U, y = (i / 16) * 12 * U;
        DCB* p = target(&dcb_Arrays.people[i], 1, x, y, U / 2);
        p->goal_id = 36;
        p->flags = 0;
        DCB* b = target(&dcb_Arrays.decorations[i], 3, x + 2 * U + U / 4, y, 4 * U);
        b->model = &wall.node;
        DCB* c = target(&dcb_Arrays.items[i], 4, x - 3 * U, y, U);
        c->model = &crate.node;
        lists[i][0] = b;
        lists[i][1] = c;
        p->neighbours = lists[i];
        p->neighbour_count = 2;
    }
    dcb_Arrays.peopleCount = dcb_Arrays.decorationCount = dcb_Arrays.itemCount = DCB_PEOPLE;
    int64_t n = 0;
    for (auto _ : state) {
        for (int i = 0; i < DCB_PEOPLE; ++i) {
            DCB* p = &dcb_Arrays.people[i];
            p->prev_pos[0] = p->pos[0] - 1;  // moving
            p->pos[0] = (i % 16) * 12 * U;
            benchmark::DoNotOptimize(world_MoveCharacter(p, U / 4, 7 * U / 4));
        }
        ++n;
    }
    state.counters["ms_per_tick"] =
        benchmark::Counter(double(n) * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    dcb_FreeArrays();
}
BENCHMARK(BM_MoveCharacters);

}  // namespace
