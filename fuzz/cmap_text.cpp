// The command map's text box and briefing expansion on arbitrary texts, boxes and skips: the input's
// first eight bytes are the box (x1, y1, x2, y2 as signed 16-bit words), then a skip byte and a flag
// byte (bit 0 no wrap, bit 1 the text font instead of the fixed-width measure); the rest is the text.
#include <cstdint>
#include <cstring>
#include <string>

#include "gfx/canvas.h"
#include "gfx/font.h"
#include "hud/cmap.h"
#include "null_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_NullDevice() || size < 10) return 0;
    auto word = [&](size_t i) { return int32_t(int16_t(uint16_t(data[i] | (data[i + 1] << 8)))); };
    const int32_t x1 = word(0), y1 = word(2), x2 = word(4), y2 = word(6);
    const int32_t skip = data[8];
    const uint8_t flags = data[9];
    const std::string text(reinterpret_cast<const char*>(data + 10), size - 10);
    const FontHandle* font = (flags & 2) ? cmap_Font() : nullptr;
    ghw_BeginScene();
    const int32_t lines =
        cmap_DrawTextBox(&draw2d_State.screen, text.c_str(), font, x1, y1, x2, y2, kCmapTextGreen, skip, flags & 1);
    ghw_EndScene();
    if (lines < 0) __builtin_trap();
    const char* out = cmap_ExpandBriefing(text.c_str());
    if (!out || std::strlen(out) >= size_t(kCmapBriefingMax)) __builtin_trap();
    return 0;
}
