// Textures: creation from image files, file images in memory, 32-bit pixels and 8-bit indices;
// size fitting, mip chains and the byte counters of the memory statistics.
//
// Image files are decoded by our own decoders (gfx/imagefile.h) into 32-bit pixels, so a file
// texture holds A8R8G8B8 texels whatever the file stored; its byte count is width x height x 4
// as for every texture. File images get device textures of power-of-two sides (rounded up, within
// the size limit) with the picture unscaled at the top left and transparent black around it; the
// texture's width and height stay the picture's own.
#include "gfx/texture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/namemap.h"
#include "gfx/ghw_local.h"
#include "gfx/imagefile.h"

namespace {

GTexture* g_textures = nullptr;

// The list by name, so that a lookup costs one hash whatever the number of textures (the model
// loaders ask for every mesh's textures by name). Each name maps to the newest texture of that
// name, the one a walk of the list would meet first.
NameMap<GTexture*>& byName() {
    static NameMap<GTexture*> index;
    return index;
}
int32_t g_maxWidth = 0;  // 0 until a device gives its limit; it limits both directions
uint32_t g_totalBytes = 0;
uint32_t g_frameOnceBytes = 0;
uint32_t g_frameAllBytes = 0;

// One 2x2 box-filter step: each channel of an output pixel is the sum of the four source
// pixels' channel shifted right by 2. A side of 1 stays 1 (its pixels are used twice); the last
// column or row of an odd side is dropped.
std::vector<uint32_t> halvePixels(const uint32_t* src, int w, int h) {
    int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
    std::vector<uint32_t> out(static_cast<size_t>(nw) * nh);
    for (int y = 0; y < nh; ++y) {
        const uint32_t* r0 = src + static_cast<size_t>(std::min(2 * y, h - 1)) * w;
        const uint32_t* r1 = src + static_cast<size_t>(std::min(2 * y + 1, h - 1)) * w;
        for (int x = 0; x < nw; ++x) {
            int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            uint32_t p[4] = {r0[x0], r0[x1], r1[x0], r1[x1]};
            uint32_t v = 0;
            for (int s = 0; s < 32; s += 8)
                v |= (((p[0] >> s & 255) + (p[1] >> s & 255) + (p[2] >> s & 255) + (p[3] >> s & 255)) >> 2) << s;
            out[static_cast<size_t>(y) * nw + x] = v;
        }
    }
    return out;
}

// Texel packing between A8R8G8B8 and the formats textures are made in.
void packRow(uint32_t format, const uint32_t* src, int n, uint8_t* dst) {
    for (int x = 0; x < n; ++x) {
        uint32_t p = src[x];
        uint32_t a = p >> 24, r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
        switch (format) {
        case GFXFMT_R5G6B5:
            put_u16le(dst + 2 * x, static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3));
            break;
        case GFXFMT_A4R4G4B4:
            put_u16le(dst + 2 * x, static_cast<uint16_t>((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4));
            break;
        case GFXFMT_X1R5G5B5:
        case GFXFMT_A1R5G5B5:
            put_u16le(dst + 2 * x, static_cast<uint16_t>((a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3));
            break;
        default: put_u32le(dst + 4 * x, p); break;
        }
    }
}

uint32_t unpackTexel(uint32_t format, const uint8_t* row, int x) {
    switch (format) {
    case GFXFMT_R5G6B5: {
        uint32_t v = get_u16le(row + 2 * x), r = v >> 11, g = v >> 5 & 63, b = v & 31;
        return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
    }
    case GFXFMT_A4R4G4B4: {
        uint32_t v = get_u16le(row + 2 * x);
        return ((v >> 12) * 17) << 24 | ((v >> 8 & 15) * 17) << 16 | ((v >> 4 & 15) * 17) << 8 | (v & 15) * 17;
    }
    case GFXFMT_X8R8G8B8: return get_u32le(row + 4 * x) | 0xFF000000u;
    default: return get_u32le(row + 4 * x);
    }
}

int texelBytes(uint32_t format) { return format == GFXFMT_R5G6B5 || format == GFXFMT_A4R4G4B4 ? 2 : 4; }

// Writes w x h pixels into a texture level at its top left: cropped to the level, the rest of the
// level transparent black.
bool writeLevel(GfxDevice* dev, GfxTexture* tex, uint32_t level, const uint32_t* px, int w, int h) {
    GfxSurface* s = nullptr;
    if (dev->GetSurfaceLevel(tex, level, &s) != GFX_OK || !s) return false;
    GfxLockedRect lr{};
    const bool ok = dev->LockRect(s, &lr, nullptr, 0) == GFX_OK;
    if (ok) {
        const int lw = static_cast<int>(s->width), lh = static_cast<int>(s->height);
        const size_t texel = static_cast<size_t>(texelBytes(tex->format));
        for (int y = 0; y < lh; ++y) {
            uint8_t* row = static_cast<uint8_t*>(lr.bits) + static_cast<size_t>(y) * lr.pitch;
            // Only what the pixels leave uncovered is cleared: each texel is written once.
            const int packed = y < h ? std::min(w, lw) : 0;
            if (packed > 0) packRow(tex->format, px + static_cast<size_t>(y) * w, packed, row);
            std::memset(row + static_cast<size_t>(packed) * texel, 0, static_cast<size_t>(lw - packed) * texel);
        }
        dev->UnlockRect(s);
    }
    dev->Release(s);
    return ok;
}

// Fills every level of a texture from a source chain: texture level i from source level
// first + i. Source levels that the chain lacks are box-filtered from the level before.
bool uploadChain(GfxTexture* tex, const DecodedImage& src, int first) {
    GfxDevice* dev = ghw_GetDevice();
    int w = src.width, h = src.height;
    std::vector<uint32_t> made;
    const uint32_t* cur = src.pixels;
    for (int k = 0; k < first + static_cast<int>(tex->levels); ++k) {
        if (k > 0) {
            if (k < src.levels) {
                cur = image_LevelPixels(src, k);
            } else {
                made = halvePixels(cur, w, h);
                cur = made.data();
            }
            w = std::max(w / 2, 1);
            h = std::max(h / 2, 1);
        }
        if (k >= first && !writeLevel(dev, tex, static_cast<uint32_t>(k - first), cur, w, h)) return false;
    }
    return true;
}

GfxTexture* createDeviceTexture(int w, int h, int levels, uint32_t format, uint32_t pool) {
    GfxDevice* dev = ghw_GetDevice();
    GfxTexture* tex = nullptr;
    if (!dev || dev->CreateTexture(static_cast<uint32_t>(w), static_cast<uint32_t>(h), static_cast<uint32_t>(levels), 0,
                                   format, pool, &tex) != GFX_OK)
        return nullptr;
    return tex;
}

void releaseDeviceTexture(GfxTexture* tex) {
    if (GfxDevice* dev = ghw_GetDevice(); dev && tex) dev->Release(tex);
}

// Levels asked of file textures: 4, 1 or at most 3 by the flags; a full chain with the file's own.
int fileLevels(uint32_t flags) {
    if (flags & GTEX_OWN_FORMAT) return 0;
    if (flags & GTEX_ONE_LEVEL) return 1;
    return (flags & GTEX_MAX3_LEVELS) ? 3 : 4;
}

int halvingSteps(uint32_t flags) {
    if (flags & GTEX_HALVE2) return 2;
    return (flags & GTEX_HALVE) ? 1 : 0;
}

// Steps that bring a size within the limit, starting from `steps` halvings already asked for.
int stepsToFit(int w, int h, int limit, int steps) {
    int tw = std::max(w >> steps, 1), th = std::max(h >> steps, 1);
    while (tw > limit || th > limit) {
        tw = std::max(tw / 2, 1);
        th = std::max(th / 2, 1);
        ++steps;
    }
    return steps;
}

// The largest power of two that is at most `limit`, or the smallest one at or above n below that.
int pow2Within(int n, int limit) {
    int p = 1;
    while (p < n && p <= limit / 2) p *= 2;
    return p;
}

// Levels of a full chain down to 1 x 1.
int fullChainLevels(int w, int h) {
    int levels = 1;
    for (int side = std::max(w, h); side > 1; side /= 2) ++levels;
    return levels;
}

// An image as the image-file loader of the device layer places it: a texture of the next power-of-
// two size (within the limit, in both directions) with the image at its top left, cropped at the
// limit, the rest transparent black. An image that already has such a size is used
// as it is, its own chain included; a placed copy keeps level 0 only and lives in `store`.
DecodedImage placeOnPowerOfTwo(const DecodedImage& img, int limit, std::vector<uint32_t>* store) {
    const int w = pow2Within(img.width, limit), h = pow2Within(img.height, limit);
    if (w == img.width && h == img.height) return img;
    store->assign(static_cast<size_t>(w) * h, 0);
    const int cw = std::min(w, img.width);
    for (int y = 0; y < std::min(h, img.height); ++y)
        std::memcpy(store->data() + static_cast<size_t>(y) * w, img.pixels + static_cast<size_t>(y) * img.width,
                    static_cast<size_t>(cw) * 4);
    return DecodedImage{w, h, 1, store->data()};
}

// The loader's texture of an image with its default sizes: the placed image with `levels` levels
// (0 = full chain).
GfxTexture* loadPlaced(const DecodedImage& img, int levels, uint32_t pool) {
    std::vector<uint32_t> store;
    const DecodedImage placed = placeOnPowerOfTwo(img, GTexture::SizeLimit(g_maxWidth, 0), &store);
    GfxTexture* tex = createDeviceTexture(placed.width, placed.height, levels, GFXFMT_A8R8G8B8, pool);
    if (tex) uploadChain(tex, placed, 0);
    return tex;
}

GTexture* findByName(const char* name) {
    auto& index = byName();
    auto it = index.find(std::string_view(name));
    return it == index.end() ? nullptr : it->second;
}

}  // namespace

void ghw_PackPixels(uint32_t format, const uint32_t* pixels, int32_t count, uint8_t* out) {
    packRow(format, pixels, count, out);
}

bool ghw_LoadFile(const char* path, std::vector<uint8_t>* out) {
    int32_t size = file_FileSizeEx(path);
    if (size < 0) return false;
    out->resize(static_cast<size_t>(size) + 1);
    if (file_RawLoaderEx(path, out->data()) != size) return false;
    out->resize(static_cast<size_t>(size));
    return true;
}

// ---------------------------------------------------------------------------------------------

GTexture::GTexture(const char* textureName) : head(GHW_KIND_TEXTURE) {
    str_Copy(name, sizeof name, textureName);
    next = g_textures;
    g_textures = this;
    byName()[std::string(name)] = this;
}

GTexture::GTexture(ViewOf) : head(GHW_KIND_VIEW), view(true) { name[0] = '\0'; }

GTexture::~GTexture() {
    if (view) {
        ghw_ForgetTexture(this);
        return;
    }
    g_totalBytes -= static_cast<uint32_t>(bytes);
    // Memory category 1 counted the bytes only when the device texture was made.
    if (texture) ghw_MemAdd(1, -bytes);
    releaseDeviceTexture(texture);
    ghw_ForgetTexture(this);
    for (GTexture** p = &g_textures; *p; p = &(*p)->next)
        if (*p == this) {
            *p = next;
            break;
        }
    auto& index = byName();
    if (auto it = index.find(std::string_view(name)); it != index.end() && it->second == this) {
        // An older texture of the same name, if any, is found again.
        GTexture* older = nullptr;
        for (GTexture* t = g_textures; t && !older; t = t->next)
            if (std::strcmp(t->name, name) == 0) older = t;
        if (older) it->second = older;
        else index.erase(it);
    }
}

int32_t GTexture::SizeLimit(int32_t registryMax, uint32_t f) {
    int32_t c = registryMax > 0 ? registryMax : IMAGE_MAX_SIDE;
    if (f & GTEX_MAX512) c = std::min(c, 512);
    if (f & GTEX_MAX256) c = std::min(c, 256);
    if (f & GTEX_MAX128) c = std::min(c, 128);
    return c;
}

int32_t GTexture::MipCount(int32_t w, int32_t h, uint32_t f) {
    if (f & GTEX_ONE_LEVEL) return 1;
    int32_t m = std::min(w, h), count = 0;
    while (m > 2 && count < 4) {
        m /= 2;
        ++count;
    }
    return (f & GTEX_MAX3_LEVELS) ? std::min(count, 3) : count;
}

uint32_t GTexture::PixelFormat(uint32_t f) {
    if (!ghw_Device().textures16 || (f & GTEX_16_A8R8G8B8)) return GFXFMT_A8R8G8B8;
    return (f & GTEX_16_A4R4G4B4) ? GFXFMT_A4R4G4B4 : GFXFMT_R5G6B5;
}

const uint32_t* GTexture::FitToMax(const uint32_t* pixels, uint32_t f) {
    int steps = stepsToFit(width, height, SizeLimit(g_maxWidth, f), halvingSteps(f));
    const uint32_t* cur = pixels;
    uint32_t* owned = nullptr;
    for (int i = 0; i < steps && (width > 1 || height > 1); ++i) {
        std::vector<uint32_t> half = halvePixels(cur, width, height);
        auto* copy = static_cast<uint32_t*>(mem_AllocNamed(half.size() * 4, 0, 0, "TEXTURE REDUCTION"));
        if (!copy) break;  // keep the buffer reached so far
        std::memcpy(copy, half.data(), half.size() * 4);
        if (owned) mem_Free(owned);
        owned = copy;
        cur = copy;
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    return cur;
}

void GTexture::InitFromPixels(int32_t w, int32_t h, const uint32_t* pixels, uint32_t f) {
    if ((f & GTEX_DEFERRED) || !pixels || w < 1 || h < 1) return;
    width = w;
    height = h;
    const uint32_t* fitted = FitToMax(pixels, f);
    bytes = width * height * 4;
    g_totalBytes += static_cast<uint32_t>(bytes);
    levels = MipCount(width, height, f);
    texture = createDeviceTexture(width, height, levels, PixelFormat(f), GFXPOOL_MANAGED);
    if (texture) {
        ghw_MemAdd(1, bytes);
        uploadChain(texture, DecodedImage{width, height, 1, const_cast<uint32_t*>(fitted)}, 0);
    }
    if (fitted != pixels) mem_Free(const_cast<uint32_t*>(fitted));
}

void GTexture::InitFromIndexed(int32_t w, int32_t h, const uint8_t* indices, const uint8_t* palette, uint32_t f) {
    if ((f & GTEX_DEFERRED) || !indices || w < 1 || h < 1) return;
    width = w;
    height = h;
    bytes = w * h * 4;
    g_totalBytes += static_cast<uint32_t>(bytes);
    levels = MipCount(w, h, f);
    texture = createDeviceTexture(w, h, levels, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED);
    if (!texture) return;
    ghw_MemAdd(1, bytes);
    uint32_t colours[256];
    for (uint32_t i = 0; i < 256; ++i) {
        const uint8_t* e = palette ? palette + 4 * i : nullptr;
        colours[i] = e ? (uint32_t{e[3]} << 24 | uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0]) : i * 0x01010101u;
    }
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < px.size(); ++i) px[i] = colours[indices[i]];
    uploadChain(texture, DecodedImage{w, h, 1, px.data()}, 0);
}

void GTexture::InitFromFile(const char* file, uint32_t f) {
    if (f & GTEX_DEFERRED) return;
    std::vector<uint8_t> data;
    DecodedImage img;
    if (!ghw_LoadFile(file, &data) || image_DecodeFile(&img, data.data(), data.size(), 0) != IMAGE_OK) return;
    levels = fileLevels(f);
    texture = loadPlaced(img, levels, GFXPOOL_MANAGED);
    SetImageSize(img.width, img.height, 0);
    image_FreeDecoded(&img);
}

void GTexture::InitFromMemory(const void* data, int32_t size, uint32_t f) {
    if ((f & GTEX_DEFERRED) || !data || size < 0) return;
    levels = fileLevels(f);
    const bool ownChain = (f & GTEX_OWN_FORMAT) && !(f & GTEX_READBACK);
    const bool dxt = ghw_Device().SupportsDxt();
    const int halving = ownChain ? halvingSteps(f) : 0;
    DecodedImage img;
    const int r = image_DecodeFile(&img, static_cast<const uint8_t*>(data), static_cast<size_t>(size), 0);
    if (r != IMAGE_OK) {
        // Only the loads that go through a system-memory copy report the failure.
        if (ownChain && (!dxt || halving > 0))
            ghw_Logf("GTexture::InitFromMemory failed during D3DX call (%08x) line %ld\n", static_cast<unsigned>(r),
                     dxt ? 711L : 641L);
        return;
    }
    int skip = 0;
    if (!ownChain) texture = loadPlaced(img, levels, GFXPOOL_SYSTEMMEM);
    else if (!dxt || halving > 0) texture = LoadSkipping(img, f, halving, dxt, &skip);
    else texture = loadPlaced(img, 0, GFXPOOL_MANAGED);
    SetImageSize(img.width, img.height, skip);
    image_FreeDecoded(&img);
}

GfxTexture* GTexture::LoadSkipping(const DecodedImage& img, uint32_t f, int halving, bool dxt, int* skip) {
    // The whole chain is loaded first (in system memory, where the device's limit does not apply).
    std::vector<uint32_t> store;
    const DecodedImage placed = placeOnPowerOfTwo(img, IMAGE_MAX_SIDE, &store);
    const int chain = fullChainLevels(placed.width, placed.height);
    int e = stepsToFit(img.width, img.height, SizeLimit(g_maxWidth, f), halving);
    if (dxt && e + 1 >= chain) {  // too short a chain to skip into: the image as it is
        *skip = 0;
        return loadPlaced(img, 0, GFXPOOL_MANAGED);
    }
    // A chain shorter than the skip keeps at least its last level; a picture whose sides are not
    // powers of two has fewer levels than the chain it was placed in.
    e = std::min(e, chain - 1);
    *skip = e;
    const int w = std::max(img.width >> e, 1), h = std::max(img.height >> e, 1);
    GfxTexture* tex = createDeviceTexture(w, h, std::min(chain - e, fullChainLevels(w, h)),
                                          dxt ? GFXFMT_A8R8G8B8 : PixelFormat(f), GFXPOOL_MANAGED);
    if (tex) uploadChain(tex, placed, e);
    return tex;
}

void GTexture::SetImageSize(int32_t imageWidth, int32_t imageHeight, int skip) {
    width = std::max(imageWidth >> skip, 1);
    height = std::max(imageHeight >> skip, 1);
    bytes = width * height * 4;
    g_totalBytes += static_cast<uint32_t>(bytes);
    if (texture) ghw_MemAdd(1, bytes);
}

void GTexture::Update(const uint32_t* pixels) {
    if (!texture || !pixels) return;
    uploadChain(texture, DecodedImage{width, height, 1, const_cast<uint32_t*>(pixels)}, 0);
}

static bool readLevelInto(GfxTexture* tex, int32_t level, int w, int h, uint32_t* pixels) {
    GfxDevice* dev = ghw_GetDevice();
    GfxSurface* s = nullptr;
    if (!dev || level < 0 || static_cast<uint32_t>(level) >= tex->levels ||
        dev->GetSurfaceLevel(tex, static_cast<uint32_t>(level), &s) != GFX_OK || !s)
        return false;
    GfxLockedRect lr{};
    bool ok = dev->LockRect(s, &lr, nullptr, GFXLOCK_READONLY) == GFX_OK;
    if (ok) {
        // Pixels beyond the level (a picture cropped at the size limit) read as transparent black.
        const int lw = static_cast<int>(s->width), lh = static_cast<int>(s->height);
        for (int y = 0; y < h; ++y) {
            const uint8_t* row =
                y < lh ? static_cast<const uint8_t*>(lr.bits) + static_cast<size_t>(y) * lr.pitch : nullptr;
            for (int x = 0; x < w; ++x)
                pixels[static_cast<size_t>(y) * w + x] = row && x < lw ? unpackTexel(tex->format, row, x) : 0;
        }
        dev->UnlockRect(s);
    }
    dev->Release(s);
    return ok;
}

void GTexture::ReadLevel(uint32_t* pixels, int32_t level) {
    if (texture) readLevelInto(texture, level, std::max(width >> level, 1), std::max(height >> level, 1), pixels);
}

void GTexture::MarkUsed(uint32_t frame) {
    g_frameAllBytes += static_cast<uint32_t>(bytes);
    if (lastFrame != frame) {
        lastFrame = frame;
        g_frameOnceBytes += static_cast<uint32_t>(bytes);
    }
}

// ---------------------------------------------------------------------------------------------

template <class Init>
static GTexture* createNamed(const char* name, Init init) {
    if (!name) return nullptr;
    if (GTexture* t = findByName(name)) return t;
    GTexture* t = new GTexture(name);
    init(t);
    return t;
}

GTexture* ghw_TextureCreateFromFile(const char* name, int32_t, uint32_t flags) {
    return createNamed(name, [&](GTexture* t) {
        t->flags = flags;
        t->InitFromFile(name, flags);
    });
}

GTexture* ghw_TextureCreateFromFileInMemory(const char* name, const void* data, int32_t size, int32_t, uint32_t flags) {
    if (!name) return nullptr;
    if (GTexture* t = findByName(name)) return t;
    GTexture* t = new GTexture(name);
    t->flags = flags;
    t->InitFromMemory(data, size, flags);
    if (!t->texture && !(flags & GTEX_DEFERRED)) {
        delete t;
        return nullptr;
    }
    return t;
}

GTexture* ghw_TextureCreateFromPixels(const char* name, const uint32_t* pixels, int32_t width, int32_t height, int32_t,
                                      uint32_t flags) {
    return createNamed(name, [&](GTexture* t) {
        t->flags = flags;
        t->InitFromPixels(width, height, pixels, flags);
    });
}

GTexture* ghw_TextureCreateFromIndexed(const char* name, const uint8_t* indices, const uint8_t* palette, int32_t width,
                                       int32_t height, int32_t, uint32_t flags) {
    return createNamed(name, [&](GTexture* t) {
        t->flags = flags;
        t->InitFromIndexed(width, height, indices, palette, flags);
    });
}

bool ghw_TextureValid(const GTexture* texture) {
    for (GTexture* t = g_textures; t; t = t->next)
        if (t == texture) return true;
    return false;
}

int32_t ghw_TextureUpdate(GTexture* texture, const uint32_t* pixels) {
    if (!texture) return GHW_ERR_BADHANDLE;
    texture->Update(pixels);
    return 0;
}

int32_t ghw_TextureFree(GTexture* texture) {
    if (!texture || !ghw_TextureValid(texture)) return GHW_ERR_BADHANDLE;
    delete texture;
    return 0;
}

GTexture* ghw_TextureFind(const char* name) { return name ? findByName(name) : nullptr; }
GTexture* ghw_TextureLookup(const char* name) { return ghw_TextureFind(name); }

int32_t ghw_TextureGetSize(GTexture* texture, int32_t* width, int32_t* height) {
    if (!ghw_TextureValid(texture)) return GHW_ERR_BADHANDLE;
    if (width) *width = texture->width;
    if (height) *height = texture->height;
    return 0;
}

int32_t ghw_TextureGetPixels(GTexture* texture, uint32_t* pixels, int32_t level) {
    if (!ghw_TextureValid(texture)) return GHW_ERR_BADHANDLE;
    if (!pixels || !texture->texture ||
        !readLevelInto(texture->texture, level, std::max(texture->width >> level, 1),
                       std::max(texture->height >> level, 1), pixels))
        return GHW_ERR_FAILED;
    return 0;
}

void ghw_TextureFreeAll() {
    while (g_textures) delete g_textures;
    g_totalBytes = 0;
}

void ghw_TextureSetLimits(int32_t maxWidth, int32_t) { g_maxWidth = maxWidth; }

uint32_t ghw_TextureBytes(int32_t which) {
    switch (which) {
    case 1: return g_totalBytes;
    case 2: return g_frameOnceBytes;
    case 3: return g_frameAllBytes;
    default: return 0;
    }
}

void ghw_TextureResetFrameTotals() { g_frameOnceBytes = g_frameAllBytes = 0; }
