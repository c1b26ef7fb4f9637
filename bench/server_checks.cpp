// The server's once-a-frame player checks for 51 in-game players with persons, every check on
// (positions timing, check-request batches, model checksum requests over 200 models; goal: at most
// 0.1 ms a frame together with the HUD marks), counter us_per_frame; and one position report
// judged and stored (counter ns_per_report).
#include <benchmark/benchmark.h>

#include "client/client.h"
#include "mp_peer.h"
#include "net/msg.h"
#include "net/net.h"
#include "paired.h"
#include "server/server.h"
#include "server/server_checks.h"
#include "server/server_player.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

unsigned g_benchNow = 1;
ItemDef g_benchDef{};
uint32_t g_benchSums[200] = {};

void bench_StartServer() {
    static NetApiDriver driver{};
    driver.initialise = [] { return 0; };
    driver.receive = [](int*, uint32_t*) -> const uint8_t* { return nullptr; };
    driver.sendToPlayer = [](uint32_t, const void*, int) { return 0; };
    driver.playerName = [](uint32_t) { return "bench"; };
    msg_SetClock([] { return g_benchNow; });
    fixtures::mppeer_StartHost(&driver, 50);
    dcb_AllocArrays();
    srvchk_Reset();
    srvchk_State.checksums = [](const uint32_t** sums, int32_t* count) {
        *sums = g_benchSums;
        *count = 200;
    };
    for (uint32_t id = 1; id <= 50; ++id) {
        ServerAddRecord add{};
        add.networkId = id;
        ServerPlayer* p = server_PlayerAdd(&add);
        if (!p) continue;
        p->state = SPS_IN_GAME;
        DCB* o = &dcb_Arrays.people[id];
        o->def_index = 1;
        o->def = &g_benchDef;
        o->hit_points = 100;
        p->person = o;
        p->entryFrame = -4000;
        server_ResetPlayerChecks(p, 0);
    }
    dcb_Arrays.peopleCount = 51;
}

void bench_StopServer() {
    server_Stop();
    server_Reset();
    dcb_FreeArrays();
    srvchk_Reset();
    msg_SetClock(nullptr);
}

void BM_ServerCheckPositions(benchmark::State& state) {
    bench_StartServer();
    double total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        total += bench::timeMs([] {
            ++server_State.frameCount;
            server_CheckPositions();
        });
        ++runs;
        // The queues would fill over a long run; each frame's requests are sent in a real one.
        if (runs % 600 == 0)
            for (ServerPlayer* p = server_Table()->inUse.first; p; p = p->next) msg_InitConnection(&p->connection);
    }
    if (runs) state.counters["us_per_frame"] = total * 1000.0 / double(runs);
    bench_StopServer();
}
BENCHMARK(BM_ServerCheckPositions)->Unit(benchmark::kMicrosecond);

void BM_ServerApplyPosition(benchmark::State& state) {
    bench_StartServer();
    ServerPlayer* p = server_GetPlayer(1);
    uint32_t frame = 1;
    double total = 0;
    int64_t runs = 0;
    constexpr int32_t kReports = 4096;
    for (auto _ : state) {
        total += bench::timeMs([&] {
            for (int32_t i = 0; i < kReports; ++i, ++frame) {
                server_State.frameCount = static_cast<int32_t>(frame);
                server_ApplyPosition(p, PositionReport{int32_t(frame & 7) << 12, 0, 0, frame});
            }
        });
        ++runs;
    }
    if (runs) state.counters["ns_per_report"] = total * 1e6 / (double(runs) * kReports);
    bench_StopServer();
}
BENCHMARK(BM_ServerApplyPosition)->Unit(benchmark::kMicrosecond);

}  // namespace
