// Message layer figures: a reliable 64-byte message's round trip between a host's client and
// server through the loopback queues, and the compact 16-bit number form.
#include "net/msg.h"
#include "net/net.h"
#include "net/netmode.h"
#include "packet_end.h"
#include "server/mpnet.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kRequest = 1, kReply = 2;
PacketEnd* g_server;

// The server answers every request with a reliable reply of the same size.
void onRequest(void*, const uint8_t* p, int n) {
    msg_Queue(g_server->connection(), kReply, MSGF_DEFAULT, MSG_LIFETIME_RELIABLE, p, n);
}
int g_replies;
void onReply(void*, const uint8_t*, int) { ++g_replies; }

const MsgHandler kServerTable[] = {{kRequest, "", onRequest}, {0, nullptr, nullptr}};
const MsgHandler kClientTable[] = {{kReply, "", onReply}, {0, nullptr, nullptr}};

void BM_LoopbackRoundTrip(benchmark::State& state) {
    mpnet_InstallNetHooks();  // as start-up does
    server_SetNetworked(0);
    server_SetHost(1);
    net_State.localPlayerId = net_State.hostPlayerId = 0;
    msg_Reset();
    PacketEnd client(kClientTable, nullptr, [](const uint8_t* p, int n) { return msg_ClientSend(p, n); });
    PacketEnd server(kServerTable, nullptr, [](const uint8_t* p, int n) { return msg_ServerSend(0, p, n); });
    g_server = &server;
    // The server's packets come back matched to this endpoint rather than to a player record.
    NetGameHooks hooks{};
    hooks.isHost = [] { return 1; };
    hooks.isNetworked = [] { return 0; };
    hooks.findPlayer = [](uint32_t) -> void* { return g_server; };
    net_SetGameHooks(&hooks);

    uint8_t payload[64] = {1, 2, 3};
    uint8_t buf[MSG_PACKET_MAX];
    const int flags = MSGP_LOOPBACK | MSGP_FRESH;
    g_replies = 0;
    for (auto _ : state) {
        msg_Queue(client.connection(), kRequest, MSGF_DEFAULT, MSG_LIFETIME_RELIABLE, payload, 64);
        client.sendPending();
        void* player;
        int n, source;
        uint32_t sender;
        while (msg_ServerReceive(&player, buf, sizeof buf, &n, &source) == 0) server.receivePacket(buf, n, flags);
        server.sendPending();
        while (msg_ClientReceive(buf, sizeof buf, &n, &sender, &source) == 0) client.receivePacket(buf, n, flags);
    }
    if (g_replies != static_cast<int>(state.iterations())) state.SkipWithError("a reply went missing");
    state.SetItemsProcessed(state.iterations());
    state.counters["messages/s"] = benchmark::Counter(2.0 * state.iterations(), benchmark::Counter::kIsRate);
    mpnet_InstallNetHooks();
    server_SetNetworked(0);
    server_SetHost(0);
}
BENCHMARK(BM_LoopbackRoundTrip);

std::vector<int32_t> sampleValues() {
    std::vector<int32_t> v(4096);
    uint32_t x = 12345;
    for (auto& e : v) {
        x = x * 1664525u + 1013904223u;
        e = static_cast<int32_t>(x) >> (x & 15);
    }
    return v;
}

// Converts every input each iteration; one item is one value converted.
template <typename In, typename Out, typename Convert>
void convertAll(benchmark::State& state, const std::vector<In>& in, Convert convert) {
    std::vector<Out> out(in.size());
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); ++i) out[i] = convert(in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void BM_PackCompact16(benchmark::State& state) {
    convertAll<int32_t, uint16_t>(state, sampleValues(), net_PackCompact16);
}
BENCHMARK(BM_PackCompact16);

void BM_UnpackCompact16(benchmark::State& state) {
    std::vector<uint16_t> packed;
    for (int32_t v : sampleValues()) packed.push_back(net_PackCompact16(v));
    convertAll<uint16_t, int32_t>(state, packed, net_UnpackCompact16);
}
BENCHMARK(BM_UnpackCompact16);

}  // namespace
