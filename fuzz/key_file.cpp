// Key-file reader: the input is read as "userdef.key" text over a default binding set; every value
// it changes stays a binding of the set.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/util.h"
#include "frontend/keymap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    keymap_Reset();
    for (int32_t i = 0; i < kKeyBindings; ++i) {
        keymap_State.defaults[i].command = int16_t(i % 40);
        keymap_State.defaults[i].index = i;
    }
    keymap_State.defaultCount = kKeyBindings;
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    util_ReadTextBuffer(text.data(), int32_t(size), keymap_CheckVersion);
    for (int32_t i = 0; i < kKeyBindings; ++i)
        if (keymap_State.defaults[i].command != i % 40 || keymap_State.defaults[i].index != i) std::abort();
    return 0;
}
