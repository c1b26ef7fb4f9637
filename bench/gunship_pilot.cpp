// The pilot's command handler: every command of the "pilot" input class in turn, with its usual
// arguments, on a hovering gunship in single play (so the cheats act too), in nanoseconds a command
// (the goal: at most 1000). The commands that read a file (299 re-reads the control file, a missing
// one here) are timed in a second pass of their own, beside the table without them.
#include <benchmark/benchmark.h>

#include <time.h>
#include <algorithm>
#include <cstring>
#include <vector>

#include "ai/gunship.h"
#include "ai/gunship_weapons.h"
#include "ai/pilot.h"
#include "engine/math.h"
#include "net/netmode.h"
#include "terrain/env.h"
#include "world/dcb.h"
#include "world/world_state.h"

namespace {

constexpr int32_t kPilotU = 0x10000;
constexpr int kPilotPasses = 200;

struct PilotRow {
    int32_t command, a1, a2, direction;
};

// Every row of the command table but the file re-read (120 takes loadout 1, the mixed layout).
const std::vector<PilotRow>& pilotTable() {
    static const std::vector<PilotRow> rows = [] {
        std::vector<PilotRow> r = {{17, 0, 0, 0},    {27, 0, 0, 0},    {120, 1, 0, 0}, {121, 0, 0, 0}, {122, 0, 0, 0},
                                   {123, 0, 0, 0},   {124, 0, 0, 0},   {149, 0, 0, 0}, {153, 0, 0, 0}, {164, 200, 0, 0},
                                   {165, 200, 0, 0}, {175, 200, 0, 0}, {211, 0, 0, 0}, {211, 0, 0, 1}, {230, 0, 0, 0},
                                   {231, 0, 0, 0},   {232, 0, 0, 0},   {233, 0, 0, 0}, {270, 0, 0, 0}, {273, 0, 0, 0},
                                   {274, 0, 0, 0}};
        for (int32_t c = 201; c <= 207; ++c) r.push_back({c, 0, 0, 0});
        for (int32_t c = 251; c <= 272; ++c) r.push_back({c, 300, 300, 0});
        return r;
    }();
    return rows;
}

double pilotThreadMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

struct PilotScene {
    ItemDef* def = nullptr;
    DCB* g = nullptr;
    bool ok = false;
    PilotScene() {
        math_InitSinTable();
        gunship_Reset();
        gunshipwpn_Reset();
        gunshippilot_Reset();
        netmode_Reset();
        server_SetHost(1);
        env_State.waterHeight = -1000 * kPilotU;
        itemdef_FreeAll();
        def = itemdef_Grow();
        std::strncpy(def->name, "tvrk", sizeof def->name - 1);
        def->category = 2;
        def->hp = 1000;
        if (dcb_AllocArrays() != 1) return;
        dcb_ClearAll();
        g = &dcb_Arrays.items[0];
        *g = DCB{};
        g->def_index = 1;
        g->def = def;
        g->pos[2] = 20 * kPilotU;
        dcb_Arrays.itemCount = 1;
        gunship_State.localGunship = g;
        gunship_Spawn(g);
        gunship_State.ctrlPath = "brannoch-bench-no-such-t4ctrl.cfg";
        ok = gunship_StateOf(g) != nullptr;
    }
    ~PilotScene() {
        gunshippilot_Reset();
        gunshipwpn_Reset();
        gunship_Reset();
        netmode_Reset();
        dcb_FreeArrays();
        itemdef_FreeAll();
    }
    PilotScene(const PilotScene&) = delete;
    PilotScene& operator=(const PilotScene&) = delete;
    // Nanoseconds a command over `passes` passes of `rows`; the frame's inputs cleared between
    // passes as the frame handler does.
    double pass(const std::vector<PilotRow>& rows, int passes) {
        int64_t sum = 0;
        const double t0 = pilotThreadMs();
        for (int p = 0; p < passes; ++p) {
            for (const PilotRow& r : rows) sum += gunship_PilotCommandDir(r.command, r.a1, r.a2, r.direction);
            gunship_State.pilot = PilotControls{};
            gunshippilot_State.actionBits = 0;
        }
        benchmark::DoNotOptimize(sum);
        return (pilotThreadMs() - t0) * 1e6 / double(passes * int(rows.size()));
    }
};

void pilotCounters(benchmark::State& state, std::vector<double>& v, const char* minName, const char* medName) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    state.counters[minName] = v.front();
    state.counters[medName] = v[v.size() / 2];
}

void BM_GunshipPilotCommandTable(benchmark::State& state) {
    PilotScene s;
    if (!s.ok) return state.SkipWithError("no gunship");
    const std::vector<PilotRow>& rows = pilotTable();
    const std::vector<PilotRow> reread = {{299, 0, 0, 0}};
    s.pass(rows, 10);
    std::vector<double> table, file;
    for (auto _ : state) {
        table.push_back(s.pass(rows, kPilotPasses));
        file.push_back(s.pass(reread, 20));
    }
    pilotCounters(state, table, "ns_per_command_min", "ns_per_command_med");
    pilotCounters(state, file, "ns_reread_min", "ns_reread_med");
    state.counters["commands"] = double(rows.size() + 1);
}
BENCHMARK(BM_GunshipPilotCommandTable)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
