// Gunship flight model cost: one frame of gunship_FlightModel for a gunship hovering among 30
// neighbours (crates of two parts below it, in reach of the ground probes and of the rotor and body
// probes), in microseconds a frame (the goal at most 20), against the same frames
// with no neighbours; the difference is the cost of the neighbour probes (rotor strikes and the
// ground probes' object tests), reported apart as probe_us_med.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/gunship.h"
#include "coll_fixture.h"
#include "engine/math.h"
#include "net/netmode.h"
#include "paired.h"
#include "terrain/env.h"
#include "world/dcb.h"

namespace {

constexpr int32_t U = 0x10000;
constexpr int kGsNeighbours = 30;
constexpr int kGsFrames = 200;

void GunshipFlightAmongNeighbours(benchmark::State& state) {
    math_InitSinTable();
    gunship_Reset();
    server_SetHost(1);
    env_State.waterHeight = -1000 * U;
    using Vol = testcoll::TestModel::Vol;
    std::vector<std::unique_ptr<testcoll::TestModel>> models;
    std::vector<ItemDef> defs(kGsNeighbours);
    std::vector<DCB> things(kGsNeighbours);
    std::vector<DCB*> near;
    for (int i = 0; i < kGsNeighbours; ++i) {
        models.push_back(std::make_unique<testcoll::TestModel>());
        models.back()->build(
            {{Vol{1, 0, {-U / 2, -U / 2, 0}, {U / 2, U / 2, U}}, Vol{1, 0, {U / 2, -U / 2, 0}, {U, U / 2, U / 2}}},
             {Vol{1, 0, {-U, -U, 0}, {U, U, U / 4}}, Vol{4, 0, {-U, -U, 0}, {U, U, 2 * U}}}});
        defs[size_t(i)].attributes = ITEMATTR_LANDABLE;
        DCB& t = things[size_t(i)];
        t.def_index = 1;
        t.def = &defs[size_t(i)];
        t.model = &models.back()->node;
        t.radius = 2 * U;
        t.pos[0] = (i % 6) * 2 * U - 5 * U;  // a 6 x 5 block of crates under the gunship, 2.0 apart
        t.pos[1] = (i / 6) * 2 * U - 4 * U;
        t.pos[2] = 2 * U;  // the crates' tops 3.0 below the hovering gunship: every probe runs
        near.push_back(&t);
    }
    ItemDef def{};
    def.hp = 1000;
    DCB g{};
    g.def_index = 1;
    g.def = &def;
    g.pos[2] = 6 * U;
    gunship_State.localGunship = &g;
    gunship_Spawn(&g);
    GunshipState* s = gunship_StateOf(&g);
    s->rotorSpeed = kGunshipRotorFull;
    const GunshipState start = *s;
    auto run = [&](bool withNeighbours) {
        g.neighbours = withNeighbours ? near.data() : nullptr;
        g.neighbour_count = withNeighbours ? kGsNeighbours : 0;
        *s = start;
        for (int a = 0; a < 3; ++a) g.vel[a] = g.spin[a] = 0;
        g.hit_points = 1000;
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < kGsFrames; ++f) {
            gunship_State.pilot.controlBits = f == 0 ? 14u : 0u;
            gunship_State.pilot.pedalInput = static_cast<int16_t>(f % 40 - 20);
            g.pos[2] = g.matrix.m[2][3] = 6 * U;
            gunship_FlightModel(&g);
        }
        benchmark::DoNotOptimize(g.vel[2]);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    bench::runPairedTimes(
        state, [&] { return run(true); }, [&] { return run(false); });
    state.counters["us_per_frame_med"] = state.counters["measured_med"] * 1000.0 / kGsFrames;
    state.counters["us_per_frame_min"] = state.counters["measured_min"] * 1000.0 / kGsFrames;
    state.counters["probe_us_med"] =
        (state.counters["measured_med"] - state.counters["reference_med"]) * 1000.0 / kGsFrames;
    gunship_Reset();
}
BENCHMARK(GunshipFlightAmongNeighbours)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

}  // namespace
