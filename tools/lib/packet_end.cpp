#include "packet_end.h"

#include "engine/bytes.h"

#include <cstring>

namespace {
constexpr int kHead = 8;
constexpr int kMaxResendEntries = 32;
constexpr unsigned kSilenceMs = 1000;
}  // namespace

PacketEnd::PacketEnd(const MsgHandler* table, void* context, SendFn send)
    : conn_(std::make_unique<MsgConnection>()), context_(context), send_(std::move(send)) {
    msg_InitPendingLists(&store_);
    reset();
    msg_BuildHandlerIndex(&index_, &indexLength_, table);
}

void PacketEnd::reset() {
    msg_InitConnection(conn_.get());
    msg_FreePendingLists(&store_);
    gap_ = false;
}

PacketEnd::~PacketEnd() {
    msg_FreePendingLists(&store_);
    msg_BuildHandlerIndex(&index_, &indexLength_, nullptr);
}

void PacketEnd::sendPending() {
    MsgConnection* c = conn_.get();
    if (c->overflowed || (!c->hasQueued && !c->ackOwed)) return;
    uint8_t packet[MSG_PACKET_MAX];
    uint32_t sequence = ++c->lastSequenceSent;
    put_u32le(packet, sequence);
    put_u32le(packet + 4, c->lastInOrder);
    int pos = kHead;
    bool leftOver = false;
    for (MsgNode* n = c->queue.first; n; n = n->next) {
        if (n->sequence != 0) continue;
        if (MSG_PACKET_MAX - pos < n->length + 10) {
            leftOver = true;
            break;
        }
        pos += msg_PackHeader(packet + pos, n->sendFlags, n->type, n->payload, n->length);
        n->sequence = sequence;
    }
    if (send_(packet, pos) == 0) msg_CountSent(&c->counters, pos);
    c->ackOwed = 0;
    c->hasQueued = leftOver ? 1 : 0;
    for (MsgNode* n = c->queue.first; n;) {
        MsgNode* next = n->next;
        if (msg_NodeTick(n, 1)) msg_ReleaseNode(&n);
        n = next;
    }
}

void PacketEnd::resendPacket(uint32_t sequence) {
    MsgConnection* c = conn_.get();
    if (sequence == 0 || c->overflowed) return;
    uint8_t packet[MSG_PACKET_MAX];
    put_u32le(packet, sequence);
    put_u32le(packet + 4, c->lastInOrder);
    int pos = kHead;
    for (MsgNode* n = c->queue.first; n; n = n->next)
        if (n->sequence == sequence && MSG_PACKET_MAX - pos >= n->length + MSG_MAX_HEADER)
            pos += msg_PackHeader(packet + pos, n->sendFlags, n->type, n->payload, n->length);
    send_(packet, pos);
    if (sequence == c->lastSequenceSent + 1 && !c->hasQueued) c->lastSequenceSent = sequence;
}

void PacketEnd::sendResendRequest(int mode) {
    MsgConnection* c = conn_.get();
    if (c->overflowed) return;
    uint32_t entries[kMaxResendEntries];
    int n = msg_ListMissing(entries, kMaxResendEntries, c, &store_, mode == 2);
    uint8_t packet[kHead + 4 * kMaxResendEntries];
    put_u32le(packet, 0);
    put_u32le(packet + 4, c->lastInOrder);
    for (int i = 0; i < n; ++i) put_u32le(packet + kHead + 4 * i, entries[i]);
    send_(packet, kHead + 4 * n);
}

void PacketEnd::dispatch(const uint8_t* packet, int length, int flags) {
    msg_Dispatch(conn_.get(), index_, indexLength_, nullptr, context_, packet + kHead, length - kHead, flags);
}

int PacketEnd::receivePacket(const uint8_t* packet, int length, int flags) {
    MsgConnection* c = conn_.get();
    if (!packet || length < kHead) return 0;
    uint32_t sequence = get_u32le(packet);
    uint32_t ack = get_u32le(packet + 4);
    bool loopback = flags & MSGP_LOOPBACK;
    if (sequence == 0 && !loopback) {
        bool askedNext = false;
        for (int pos = kHead; pos + 4 <= length; pos += 4) {
            uint32_t next = c->lastSequenceSent + 1;
            uint32_t asked = get_u32le(packet + pos);
            if (asked == 0) asked = next;
            askedNext |= asked == next;
            resendPacket(asked);
        }
        if (askedNext) c->lastSequenceSent += 1;
        return 0;
    }
    if ((flags & MSGP_FRESH) && !loopback) {
        if (!msg_SeqAfter(sequence, c->lastInOrder)) return 0;  // duplicate
        if (sequence != c->lastInOrder + 1) {
            if (!msg_FindPending(&store_, sequence))
                msg_StorePending(&store_, c->lastInOrder, sequence, packet, length);
            gap_ = true;
            if (msg_SeqAfter(sequence, c->highestReceived)) {
                dispatch(packet, length, flags | MSGP_EARLY);
                c->highestReceived = sequence;
            }
            return 0;
        }
    }
    c->receiveDeadline = msg_Now() + kSilenceMs;
    msg_ReleaseAcked(c, ack);
    c->lastInOrder = sequence;
    if (!loopback) msg_CountReceived(&c->counters, length);
    if (msg_SeqAfter(sequence, c->highestReceived)) c->highestReceived = sequence;
    else flags |= MSGP_EARLY_DONE;
    dispatch(packet, length, flags);
    return 1;
}

void PacketEnd::endReceivePass() {
    MsgConnection* c = conn_.get();
    while (StoredPacket* p = msg_FindPending(&store_, c->lastInOrder + 1)) {
        receivePacket(p->data, p->length, MSGP_FROM_STORE);
        msg_DropPending(&p);
    }
    unsigned now = msg_Now();
    if (gap_ && store_.count > 0) {
        sendResendRequest(1);
    } else if (static_cast<int32_t>(now - c->receiveDeadline) > 0) {
        sendResendRequest(2);
        c->receiveDeadline = now + kSilenceMs;
    }
    gap_ = false;
}
