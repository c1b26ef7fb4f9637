// Camera and flock costs.
//
// Chase: cam_Update in chase mode with 30 neighbours around the target (none of them with a solid
// volume, so every quarter-unit probe tests all 30), in microseconds a call (the goal at most 20).
// Flock: one decision and one think step of each of 64 birds of one flock, in microseconds a
// tick (the goal at most 50).
#include <benchmark/benchmark.h>

#include "character/player.h"
#include "world/cam.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/local_person.h"
#include "world/mission_load.h"

namespace {

void setUp() {
    itemdef_FreeAll();
    for (int32_t id : {0, 10, 3100}) {
        ItemDef* d = itemdef_Grow();
        d->id = id;
        d->category = id == 10 ? 3 : 6;
    }
    dcb_AllocArrays();
    world_ClearAll();
}

void ChaseCamera(benchmark::State& state) {
    setUp();
    DCB* me = &dcb_Arrays.people[0];
    *me = DCB{};
    me->def_index = 1;
    me->def = itemdef_Get(1);
    me->pos[2] = me->prev_pos[2] = 0xA0000;
    dcb_Arrays.peopleCount = 1;
    static DCB* list[30];
    for (int32_t i = 0; i < 30; ++i) {
        DCB* o = &dcb_Arrays.items[i];
        *o = DCB{};
        o->def_index = 2;
        o->def = itemdef_Get(2);
        o->pos[0] = (i % 6) * 0x20000, o->pos[1] = (i / 6) * 0x20000;
        list[i] = o;
    }
    dcb_Arrays.itemCount = 30;
    me->neighbours = list;
    me->neighbour_count = 30;
    localperson_State.object = me;
    cam_Clear();
    cam_SetTarget(me, kCamChase);
    cam_State.distance = 0x78000;  // 7.5: 29 probes
    for (auto _ : state) {
        cam_Update();
        benchmark::DoNotOptimize(cam_State.position[0]);
    }
    me->neighbours = nullptr;
    localperson_State.object = nullptr;
    world_ClearAll();
}
BENCHMARK(ChaseCamera)->Iterations(20000);

void Flock(benchmark::State& state) {
    setUp();
    for (int32_t i = 0; i < 64; ++i) {
        DCB* b = &dcb_Arrays.items[i];
        *b = DCB{};
        b->def_index = 2;
        b->def = itemdef_Get(2);
        b->hit_points = 10;
        b->pos[0] = i * 0x10000, b->pos[2] = 0x400000;
    }
    dcb_Arrays.itemCount = 64;
    for (auto _ : state) {
        for (int32_t i = 0; i < 64; ++i) class_sgul_event(&dcb_Arrays.items[i], 0, 0);
        for (int32_t i = 0; i < 64; ++i) class_sgul_think(&dcb_Arrays.items[i]);
    }
    world_ClearAll();
}
BENCHMARK(Flock)->Iterations(2000);

}  // namespace
