// The in-process loopback queues and the store of packets that arrived ahead of a gap.
//
// A loopback queue holds whole packets back to back from the start of its data, oldest first:
//   +0  i32  packet length n (little-endian)
//   +4  n    packet bytes
#include "net/msg.h"

#include "engine/bytes.h"
#include "engine/mem.h"

#include <cstring>

// ---- Loopback ----------------------------------------------------------------------------------

int msg_LoopbackPut(LoopbackQueue* q, const void* packet, int length) {
    if (length < 0 || (length > 0 && !packet)) return -1;
    // A record costs its length plus 4 header bytes, and the new total must stay strictly below
    // MSG_LOOPBACK_SIZE, so the last byte is never filled. A refusal leaves the queue untouched.
    if (q->used + 4 + length >= MSG_LOOPBACK_SIZE) return -1;
    put_i32le(q->data + q->used, length);
    if (length > 0) std::memcpy(q->data + q->used + 4, packet, static_cast<size_t>(length));
    q->used += 4 + length;
    q->count += 1;
    return 0;
}

// Returns 0 with the packet copied, -2 when nothing is queued, and -1 when dst is null or too
// small. After -1 the packet is gone all the same, though its length is still reported.
int msg_LoopbackGet(LoopbackQueue* q, void* dst, int capacity, int* length) {
    if (q->count <= 0 || q->used < 4) {
        msg_ClearLoopback(q);
        return -2;
    }
    int32_t n = get_i32le(q->data);
    if (n < 0 || n > q->used - 4) {  // the queue was written past its own checks: start over
        msg_ClearLoopback(q);
        return -2;
    }
    if (length) *length = n;
    bool fits = dst && n <= capacity;
    if (fits && n > 0) std::memcpy(dst, q->data + 4, static_cast<size_t>(n));
    int32_t taken = 4 + n;
    // The remaining packets slide down so the oldest again starts at offset 0; the ranges may
    // overlap, hence memmove. With packets of 10 and 6 bytes, used is 24, taken is 14 and 10 bytes
    // move.
    std::memmove(q->data, q->data + taken, static_cast<size_t>(q->used - taken));
    q->used -= taken;
    q->count -= 1;
    return fits ? 0 : -1;
}

void msg_ClearLoopback(LoopbackQueue* q) {
    q->used = 0;
    q->count = 0;
}

// ---- Pending store -----------------------------------------------------------------------------

void msg_InitPendingLists(PendingStore* s) {
    s->first = s->last = nullptr;
    s->count = 0;
}

StoredPacket* msg_StorePending(PendingStore* s, uint32_t lastInOrder, uint32_t sequence, const void* packet,
                               int length) {
    if (!packet || length <= 0 || length > MSG_PACKET_MAX) return nullptr;
    if (s->count >= MSG_PENDING_MAX_COUNT) return nullptr;
    // Unsigned subtraction measures the distance even across the wrap: sequence 1 after 0xFFFFFFFF
    // is 2 ahead.
    if (!msg_SeqAfter(sequence, lastInOrder) || sequence - lastInOrder > MSG_PENDING_MAX_AHEAD) return nullptr;
    // Header and packet bytes share one allocation, so the single mem_Free in msg_DropPending
    // releases both.
    size_t bytes = sizeof(StoredPacket) + static_cast<size_t>(length);
    auto* p = static_cast<StoredPacket*>(mem_AllocNamed(bytes, 0, 0, "StoredPacket"));
    if (!p) return nullptr;
    p->owner = s;
    p->prev = s->last;
    p->next = nullptr;
    p->sequence = sequence;
    p->length = length;
    p->data = reinterpret_cast<uint8_t*>(p + 1);
    std::memcpy(p->data, packet, static_cast<size_t>(length));
    (s->last ? s->last->next : s->first) = p;
    s->last = p;
    s->count += 1;
    return p;
}

StoredPacket* msg_FindPending(const PendingStore* s, uint32_t sequence) {
    for (StoredPacket* p = s->first; p; p = p->next)
        if (p->sequence == sequence) return p;
    return nullptr;
}

// Unlinks through the packet's own owner and neighbours, then clears the caller's pointer so it
// can't be used after the free.
void msg_DropPending(StoredPacket** ref) {
    StoredPacket* p = *ref;
    if (!p) return;
    PendingStore* s = p->owner;
    (p->prev ? p->prev->next : s->first) = p->next;
    (p->next ? p->next->prev : s->last) = p->prev;
    s->count -= 1;
    mem_Free(p);
    *ref = nullptr;
}

void msg_FreePendingLists(PendingStore* s) {
    while (s->first) {
        StoredPacket* p = s->first;
        // A local copy is passed because msg_DropPending nulls its argument; handing it s->first
        // would wipe the new head and lose the rest of the list.
        msg_DropPending(&p);
    }
}

// With lastInOrder 5 and packets 7 and 9 stored, the list is 6, then 0 if keepAlive is set, then
// 8. The first missing number is written even when the store is empty.
int msg_ListMissing(uint32_t* out, int capacity, const MsgConnection* c, const PendingStore* s, int keepAlive) {
    if (capacity <= 0) return 0;
    int written = 0;
    out[written++] = c->lastInOrder + 1;
    if (capacity <= 1) return written;
    if (keepAlive) out[written++] = 0;
    // Packets are kept in arrival order, so the highest sequence has to be searched for.
    const StoredPacket* highest = s->first;
    for (const StoredPacket* p = s->first; p; p = p->next)
        if (msg_SeqAfter(p->sequence, highest->sequence)) highest = p;
    if (!highest) return written;
    for (uint32_t seq = c->lastInOrder + 2; msg_SeqAfter(highest->sequence, seq) && written < capacity; ++seq)
        if (!msg_FindPending(s, seq)) out[written++] = seq;
    return written;
}
