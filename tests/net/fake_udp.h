// A scripted UDP backend for tests of the datagram and session layers: sends are captured,
// receives come from a queue the test fills, binds can be made to fail.
#pragma once

#include "platform/udp.h"

#include <cstdint>
#include <deque>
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
    int busyPorts = 0;           // binds answer "in use" while this is above 0 (counts down)
    bool allBusy = false;
    uint16_t boundPort = 0;

    static FakeUdp& get();
    static const UdpBackend* backend();
    void reset() { *this = FakeUdp{}; }
    void push(std::vector<uint8_t> bytes, uint32_t address, uint16_t port) {
        inbound.push_back({std::move(bytes), address, port});
    }
};
