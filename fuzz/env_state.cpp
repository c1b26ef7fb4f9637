// Saved environment records of any content: restored (names re-terminated, indices masked) and then
// ticked by the weather, saved and pushed without overrun.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "terrain/env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    env_SetDefaults();
    if (env_LoadState(data, size) != 0) return 0;
    for (int i = 0; i < 4; ++i) env_Weather();
    env_ApplyChanges();
    std::vector<uint8_t> out(ENV_STATE_SIZE);
    env_SaveState(out.data());
    return 0;
}
