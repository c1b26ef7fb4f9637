// Mission file heads of any content through the readers the mission lists use: the header alone and
// the header with its two information blocks, each through the file layer (a file from memory) and
// through the C library (a file of the current folder), with block room smaller and larger than the
// file asks for. A refused file leaves a cleared header; an accepted one the file's own bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "input_file.h"
#include "input_parts.h"
#include "world/mission_load.h"

namespace {

void checkHeader(int ok, const uint8_t* header, const std::string& file) {
    if (ok) {
        if (file.size() < size_t(kMissionHeaderSize) || std::memcmp(header, file.data(), kMissionHeaderSize) != 0)
            std::abort();
    } else {
        for (int i = 0; i < kMissionHeaderSize; ++i)
            if (header[i]) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        file_Init();
        return true;
    }();
    (void)once;
    if (size > 1u << 20) return 0;
    const std::string file(reinterpret_cast<const char*>(data), size);
    FuzzMemoryFile memory("fuzz.bms", data, size);
    if (!fuzz_WriteFile("disk.bms", file)) return 0;
    uint8_t header[kMissionHeaderSize];
    checkHeader(world_ReadMissionHeader(memory.name(), header), header, file);
    checkHeader(world_ReadMissionHeaderFile("disk.bms", header), header, file);
    // Block room from the input's last byte: now and then smaller than a block it names.
    const size_t room = size ? size_t(data[size - 1]) * 8 : 0;
    std::vector<uint8_t> block1(room), block2(room + 16);
    for (int viaDisk = 0; viaDisk < 2; ++viaDisk) {
        const int ok = viaDisk ? world_ReadMissionInfoFile("disk.bms", header, block1.data(), block1.size(),
                                                           block2.data(), block2.size())
                               : world_ReadMissionInfo(memory.name(), header, block1.data(), block1.size(),
                                                       block2.data(), block2.size());
        checkHeader(ok, header, file);
    }
    world_ReadMissionInfo(memory.name(), header, nullptr, 0, nullptr, 0);
    return 0;
}
