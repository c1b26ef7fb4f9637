// Random allocate, free and grow sequences on a small heap, checked against a model of the live
// blocks (size and fill byte) and against the heap's own consistency rules.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/mem.h"
#include "heap_check.h"

namespace {

struct Live {
    uint8_t* p;
    int64_t size;
    uint8_t fill;
};

void expectIntact(const Live& b) {
    for (int64_t i = 0; i < b.size; ++i)
        if (b.p[i] != b.fill) std::abort();
}

int64_t largestFree(const fastmemmanager& h) { return h.freeTree ? h.freeTree->maxSize : -1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fastmemmanager heap{};
    if (mem_FastInit(&heap, 1 << 16, 1, "") != 0) std::abort();
    std::vector<Live> live;
    uint8_t fill = 0;
    for (size_t i = 0; i + 3 <= size; i += 3) {
        const int op = data[i] % 3;
        const int64_t want = (data[i + 1] | (data[i + 2] << 8)) % 9000 - 8;  // includes 0 and negatives
        const size_t pick = live.empty() ? 0 : (data[i + 1] ^ data[i + 2]) % live.size();
        if (op == 0 || live.empty()) {
            uint8_t* p = static_cast<uint8_t*>(mem_FastAlloc(&heap, want, "fuzz", 0));
            if (!p) {
                if (largestFree(heap) >= ((std::max<int64_t>(want, 1) + 63) / 64) * 64) std::abort();
                continue;
            }
            Live b{p, std::max<int64_t>(want, 0), ++fill};
            std::memset(p, b.fill, static_cast<size_t>(b.size));
            live.push_back(b);
        } else if (op == 1) {
            expectIntact(live[pick]);
            mem_FastFree(live[pick].p);
            live.erase(live.begin() + static_cast<long>(pick));
        } else {
            Live& b = live[pick];
            uint8_t* q = static_cast<uint8_t*>(mem_FastRealloc(b.p, want));
            if (q) b.p = q;
            expectIntact(b);  // the old bytes, moved, kept in place, or kept after a failure
            if (!q) continue;
            int64_t grown = std::max(b.size, want);
            std::memset(q + b.size, b.fill, static_cast<size_t>(grown - b.size));
            b.size = grown;
        }
        if (!fixtures::heap_Check(&heap).empty()) std::abort();
    }
    for (const Live& b : live) {
        expectIntact(b);
        mem_FastFree(b.p);
    }
    if (heap.blocks != 1 || !fixtures::heap_Check(&heap).empty()) std::abort();
    mem_FastDestroy(&heap);
    return 0;
}
