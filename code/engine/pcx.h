// The engine's small 8-bit image loader: PCX (version 5, run-length, 8 bits) and BMP files into a
// bare block of colour indices, with the size and the 256-colour palette left in pcx_State.info.
#pragma once

#include <cstddef>
#include <cstdint>

// The last image loaded (filled as far as it was read when a load fails).
struct PcxImageInfo {
    uint32_t width;  // PCX: bytes per scan line; BMP: the width
    uint32_t height;
    int32_t size;             // bytes of pixel data: width x height x output bits / 8
    int32_t bits;             // 8 for PCX, the BMP's bit count
    int32_t colourEntries;    // BMP colours used (256 when the file says 0), at most 256
    int32_t outputBits;       // 8, or a BMP's own count when below 8
    uint8_t palette[256][3];  // red, green, blue
};
struct PcxState {
    PcxImageInfo info{};
};
extern PcxState pcx_State;
// The record back to its start values (all zero).
void pcx_Reset();

// Loads an image into a new block named "PCX Image" (owned and freed by the caller); null when the
// file is missing, of another kind, malformed or truncated.
uint8_t* pcx_Load(const char* path);

// Over a file image in memory:
// 0 for a PCX of version 5 with run-length coding and 8 bits, 1 for a BMP ("BM"), -1 otherwise.
int pcx_Identify(const uint8_t* file, size_t fileSize);
// Each reader returns 1, or 0 when the file is too short for what it reads or the values are unusable.
int pcx_ReadHeader(const uint8_t* file, size_t fileSize);
int pcx_ReadPalette(const uint8_t* file, size_t fileSize);
int bmp_ReadHeader(const uint8_t* file, size_t fileSize);
int bmp_ReadPalette(const uint8_t* file, size_t fileSize);
// Turns `rows` rows of `rowBytes` bytes upside down in place.
void pcx_FlipRows(uint8_t* pixels, uint32_t rowBytes, uint32_t rows);
