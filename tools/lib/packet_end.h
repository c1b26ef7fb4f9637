// A small game-packet endpoint over the message layer, for tests, benchmarks and fuzzers.
//
// It runs the game's packet rules (net/msg_link.h, the same code as the server and the client) on
// one connection of its own and dispatches the messages through a handler table; a silence of one
// second (the game waits ten) makes it ask again.
#pragma once

#include "net/msg.h"
#include "net/msg_link.h"

#include <cstdint>
#include <functional>
#include <memory>

class PacketEnd {
public:
    using SendFn = std::function<int(const uint8_t* packet, int length)>;

    PacketEnd(const MsgHandler* table, void* context, SendFn send);
    ~PacketEnd();
    PacketEnd(const PacketEnd&) = delete;
    PacketEnd& operator=(const PacketEnd&) = delete;

    // Back to a fresh connection with an empty store.
    void reset();

    MsgConnection* connection() { return conn_.get(); }
    const PendingStore& store() const { return store_; }
    const MsgLinkBudget& budget() const { return budget_; }

    // Bundles the waiting messages into one packet and sends it; then counts lifetimes down.
    void sendPending();
    // Checks and dispatches one packet (pass flags as msg_Dispatch's). 1 when dispatched in order.
    int receivePacket(const uint8_t* packet, int length, int flags);
    // After a receive pass: processes stored packets that are now in order and asks for missing
    // ones after a gap or a silence.
    void endReceivePass();

private:
    struct End;

    std::unique_ptr<MsgConnection> conn_;
    PendingStore store_{};
    int32_t gap_ = 0;
    MsgLinkBudget budget_{};
    const MsgHandler** index_ = nullptr;
    int indexLength_ = 0;
    void* context_;
    SendFn send_;
};
