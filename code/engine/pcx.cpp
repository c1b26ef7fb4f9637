// 8-bit PCX and BMP loader.
//
// PCX, little-endian: a 128-byte header (byte 0 0x0A, 1 version 5, 2 encoding 1, 3 bits per pixel
// 8; 16-bit ymin at 6 and ymax at 10; 16-bit bytes per scan line at 66), then run-length data up
// to the last 768 bytes of the file, which are the palette (red, green, blue per index). A data
// byte below 192 is one index; a byte c of 192 or more repeats the next byte c - 192 times, at
// least once; runs may cross scan lines.
//
// BMP, little-endian: "BM" and a 14-byte file header, then a 40-byte information header at 14
// (32-bit width at 18, height at 22, 16-bit bit count at 28, 32-bit colours used at 46), the colour
// table at 54 (blue, green, red, reserved per entry), then the rows bottom-up, taken as packed.
//
// Every size and offset is checked against the file: a short or inconsistent file fails.
#include "engine/pcx.h"

#include <algorithm>
#include <cstring>

#include "engine/bytes.h"
#include "engine/mem.h"
#include "engine/sys.h"
#include "engine/util_local.h"
#include "platform/msgbox.h"

PcxState pcx_State;

void pcx_Reset() { pcx_State = PcxState{}; }

namespace {
constexpr size_t kPcxHeader = 128;
constexpr size_t kPaletteBytes = 768;
constexpr size_t kBmpInfoAt = 14;
constexpr size_t kBmpTableAt = 54;
constexpr size_t kNameBytes = 32;

// The result block; when it cannot be had the player is told, as the water code then falls back
// to a plain texture.
uint8_t* allocPixels() {
    auto* pixels = static_cast<uint8_t*>(mem_AllocNamed(static_cast<size_t>(pcx_State.info.size), 0, 0, "PCX Image"));
    if (!pixels) plat_MessageBox(sys_State.window, "Pcx loadimage", "No Mem", PLAT_MB_OK);
    return pixels;
}

// Pixel data size, or 0 when the image is empty or too large for the block sizes we use.
int32_t pixelBytes(uint64_t width, uint64_t height, uint64_t bits) {
    const uint64_t size = width * height * bits / 8;
    return size <= INT32_MAX ? static_cast<int32_t>(size) : 0;
}

// Bytes from the BMP's colours-used count: the table may be longer than the 256 we keep.
uint64_t bmpTableBytes(const uint8_t* file) {
    const uint32_t used = get_u32le(file + 46);
    return 4ull * (used ? used : 256);
}

// Expands the run-length data into exactly out.size bytes; false when the data end first.
bool decodeRuns(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
    size_t i = 0, o = 0;
    while (o < outSize) {
        if (i >= inSize) return false;
        uint8_t c = in[i++];
        size_t count = 1;
        if (c >= 192) {
            if (i >= inSize) return false;
            count = std::max<size_t>(1, c - 192u);
            c = in[i++];
        }
        count = std::min(count, outSize - o);
        std::memset(out + o, c, count);
        o += count;
    }
    return true;
}

// With a detailed memory manager the result block is named "<<< " and the path (cut to fit the
// 32-byte name block "PCX NAME"). The name block stays for the rest of the run, since the caller
// frees the result block without knowing of it.
void nameAfterFile(uint8_t* pixels, const char* path) {
    if (mem_State.detailLevel <= 1) return;
    auto* name = static_cast<char*>(mem_AllocNamed(kNameBytes, 0, 0, "PCX NAME"));
    if (!name) return;
    str_Format(name, kNameBytes, "<<< %s", path);
    mem_SetName(pixels, name);
}

uint8_t* loadPcx(const uint8_t* file, size_t fileSize) {
    if (!pcx_ReadHeader(file, fileSize) || pcx_State.info.size == 0) return nullptr;
    const size_t dataSize = fileSize - kPcxHeader - kPaletteBytes;
    // Every two data bytes give at most 63 indices: a larger image cannot come from this file.
    if (static_cast<uint64_t>(pcx_State.info.size) > (dataSize / 2 + 1) * 63) return nullptr;
    uint8_t* pixels = allocPixels();
    if (!pixels) return nullptr;
    if (!decodeRuns(file + kPcxHeader, dataSize, pixels, static_cast<size_t>(pcx_State.info.size))) {
        mem_Free(pixels);
        return nullptr;
    }
    pcx_ReadPalette(file, fileSize);
    return pixels;
}

uint8_t* loadBmp(const uint8_t* file, size_t fileSize) {
    if (!bmp_ReadHeader(file, fileSize) || pcx_State.info.size == 0 || !bmp_ReadPalette(file, fileSize)) return nullptr;
    const uint64_t dataAt = kBmpTableAt + bmpTableBytes(file);
    if (dataAt + static_cast<uint64_t>(pcx_State.info.size) > fileSize) return nullptr;
    uint8_t* pixels = allocPixels();
    if (!pixels) return nullptr;
    std::memcpy(pixels, file + dataAt, static_cast<size_t>(pcx_State.info.size));
    const PcxImageInfo& info = pcx_State.info;
    pcx_FlipRows(pixels, static_cast<uint32_t>(info.width * static_cast<uint64_t>(info.outputBits) / 8), info.height);
    return pixels;
}
}  // namespace

int pcx_Identify(const uint8_t* file, size_t fileSize) {
    static const uint8_t kPcxMark[4] = {0x0A, 0x05, 0x01, 0x08};
    if (fileSize >= 4 && std::memcmp(file, kPcxMark, 4) == 0) return 0;
    if (fileSize >= 2 && file[0] == 'B' && file[1] == 'M') return 1;
    return -1;
}

int pcx_ReadHeader(const uint8_t* file, size_t fileSize) {
    if (fileSize < kPcxHeader + kPaletteBytes) return 0;  // no room for the header and the palette
    const int32_t height = static_cast<int32_t>(get_u16le(file + 10)) - get_u16le(file + 6) + 1;
    pcx_State.info.width = get_u16le(file + 66);
    pcx_State.info.height = height > 0 ? static_cast<uint32_t>(height) : 0;
    pcx_State.info.bits = 8;
    pcx_State.info.size = pixelBytes(pcx_State.info.width, pcx_State.info.height, 8);
    return 1;
}

int pcx_ReadPalette(const uint8_t* file, size_t fileSize) {
    if (fileSize < kPaletteBytes) return 0;
    std::memcpy(pcx_State.info.palette, file + fileSize - kPaletteBytes, kPaletteBytes);
    return 1;
}

int bmp_ReadHeader(const uint8_t* file, size_t fileSize) {
    if (fileSize < kBmpTableAt) return 0;
    const uint8_t* info = file + kBmpInfoAt;
    pcx_State.info.width = get_u32le(info + 4);
    pcx_State.info.height = get_u32le(info + 8);
    pcx_State.info.bits = get_u16le(info + 14);
    if (pcx_State.info.bits < 8) pcx_State.info.outputBits = pcx_State.info.bits;
    pcx_State.info.size =
        pixelBytes(pcx_State.info.width, pcx_State.info.height, static_cast<uint64_t>(pcx_State.info.outputBits));
    pcx_State.info.colourEntries = static_cast<int32_t>(std::min<uint64_t>(256, bmpTableBytes(file) / 4));
    return 1;
}

int bmp_ReadPalette(const uint8_t* file, size_t fileSize) {
    const size_t entries = static_cast<size_t>(pcx_State.info.colourEntries);
    if (fileSize < kBmpTableAt + 4 * entries) return 0;
    const uint8_t* table = file + kBmpTableAt;
    for (size_t i = 0; i < entries; ++i) {
        pcx_State.info.palette[i][0] = table[4 * i + 2];
        pcx_State.info.palette[i][1] = table[4 * i + 1];
        pcx_State.info.palette[i][2] = table[4 * i];
    }
    return 1;
}

void pcx_FlipRows(uint8_t* pixels, uint32_t rowBytes, uint32_t rows) {
    if (!pixels || rows < 2) return;
    for (uint32_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels + static_cast<size_t>(top) * rowBytes,
                         pixels + (static_cast<size_t>(top) + 1) * rowBytes,
                         pixels + static_cast<size_t>(bottom) * rowBytes);
}

uint8_t* pcx_Load(const char* path) {
    pcx_State.info.outputBits = 8;
    uint8_t* file;
    int32_t fileSize;
    if (util_LoadWhole(path, 0, nullptr, &file, &fileSize) != 0) return nullptr;
    const size_t n = static_cast<size_t>(fileSize);
    uint8_t* pixels = nullptr;
    switch (pcx_Identify(file, n)) {
    case 0: pixels = loadPcx(file, n); break;
    case 1: pixels = loadBmp(file, n); break;
    default: break;
    }
    mem_Free(file);
    if (pixels) nameAfterFile(pixels, path);
    return pixels;
}
