// "reverb.def" of any content through the file load the sound start runs (a file of the current
// folder: the reverb file is read from the disk only), then every preset it leaves.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/audio.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/reverb.h"
#include "input_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        mem_SetHeapSizes(8u << 20, 1u << 20, 1u << 20);
        file_Init();
        return true;
    }();
    (void)once;
    if (size > 65536) return 0;
    if (!fuzz_WriteFile("reverb.def", std::string(reinterpret_cast<const char*>(data), size))) return 0;
    audio_ParseReverb();
    volatile int32_t sum = 0;
    for (int i = 0; i < AUDIO_REVERB_PRESETS; ++i) sum = sum + reverb_Preset(i).tapA;
    return 0;
}
