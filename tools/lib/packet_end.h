// A small game-packet endpoint over the message layer, for tests, benchmarks and fuzzers.
//
// It numbers the packets of one direction, acknowledges what arrived in order, keeps packets
// that arrive ahead of a gap, asks for missing ones and resends them, and dispatches the
// messages through a handler table. It follows the packet rules of the game so the message
// layer can be exercised end to end before the multiplayer modules exist; it never gives a
// gap up, so every reliable message must arrive.
//
// Game packet: u32 sequence (0 = resend request), u32 acknowledgement (highest sequence received
// in order), then framed messages, or for a resend request u32 sequence numbers.
#pragma once

#include "net/msg.h"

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

    // Bundles the waiting messages into one packet and sends it; then counts lifetimes down.
    void sendPending();
    // Checks and dispatches one packet (pass flags as msg_Dispatch's). 1 when dispatched in order.
    int receivePacket(const uint8_t* packet, int length, int flags);
    // After a receive pass: processes stored packets that are now in order and asks for missing
    // ones after a gap or a silence.
    void endReceivePass();

private:
    void resendPacket(uint32_t sequence);
    void sendResendRequest(int mode);
    void dispatch(const uint8_t* packet, int length, int flags);

    std::unique_ptr<MsgConnection> conn_;
    PendingStore store_{};
    bool gap_ = false;
    const MsgHandler** index_ = nullptr;
    int indexLength_ = 0;
    void* context_;
    SendFn send_;
};
