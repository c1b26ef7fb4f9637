// "hudpos.def" and "hudfx.def" from memory (the input cut at its first zero byte: layout, then
// models), plain or scrambled, through the HUD's definition load; then the HUD's threat ring and
// marker picture drawn on the null device from the layout just read.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/file.h"
#include "hud/cmdlink.h"
#include "hud/hud_marks.h"
#include "hud/hud_state.h"
#include "null_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool drawn = fuzz_NullDevice();
    const uint8_t* cut = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t posSize = cut ? size_t(cut - data) : size;
    std::vector<uint8_t> pos(data, data + posSize);
    std::vector<uint8_t> fx = cut ? std::vector<uint8_t>(cut + 1, data + size) : std::vector<uint8_t>();
    file_SetMemoryFile("hudpos.def", pos.data(), int32_t(pos.size()));
    file_SetMemoryFile("hudfx.def", fx.data(), int32_t(fx.size()));
    hud_ResetState();
    hud_LoadDefs();
    file_SetMemoryFile("hudpos.def", nullptr, 0);
    file_SetMemoryFile("hudfx.def", nullptr, 0);
    for (int32_t level = 0; level < 4; ++level) hud_SetDeclutter(level);
    if (drawn) {
        const int32_t* v = hud_State.layout.values;
        hud_DrawThreatRingAt(v[HL_HUDSPINMAPX1], v[HL_HUDSPINMAPY1], v[HL_HUDSPINMAPX2], v[HL_HUDSPINMAPY2]);
        hud_DrawMarkerQuad(v[HL_AMMOCOUNTX], v[HL_AMMOCOUNTY], v[HL_HUDHLTHXS], v[HL_HUDHLTHYS], nullptr, 0xffffffffu);
    }
    return 0;
}
