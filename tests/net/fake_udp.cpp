/*
 * Fills a UdpBackend table with functions that touch no real socket and keep their state in one
 * process-wide FakeUdp. Sends are appended to its sent list and receives pop its inbound queue,
 * both under the same lock because other threads may be at work. The socket handle carries no
 * state, so sockets opened here share the queues and the bound port.
 */
#include "fake_udp.h"

#include <cstring>

struct UdpSocket {
    int unused;
};

FakeUdp& FakeUdp::get() {
    static FakeUdp fake;
    return fake;
}

static int fakeOpen(UdpSocket** out) {
    *out = new UdpSocket{0};
    return UDP_OK;
}
static int fakeBind(UdpSocket*, uint16_t port) {
    FakeUdp& f = FakeUdp::get();
    f.bindAttempts.push_back(port);
    // While allBusy is set, busyPorts is not touched. Otherwise each bind lowers it: from 2, two
    // binds fail and the third succeeds, leaving -1.
    if (f.allBusy || f.busyPorts-- > 0) return UDP_EADDRINUSE;
    f.boundPort = port;
    return UDP_OK;
}
static uint16_t fakeLocalPort(UdpSocket*) { return FakeUdp::get().boundPort; }
static int fakeOk(UdpSocket*) { return UDP_OK; }
static int fakeSetBuffer(UdpSocket*, int, int) { return UDP_OK; }
static int fakeGetBuffer(UdpSocket*, int, int* bytes) {
    *bytes = 65536;
    return UDP_OK;
}
static int fakeSendTo(UdpSocket*, const void* data, int length, uint32_t address, uint16_t port) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    FakeUdp& f = FakeUdp::get();
    std::lock_guard<std::mutex> hold(f.lock);
    f.sent.push_back({std::vector<uint8_t>(p, p + length), address, port});
    return UDP_OK;
}
static int fakeReceiveFrom(UdpSocket*, void* buffer, int capacity, int* length, uint32_t* address, uint16_t* port) {
    FakeUdp& f = FakeUdp::get();
    std::lock_guard<std::mutex> hold(f.lock);
    *length = 0;
    *address = 0;
    *port = 0;
    if (f.inbound.empty()) return UDP_EWOULDBLOCK;
    FakeDatagram d = std::move(f.inbound.front());
    f.inbound.pop_front();
    // The datagram has already left the queue, so one larger than capacity is lost and its length
    // stays 0.
    if (static_cast<int>(d.bytes.size()) > capacity) return UDP_EMSGSIZE;
    if (!d.bytes.empty()) std::memcpy(buffer, d.bytes.data(), d.bytes.size());
    *length = static_cast<int>(d.bytes.size());
    *address = d.address;
    *port = d.port;
    return UDP_OK;
}
static int fakePending(UdpSocket*) {
    FakeUdp& f = FakeUdp::get();
    std::lock_guard<std::mutex> hold(f.lock);
    // An empty datagram at the front gives 0, just as an empty queue does.
    return f.inbound.empty() ? 0 : static_cast<int>(f.inbound.front().bytes.size());
}
static int fakeClose(UdpSocket* s) {
    delete s;
    return UDP_OK;
}
static uint32_t fakeLookup(const char*) { return 0; }

const UdpBackend* FakeUdp::backend() {
    static const UdpBackend b = {"fake",        fakeOpen,      fakeBind,   fakeLocalPort,   fakeOk,
                                 fakeSetBuffer, fakeGetBuffer, fakeSendTo, fakeReceiveFrom, fakePending,
                                 fakeClose,     fakeLookup,    nullptr,    nullptr,         nullptr};
    return &b;
}
