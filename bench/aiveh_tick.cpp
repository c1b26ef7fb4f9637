// 64 AI vehicles over the sample terrain, 32 helicopters and 32 trucks, each in combat with an enemy
// soldier, stepped by frame_WorldTick on the host. The measured run is 256 steps of that world; the
// reference is the same world without the vehicles (the soldiers alone).
//  - the cost per vehicle per step, (with - without) / (64 x 256), goal at most 20 microseconds;
//    the states (the class decision calls) and the movement (the move classes' steps) apart, timed
//    around each call inside the tick on the monotonic clock (so on a busy machine they include
//    time the thread waited, which the thread-time totals leave out).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include "ai/ai.h"
#include "ai/aiveh.h"
#include "aip_writer.h"
#include "character/player.h"
#include "engine/math.h"
#include "net/netmode.h"
#include "paired.h"
#include "program/mission_frame.h"
#include "sample_scene.h"
#include "scratch.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace {

constexpr int32_t U = 0x10000;
constexpr int32_t kAvtVehicles = 64;
constexpr int32_t kAvtSteps = 256;
constexpr uint32_t kAvtRotorFull = 214748352u;

// Nanoseconds spent in the vehicles' decision calls and move steps during the timed steps.
struct AvtSpent {
    double states = 0, movement = 0;
    int32_t inCombat = 0, airborne = 0;
};
AvtSpent g_avtSpent;
bool g_avtTiming = false;

template <typename Call>
void avtTimed(double* into, Call&& call) {
    if (!g_avtTiming) return call();
    const auto t0 = std::chrono::steady_clock::now();
    call();
    *into += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}
void avtHeloMove(DCB* v) {
    avtTimed(&g_avtSpent.movement, [v] { aiveh_HeloMove(v); });
}
void avtGroundMove(DCB* v) {
    avtTimed(&g_avtSpent.movement, [v] { aiveh_GroundMove(v); });
}
int32_t avtHeloThink(DCB* v, int32_t event, int32_t param) {
    int32_t r = 0;
    avtTimed(&g_avtSpent.states, [&] { r = aiveh_HeloThink(v, event, param); });
    return r;
}
int32_t avtGroundThink(DCB* v, int32_t event, int32_t param) {
    int32_t r = 0;
    avtTimed(&g_avtSpent.states, [&] { r = aiveh_GroundThink(v, event, param); });
    return r;
}

fixtures::AipFile avtParams(bool helo) {
    fixtures::AipFile f;
    f.add("type", helo ? "HELO" : "GROUND")
        .add("default_state", helo ? "HELO_FOLLOWWP" : "GROUND_FOLLOWWP")
        .add("view_fov", "120")
        .add("view_dist", "400")
        .add("radar_fov", "120")
        .add("radar_dist", "500")
        .add("priority_air", "1")
        .add("priority_ground", "2")
        .add("priority_organics", "3")
        .add("patrol_speed", helo ? "100" : "36")
        .add("combat_speed", helo ? "200" : "90")
        .add("turn_rate", "90")
        .add("patrol_climb", "10")
        .add("combat_climb", "8")
        .add("combat_altitude", "40")
        .add("patrol_altitude", "60")
        .add("min_agl", "20")
        .add("min_speed", "20")
        .add("min_chase_dist", "50")
        .add("max_chase_dist", "200")
        .add("primary_weap", "MG762")
        .add("primary_flags", "WEAPON_TURRET")
        .add("primary_range", "300")
        .add("primary_fov", "60");
    return f;
}

// The vehicles ring the sample map's centre; each faces an enemy soldier 60 m further out.
struct AvtField {
    bench::SampleScene scene{GFX_BACKEND_NULL};
    bool ok = false;
    explicit AvtField(bool vehicles) {
        if (!scene.ok) return;
        dcb_AllocArrays();
        world_State.showErrorBox = [](const char*, const char*) {};
        world_ClearAll();
        aiveh_Reset();
        netmode_Reset();
        server_SetHost(1);
        itemdef_FreeAll();
        itemdef_Grow();
        ItemDef* vehicleDef = itemdef_Grow();
        vehicleDef->category = ITEM_VEHICLE;
        vehicleDef->hp = 100;
        ItemDef* soldierDef = itemdef_Grow();
        soldierDef->category = ITEM_PERSON;
        soldierDef->hp = 100;
        const std::string heloFile = bench::scratchPath("avt_helo.aip"),
                          truckFile = bench::scratchPath("avt_truck.aip");
        fixtures::writeAip(heloFile, avtParams(true));
        fixtures::writeAip(truckFile, avtParams(false));
        // Shots are launched nowhere: the rounds are their own objects, not the vehicles' cost.
        aiveh_State.launch = [](const PosRecord*, DCB*, int32_t) {};
        for (int32_t i = 0; i < kAvtVehicles; ++i) {
            const uint32_t a = uint32_t(i) * (0xFFFFFFFFu / kAvtVehicles);
            const double turn = double(i) * 2.0 * M_PI / kAvtVehicles, c = std::cos(turn), s = std::sin(turn);
            const int32_t cx = 150 * U + static_cast<int32_t>(c * 120 * U);
            const int32_t cy = -250 * U + static_cast<int32_t>(s * 120 * U);
            DCB* enemy = &dcb_Arrays.people[i];
            enemy->def_index = 2;
            enemy->def = soldierDef;
            enemy->hit_points = 100;
            enemy->side = 2;
            enemy->radius = U;
            enemy->owner_slot = 255;
            enemy->heat_sig = enemy->radar_sig = 2000;
            enemy->pos[0] = cx + static_cast<int32_t>(c * 60 * U);
            enemy->pos[1] = cy + static_cast<int32_t>(s * 60 * U);
            enemy->pos[2] = trn_GetHeight(enemy->pos[0], enemy->pos[1]);
            if (!vehicles) continue;
            const bool helo = (i & 1) == 0;
            DCB* v = &dcb_Arrays.items[i];
            v->def_index = 1;
            v->def = vehicleDef;
            v->hit_points = 100;
            v->side = 1;
            v->radius = 4 * U;
            v->owner_slot = 255;
            v->heat_sig = v->radar_sig = 2000;
            v->pos[0] = cx, v->pos[1] = cy;
            v->pos[2] = trn_GetHeight(cx, cy) + (helo ? 50 * U : 0);
            v->yaw = static_cast<int32_t>(a);
            v->think = helo ? avtHeloMove : avtGroundMove;
            v->event = helo ? avtHeloThink : avtGroundThink;
            v->class_state.decide_steps = i % 8;
            dcb_AttachPersonExt(v);
            AIVehicleBlock* b = aiveh_AllocBlock(v, (helo ? heloFile : truckFile).c_str());
            if (!b) return;
            b->rotorSpeed = helo ? kAvtRotorFull : 0;
            b->homeState = helo ? AIVEH_HELO_FOLLOWWP : AIVEH_GROUND_FOLLOWWP;
            aiveh_SetTarget(v, enemy);
            b->nextState = helo ? AIVEH_HELO_COMBAT : AIVEH_GROUND_COMBAT;
            aiveh_ChangeState(v);
        }
        // The world steps around a local player: a friendly soldier standing at the centre.
        DCB* me = &dcb_Arrays.people[kAvtVehicles];
        me->def_index = 2;
        me->def = soldierDef;
        me->hit_points = 100;
        me->side = 1;
        me->owner_slot = 255;
        me->pos[0] = 150 * U, me->pos[1] = -250 * U;
        me->pos[2] = trn_GetHeight(me->pos[0], me->pos[1]);
        localperson_State.object = me;
        dcb_Arrays.peopleCount = kAvtVehicles + 1;
        dcb_Arrays.itemCount = vehicles ? kAvtVehicles : 0;
        world_ResetTick();
        world_RebuildNeighbourLists();
        ok = true;
    }
    ~AvtField() {
        localperson_State.object = nullptr;
        aiveh_Reset();
        world_ClearAll();
        dcb_FreeArrays();
        itemdef_FreeAll();
        netmode_Reset();
    }
    AvtField(const AvtField&) = delete;
    AvtField& operator=(const AvtField&) = delete;
};

double avtRun(bool vehicles) {
    AvtField field(vehicles);
    if (!field.ok) return 0;
    int32_t step = 0;
    for (; step < 16; ++step) frame_WorldTick(step);
    if (vehicles) g_avtSpent = {};
    g_avtTiming = vehicles;
    const double ms = bench::timeMs([&] {
        for (int32_t i = 0; i < kAvtSteps; ++i) frame_WorldTick(++step);
    });
    g_avtTiming = false;
    if (vehicles) {
        for (int32_t i = 0; i < kAvtVehicles; ++i) {
            const AIVehicleBlock* b = dcb_Arrays.items[i].vehicle_ai;
            if (b && (b->state == AIVEH_HELO_COMBAT || b->state == AIVEH_GROUND_COMBAT)) ++g_avtSpent.inCombat;
            if (b && (i & 1) == 0 && aiveh_IsAirborne(&dcb_Arrays.items[i])) ++g_avtSpent.airborne;
        }
    }
    return ms;
}

void BM_AivehWorldTick(benchmark::State& state) {
    {
        AvtField probe(true);
        if (!probe.ok) return state.SkipWithError("no sample terrain or vehicle blocks");
    }
    bench::runPairedTimes(
        state, [] { return avtRun(true); }, [] { return avtRun(false); });
    const double perVehicleStep = double(kAvtVehicles) * kAvtSteps;
    state.counters["us_per_vehicle_step_min"] =
        (state.counters["measured_min"] - state.counters["reference_min"]) * 1000.0 / perVehicleStep;
    state.counters["us_per_vehicle_step_med"] =
        (state.counters["measured_med"] - state.counters["reference_med"]) * 1000.0 / perVehicleStep;
    // From the last run with vehicles: the two halves, and how many still fight at its end.
    state.counters["us_states_per_vehicle_step"] = g_avtSpent.states / 1000.0 / perVehicleStep;
    state.counters["us_movement_per_vehicle_step"] = g_avtSpent.movement / 1000.0 / perVehicleStep;
    state.counters["in_combat"] = g_avtSpent.inCombat;
    state.counters["helicopters_airborne"] = g_avtSpent.airborne;
}
BENCHMARK(BM_AivehWorldTick)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
