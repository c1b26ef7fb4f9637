// Image files: TGA (also ".MDT"), PCX (24-bit colour or 8-bit palette) and DDS decoded by the
// program itself into plain pixel records, a 24-bit PCX writer, and the decoder of whole image
// files (DDS, TGA, PNG, JPEG) behind texture creation from a file image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A colour value of the drawing and clear calls: 0xAARRGGBB.
struct ColorArg {
    uint32_t argb = 0;
    ColorArg() = default;
    constexpr ColorArg(uint32_t v) : argb(v) {}
    constexpr operator uint32_t() const { return argb; }
};

// Flags of ImageRec.
constexpr uint32_t IMAGE_FLAG_INDEX0_USED = 0x1;  // paletted PCX: colour index 0 occurs
constexpr uint32_t IMAGE_FLAG_POW2 = 0x10;        // width and height are both powers of two

// Results of the readers and the writer.
enum ImageResult : int {
    IMAGE_OK = 0,
    IMAGE_NOT_FOUND = 1,  // readers: no such file; writer: file cannot be created or written
    IMAGE_NO_MEMORY = 2,  // readers: out of memory; writer: record has no pixels
    IMAGE_NOT_8BIT = 3,   // PCX readers: not 8 bits per pixel; writer: no scan-line buffer
    IMAGE_BAD_FILE = 4,   // readers: truncated, inconsistent or oversized file
};

// Largest picture the readers accept: sides fit the record's 16-bit fields and the pixel
// buffer stays within reason whatever a file's header claims.
constexpr int IMAGE_MAX_SIDE = 32767;
constexpr int64_t IMAGE_MAX_PIXELS = int64_t{1} << 25;

// The fields every picture record begins with.
struct ImageInfo {
    char name[16];
    int32_t pixelCount;
    uint32_t flags;
    int32_t xMask;
    int32_t yMask;
    int16_t width;
    int16_t height;
    int16_t log2Width;
    int16_t log2Height;
};

// A decoded picture. `pixels` holds width x height 32-bit values 0xAARRGGBB, rows from the top,
// from the main heap and owned by the record (for image_ReadRaw: the file's bytes).
struct ImageRec : ImageInfo {
    uint32_t* pixels;
};

// A paletted picture: `pixels` holds one colour-index byte per pixel, followed in the same
// allocation by the palette, 256 entries of (blue, green, red, 0) that `palette` points at.
struct ImageRec8 : ImageInfo {
    uint8_t* pixels;
    uint8_t* palette;
};

void image_Clear(ImageRec* image);
void image_ClearEx(ImageRec8* image);
void image_Free(ImageRec* image);
void image_FreeEx(ImageRec8* image);

// Readers: 0 or an ImageResult. Every reader frees the record's earlier pixels; after a failure
// the record holds no pixels.
int image_ReadTGA(ImageRec* image, const char* path);
int image_ReadPCX(ImageRec* image, const char* path);
int image_ReadPCX8(ImageRec8* image, const char* path);
int image_ReadDDS(ImageRec* image, const char* path);
int image_ReadRaw(ImageRec* image, const char* path);

// Gives the record a zeroed buffer of width x height 32-bit pixels (no palette); 0 or 2.
int image_CreateBlank(ImageRec8* image, int width, int height);

// What a written PCX header carries beyond the picture: by default a zero 16-entry palette; the
// save-slot thumbnails carry a grey ramp there (entry i = 15 - i in red, green and blue).
struct PcxWriteOptions {
    bool greyPalette = false;
};
// Writes the record as a run-length 24-bit PCX file; 0 or an ImageResult (see above). The file
// is written under a temporary name and renamed over `path`: a failed write leaves no file and
// an earlier file at `path` as it was.
int image_WritePCX(const ImageRec* image, const char* path, const PcxWriteOptions& options = {});
// The same file's bytes appended to `out`; 0 or an ImageResult.
int image_EncodePCX(const ImageRec* image, const PcxWriteOptions& options, std::vector<uint8_t>* out);

// The same decoders over bytes in memory (the readers above and the fuzz targets use them).
// On success the record's pixels are new; on failure the record holds no pixels.
int image_DecodeTGA(ImageRec* image, const uint8_t* data, size_t size);
int image_DecodePCX(ImageRec* image, const uint8_t* data, size_t size);
int image_DecodePCX8(ImageRec8* image, const uint8_t* data, size_t size);

// A decoded image file with its mip chain: `levels` levels of 0xAARRGGBB pixels, level i of
// max(width >> i, 1) x max(height >> i, 1), one after another in `pixels` (main heap).
struct DecodedImage {
    int width = 0;
    int height = 0;
    int levels = 0;
    uint32_t* pixels = nullptr;
};

// Pixels of level `level` within a decoded image, and the number of pixels of all levels.
uint32_t* image_LevelPixels(const DecodedImage& image, int level);
size_t image_ChainPixels(int width, int height, int levels);
void image_FreeDecoded(DecodedImage* image);

// Decodes a DDS file (DXT1, DXT3, DXT5 or uncompressed RGB/RGBA), at most `maxLevels` levels of
// its chain (0 = all it has). 0 or an ImageResult.
int image_DecodeDDS(DecodedImage* out, const uint8_t* data, size_t size, int maxLevels);

// Decodes a whole image file by its contents: DDS, PNG, JPEG, else TGA (rows placed by the
// file's origin bit). Only DDS files bring more than one level. 0 or an ImageResult.
int image_DecodeFile(DecodedImage* out, const uint8_t* data, size_t size, int maxLevels);
