// A scripted UDP backend for tests of the datagram and session layers: sends are captured,
// receives come from a queue the test fills, binds can be made to fail.
#pragma once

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
    int busyPorts = 0;           // binds answer "in use" while this is above 0 (counts down)
    bool allBusy = false;
    uint16_t boundPort = 0;

    std::mutex lock;   // the session threads send and receive too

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
