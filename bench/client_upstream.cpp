// Client upstream figures: the bytes a pure client sends per second while its player moves every
// frame and fires six rounds a second, at send intervals 1 and 3, over an in-memory driver with a
// clock that advances one frame (16 ms) a step. Counters: bytes_per_s (wire bytes, packet heads
// included) and packets_per_s; the time is the client's frame cost.
#include "character/player.h"
#include "client/client.h"
#include "client/client_send.h"
#include "client/fire.h"
#include "engine/math.h"
#include "net/msg.h"
#include "net/net.h"
#include "net/netmode.h"
#include "server/mpnet.h"
#include "world/dcb.h"
#include "world/local_person.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int32_t kUpstreamFrames = 620;  // ten seconds of frames
uint32_t g_upstreamNow = 1000;
int64_t g_upstreamBytes = 0;
int64_t g_upstreamPackets = 0;

const NetApiDriver* upstreamDriver() {
    static NetApiDriver d = [] {
        NetApiDriver x{};
        x.initialise = [] { return 0; };
        x.receive = [](int*, uint32_t*) -> const uint8_t* { return nullptr; };
        x.sendToHost = [](const void*, int n) {
            g_upstreamBytes += n;
            ++g_upstreamPackets;
            return 0;
        };
        return x;
    }();
    return &d;
}

void BM_ClientUpstream(benchmark::State& state) {
    msg_SetClock([] { return g_upstreamNow; });
    net_RegisterDriver(NET_DRIVER_SOCKETS, upstreamDriver());
    net_SelectDriver(NET_DRIVER_SOCKETS);
    server_SetNetworked(1);
    server_SetHost(0);
    mpnet_InstallNetHooks();
    dcb_AllocArrays();
    DCB* me = &dcb_Arrays.people[0];
    me->def_index = 1;
    me->hit_points = 100;
    dcb_Arrays.peopleCount = 1;
    localperson_State.object = me;
    int64_t bytes = 0, packets = 0, frames = 0;
    for (auto _ : state) {
        client_Start();
        client_State.notInGame = 0;
        client_State.sendInterval = int16_t(state.range(0));
        g_upstreamBytes = g_upstreamPackets = 0;
        for (int32_t f = 0; f < kUpstreamFrames; ++f) {
            g_upstreamNow += 16;
            me->pos[0] += 0x1800;  // walking pace: offsets fit 16 bits at either interval
            me->pos[1] += (f & 1) ? 0x400 : -0x400;
            if (f % 10 == 0) {
                const PosRecord muzzle{me->pos[0], me->pos[1], me->pos[2], 0, 0, 0};
                client_FireRound(&muzzle, me, nullptr, kFireAmmo, 1, 0, nullptr);
            }
            client_Frame();
            client_SendFramePosition();
        }
        bytes += g_upstreamBytes;
        packets += g_upstreamPackets;
        frames += kUpstreamFrames;
        client_Stop();
    }
    const double seconds = double(frames) / 62.0;
    state.counters["bytes_per_s"] = double(bytes) / seconds;
    state.counters["packets_per_s"] = double(packets) / seconds;
    localperson_State.object = nullptr;
    dcb_FreeArrays();
    net_RegisterDriver(NET_DRIVER_SOCKETS, nullptr);
    net_Reset();
    netmode_Reset();
    msg_SetClock(nullptr);
}
BENCHMARK(BM_ClientUpstream)->Arg(1)->Arg(3)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
