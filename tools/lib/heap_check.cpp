/*
 * Checks a heap's bookkeeping without changing it and returns the first fault as text, or an empty
 * string. The walk in address order comes first, because its tallies are what the free list, used
 * list and free tree are then measured against. A block counts as free when its name is null.
 */
#include "heap_check.h"

#include <algorithm>

#include "engine/mem.h"

namespace fixtures {

namespace {

// Checks the subtree's order and maxima; returns its block count, or -1 on a fault.
long checkTree(const MemBlock* t, const MemBlock* lo, const MemBlock* hi, std::string& why) {
    if (!t) return 0;
    // The bounds are exclusive and null means open. A link back to an ancestor falls outside them,
    // so a looped tree ends the recursion here.
    if ((lo && t <= lo) || (hi && t >= hi)) return why = "free tree out of address order", -1;
    int32_t expect = t->size;
    // A child's maximum is taken on trust here and verified when the recursion reaches it. A block
    // of 40 with child maxima 16 and 96 must hold 96.
    if (t->left) expect = std::max(expect, t->left->maxSize);
    if (t->right) expect = std::max(expect, t->right->maxSize);
    if (t->maxSize != expect) return why = "free tree maximum wrong", -1;
    // Equal priorities pass; only a child above its parent is a fault.
    for (const MemBlock* child : {t->left, t->right})
        if (child && child->priority > t->priority) return why = "free tree priorities out of order", -1;
    long l = checkTree(t->left, lo, t, why);
    long r = l < 0 ? -1 : checkTree(t->right, t, hi, why);
    return r < 0 ? -1 : l + r + 1;
}

}  // namespace

std::string heap_Check(const fastmemmanager* h) {
    const uint8_t* at = h->region;
    long blocks = 0, used = 0, freeCount = 0;
    int64_t usedBytes = 0, freeBytes = 0;
    const MemBlock* prev = nullptr;
    for (const MemBlock* b = h->first; b; prev = b, b = b->next) {
        // The address is compared before the block is read, so a stray link is caught without
        // following it.
        if (reinterpret_cast<const uint8_t*>(b) != at) return "blocks do not tile the region";
        if (b->prev != prev || b->heap != h) return "address chain broken";
        if (b->size < 0) return "negative block size";
        if (!b->name && prev && !prev->name) return "two free neighbours";
        (b->name ? used : freeCount)++;
        (b->name ? usedBytes : freeBytes) += b->size;
        // A block's size leaves out its header, so the next block starts after both.
        at += kMemHeaderSize + b->size;
        blocks++;
    }
    // A region too small for one header holds no block and has no end to match.
    if (h->region && h->regionSize >= static_cast<uint32_t>(kMemHeaderSize) && at != h->region + h->regionSize)
        return "blocks do not end at the region's end";
    if (prev != h->last) return "last block wrong";
    if (blocks != h->blocks || used != h->usedBlocks || freeCount != h->freeBlocks) return "block counts wrong";
    if (usedBytes != h->usedBytes || freeBytes != h->freeBytes) return "byte counts wrong";
    long listed = 0;
    const MemBlock* before = nullptr;
    // Addresses must rise strictly, so no block can be listed twice and the count below is
    // meaningful.
    for (const MemBlock* b = h->freeFirst; b; before = b, b = b->listNext, ++listed)
        if (b->name || b->listPrev != before || (before && b <= before)) return "free list broken";
    if (listed != freeCount || before != h->freeLast) return "free list incomplete";
    listed = 0;
    before = nullptr;
    // The used list may be in any address order; only its links and names are tested.
    for (const MemBlock* b = h->usedFirst; b; before = b, b = b->listNext, ++listed)
        if (!b->name || b->listPrev != before) return "used list broken";
    if (listed != used || before != h->usedLast) return "used list incomplete";
    std::string why;
    long inTree = checkTree(h->freeTree, nullptr, nullptr, why);
    if (inTree < 0) return why;
    if (inTree != freeCount) return "free tree incomplete";
    return {};
}

}  // namespace fixtures
