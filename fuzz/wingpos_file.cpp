// Arbitrary "wingpos.def" text through wing_LoadMenu (as a memory file): the corner is whatever
// whole numbers the file gives, and nothing is read past the text.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/wing.h"
#include "engine/file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static std::vector<uint8_t> bytes;
    bytes.assign(data, data + size);
    file_SetMemoryFile("wingpos.def", bytes.data(), static_cast<int32_t>(bytes.size()));
    wing_LoadMenu();
    file_SetMemoryFile("wingpos.def", nullptr, 0);
    return 0;
}
