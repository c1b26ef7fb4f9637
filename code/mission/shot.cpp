// TGA as written here: an 18-byte header (0 identifier length 0, 1 no colour map, 2 type 10,
// 3-7 no map, 8-11 origin 0, 12-13 width, 14-15 height, 16 24 bits, 17 descriptor 0: rows from the
// bottom), then packets over the pixels in file order: a byte h with bit 7 set repeats the next
// blue, green, red triple (h & 0x7F) + 1 times, else (h + 1) literal triples follow.
#include "mission/shot.h"

#include <cstdio>
#include <string>

#include "engine/file.h"
#include "engine/mem.h"
#include "engine/util.h"
#include "gfx/canvas.h"
#include "gfx/ghw.h"
#include "gfx/imagefile.h"
#include "mission/mission_controls.h"
#include "platform/bytes.h"
#include "platform/diskfile.h"

ShotState shot_State;

namespace {

constexpr int32_t kShotPacket = 128;

int shotExists(const char* name) { return shot_State.exists ? shot_State.exists(name) : file_Exists(name); }

// The back buffer's size and pixels (0x00RRGGBB, rows from the top) in a tagged buffer; null when
// there is no buffer.
uint32_t* shotGrab(const char* tag, int32_t* width, int32_t* height) {
    *width = draw2d_State.screen.width;
    *height = draw2d_State.screen.height;
    if (*width < 1 || *height < 1) return nullptr;
    const size_t n = size_t(*width) * size_t(*height);
    auto* pixels = static_cast<uint32_t*>(mem_AllocNamed(n * 4, 0, 0, tag));
    if (!pixels) return nullptr;
    if (ghw_GetSnapshot(nullptr, pixels, int32_t(n), 1) != 0) {
        mem_Free(pixels);
        return nullptr;
    }
    return pixels;
}

bool shotWriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return plat_FileWriteWhole(path.c_str(), bytes.data(), bytes.size(), 0644);
}

void shotPutPixel(std::vector<uint8_t>* out, uint32_t p) {
    out->push_back(uint8_t(p));
    out->push_back(uint8_t(p >> 8));
    out->push_back(uint8_t(p >> 16));
}

void shotCapture(const char* name) {
    int32_t w = 0, h = 0;
    uint32_t* pixels = shotGrab("Snap Buffer for TGA ss", &w, &h);
    if (!pixels) return;
    shot_WriteTga(name, pixels, w, h);
    mem_Free(pixels);
}

}  // namespace

void shot_Reset() { shot_State = ShotState{}; }

bool shot_FirstFreeName(const char* extension, char* out, size_t capacity) {
    for (int32_t i = 0; i <= kShotLastNumber; ++i) {
        std::snprintf(out, capacity, "SS%05d.%s", int(i), extension);
        if (!shotExists(out)) return true;
    }
    if (capacity) out[0] = '\0';
    return false;
}

std::vector<uint8_t> shot_EncodeTga(const uint32_t* pixels, int32_t width, int32_t height) {
    std::vector<uint8_t> out(18, 0);
    if (!pixels || width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) return {};
    out[2] = 10;
    put_u16le(out.data() + 12, uint16_t(width));
    put_u16le(out.data() + 14, uint16_t(height));
    out[16] = 24;
    // File order: the bottom row first; a packet may span a row end.
    const size_t n = size_t(width) * size_t(height);
    auto at = [&](size_t i) {
        const size_t row = size_t(height) - 1 - i / size_t(width);
        return pixels[row * size_t(width) + i % size_t(width)] & 0xFFFFFF;
    };
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        while (run < kShotPacket && i + run < n && at(i + run) == at(i)) ++run;
        if (run > 1) {
            out.push_back(uint8_t(0x80 | (run - 1)));
            shotPutPixel(&out, at(i));
            i += run;
            continue;
        }
        // Literal pixels up to the next pair of equal ones.
        size_t count = 1;
        while (count < kShotPacket && i + count < n && !(i + count + 1 < n && at(i + count) == at(i + count + 1)))
            ++count;
        out.push_back(uint8_t(count - 1));
        for (size_t k = 0; k < count; ++k) shotPutPixel(&out, at(i + k));
        i += count;
    }
    return out;
}

bool shot_WriteTga(const char* fileName, const uint32_t* pixels, int32_t width, int32_t height) {
    if (!fileName || !fileName[0]) return false;
    char name[260];
    str_Copy(name, sizeof name, fileName);
    util_SetExtension(name, sizeof name, "tga");
    const std::vector<uint8_t> bytes = shot_EncodeTga(pixels, width, height);
    return !bytes.empty() && shotWriteFile(name, bytes);
}

bool shot_WritePcx(const char* fileName) {
    if (!fileName || !fileName[0]) return false;
    char name[260];
    str_Copy(name, sizeof name, fileName);
    util_SetExtension(name, sizeof name, "pcx");
    int32_t w = 0, h = 0;
    uint32_t* pixels = shotGrab("Snap Buffer for PCX ss", &w, &h);
    if (!pixels) return false;
    ImageRec image{};
    image.pixels = pixels;
    image.width = int16_t(w < 0x7FFF ? w : 0x7FFF);
    image.height = int16_t(h < 0x7FFF ? h : 0x7FFF);
    image.pixelCount = w * h;
    PcxWriteOptions options;
    options.greyPalette = true;
    const bool ok = image_WritePCX(&image, name, options) == IMAGE_OK;
    mem_Free(pixels);
    return ok;
}

void shot_TakeScreenshot() {
    char name[128];
    ShotState& s = shot_State;
    if (!s.capture) {
        if (shot_FirstFreeName("pcx", name, sizeof name)) shot_WritePcx(name);
        return;
    }
    if (s.prefix[0]) {
        if (s.counter > kShotLastNumber) return;
        std::snprintf(name, sizeof name, "%sSS%05d.tga", s.prefix, int(s.counter));
        shotCapture(name);
        ++s.counter;
        return;
    }
    if (shot_FirstFreeName("tga", name, sizeof name)) shotCapture(name);
}
