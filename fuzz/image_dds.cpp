// Feeds arbitrary bytes to the DDS decoder, whole chain and first level only.
#include <cstddef>
#include <cstdint>

#include "gfx/imagefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int levelChoices[2] = {0, 1};
    for (int levels : levelChoices) {
        DecodedImage dec;
        image_DecodeDDS(&dec, data, size, levels);
        image_FreeDecoded(&dec);
    }
    return 0;
}
