// The crash report's symbol-map reader on arbitrary text: the parsed table is walked, and the
// index prepared for the crash handler must answer every lookup exactly as the plain search does
// (addresses at, around and between the symbols read).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/sys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    MapSymbolTable* table = sys_MapParse("fuzz.map", text.c_str());
    if (!table) return 0;
    std::vector<uint64_t> probes = {0, 1, UINT64_MAX};
    long count = 0;
    for (const MapSymbol* s = table->first; s && count < 256; s = s->next, ++count) {
        if (s->owner != table || !s->name || !s->object) __builtin_trap();
        for (uint64_t d : {uint64_t(0), uint64_t(1), uint64_t(0x3FFF), uint64_t(0x4000)}) {
            probes.push_back(s->address + d);
            probes.push_back(s->address - d);
        }
    }
    if (sys_CrashPrepareMap("fuzz.map", text.c_str()) != 1) __builtin_trap();
    for (uint64_t a : probes) {
        const MapSymbol* plain = sys_MapFind(table, a);
        const MapSymbol* fast = sys_CrashFindSymbol(a);
        if (!plain != !fast) __builtin_trap();
        if (plain && (plain->address != fast->address || std::string(plain->name) != fast->name)) __builtin_trap();
    }
    sys_CrashPrepareMap(nullptr, nullptr);
    sys_MapFree(table);
    return 0;
}
