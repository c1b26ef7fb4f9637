// The acknowledgement and resend path: a packet endpoint with messages in flight receives
// arbitrary packets (acknowledgements, resend requests, early and duplicate packets) and runs
// its receive pass; the pool, the store and every packet it sends must stay consistent.
#include "net/msg.h"
#include "packet_end.h"

#include "engine/bytes.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void onMessage(void*, const uint8_t* p, int n) {
    volatile uint8_t sink = 0;
    for (int i = 0; i < n; ++i) sink = sink + p[i];
}
const MsgHandler kTable[] = {{1, "", onMessage}, {2, "", onMessage}, {0, nullptr, nullptr}};

// Every packet the endpoint sends must be a well-formed game packet.
int checkSent(const uint8_t* p, int n) {
    check(n >= 8 && n <= MSG_PACKET_MAX);
    if (get_u32le(p) == 0) check((n - 8) % 4 == 0 && n <= 8 + 4 * 32);
    else check(msg_Dispatch(nullptr, nullptr, 0, nullptr, nullptr, p + 8, n - 8, 0) == 0);
    return 0;
}

}  // namespace

// Input: a series of records {u8 op, u16 length, bytes}. op bit 0: queue a reliable and an
// unreliable message and send; bit 1: end the receive pass; the bytes are a received packet.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PacketEnd end(kTable, nullptr, checkSent);
    end.reset();
    MsgConnection* c = end.connection();
    ByteReader r(data, size);
    uint8_t payload[64] = {};
    while (r.remaining() >= 3) {
        uint8_t op = r.u8();
        uint16_t length = r.u16();
        size_t n = length < r.remaining() ? length : r.remaining();
        const uint8_t* packet = r.take(n);
        if (op & 1) {
            msg_Queue(c, 1, MSGF_DEFAULT, MSG_LIFETIME_RELIABLE, payload, sizeof payload);
            msg_Queue(c, 2, MSGF_DEFAULT, static_cast<int16_t>(op >> 4), payload, op & 0x3F);
            end.sendPending();
        }
        end.receivePacket(packet, static_cast<int>(n), MSGP_NETWORK | MSGP_FRESH);
        if (op & 2) end.endReceivePass();
        check(c->queue.count + c->freeList.count == MSG_NODE_COUNT);
        check(end.store().count <= MSG_PENDING_MAX_COUNT);
        for (MsgNode* node = c->queue.first; node; node = node->next)
            check(node->sequence == 0 || !msg_SeqAfter(node->sequence, c->lastSequenceSent));
    }
    return 0;
}
