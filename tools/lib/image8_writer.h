// Writers of 8-bit PCX and BMP files for the engine's small image loader.
#pragma once

#include <cstdint>
#include <vector>

namespace fixtures {

// A version 5, run-length, 8-bit PCX: rows of `bytesPerLine` indices, top row first, and a palette
// of 256 red, green, blue triples.
std::vector<uint8_t> buildPcx(uint16_t bytesPerLine, uint16_t height, const std::vector<uint8_t>& pixels,
                              const std::vector<uint8_t>& palette);
// Run-length coding of indices: runs of up to 63, and single bytes of 192 or more as runs of one.
std::vector<uint8_t> encodePcxRuns(const std::vector<uint8_t>& pixels);

// An uncompressed BMP with packed rows (top row given first, stored bottom-up), a colour table of
// `coloursUsed` entries (256 when 0) from the red, green, blue palette.
std::vector<uint8_t> buildBmp(uint32_t width, uint32_t height, uint16_t bitCount, const std::vector<uint8_t>& pixels,
                              const std::vector<uint8_t>& palette, uint32_t coloursUsed);

}  // namespace fixtures
