// Server packet figures: bundling 1,024 messages into game packets and receiving them through the
// packet rules against msg_Dispatch over the same bytes; and one receive pass of a full table of 51
// records, each with a packet waiting, over an in-memory network driver.
#include "client/client.h"
#include "mp_peer.h"
#include "net/msg.h"
#include "net/net.h"
#include "net/netmode.h"
#include "packet_end.h"
#include "paired.h"
#include "server/mpnet.h"
#include "server/server.h"
#include "server/server_player.h"

#include "engine/bytes.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

namespace {

int g_benchHandled = 0;
void benchOnMessage(void*, const uint8_t*, int) { ++g_benchHandled; }
const MsgHandler kBenchTable[] = {{1, "m", benchOnMessage}, {0, nullptr, nullptr}};

void BM_BundleAndReceive(benchmark::State& state) {
    // Each packet the sender builds goes straight into the receiver, and is kept for the reference.
    std::vector<std::vector<uint8_t>> packets;
    bool keep = true;
    PacketEnd receiver(kBenchTable, nullptr, [](const uint8_t*, int) { return 0; });
    PacketEnd sender(kBenchTable, nullptr, [&](const uint8_t* p, int n) {
        receiver.receivePacket(p, n, MSGP_NETWORK | MSGP_FRESH);
        if (keep) packets.emplace_back(p, p + n);
        return 0;
    });
    const uint8_t payload[4] = {1, 2, 3, 4};
    // The links run on from one round to the next: sent nodes run out and are freed, the receiver
    // takes each packet in order. Queueing the messages is not timed: bundling and receiving are.
    auto queueAll = [&] {
        packets.clear();
        for (int i = 0; i < 1024; ++i) msg_Queue(sender.connection(), 1, MSGF_DEFAULT, 0, payload, sizeof payload);
    };
    auto bundleAndReceive = [&] {
        while (sender.connection()->hasQueued) sender.sendPending();
    };
    queueAll();
    bundleAndReceive();  // the packets the reference walks
    keep = false;
    const std::vector<std::vector<uint8_t>> bytes = packets;
    auto dispatchAll = [&] {
        for (auto& p : bytes)
            msg_Dispatch(nullptr, nullptr, 0, benchOnMessage, nullptr, p.data() + 8, int(p.size()) - 8, 0);
    };
    bench::runPairedTimes(
        state,
        [&] {
            queueAll();
            return bench::timeMs(bundleAndReceive);
        },
        [&] { return bench::timeMs(dispatchAll); });
    benchmark::DoNotOptimize(g_benchHandled);
}
BENCHMARK(BM_BundleAndReceive)->Iterations(200)->Unit(benchmark::kMillisecond);

std::deque<std::pair<uint32_t, std::vector<uint8_t>>> g_benchInbox;
std::vector<uint8_t> g_benchCurrent;

const uint8_t* benchReceive(int* length, uint32_t* sender) {
    if (g_benchInbox.empty()) return nullptr;
    *sender = g_benchInbox.front().first;
    g_benchCurrent = std::move(g_benchInbox.front().second);
    g_benchInbox.pop_front();
    *length = int(g_benchCurrent.size());
    return g_benchCurrent.data();
}

void BM_ReceivePass51(benchmark::State& state) {
    static NetApiDriver driver{};
    driver.initialise = [] { return 0; };
    driver.receive = benchReceive;
    driver.sendToPlayer = [](uint32_t, const void*, int) { return 0; };
    fixtures::mppeer_StartHost(&driver, 50);
    for (uint32_t id = 1; id <= 50; ++id) {
        ServerAddRecord add{};
        add.networkId = id;
        server_SetPlayerState(server_PlayerAdd(&add), SPS_MEASURED);
    }
    // Each packet: the next sequence, one 64-byte message nobody handles.
    uint32_t sequence = 0;
    auto fill = [&] {
        ++sequence;
        for (uint32_t id = 1; id <= 50; ++id) {
            std::vector<uint8_t> p(8 + 67);
            put_u32le(p.data(), sequence);
            put_u32le(p.data() + 4, 0);
            uint8_t body[64] = {};
            msg_PackHeader(p.data() + 8, MSGF_DEFAULT, 0x30, body, 64);
            g_benchInbox.push_back({id, std::move(p)});
        }
    };
    std::vector<double> times;
    for (auto _ : state) {
        fill();
        times.push_back(bench::timeMs([] { server_ReceiveAll(); }));
    }
    std::sort(times.begin(), times.end());
    state.counters["pass_min_ms"] = times.front();
    state.counters["pass_med_ms"] = times[times.size() / 2];
    server_Stop();
    server_Reset();
    net_RegisterDriver(NET_DRIVER_SOCKETS, nullptr);
    net_Reset();
    netmode_Reset();
    localplayer_State.hasLocalPlayer = 1;
}
BENCHMARK(BM_ReceivePass51)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
