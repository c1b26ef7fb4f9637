// Image file readers and the 24-bit PCX writer.
//
// TGA: an 18-byte header, little-endian: 0 identifier length, 1 colour-map type, 2 image type,
//   3-4 first map entry, 5-6 map length, 7 map entry bits, 8-11 origin, 12-13 width, 14-15 height,
//   16 bits per pixel, 17 descriptor (bit 5: rows from the top). Then the identifier, the colour
//   map (when the colour-map type is 1) and the pixel data, rows from the bottom unless bit 5 says
//   otherwise. Types: 1 colour-mapped, 2 true colour, 3 grey, 9/10/11 their run-length forms,
//   whose packets start with a byte h: n = (h & 0x7F) + 1 pixels, one value repeated when bit 7
//   is set, else n literal values. Pixel bytes are blue, green, red (, alpha).
//
// PCX: a 128-byte header: 0 manufacturer 10, 1 version 5, 2 encoding 1 (run-length), 3 bits per
//   pixel, 4-11 xmin, ymin, xmax, ymax (16-bit), 12-15 resolution, 16-63 16-colour palette,
//   64 reserved, 65 planes, 66-67 bytes per line, 68-69 palette information, 70-127 zero.
//   Each scan line holds planes x bytes-per-line bytes, plane by plane (red, green, blue); a byte
//   with both top bits set (0xC0) is a run of (byte & 0x3F) copies of the next byte, any other
//   byte is itself. A 1-plane file ends with a marker byte and a 768-byte palette (r, g, b).
//
// DDS: "DDS " then a 124-byte header: 4 size, 8 flags (0x20000 mip count valid), 12 height,
//   16 width, 20 pitch, 24 depth, 28 mip count, 76 pixel format {76 size, 80 flags (0x1 alpha
//   bits, 0x4 four-character code, 0x40 RGB, 0x20000 luminance), 84 code, 88 bits per pixel,
//   92/96/100/104 red, green, blue, alpha masks}, 108 caps, 112 caps2 (0x200000 volume). Level
//   data follow from byte 128, largest first. DXT blocks are 4x4 pixels: DXT1 8 bytes (two
//   R5G6B5 colours and 2-bit indices), DXT3 8 bytes of 4-bit alpha then a colour block, DXT5
//   two alpha end points, 3-bit alpha indices, then a colour block.
#include "gfx/imagefile.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/util.h"
#include "platform/diskfile.h"
#include "platform/image_codec.h"

// ---------------------------------------------------------------------------------------------
// Records

void image_Clear(ImageRec* image) { std::memset(image, 0, sizeof *image); }
void image_ClearEx(ImageRec8* image) { std::memset(image, 0, sizeof *image); }

void image_Free(ImageRec* image) {
    if (image->pixels) mem_Free(image->pixels);
    image_Clear(image);
}

void image_FreeEx(ImageRec8* image) {
    if (image->pixels) mem_Free(image->pixels);
    image_ClearEx(image);
}

// Frees the pixels and clears the size fields; the name and power-of-two fields stay until the
// reader's finish step replaces them.
template <class Rec>
static void dropPixels(Rec* image) {
    if (image->pixels) mem_Free(image->pixels);
    image->pixels = nullptr;
    image->width = image->height = 0;
    image->pixelCount = 0;
}

static bool sizeAllowed(int64_t w, int64_t h) {
    return w >= 1 && h >= 1 && w <= IMAGE_MAX_SIDE && h <= IMAGE_MAX_SIDE && w * h <= IMAGE_MAX_PIXELS;
}

static void* allocZeroed(size_t bytes, const char* name) {
    void* p = mem_AllocNamed(bytes, 0, 0, name);
    if (p) std::memset(p, 0, bytes);
    return p;
}

// The file name after the last folder separator.
// TGA and 24-bit PCX names: the base name cut at the first '.' and at 8 characters.
static void storeStem(char name[16], const char* path) {
    const char* base = util_BaseName(path);
    size_t n = 0;
    while (n < 8 && base[n] && base[n] != '.') ++n;
    std::memcpy(name, base, n);
    std::memset(name + n, 0, 16 - n);
}

// Powers of two from 2 to 2^14 set the log2 fields; any other side clears its field, so that a
// record reused for a second picture never keeps a mask of the first.
template <class Rec>
static void finishPow2(Rec* image) {
    auto log2Of = [](int side) -> int16_t {
        for (int n = 1; n <= 14; ++n)
            if (side == (1 << n)) return static_cast<int16_t>(n);
        return 0;
    };
    image->log2Width = log2Of(image->width);
    image->log2Height = log2Of(image->height);
    image->xMask = (1 << image->log2Width) - 1;
    image->yMask = (1 << image->log2Height) - 1;
    if (image->width == (1 << image->log2Width) && image->height == (1 << image->log2Height))
        image->flags |= IMAGE_FLAG_POW2;
}

// Reads a whole file through the file layer into a main-heap buffer.
static int loadWhole(const char* path, std::vector<uint8_t>* out) {
    if (!file_Exists(path)) return IMAGE_NOT_FOUND;
    int32_t size = file_FileSizeEx(path);
    if (size < 0) return IMAGE_NOT_FOUND;
    out->resize(static_cast<size_t>(size) + 1);  // +1: a zero-byte file still gets a buffer
    int32_t got = file_RawLoaderEx(path, out->data());
    if (got != size) return IMAGE_NOT_FOUND;
    out->resize(static_cast<size_t>(size));
    return IMAGE_OK;
}

static inline uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// ---------------------------------------------------------------------------------------------
// TGA

namespace {
struct TgaHeader {
    int idLength, mapType, type, mapLength, mapBits, width, height, bits;
    bool topDown;
};

TgaHeader tgaHeader(const uint8_t* d) {
    TgaHeader h;
    h.idLength = d[0];
    h.mapType = d[1];
    h.type = d[2];
    h.mapLength = get_u16le(d + 5);
    h.mapBits = d[7];
    h.width = get_u16le(d + 12);
    h.height = get_u16le(d + 14);
    h.bits = d[16];
    h.topDown = (d[17] & 0x20) != 0;
    return h;
}

// Reads one pixel of 3 or 4 bytes (blue, green, red, alpha).
inline uint32_t tgaPixel(const uint8_t* p, int bytes) { return argb(bytes == 4 ? p[3] : 255, p[2], p[1], p[0]); }

// Run-length true colour; false when the data end before the picture is complete.
bool tgaRunLength(uint32_t* out, size_t count, const uint8_t* p, const uint8_t* end, int bytes) {
    size_t i = 0;
    while (i < count) {
        if (p >= end) return false;
        uint8_t h = *p++;
        size_t n = (h & 0x7Fu) + 1;
        if (n > count - i) n = count - i;
        if (h & 0x80) {
            if (end - p < bytes) return false;
            uint32_t v = tgaPixel(p, bytes);
            p += bytes;
            for (size_t k = 0; k < n; ++k) out[i++] = v;
        } else {
            if (static_cast<size_t>(end - p) < n * bytes) return false;
            for (size_t k = 0; k < n; ++k, p += bytes) out[i++] = tgaPixel(p, bytes);
        }
    }
    return true;
}

// Fills `out` (zeroed, width x height) from the pixel data in file row order. Depths and types
// the format allows but the program does not use leave the picture zero.
int tgaPixels(const TgaHeader& h, uint32_t* out, const uint8_t* data, const uint8_t* map, const uint8_t* end) {
    size_t n = static_cast<size_t>(h.width) * h.height;
    size_t avail = static_cast<size_t>(end - data);
    int bytes = h.bits / 8;
    switch (h.type) {
    case 1:
        if (h.mapBits != 24 || h.bits != 8) return IMAGE_OK;
        if (avail < n) return IMAGE_BAD_FILE;
        for (size_t i = 0; i < n; ++i) {
            if (data[i] >= h.mapLength) return IMAGE_BAD_FILE;
            const uint8_t* e = map + data[i] * 3;
            out[i] = argb(255, e[2], e[1], e[0]);
        }
        return IMAGE_OK;
    case 2:
        if (h.bits != 24 && h.bits != 32) return IMAGE_OK;
        if (avail / bytes < n) return IMAGE_BAD_FILE;
        for (size_t i = 0; i < n; ++i) out[i] = tgaPixel(data + i * bytes, bytes);
        return IMAGE_OK;
    case 3:
        if (h.bits != 8) return IMAGE_OK;
        if (avail < n) return IMAGE_BAD_FILE;
        for (size_t i = 0; i < n; ++i) out[i] = argb(255, data[i], data[i], data[i]);
        return IMAGE_OK;
    case 10:
        if (h.bits != 24 && h.bits != 32) return IMAGE_OK;
        return tgaRunLength(out, n, data, end, bytes) ? IMAGE_OK : IMAGE_BAD_FILE;
    default:  // 9 and 11
        return IMAGE_OK;
    }
}

void flipRows(uint32_t* pixels, int width, int height) {
    std::vector<uint32_t> tmp(static_cast<size_t>(width));
    size_t row = static_cast<size_t>(width) * sizeof(uint32_t);
    for (int r = 0; r < height / 2; ++r) {
        uint32_t* a = pixels + static_cast<size_t>(r) * width;
        uint32_t* b = pixels + static_cast<size_t>(height - 1 - r) * width;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

// The fewest pixel-data bytes a picture of this header can be decoded from (run-length packets
// give at most 128 pixels each); 0 for the depths and types that leave the picture zero. Checked
// before the pixels are allocated, so a short file never costs a picture-sized block.
size_t tgaMinimumData(const TgaHeader& h) {
    const size_t n = static_cast<size_t>(h.width) * h.height;
    const size_t bytes = static_cast<size_t>(h.bits / 8);
    switch (h.type) {
    case 1: return h.mapBits == 24 && h.bits == 8 ? n : 0;
    case 2: return h.bits == 24 || h.bits == 32 ? n * bytes : 0;
    case 3: return h.bits == 8 ? n : 0;
    case 10: return h.bits == 24 || h.bits == 32 ? (n + 127) / 128 * (1 + bytes) : 0;
    default: return 0;
    }
}

// Decodes a TGA into new zero-initialised pixels. `honourOrigin` keeps top-down files as they
// are; without it rows are always reversed, as the program's own pictures expect.
int tgaDecode(const uint8_t* data, size_t size, bool honourOrigin, int* width, int* height, uint32_t** pixels) {
    if (size < 18) return IMAGE_BAD_FILE;
    TgaHeader h = tgaHeader(data);
    bool known = h.type == 1 || h.type == 2 || h.type == 3 || (h.type >= 9 && h.type <= 11);
    if (!known || h.mapType > 1 || (h.type == 1 && h.mapType != 1) || !sizeAllowed(h.width, h.height))
        return IMAGE_BAD_FILE;
    size_t mapBytes = h.mapType == 1 ? static_cast<size_t>(h.mapLength) * ((h.mapBits + 7) / 8) : 0;
    size_t start = 18 + static_cast<size_t>(h.idLength);
    if (start + mapBytes > size || size - start - mapBytes < tgaMinimumData(h)) return IMAGE_BAD_FILE;
    uint32_t* out = static_cast<uint32_t*>(allocZeroed(static_cast<size_t>(h.width) * h.height * 4, "TGA PIXELS"));
    if (!out) return IMAGE_NO_MEMORY;
    int r = tgaPixels(h, out, data + start + mapBytes, data + start, data + size);
    if (r != IMAGE_OK) {
        mem_Free(out);
        return r;
    }
    if (!(honourOrigin && h.topDown)) flipRows(out, h.width, h.height);
    *width = h.width;
    *height = h.height;
    *pixels = out;
    return IMAGE_OK;
}
}  // namespace

int image_DecodeTGA(ImageRec* image, const uint8_t* data, size_t size) {
    dropPixels(image);
    int w = 0, h = 0;
    uint32_t* px = nullptr;
    int r = tgaDecode(data, size, false, &w, &h, &px);
    if (r != IMAGE_OK) return r;
    image->pixels = px;
    image->width = static_cast<int16_t>(w);
    image->height = static_cast<int16_t>(h);
    image->pixelCount = w * h;
    image->flags = 0;
    return IMAGE_OK;
}

int image_ReadTGA(ImageRec* image, const char* path) {
    std::vector<uint8_t> file;
    int r = loadWhole(path, &file);
    if (r != IMAGE_OK) {
        dropPixels(image);
        return r;
    }
    storeStem(image->name, path);
    return image_DecodeTGA(image, file.data(), file.size());
}

// ---------------------------------------------------------------------------------------------
// PCX

namespace {
constexpr size_t PCX_HEADER = 128;
constexpr size_t PCX_PALETTE = 768;

struct PcxHeader {
    int bits, width, height, planes, bytesPerLine;
};

// Reads and checks the header: 3 for a depth other than 8 bits, 4 for an impossible size.
int pcxHeader(const uint8_t* data, size_t size, PcxHeader* h) {
    if (size < PCX_HEADER) return IMAGE_BAD_FILE;
    h->bits = data[3];
    if (h->bits != 8) return IMAGE_NOT_8BIT;
    h->width = get_u16le(data + 8) - get_u16le(data + 4) + 1;
    h->height = get_u16le(data + 10) - get_u16le(data + 6) + 1;
    h->planes = data[65];
    h->bytesPerLine = get_u16le(data + 66);
    if (!sizeAllowed(h->width, h->height) || h->bytesPerLine < h->width) return IMAGE_BAD_FILE;
    return IMAGE_OK;
}

// Whether `encoded` bytes could possibly hold `decoded` bytes (a run pair gives at most 63),
// checked before a hostile header makes us allocate a large picture.
bool pcxCanHold(size_t encoded, size_t decoded) { return decoded <= encoded / 2 * 63 + encoded % 2; }

// Decodes one scan line of n bytes; false when the data end first. A run that would cross the
// end of the line is cut there.
bool pcxLine(const uint8_t*& p, const uint8_t* end, uint8_t* line, size_t n) {
    size_t i = 0;
    while (i < n) {
        if (p >= end) return false;
        uint8_t b = *p++;
        if ((b & 0xC0) != 0xC0) {
            line[i++] = b;
            continue;
        }
        if (p >= end) return false;
        uint8_t v = *p++;
        size_t count = b & 0x3Fu;
        if (count > n - i) count = n - i;
        std::memset(line + i, v, count);
        i += count;
    }
    return true;
}

// Decodes the 1-plane index data into `indices` (width x height); the palette is not read here.
int pcxIndices(const PcxHeader& h, const uint8_t* data, size_t size, uint8_t* indices) {
    const uint8_t* p = data + PCX_HEADER;
    const uint8_t* end = data + size - PCX_PALETTE;
    std::vector<uint8_t> line(static_cast<size_t>(h.bytesPerLine));
    for (int y = 0; y < h.height; ++y) {
        if (!pcxLine(p, end, line.data(), line.size())) return IMAGE_BAD_FILE;
        std::memcpy(indices + static_cast<size_t>(y) * h.width, line.data(), static_cast<size_t>(h.width));
    }
    return IMAGE_OK;
}

// Checks that a 1-plane file has its palette and enough data for the picture.
bool pcxPalettedFits(const PcxHeader& h, size_t size) {
    if (h.planes != 1 || size < PCX_HEADER + PCX_PALETTE) return false;
    return pcxCanHold(size - PCX_HEADER - PCX_PALETTE, static_cast<size_t>(h.bytesPerLine) * h.height);
}

int pcxDecodeRgb(const PcxHeader& h, const uint8_t* data, size_t size, uint32_t* out) {
    const uint8_t* p = data + PCX_HEADER;
    const uint8_t* end = data + size;
    size_t bpl = static_cast<size_t>(h.bytesPerLine);
    std::vector<uint8_t> line(3 * bpl);
    for (int y = 0; y < h.height; ++y) {
        if (!pcxLine(p, end, line.data(), line.size())) return IMAGE_BAD_FILE;
        uint32_t* row = out + static_cast<size_t>(y) * h.width;
        for (int x = 0; x < h.width; ++x) row[x] = argb(255, line[x], line[bpl + x], line[2 * bpl + x]);
    }
    return IMAGE_OK;
}

int pcxDecodePaletted(const PcxHeader& h, const uint8_t* data, size_t size, uint32_t* out) {
    const uint8_t* pal = data + size - PCX_PALETTE;
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = argb(255, pal[i * 3], pal[i * 3 + 1], pal[i * 3 + 2]);
    size_t n = static_cast<size_t>(h.width) * h.height;
    std::vector<uint8_t> indices(n);
    int r = pcxIndices(h, data, size, indices.data());
    if (r != IMAGE_OK) return r;
    for (size_t i = 0; i < n; ++i) out[i] = colours[indices[i]];
    return IMAGE_OK;
}
}  // namespace

int image_DecodePCX(ImageRec* image, const uint8_t* data, size_t size) {
    dropPixels(image);
    PcxHeader h;
    int r = pcxHeader(data, size, &h);
    if (r != IMAGE_OK) return r;
    bool rgb = h.planes == 3;
    bool fits = rgb ? size >= PCX_HEADER && pcxCanHold(size - PCX_HEADER, 3u * h.bytesPerLine * h.height)
                    : pcxPalettedFits(h, size);
    if (!fits) return IMAGE_BAD_FILE;
    size_t n = static_cast<size_t>(h.width) * h.height;
    uint32_t* out = static_cast<uint32_t*>(allocZeroed(n * 4, "PCX PIXELS"));
    if (!out) return IMAGE_NO_MEMORY;
    r = rgb ? pcxDecodeRgb(h, data, size, out) : pcxDecodePaletted(h, data, size, out);
    if (r != IMAGE_OK) {
        mem_Free(out);
        return r;
    }
    image->pixels = out;
    image->width = static_cast<int16_t>(h.width);
    image->height = static_cast<int16_t>(h.height);
    image->pixelCount = static_cast<int32_t>(n);
    image->flags = 0;
    finishPow2(image);
    return IMAGE_OK;
}

int image_DecodePCX8(ImageRec8* image, const uint8_t* data, size_t size) {
    dropPixels(image);
    image->palette = nullptr;
    PcxHeader h;
    int r = pcxHeader(data, size, &h);
    if (r != IMAGE_OK) return r;
    if (!pcxPalettedFits(h, size)) return IMAGE_BAD_FILE;
    size_t n = static_cast<size_t>(h.width) * h.height;
    uint8_t* block = static_cast<uint8_t*>(allocZeroed(n + 1024, "PCX8 PIXELS"));
    if (!block) return IMAGE_NO_MEMORY;
    r = pcxIndices(h, data, size, block);
    if (r != IMAGE_OK) {
        mem_Free(block);
        return r;
    }
    uint8_t* palette = block + n;
    const uint8_t* pal = data + size - PCX_PALETTE;
    for (int i = 0; i < 256; ++i) {
        palette[i * 4 + 0] = pal[i * 3 + 2];
        palette[i * 4 + 1] = pal[i * 3 + 1];
        palette[i * 4 + 2] = pal[i * 3 + 0];
        palette[i * 4 + 3] = 0;
    }
    image->pixels = block;
    image->palette = palette;
    image->width = static_cast<int16_t>(h.width);
    image->height = static_cast<int16_t>(h.height);
    image->pixelCount = static_cast<int32_t>(n);
    image->flags = std::memchr(block, 0, n) ? IMAGE_FLAG_INDEX0_USED : 0;
    finishPow2(image);
    return IMAGE_OK;
}

int image_ReadPCX(ImageRec* image, const char* path) {
    std::vector<uint8_t> file;
    int r = loadWhole(path, &file);
    if (r != IMAGE_OK) {
        dropPixels(image);
        return r;
    }
    r = image_DecodePCX(image, file.data(), file.size());
    if (r == IMAGE_OK) storeStem(image->name, path);
    return r;
}

int image_ReadPCX8(ImageRec8* image, const char* path) {
    std::vector<uint8_t> file;
    int r = loadWhole(path, &file);
    if (r != IMAGE_OK) {
        dropPixels(image);
        image->palette = nullptr;
        return r;
    }
    r = image_DecodePCX8(image, file.data(), file.size());
    if (r == IMAGE_OK) {
        std::memset(image->name, 0, sizeof image->name);
        str_Copy(image->name, sizeof image->name, util_BaseName(path));
    }
    return r;
}

// Encodes one scan line: runs of up to 63 equal bytes as (0xC0 + count, byte); a lone byte below
// 0xC0 as itself. Returns the encoded length (at most twice the line).
static size_t pcxEncodeLine(const uint8_t* line, size_t n, uint8_t* out) {
    size_t o = 0;
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        while (run < 63 && i + run < n && line[i + run] == line[i]) ++run;
        if (run == 1 && line[i] < 0xC0) {
            out[o++] = line[i];
        } else {
            out[o++] = static_cast<uint8_t>(0xC0 + run);
            out[o++] = line[i];
        }
        i += run;
    }
    return o;
}

static void pcxWriteHeader(uint8_t* hdr, int width, int height, int bytesPerLine, const PcxWriteOptions& options) {
    std::memset(hdr, 0, PCX_HEADER);
    hdr[0] = 10;
    hdr[1] = 5;
    hdr[2] = 1;
    hdr[3] = 8;
    put_u16le(hdr + 8, static_cast<uint16_t>(width - 1));
    put_u16le(hdr + 10, static_cast<uint16_t>(height - 1));
    put_u16le(hdr + 12, 75);
    put_u16le(hdr + 14, 75);
    if (options.greyPalette)
        for (int i = 0; i < 16; ++i) std::memset(hdr + 16 + 3 * i, 15 - i, 3);
    hdr[65] = 3;
    put_u16le(hdr + 66, static_cast<uint16_t>(bytesPerLine));
    put_u16le(hdr + 68, 1);
}

// The one PCX encoder: the header, then each row's red, green and blue planes (each padded with a
// zero to an even length) encoded together, handed to `put` piece by piece. 0 or an
// ImageResult; IMAGE_NOT_FOUND when `put` refuses a piece.
template <class Put>
static int pcxEncode(const ImageRec* image, const PcxWriteOptions& options, Put put) {
    if (!image || !image->pixels || image->width < 1 || image->height < 1) return IMAGE_NO_MEMORY;
    const int width = image->width;
    const size_t bpl = static_cast<size_t>((width + 1) & ~1);
    uint8_t* line = static_cast<uint8_t*>(allocZeroed(3 * bpl * 3, "PCX LINE"));
    if (!line) return IMAGE_NOT_8BIT;
    uint8_t* packed = line + 3 * bpl;
    uint8_t hdr[PCX_HEADER];
    pcxWriteHeader(hdr, width, image->height, static_cast<int>(bpl), options);
    bool ok = put(hdr, sizeof hdr);
    for (int y = 0; ok && y < image->height; ++y) {
        const uint32_t* row = image->pixels + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            line[x] = static_cast<uint8_t>(row[x] >> 16);
            line[bpl + x] = static_cast<uint8_t>(row[x] >> 8);
            line[2 * bpl + x] = static_cast<uint8_t>(row[x]);
        }
        ok = put(packed, pcxEncodeLine(line, 3 * bpl, packed));
    }
    mem_Free(line);
    return ok ? IMAGE_OK : IMAGE_NOT_FOUND;
}

int image_EncodePCX(const ImageRec* image, const PcxWriteOptions& options, std::vector<uint8_t>* out) {
    if (!out) return IMAGE_NO_MEMORY;
    return pcxEncode(image, options, [out](const uint8_t* bytes, size_t n) {
        out->insert(out->end(), bytes, bytes + n);
        return true;
    });
}

int image_WritePCX(const ImageRec* image, const char* path, const PcxWriteOptions& options) {
    if (!path || !*path) return IMAGE_NOT_FOUND;
    if (!image || !image->pixels || image->width < 1 || image->height < 1) return IMAGE_NO_MEMORY;
    std::vector<uint8_t> bytes;
    const int r = image_EncodePCX(image, options, &bytes);
    if (r != IMAGE_OK) return r;
    // A short write or a failed sync (full disk) must not pass for a written picture.
    return plat_FileWriteWhole(path, bytes.data(), bytes.size(), 0644) ? IMAGE_OK : IMAGE_NOT_FOUND;
}

int image_CreateBlank(ImageRec8* image, int width, int height) {
    image_FreeEx(image);
    if (!sizeAllowed(width, height)) return IMAGE_NO_MEMORY;
    size_t n = static_cast<size_t>(width) * height;
    image->pixels = static_cast<uint8_t*>(allocZeroed(n * 4, "BLANK IMAGE"));
    if (!image->pixels) return IMAGE_NO_MEMORY;
    image->width = static_cast<int16_t>(width);
    image->height = static_cast<int16_t>(height);
    image->pixelCount = static_cast<int32_t>(n);
    return IMAGE_OK;
}

// ---------------------------------------------------------------------------------------------
// Raw files and DDS

int image_ReadRaw(ImageRec* image, const char* path) {
    dropPixels(image);
    int32_t size = file_Exists(path) ? file_FileSizeEx(path) : -1;
    if (size < 0) return IMAGE_NOT_FOUND;
    void* buf = mem_AllocNamed(static_cast<size_t>(size) + 1, 0, 0, "RAW IMAGE");
    if (!buf) return IMAGE_NO_MEMORY;
    if (file_RawLoaderEx(path, buf) != size) {
        mem_Free(buf);
        return IMAGE_NOT_FOUND;
    }
    image->pixels = static_cast<uint32_t*>(buf);
    image->pixelCount = size;
    return IMAGE_OK;
}

size_t image_ChainPixels(int width, int height, int levels) {
    size_t n = 0;
    for (int i = 0; i < levels; ++i)
        n += static_cast<size_t>(std::max(width >> i, 1)) * static_cast<size_t>(std::max(height >> i, 1));
    return n;
}

uint32_t* image_LevelPixels(const DecodedImage& image, int level) {
    return image.pixels + image_ChainPixels(image.width, image.height, level);
}

void image_FreeDecoded(DecodedImage* image) {
    if (image->pixels) mem_Free(image->pixels);
    *image = DecodedImage{};
}

namespace {
constexpr uint32_t DDS_MAGIC = 0x20534444;  // "DDS "
constexpr size_t DDS_HEADER = 128;
constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40, DDPF_LUMINANCE = 0x20000;
constexpr uint32_t DDSCAPS2_VOLUME = 0x200000;
constexpr uint32_t fourCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 8 | static_cast<uint32_t>(c) << 16 |
           static_cast<uint32_t>(d) << 24;
}

enum class DdsKind { Dxt1, Dxt3, Dxt5, Masks };

// One channel of an uncompressed pixel format, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    uint32_t get(uint32_t px, uint32_t none) const {
        if (!mask) return none;
        return ((px & mask) >> shift) * 255u / max;
    }
};

Channel maskChannel(uint32_t mask) {
    Channel c;
    if (!mask) return c;
    c.mask = mask;
    c.shift = std::countr_zero(mask);
    c.max = mask >> c.shift;
    return c;
}

struct DdsFormat {
    DdsKind kind;
    int blockBytes;  // DXT: bytes per 4x4 block; masks: bytes per pixel
    Channel r, g, b, a;
    bool luminance;
};

bool ddsFormat(const uint8_t* d, DdsFormat* f) {
    uint32_t flags = get_u32le(d + 80);
    if (flags & DDPF_FOURCC) {
        uint32_t code = get_u32le(d + 84);
        if (code == fourCC('D', 'X', 'T', '1')) *f = {DdsKind::Dxt1, 8, {}, {}, {}, {}, false};
        else if (code == fourCC('D', 'X', 'T', '3')) *f = {DdsKind::Dxt3, 16, {}, {}, {}, {}, false};
        else if (code == fourCC('D', 'X', 'T', '5')) *f = {DdsKind::Dxt5, 16, {}, {}, {}, {}, false};
        else return false;
        return true;
    }
    if (!(flags & (DDPF_RGB | DDPF_LUMINANCE))) return false;
    uint32_t bits = get_u32le(d + 88);
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    f->kind = DdsKind::Masks;
    f->blockBytes = static_cast<int>(bits / 8);
    f->luminance = (flags & DDPF_LUMINANCE) != 0;
    f->r = maskChannel(get_u32le(d + 92));
    f->g = maskChannel(get_u32le(d + 96));
    f->b = maskChannel(get_u32le(d + 100));
    f->a = maskChannel(flags & DDPF_ALPHAPIXELS ? get_u32le(d + 104) : 0);
    return f->r.mask != 0;
}

size_t ddsLevelBytes(const DdsFormat& f, int w, int h) {
    if (f.kind == DdsKind::Masks) return static_cast<size_t>(w) * h * f.blockBytes;
    return static_cast<size_t>((w + 3) / 4) * ((h + 3) / 4) * f.blockBytes;
}

inline uint32_t expand565(uint32_t c) {
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return argb(255, (r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}

// Blends two opaque colours channel by channel: (wa * a + wb * b) / (wa + wb).
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb) {
    uint32_t d = wa + wb, out = 0xFF000000;
    for (int s = 0; s < 24; s += 8) out |= (((a >> s & 0xFF) * wa + (b >> s & 0xFF) * wb) / d) << s;
    return out;
}

// Decodes a colour block into 16 pixels; `threeColour` allows the DXT1 punch-through mode.
inline void colourBlock(const uint8_t* p, bool dxt1, uint32_t out[16]) {
    uint32_t c0 = get_u16le(p), c1 = get_u16le(p + 2);
    uint32_t pal[4];
    pal[0] = expand565(c0);
    pal[1] = expand565(c1);
    if (c0 > c1 || !dxt1) {
        pal[2] = mix(pal[0], pal[1], 2, 1);
        pal[3] = mix(pal[0], pal[1], 1, 2);
    } else {
        pal[2] = mix(pal[0], pal[1], 1, 1);
        pal[3] = 0;
    }
    uint32_t bits = get_u32le(p + 4);
    for (int i = 0; i < 16; ++i, bits >>= 2) out[i] = pal[bits & 3];
}

inline void alphaBlockDxt3(const uint8_t* p, uint32_t px[16]) {
    for (int i = 0; i < 16; ++i) {
        uint32_t a = (p[i / 2] >> ((i & 1) * 4)) & 15;
        px[i] = (px[i] & 0x00FFFFFF) | ((a * 17) << 24);
    }
}

inline void alphaBlockDxt5(const uint8_t* p, uint32_t px[16]) {
    uint32_t a[8];
    a[0] = p[0];
    a[1] = p[1];
    if (a[0] > a[1]) {
        for (int i = 1; i < 7; ++i) a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
    } else {
        for (int i = 1; i < 5; ++i) a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(p[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i, bits >>= 3) px[i] = (px[i] & 0x00FFFFFF) | (a[bits & 7] << 24);
}

void decodeDxtLevel(const DdsFormat& f, const uint8_t* src, int w, int h, uint32_t* out) {
    uint32_t block[16];
    for (int by = 0; by < h; by += 4) {
        for (int bx = 0; bx < w; bx += 4, src += f.blockBytes) {
            if (f.kind == DdsKind::Dxt1) {
                colourBlock(src, true, block);
            } else {
                colourBlock(src + 8, false, block);
                if (f.kind == DdsKind::Dxt3) alphaBlockDxt3(src, block);
                else alphaBlockDxt5(src, block);
            }
            int cw = std::min(4, w - bx), ch = std::min(4, h - by);
            for (int y = 0; y < ch; ++y)
                std::memcpy(out + static_cast<size_t>(by + y) * w + bx, block + y * 4, cw * sizeof(uint32_t));
        }
    }
}

void decodeMaskLevel(const DdsFormat& f, const uint8_t* src, size_t n, uint32_t* out) {
    for (size_t i = 0; i < n; ++i, src += f.blockBytes) {
        uint32_t px = 0;
        for (int k = 0; k < f.blockBytes; ++k) px |= static_cast<uint32_t>(src[k]) << (8 * k);
        uint32_t r = f.r.get(px, 0);
        uint32_t g = f.luminance ? r : f.g.get(px, 0);
        uint32_t b = f.luminance ? r : f.b.get(px, 0);
        out[i] = argb(f.a.get(px, 255), r, g, b);
    }
}

int fullChain(int w, int h) { return std::bit_width(static_cast<unsigned>(std::max(w, h))); }
}  // namespace

int image_DecodeDDS(DecodedImage* out, const uint8_t* data, size_t size, int maxLevels) {
    *out = DecodedImage{};
    if (size < DDS_HEADER || get_u32le(data) != DDS_MAGIC || get_u32le(data + 4) != 124) return IMAGE_BAD_FILE;
    DdsFormat f;
    if (!ddsFormat(data, &f) || (get_u32le(data + 112) & DDSCAPS2_VOLUME)) return IMAGE_BAD_FILE;
    int64_t h = get_u32le(data + 12), w = get_u32le(data + 16);
    if (!sizeAllowed(w, h)) return IMAGE_BAD_FILE;
    int width = static_cast<int>(w), height = static_cast<int>(h);
    int levels = 1;
    if (get_u32le(data + 8) & DDSD_MIPMAPCOUNT) levels = static_cast<int>(std::min<uint32_t>(get_u32le(data + 28), 32));
    levels = std::clamp(levels, 1, fullChain(width, height));
    if (maxLevels > 0) levels = std::min(levels, maxLevels);
    // Every level must be present before anything is allocated.
    size_t need = DDS_HEADER;
    for (int i = 0; i < levels; ++i) need += ddsLevelBytes(f, std::max(width >> i, 1), std::max(height >> i, 1));
    if (need > size) return IMAGE_BAD_FILE;
    out->pixels =
        static_cast<uint32_t*>(mem_AllocNamed(image_ChainPixels(width, height, levels) * 4, 0, 0, "DDS PIXELS"));
    if (!out->pixels) return IMAGE_NO_MEMORY;
    out->width = width;
    out->height = height;
    out->levels = levels;
    const uint8_t* src = data + DDS_HEADER;
    for (int i = 0; i < levels; ++i) {
        int lw = std::max(width >> i, 1), lh = std::max(height >> i, 1);
        uint32_t* dst = image_LevelPixels(*out, i);
        if (f.kind == DdsKind::Masks) decodeMaskLevel(f, src, static_cast<size_t>(lw) * lh, dst);
        else decodeDxtLevel(f, src, lw, lh, dst);
        src += ddsLevelBytes(f, lw, lh);
    }
    return IMAGE_OK;
}

int image_ReadDDS(ImageRec* image, const char* path) {
    dropPixels(image);
    std::vector<uint8_t> file;
    int r = loadWhole(path, &file);
    if (r != IMAGE_OK) return r;
    DecodedImage dec;
    r = image_DecodeDDS(&dec, file.data(), file.size(), 1);
    if (r != IMAGE_OK) return r;
    image->pixels = dec.pixels;
    image->width = static_cast<int16_t>(dec.width);
    image->height = static_cast<int16_t>(dec.height);
    image->pixelCount = dec.width * dec.height;
    return IMAGE_OK;
}

// ---------------------------------------------------------------------------------------------
// Whole image files for textures

// Moves pixels decoded elsewhere into a one-level main-heap image.
static int singleLevel(DecodedImage* out, int w, int h, const uint32_t* pixels) {
    size_t n = static_cast<size_t>(w) * h;
    out->pixels = static_cast<uint32_t*>(mem_AllocNamed(n * 4, 0, 0, "IMAGE PIXELS"));
    if (!out->pixels) return IMAGE_NO_MEMORY;
    std::memcpy(out->pixels, pixels, n * 4);
    out->width = w;
    out->height = h;
    out->levels = 1;
    return IMAGE_OK;
}

int image_DecodeFile(DecodedImage* out, const uint8_t* data, size_t size, int maxLevels) {
    *out = DecodedImage{};
    if (size >= 4 && get_u32le(data) == DDS_MAGIC) return image_DecodeDDS(out, data, size, maxLevels);
    int w = 0, h = 0;
    bool png = plat_IsPng(data, size);
    if (png || plat_IsJpeg(data, size)) {
        std::vector<uint32_t> px;
        bool ok = png ? plat_DecodePng(data, size, IMAGE_MAX_SIDE, IMAGE_MAX_PIXELS, &w, &h, &px)
                      : plat_DecodeJpeg(data, size, IMAGE_MAX_SIDE, IMAGE_MAX_PIXELS, &w, &h, &px);
        return ok ? singleLevel(out, w, h, px.data()) : IMAGE_BAD_FILE;
    }
    uint32_t* px = nullptr;
    int r = tgaDecode(data, size, true, &w, &h, &px);
    if (r != IMAGE_OK) return r;
    *out = DecodedImage{w, h, 1, px};
    return IMAGE_OK;
}
