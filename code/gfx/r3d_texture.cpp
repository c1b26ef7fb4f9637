// Texture loading by name and the render core's system textures.
//
// Every 3D texture is loaded through these loaders. Each builds a cache key from the file name
// and a variant mark, returns the texture already registered under it, or reads the file (a
// ".dds" beside it when there is one, else the TGA, ".MDT" or PCX image), converts the pixels as
// the variant asks and registers the new texture under the key. The graphics layer's texture list
// is the cache; nothing here is ever freed.
//
// Cache keys ('1' + mip setting as the mark m):
//   plain, bright and alpha loaders  "name:m"        alpha-only  "name:CA:m"
//   colour with a PCX alpha file     "colour/alpha:m"
//   normal map from heights          "name:B:m"      from the alpha channel  "name:BA:m"
// A key that does not fit the texture name field is refused, never cut into another key.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/mem.h"
#include "gfx/ghw_local.h"
#include "gfx/imagefile.h"
#include "gfx/material.h"
#include "gfx/r3d.h"
#include "gfx/texture.h"

namespace {

constexpr size_t kKeyRoom = sizeof(GTexture::name);  // bytes, the terminator included

// The key, or empty (with a log line) when it would not fit the name field.
std::string textureKey(const char* name, const char* variant, int32_t mip, const char* second = nullptr) {
    std::string key = name;
    if (second) key += std::string("/") + second;
    key += variant;
    key += char('1' + mip);
    if (key.size() >= kKeyRoom) {
        ghw_Logf("r3d: texture name too long for its key: %s\n", key.c_str());
        return std::string();
    }
    return key;
}

std::string upper(const char* s) {
    std::string u = s;
    for (char& c : u) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    return u;
}

bool has(const std::string& s, const char* piece) { return s.find(piece) != std::string::npos; }

// The name with its extension (cut within the file's own name, never at a dot of a folder)
// replaced by `ext`, or `ext` appended when the file name has none.
std::string withExtension(const char* name, const char* ext) {
    std::string s = name;
    size_t base = s.find_last_of("/\\:");
    base = base == std::string::npos ? 0 : base + 1;
    const size_t dot = s.find_last_of('.');
    if (dot != std::string::npos && dot >= base) s.erase(dot);
    return s + ext;
}

// The ".dds" beside the name is used unless loose files come first and the name itself is a loose
// file.
bool ddsAllowed(const char* name) { return !(file_State.looseFirst && file_ExistsOnDisk(name)); }

// Pixels read from an image file, freed with the record.
struct Image {
    ImageRec rec{};
    Image() { image_Clear(&rec); }
    ~Image() { image_Free(&rec); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    size_t count() const { return size_t(rec.width) * size_t(rec.height); }
};

// Reads the upper-case path as TGA (".TGA" or, when allowed, ".MDT" in it) or PCX (".PCX" in it).
bool readImage(const std::string& path, bool allowMdt, Image* out) {
    int r;
    if (has(path, ".TGA") || (allowMdt && has(path, ".MDT"))) r = image_ReadTGA(&out->rec, path.c_str());
    else if (has(path, ".PCX")) r = image_ReadPCX(&out->rec, path.c_str());
    else return false;
    return r == IMAGE_OK && out->rec.pixels;
}

uint32_t pixelChecksum(const uint32_t* pixels, size_t count) {
    uint32_t sum = 0;
    for (size_t i = 0; i < count; ++i) sum += (pixels[i] & 255) + (pixels[i] >> 16 & 255);  // bytes 0 and 2
    return sum;
}

GTexture* createFromPixels(const std::string& key, const Image& img, int32_t mip, uint32_t flags, bool checksum) {
    GTexture* t = ghw_TextureCreateFromPixels(key.c_str(), img.rec.pixels, img.rec.width, img.rec.height, mip, flags);
    if (t && checksum) t->checksum = pixelChecksum(img.rec.pixels, img.count());
    return t;
}

// The ".dds" step: when a ".dds" of the name's stem exists (and is allowed), the texture made from
// the whole file; *tried says whether there was one (a failed read then ends the load).
GTexture* loadDds(const char* name, const std::string& key, int32_t mip, uint32_t flags, bool* tried) {
    *tried = false;
    if (!ddsAllowed(name)) return nullptr;
    const std::string dds = withExtension(name, ".dds");
    if (!file_Exists(dds.c_str())) return nullptr;
    *tried = true;
    std::vector<uint8_t> bytes;
    if (!ghw_LoadFile(dds.c_str(), &bytes) || bytes.size() > size_t(INT32_MAX)) return nullptr;
    GTexture* t =
        ghw_TextureCreateFromFileInMemory(key.c_str(), bytes.data(), int32_t(bytes.size()), mip, flags | R3D_TEX_DDS);
    if (t) t->checksum = r3d_PixelChecksum(bytes.data(), bytes.size());
    return t;
}

// The grey value of every palette entry of an 8-bit picture: (r + g + b) x 85 >> 8.
void greyTable(const ImageRec8& img, uint8_t grey[256]) {
    for (int i = 0; i < 256; ++i) {
        const uint8_t* e = img.palette + i * 4;  // blue, green, red, 0
        grey[i] = uint8_t((uint32_t(e[0]) + e[1] + e[2]) * 85 >> 8);
    }
}

enum class Pcx8 { ok, none, wrongSize };

// Reads an 8-bit PCX that must have exactly the colour picture's size: `none` when it is missing,
// not a PCX or unreadable, `wrongSize` (with a log line) when its size differs.
Pcx8 readMatchingPcx8(const char* path, const Image& color, ImageRec8* out) {
    image_ClearEx(out);
    if (!has(upper(path), ".PCX") || !file_Exists(path) || image_ReadPCX8(out, path) != IMAGE_OK || !out->pixels) {
        image_FreeEx(out);
        return Pcx8::none;
    }
    if (out->width != color.rec.width || out->height != color.rec.height) {
        ghw_Logf("r3d: %s is %dx%d, its colour picture %dx%d\n", path, out->width, out->height, color.rec.width,
                 color.rec.height);
        image_FreeEx(out);
        return Pcx8::wrongSize;
    }
    return Pcx8::ok;
}

// The encoded normal of the height differences (R - L, D - U) at a scale.
uint32_t encodeNormal(int dx, int dy, float scale) {
    const float nx = -scale * float(dx), ny = scale * float(dy);
    const float k = 1.0f / std::sqrt(nx * nx + ny * ny + 4.0f);
    auto channel = [](float v) { return uint32_t(std::clamp((v + 1.0f) * 127.5f, 0.0f, 255.0f)); };
    return channel(nx * k) << 16 | channel(-ny * k) << 8 | channel(2.0f * k);
}

// The normal map of the heights in the low bytes (blue) of the pixels, in place; the alpha stays.
// Neighbours wrap around by masking, so the sides should be powers of two. A large picture
// remembers the encoding of each pair of differences (at most 511 x 511 of them) instead of
// working it out for every pixel.
void toNormalMap(uint32_t* px, int w, int h, float scale) {
    std::vector<uint8_t> height(size_t(w) * h);
    for (size_t i = 0; i < height.size(); ++i) height[i] = uint8_t(px[i]);
    std::vector<uint32_t> memo;  // 0: not worked out yet (an encoded normal always has blue >= 127)
    if (height.size() >= 65536) memo.assign(511 * 511, 0);
    const int xm = w - 1, ym = h - 1;
    for (int y = 0; y < h; ++y) {
        const uint8_t* up = &height[size_t((y - 1) & ym) * w];
        const uint8_t* down = &height[size_t((y + 1) & ym) * w];
        const uint8_t* row = &height[size_t(y) * w];
        uint32_t* out = px + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const int dx = int(row[(x + 1) & xm]) - int(row[(x - 1) & xm]);
            const int dy = int(down[x]) - int(up[x]);
            uint32_t n;
            if (memo.empty()) {
                n = encodeNormal(dx, dy, scale);
            } else {
                uint32_t& m = memo[size_t(dx + 255) * 511 + size_t(dy + 255)];
                if (!m) m = encodeNormal(dx, dy, scale);
                n = m;
            }
            out[x] = (out[x] & 0xFF000000u) | n;
        }
    }
}

}  // namespace

uint32_t r3d_PixelChecksum(const void* bytes, size_t size) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    uint32_t sum = 0;
    for (size_t i = 0; i < size; i += 2) sum += b[i];
    return sum;
}

GTexture* r3d_LoadTexture(const char* name, int32_t mip, uint32_t flags) {
    if (!name) return nullptr;
    const std::string key = textureKey(name, ":", mip);
    if (key.empty()) return nullptr;
    if (GTexture* t = ghw_TextureFind(key.c_str())) return t;
    const std::string path = upper(name);
    if (!has(path, ".MDT")) {
        bool tried;
        GTexture* t = loadDds(name, key, mip, flags, &tried);
        if (tried) return t;
    }
    Image img;
    if (!readImage(path, true, &img)) return nullptr;
    return createFromPixels(key, img, mip, has(path, ".TGA") ? flags | R3D_TEX_TGA : flags, true);
}

GTexture* r3d_LoadTextureBright(const char* name, int32_t mip, uint32_t flags) {
    if (!name) return nullptr;
    const std::string key = textureKey(name, ":", mip);
    if (key.empty()) return nullptr;
    if (GTexture* t = ghw_TextureFind(key.c_str())) return t;
    const std::string path = upper(name);
    Image img;
    if (!readImage(path, false, &img)) return nullptr;
    uint32_t twice[256];
    for (uint32_t c = 0; c < 256; ++c) twice[c] = c >= 128 ? 255u : c * 2;
    for (size_t i = 0; i < img.count(); ++i) {
        const uint32_t p = img.rec.pixels[i];
        img.rec.pixels[i] = (p & 0xFF000000u) | twice[p >> 16 & 255] << 16 | twice[p >> 8 & 255] << 8 | twice[p & 255];
    }
    return createFromPixels(key, img, mip, has(path, ".TGA") ? flags | R3D_TEX_TGA : flags, false);
}

GTexture* r3d_LoadTextureAlpha(const char* name, int32_t mip, uint32_t flags) {
    if (!name) return nullptr;
    const std::string key = textureKey(name, ":", mip);
    if (key.empty()) return nullptr;
    if (GTexture* t = ghw_TextureFind(key.c_str())) return t;
    Image img;
    if (!readImage(upper(name), true, &img)) return nullptr;
    if (std::strstr(name, ".PCX"))
        for (size_t i = 0; i < img.count(); ++i) img.rec.pixels[i] = img.rec.pixels[i] << 24 | 0xFFFFFFu;
    return createFromPixels(key, img, mip, flags, true);
}

GTexture* r3d_LoadTextureAlphaOnly(const char* name, int32_t mip, uint32_t flags) {
    if (!name) return nullptr;
    const std::string key = textureKey(name, ":CA:", mip);
    if (key.empty()) return nullptr;
    if (GTexture* t = ghw_TextureFind(key.c_str())) return t;
    Image img;
    if (!readImage(upper(name), false, &img)) return nullptr;
    const bool invert = (flags & R3D_TEX_INVERT_ALPHA) != 0;
    for (size_t i = 0; i < img.count(); ++i) {
        const uint32_t a = img.rec.pixels[i] << 24;
        img.rec.pixels[i] = invert ? ~a : a | 0xFFFFFFu;
    }
    return createFromPixels(key, img, mip, flags | R3D_TEX_TGA, false);
}

GTexture* r3d_LoadTextureDir(const char* colorFile, const char* alphaFile, int32_t mip, uint32_t flags) {
    if (!colorFile || !alphaFile) return nullptr;
    const std::string key = textureKey(colorFile, ":", mip, alphaFile);
    if (key.empty()) return nullptr;
    if (GTexture* t = ghw_TextureFind(key.c_str())) return t;
    bool tried;
    if (GTexture* t = loadDds(colorFile, key, mip, flags, &tried); tried) return t;
    const std::string path = upper(colorFile);
    Image img;
    if (!readImage(path, true, &img)) return nullptr;
    if (has(path, ".TGA") || has(path, ".MDT")) {
        flags |= R3D_TEX_TGA;
    } else {
        ImageRec8 alpha;
        const Pcx8 r = readMatchingPcx8(alphaFile, img, &alpha);
        if (r == Pcx8::wrongSize) return nullptr;  // refused, never read past the alpha picture
        if (r == Pcx8::ok) {
            uint8_t grey[256];
            greyTable(alpha, grey);
            for (size_t i = 0; i < img.count(); ++i)
                img.rec.pixels[i] = (img.rec.pixels[i] & 0xFFFFFFu) | uint32_t(grey[alpha.pixels[i]]) << 24;
            image_FreeEx(&alpha);
        }
    }
    return createFromPixels(key, img, mip, flags, true);
}

GTexture* r3d_LoadBumpTexture(const char* name, int32_t mip, uint32_t flags, float heightScale) {
    if (!name) return nullptr;
    const std::string key = textureKey(name, ":B:", mip);
    if (key.empty()) return nullptr;
    if (GTexture* t = ghw_TextureFind(key.c_str())) return t;
    std::string path = upper(name);
    if (size_t colon = path.find(':'); colon != std::string::npos) path.erase(colon);
    Image img;
    if (!readImage(path, false, &img)) return nullptr;
    toNormalMap(img.rec.pixels, img.rec.width, img.rec.height, heightScale);
    flags |= R3D_TEX_NORMALMAP;
    return createFromPixels(key, img, mip, has(path, ".TGA") ? flags | R3D_TEX_TGA : flags, false);
}

GTexture* r3d_LoadBumpTextureAlpha(const char* name, const char* heightFile, int32_t mip, uint32_t flags,
                                   float heightScale) {
    if (!name) return nullptr;
    const std::string key = textureKey(name, ":BA:", mip);
    if (key.empty()) return nullptr;
    if (GTexture* t = ghw_TextureFind(key.c_str())) return t;
    const std::string path = upper(name);
    const bool tga = has(path, ".TGA");
    Image img;
    if (tga) {
        // A prepared normal map beside it is taken as it is.
        const std::string mdt = withExtension(name, ".mdt");
        if (file_Exists(mdt.c_str())) {
            if (image_ReadTGA(&img.rec, upper(mdt.c_str()).c_str()) != IMAGE_OK || !img.rec.pixels) return nullptr;
            return createFromPixels(key, img, mip, flags | R3D_TEX_NORMALMAP | R3D_TEX_TGA, false);
        }
    }
    const std::string dds = withExtension(name, ".dds");
    bool read;
    if (ddsAllowed(name) && file_Exists(dds.c_str())) read = image_ReadDDS(&img.rec, dds.c_str()) == IMAGE_OK;
    else read = readImage(path, true, &img);
    if (!read || !img.rec.pixels) return nullptr;
    if (tga) {
        // Height from the alpha channel: the old alpha becomes grey, the low byte the new alpha.
        for (size_t i = 0; i < img.count(); ++i) {
            const uint32_t p = img.rec.pixels[i];
            img.rec.pixels[i] = p << 24 | (p >> 24) * 0x010101u;
        }
    } else {
        ImageRec8 heights;
        if (!heightFile || readMatchingPcx8(heightFile, img, &heights) != Pcx8::ok) return nullptr;
        uint8_t grey[256];
        greyTable(heights, grey);
        for (size_t i = 0; i < img.count(); ++i) img.rec.pixels[i] = 0xFF000000u + grey[heights.pixels[i]] * 0x010101u;
        image_FreeEx(&heights);
    }
    toNormalMap(img.rec.pixels, img.rec.width, img.rec.height, heightScale);
    flags |= R3D_TEX_NORMALMAP;
    return createFromPixels(key, img, mip, tga ? flags | R3D_TEX_TGA : flags, false);
}

void r3d_BuildSysTextures() {
    std::vector<uint32_t> px(64 * 8);
    for (int y = 0; y < 8; ++y)
        for (int k = 0; k < 64; ++k) px[size_t(y) * 64 + k] = 0xFF000000u + uint32_t(4 * k) * 0x010101u;
    if (GTexture* ramp = ghw_TextureCreateFromPixels("ReflectRamp", px.data(), 64, 8, 0, 1))
        ghw_MaterialCreate(ramp, 0x606);

    px.assign(16, 0);
    for (int i = 0; i < 16; ++i) px[size_t(i)] = (i % 4 >= 2 ? 0xFF000000u : 0u) | 0x7F7F7Fu;
    ghw_State.sysTextures[R3D_SYS_CLIP_SLOT] = ghw_TextureCreateFromPixels("GSysClip", px.data(), 4, 4, 0, 0x140003);

    px.assign(16, 0xFF808080u);
    ghw_TextureCreateFromPixels("GSysGray", px.data(), 4, 4, 0, 0);

    px.assign(256 * 256, 0);
    for (int j = 0; j < 256; ++j) {
        const double b = j / 255.0;
        const uint32_t r = uint32_t(255.0 * std::pow(b, 4)), g = uint32_t(255.0 * std::pow(b, 16)),
                       bl = uint32_t(255.0 * std::pow(b, 64));
        for (int k = 0; k < 256; ++k) px[size_t(j) * 256 + k] = uint32_t(k) << 24 | r << 16 | g << 8 | bl;
    }
    ghw_State.sysTextures[R3D_SYS_PHONG_SLOT] =
        ghw_TextureCreateFromPixels("gsys_phong", px.data(), 256, 256, 2, 0x100001);
}
