// Terrain settings, environment and surface-file lines of any content: every keyword reader takes
// them without overrun, and the settings check and sector fill stay in bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/util.h"
#include "terrain/env.h"
#include "terrain/trn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        env_SetDefaults();
        return true;
    }();
    (void)once;
    trn_ResetSettings();
    env_SetDefaults();
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    int32_t n = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        TokenLine t = util_Tokenize(line.c_str());
        trn_ParseLine(&t, ++n);
        env_ParseLine(&t, n);
        trn_ParseSurfaceLine(&t, n);
        start = end + 1;
    }
    trn_ParseLine(nullptr, n + 1);
    env_ParseLine(nullptr, n + 1);
    if (!trn_ValidateSettings(trn_State.settings)) trn_FillSectorMap(&trn_State.settings);
    return 0;
}
