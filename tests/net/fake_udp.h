// A scripted UDP backend for tests of the datagram and session layers: sends are captured,
// receives come from a queue the test fills, binds can be made to fail.
#pragma once

#include "engine/bytes.h"
#include "platform/udp.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

struct FakeDatagram {
    std::vector<uint8_t> bytes;
    uint32_t address = 0;
    uint16_t port = 0;
};

struct FakeUdp {
    std::vector<FakeDatagram> sent;
    std::deque<FakeDatagram> inbound;
    std::vector<uint16_t> bindAttempts;
    int busyPorts = 0;  // binds answer "in use" while this is above 0 (counts down)
    bool allBusy = false;
    uint16_t boundPort = 0;

    std::mutex lock;  // the session threads send and receive too

    static FakeUdp& get();
    static const UdpBackend* backend();
    void reset() {
        std::lock_guard<std::mutex> hold(lock);
        sent.clear();
        inbound.clear();
        bindAttempts.clear();
        busyPorts = 0;
        allBusy = false;
        boundPort = 0;
    }
    void push(std::vector<uint8_t> bytes, uint32_t address, uint16_t port) {
        std::lock_guard<std::mutex> hold(lock);
        inbound.push_back({std::move(bytes), address, port});
    }
    std::vector<FakeDatagram> sentCopy() {
        std::lock_guard<std::mutex> hold(lock);
        return sent;
    }
};

// A session packet of the given type and length, zero-filled after its header (cut short when
// the length is under the header's 4 bytes).
inline std::vector<uint8_t> sessionPacket(uint16_t type, int length) {
    std::vector<uint8_t> p(static_cast<size_t>(length < 4 ? 4 : length), 0);
    put_u16le(p.data(), type);
    put_u16le(p.data() + 2, static_cast<uint16_t>(length));
    p.resize(static_cast<size_t>(length));
    return p;
}

// A millisecond clock that the test moves by hand.
struct ManualClock {
    static unsigned& now() {
        static unsigned value;
        return value;
    }
    static unsigned read() { return now(); }
};
