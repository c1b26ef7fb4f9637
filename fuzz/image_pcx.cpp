// Feeds arbitrary bytes to the 32-bit and the paletted PCX decoders.
#include <cstddef>
#include <cstdint>

#include "gfx/imagefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageRec rec;
    image_Clear(&rec);
    image_DecodePCX(&rec, data, size);
    image_Free(&rec);
    ImageRec8 rec8;
    image_ClearEx(&rec8);
    image_DecodePCX8(&rec8, data, size);
    image_FreeEx(&rec8);
    return 0;
}
