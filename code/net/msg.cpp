// Message queues, framing and dispatch.
//
// A framed message inside a game packet:
//   +0  u8   flags: 0x80 one-byte length follows, 0x40 two-byte length follows (never both;
//            a reader that finds both treats the message as having no length and no payload),
//            0x10 reliable (an acknowledgement is owed), 0x08 may be handled out of order
//   +1  u8   message type
//   +2  0, 1 or 2 bytes: payload length (absent = 0; u8 with 0x80; u16 little-endian with 0x40)
//   +2+n     payload
// The writer uses the one-byte form for lengths 1 to 255 and the two-byte form from 256.
//
// Every message lives in one of its connection's fixed nodes; queueing never allocates.
#include "net/msg.h"

#include "engine/bytes.h"
#include "engine/mem.h"
#include "platform/platform.h"

#include <cstring>

// ---- State -------------------------------------------------------------------------------------

MsgState msg_State;

void msg_Reset() { msg_State = MsgState{}; }

void msg_SetShowCounters(int32_t show) { msg_State.showCounters = show; }

// ---- Clock -------------------------------------------------------------------------------------

static MsgClockFn g_msgClock = nullptr;

void msg_SetClock(MsgClockFn clock) { g_msgClock = clock; }
unsigned msg_Now() { return g_msgClock ? g_msgClock() : plat_Milliseconds(); }

// ---- Counters ----------------------------------------------------------------------------------

void msg_CountSent(NetCounters* c, int32_t bytes) {
    c->sentBytes += bytes;
    c->sentPackets += 1;
}

void msg_CountReceived(NetCounters* c, int32_t bytes) {
    c->receivedBytes += bytes;
    c->receivedPackets += 1;
}

void msg_LatchCounters(NetCounters* c) {
    c->lastSentBytes = c->sentBytes;
    c->lastReceivedBytes = c->receivedBytes;
    c->lastSentPackets = c->sentPackets;
    c->lastReceivedPackets = c->receivedPackets;
}

void msg_ResetCounters(NetCounters* c) {
    c->sentBytes = 0;
    c->receivedBytes = 0;
    c->sentPackets = 0;
    c->receivedPackets = 0;
}

void msg_InitConnection(MsgConnection* c) {
    std::memset(c, 0, sizeof *c);
    for (MsgNode& n : c->nodes) {
        n.owner = c;
        msg_NodeListAppend(&c->freeList, &n);
    }
    c->receiveDeadline = msg_Now() + MSG_RECEIVE_TIMEOUT_MS;
}

// The queued unreliable node with the smallest lifetime (the first of equals), or null.
static MsgNode* msg_StealableNode(MsgConnection* c) {
    MsgNode* best = nullptr;
    for (MsgNode* n = c->queue.first; n; n = n->next)
        if (n->lifetime != MSG_LIFETIME_RELIABLE && (!best || n->lifetime < best->lifetime)) best = n;
    return best;
}

int msg_Queue(MsgConnection* c, int type, uint32_t sendFlags, int16_t lifetime, const void* payload, int length) {
    if (c->overflowed) return 0;
    if (type < 0 || type > 255 || length < 0) return -1;
    bool reliable = lifetime == MSG_LIFETIME_RELIABLE;
    if (length > MSG_MAX_PAYLOAD) {
        if (reliable) c->overflowed = 1;
        return -1;
    }
    MsgNode* n = c->freeList.first;
    if (n) {
        msg_NodeListUnlink(&c->freeList, n);
    } else {
        n = msg_StealableNode(c);
        if (!n) {
            if (reliable) c->overflowed = 1;
            return -1;
        }
        msg_NodeListUnlink(&c->queue, n);
    }
    n->inUse = 1;
    msg_NodeListAppend(&c->queue, n);
    n->type = static_cast<uint8_t>(type);
    n->sequence = 0;
    n->length = static_cast<uint16_t>(length);

    if (sendFlags & MSGF_OUT_OF_ORDER) {
        sendFlags &= ~(MSGF_DEFAULT | MSGF_RELIABLE);
        lifetime = 0;
    }
    if (sendFlags & MSGF_RELIABLE) {
        lifetime = MSG_LIFETIME_RELIABLE;
        sendFlags |= MSGF_DEFAULT | MSGF_RELIABLE;
    } else if (lifetime == MSG_LIFETIME_RELIABLE) {
        sendFlags |= MSGF_DEFAULT | MSGF_RELIABLE;
    }
    n->sendFlags = sendFlags;
    n->lifetime = lifetime;

    // A length without a payload sends zeros, never the bytes of the node's previous message.
    if (length > 0 && payload) std::memcpy(n->payload, payload, static_cast<size_t>(length));
    else if (length > 0) std::memset(n->payload, 0, static_cast<size_t>(length));
    c->hasQueued = 1;
    return 0;
}

int msg_ReleaseAcked(MsgConnection* c, uint32_t ack) {
    if (!msg_SeqAtOrBefore(ack, c->lastSequenceSent)) return -1;
    int freed = 0;
    MsgNode* n = c->queue.first;
    while (n) {
        MsgNode* next = n->next;
        if (n->sequence != 0 && msg_SeqAtOrBefore(n->sequence, ack)) {
            msg_ReleaseNode(&n);
            ++freed;
        }
        n = next;
    }
    return freed;
}

int msg_NodeTick(MsgNode* node, int elapsed) {
    if (node->sequence == 0 || node->lifetime < 0) return 0;
    int left = node->lifetime - elapsed;
    if (left <= 0) {
        node->lifetime = 0;
        return 1;
    }
    node->lifetime = static_cast<int16_t>(left);
    return 0;
}

// ---- Framing -----------------------------------------------------------------------------------

// Length of the payload announced by the flags; false when the length field is cut off.
static bool msg_ReadLength(ByteReader& r, uint8_t flags, size_t* length) {
    uint8_t form = flags & (MSGH_LEN8 | MSGH_LEN16);
    if (form == MSGH_LEN8) *length = r.u8();
    else if (form == MSGH_LEN16) *length = r.u16();
    else *length = 0;
    return r.ok();
}

static bool msg_ShouldHandle(uint8_t flags, int passFlags) {
    bool early = flags & MSGH_OUT_OF_ORDER;
    if (passFlags & MSGP_EARLY) return early;
    return !(early && (passFlags & MSGP_EARLY_DONE));
}

int msg_Dispatch(MsgConnection* c, const MsgHandler* const* index, int indexLength, MsgHandlerFn defaultHandler,
                 void* context, const uint8_t* messages, int length, int passFlags) {
    if (!messages || length <= 0) return 0;
    ByteReader r(messages, static_cast<size_t>(length));
    while (r.remaining() > 0) {
        uint8_t flags = r.u8();
        uint8_t type = r.u8();
        size_t size = 0;
        if (!msg_ReadLength(r, flags, &size)) return -1;
        const uint8_t* payload = r.take(size);
        if (!payload) return -1;
        if ((flags & MSGH_RELIABLE) && c) c->ackOwed = 1;
        if (!msg_ShouldHandle(flags, passFlags)) continue;
        const MsgHandler* entry = index && type < indexLength ? index[type] : nullptr;
        MsgHandlerFn fn = entry ? entry->handler : defaultHandler;
        if (fn) fn(context, payload, static_cast<int>(size));
    }
    return 0;
}

int msg_BuildHandlerIndex(const MsgHandler*** index, int* indexLength, const MsgHandler* table) {
    int length = 0;
    if (table)
        for (const MsgHandler* h = table; h->name; ++h)
            if (h->type >= 0 && h->type + 1 > length) length = h->type + 1;
    if (length == 0) {
        mem_Free(const_cast<MsgHandler**>(*index));
        *index = nullptr;
        *indexLength = 0;
        return 0;
    }
    const MsgHandler** array = *index;
    if (!array || length != *indexLength) {
        size_t bytes = sizeof(MsgHandler*) * static_cast<size_t>(length);
        array = static_cast<const MsgHandler**>(mem_AllocNamed(bytes, 0, 0, "MsgHandlerIndex"));
        if (!array) return -1;
    }
    std::memset(array, 0, sizeof(MsgHandler*) * length);
    for (const MsgHandler* h = table; h->name; ++h)
        if (h->type >= 0) array[h->type] = h;
    if (array != *index) mem_Free(const_cast<MsgHandler**>(*index));
    *index = array;
    *indexLength = length;
    return 0;
}
