// Feeds arbitrary bytes to the JPEG decoder, directly (with small limits, so declared sizes are
// refused early) and through the texture file path; a decoded picture's pixel count must match.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/imagefile.h"
#include "platform/image_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    if (!plat_DecodeJpeg(data, size, 256, 256 * 256, &w, &h, &px)) return 0;
    if (px.size() != size_t(w) * size_t(h)) __builtin_trap();
    if (!plat_IsJpeg(data, size)) return 0;  // the decoder may accept what the file path does not take for one
    DecodedImage dec;                        // the same bytes, known to be small, through the texture file path
    image_DecodeFile(&dec, data, size, 0);
    if (dec.width != w || dec.height != h) __builtin_trap();
    image_FreeDecoded(&dec);
    return 0;
}
