// Feeds arbitrary bytes to the PNG decoder, directly (with small limits, so declared sizes are
// refused early) and through the texture file path; a decoded picture's pixel count must match.
// Every chunk's checksum is made right before decoding: the decoder rejects a chunk whose checksum
// does not match before reading it, so mutated chunks would never get past it. The decoder reads
// through libpng's simplified reader, which gives no way to switch its checksum test off; the bytes
// are fixed instead, and the decoder stays exactly as the game runs it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <zlib.h>

#include "gfx/imagefile.h"
#include "platform/image_codec.h"

namespace {

uint32_t bigEndianWord(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Rewrites the checksum of every whole chunk after the signature (length, type, data, checksum);
// stops at the first chunk that runs past the end.
void fixChunkChecksums(std::vector<uint8_t>& png) {
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = bigEndianWord(&png[at]);
        if (length > png.size() - at - 12) break;
        const uLong crc = crc32(crc32(0, nullptr, 0), &png[at + 4], static_cast<uInt>(length + 4));
        for (int k = 0; k < 4; ++k) png[at + 8 + length + size_t(k)] = uint8_t(crc >> (24 - 8 * k));
        at += 12 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
    std::vector<uint8_t> bytes(input, input + inputSize);
    fixChunkChecksums(bytes);
    const uint8_t* data = bytes.data();
    const size_t size = bytes.size();
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    if (!plat_DecodePng(data, size, 256, 256 * 256, &w, &h, &px)) return 0;
    if (px.size() != size_t(w) * size_t(h)) __builtin_trap();
    if (!plat_IsPng(data, size)) return 0;  // the decoder may accept what the file path does not take for one
    DecodedImage dec;                       // the same bytes, known to be small, through the texture file path
    image_DecodeFile(&dec, data, size, 0);
    if (dec.width != w || dec.height != h) __builtin_trap();
    image_FreeDecoded(&dec);
    return 0;
}
