// Client packet figures: one full 8192-byte packet of mixed session messages taken by the client's
// receive side (sequence rules, dispatch through its message table, the handlers) against
// msg_Dispatch walking the same bytes with an empty handler.
#include "client/client.h"
#include "net/msg.h"
#include "net/msg_link.h"
#include "net/netmode.h"
#include "paired.h"
#include "wire/mpwire.h"

#include "engine/bytes.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

int g_clientBenchHandled = 0;
void clientBenchOnMessage(void*, const uint8_t*, int) { ++g_clientBenchHandled; }

// Game settings summaries, send intervals, fire clocks and respawn times until the packet is full.
std::vector<uint8_t> clientBenchPacket() {
    std::vector<uint8_t> p(MSG_PACKET_MAX);
    int at = MSG_PACKET_HEAD;
    uint8_t rules[48] = {};
    WireSessionRules r{};
    r.values[0] = 16;
    wire_WriteSessionRules(rules, sizeof rules, r);
    const uint8_t interval[4] = {1, 0, 0, 0}, clock[4] = {7, 0, 0, 0}, respawn[2] = {5, 0};
    struct Piece {
        int type;
        const uint8_t* data;
        int length;
    } pieces[] = {{0x02, rules, 48}, {0x65, interval, 4}, {0x5e, clock, 4}, {0x1b, respawn, 2}};
    for (int i = 0;; ++i) {
        const Piece& m = pieces[i % 4];
        if (at + MSG_MAX_HEADER + m.length > MSG_PACKET_MAX) break;
        at += msg_PackHeader(p.data() + at, MSGF_DEFAULT, m.type, m.data, m.length);
    }
    p.resize(size_t(at));
    return p;
}

void BM_ClientReceiveFullPacket(benchmark::State& state) {
    server_SetNetworked(1);
    server_SetHost(0);
    client_Start();
    std::vector<uint8_t> packet = clientBenchPacket();
    uint32_t sequence = 0;
    auto receive = [&] {
        put_u32le(packet.data(), ++sequence);
        client_ReceivePacket(packet.data(), int32_t(packet.size()), MSGP_NETWORK | MSGP_FRESH);
    };
    auto dispatch = [&] {
        msg_Dispatch(nullptr, nullptr, 0, clientBenchOnMessage, nullptr, packet.data() + MSG_PACKET_HEAD,
                     int(packet.size()) - MSG_PACKET_HEAD, 0);
    };
    bench::runPaired(state, receive, dispatch);
    benchmark::DoNotOptimize(g_clientBenchHandled);
    client_Stop();
    netmode_Reset();
}
BENCHMARK(BM_ClientReceiveFullPacket)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
