// Targets that read several files take them from one input: every part but the last is led by its
// u16 length (little-endian); the last part is the rest. Missing parts are empty. The seed builders
// write their seeds in the same layout (fixtures::joinParts does it for them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::vector<std::string> fuzz_SplitParts(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string> parts(count);
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i + 1 == count) {
            parts[i].assign(reinterpret_cast<const char*>(data) + at, size - at);
            break;
        }
        if (at + 2 > size) break;
        const size_t length = data[at] | size_t{data[at + 1]} << 8;
        at += 2;
        const size_t take = length < size - at ? length : size - at;
        parts[i].assign(reinterpret_cast<const char*>(data) + at, take);
        at += take;
    }
    return parts;
}

// Writes a part as a file of the current folder (for readers that go to the disk itself).
inline bool fuzz_WriteFile(const char* name, const std::string& bytes) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}
