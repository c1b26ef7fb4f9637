// Message layer under the multiplayer client and server: per-connection message queues with
// reliable and unreliable lifetimes, message framing and dispatch, the in-process loopback
// queues of a process that hosts and plays, the store of packets that arrived ahead of a gap,
// traffic counters, the compact 16-bit number form and a few small shared helpers.
//
// Everything here runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// ---- Message framing -------------------------------------------------------------------------

// Header flag bits of a framed message (see msg.cpp for the byte layout).
enum : uint8_t {
    MSGH_LEN8 = 0x80,         // a one-byte length follows the type
    MSGH_LEN16 = 0x40,        // a two-byte length follows the type
    MSGH_RELIABLE = 0x10,     // the receiver owes an acknowledgement
    MSGH_OUT_OF_ORDER = 0x08  // may be handled before the packets ahead of it
};

// Send flags given to msg_Queue and kept in the node.
enum : uint32_t {
    MSGF_DEFAULT = 0x01,  // set by most callers; no effect in this layer
    MSGF_RELIABLE = 0x02,
    MSGF_OUT_OF_ORDER = 0x04
};

// Pass flags of msg_Dispatch.
enum : int {
    MSGP_NETWORK = 0x01,
    MSGP_LOOPBACK = 0x02,
    MSGP_FROM_STORE = 0x04,
    MSGP_FRESH = 0x10,
    MSGP_EARLY = 0x100,      // out-of-order pass: only MSGH_OUT_OF_ORDER messages are handled
    MSGP_EARLY_DONE = 0x200  // normal pass whose MSGH_OUT_OF_ORDER messages were handled already
};

constexpr int MSG_MAX_PAYLOAD = 640;
constexpr int MSG_NODE_COUNT = 1024;
constexpr int MSG_MAX_HEADER = 4;
constexpr int MSG_PACKET_MAX = 8192;  // largest game packet, its 8-byte head included
constexpr int16_t MSG_LIFETIME_RELIABLE = -1;
constexpr unsigned MSG_RECEIVE_TIMEOUT_MS = 10000;

// Sequence numbers wrap at 2^32: `a` is after `b` when the distance from b to a, taken modulo
// 2^32, is in the first half of the circle. Two sequences exactly 2^31 apart are neither after
// nor before each other: callers that need an order refuse such a pair.
inline bool msg_SeqAfter(uint32_t a, uint32_t b) {
    uint32_t d = a - b;
    return d != 0 && d < 0x80000000u;
}

// True when `a` is `b` or before it; false when after it or exactly half the circle away.
inline bool msg_SeqAtOrBefore(uint32_t a, uint32_t b) { return a == b || msg_SeqAfter(b, a); }

// ---- Traffic counters ------------------------------------------------------------------------

struct NetCounters {
    int32_t sentBytes;
    int32_t receivedBytes;
    int32_t lastSentBytes;
    int32_t lastReceivedBytes;
    int32_t sentPackets;
    int32_t receivedPackets;
    int32_t lastSentPackets;
    int32_t lastReceivedPackets;
};

void msg_CountSent(NetCounters* c, int32_t bytes);
void msg_CountReceived(NetCounters* c, int32_t bytes);
// Copies the four running values into the last-period values.
void msg_LatchCounters(NetCounters* c);
// Clears the four running values; the last-period values stay.
void msg_ResetCounters(NetCounters* c);

// ---- Connections and queued messages ---------------------------------------------------------

struct MsgConnection;

struct MsgNode {
    MsgConnection* owner;
    MsgNode* prev;
    MsgNode* next;
    uint32_t sequence;  // packet that carried it; 0 = not sent yet
    int16_t lifetime;   // server frames left; -1 = reliable (kept until acknowledged)
    uint16_t length;
    uint8_t type;
    uint8_t inUse;
    uint32_t sendFlags;
    uint8_t payload[MSG_MAX_PAYLOAD];
};

struct MsgNodeList {
    MsgNode* first;
    MsgNode* last;
    int32_t count;
};

struct MsgConnection {
    MsgNodeList freeList;
    MsgNodeList queue;   // queued and not yet released, in queueing order
    uint8_t overflowed;  // a reliable message found no node: the link is dead
    uint8_t ackOwed;     // a reliable message was walked by msg_Dispatch
    uint8_t hasQueued;   // set by msg_Queue, cleared by the sender
    uint32_t lastSequenceSent;
    uint32_t lastInOrder;  // sent back as the acknowledgement
    uint32_t highestReceived;
    uint32_t receiveDeadline;  // millisecond tick after which the link counts as silent
    MsgNode nodes[MSG_NODE_COUNT];
    NetCounters counters;
};

// The millisecond clock of receive deadlines; null restores the platform clock.
using MsgClockFn = unsigned (*)();
void msg_SetClock(MsgClockFn clock);
unsigned msg_Now();

void msg_InitConnection(MsgConnection* c);
// 0 when queued (or silently dropped on an overflowed connection), -1 when refused.
int msg_Queue(MsgConnection* c, int type, uint32_t sendFlags, int16_t lifetime, const void* payload, int length);
// Frees every sent node acknowledged by `ack`. An acknowledgement of a sequence never sent is
// rejected (-1) and frees nothing; otherwise the number of nodes freed.
int msg_ReleaseAcked(MsgConnection* c, uint32_t ack);
// 1 when a sent unreliable node's lifetime has run out (lifetime then 0), else 0.
int msg_NodeTick(MsgNode* node, int elapsed);
// The two node lists' links (inline: the send step runs them once for every message).
inline void msg_NodeListUnlink(MsgNodeList* l, MsgNode* n) {
    (n->prev ? n->prev->next : l->first) = n->next;
    (n->next ? n->next->prev : l->last) = n->prev;
    n->prev = n->next = nullptr;
    l->count -= 1;
}

inline void msg_NodeListAppend(MsgNodeList* l, MsgNode* n) {
    n->prev = l->last;
    n->next = nullptr;
    (l->last ? l->last->next : l->first) = n;
    l->last = n;
    l->count += 1;
}

// Moves the `count` nodes first..last, linked one after another in `from`, to the end of `to` in
// the same order.
inline void msg_NodeListMoveRun(MsgNodeList* from, MsgNodeList* to, MsgNode* first, MsgNode* last, int32_t count) {
    MsgNode* before = first->prev;
    MsgNode* after = last->next;
    (before ? before->next : from->first) = after;
    (after ? after->prev : from->last) = before;
    from->count -= count;
    first->prev = to->last;
    (to->last ? to->last->next : to->first) = first;
    last->next = nullptr;
    to->last = last;
    to->count += count;
}

// Moves an in-use node back to the free list and clears the caller's reference.
inline void msg_ReleaseNode(MsgNode** ref) {
    MsgNode* n = *ref;
    if (!n) return;
    if (n->inUse) {
        MsgConnection* c = n->owner;
        msg_NodeListUnlink(&c->queue, n);
        msg_NodeListAppend(&c->freeList, n);
        n->inUse = 0;
    }
    *ref = nullptr;
}

// ---- Framing and dispatch --------------------------------------------------------------------

// Writes the header and payload at dst (room for MSG_MAX_HEADER + length); returns bytes written.
// Inline: bundling runs it once for every message.
inline int msg_PackHeader(uint8_t* dst, uint32_t sendFlags, int type, const void* payload, int length) {
    if (!payload || length < 0) length = 0;
    uint8_t flags = 0;
    if (sendFlags & MSGF_RELIABLE) flags |= MSGH_RELIABLE;
    if (sendFlags & MSGF_OUT_OF_ORDER) flags |= MSGH_OUT_OF_ORDER;
    if (length >= 256) flags |= MSGH_LEN16;
    else if (length >= 1) flags |= MSGH_LEN8;
    dst[0] = flags;
    dst[1] = static_cast<uint8_t>(type);
    int pos = 2;
    if (flags & MSGH_LEN16) {
        dst[pos] = static_cast<uint8_t>(length);
        dst[pos + 1] = static_cast<uint8_t>(length >> 8);
        pos += 2;
    } else if (flags & MSGH_LEN8) {
        dst[pos++] = static_cast<uint8_t>(length);
    }
    // Most game messages are a few bytes: a plain loop beats the library call for those.
    const auto* src = static_cast<const uint8_t*>(payload);
    if (length <= 16) {
        for (int i = 0; i < length; ++i) dst[pos + i] = src[i];
    } else {
        std::memcpy(dst + pos, payload, static_cast<size_t>(length));
    }
    return pos + length;
}

// Spare bytes a bundle's buffer keeps past its end for msg_PackNode.
constexpr int MSG_PACK_SLACK = 16;

// msg_PackHeader of a queued node into a bundle whose buffer has MSG_PACK_SLACK spare bytes past
// room for MSG_MAX_HEADER + length: a payload of up to 16 bytes (most game messages) is copied as
// one 16-byte block from the node's payload array, the bytes past it landing in what the next
// message or the spare bytes take. The same bytes as msg_PackHeader up to the returned length.
inline int msg_PackNode(uint8_t* dst, const MsgNode* n) {
    const int length = n->length;
    if (length > 16) return msg_PackHeader(dst, n->sendFlags, n->type, n->payload, length);
    static_assert(sizeof n->payload >= 16, "a node's payload holds a 16-byte block");
    uint8_t flags = 0;
    if (n->sendFlags & MSGF_RELIABLE) flags |= MSGH_RELIABLE;
    if (n->sendFlags & MSGF_OUT_OF_ORDER) flags |= MSGH_OUT_OF_ORDER;
    dst[0] = flags | (length >= 1 ? MSGH_LEN8 : 0);
    dst[1] = n->type;
    dst[2] = static_cast<uint8_t>(length);
    const int pos = length >= 1 ? 3 : 2;
    std::memcpy(dst + pos, n->payload, 16);
    return pos + length;
}

using MsgHandlerFn = void (*)(void* context, const uint8_t* payload, int length);

struct MsgHandler {
    int32_t type;
    const char* name;  // a null name ends the table
    MsgHandlerFn handler;
};

// Builds the type-indexed handler index of a table (frees it for a null or empty table).
// 0, or -1 when memory runs out (the old index is kept).
int msg_BuildHandlerIndex(const MsgHandler*** index, int* indexLength, const MsgHandler* table);

// Walks the framed messages and calls their handlers. Stops at the end of the bytes; a message
// whose header or payload runs past the end is not handled. 0, or -1 for a truncated tail.
int msg_Dispatch(MsgConnection* c, const MsgHandler* const* index, int indexLength, MsgHandlerFn defaultHandler,
                 void* context, const uint8_t* messages, int length, int passFlags);

// ---- Loopback queues -------------------------------------------------------------------------

constexpr int MSG_LOOPBACK_SIZE = 8192;

struct LoopbackQueue {
    uint8_t data[MSG_LOOPBACK_SIZE];
    int32_t used;
    int32_t count;
};

// 0, or -1 when there is no room (or a length above 0 comes without a packet).
int msg_LoopbackPut(LoopbackQueue* q, const void* packet, int length);
// 0 with the oldest packet copied out; -2 when empty; -1 when it did not fit (it is then lost).
int msg_LoopbackGet(LoopbackQueue* q, void* dst, int capacity, int* length);
void msg_ClearLoopback(LoopbackQueue* q);

// ---- State -----------------------------------------------------------------------------------

struct MsgState {
    // The two process-wide queues of a process that hosts and plays.
    LoopbackQueue loopbackToServer{};
    LoopbackQueue loopbackToClient{};
    // 1 after "/BADPACKETS": msg_DrawNetCounters (net/net.h) shows the counters.
    int32_t showCounters = 0;
};
extern MsgState msg_State;
// Back to the start state: both loopback queues empty, the counters hidden.
void msg_Reset();
// Shows (1) or hides (0) the counters.
void msg_SetShowCounters(int32_t show);

// ---- Packets that arrived ahead of a gap -----------------------------------------------------

// Bounds of the store: at most this many packets, none further ahead of the last packet
// received in order than this many sequences.
constexpr int MSG_PENDING_MAX_COUNT = 32;
constexpr uint32_t MSG_PENDING_MAX_AHEAD = 128;

struct PendingStore;

struct StoredPacket {
    PendingStore* owner;
    StoredPacket* prev;
    StoredPacket* next;
    uint32_t sequence;
    int32_t length;
    uint8_t* data;  // the whole packet, header included (held in the same allocation)
};

struct PendingStore {
    StoredPacket* first;
    StoredPacket* last;
    int32_t count;
};

void msg_InitPendingLists(PendingStore* s);
// Keeps a copy of a packet that is ahead of `lastInOrder`. Null when it is not ahead, too far
// ahead, the store is full, the length is bad or memory runs out: the packet is then not kept.
StoredPacket* msg_StorePending(PendingStore* s, uint32_t lastInOrder, uint32_t sequence, const void* packet,
                               int length);
StoredPacket* msg_FindPending(const PendingStore* s, uint32_t sequence);
void msg_DropPending(StoredPacket** p);
void msg_FreePendingLists(PendingStore* s);
// Writes the sequence numbers of a resend request; returns how many were written.
int msg_ListMissing(uint32_t* out, int capacity, const MsgConnection* c, const PendingStore* s, int keepAlive);

// ---- Numbers and tables ----------------------------------------------------------------------

uint16_t net_PackCompact16(int32_t value);
int32_t net_UnpackCompact16(uint16_t packed);

struct ConnectionSpeed {
    const char* name;
    int id;
    float capacityA;
    float capacityB;
    float capacityC;
    float perPlayerCost;
};
// The speeds a connection may be set to: 19 rows, ended by a row with id -1.
const ConnectionSpeed* net_ConnectionSpeeds();

// The server's send interval for a connection type; the tuning value goes to *second.
int net_GetConnectionRate(int connectionType, int* second);
int net_RecommendedMaxPlayers(int speedId, int halving, int dedicated);

// ---- Text and files --------------------------------------------------------------------------

// Splits a text into words at blanks outside double quotes (quotes are not copied). Words go
// into the buffer, each ended by a zero byte; at most maxWords are stored. Returns the count,
// 0 when an argument is missing or the text is empty.
int net_SplitArgs(const char* text, char* buffer, int bufferSize, char** words, int maxWords);
int net_StrEqualNoCase(const char* a, const char* b);
// 1 when the name is an existing file that is not a folder.
int net_FileExists(const char* name);
// The whole file, read through the file layer into a zero-terminated block of the current heap
// (free with mem_Free); null when it cannot be opened, is larger than maxSize bytes, or does not
// arrive whole.
char* net_LoadTextFile(const char* fileName, int32_t maxSize);
// The first cap - 1 bytes of a small option file in the working folder, terminated; 0 when the
// file is missing (or cap is 0), else 1.
int net_ReadOptionFile(const char* name, char* text, size_t cap);
// Appends the line (cut to 2045 characters) and CR LF, creating the file when missing.
void net_AppendLogLine(const char* fileName, const char* line);

enum { NET_LOG_READ = 1, NET_LOG_APPEND = 2 };
int net_OpenLogFile(const char* fileName, FILE** handle, int mode);
void net_WriteLine(FILE* handle, const char* text);
void net_CloseLogFile(FILE* handle);
