// Pack-file reader on arbitrary bytes: opening must refuse a bad file or give entries whose
// loads match the file's bytes exactly.
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "input_file.h"

namespace {

void checkEntry(PffArchive* a, const PffEntry& e, const uint8_t* file, size_t size) {
    if (uint64_t{e.offset} + e.length > size) std::abort();  // the open must have refused it
    if (!pff_Exists(e.name, a)) return;                      // a stored name ending in blanks
    std::vector<uint8_t> expect(file + e.offset, file + e.offset + e.length);
    if (e.flags & 1) pff_Unscramble(expect.data(), expect.size());
    void* p = pff_LoadEntry(e.name, a);
    // Another entry of the same name may be found first; its length then differs or matches.
    if (p && !expect.empty() && pff_EntrySize(e.name, a) == static_cast<int32_t>(e.length) && a->current == &e &&
        std::memcmp(p, expect.data(), expect.size()) != 0)
        std::abort();
    mem_Free(p);
    uint8_t block[64];
    int32_t n = pff_LoadEntryBlock(e.name, block, static_cast<int32_t>(e.length / 2), sizeof block, a);
    if (n < 0 || n > static_cast<int32_t>(sizeof block)) std::abort();
    pff_Seek(-3, 2, a);
    if (pff_Read(block, sizeof block, a) > 3) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        mem_SetHeapSizes(64 << 20, 1 << 20, 8 << 20);
        file_Init();
        return mem_InitSys() == 0;
    }();
    if (!ready) std::abort();
    const FuzzMemoryFile file("fuzz.pff", data, size);
    PffArchive* a = pff_Open(file.name());
    if (a) {
        uint32_t count = a->header[2];
        for (uint32_t i = 0; i < count && i < 64; ++i) checkEntry(a, a->entries[i], data, size);
        std::string name(reinterpret_cast<const char*>(data), std::min<size_t>(size, 40));
        pff_Exists(name.c_str(), a);
        pff_Close(a);
    }
    return 0;
}
