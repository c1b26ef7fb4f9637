// Server frame figures over an in-memory network driver that acknowledges every packet at once:
// the bytes each client receives per second with 2, 16 and 51 players walking in circles (send
// interval 1 and 3), the whole frame's cost against the same frame with no player in the game, and
// the interest ranking of one player among 51 against a plain distance pass over the same players.
#include "server/server_frame.h"
#include "client/client.h"
#include "mp_peer.h"
#include "net/msg.h"
#include "net/net.h"
#include "net/netmode.h"
#include "paired.h"
#include "server/objnet.h"
#include "server/server.h"
#include "server/server_player.h"

#include "engine/math.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/mission_load.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

int64_t g_sfbBytes = 0;
std::map<int, int64_t> g_sfbByType;

int sfbSend(uint32_t, const void* p, int n) {
    g_sfbBytes += n;
    // Per message type: walk the packet's framed messages (the type follows the flags byte).
    const auto* b = static_cast<const uint8_t*>(p);
    int pos = MSG_PACKET_HEAD;
    while (pos + 2 <= n) {
        const uint8_t flags = b[pos], type = b[pos + 1];
        int len = 0, head = 2;
        if (flags & MSGH_LEN8) len = b[pos + 2], head = 3;
        else if (flags & MSGH_LEN16) len = b[pos + 2] | b[pos + 3] << 8, head = 4;
        g_sfbByType[type] += head + len;
        pos += head + len;
    }
    return 0;
}

// A dedicated server with `players` network players in the game (the host's own record apart).
void sfbStart(int32_t players, int16_t interval) {
    static NetApiDriver driver{};
    driver.initialise = [] { return 0; };
    driver.receive = [](int*, uint32_t*) -> const uint8_t* { return nullptr; };
    driver.sendToPlayer = sfbSend;
    fixtures::mppeer_StartHost(&driver, players);
    itemdef_FreeAll();
    for (int i = 0; i < 2; ++i) {
        ItemDef* d = itemdef_Grow();
        d->id = i ? 10 : 0;
        d->category = i ? 3 : 6;
        d->hp = 100;
        // The players' soldiers carry the player codec, as the game's player class does: their full
        // states are what the relay sends.
        d->netstate = i ? objnet_PlayerState : nullptr;
    }
    dcb_AllocArrays();
    world_ClearAll();
    server_State.gameOn = 1;
    server_ResetFrameTimers();
    if (dcb_Arrays.peopleCount < players) dcb_Arrays.peopleCount = players;
    for (int32_t i = 0; i < players; ++i) {
        ServerAddRecord add{};
        add.networkId = uint32_t(100 + i);
        ServerPlayer* p = server_PlayerAdd(&add);
        DCB* o = &dcb_Arrays.people[i];
        o->def_index = 1;
        o->def = itemdef_Get(1);
        o->side = uint8_t(1 + (i & 1));
        o->flags |= DCB_PLAYER_SLOT;  // a player's person: relayed as a player, never as an object
        p->person = o;
        server_SetPlayerState(p, SPS_IN_GAME);
        p->sendInterval = interval;
    }
}

void sfbStop() {
    server_Stop();
    server_Reset();
    world_ClearAll();
    dcb_FreeArrays();
    itemdef_FreeAll();
    net_RegisterDriver(NET_DRIVER_SOCKETS, nullptr);
    net_Reset();
    netmode_Reset();
    localplayer_State.hasLocalPlayer = 1;
}

// Every person walks a circle of its own; every client acknowledges what it got.
void sfbStep(int32_t frame) {
    for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
        DCB& o = dcb_Arrays.people[i];
        if (!o.def_index) continue;
        const double a = (frame + i * 37) * 0.02;
        o.pos[0] = int32_t((i * 7 + 20 * std::cos(a)) * 65536);
        o.pos[1] = int32_t((i * 5 + 20 * std::sin(a)) * 65536);
        o.yaw = int32_t(uint32_t(a * 683565275.6));
    }
    server_Frame();
    for (ServerPlayer* p = server_Table()->inUse.first; p; p = p->next)
        msg_ReleaseAcked(&p->connection, p->connection.lastSequenceSent);
}

void BM_ServerBytesPerClient(benchmark::State& state) {
    const int32_t players = int32_t(state.range(0));
    const int16_t interval = int16_t(state.range(1));
    sfbStart(players, interval);
    int32_t frame = 0;
    for (int i = 0; i < 62; ++i) sfbStep(frame++);
    g_sfbBytes = 0;
    g_sfbByType.clear();
    int64_t frames = 0;
    for (auto _ : state) {
        sfbStep(frame++);
        ++frames;
    }
    const double seconds = double(frames) / 62.0;
    state.counters["bytes_per_client_s"] = double(g_sfbBytes) / players / seconds;
    state.counters["bytes_0x05_per_client_s"] = double(g_sfbByType[0x05]) / players / seconds;
    state.counters["bytes_0x12_per_client_s"] = double(g_sfbByType[0x12]) / players / seconds;
    sfbStop();
}
BENCHMARK(BM_ServerBytesPerClient)
    ->Args({2, 1})
    ->Args({16, 1})
    ->Args({50, 1})
    ->Args({50, 3})
    ->Iterations(620)
    ->Unit(benchmark::kMicrosecond);

// The whole frame with 50 network players in the game against the same server with them all still
// admitting (state 2: no relay), so the ratio is what the game's players cost.
void BM_ServerFrame51(benchmark::State& state) {
    sfbStart(50, 1);
    int32_t frame = 0;
    for (int i = 0; i < 62; ++i) sfbStep(frame++);
    auto measured = [&] { return bench::timeMs([&] { sfbStep(frame++); }); };
    auto reference = [&] {
        for (ServerPlayer* p = server_Table()->inUse.first; p; p = p->next)
            if (!p->hostOwn) p->state = SPS_ADMITTED;
        const double ms = bench::timeMs([&] { sfbStep(frame++); });
        for (ServerPlayer* p = server_Table()->inUse.first; p; p = p->next)
            if (!p->hostOwn) p->state = SPS_IN_GAME;
        return ms;
    };
    bench::runPairedTimes(state, measured, reference);
    sfbStop();
}
BENCHMARK(BM_ServerFrame51)->Iterations(620)->Unit(benchmark::kMillisecond);

// One player's interest ranking among 51 against a pass of 3D distances over the same players.
void BM_RankPlayerInterest51(benchmark::State& state) {
    sfbStart(50, 1);
    sfbStep(0);
    ServerPlayer* p = server_GetPlayer(1);
    int32_t sink = 0;
    auto measured = [&] { return bench::timeMs([&] { server_RankPlayerInterest(p); }); };
    auto reference = [&] {
        return bench::timeMs([&] {
            for (ServerPlayer* q = server_Table()->inUse.first; q; q = q->next)
                if (q->person && q != p)
                    sink += math_FastDistance(std::abs(q->person->pos[0] - p->person->pos[0]),
                                              std::abs(q->person->pos[1] - p->person->pos[1]),
                                              std::abs(q->person->pos[2] - p->person->pos[2]));
        });
    };
    bench::runPairedTimes(state, measured, reference);
    benchmark::DoNotOptimize(sink);
    sfbStop();
}
BENCHMARK(BM_RankPlayerInterest51)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// An idle dedicated server: no player; one frame's CPU time (62 a second make the core share).
void BM_IdleServerFrame(benchmark::State& state) {
    sfbStart(0, 1);
    int32_t frame = 0;
    std::vector<double> times;
    for (auto _ : state) times.push_back(bench::timeMs([&] { sfbStep(frame++); }));
    std::sort(times.begin(), times.end());
    state.counters["frame_min_ms"] = times.front();
    state.counters["frame_med_ms"] = times[times.size() / 2];
    state.counters["core_share_pct"] = times[times.size() / 2] * 62.0 / 10.0;
    sfbStop();
}
BENCHMARK(BM_IdleServerFrame)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
