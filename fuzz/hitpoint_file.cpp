// "hparmdta.csv" lines from memory through the hit-point reader's line callback, over a few
// definitions whose ids the rows may name.
#include <cstdint>
#include <string>

#include "engine/util.h"
#include "world/itemdef.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    itemdef_FreeAll();
    for (int32_t i = 0; i < 4; ++i) itemdef_Grow()->id = i;
    std::string text(reinterpret_cast<const char*>(data), size);
    util_ReadTextBuffer(text.data(), static_cast<int32_t>(text.size()), itemdef_LoadHitPoints);
    return 0;
}
