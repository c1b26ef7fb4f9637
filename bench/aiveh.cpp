// AI vehicles:
//  - aiveh_ChooseTargetAir for a helicopter among 256 people and 64 vehicles, against a plain loop
//    doing the same distance, cone and sight tests (goal: at most 2x);
//  - aiveh_PumpMessages with 1024 messages queued (goal: under 10 microseconds a pump);
//  - 128 ".aip" files through aiveh_LoadParams against util_ReadTextFile on the same files with a
//    callback that does nothing (goal: at most 2x).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ai/aiveh.h"
#include "aip_writer.h"
#include "engine/math.h"
#include "engine/util.h"
#include "paired.h"
#include "scratch.h"
#include "world/class_util.h"
#include "world/dcb.h"
#include "world/query.h"

namespace {

// Puts a helicopter among enemies and times its target choice and the message pump, then times the
// loading of parameter files without any scene. AivehBenchField fills the global object arrays and
// resets the vehicle AI state, so only one field can be in use at a time. It has no destructor, so
// the benchmarks call aiveh_Reset themselves. Target choice and loading run beside a plain
// reference; the two pump benchmarks are timed alone.
constexpr int32_t U = 0x10000;

// Wipes the whole slot before filling it, so it must come before dcb_AttachPersonExt and
// aiveh_AllocBlock, whose pointers it would clear.
DCB* aivehBenchObject(DCB* o, int32_t x, int32_t y, int32_t z, uint8_t side) {
    *o = DCB{};
    o->def_index = 1;
    o->pos[0] = x * U;
    o->pos[1] = y * U;
    o->pos[2] = z * U;
    o->hit_points = 100;
    o->side = side;
    o->heat_sig = o->radar_sig = 2000;
    o->owner_slot = 255;
    return o;
}

// A helicopter at the centre of 256 people and 64 vehicles scattered over 400 x 400 m.
struct AivehBenchField {
    DCB* heli = nullptr;
    AivehBenchField() {
        math_InitSinTable();
        if (!dcb_Arrays.people) dcb_AllocArrays();
        dcb_ClearAll();
        aiveh_Reset();
        fixtures::AipFile f;
        f.add("type", "HELO").add("view_fov", "120").add("view_dist", "300").add("radar_fov", "60");
        f.add("radar_dist", "400").add("priority_air", "1").add("priority_ground", "2").add("priority_organics", "3");
        const std::string path = bench::scratchPath("bench.aip");
        fixtures::writeAip(path, f);
        uint32_t lcg = 77;
        // next(400) gives -200 to 199, centred on the helicopter. The shift drops the generator's
        // lowest bits, which repeat after short periods.
        auto next = [&lcg](int32_t range) {
            lcg = lcg * 1664525u + 1013904223u;
            return static_cast<int32_t>((lcg >> 8) % static_cast<uint32_t>(range)) - range / 2;
        };
        for (int32_t i = 0; i < 256; ++i) aivehBenchObject(&dcb_Arrays.people[i], next(400), next(400), 20, 2);
        // One more than the 64 vehicles wanted, because the helicopter then overwrites slot 0.
        for (int32_t i = 0; i < 65; ++i) aivehBenchObject(&dcb_Arrays.items[i], next(400), next(400), 25, 2);
        dcb_Arrays.peopleCount = 256;
        dcb_Arrays.itemCount = 65;
        heli = aivehBenchObject(&dcb_Arrays.items[0], 0, 0, 60, 1);
        dcb_AttachPersonExt(heli);
        aiveh_AllocBlock(heli, path.c_str());
    }
};

// The same tests target choice makes, written out plainly: distance, the view cone and the sight
// line, for every person and vehicle.
DCB* aivehPlainChoice(DCB* v, const AIParams* p) {
    DCB* best = nullptr;
    int32_t bestDistance = INT32_MAX;
    // Half the view cone in steps of 1/256 turn. A cone of 0x55555555, a third of a turn, has top
    // byte 85; setting the low two bits gives 87, and halving gives 43, about 60 degrees to each
    // side. The set bits keep a very narrow cone from becoming 0.
    const int32_t half = ((static_cast<int32_t>(p->viewCone) >> 24) | 1 | 2) >> 1;
    for (DCB* array : {dcb_Arrays.items, dcb_Arrays.people}) {
        const int32_t count = array == dcb_Arrays.items ? dcb_Arrays.itemCount : dcb_Arrays.peopleCount;
        for (int32_t i = 0; i < count; ++i) {
            DCB* c = &array[i];
            if (c == v || !c->def_index || c->side == v->side) continue;
            const int32_t d = math_FastDistance(std::abs(c->pos[0] - v->pos[0]), std::abs(c->pos[1] - v->pos[1]),
                                                std::abs(c->pos[2] - v->pos[2])) >>
                              16;
            const uint32_t bearing =
                static_cast<uint32_t>(class_Bearing(int64_t(c->pos[0]) - v->pos[0], int64_t(c->pos[1]) - v->pos[1]));
            // The unsigned difference wraps correctly past a full turn, and the fold below makes
            // left and right alike: 250 steps becomes 6.
            uint32_t f = ((bearing - static_cast<uint32_t>(v->yaw)) >> 24) & 0xFF;
            if (f >= 128) f = 256 - f;
            if (static_cast<int32_t>(f) >= half || d > (p->viewDist >> 16) || d > c->heat_sig) continue;
            // The sight line is tested only for a candidate nearer than the best so far. Items are
            // scanned first, so a vehicle keeps its place against a person at the same whole-unit
            // distance.
            if (d < bestDistance && query_ObjectsSeeEachOther(v, c)) {
                best = c;
                bestDistance = d;
            }
        }
    }
    return best;
}

void BM_AivehChooseTargetAir(benchmark::State& state) {
    AivehBenchField field;
    DCB* heli = field.heli;
    const AIParams* p = heli->vehicle_ai->params;
    DCB* chosen = nullptr;
    DCB* plain = nullptr;
    bench::runPaired(
        state,
        [&] {
            for (int i = 0; i < 100; ++i) chosen = aiveh_ChooseTargetAir(heli);
        },
        [&] {
            for (int i = 0; i < 100; ++i) plain = aivehPlainChoice(heli, p);
        });
    // The counters show only whether each side found a target, not that both found the same one.
    state.counters["chosen"] = chosen ? 1 : 0;
    state.counters["plain"] = plain ? 1 : 0;
    aiveh_Reset();
}
BENCHMARK(BM_AivehChooseTargetAir)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_AivehPumpMessages(benchmark::State& state) {
    AivehBenchField field;
    DCB* heli = field.heli;
    // The queue is filled once, outside the timed loop, so the messages have to stay waiting from
    // pump to pump; the queued counter shows how many are left.
    for (int32_t i = 0; i < kAivehQueue; ++i) aiveh_Post(heli, AIVEH_MSG_AIM_SKILL, 1.0e6f, 3);
    for (auto _ : state) aiveh_PumpMessages();
    state.counters["queued"] = aiveh_State.queueCount;
    aiveh_Reset();
}
BENCHMARK(BM_AivehPumpMessages)->Unit(benchmark::kMicrosecond);

// Every message of a full queue delivered in one pump (the queue filled again untimed).
void BM_AivehPumpDeliverAll(benchmark::State& state) {
    AivehBenchField field;
    DCB* heli = field.heli;
    for (auto _ : state) {
        state.PauseTiming();
        // Each pump empties the queue, so it is refilled every iteration while the clock is
        // stopped.
        for (int32_t i = 0; i < kAivehQueue; ++i) aiveh_Post(heli, AIVEH_MSG_AIM_SKILL, 0.0f, i & 3);
        state.ResumeTiming();
        aiveh_PumpMessages();
    }
    aiveh_Reset();
}
BENCHMARK(BM_AivehPumpDeliverAll)->Unit(benchmark::kMicrosecond);

int32_t aivehBenchNothing(const TokenLine*, int32_t) { return 0; }

void BM_AivehLoadParams(benchmark::State& state) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < kAivehParamCache; ++i) {
        names.push_back(bench::scratchPath("p" + std::to_string(i) + ".aip"));
        fixtures::writeAip(names.back(), fixtures::fullAip((i & 1) != 0));
    }
    bench::runPaired(
        state,
        [&] {
            // Clearing inside the timed part makes every pass start without the parameters loaded
            // by the pass before, and its cost counts on the measured side.
            aiveh_ClearAll();
            for (const std::string& n : names) benchmark::DoNotOptimize(aiveh_LoadParams(n.c_str()));
        },
        [&] {
            for (const std::string& n : names) util_ReadTextFile(n.c_str(), aivehBenchNothing, kAivehParamSeed);
        });
    aiveh_Reset();
}
BENCHMARK(BM_AivehLoadParams)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
