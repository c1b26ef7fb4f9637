// The campaign list reader over "MisList.txt" bytes from memory (plain or scrambled form).
#include <cstdint>

#include "engine/file.h"
#include "frontend/mtable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    file_SetMemoryFile("MisList.txt", data, static_cast<int32_t>(size));
    spmenu_ReadMisList("MisList.txt");
    file_SetMemoryFile("MisList.txt", nullptr, 0);
    return 0;
}
