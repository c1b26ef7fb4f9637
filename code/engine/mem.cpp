/*
 * Carves reserved memory regions into blocks and hands out the lowest free block that fits. An
 * allocation finds its block through a treap of the free blocks, splits off the surplus and moves
 * the block to the used list; a free takes it off that list and merges it with free neighbours, so
 * two free blocks never touch. Each header points back to its heap, so frees and reallocations
 * need only the data pointer. The front end works on g_current, and a request that an existing
 * heap cannot meet also appends that heap's block lists to its dump file.
 */
#include "engine/mem.h"

#include <algorithm>
#include <cstring>

#include "engine/bytes.h"
#include "platform/vmem.h"

#if defined(__SANITIZE_ADDRESS__)
#define MEM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test is nested because a preprocessor without __has_feature could not parse the call, even
// behind a defined() in the same condition.
#define MEM_ASAN 1
#endif
#endif

#ifdef MEM_ASAN
#include <sanitizer/asan_interface.h>
#endif

MemState mem_State;

namespace {

constexpr int32_t kH = kMemHeaderSize;
// Used by initCurrent for a size of 0; mem_FastInit itself takes 0 as a heap with no region.
constexpr int32_t kMainHeapFallback = 0xF00000;
constexpr int32_t kFrontEndId = 0x1000000;
constexpr const char* kDumpFile = "_fastmem.txt";
constexpr const char* kDumpPrefix = "    ";

// Sizes until mem_SetHeapSizes changes them: 512 MiB, 2 MiB and 1 MiB, block headers included.
constexpr uint32_t kMainSize = 0x20000000;
constexpr uint32_t kTempSize = 0x200000;
constexpr uint32_t kSysSize = 0x100000;

// The heap for calls that name none. Functions that point it elsewhere set it back before they
// return, so between calls it is the main heap.
fastmemmanager* g_current = &mem_State.mainHeap;
uint32_t g_mainSize = kMainSize;
uint32_t g_tempSize = kTempSize;
uint32_t g_sysSize = kSysSize;
bool g_dumpFileDeleted = false;
// Set by the first attempt to create the main heap, even a failed one, so that ensureMainHeap does
// not try again on every allocation.
bool g_mainHeapTried = false;

// Under AddressSanitizer the data of free blocks and the slack behind each allocation are
// poisoned, so overruns and uses after free inside a heap are reported like those of malloc.
void poison(const void* from, size_t n) {
#ifdef MEM_ASAN
    ASAN_POISON_MEMORY_REGION(from, n);
#else
    (void)from, (void)n;
#endif
}
void unpoison(const void* from, size_t n) {
#ifdef MEM_ASAN
    ASAN_UNPOISON_MEMORY_REGION(from, n);
#else
    (void)from, (void)n;
#endif
}

uint8_t* dataOf(MemBlock* b) { return reinterpret_cast<uint8_t*>(b) + kH; }
// Works only for a pointer that dataOf produced; an address further into the data would give a
// false header.
MemBlock* headerOf(void* p) { return reinterpret_cast<MemBlock*>(static_cast<uint8_t*>(p) - kH); }
bool isFree(const MemBlock* b) { return b->name == nullptr; }
uintptr_t addr(const MemBlock* b) { return reinterpret_cast<uintptr_t>(b); }

// ---- search tree over the free blocks (a treap keyed by address, priority from the address) ----

uint32_t hashPriority(const MemBlock* b) {
    // Headers lie multiples of 32 bytes apart, so the low five bits are the same throughout a heap
    // and are dropped before mixing.
    return static_cast<uint32_t>(((addr(b) >> 5) * 0x9E3779B97F4A7C15ull) >> 32);
}
// An empty subtree counts as -1, below every size searched for, so a search does not step into it.
int32_t subMax(const MemBlock* t) { return t ? t->maxSize : -1; }
// The children's maxima must already be right, so callers pull from the bottom upwards.
void pull(MemBlock* t) { t->maxSize = std::max({t->size, subMax(t->left), subMax(t->right)}); }

// Splits t into the blocks below key and those at or above it.
void treeSplit(MemBlock* t, uintptr_t key, MemBlock*& lo, MemBlock*& hi) {
    if (!t) {
        lo = hi = nullptr;
    } else if (addr(t) < key) {
        // t is passed by value, so its own right link can receive the lower part: t and its left
        // subtree lie below key, and only the right subtree is cut further.
        treeSplit(t->right, key, t->right, hi);
        pull(t);
        lo = t;
    } else {
        treeSplit(t->left, key, lo, t->left);
        pull(t);
        hi = t;
    }
}

// All of lo must lie below all of hi. The root with the higher priority stays on top, which keeps
// the treap balanced.
MemBlock* treeJoin(MemBlock* lo, MemBlock* hi) {
    if (!lo || !hi) return lo ? lo : hi;
    if (lo->priority > hi->priority) {
        lo->right = treeJoin(lo->right, hi);
        pull(lo);
        return lo;
    }
    hi->left = treeJoin(lo, hi->left);
    pull(hi);
    return hi;
}

// b descends until its priority beats the node it meets. It takes that node's place, and the
// subtree found there, split at b's address, becomes its two children.
MemBlock* treeInsert(MemBlock* t, MemBlock* b) {
    if (!t || b->priority > t->priority) {
        treeSplit(t, addr(b), b->left, b->right);
        pull(b);
        return b;
    }
    if (addr(b) < addr(t)) t->left = treeInsert(t->left, b);
    else t->right = treeInsert(t->right, b);
    pull(t);
    return t;
}

// Finds b by address and puts the join of its children in its place. b must be in the tree, as the
// descent does not test for an empty link.
MemBlock* treeErase(MemBlock* t, MemBlock* b) {
    if (t == b) return treeJoin(t->left, t->right);
    if (addr(b) < addr(t)) t->left = treeErase(t->left, b);
    else t->right = treeErase(t->right, b);
    pull(t);
    return t;
}

// Puts `newer` in old's place; it must fall between the same neighbours in address order.
MemBlock* treeReplace(MemBlock* t, MemBlock* old, MemBlock* newer) {
    if (t == old) {
        newer->left = old->left;
        newer->right = old->right;
        // With old's priority kept, the nodes around it need no reordering; only the maxima up the
        // path change.
        newer->priority = old->priority;
        pull(newer);
        return newer;
    }
    if (addr(old) < addr(t)) t->left = treeReplace(t->left, old, newer);
    else t->right = treeReplace(t->right, old, newer);
    pull(t);
    return t;
}

// Recomputes the subtree maxima on the path to b after its size changed.
void treeRefresh(MemBlock* t, MemBlock* b) {
    if (t != b) treeRefresh(addr(b) < addr(t) ? t->left : t->right, b);
    pull(t);
}

// The lowest free block of at least n bytes.
MemBlock* treeFirstFit(MemBlock* t, int32_t n) {
    // The maxima tell beforehand which side holds a fit, so the search never turns back. For n =
    // 256, a left maximum of 64, a node of 128 and a right maximum of 512 send it right.
    while (t) {
        if (subMax(t->left) >= n) t = t->left;
        else if (t->size >= n) return t;
        else if (subMax(t->right) >= n) t = t->right;
        else return nullptr;
    }
    return nullptr;
}

// The highest free block below b.
MemBlock* treeBelow(MemBlock* t, const MemBlock* b) {
    MemBlock* best = nullptr;
    while (t) {
        if (addr(t) < addr(b)) {
            best = t;
            t = t->right;
        } else {
            t = t->left;
        }
    }
    return best;
}

// ---- lists ----

void usedAppend(fastmemmanager* h, MemBlock* b) {
    // The used and free lists share listPrev and listNext, so b must have left the free list
    // before it comes here.
    b->listPrev = h->usedLast;
    b->listNext = nullptr;
    (h->usedLast ? h->usedLast->listNext : h->usedFirst) = b;
    h->usedLast = b;
    h->usedBlocks++;
    h->usedBytes += b->size;
}

void usedRemove(fastmemmanager* h, MemBlock* b) {
    (b->listPrev ? b->listPrev->listNext : h->usedFirst) = b->listNext;
    (b->listNext ? b->listNext->listPrev : h->usedLast) = b->listPrev;
    h->usedBlocks--;
    // Subtracts the present size, so code that resizes a used block must correct usedBytes itself,
    // as mem_FastRealloc does.
    h->usedBytes -= b->size;
}

// Puts b on the free list at its address position; no merging.
void freeInsert(fastmemmanager* h, MemBlock* b) {
    // The tree gives the list predecessor without a walk along the list; null means b becomes the
    // first free block.
    MemBlock* before = treeBelow(h->freeTree, b);
    b->listPrev = before;
    b->listNext = before ? before->listNext : h->freeFirst;
    (before ? before->listNext : h->freeFirst) = b;
    (b->listNext ? b->listNext->listPrev : h->freeLast) = b;
    b->priority = hashPriority(b);
    h->freeTree = treeInsert(h->freeTree, b);
    h->freeBlocks++;
    h->freeBytes += b->size;
}

void freeRemove(fastmemmanager* h, MemBlock* b) {
    (b->listPrev ? b->listPrev->listNext : h->freeFirst) = b->listNext;
    (b->listNext ? b->listNext->listPrev : h->freeLast) = b->listPrev;
    h->freeTree = treeErase(h->freeTree, b);
    h->freeBlocks--;
    h->freeBytes -= b->size;
}

// The rest of a split free block takes the block's place on the free list and in the tree.
void freeReplace(fastmemmanager* h, MemBlock* old, MemBlock* rest) {
    // Must run before old joins the used list, which overwrites the links read here. rest lies
    // inside old's former span, so the address order still holds.
    rest->listPrev = old->listPrev;
    rest->listNext = old->listNext;
    (old->listPrev ? old->listPrev->listNext : h->freeFirst) = rest;
    (old->listNext ? old->listNext->listPrev : h->freeLast) = rest;
    h->freeTree = treeReplace(h->freeTree, old, rest);
    h->freeBytes -= old->size + kH;  // old's size is already what it keeps
}

// Takes b's address-order successor out of the chain; its header becomes b's data.
void absorbNext(fastmemmanager* h, MemBlock* b) {
    // Sizes of 64 and 128 give 64 + 96 + 128 = 288. Only the address chain and the block count are
    // updated; lists, tree and byte counts are left to the caller.
    MemBlock* gone = b->next;
    b->next = gone->next;
    (b->next ? b->next->prev : h->last) = b;
    b->size += kH + gone->size;
    h->blocks--;
}

// Makes a new free-to-be block from the tail of b: b keeps `keep` data bytes.
MemBlock* splitTail(fastmemmanager* h, MemBlock* b, int32_t keep) {
    // b must hold more than keep + kH bytes. With 904 bytes and keep = 128, rest gets 904 - 128 -
    // 96 = 680. It is on neither list yet, and the byte counts are still the caller's to adjust.
    MemBlock* rest = reinterpret_cast<MemBlock*>(dataOf(b) + keep);
    unpoison(rest, kH);
    rest->heap = h;
    rest->prev = b;
    rest->next = b->next;
    (b->next ? b->next->prev : h->last) = rest;
    b->next = rest;
    rest->size = b->size - keep - kH;
    rest->name = nullptr;
    rest->id = 0;
    b->size = keep;
    h->blocks++;
    return rest;
}

// Frees a block that is off both lists: merged into a free neighbour below, or onto the free
// list at its address position, then merged with a free neighbour above.
void release(fastmemmanager* h, MemBlock* b) {
    b->name = nullptr;
    poison(dataOf(b), static_cast<size_t>(b->size));
    bool grown = false;
    if (b->prev && isFree(b->prev)) {
        // lower is already listed, and its address does not change, so only its size grows. b's
        // header becomes free space too: a b of 64 bytes raises freeBytes by 96 + 64 = 160.
        MemBlock* lower = b->prev;
        absorbNext(h, lower);
        h->freeBytes += kH + b->size;
        poison(b, kH);
        b = lower;
        grown = true;
    } else {
        freeInsert(h, b);
    }
    if (b->next && isFree(b->next)) {
        MemBlock* upper = b->next;
        // upper must leave the list and the tree while its links are intact. This takes its size
        // off freeBytes, so adding kH + size below comes to a net gain of its 96-byte header.
        freeRemove(h, upper);
        absorbNext(h, b);
        h->freeBytes += kH + upper->size;
        poison(upper, kH);
        grown = true;
    }
    // freeInsert sets the maxima itself, but a block that grew in place leaves stale ones on its
    // path from the root.
    if (grown) treeRefresh(h->freeTree, b);
}

// For n >= 0: 100 to a multiple of 64 gives 163 / 64 * 64 = 128, and 0 stays 0.
int64_t roundUp(int64_t n, int64_t to) { return (n + to - 1) / to * to; }

// Failed allocations append to this file, so the first heap creation of a run clears what an
// earlier run left.
void deleteDumpFileOnce() {
    if (g_dumpFileDeleted) return;
    g_dumpFileDeleted = true;
    std::remove(kDumpFile);
}

void* failed(fastmemmanager* h) {
    mem_FastDump(h, h->name, 1, kDumpPrefix);
    return nullptr;
}

void* allocOrDump(fastmemmanager* h, size_t size, const char* name, int32_t id) {
    // Caps the request so that a huge size_t cannot turn negative. INT32_MAX rounds up to
    // 2147483648, more than a region can have, so such a request fails and is dumped.
    int64_t n = size > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int64_t>(size);
    void* p = mem_FastAlloc(h, n, name, id);
    return p ? p : failed(h);
}

void ensureMainHeap() {
    if (g_current == &mem_State.mainHeap && !mem_State.mainHeap.region && !g_mainHeapTried) mem_Init();
}

int initCurrent(uint32_t size) {
    if (g_current == &mem_State.mainHeap) g_mainHeapTried = true;
    return mem_FastInit(g_current, size ? size : kMainHeapFallback, kFrontEndId, kDumpFile);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Core

int mem_FastInit(fastmemmanager* h, int64_t size, int32_t defaultId, const char* name) {
    deleteDumpFileOnce();
    if (!h) return -1;
    size = std::clamp<int64_t>(size, 0, INT32_MAX);
    *h = fastmemmanager{};
    h->defaultId = defaultId ? defaultId : 1;
    str_Copy(h->name, sizeof h->name, name);
    // A heap of size 0 counts as a success but has no region; its allocations return null, since
    // even 64 bytes exceed a regionSize of 0.
    if (size == 0) return 0;
    void* region = plat_ReserveRegion(static_cast<size_t>(size));
    if (!region) return -1;
    h->region = static_cast<uint8_t*>(region);
    h->regionSize = static_cast<uint32_t>(size);
    // The whole region starts poisoned. Headers are opened as blocks are made, data when it is
    // handed out.
    poison(region, static_cast<size_t>(size));
    if (size < kH) return 0;
    MemBlock* b = reinterpret_cast<MemBlock*>(region);
    unpoison(b, kH);
    *b = MemBlock{};
    b->heap = h;
    b->size = static_cast<int32_t>(size - kH);
    h->first = h->last = b;
    // From here on regionSize equals usedBytes + freeBytes + 96 * blocks, and splits and merges
    // must keep it so. A region of 1000 bytes starts as one free block of 904.
    h->blocks = 1;
    freeInsert(h, b);
    return 0;
}

int mem_FastDestroy(fastmemmanager* h) {
    if (!h) return 0;
    // Poison belongs to the addresses, so it is lifted before the region goes back; otherwise
    // later use of the same addresses would be reported.
    unpoison(h->region, h->regionSize);
    plat_ReleaseRegion(h->region, h->regionSize);
    *h = fastmemmanager{};
    return 0;
}

void* mem_FastAlloc(fastmemmanager* h, int64_t size, const char* name, int32_t id) {
    if (!h) return nullptr;
    // A request for 0 bytes counts as 1, so it still gets a block of its own.
    int64_t asked = std::clamp<int64_t>(size, 1, INT32_MAX);
    int64_t rounded = roundUp(asked, 64);
    // Compared in 64 bits before the cast below, because rounding can give 2147483648, one more
    // than int32_t holds.
    if (rounded > h->regionSize) return nullptr;
    MemBlock* b = treeFirstFit(h->freeTree, static_cast<int32_t>(rounded));
    if (!b) return nullptr;
    // Splits only if data remains behind the new header. A request for 100 rounds to 128: a free
    // block of 904 leaves 680, while one of 224 leaves 224 - 128 - 96 = 0 and is handed out whole.
    if (b->size - rounded - kH > 0) freeReplace(h, b, splitTail(h, b, static_cast<int32_t>(rounded)));
    else freeRemove(h, b);
    // The pointer is kept, not the text, so the name must outlive the block.
    b->name = name ? name : "";
    b->id = id ? id : h->defaultId;
    usedAppend(h, b);
    // Only the bytes asked for are opened; the slack up to b->size stays poisoned.
    unpoison(dataOf(b), static_cast<size_t>(asked));
    return dataOf(b);
}

void mem_FastFree(void* p) {
    if (!p) return;
    MemBlock* b = headerOf(p);
    if (isFree(b)) return;
    // Must come before release, which reuses the list links and may merge b away.
    usedRemove(b->heap, b);
    release(b->heap, b);
}

void* mem_FastRealloc(void* p, int64_t size) {
    if (!p) return nullptr;
    MemBlock* b = headerOf(p);
    fastmemmanager* h = b->heap;
    if (isFree(b)) return nullptr;
    size = std::clamp<int64_t>(size, 0, INT32_MAX);
    int64_t n = roundUp(size, 32);
    // A shrinking block keeps its full size, and a size of 0 returns p without freeing it.
    if (n <= b->size) {
        unpoison(p, static_cast<size_t>(size));
        return p;
    }
    MemBlock* next = b->next;
    if (next && isFree(next) && int64_t{b->size} + kH + next->size >= n) {
        // A block of 64 before a free one of 640, grown to 200, has n = 224 and spare = 64 + 96 +
        // 640 - 224 = 576. A spare of 128 or more is cut off as a free block, here with 480 data
        // bytes; a smaller one stays in b.
        int64_t spare = int64_t{b->size} + kH + next->size - n;
        int32_t oldSize = b->size;
        // next must be unlinked before splitTail, whose new header can overlap next's old one when
        // b grows by less than 96 bytes.
        freeRemove(h, next);
        absorbNext(h, b);
        MemBlock* rest = spare >= kH + 32 ? splitTail(h, b, static_cast<int32_t>(n)) : nullptr;
        // b stays on the used list while it grows, so only the difference is added.
        h->usedBytes += b->size - oldSize;
        unpoison(p, static_cast<size_t>(size));
        if (rest) release(h, rest);
        return p;
    }
    void* q = mem_FastAlloc(h, n, b->name, b->id);
    if (!q) return nullptr;
    // The copy takes the whole old block, slack included, so the slack is opened first. It fits
    // because n is larger than b->size here.
    unpoison(p, static_cast<size_t>(b->size));
    std::memcpy(q, p, static_cast<size_t>(b->size));
    unpoison(q, static_cast<size_t>(size));
    mem_FastFree(p);
    return q;
}

void* mem_FastSetId(void* p, int32_t id) {
    if (p) headerOf(p)->id = id;
    return p;
}

void* mem_FastSetName(void* p, const char* name) {
    // A free block is skipped, since a name would make it look used.
    if (p && !isFree(headerOf(p))) headerOf(p)->name = name ? name : "";
    return p;
}

// ---------------------------------------------------------------------------------------------
// Listings

namespace {

unsigned long hexAddr(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

// One FREE or USED line; false when the block's size is corrupt (the list ends there).
bool dumpBlock(std::FILE* f, const char* prefix, MemBlock* b, bool asUsed) {
    if (b->size < 0) {
        std::fprintf(f, "%sERROR!\n", prefix);
        return false;
    }
    const uint8_t* end = dataOf(b) + b->size - 1;
    if (asUsed)
        std::fprintf(f, "%s# USED $%8.8lx-$%8.8lx : $%8.8lx : %d+%ld bytes : id=$%8.8lx, \"%s\"\n", prefix, hexAddr(b),
                     hexAddr(end), hexAddr(dataOf(b)), kH, static_cast<long>(b->size),
                     static_cast<unsigned long>(static_cast<uint32_t>(b->id)), b->name);
    else
        std::fprintf(f, "%s# FREE $%8.8lx-$%8.8lx : $%8.8lx : %d+%ld bytes\n", prefix, hexAddr(b), hexAddr(end),
                     hexAddr(dataOf(b)), kH, static_cast<long>(b->size));
    return true;
}

void dumpSection(std::FILE* f, const char* prefix, const char* title) {
    std::fprintf(f, "%s#\n%s# +-----------+\n%s# | %-9s |\n%s# +-----------+\n", prefix, prefix, prefix, title, prefix);
}

const char kHashLine[] = "####################################################################";

struct ChainTotals {
    int32_t count = 0;
    int64_t total = 0;
    int64_t waste = 0;
};

// Walks the current heap from its first block along each block's list link, optionally writing
// one line per block. A link outside the region stops the walk and zeroes the totals.
ChainTotals walkChain(const fastmemmanager* h, std::FILE* out) {
    ChainTotals t;
    const uint8_t* lo = reinterpret_cast<const uint8_t*>(h->first);
    const uint8_t* hi = h->region + h->regionSize;
    // Starts at the lowest block and stays on the list that block is on: the free list if it is
    // free, otherwise the used list from there onwards. The totals cover that part only.
    for (MemBlock* b = h->first; b; b = b->listNext) {
        MemBlock* link = b->listNext;
        const uint8_t* l = reinterpret_cast<const uint8_t*>(link);
        // The link is tested before it is followed; dataOf(link) below only computes an address
        // and reads nothing there.
        bool corrupt = link && (l < lo || l >= hi);
        if (out) {
            unsigned long nextData = link ? hexAddr(dataOf(link)) : 0;
            std::fprintf(out, "ptr %7lx, size = %7x, end = %7lx, next = %7lx, id = %7x", hexAddr(dataOf(b)),
                         static_cast<unsigned>(b->size), hexAddr(dataOf(b) + b->size), nextData,
                         static_cast<unsigned>(b->id));
            if (b->name && !corrupt) std::fprintf(out, ", \"%s\"\n", b->name);
            else std::fprintf(out, "\n");
            if (corrupt) std::fprintf(out, " **** Corrupt PTR %lx ****", hexAddr(dataOf(b)));
        }
        if (corrupt) return ChainTotals{};
        t.count++;
        t.total += b->size;
        // A block of 64 at offset 0 linked to one at 1024 gives 1024 - 96 - 64 = 864. The used
        // list is in allocation order, so a link to a lower address gives a negative amount.
        if (link) t.waste += static_cast<int64_t>(addr(link)) - static_cast<int64_t>(addr(b)) - kH - b->size;
    }
    return t;
}

}  // namespace

int mem_FastDump(fastmemmanager* h, const char* file, int append, const char* prefix) {
    if (!h || !file) return -1;
    std::FILE* f = std::fopen(file, append ? "a+" : "w+");
    if (!f) return -1;
    const char* p = prefix ? prefix : "";
    std::fprintf(f, "\n%s%s\n%s# \n", p, kHashLine, p);
    std::fprintf(f, "%s# fastmemmanager :  $%8.8lx\n", p, hexAddr(h));
    std::fprintf(f, "%s# Buffer:        :  $%8.8lx\n", p, hexAddr(h->region));
    std::fprintf(f, "%s# Master ID      :  %ld\n", p, static_cast<long>(h->defaultId));
    std::fprintf(f, "%s# chunks (total) :  %ld\n", p, static_cast<long>(h->blocks));
    std::fprintf(f, "%s# chunks (used)  :  %ld\n", p, static_cast<long>(h->usedBlocks));
    std::fprintf(f, "%s# chunks (free)  :  %ld\n", p, static_cast<long>(h->freeBlocks));
    std::fprintf(f, "%s# bytes (total)  :  %ld\n", p, static_cast<long>(h->regionSize));
    std::fprintf(f, "%s# bytes (used)   :  %ld\n", p, static_cast<long>(h->usedBytes));
    std::fprintf(f, "%s# bytes (free)   :  %ld\n", p, static_cast<long>(h->freeBytes));
    std::fprintf(f, "%s#\n", p);
    dumpSection(f, p, "FREE");
    // A corrupt size ends only this section; the next one starts from its own list head.
    for (MemBlock* b = h->freeFirst; b && dumpBlock(f, p, b, false); b = b->listNext) {}
    dumpSection(f, p, "USED");
    for (MemBlock* b = h->usedFirst; b && dumpBlock(f, p, b, true); b = b->listNext) {}
    dumpSection(f, p, "TOTAL");
    for (MemBlock* b = h->first; b && dumpBlock(f, p, b, !isFree(b)); b = b->next) {}
    std::fprintf(f, "%s#\n%s%s\n\n", p, p, kHashLine);
    std::fclose(f);
    return 0;
}

void mem_ListHeap(std::FILE* out) {
    ChainTotals t = walkChain(g_current, out);
    std::fprintf(out, "\nMax Pointers used = %d. Total Memory used = %lld bytes (%.2f megs)\n", t.count,
                 static_cast<long long>(t.total), static_cast<double>(t.total) / 1048576.0);
    std::fprintf(out, "Bytes Wasted = %lld bytes (%.2fk)\n", static_cast<long long>(t.waste),
                 static_cast<double>(t.waste) / 1024.0);
}

void mem_GetUsage(int32_t* count, int64_t* total, int64_t* gaps) {
    ChainTotals t = walkChain(g_current, nullptr);
    if (count) *count = t.count;
    if (total) *total = t.total;
    if (gaps) *gaps = t.waste;
}

int mem_DumpToFile(const char* file) { return mem_FastDump(&mem_State.mainHeap, file, 1, kDumpPrefix); }

int mem_DumpStatsToFile(const char* file) {
    std::FILE* f = file ? std::fopen(file, "w+") : nullptr;
    if (!f) {
        std::fprintf(stderr, "mem_DumpStatsToFile: Could not open file for writing\n");
        return -1;
    }
    // mem_ListHeap works on the current heap, so g_current points to each heap in turn and is put
    // back afterwards.
    fastmemmanager* saved = g_current;
    const struct {
        const char* title;
        fastmemmanager* heap;
    } heaps[] = {
        {"[MEMMGR]", &mem_State.mainHeap}, {"[SYSMEM]", &mem_State.sysHeap}, {"[TEMPMEM]", &mem_State.tempHeap}};
    for (const auto& hp : heaps) {
        std::fprintf(f, "%s\n", hp.title);
        g_current = hp.heap;
        mem_ListHeap(f);
    }
    g_current = saved;
    std::fclose(f);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Front end

void mem_SetHeapSizes(uint32_t mainSize, uint32_t tempSize, uint32_t sysSize) {
    // Only stored here; heaps that already exist keep their size.
    g_mainSize = mainSize;
    g_tempSize = tempSize;
    g_sysSize = sysSize;
}

int mem_Init() { return initCurrent(g_mainSize); }

static int initOther(fastmemmanager* heap, uint32_t size) {
    g_current = heap;
    int r = initCurrent(size);
    // The main heap becomes current again whether or not the creation succeeded.
    g_current = &mem_State.mainHeap;
    return r;
}

int mem_InitTemp() { return initOther(&mem_State.tempHeap, g_tempSize); }
int mem_InitSys() { return initOther(&mem_State.sysHeap, g_sysSize); }

// The two unnamed ints, alignment and flags, have no effect: data starts at a multiple of 32 bytes
// from the region's start.
void* mem_AllocEx(size_t size, int, int, const char* name, int32_t id) {
    ensureMainHeap();
    return allocOrDump(g_current, size, name, id);
}
void* mem_Alloc(size_t size, int alignment) { return mem_AllocEx(size, alignment, 0, nullptr, 0); }
void* mem_AllocNamed(size_t size, int alignment, int flags, const char* name) {
    return mem_AllocEx(size, alignment, flags, name, 0);
}

// "SYSMEM" and "TEMPMEM" are current for the call; the main heap is current afterwards.
static void* allocFrom(fastmemmanager* heap, size_t size, const char* name) {
    // Unlike the main heap, these heaps are not created on demand; without a region the call
    // returns null and writes no dump.
    if (!heap->region) return nullptr;
    g_current = heap;
    void* p = allocOrDump(heap, size, name, 0);
    g_current = &mem_State.mainHeap;
    return p;
}

void* mem_AllocTemp(size_t size) { return allocFrom(&mem_State.tempHeap, size, nullptr); }
void* mem_AllocSys(size_t size, const char* name) { return allocFrom(&mem_State.sysHeap, size, name); }
void mem_FreeTemp(void* p) { mem_FastFree(p); }
void mem_FreeSys(void* p) { mem_FastFree(p); }

int mem_Free(void* p) {
    mem_FastFree(p);
    return 0;
}

void* mem_Realloc(void* p, size_t size) {
    if (!p) return mem_Alloc(size, 0);
    int64_t n = size > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int64_t>(size);
    void* q = mem_FastRealloc(p, n);
    // A failed growth leaves p allocated, so its header still names the heap to dump, and the
    // caller still owns p.
    return q ? q : failed(headerOf(p)->heap);
}

void* mem_SetId(void* p, int32_t id) { return mem_FastSetId(p, id); }
void* mem_SetName(void* p, const char* name) { return mem_FastSetName(p, name); }

int mem_HeapCreate(fastmemmanager* heap, int32_t defaultId, int64_t size) {
    return mem_FastInit(heap, size, defaultId, kDumpFile);
}
int mem_HeapDestroy(fastmemmanager* heap) { return mem_FastDestroy(heap); }
void* mem_HeapAlloc(fastmemmanager* heap, size_t size, int, int, const char* name) {
    return heap ? allocOrDump(heap, size, name, 0) : nullptr;
}
void mem_HeapFree(fastmemmanager*, void* p) { mem_FastFree(p); }
// An existing block is resized in the heap its header names; `heap` matters only when p is null.
void* mem_HeapRealloc(fastmemmanager* heap, void* p, size_t size) {
    return p ? mem_Realloc(p, size) : mem_HeapAlloc(heap, size, 0, 0, nullptr);
}

#undef MEM_ASAN  // the next file of a unity batch decides for itself

void mem_GetHeapFigures(int32_t* blocks, int64_t* size, int64_t* freeBytes) {
    const fastmemmanager& h = mem_State.mainHeap;
    if (blocks) *blocks = h.blocks;
    if (size) *size = h.region ? int64_t(h.regionSize) : 0;
    // This is the sum over all free blocks, so a smaller request can still fail when no single
    // block is large enough.
    if (freeBytes) *freeBytes = h.freeBytes;
}
