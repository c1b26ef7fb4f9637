// Feeds arbitrary bytes to the TGA decoders (the reader's and the texture file path's).
//
// A header may declare up to 2^25 pixels of a picture that is left zero or filled from a few
// bytes; zeroing and turning such pictures over would take nearly all of the time, so a declared
// picture above 256 x 256 pixels (but inside the side limit, which the decoders refuse at once)
// has its sides cut to at most 256 first. The size checks themselves are covered by the tests.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/bytes.h"
#include "gfx/imagefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    if (size >= 18) {
        const int w = get_u16le(data + 12), h = get_u16le(data + 14);
        if (w <= IMAGE_MAX_SIDE && h <= IMAGE_MAX_SIDE && int64_t{w} * h > 256 * 256) {
            put_u16le(file.data() + 12, static_cast<uint16_t>(w % 257));
            put_u16le(file.data() + 14, static_cast<uint16_t>(h % 257));
        }
    }
    ImageRec rec;
    image_Clear(&rec);
    image_DecodeTGA(&rec, file.data(), file.size());
    image_Free(&rec);
    DecodedImage dec;
    image_DecodeFile(&dec, file.data(), file.size(), 0);
    image_FreeDecoded(&dec);
    return 0;
}
