// Ground probe cost: organic_FindGround for a person among 30 neighbours (crates in reach of the
// probe line and beyond it), in microseconds a call (the goal at most 10), against a plain loop
// that runs the same coarse reach test of the 33 probe points over the 30 neighbours.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "coll_fixture.h"
#include "paired.h"
#include "world/dcb.h"
#include "world/ground.h"

namespace {

constexpr int32_t U = 0x10000;
constexpr int kNeighbours = 30;
constexpr int kCalls = 1000;

void FindGroundAmongNeighbours(benchmark::State& state) {
    math_InitSinTable();
    using Vol = testcoll::TestModel::Vol;
    std::vector<std::unique_ptr<testcoll::TestModel>> models;
    std::vector<ItemDef> defs(kNeighbours);
    std::vector<DCB> things(kNeighbours);
    std::vector<DCB*> near;
    for (int i = 0; i < kNeighbours; ++i) {
        models.push_back(std::make_unique<testcoll::TestModel>());
        // two parts of two volumes each: a crate and a step beside it
        models.back()->build(
            {{Vol{1, 0, {-U / 2, -U / 2, 0}, {U / 2, U / 2, U}}, Vol{1, 0, {U / 2, -U / 2, 0}, {U, U / 2, U / 2}}},
             {Vol{1, 0, {-U, -U, 0}, {U, U, U / 4}}, Vol{4, 0, {-U, -U, 0}, {U, U, 2 * U}}}});
        defs[size_t(i)].attributes = ITEMATTR_LANDABLE;
        DCB& t = things[size_t(i)];
        t.def_index = 1;
        t.def = &defs[size_t(i)];
        t.model = &models.back()->node;
        t.radius = 2 * U;
        t.pos[0] = (i % 6) * U - 2 * U;  // a 6 x 5 block of crates around the person, 1.0 apart
        t.pos[1] = (i / 6) * U - 2 * U;
        near.push_back(&t);
    }
    DCB person{};
    person.neighbours = near.data();
    person.neighbour_count = kNeighbours;
    int64_t sum = 0;
    bench::runPaired(
        state,
        [&] {
            for (int c = 0; c < kCalls; ++c) {
                person.pos[0] = (c % 7) * (U / 8);
                sum += organic_FindGround(&person, 0, 0, 2 * U, U / 4, 0);
            }
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            for (int c = 0; c < kCalls; ++c) {
                const int32_t x = (c % 7) * (U / 8);
                for (int k = 0; k < kGroundProbePoints; ++k)
                    for (const DCB* t : near) {
                        const int64_t limit = static_cast<int64_t>(t->radius) + U / 4;
                        sum += std::llabs(static_cast<int64_t>(x) - t->pos[0]) <= limit &&
                               std::llabs(static_cast<int64_t>(0) - t->pos[1]) <= limit &&
                               std::llabs(static_cast<int64_t>(2 * U - k * (U / 4)) - t->pos[2]) <= limit;
                    }
            }
            benchmark::DoNotOptimize(sum);
        });
    state.counters["us_per_call_med"] = state.counters["measured_med"] * 1000.0 / kCalls;
    state.counters["us_per_call_min"] = state.counters["measured_min"] * 1000.0 / kCalls;
}
BENCHMARK(FindGroundAmongNeighbours)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
