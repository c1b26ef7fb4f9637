// "def_keys.bin" reader: any bytes give a default set of at most 190 bindings with ended names,
// or leave the set alone.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frontend/keymap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    keymap_Reset();
    keymap_State.defaultCount = 7;
    const bool read = keymap_ReadDefaultsBuffer(data, size);
    const int32_t count = keymap_State.defaultCount;
    if (!read && count != 7) std::abort();
    if (count < 0 || count > kKeyBindings) std::abort();
    for (const KeyBinding& b : keymap_State.defaults)
        if (std::memchr(b.description, 0, sizeof b.description) == nullptr) std::abort();
    return 0;
}
