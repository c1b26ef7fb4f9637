// Player-profile reader: the input is read as "kqvplr.sav" bytes over a default binding set, the
// table written out and read again; the second writing must equal the first.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontend/cfg.h"
#include "frontend/keymap.h"
#include "frontend/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> first(kProfileFileSize), second(kProfileFileSize);
    keymap_Reset();
    for (int32_t i = 0; i < 20; ++i) {
        KeyBinding& b = keymap_State.defaults[i];
        b.command = int16_t(i + 1);
        b.index = i;
        b.description[0] = char('A' + i);
    }
    keymap_State.defaultCount = 20;
    cfg_Settings.player_index = size ? data[0] % 7 - 1 : 0;
    profile_ReadBuffer(data, size);
    if (profile_Current < 0 || profile_Current >= kPilotCount) std::abort();
    profile_Format(first.data());
    profile_ReadBuffer(first.data(), first.size());
    profile_Format(second.data());
    if (first != second) std::abort();
    return 0;
}
