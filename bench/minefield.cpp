// Minefield checks: 16 fields of 14 mines among 256 people (goal: at most 50 microseconds per host
// tick), counter us_per_tick. Every field checks in the measured tick (the worst case: fields
// normally check every second tick, spread over both); about a quarter of the people stand inside
// some field's radius, so the per-mine tests run, and nobody is close enough to set a mine off.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "net/netmode.h"
#include "paired.h"
#include "weapons/ord.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

constexpr int32_t U = 0x10000;
constexpr int32_t kFields = 16;

void BM_MinefieldChecks(benchmark::State& state) {
    itemdef_FreeAll();
    ItemDef* person = itemdef_Grow();
    person->category = 3;
    person->hp = 100;
    ItemDef* fieldDef = itemdef_Grow();
    fieldDef->category = 5;
    dcb_AllocArrays();
    dcb_ClearAll();
    server_SetHost(1);
    std::vector<ModelPoint> points(kMinesPerField);
    for (ModelPoint& p : points) std::strcpy(p.name, "small");
    ModelNode model{};
    model.points = reinterpret_cast<uint8_t*>(points.data());
    model.pointCount = kMinesPerField;
    std::vector<DCB*> fields;
    for (int32_t f = 0; f < kFields; ++f) {
        DCB* o = &dcb_Arrays.items[f];
        o->def_index = 1;
        o->def = fieldDef;
        o->model = &model;
        o->radius = 20 * U;
        o->pos[0] = (f % 4) * 100 * U;
        o->pos[1] = (f / 4) * 100 * U;
        ord_MinefieldSpawn(o);
        fields.push_back(o);
    }
    dcb_Arrays.itemCount = kFields;
    uint32_t seed = 7;
    for (int32_t i = 0; i < DCB_PEOPLE; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        seed = seed * 1103515245u + 12345u;
        const DCB* near = fields[size_t(i) % kFields];
        p->def = person;
        p->def_index = 1;
        // Inside the radius, 3 to 18 units from the mines, or far away.
        const int32_t off = (i % 4 == 0) ? (3 + int32_t((seed >> 16) % 15)) * U : 60 * U;
        p->pos[0] = near->pos[0] + off;
        p->pos[1] = near->pos[1];
        p->pos[2] = U;
    }
    dcb_Arrays.peopleCount = DCB_PEOPLE;
    double total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        total += bench::timeMs([&] {
            for (DCB* f : fields) ord_MinefieldEvent(f, 0, 0);
        });
        ++runs;
    }
    if (runs) state.counters["us_per_tick"] = total * 1000.0 / double(runs);
    dcb_FreeArrays();
    itemdef_FreeAll();
    server_SetHost(0);
}
BENCHMARK(BM_MinefieldChecks)->Unit(benchmark::kMicrosecond);

}  // namespace
