// Datagram layer on loopback: 200-byte payloads sent and received with the checksum framing,
// sent one call each and in flushed batches, beside bare loops of the same datagram size: one
// sendto/recvfrom per datagram, and the same batched system calls the layer makes (a send batch
// of the whole round, receives of kSocketBatch at a time), so that the framing's own cost shows
// against the latter. Both sides run on one core.
#include "net/socket.h"
#include "platform/udp.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const uint32_t kLocalhost = 0x0100007F;
constexpr int kPayload = 200;
constexpr int kBatch = 32;  // datagrams in flight per round, well inside the receive buffer

// Sends with `send` (one call per datagram, then `flush`), receives through socket_Receive.
template <class Send, class Flush>
void framedLoopback(benchmark::State& state, Send send, Flush flush) {
    socket_SetBackend(plat_UdpPosix());
    uint16_t port = 0;
    if (socket_Init(SOCKET_MODE_CLIENT, &port, 0) != 0) {
        state.SkipWithError("socket");
        return;
    }
    socket_SetRemotePort(port);
    std::vector<uint8_t> payload(kPayload, 0x5A), in(2048);
    int64_t moved = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) send(payload.data(), port);
        flush();
        for (int got = 0, tries = 0; got < kBatch && tries < 1000000; ++tries) {
            uint32_t addr = 0;
            uint16_t from = 0;
            int n = 0;
            if (socket_Receive(in.data(), static_cast<int>(in.size()), &addr, &from, &n) == 0 && n == kPayload) ++got;
        }
        moved += kBatch;
    }
    state.SetItemsProcessed(moved);
    socket_Close();
}

// Each datagram sent at once, as the session's replies go.
void BM_FramedLoopback(benchmark::State& state) {
    framedLoopback(
        state, [](const uint8_t* p, uint16_t) { socket_SendShort(p, kPayload, kLocalhost); }, [] {});
}
BENCHMARK(BM_FramedLoopback)->UseRealTime();

// Datagrams queued and flushed together, as the session's send queues are drained.
void BM_FramedBatchLoopback(benchmark::State& state) {
    framedLoopback(
        state, [](const uint8_t* p, uint16_t port) { socket_QueueShortTo(p, kPayload, kLocalhost, port); },
        [] { socket_Flush(); });
}
BENCHMARK(BM_FramedBatchLoopback)->UseRealTime();

void BM_BareLoopback(benchmark::State& state) {
    const UdpBackend* b = plat_UdpPosix();
    UdpSocket* s = nullptr;
    if (b->open(&s) != UDP_OK || b->bind(s, 0) != UDP_OK) {
        state.SkipWithError("socket");
        return;
    }
    b->setBufferSize(s, UDP_BUFFER_RECEIVE, 65536);
    const uint16_t port = b->localPort(s);
    std::vector<uint8_t> datagram(kPayload + 4, 0x5A), in(70000);
    int64_t moved = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            b->sendTo(s, datagram.data(), static_cast<int>(datagram.size()), kLocalhost, port);
        for (int got = 0, tries = 0; got < kBatch && tries < 1000000; ++tries) {
            uint32_t addr = 0;
            uint16_t from = 0;
            int n = 0;
            if (b->receiveFrom(s, in.data(), static_cast<int>(in.size()), &n, &addr, &from) == UDP_OK) ++got;
        }
        moved += kBatch;
    }
    state.SetItemsProcessed(moved);
    b->close(s);
}
BENCHMARK(BM_BareLoopback)->UseRealTime();

// The reference of the batched framed loop: the backend's batch calls, no framing.
void BM_BareBatchLoopback(benchmark::State& state) {
    const UdpBackend* b = plat_UdpPosix();
    UdpSocket* s = nullptr;
    if (!b->sendMany || !b->receiveMany || b->open(&s) != UDP_OK || b->bind(s, 0) != UDP_OK) {
        state.SkipWithError("socket");
        return;
    }
    b->setBufferSize(s, UDP_BUFFER_RECEIVE, 65536);
    const uint16_t port = b->localPort(s);
    std::vector<uint8_t> datagram(kPayload + 4, 0x5A), in(static_cast<size_t>(kSocketBatch) * 2048);
    UdpDatagram out[kBatch], slots[kSocketBatch];
    for (UdpDatagram& d : out) d = {datagram.data(), static_cast<int>(datagram.size()), kLocalhost, port, 0};
    int64_t moved = 0;
    for (auto _ : state) {
        b->sendMany(s, out, kBatch);
        for (int got = 0, tries = 0; got < kBatch && tries < 1000000; ++tries) {
            for (int i = 0; i < kSocketBatch; ++i) slots[i] = {in.data() + i * 2048, 2048, 0, 0, 0};
            int received = 0;
            if (b->receiveMany(s, slots, kSocketBatch, &received) == UDP_OK) got += received;
        }
        moved += kBatch;
    }
    state.SetItemsProcessed(moved);
    b->close(s);
}
BENCHMARK(BM_BareBatchLoopback)->UseRealTime();

}  // namespace
