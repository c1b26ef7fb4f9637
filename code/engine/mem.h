// Memory heaps: every game allocation comes from one of the program's first-fit heaps.
//
// A heap is one reserved region tiled by blocks, each a header followed by its data. Free blocks
// sit on an address-ordered free list (first fit takes the lowest block that is large enough),
// used blocks on a list in allocation order. Every block carries the caller's name and an id so
// that the heap listings show who holds what. Three heaps live for the whole run: the main heap,
// "SYSMEM" (long-lived named tables) and "TEMPMEM" (short-lived buffers); modules may create more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct fastmemmanager;

// Bytes of the header in front of every block's data. A multiple of 32, so data stays 32-byte
// aligned: blocks are sized in multiples of 64 (32 when grown in place).
constexpr int32_t kMemHeaderSize = 96;

struct MemBlock {
    fastmemmanager* heap;
    MemBlock* prev;  // neighbours in address order
    MemBlock* next;
    MemBlock* listPrev;  // neighbours on the used list (allocation order) or the free list (address order)
    MemBlock* listNext;
    const char* name;  // null marks a free block; a used block without a name points at ""
    int32_t size;      // data bytes; the block spans kMemHeaderSize + size bytes
    int32_t id;
    // Free blocks only: the search tree over the free list that makes first fit logarithmic.
    MemBlock* left;
    MemBlock* right;
    int32_t maxSize;    // largest free block in this subtree
    uint32_t priority;  // tree balance: a parent's priority is never below its children's
};
static_assert(sizeof(MemBlock) <= static_cast<size_t>(kMemHeaderSize));

struct fastmemmanager {
    uint8_t* region;
    uint32_t regionSize;
    int32_t defaultId;
    MemBlock* first;
    MemBlock* last;
    int32_t blocks;
    MemBlock* usedFirst;
    MemBlock* usedLast;
    int32_t usedBlocks;
    int32_t usedBytes;
    MemBlock* freeFirst;
    MemBlock* freeLast;
    int32_t freeBlocks;
    int32_t freeBytes;
    MemBlock* freeTree;
    char name[32];  // file that receives this heap's lists when an allocation fails
};

// The module's record: the three process-wide heaps and the detail setting.
struct MemState {
    fastmemmanager mainHeap{};
    fastmemmanager sysHeap{};
    fastmemmanager tempHeap{};
    // Above 1, loaders name their blocks after the files they hold, so that the heap lists tell
    // which file a block came from. 0 unless switched on.
    int32_t detailLevel = 0;
};
extern MemState mem_State;

// Core operations on a given heap.
int mem_FastInit(fastmemmanager* heap, int64_t size, int32_t defaultId, const char* name);
int mem_FastDestroy(fastmemmanager* heap);
void* mem_FastAlloc(fastmemmanager* heap, int64_t size, const char* name, int32_t id);
void mem_FastFree(void* p);
// Grows a block (in place when the next block is free and large enough). On failure the old
// block is kept untouched and null is returned.
void* mem_FastRealloc(void* p, int64_t size);
void* mem_FastSetId(void* p, int32_t id);
void* mem_FastSetName(void* p, const char* name);
int mem_FastDump(fastmemmanager* heap, const char* file, int append, const char* prefix);

// Heap sizes used by mem_Init, mem_InitTemp and mem_InitSys (start-up sets them before the heaps
// are made). A main size of 0 gives 0xF00000.
void mem_SetHeapSizes(uint32_t mainSize, uint32_t tempSize, uint32_t sysSize);

// Front end. The main heap is current at start; an allocation from the main heap before mem_Init
// runs makes the main heap first.
int mem_Init();
int mem_InitTemp();
int mem_InitSys();
void* mem_Alloc(size_t size, int alignment);
void* mem_AllocNamed(size_t size, int alignment, int flags, const char* name);
void* mem_AllocEx(size_t size, int alignment, int flags, const char* name, int32_t id);
void* mem_AllocTemp(size_t size);
void mem_FreeTemp(void* p);
void* mem_AllocSys(size_t size, const char* name);
void mem_FreeSys(void* p);
int mem_Free(void* p);
// A null pointer allocates from the current heap.
void* mem_Realloc(void* p, size_t size);
void* mem_SetId(void* p, int32_t id);
void* mem_SetName(void* p, const char* name);
int mem_HeapCreate(fastmemmanager* heap, int32_t defaultId, int64_t size);
int mem_HeapDestroy(fastmemmanager* heap);
void* mem_HeapAlloc(fastmemmanager* heap, size_t size, int alignment, int flags, const char* name);
void mem_HeapFree(fastmemmanager* heap, void* p);
void* mem_HeapRealloc(fastmemmanager* heap, void* p, size_t size);

// Totals of the short listing's chain on the current heap: blocks, data bytes and bytes between
// linked blocks.
void mem_GetUsage(int32_t* count, int64_t* total, int64_t* gaps);
// The main heap's figures: its blocks, its size and its free remainder (size 0 while it is not
// created); mission start refuses a mission that leaves less than 12 MB free.
void mem_GetHeapFigures(int32_t* blocks, int64_t* size, int64_t* freeBytes);
// Short listing of the current heap into an open file.
void mem_ListHeap(std::FILE* out);
// Block lists of the main heap appended to a file.
int mem_DumpToFile(const char* file);
// Short listings of the three heaps into a new file.
int mem_DumpStatsToFile(const char* file);
