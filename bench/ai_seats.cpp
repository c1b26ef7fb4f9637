// The use key's search for the nearest free place, seat_FindNearest, among 64 neighbours with three
// usable points each (within reach, so every point takes its distance and segment test), against a
// plain loop over the same objects doing the same matrix refresh, point positions, distances and
// segment tests (goal: within 2x). Both answers are compared once before timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ai/seat.h"
#include "engine/math.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "paired.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/mission_load.h"
#include "world/query.h"

namespace {

// Builds one scene in memory, a person and 64 neighbours that share a single three-point model,
// and times two searches for the nearest place on it. The scene is written straight into the
// global object arrays, so these and the item definition must exist before it is filled, and are
// freed at the end. One untimed call of each search compares the objects found, then both run
// repeatedly on the unchanged scene.
constexpr int32_t U = 0x10000;

// Returns the object with the closest point in reach and in clear sight, or null when no point
// passes. On equal distances the earlier neighbour stays.
DCB* seatBenchPlain(DCB* person) {
    DCB* best = nullptr;
    int32_t bestDistance = 0;
    for (int32_t i = 0; i < person->neighbour_count; ++i) {
        DCB* o = person->neighbours[i];
        dcb_RefreshMatrix(o);
        for (int32_t n = 1; n <= o->model->pointCount; ++n) {
            const ModelPoint* point = model_GetPoint(o->model, n);
            FixVec at{};
            model_GetPointPos(&at, dcb_Placement(o), nullptr, point, o->model);
            // Doubles keep the squares from overflowing: one unit is 65536, and its square, 2^32,
            // no longer fits in 32 bits.
            const double dx = double(at.x) - person->pos[0], dy = double(at.y) - person->pos[1],
                         dz = double(at.z) - person->pos[2];
            const int32_t d = int32_t(std::round(std::sqrt(dx * dx + dy * dy + dz * dz)));
            // Rejecting here means the segment test runs only for a point that could still win.
            if (d > kSeatReach || (best && d >= bestDistance)) continue;
            const int32_t to[3] = {at.x, at.y, at.z + kSeatRaise};
            if (!query_SegmentClear(o, person, person->pos, to, 0)) continue;
            best = o, bestDistance = d;
        }
    }
    return best;
}

void BM_SeatFindNearest(benchmark::State& state) {
    math_InitSinTable();
    dcb_AllocArrays();
    world_ClearAll();
    itemdef_FreeAll();
    itemdef_Grow();
    ItemDef* def = itemdef_Grow();
    std::strcpy(def->name, "bench");
    def->category = 2;
    def->attributes = ITEMATTR_PLAYERCONTROL;
    std::vector<ModelPoint> points(3);
    std::strcpy(points[0].name, "sit");
    std::strcpy(points[1].name, "control");
    std::strcpy(points[2].name, "UseGun");
    ModelNode model{};
    model.points = reinterpret_cast<uint8_t*>(points.data());
    model.pointCount = 3;
    DCB* person = &dcb_Arrays.people[0];
    person->def_index = 1;
    person->def = def;
    person->pos[2] = U;
    dcb_Arrays.peopleCount = 1;
    std::vector<DCB*> near;
    for (int32_t i = 0; i < 64; ++i) {
        DCB* o = &dcb_Arrays.items[i];
        o->def_index = 1;
        o->def = def;
        o->model = &model;
        const double a = i * 0.1;
        // The neighbours form a spiral: object 0 is 1 unit out, object 10 is 1.5 units out at 1
        // radian, and object 63 is 4.15 units out after just over a full turn.
        o->pos[0] = int32_t(std::cos(a) * (1.0 + 0.05 * i) * U),
        o->pos[1] = int32_t(std::sin(a) * (1.0 + 0.05 * i) * U);
        o->pos[2] = U;
        near.push_back(o);
    }
    dcb_Arrays.itemCount = 64;
    person->neighbours = near.data();
    person->neighbour_count = 64;
    DCB* found = nullptr;
    int32_t kind = 0, seat = 0, distance = 0;
    seat_FindNearest(person, &found, &kind, &seat, &distance);
    state.counters["same_answer"] = found == seatBenchPlain(person);
    int64_t sink = 0;
    bench::runPaired(
        state,
        [&] {
            for (int32_t r = 0; r < 200; ++r) sink += seat_FindNearest(person, &found, &kind, &seat, &distance);
        },
        [&] {
            for (int32_t r = 0; r < 200; ++r) sink += seatBenchPlain(person) != nullptr;
        });
    benchmark::DoNotOptimize(sink);
    // The list belongs to a local vector, so the person must let go of it before the function
    // returns.
    person->neighbours = nullptr;
    person->neighbour_count = 0;
    world_ClearAll();
    dcb_FreeArrays();
    itemdef_FreeAll();
}

}  // namespace

BENCHMARK(BM_SeatFindNearest)->Iterations(9);
