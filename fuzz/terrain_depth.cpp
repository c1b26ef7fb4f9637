// Depth maps of any content and length through the terrain's depth reader (a file of the file
// layer, from memory): the first byte picks the height scale, the rest is the map's rows. Every
// height must stay within the scale's range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/mem.h"
#include "input_file.h"
#include "terrain/trn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        mem_SetHeapSizes(64u << 20, 4u << 20, 4u << 20);
        file_Init();
        return true;
    }();
    (void)once;
    if (size < 1) return 0;
    const int32_t scale = static_cast<int8_t>(data[0]) * 3;  // below 0 and past the top too
    FuzzMemoryFile file("fuzz.dep", data + 1, size - 1);
    if (trn_LoadDepthMap(file.name(), scale) != 0) return 0;
    if (trn_State.map.depth) {
        const uint32_t top = 255u * static_cast<uint32_t>(scale < 0               ? 0
                                                          : scale < TRN_MAX_SCALE ? scale
                                                                                  : TRN_MAX_SCALE);
        for (size_t i = 0; i < size_t{TRN_MAP_SIZE} * TRN_MAP_SIZE; i += 4093)
            if (trn_State.map.depth[i] > top) std::abort();
    }
    trn_FreeMapData();
    return 0;
}
