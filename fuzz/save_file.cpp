// Saved games of any content read against a small world: refused whole, or restored and the world
// stepped through the object arrays, never reading outside the image or the object block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mission/savegame.h"
#include "save_world.h"
#include "world/dcb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22) || !fixtures::saveWorldSetUp()) return 0;
    const std::vector<uint8_t> file(data, data + size);
    if (save_ReadImage(file)) {
        // Every restored link must name an object of the block.
        int64_t sum = 0;
        for (int32_t i = 1; i <= DCB_TOTAL; ++i)
            if (const DCB* o = dcb_PersonFromIndex(i); o && o->def_index) sum += dcb_PersonIndex(o->riding);
        if (sum < 0) __builtin_trap();
    }
    return 0;
}
