// The player-driven person update: one running player with the sample animations and 30
// decorations in its neighbour list, stepped once a world step through organic_PlayerThink
// (goal: at most 20 microseconds a step). Steps are timed in runs of 16, so the every-16th-step
// work (boxes, health, music) is in every figure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "character/organic.h"
#include "character/player.h"
#include "net/netmode.h"
#include "paired.h"
#include "sample_anim_files.h"
#include "world/animmap.h"
#include "world/dcb.h"
#include "world/events.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace {

constexpr int32_t U = 0x10000;
constexpr int32_t kNeighbours = 30;
constexpr int32_t kRun = 16;

struct Field : bench::SoldierWorld {
    DCB* player = nullptr;
    Field() : SoldierWorld("bench_player_think", 11) {
        ItemDef* crate = itemdef_Grow();
        crate->id = 3100;
        crate->category = 2;
        for (int32_t i = 0; i < kNeighbours; ++i) {
            DCB* d = &dcb_Arrays.decorations[i];
            d->def_index = 2;
            d->def = crate;
            d->radius = U;
            d->pos[0] = (i % 6) * 3 * U - 8 * U;
            d->pos[1] = (i / 6) * 3 * U - 8 * U;
        }
        dcb_Arrays.decorationCount = kNeighbours;
        player = &dcb_Arrays.people[0];
        player->def_index = 1;
        player->def = soldier;
        player->radius = U;
        player->think = organic_PlayerThink;
        player->person_flags = 0x80000;  // running forward
        dcb_AttachPersonExt(player);
        dcb_Arrays.peopleCount = 1;
        animmap_Load("soldier", kAnimMapSeed, nullptr);
        animmap_CreateInstance(player);
        localperson_State.object = player;
        organic_PlayerSpawn(player);
        world_ResetTick();
        world_RebuildNeighbourLists();
        static DCB* list[kNeighbours];
        for (int32_t i = 0; i < kNeighbours; ++i) list[i] = &dcb_Arrays.decorations[i];
        player->neighbours = list;
        player->neighbour_count = kNeighbours;
    }
};

void BM_PlayerThink(benchmark::State& state) {
    Field field;
    DCB* p = field.player;
    int32_t step = 0;
    std::vector<double> us;
    for (auto _ : state) {
        const double ms = bench::timeMs([&] {
            for (int32_t i = 0; i < kRun; ++i) {
                world_State.stepCount = ++step;
                organic_PlayerThink(p);
                // Turn round the field's middle so the run stays among the neighbours.
                p->yaw = static_cast<int32_t>(static_cast<uint32_t>(p->yaw) + 0x800000u);
            }
        });
        us.push_back(ms * 1000.0 / kRun);
        events_Clear();
    }
    std::sort(us.begin(), us.end());
    state.counters["us_per_step_min"] = us.front();
    state.counters["us_per_step_med"] = us[us.size() / 2];
    state.counters["goal_us"] = 20;
}
BENCHMARK(BM_PlayerThink)->Iterations(2048);

}  // namespace
