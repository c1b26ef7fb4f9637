// Decoders of the compressed picture formats that come from outside libraries (PNG, JPEG).
// The graphics layer decodes its own formats (TGA, PCX, DDS); these two stay behind this seam so
// that game code never includes the libraries' headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Whether the bytes start like a PNG or a JPEG file.
bool plat_IsPng(const void* data, size_t size);
bool plat_IsJpeg(const void* data, size_t size);

// Decode into 0xAARRGGBB pixels, rows from the top (JPEG pixels are opaque). Pictures whose sides
// exceed maxSide, or whose pixel count exceeds maxPixels, are refused before any pixel is decoded.
// False for a damaged or refused file; the outputs are then untouched.
bool plat_DecodePng(const void* data, size_t size, int maxSide, int64_t maxPixels, int* width, int* height,
                    std::vector<uint32_t>* pixels);
bool plat_DecodeJpeg(const void* data, size_t size, int maxSide, int64_t maxPixels, int* width, int* height,
                     std::vector<uint32_t>* pixels);

// Encodes 0x00RRGGBB pixels (rows from the top, the top byte ignored) as an opaque 8-bit RGB PNG
// file. False (and `out` emptied) when a side is below 1 or above 16384, the pixels are fewer than
// the sides say, or the encoder fails.
bool plat_EncodePng(int width, int height, const uint32_t* pixels, size_t count, std::vector<uint8_t>* out);
