// The world tick, the neighbour lists and mission loading.
//  - frame_WorldTick with 256 people, 1,200 items and 1,200 decorations holding do-nothing thinks:
//    milliseconds per tick (goal: under 5% of a 16 ms frame, 0.8 ms) and nanoseconds per object;
//  - frame_WorldTick with 16, 64 and 256 people and items and decorations in the same proportion (75,
//    300 and 1,200 of each): nanoseconds per object (goal: linear growth, at most 1.3 times the
//    per-object cost from 64 to 256 people);
//  - world_RebuildNeighbourLists with the same population (goal: at most 1 ms);
//  - world_LoadMissionObjects of a full mission from the page cache against one read of the same
//    bytes into an existing buffer plus util_Crc32 (goal: within 3x).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bms_writer.h"
#include "character/player.h"
#include "engine/util.h"
#include "paired.h"
#include "platform/diskfile.h"
#include "program/mission_frame.h"
#include "scratch.h"
#include "textbank_writer.h"
#include "world/dcb.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace {

constexpr int32_t U = 0x10000;

void idleThink(DCB*) { benchmark::ClobberMemory(); }
// A decision that asks to be called again in a second, as the object classes do.
int32_t idleEvent(DCB* o, int32_t, int32_t) {
    o->class_state.decide_steps = 62;
    return 0;
}
void quietBox(const char*, const char*) {}

// Definitions 1 person (id 10), 2 vehicle (1200), 3 decoration (2000), 4 marker (4000).
void setUpDefinitions() {
    itemdef_FreeAll();
    const int32_t rows[][2] = {{0, 6}, {10, 3}, {1200, 1}, {2000, 2}, {4000, 4}};
    for (const auto& r : rows) {
        ItemDef* d = itemdef_Grow();
        d->id = r[0];
        d->category = r[1];
        d->think = idleThink;
        d->event = idleEvent;
    }
    dcb_AllocArrays();
    world_State.showErrorBox = quietBox;
}

// Positions scattered by a fixed generator over a 300 x 300 unit area, as a busy mission places
// them (about one object per 35 square units).
void populate(int32_t people = DCB_PEOPLE, int32_t items = DCB_ITEMS, int32_t decorations = DCB_DECORATIONS) {
    world_ClearAll();
    uint32_t lcg = 12345;
    auto next = [&lcg](int32_t range) {
        lcg = lcg * 1664525u + 1013904223u;
        return static_cast<int32_t>((lcg >> 8) % static_cast<uint32_t>(range));
    };
    auto place = [&next](DCB* o, int32_t def, int32_t i, int32_t) {
        o->def_index = def;
        o->def = itemdef_Get(def);
        o->think = idleThink;
        o->event = idleEvent;
        o->radius = U;
        o->pos[0] = next(300 * U);
        o->pos[1] = next(300 * U);
        o->class_state.decide_steps = i % 60;
    };
    for (int i = 0; i < people; ++i) place(&dcb_Arrays.people[i], 1, i, 9);
    for (int i = 0; i < items; ++i) place(&dcb_Arrays.items[i], i % 2 ? 2 : 1, i, 7);
    for (int i = 0; i < decorations; ++i) place(&dcb_Arrays.decorations[i], 3, i, 6);
    dcb_Arrays.peopleCount = people;
    dcb_Arrays.itemCount = items;
    dcb_Arrays.decorationCount = decorations;
    dcb_ObjectsChanged();
    localperson_State.object = &dcb_Arrays.people[0];
}

void BM_WorldTick(benchmark::State& state) {
    setUpDefinitions();
    populate();
    world_ResetTick();
    int32_t step = 0;
    std::vector<double> ms;
    for (auto _ : state) ms.push_back(bench::timeMs([&] { frame_WorldTick(++step); }));
    std::sort(ms.begin(), ms.end());
    const double objects = DCB_PEOPLE + DCB_ITEMS + DCB_DECORATIONS;
    state.counters["tick_ms_min"] = ms.front();
    state.counters["tick_ms_med"] = ms[ms.size() / 2];
    state.counters["ns_per_object_med"] = ms[ms.size() / 2] * 1e6 / objects;
    state.counters["frame_share_med"] = ms[ms.size() / 2] / 16.0;
    localperson_State.object = nullptr;
}
BENCHMARK(BM_WorldTick)->Iterations(2000);

// The tick's cost per object as the world grows: people as given, items and decorations in the
// full world's proportion (1,200 each to 256 people).
void BM_WorldTickScaled(benchmark::State& state) {
    const auto people = static_cast<int32_t>(state.range(0));
    const int32_t others = people * DCB_ITEMS / DCB_PEOPLE;
    setUpDefinitions();
    populate(people, others, others);
    world_ResetTick();
    int32_t step = 0;
    std::vector<double> ms;
    for (auto _ : state) ms.push_back(bench::timeMs([&] { frame_WorldTick(++step); }));
    std::sort(ms.begin(), ms.end());
    const double objects = people + 2.0 * others;
    state.counters["objects"] = objects;
    state.counters["tick_ms_med"] = ms[ms.size() / 2];
    state.counters["ns_per_object_min"] = ms.front() * 1e6 / objects;
    state.counters["ns_per_object_med"] = ms[ms.size() / 2] * 1e6 / objects;
    localperson_State.object = nullptr;
}
BENCHMARK(BM_WorldTickScaled)->Arg(16)->Arg(64)->Arg(256)->Iterations(2000);

void BM_RebuildNeighbourLists(benchmark::State& state) {
    setUpDefinitions();
    populate();
    std::vector<double> ms;
    for (auto _ : state) ms.push_back(bench::timeMs([] { world_RebuildNeighbourLists(); }));
    std::sort(ms.begin(), ms.end());
    state.counters["rebuild_ms_min"] = ms.front();
    state.counters["rebuild_ms_med"] = ms[ms.size() / 2];
    state.counters["pool_fill"] = world_NeighbourPoolFill();
    localperson_State.object = nullptr;
}
BENCHMARK(BM_RebuildNeighbourLists)->Iterations(200);

const std::string& fullMission() {
    static const std::string path = [] {
        fixtures::BmsMission m;
        fixtures::BmsObject o;
        o.pos[0] = 10 * U;
        o.itemId = 1200;
        m.items.assign(DCB_ITEMS, o);
        o.itemId = 2000;
        m.decorations.assign(DCB_DECORATIONS, o);
        o.itemId = 4000;
        m.markers.assign(DCB_MARKERS, o);
        o.itemId = 10;
        m.people.assign(DCB_PEOPLE, o);
        m.areaCount = 32;
        m.boxes.assign(64, {{0, 0, 0}, {U, U, U}, 1});
        const std::string p = bench::scratchPath("full.bms");
        fixtures::writeBytes(p, fixtures::bmsFile(m));
        return p;
    }();
    return path;
}

// The reference opens the file, reads it whole in one call into a buffer that already exists and
// takes its CRC: the least any loader must do with the same bytes.
void BM_LoadMission(benchmark::State& state) {
    setUpDefinitions();
    const std::string& path = fullMission();
    const int h = plat_FileOpenRead(path.c_str());
    const int64_t size = h >= 0 ? plat_FileSeek(h, 0, 2) : -1;
    if (h >= 0) plat_FileClose(h);
    if (size <= 0) return state.SkipWithError("no mission file");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(world_LoadMissionObjects(path.c_str(), 1)); },
        [&] {
            const int file = plat_FileOpenRead(path.c_str());
            benchmark::DoNotOptimize(plat_FileRead(file, bytes.data(), static_cast<int32_t>(bytes.size())));
            plat_FileClose(file);
            benchmark::DoNotOptimize(util_Crc32(bytes.data(), static_cast<int32_t>(bytes.size())));
        });
    world_ClearAll();
}
BENCHMARK(BM_LoadMission)->Iterations(100);

}  // namespace
