// Item definitions and the object block.
//  - itemdef_Load of a 2,000-definition file against util_ReadTextFile of the same file with an
//    empty line callback (the reference: same file, same reader, no parsing);
//  - dcb_FindById on full arrays (all 3,552 slots in use, ids looked up in a shuffled order);
//  - dcb_CopyToPool + dcb_Delete pairs in worlds with 10, 50 and 90 per cent of every array in
//    use (goal: at least 1 million pairs a second at 90 per cent; a deletion clears only the links
//    that point at the freed slot, so the figure does not fall as the world fills).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/util.h"
#include "itemdef_writer.h"
#include "paired.h"
#include "scratch.h"
#include "textbank_writer.h"
#include "world/dcb.h"

namespace {

const std::string& definitionFile() {
    static const std::string path = [] {
        std::vector<fixtures::ItemDefBlock> blocks;
        for (int i = 0; i < 2000; ++i)
            blocks.push_back({"item" + std::to_string(i),
                              {{"id", std::to_string(100000 + i)},
                               {"type", i % 3 ? "object" : "person"},
                               {"attrib:", "Aidata NoTarget Takeable"},
                               {"graphic", "mdl" + std::to_string(i)},
                               {"husk", "mdl" + std::to_string(i) + "xa"},
                               {"ai_function", "gnrc"},
                               {"render_function", "gnrc"},
                               {"move_function", "null"},
                               {"hp", "100"},
                               {"armor", "3 4"},
                               {"scale", "1.25"},
                               {"destroy_timing", "1 2 0.5"},
                               {"soundloop", "loop_a"},
                               {"SSLFootGND", "step_l"}}});
        const std::string p = bench::scratchPath("items.def");
        fixtures::writeBytes(p, fixtures::itemDefFile(blocks, false));
        return p;
    }();
    return path;
}

int32_t ignoreLine(const TokenLine*, int32_t) { return 0; }

void BM_ItemDefLoad(benchmark::State& state) {
    const std::string& path = definitionFile();
    for (auto _ : state) {
        itemdef_FreeAll();
        itemdef_Load(path.c_str(), 0);
        benchmark::DoNotOptimize(itemdef_Count());
    }
    state.SetItemsProcessed(state.iterations() * 2000);
    itemdef_FreeAll();
}
BENCHMARK(BM_ItemDefLoad)->Unit(benchmark::kMicrosecond);

void BM_ReadTextFileEmptyCallback(benchmark::State& state) {
    const std::string& path = definitionFile();
    for (auto _ : state) benchmark::DoNotOptimize(util_ReadTextFile(path.c_str(), ignoreLine, 0));
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_ReadTextFileEmptyCallback)->Unit(benchmark::kMicrosecond);

// The two alternated (bench::runPairedTimes, CPU time, the order swapping every iteration); the
// previous load's definitions are freed before the load's clock starts.
void BM_ItemDefLoadAgainstReader(benchmark::State& state) {
    const std::string& path = definitionFile();
    bench::runPairedTimes(
        state,
        [&] {
            itemdef_FreeAll();
            return bench::timeMs([&] { itemdef_Load(path.c_str(), 0); });
        },
        [&] {
            return bench::timeMs([&] { benchmark::DoNotOptimize(util_ReadTextFile(path.c_str(), ignoreLine, 0)); });
        });
    itemdef_FreeAll();
}
BENCHMARK(BM_ItemDefLoadAgainstReader)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Definitions 0 (unused), 1 (object), 2 (marker); the block filled to the given share.
void fillWorld(int percent) {
    itemdef_FreeAll();
    itemdef_Grow();
    ItemDef* object = itemdef_Grow();
    object->category = ITEM_OBJECT;
    object->hp = 10;
    itemdef_Grow()->category = ITEM_MARKER;
    dcb_AllocArrays();
    struct Span {
        DCB* first;
        int32_t slots;
        int32_t* count;
    };
    const Span spans[] = {{dcb_Arrays.people, DCB_PEOPLE, &dcb_Arrays.peopleCount},
                          {dcb_Arrays.items, DCB_ITEMS, &dcb_Arrays.itemCount},
                          {dcb_Arrays.decorations, DCB_DECORATIONS, &dcb_Arrays.decorationCount},
                          {dcb_Arrays.markers, DCB_MARKERS, &dcb_Arrays.markerCount},
                          {dcb_Arrays.waypoints, DCB_WAYPOINTS, nullptr}};
    int32_t id = 1;
    for (const Span& s : spans) {
        const int32_t used = s.slots * percent / 100;
        for (int32_t i = 0; i < used; ++i) {
            DCB* o = &s.first[i];
            o->def_index = s.first == dcb_Arrays.markers ? 2 : 1;
            o->mission_id = id++;
            itemdef_BindToObject(o);
        }
        if (s.count) *s.count = used;
    }
}

void BM_FindByIdFullArrays(benchmark::State& state) {
    fillWorld(100);
    std::vector<int32_t> ids(4096);
    std::mt19937 rng(7);
    for (int32_t& id : ids) id = 1 + static_cast<int32_t>(rng() % DCB_TOTAL);
    size_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(dcb_FindById(ids[n++ & 4095]));
    state.SetItemsProcessed(state.iterations());
    dcb_FreeArrays();
    itemdef_FreeAll();
}
BENCHMARK(BM_FindByIdFullArrays);

void BM_CopyToPoolAndDelete(benchmark::State& state) {
    fillWorld(static_cast<int>(state.range(0)));
    DCB source = dcb_Arrays.items[0];
    for (auto _ : state) {
        DCB* copy = dcb_CopyToPool(&source);
        benchmark::DoNotOptimize(copy);
        dcb_Delete(copy);
    }
    state.SetItemsProcessed(state.iterations());
    dcb_FreeArrays();
    itemdef_FreeAll();
}
BENCHMARK(BM_CopyToPoolAndDelete)->Arg(10)->Arg(50)->Arg(90);

}  // namespace
