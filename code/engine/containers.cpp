/*
 * Implements the containers and a recursive, timed mutex. The pointer set and the byte buffer
 * start without storage; an add or write that does not fit raises the capacity by steps, and one
 * resize function moves the contents to a zeroed block. The node list takes from its spare chain
 * before it allocates, and the ranked list is filled up to a fixed capacity and sorted by key on
 * request. The plain init functions overwrite a record without freeing anything, while the step
 * and named variants free the old storage first and so need a record that was initialised or
 * zeroed.
 */
#include "engine/containers.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "engine/bytes.h"

// ---------------------------------------------------------------------------------------------
// PtrArray

PtrArray* util_PtrArrayInit(PtrArray* a) {
    *a = PtrArray{};
    a->step = 64;
    return a;
}

void util_PtrArrayInitStep(PtrArray* a, int32_t step) {
    std::free(a->items);
    *a = PtrArray{};
    // With a step of 0 the add would grow to the same capacity, get success back and write past
    // the last slot.
    a->step = std::max(step, 1);
}

int util_PtrArrayFree(PtrArray* a) { return util_PtrArrayResize(a, 0); }

// Allocates a new zeroed block, copies the slots that fit and only then frees the old one, so a
// failed allocation leaves the set as it was. Shrinking drops the pointers beyond the new
// capacity; capacity 0 frees the block.
int util_PtrArrayResize(PtrArray* a, int32_t capacity) {
    if (capacity < 0) return -1;
    if (capacity == a->capacity) return 0;
    if (capacity == 0) {
        std::free(a->items);
        a->items = nullptr;
        a->capacity = a->count = 0;
        return 0;
    }
    void** items = static_cast<void**>(std::calloc(static_cast<size_t>(capacity), sizeof(void*)));
    if (!items) return -1;
    if (a->items) std::memcpy(items, a->items, sizeof(void*) * static_cast<size_t>(std::min(a->capacity, capacity)));
    std::free(a->items);
    a->items = items;
    a->capacity = capacity;
    a->count = std::min(a->count, capacity);
    return 0;
}

// A linear search keeps the pointers unique, and null counts as a pointer like any other. The
// returned address holds only until the next resize, which moves the slots.
void** util_PtrArrayAdd(PtrArray* a, void* p) {
    for (int32_t i = 0; i < a->count; ++i)
        if (a->items[i] == p) return &a->items[i];
    if (a->count == a->capacity) {
        int64_t grown = int64_t{a->capacity} + a->step;
        if (grown > INT32_MAX || util_PtrArrayResize(a, static_cast<int32_t>(grown)) != 0) return nullptr;
    }
    a->items[a->count] = p;
    return &a->items[a->count++];
}

int util_PtrArrayGet(const PtrArray* a, int32_t index, void** out) {
    if (index < 0 || index >= a->count) {
        *out = nullptr;
        return -2;
    }
    *out = a->items[index];
    return 0;
}

// ---------------------------------------------------------------------------------------------
// ByteBuffer

ByteBuffer* util_BufInit(ByteBuffer* b) {
    *b = ByteBuffer{};
    b->step = 1024;
    return b;
}

void util_BufInitNamed(ByteBuffer* b, int32_t step, const char* name) {
    std::free(b->data);
    *b = ByteBuffer{};
    b->step = std::max(step, 1);
    str_Copy(b->name, sizeof b->name, name);
}

int util_BufClear(ByteBuffer* b) {
    util_BufReserve(b, 0);
    b->position = 0;
    return 0;
}

uint8_t* util_BufData(const ByteBuffer* b) { return b->data; }
int32_t util_BufSize(const ByteBuffer* b) { return b->size; }

void util_BufTruncate(ByteBuffer* b, int32_t n) {
    b->size = std::clamp(n, 0, b->size);
    b->position = std::min(b->position, b->size);
}

int32_t util_BufSeek(ByteBuffer* b, int origin, int32_t offset) {
    int64_t base;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = b->position; break;
    case 2: base = b->size; break;
    default: return -1;
    }
    // The position may go past the size, even past the capacity; a write there grows the buffer to
    // reach it. The 64-bit sum is clamped so that a large offset cannot wrap.
    b->position = static_cast<int32_t>(std::clamp<int64_t>(base + offset, 0, INT32_MAX - 1));
    return b->position;
}

// The size and position never exceed the capacity, so a cleared or shrunk buffer cannot be read
// beyond its data.
int util_BufReserve(ByteBuffer* b, int32_t capacity) {
    if (capacity < 0) return -1;
    if (capacity == b->capacity) return 0;
    if (capacity == 0) {
        std::free(b->data);
        b->data = nullptr;
    } else {
        // The extra byte beyond the capacity holds the closing NUL when the buffer is full, and
        // calloc has already zeroed it.
        uint8_t* data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(capacity) + 1, 1));
        if (!data) return -1;
        if (b->data) std::memcpy(data, b->data, static_cast<size_t>(std::min(b->capacity, capacity)));
        std::free(b->data);
        b->data = data;
    }
    b->capacity = capacity;
    b->size = std::min(b->size, capacity);
    b->position = std::min(b->position, capacity);
    return 0;
}

int32_t util_BufWrite(ByteBuffer* b, const void* bytes, int32_t length) {
    if (!bytes) return -1;
    length = std::max(length, 0);
    int64_t end = int64_t{b->position} + length;
    if (end >= INT32_MAX) return -1;
    if (end > b->capacity) {
        // Rounds the shortfall up to whole steps: with capacity 0, step 1024 and end 1500, steps
        // is (1500 + 1023) / 1024 = 2 and the capacity becomes 2048.
        int64_t steps = (end - b->capacity + b->step - 1) / b->step;
        int64_t capacity = b->capacity + steps * b->step;
        if (capacity >= INT32_MAX || util_BufReserve(b, static_cast<int32_t>(capacity)) != 0) return -1;
    }
    if (length) std::memcpy(b->data + b->position, bytes, static_cast<size_t>(length));
    // Only a write that extends the data sets a new NUL; one inside the data keeps the size and
    // the old NUL. An empty write to an empty buffer must not get here, as data is still null.
    if (end > b->size) {
        b->size = static_cast<int32_t>(end);
        b->data[end] = 0;
    }
    b->position = static_cast<int32_t>(end);
    return length;
}

int32_t util_BufWriteU8(ByteBuffer* b, uint32_t v) {
    uint8_t byte = static_cast<uint8_t>(v);
    return util_BufWrite(b, &byte, 1);
}

int32_t util_BufWriteU16(ByteBuffer* b, uint32_t v) {
    uint8_t bytes[2];
    put_u16le(bytes, static_cast<uint16_t>(v));
    return util_BufWrite(b, bytes, 2);
}

int32_t util_BufWriteU32(ByteBuffer* b, uint32_t v) {
    uint8_t bytes[4];
    put_u32le(bytes, v);
    return util_BufWrite(b, bytes, 4);
}

int32_t util_BufWriteString(ByteBuffer* b, const char* text) {
    if (!text) return -1;
    size_t n = std::strlen(text) + 1;
    return n > static_cast<size_t>(INT32_MAX) ? -1 : util_BufWrite(b, text, static_cast<int32_t>(n));
}

// ---------------------------------------------------------------------------------------------
// NodePool

NodePool* util_NodePoolInit(NodePool* pool, int32_t nodeSize) {
    *pool = NodePool{};
    pool->nodeSize = std::max(nodeSize, static_cast<int32_t>(sizeof(PoolNode)));
    return pool;
}

static void freeChain(PoolNode* n) {
    while (n) {
        PoolNode* next = n->next;
        std::free(n);
        n = next;
    }
}

void util_NodePoolFree(NodePool* pool) {
    freeChain(pool->first);
    freeChain(pool->spare);
    pool->first = pool->last = pool->spare = nullptr;
}

PoolNode* util_NodePoolAppend(NodePool* pool) {
    PoolNode* n = pool->spare;
    if (n) pool->spare = n->next;
    else n = static_cast<PoolNode*>(std::malloc(static_cast<size_t>(pool->nodeSize)));
    if (!n) return nullptr;
    // Clears a spare node's old links and payload as well as malloc's undefined bytes; the zeroed
    // next link ends the list.
    std::memset(n, 0, static_cast<size_t>(pool->nodeSize));
    n->prev = pool->last;
    (pool->last ? pool->last->next : pool->first) = n;
    pool->last = n;
    return n;
}

int32_t util_NodePoolCount(const NodePool* pool) {
    int32_t count = 0;
    for (const PoolNode* n = pool->first; n; n = n->next) ++count;
    return count;
}

// ---------------------------------------------------------------------------------------------
// RankedList

RankedList* util_RankedListCreate(int32_t capacity) {
    capacity = std::max(capacity, 0);
    size_t bytes = sizeof(RankedList) + sizeof(RankedEntry) * static_cast<size_t>(capacity);
    RankedList* list = static_cast<RankedList*>(std::calloc(1, bytes));
    if (!list) return nullptr;
    list->capacity = capacity;
    list->entries = reinterpret_cast<RankedEntry*>(list + 1);
    return list;
}

void util_RankedListFree(RankedList** list) {
    if (!list || !*list) return;
    std::free(*list);
    *list = nullptr;
}

RankedEntry* util_RankedListPush(RankedList* list, int32_t key, void* pointer, int32_t a, int32_t b) {
    if (list->count >= list->capacity) return nullptr;
    RankedEntry* e = &list->entries[list->count++];
    *e = RankedEntry{key, pointer, a, b};
    return e;
}

int32_t util_RankedListClear(RankedList* list) {
    std::fill_n(list->entries, list->capacity, RankedEntry{});
    list->count = 0;
    return list->capacity;
}

// Shell sort with the gaps 1, 4, 13, 40, ...; an entry passes every earlier entry of equal key
// when ascending (the order the rankings have always had).
template <typename MovesUp>
static void shellSort(RankedList* list, MovesUp movesUp) {
    // With 100 entries count / 9 is 11, so h grows 1, 4, 13 and stops; the passes then use the
    // gaps 13, 4 and 1. The last pass is a plain insertion sort, which settles the final order.
    const int64_t count = list->count;
    int64_t h = 1;
    while (h <= count / 9) h = 3 * h + 1;
    for (; h > 0; h /= 3) {
        for (int64_t i = h; i < count; ++i) {
            RankedEntry e = list->entries[i];
            int64_t j = i;
            for (; j >= h && movesUp(list->entries[j - h].key, e.key); j -= h) list->entries[j] = list->entries[j - h];
            list->entries[j] = e;
        }
    }
}

void util_RankedListSort(RankedList* list) {
    // Up to 8 entries take only the gap 1, which turns equal keys round: 2a, 1, 2b becomes 1, 2b,
    // 2a.
    shellSort(list, [](int32_t other, int32_t key) { return other >= key; });
}

void util_RankedListSortDesc(RankedList* list) {
    // The strict comparison stops at an equal key, so with the gap 1 alone 2a, 1, 2b becomes 2a,
    // 2b, 1; wider gaps can still swap equal keys.
    shellSort(list, [](int32_t other, int32_t key) { return other < key; });
}

// ---------------------------------------------------------------------------------------------
// Mutex

// The recursive, timed mutex is built from a plain mutex and a condition variable: the owner and
// the depth live under the plain mutex, and a waiter sleeps on the condition until the owner lets
// go. (A recursive_timed_mutex waits through a call that the thread checker does not see, so it
// reported every timed wait's release as the release of a mutex nobody held.)
struct MutexImpl {
    std::mutex guard;
    std::condition_variable freed;
    std::thread::id owner;  // guarded
    int depth = 0;          // guarded
};

Mutex* util_MutexInit(Mutex* m) {
    // The create call deletes the handle it finds, so an uninitialised one must be nulled first.
    m->handle = nullptr;
    util_MutexCreate(m);
    return m;
}

int util_MutexCreate(Mutex* m) {
    util_MutexClose(m);
    m->handle = new (std::nothrow) MutexImpl;
    return m->handle ? 0 : -1;
}

void util_MutexClose(Mutex* m) {
    delete m->handle;
    m->handle = nullptr;
}

// The owner passes without waiting and only raises the depth, so it must release as often as it
// waited. Another thread sleeps until the owner id is empty.
int util_MutexWait(Mutex* m, uint32_t milliseconds) {
    MutexImpl* impl = m->handle;
    if (!impl) return -1;
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> hold(impl->guard);
    if (impl->owner != self) {
        const auto free = [impl] { return impl->owner == std::thread::id(); };
        // Waiting gives up the guard, so the owner can get in to release, and checks the owner
        // again after each wake-up. With 0 milliseconds a held mutex fails at once.
        if (milliseconds == kMutexInfinite) impl->freed.wait(hold, free);
        else if (!impl->freed.wait_for(hold, std::chrono::milliseconds(milliseconds), free)) return -1;
        impl->owner = self;
    }
    impl->depth++;
    return 0;
}

int util_MutexRelease(Mutex* m) {
    MutexImpl* impl = m->handle;
    if (!impl) return -1;
    std::lock_guard<std::mutex> hold(impl->guard);
    // A free mutex has the empty id, which no running thread has, so a release too many fails here
    // and the depth never goes below 0.
    if (impl->owner != std::this_thread::get_id()) return -1;
    if (--impl->depth == 0) {
        impl->owner = std::thread::id();
        impl->freed.notify_one();  // under the guard: a woken waiter may close the mutex at once
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Bounded strings

void util_StrCopy(char* dst, const char* src, int32_t size) {
    // A negative size must not reach the cast, which would make it a huge one.
    if (dst && size >= 1) str_Copy(dst, static_cast<size_t>(size), src);
}

char* util_StrCat(char* dst, const char* src, int32_t size) {
    if (!dst) return nullptr;
    if (size < 1) return dst;
    return dst + str_Append(dst, static_cast<size_t>(size), src);
}
