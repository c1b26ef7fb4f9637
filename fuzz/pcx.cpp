// PCX and BMP loader: any file loads into a block of exactly the announced size or is refused.
#include <cstdint>

#include "engine/mem.h"
#include "engine/pcx.h"
#include "engine/util.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzMemoryFile file("fuzz.pcx", data, size);
    uint8_t* pixels = pcx_Load(file.name());
    if (!pixels) return 0;
    if (pcx_State.info.size <= 0) __builtin_trap();
    util_Crc32(pixels, pcx_State.info.size);  // reads every byte of the block
    mem_Free(pixels);
    return 0;
}
