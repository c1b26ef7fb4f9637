// Feeds arbitrary bytes to the TGA decoders (the reader's and the texture file path's).
#include <cstddef>
#include <cstdint>

#include "gfx/imagefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageRec rec;
    image_Clear(&rec);
    image_DecodeTGA(&rec, data, size);
    image_Free(&rec);
    DecodedImage dec;
    image_DecodeFile(&dec, data, size, 0);
    image_FreeDecoded(&dec);
    return 0;
}
