// Rounds in flight, blasts and the weapon machine.
//  - round_TickAll with a full table (512 rounds) among 256 people, 1,200 items and 1,200
//    decorations (2,656 objects, the arrays full, on a square 400 units across) against the same
//    rounds stepped one by one with each segment traced against every object (the traces without
//    the pass's grids); goal: at least 10x faster (ratio at most 0.1). The first argument picks what
//    the rounds meet: 0 all, 1 terrain alone, 2 objects alone (rounds that skip the terrain), 3
//    people's bones alone; the second the objects: 4 the full arrays, 1 a quarter of them (664) on a
//    square 200 units across, as dense. Counter us_per_round;
//  - round_TickAll among the full arrays against the same among a quarter of them, in turn: what
//    four times the objects costs (goal: at most 1.5x), on squares of the same density (argument 0)
//    and on the same square (argument 1, four times as dense);
//  - round_ApplyBlasts of 30 blasts there (goal: at most 0.5 ms), counter ms_per_pass;
//  - wpn_TickAll of 256 armed people firing (goal: at most 50 microseconds), counter us_per_tick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "box_model.h"
#include "gfx/model.h"
#include "model_writer.h"
#include "paired.h"
#include "weapons/ammodef.h"
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/action.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

constexpr int32_t U = 0x10000;
constexpr int32_t kSpan = 400;  // units of the square the full arrays stand in

uint32_t g_seed = 1;
int32_t nextRandom(int32_t range) {
    g_seed = g_seed * 1103515245u + 12345u;
    return static_cast<int32_t>((g_seed >> 8) % static_cast<uint32_t>(range));
}

struct World {
    fixtures::BoxModel crate{{{1, {-U, -U, 0}, {U, U, 2 * U}}}, 3};
    ModelNode body{};  // the people's rig: its posed parts are the bones rounds meet
    int32_t span = kSpan;

    explicit World(int32_t mode, int32_t quarters = 4) {
        math_InitSinTable();
        const ModelCaps caps = model_State.caps;
        model_State.caps = {1, 1, 1, 1};
        const std::vector<uint8_t> rig = fixtures::mdl_Write(fixtures::mdl_SamplePerson("BODY.TGA"));
        model_ReadMemory(&body, rig.data(), rig.size());
        model_State.caps = caps;
        itemdef_FreeAll();
        const int32_t categories[] = {6, 3, 6, 2};
        for (int32_t c : categories) {
            ItemDef* d = itemdef_Grow();
            d->category = c;
            d->hp = 100;
        }
        dcb_AllocArrays();
        ammodef_FreeAll();
        ammodef_AllocTable(2);
        for (const char* n : {"default", "bullet"}) {
            AmmoDef* a = ammodef_NewDef(n);
            a->velocity = 600;
            a->maxAge = 1000;
            a->mass = U / 100;
            a->impactDamage = 0;
            a->killZoneType = 2;
            a->killZoneDamage = 10;
            a->killZoneMaxRadius = 8 * U;
            a->killZoneMinRadius = 2 * U;
        }
        ammodef_Get(1)->killZoneType = 0;
        if (mode == 2 || mode == 3) ammodef_Get(1)->flags |= kAmmoNoCollide;
        arrange(mode, quarters, quarters == 4 ? kSpan : kSpan / 2);
    }
    ~World() {
        round_ClearAll();
        dcb_FreeArrays();
        ammodef_FreeAll();
        itemdef_FreeAll();
        model_ReleaseNode(&body);
    }
    // Places `quarters` quarters of the full arrays (less what the mode leaves out) at random on a
    // square `square` units across.
    void arrange(int32_t mode, int32_t quarters, int32_t square) {
        dcb_ClearAll();
        span = square;
        int32_t people = DCB_PEOPLE * quarters / 4, items = DCB_ITEMS * quarters / 4;
        int32_t decorations = DCB_DECORATIONS * quarters / 4;
        if (mode == 1) people = items = decorations = 0;
        if (mode == 2) people = 0;
        if (mode == 3) items = decorations = 0;
        g_seed = 7;
        auto place = [&](DCB* o, int32_t def, ModelNode* model) {
            o->def_index = def;
            o->def = itemdef_Get(def);
            o->radius = 2 * U;
            o->pos[0] = nextRandom(span) * U;
            o->pos[1] = nextRandom(span) * U;
            o->pos[2] = 0;
            o->hit_points = 100;
            o->model = model;
        };
        for (int32_t i = 0; i < people; ++i) place(&dcb_Arrays.people[i], 1, &body);
        for (int32_t i = 0; i < items; ++i) place(&dcb_Arrays.items[i], 2, &crate.node);
        for (int32_t i = 0; i < decorations; ++i) place(&dcb_Arrays.decorations[i], 3, &crate.node);
        dcb_Arrays.peopleCount = people;
        dcb_Arrays.itemCount = items;
        dcb_Arrays.decorationCount = decorations;
    }
    // A full table of rounds at the same places each time, flying level across the square.
    void fill() {
        round_ClearAll();
        g_seed = 99;
        for (int32_t i = 0; i < kRoundSlots; ++i) {
            PosRecord at{nextRandom(span) * U, nextRandom(span) * U, U, nextRandom(1 << 16) << 16, 0, 0};
            FireRecord f{};
            f.origin = &at;
            f.ammo = 1;
            f.weaponKind = FireWeapon::kNoSpread;
            round_Fire(&f);
        }
    }
};

// The reference: the same tick with every round stepped alone, each segment traced against every
// object of the arrays.
void stepEachRound() {
    Round* rounds = round_GetRounds();
    for (int32_t i = 0; i < kRoundSlots; ++i)
        if (round_InUse()[i]) round_Tick(&rounds[i]);
}

void BM_RoundTickAll(benchmark::State& state) {
    World world(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    double total = 0;
    int64_t runs = 0;
    bench::runPairedTimes(
        state,
        [&] {
            world.fill();
            const double ms = bench::timeMs([] { round_TickAll(); });
            total += ms;
            ++runs;
            return ms;
        },
        [&] {
            world.fill();
            return bench::timeMs([] { stepEachRound(); });
        });
    if (runs) state.counters["us_per_round"] = total * 1000.0 / double(runs) / kRoundSlots;
}
BENCHMARK(BM_RoundTickAll)
    ->Args({0, 4})
    ->Args({1, 4})
    ->Args({2, 4})
    ->Args({3, 4})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

void BM_RoundTickAllGrowth(benchmark::State& state) {
    const bool sameSquare = state.range(0) == 1;
    World world(0);
    auto tickAmong = [&](int32_t quarters, int32_t square) {
        world.arrange(0, quarters, square);
        world.fill();
        return bench::timeMs([] { round_TickAll(); });
    };
    bench::runPairedTimes(
        state, [&] { return tickAmong(4, kSpan); }, [&] { return tickAmong(1, sameSquare ? kSpan : kSpan / 2); });
}
BENCHMARK(BM_RoundTickAllGrowth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ApplyBlasts(benchmark::State& state) {
    World world(0);
    double total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) dcb_Arrays.people[i].hit_points = 100;
        g_seed = 5;
        for (int32_t i = 0; i < kBlastQueueMax; ++i) {
            const int32_t at[3] = {nextRandom(kSpan) * U, nextRandom(kSpan) * U, 0};
            round_QueueBlast(ammodef_Get(0), at, nullptr, 0, 0.0f);
        }
        state.ResumeTiming();
        total += bench::timeMs([] { round_ApplyBlasts(); });
        ++runs;
    }
    if (runs) state.counters["ms_per_pass"] = total / double(runs);
}
BENCHMARK(BM_ApplyBlasts)->Unit(benchmark::kMillisecond);

void BM_WpnTickAll(benchmark::State& state) {
    World world(3);
    static WeaponDef def{};
    static ActionDef actions[kWeaponStates]{};
    def = WeaponDef{};
    def.clipSize = -1;
    def.roundsPerShot = 1;
    def.flags = kWpnAuto;
    def.roundType = 1;
    for (int i = 0; i < kWeaponStates; ++i) {
        actions[i] = ActionDef{};
        actions[i].endDelay = 2;
        def.actions[i] = &actions[i];
    }
    std::vector<InventorySlot> slots(DCB_PEOPLE);
    for (int32_t i = 0; i < DCB_PEOPLE; ++i) {
        wpn_InitSlot(&slots[size_t(i)], &def, &dcb_Arrays.people[i]);
        dcb_Arrays.people[i].inventory = &slots[size_t(i)];
    }
    double total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (InventorySlot& s : slots) wpn_RequestFire(&s);
        round_ClearAll();
        state.ResumeTiming();
        total += bench::timeMs([] { wpn_TickAll(); });
        ++runs;
    }
    if (runs) state.counters["us_per_tick"] = total * 1000.0 / double(runs);
    for (int32_t i = 0; i < DCB_PEOPLE; ++i) dcb_Arrays.people[i].inventory = nullptr;
}
BENCHMARK(BM_WpnTickAll)->Unit(benchmark::kMicrosecond);

}  // namespace
