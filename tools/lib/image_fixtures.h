// Writers of small TGA, PCX and DDS files for tests, fuzz seeds and benchmarks, made from the
// formats themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fixtures {

// A TGA file: header fields as given, then the identifier, the colour map and `data` verbatim.
struct TgaLayout {
    int type = 2;
    int width = 1;
    int height = 1;
    int bits = 32;
    int descriptor = 0;  // bit 5: rows from the top
    int mapBits = 0;     // with a non-empty map: colour-map type 1
    std::vector<uint8_t> id;
    std::vector<uint8_t> map;   // raw map entries
    std::vector<uint8_t> data;  // raw pixel data, rows as the file stores them
};
std::vector<uint8_t> makeTga(const TgaLayout& layout);
// A 32-bit TGA of 0xAARRGGBB pixels given top row first, stored bottom row first (the usual
// origin, which every TGA reader of the program places the same way).
std::vector<uint8_t> makeTgaArgb(int width, int height, const std::vector<uint32_t>& pixels);
// The same picture as a run-length TGA (type 10) of 24 or 32 bits: repeated pixels as run packets,
// the rest as literal packets, rows stored bottom row first.
std::vector<uint8_t> makeTgaRle(int width, int height, const std::vector<uint32_t>& pixels, int bits = 32);
// A grey TGA (type 3, 8 bits) of bytes given top row first.
std::vector<uint8_t> makeTgaGrey(int width, int height, const std::vector<uint8_t>& grey);
// A colour-mapped TGA (type 1): 24-bit map entries 0xRRGGBB and one index byte a pixel, top row first.
std::vector<uint8_t> makeTgaMapped(int width, int height, const std::vector<uint32_t>& map,
                                   const std::vector<uint8_t>& indices);

// A PCX file with the given header fields and already encoded scan-line data; `palette` (768
// bytes of red, green, blue) is appended after a 0x0C marker when not empty.
struct PcxLayout {
    int bits = 8;
    int xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    int planes = 1;
    int bytesPerLine = 2;
    std::vector<uint8_t> data;
    std::vector<uint8_t> palette;
};
std::vector<uint8_t> makePcx(const PcxLayout& layout);

// Run-length encodes bytes the simplest valid way: every byte as a one-byte run pair.
std::vector<uint8_t> pcxRunPairs(const std::vector<uint8_t>& bytes);

// A DDS file: the header for a four-character code ("DXT1", "DXT3", "DXT5") or, with an empty
// code, an uncompressed 32-bit A8R8G8B8 format; then `payload` verbatim.
std::vector<uint8_t> makeDds(const char* fourcc, int width, int height, int mipCount,
                             const std::vector<uint8_t>& payload);

// The byte size of a DXT chain (block bytes 8 or 16) of `levels` levels.
size_t dxtChainBytes(int width, int height, int levels, int blockBytes);

// A PNG file of 8-bit RGBA pixels (4 bytes a pixel, rows from the top): the signature, IHDR,
// one IDAT whose zlib stream holds stored (uncompressed) deflate blocks, each row behind filter
// byte 0, and IEND; chunk CRCs and the Adler-32 check are computed.
std::vector<uint8_t> makePngRgba(int width, int height, const std::vector<uint8_t>& rgba);

// A baseline JPEG of `components` (1 grey or 3 colour) components, sampling 1x1, a quantisation
// table of ones and one-code Huffman tables, every block of every component all zero (a flat
// mid-grey picture): the smallest well-formed stream, as a decoder seed.
std::vector<uint8_t> makeFlatJpeg(int width, int height, int components);

// Deterministic filler bytes (a small linear congruential sequence).
std::vector<uint8_t> noiseBytes(size_t count, uint32_t seed);

}  // namespace fixtures
