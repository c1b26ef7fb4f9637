// The game packet rules, once for both ends of a connection: numbering, bundling, acknowledgement,
// the order check with the store of early packets, giving a gap up, resend requests and resends.
// The server runs them for each player record, the client for its one connection, and the test
// endpoint (tools/lib/packet_end) for its own; each supplies an "end" record that says how its
// packets leave and how their messages are handled.
//
// Game packet (little-endian), at most MSG_PACKET_MAX bytes; a shorter one than its head is ignored:
//   +0  u32  sequence: 1, 2, 3 ... for each direction of a connection; 0 marks a resend request
//   +4  u32  acknowledgement: the highest sequence received in order from the other end
//   +8       framed messages back to back (net/msg.cpp), or for a resend request up to 32 u32
//            sequences to send again (0 = the sender's next sequence)
//
// Loopback packets carry sequences too but are never order-checked, stored or asked for again.
//
// The end type E provides:
//   MsgConnection* conn; PendingStore* store; int32_t* gap; MsgLinkBudget* budget;
//   int send(const uint8_t* packet, int length)                 0 when the packet left
//   void dispatch(const uint8_t* messages, int length, int flags)
//   bool parked() const; uint32_t parkedValue() const            a parked end sends only 0x3a
//   void accepted(int length, bool loopback)                     after an accepted packet
//   void countResendRequest()                                    a request sent or received
//   bool freeRunOut() const     run-out unreliable nodes are freed (server) or left queued (client)
//   unsigned silenceMs() const  receive time-out after which the end asks again
#pragma once

#include "engine/bytes.h"
#include "net/msg.h"

#include <cstddef>
#include <cstdint>

constexpr int MSG_PACKET_HEAD = 8;
constexpr int MSG_RESEND_ENTRIES = 32;
constexpr int MSG_RESEND_REQUEST_MAX = MSG_PACKET_HEAD + 4 * MSG_RESEND_ENTRIES;  // 136
// Gap give-up: this many packets stored and the newest seen this far past the last in order.
constexpr int MSG_GIVE_UP_STORED = 6;
constexpr uint32_t MSG_GIVE_UP_GAP = 32;
// A message is appended only while the room left is at least its length plus this.
constexpr int MSG_BUNDLE_SLACK = 10;
// The type of the one message a parked end sends.
constexpr int MSG_TYPE_PARKED = 0x3a;
// Resend answers per send step of one link: one request, this many bytes at most. A request of
// 32 entries could otherwise draw 32 full packets each time it arrives.
constexpr int32_t MSG_RESEND_BYTE_BUDGET = 4 * MSG_PACKET_MAX;

// What a link may still spend on answering resend requests before its next send step.
struct MsgLinkBudget {
    int32_t requestsLeft;  // requests it still answers
    int32_t bytesLeft;     // bytes of resent packets it may still send
    uint32_t refused;      // requests and entries not answered (over budget, or asking ahead)
};

// Refills the budget; every send step does.
inline void msg_LinkRefillBudget(MsgLinkBudget* b) {
    b->requestsLeft = 1;
    b->bytesLeft = MSG_RESEND_BYTE_BUDGET;
}

// The parked form of a packet: only message 0x3a {u32 value}. Returns the length.
inline int msg_LinkPackParked(uint8_t* packet, uint32_t value) {
    uint8_t payload[4];
    put_u32le(payload, value);
    return MSG_PACKET_HEAD + msg_PackHeader(packet + MSG_PACKET_HEAD, 0, MSG_TYPE_PARKED, payload, 4);
}

// Bundles the waiting messages into one packet and sends it. Nothing when the connection has
// overflowed or nothing waits and no acknowledgement is owed (a parked end is flushed regardless).
template <class E>
void msg_LinkSendPending(E& e) {
    MsgConnection* c = e.conn;
    msg_LinkRefillBudget(e.budget);
    if (c->overflowed) return;
    if (!c->hasQueued && !c->ackOwed && !e.parked()) return;
    uint8_t packet[MSG_PACKET_MAX];
    const uint32_t sequence = ++c->lastSequenceSent;
    put_u32le(packet, sequence);
    put_u32le(packet + 4, c->lastInOrder);
    int pos = MSG_PACKET_HEAD;
    bool leftOver = false;
    if (e.parked()) {
        pos = msg_LinkPackParked(packet, e.parkedValue());
    } else {
        for (MsgNode* n = c->queue.first; n; n = n->next) {
            if (n->sequence != 0) continue;
            if (MSG_PACKET_MAX - pos < n->length + MSG_BUNDLE_SLACK) {
                leftOver = true;
                break;
            }
            pos += msg_PackHeader(packet + pos, n->sendFlags, n->type, n->payload, n->length);
            n->sequence = sequence;
        }
    }
    if (e.send(packet, pos) == 0) msg_CountSent(&c->counters, pos);
    c->ackOwed = 0;
    // Messages that did not fit go out in a later packet.
    c->hasQueued = leftOver ? 1 : 0;
}

// Counts the lifetimes of the sent nodes down by the send interval; the server frees the ones that
// ran out. Only once a packet went out and while the connection lives.
template <class E>
void msg_LinkCountDown(E& e, int interval) {
    MsgConnection* c = e.conn;
    if (c->lastSequenceSent == 0 || c->overflowed) return;
    for (MsgNode* n = c->queue.first; n;) {
        MsgNode* next = n->next;
        if (msg_NodeTick(n, interval) && e.freeRunOut()) msg_ReleaseNode(&n);
        n = next;
    }
}

// One send step: the packet of msg_LinkSendPending and the count-down of msg_LinkCountDown in one
// walk over the queue (a node is bundled, then counted down), with the same results as the two
// calls in that order.
template <class E>
void msg_LinkSendAndCountDown(E& e, int interval) {
    MsgConnection* c = e.conn;
    const bool sends = !c->overflowed && (c->hasQueued || c->ackOwed || e.parked());
    if (!sends || e.parked()) {
        msg_LinkSendPending(e);
        msg_LinkCountDown(e, interval);
        return;
    }
    msg_LinkRefillBudget(e.budget);
    uint8_t packet[MSG_PACKET_MAX + MSG_PACK_SLACK];
    const uint32_t sequence = ++c->lastSequenceSent;
    put_u32le(packet, sequence);
    put_u32le(packet + 4, c->lastInOrder);
    int pos = MSG_PACKET_HEAD;
    bool leftOver = false;
    const bool frees = e.freeRunOut();
    // Run-out nodes go back to the free list a run at a time: the nodes of a run are already linked
    // in queue order, so the run moves whole, leaving both lists as releasing each in turn would.
    MsgNode* runFirst = nullptr;
    MsgNode* runLast = nullptr;
    int32_t runCount = 0;
    for (MsgNode* n = c->queue.first; n; n = n->next) {
        // The free list hands nodes out in array order, so the queue mostly runs through the array
        // and the walk would wait on each node's link: the nodes a few places on are fetched ahead.
        // (A prefetch past the array's end fetches nothing and never faults.)
        const uintptr_t ahead = reinterpret_cast<uintptr_t>(n) + 4 * sizeof(MsgNode);
        __builtin_prefetch(reinterpret_cast<const void*>(ahead));
        __builtin_prefetch(reinterpret_cast<const void*>(ahead + offsetof(MsgNode, payload) + 16));
        if (n->sequence == 0 && !leftOver) {
            if (MSG_PACKET_MAX - pos < n->length + MSG_BUNDLE_SLACK) {
                leftOver = true;
            } else {
                pos += msg_PackNode(packet + pos, n);
                n->sequence = sequence;
            }
        }
        // msg_NodeTick, spelled out: this loop runs once for every queued message.
        bool release = false;
        if (n->sequence != 0 && n->lifetime >= 0) {
            const int left = n->lifetime - interval;
            n->lifetime = static_cast<int16_t>(left > 0 ? left : 0);
            release = left <= 0 && frees && n->inUse;
        }
        if (release) {
            n->inUse = 0;
            if (!runFirst) runFirst = n;
            runLast = n;
            ++runCount;
        } else if (runFirst) {
            msg_NodeListMoveRun(&c->queue, &c->freeList, runFirst, runLast, runCount);
            runFirst = nullptr;
            runCount = 0;
        }
    }
    if (runFirst) msg_NodeListMoveRun(&c->queue, &c->freeList, runFirst, runLast, runCount);
    if (e.send(packet, pos) == 0) msg_CountSent(&c->counters, pos);
    c->ackOwed = 0;
    c->hasQueued = leftOver ? 1 : 0;
}

// Sends one earlier packet again: the nodes that went out in it, with the current acknowledgement;
// an empty packet when they were all acknowledged or ran out. Returns the bytes sent.
template <class E>
int msg_LinkResendPacket(E& e, uint32_t sequence) {
    MsgConnection* c = e.conn;
    if (sequence == 0 || c->overflowed) return 0;
    uint8_t packet[MSG_PACKET_MAX];
    put_u32le(packet, sequence);
    put_u32le(packet + 4, c->lastInOrder);
    int pos = MSG_PACKET_HEAD;
    if (e.parked()) {
        pos = msg_LinkPackParked(packet, e.parkedValue());
        put_u32le(packet, sequence);
    } else {
        // A packet was bundled within the limit, so its nodes fit again; the check only guards.
        for (MsgNode* n = c->queue.first; n; n = n->next)
            if (n->sequence == sequence && MSG_PACKET_MAX - pos >= n->length + MSG_MAX_HEADER)
                pos += msg_PackHeader(packet + pos, n->sendFlags, n->type, n->payload, n->length);
    }
    if (e.send(packet, pos) == 0) msg_CountSent(&c->counters, pos);
    if (sequence == c->lastSequenceSent + 1 && !c->hasQueued) c->lastSequenceSent = sequence;
    return pos;
}

// Asks the other end for what is missing: mode 1 after a gap, mode 2 after a silence (which also
// asks for the other end's next packet).
template <class E>
void msg_LinkSendResendRequest(E& e, int mode) {
    MsgConnection* c = e.conn;
    if (c->overflowed) return;
    uint32_t entries[MSG_RESEND_ENTRIES];
    const int n = msg_ListMissing(entries, MSG_RESEND_ENTRIES, c, e.store, mode == 2);
    uint8_t packet[MSG_RESEND_REQUEST_MAX];
    put_u32le(packet, 0);
    put_u32le(packet + 4, c->lastInOrder);
    for (int i = 0; i < n; ++i) put_u32le(packet + MSG_PACKET_HEAD + 4 * i, entries[i]);
    const int length = MSG_PACKET_HEAD + 4 * n;
    if (e.send(packet, length) == 0) msg_CountSent(&c->counters, length);
    e.countResendRequest();
}

// Answers a resend request, at most its first 32 entries. An entry 0 stands for the next sequence
// as it stands when that entry is answered: answering the next sequence moves the counter on when
// nothing waits, so {n, 0} at counter n - 1 answers n and then n + 1. The bound is the next
// sequence as the request arrives: a plain entry above it (compared unsigned, so a number near the
// top of the range is not taken for an old one) is not answered, nor an entry 0 that has come past
// it by more than one (an honest request holds one 0; 32 of them would otherwise draw 32 packets),
// nor a sequence the request already named, a second request before the next send step, or what
// passes the byte budget: each of these but the repeat is counted. When any entry was the next
// sequence the counter moves on once more after the last entry.
template <class E>
void msg_LinkAnswerResendRequest(E& e, const uint8_t* packet, int length) {
    MsgConnection* c = e.conn;
    MsgLinkBudget* b = e.budget;
    e.countResendRequest();
    if (b->requestsLeft <= 0) {
        ++b->refused;
        return;
    }
    --b->requestsLeft;
    const uint32_t bound = c->lastSequenceSent + 1;
    uint32_t answered[MSG_RESEND_ENTRIES];
    int answeredCount = 0;
    bool askedNext = false;
    const int end = length < MSG_RESEND_REQUEST_MAX ? length : MSG_RESEND_REQUEST_MAX;
    if (length > MSG_RESEND_REQUEST_MAX) ++b->refused;
    for (int pos = MSG_PACKET_HEAD; pos + 4 <= end; pos += 4) {
        const uint32_t next = c->lastSequenceSent + 1;
        uint32_t asked = get_u32le(packet + pos);
        const bool beyond = asked == 0 ? next - bound > 1u : asked > bound;
        if (asked == 0) asked = next;
        if (beyond || b->bytesLeft <= 0) {
            ++b->refused;
            continue;
        }
        bool repeat = false;
        for (int i = 0; i < answeredCount && !repeat; ++i) repeat = answered[i] == asked;
        if (repeat) continue;
        answered[answeredCount++] = asked;
        askedNext |= asked == next;
        b->bytesLeft -= msg_LinkResendPacket(e, asked);
    }
    if (askedNext) c->lastSequenceSent += 1;
}

// Checks and dispatches one packet (pass flags MSGP_*). 1 when its messages were dispatched in
// order, 0 otherwise: too short, a resend request, a duplicate or a packet ahead of a gap.
template <class E>
int msg_LinkReceivePacket(E& e, const uint8_t* packet, int length, int flags) {
    MsgConnection* c = e.conn;
    if (!packet || length < MSG_PACKET_HEAD || length > MSG_PACKET_MAX) return 0;
    const uint32_t sequence = get_u32le(packet);
    const uint32_t ack = get_u32le(packet + 4);
    const bool loopback = flags & MSGP_LOOPBACK;
    if (sequence == 0 && !loopback) {
        msg_LinkAnswerResendRequest(e, packet, length);
        return 0;
    }
    if ((flags & MSGP_FRESH) && !loopback) {
        if (!msg_SeqAfter(sequence, c->lastInOrder)) return 0;  // a duplicate
        if (sequence != c->lastInOrder + 1) {                   // ahead of a gap
            if (!msg_FindPending(e.store, sequence))
                msg_StorePending(e.store, c->lastInOrder, sequence, packet, length);
            *e.gap = 1;
            if (msg_SeqAfter(sequence, c->highestReceived)) {
                e.dispatch(packet + MSG_PACKET_HEAD, length - MSG_PACKET_HEAD, flags | MSGP_EARLY);
                c->highestReceived = sequence;
            }
            return 0;
        }
    }
    c->receiveDeadline = msg_Now() + e.silenceMs();
    msg_ReleaseAcked(c, ack);
    c->lastInOrder = sequence;
    if (!loopback) msg_CountReceived(&c->counters, length);
    if (msg_SeqAfter(sequence, c->highestReceived)) c->highestReceived = sequence;
    else flags |= MSGP_EARLY_DONE;
    e.accepted(length, loopback);
    e.dispatch(packet + MSG_PACKET_HEAD, length - MSG_PACKET_HEAD, flags);
    return 1;
}

// The stored packet for sequence n; or, when the gap cannot close (6 or more stored and the newest
// seen more than 32 past the last in order), the lowest stored one, skipping what lies before it.
template <class E>
StoredPacket* msg_LinkNextPending(E& e, uint32_t n) {
    MsgConnection* c = e.conn;
    if (StoredPacket* p = msg_FindPending(e.store, n)) return p;
    if (e.store->count < MSG_GIVE_UP_STORED || c->highestReceived - c->lastInOrder <= MSG_GIVE_UP_GAP) return nullptr;
    StoredPacket* lowest = e.store->first;
    for (StoredPacket* p = e.store->first; p; p = p->next)
        if (msg_SeqAfter(lowest->sequence, p->sequence)) lowest = p;
    c->lastInOrder = lowest->sequence - 1;
    return lowest;
}

// After the packets of a receive pass: handles the stored packets that are now in order (giving a
// gap up when it cannot close), then asks again after a gap or a silence. `ask` false skips the
// asking (the host's own record).
template <class E>
void msg_LinkEndReceivePass(E& e, bool ask) {
    MsgConnection* c = e.conn;
    while (StoredPacket* p = msg_LinkNextPending(e, c->lastInOrder + 1)) {
        msg_LinkReceivePacket(e, p->data, p->length, MSGP_FROM_STORE | 0x20);
        msg_DropPending(&p);
    }
    if (!ask) return;
    const unsigned now = msg_Now();
    if (*e.gap) {
        if (e.store->count > 0) msg_LinkSendResendRequest(e, 1);
    } else if (static_cast<int32_t>(now - c->receiveDeadline) > 0) {
        msg_LinkSendResendRequest(e, 2);
        c->receiveDeadline = now + e.silenceMs();
    }
}
