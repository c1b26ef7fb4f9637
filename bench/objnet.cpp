// Object codec figures: the host building a player's full state (code 11) and a pure client
// applying it, one record per iteration (goal: 5 million records a second each way).
#include "server/objnet.h"
#include "engine/math.h"
#include "net/netmode.h"
#include "objnet_seeds.h"
#include "world/dcb.h"
#include "world/itemdef.h"

#include <benchmark/benchmark.h>

namespace {

// Measures the object codec one call at a time in each direction. A small world holds two player
// objects: the build loop writes the first into a 64-byte buffer again and again, and the apply
// loop decodes one such record into the second. The host switch picks the role before each part,
// and every call gets a new context over the buffer.
struct BenchObjnetWorld {
    DCB* from;
    DCB* to;
    BenchObjnetWorld() {
        math_InitSinTable();
        fixtures::objnetSampleDefinitions();
        dcb_AllocArrays();
        dcb_ClearAll();
        from = &dcb_Arrays.people[1];
        to = &dcb_Arrays.people[2];
        for (DCB* o : {from, to}) {
            o->def_index = fixtures::OSI_PLAYER;
            o->def = itemdef_Get(fixtures::OSI_PLAYER);
            o->hit_points = 80;
        }
        // The count takes in indices 0 to 2, so both players, in slots 1 and 2, lie inside it.
        dcb_Arrays.peopleCount = 3;
        from->pos[0] = 0x123456;
        from->pos[1] = -0x54321;
        from->yaw = 0x40000000;
        server_SetNetworked(1);
    }
    // The objects go first, because their def pointers refer to the item definitions freed after
    // them.
    ~BenchObjnetWorld() {
        dcb_FreeArrays();
        itemdef_FreeAll();
        netmode_Reset();
    }
};

void BM_ObjnetBuildPlayer(benchmark::State& state) {
    BenchObjnetWorld w;
    server_SetHost(1);
    uint8_t b[64];
    for (auto _ : state) {
        ObjNetContext c = objnet_Context(w.from, OBJNET_BUILD_SERVER, 11, b, sizeof b);
        benchmark::DoNotOptimize(objnet_PlayerState(&c));
        benchmark::DoNotOptimize(b);
        w.from->pos[0] += 0x100;
    }
    state.counters["records/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ObjnetBuildPlayer);

void BM_ObjnetApplyPlayer(benchmark::State& state) {
    BenchObjnetWorld w;
    server_SetHost(1);
    uint8_t b[64];
    ObjNetContext c = objnet_Context(w.from, OBJNET_BUILD_SERVER, 11, b, sizeof b);
    objnet_PlayerState(&c);
    const int32_t n = objnet_Used(&c);
    // The role changes only once the record exists: it is built as host, then applied as a client.
    // The loop passes n, the bytes really written, as the length instead of the buffer's 64.
    server_SetHost(0);
    for (auto _ : state) {
        ObjNetContext a = objnet_Context(w.to, OBJNET_APPLY_CLIENT, 11, b, n);
        benchmark::DoNotOptimize(objnet_PlayerState(&a));
    }
    state.counters["records/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ObjnetApplyPlayer);

}  // namespace
