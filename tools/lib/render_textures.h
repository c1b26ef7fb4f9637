// Pictures the render core's texture loaders read, made from the image formats: 8-bit paletted
// and 24-bit PCX, one-level A8R8G8B8 DDS; and the sample data's model textures.
#pragma once

#include <cstdint>
#include <vector>

#include "pff_writer.h"

namespace fixtures {

// 256 palette entries (red, green, blue) with every channel equal to the index.
std::vector<uint8_t> greyPalette();
// An 8-bit PCX of w x h colour indices (rows from the top) with a 768-byte palette.
std::vector<uint8_t> makePcx8(int width, int height, const std::vector<uint8_t>& indices,
                              const std::vector<uint8_t>& palette);
// A 24-bit (three-plane) PCX of 0x00RRGGBB pixels, rows from the top.
std::vector<uint8_t> makePcx24(int width, int height, const std::vector<uint32_t>& pixels);
// A one-level uncompressed DDS of 0xAARRGGBB pixels, rows from the top.
std::vector<uint8_t> makeDdsArgb(int width, int height, const std::vector<uint32_t>& pixels);

// The model textures of the sample data, as pack entries: "crate.tga" with its ".dds"
// replacement "crate.dds", the bump height map "crate_h.pcx", and "soldier.tga" with the prepared
// normal map "soldier.mdt" beside it.
void sample_AddRenderTextures(std::vector<PffWriterEntry>* entries);

}  // namespace fixtures
