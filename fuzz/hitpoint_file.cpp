// "hparmdta.csv" lines from memory through the hit-point reader's line callback, over a few
// definitions whose ids the rows may name.
#include <cstdint>
#include <string>

#include "engine/util.h"
#include "world/itemdef.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    itemdef_FreeAll();
    for (int32_t i = 0; i < 4; ++i) itemdef_Grow()->id = i;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    int32_t number = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const TokenLine t = util_Tokenize(line.c_str());
        if (t.count > 0 && t.word[0][0] != '/') itemdef_LoadHitPoints(&t, ++number);
    }
    itemdef_LoadHitPoints(nullptr, number + 1);
    return 0;
}
