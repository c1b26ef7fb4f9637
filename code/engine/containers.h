// Small containers for game logic: a pointer set, a growable byte buffer, a node list, a ranked
// list with Shell sort, a mutex record, and bounded string copy and append.
//
// They take their storage from the C library's allocator, not from the game heaps, and none of
// them locks: each instance belongs to one thread (the Mutex record is the one exception).
#pragma once

#include <cstdint>

// A growable set of pointers; a pointer occurs at most once among the slots in use.
struct PtrArray {
    int32_t step;
    int32_t capacity;
    void** items;
    int32_t count;
};

PtrArray* util_PtrArrayInit(PtrArray* a);
void util_PtrArrayInitStep(PtrArray* a, int32_t step);
int util_PtrArrayFree(PtrArray* a);
int util_PtrArrayResize(PtrArray* a, int32_t capacity);
// Address of the pointer's slot (existing or new); null when growing failed.
void** util_PtrArrayAdd(PtrArray* a, void* p);
// 0, or -2 (out null) for an index outside the slots in use.
int util_PtrArrayGet(const PtrArray* a, int32_t index, void** out);

// A growable byte buffer with a write position; the bytes in use are always followed by a NUL.
struct ByteBuffer {
    uint8_t* data;
    int32_t capacity;
    int32_t size;
    int32_t position;
    int32_t step;
    char name[32];
};

ByteBuffer* util_BufInit(ByteBuffer* b);
void util_BufInitNamed(ByteBuffer* b, int32_t step, const char* name);
// Frees the data; size and position are cut to the new capacity 0 and position 0.
int util_BufClear(ByteBuffer* b);
uint8_t* util_BufData(const ByteBuffer* b);
int32_t util_BufSize(const ByteBuffer* b);
void util_BufTruncate(ByteBuffer* b, int32_t n);
// Origin 0 start, 1 current, 2 end; the new position, or -1 for another origin.
int32_t util_BufSeek(ByteBuffer* b, int origin, int32_t offset);
// Sets the capacity (size and position are cut to it); 0 or -1.
int util_BufReserve(ByteBuffer* b, int32_t capacity);
int32_t util_BufWrite(ByteBuffer* b, const void* bytes, int32_t length);
int32_t util_BufWriteU8(ByteBuffer* b, uint32_t v);
int32_t util_BufWriteU16(ByteBuffer* b, uint32_t v);
int32_t util_BufWriteU32(ByteBuffer* b, uint32_t v);
int32_t util_BufWriteString(ByteBuffer* b, const char* text);

// A doubly linked list of fixed-size nodes; each node starts with its two links, followed by the
// caller's payload (util_NodePayload).
struct PoolNode {
    PoolNode* prev;
    PoolNode* next;
};

struct NodePool {
    PoolNode* first;
    PoolNode* last;
    PoolNode* spare;
    int32_t nodeSize;  // bytes per node, links included
};

NodePool* util_NodePoolInit(NodePool* pool, int32_t nodeSize);
void util_NodePoolFree(NodePool* pool);
// A zero-filled node linked behind the last one; null when memory runs out.
PoolNode* util_NodePoolAppend(NodePool* pool);
int32_t util_NodePoolCount(const NodePool* pool);
inline void* util_NodePayload(PoolNode* node) { return node + 1; }

// A fixed-capacity list of keyed entries, sorted on demand.
struct RankedEntry {
    int32_t key;
    void* pointer;
    int32_t a;
    int32_t b;
};

struct RankedList {
    int32_t capacity;
    RankedEntry* entries;  // follows the header in the same allocation
    int32_t count;
};

RankedList* util_RankedListCreate(int32_t capacity);
void util_RankedListFree(RankedList** list);
RankedEntry* util_RankedListPush(RankedList* list, int32_t key, void* pointer, int32_t a, int32_t b);
int32_t util_RankedListClear(RankedList* list);
void util_RankedListSort(RankedList* list);
void util_RankedListSortDesc(RankedList* list);

// An unnamed recursive mutex owned by the thread that waited for it.
struct Mutex {
    struct MutexImpl* handle;
};

constexpr uint32_t kMutexInfinite = 0xFFFFFFFFu;

Mutex* util_MutexInit(Mutex* m);
int util_MutexCreate(Mutex* m);
void util_MutexClose(Mutex* m);
// 0 when the mutex was taken within the time (kMutexInfinite waits for ever), else -1.
int util_MutexWait(Mutex* m, uint32_t milliseconds);
// 0, or -1 when the calling thread does not hold the mutex.
int util_MutexRelease(Mutex* m);

// Copies at most size - 1 characters and terminates; nothing for a null destination or size < 1.
void util_StrCopy(char* dst, const char* src, int32_t size);
// Appends while the whole text fits in size bytes with its terminator; returns the terminator's
// address (null for a null destination).
char* util_StrCat(char* dst, const char* src, int32_t size);
