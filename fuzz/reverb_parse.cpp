// Reverb definition texts of any content: parsed or refused with a message, never overrun.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/reverb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);  // exactly the bytes, no terminator
    ReverbPreset presets[20];
    char error[256];
    reverb_ParseText(text.data(), static_cast<int32_t>(text.size()), "reverb.def", presets, error, sizeof error);
    return 0;
}
