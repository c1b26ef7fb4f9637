// Sound file images of any content: converted or refused, never read or written out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/audio.h"
#include "engine/mem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    void* image = mem_AllocNamed(size, 0, 0, "fuzz");
    if (!image) return 0;
    if (size) std::memcpy(image, data, size);
    Aud1Sound* s = audio_ConvertSoundImage(image, static_cast<int32_t>(size), "fuzz.wav");
    mem_Free(s);
    return 0;
}
