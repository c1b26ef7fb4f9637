// Textures of the graphics layer: named device textures with their size, creation flags, byte
// count and use stamp. All textures live in one list that is also the cache by name: every
// creation call returns the existing texture of that name when there is one.
#pragma once

#include <cstdint>

#include "gfx/ghw.h"

// Creation flags.
enum : uint32_t {
    GTEX_CLAMP = 0x1,              // clamp addressing when bound
    GTEX_POINT = 0x2,              // point filtering when bound
    GTEX_MAX512 = 0x1000,          // limit the size to 512
    GTEX_MAX256 = 0x2000,          // ... to 256
    GTEX_MAX128 = 0x4000,          // ... to 128
    GTEX_HALVE = 0x10000,          // halve the size once
    GTEX_HALVE2 = 0x20000,         // halve it twice (wins over GTEX_HALVE)
    GTEX_ONE_LEVEL = 0x40000,      // one mip level only
    GTEX_MAX3_LEVELS = 0x80000,    // at most three mip levels
    GTEX_16_A4R4G4B4 = 0x100000,   // with 16-bit textures: A4R4G4B4
    GTEX_16_A8R8G8B8 = 0x200000,   // with 16-bit textures: A8R8G8B8 anyway (else R5G6B5)
    GTEX_DEFERRED = 0x10000000,    // the object without a device texture
    GTEX_READBACK = 0x40000000,    // (memory images with GTEX_OWN_FORMAT) kept for reading back
    GTEX_OWN_FORMAT = 0x80000000,  // (files and memory images) the file's own chain
};

class GTexture {
public:
    GResource head;
    GfxTexture* texture = nullptr;  // none until created, and for deferred textures
    int32_t width = 0;              // level 0, after any reduction
    int32_t height = 0;
    uint32_t flags = 0;
    int32_t bytes = 0;       // width x height x 4, whatever the format
    uint32_t lastFrame = 0;  // frame counter of the last frame the texture was bound in
    uint32_t checksum = 0;   // stored by the texture loaders
    char name[64];
    int32_t levels = 0;  // mip levels asked for (0 = full chain)
    GTexture* next = nullptr;
    bool view = false;  // shows a device texture owned by a target or a cube map

    explicit GTexture(const char* name);
    // A view: what materials and the system-texture slots sample of a render target or a cube
    // map. Its owner keeps `texture`, `width` and `height` up to date; a view is not listed,
    // named or counted, and never releases the device texture.
    struct ViewOf {};
    explicit GTexture(ViewOf);
    ~GTexture();
    GTexture(const GTexture&) = delete;
    GTexture& operator=(const GTexture&) = delete;

    void InitFromFile(const char* file, uint32_t flags);
    void InitFromMemory(const void* data, int32_t size, uint32_t flags);
    void InitFromPixels(int32_t width, int32_t height, const uint32_t* pixels, uint32_t flags);
    void InitFromIndexed(int32_t width, int32_t height, const uint8_t* indices, const uint8_t* palette, uint32_t flags);
    void Update(const uint32_t* pixels);
    void ReadLevel(uint32_t* pixels, int32_t level);
    void MarkUsed(uint32_t frame);

    // Shrinks the pixels to the registry's limit and the flags' halving (2x2 box filter per
    // step), setting width and height. Returns the pixels to upload: the caller's, or a reduced
    // copy from the main heap that the caller frees.
    const uint32_t* FitToMax(const uint32_t* pixels, uint32_t flags);

    // A memory image in its own chain, less the levels that the halving steps and the size limit
    // skip (the skip count is stored in *skip); the device texture or none.
    GfxTexture* LoadSkipping(const struct DecodedImage& image, uint32_t flags, int halving, bool dxt, int* skip);
    // Width and height of an image less `skip` halvings, its byte count and the counters.
    void SetImageSize(int32_t imageWidth, int32_t imageHeight, int skip);

    // Mip levels of a pixel or indexed texture of this size (0 = full chain).
    static int32_t MipCount(int32_t width, int32_t height, uint32_t flags);
    // Device format of a pixel texture.
    static uint32_t PixelFormat(uint32_t flags);
    // The limit of the flags' size caps on a registry limit.
    static int32_t SizeLimit(int32_t registryMax, uint32_t flags);
};

// Creators (Part of the interface table): an existing texture of the same name (exact
// comparison) is returned unchanged.
GTexture* ghw_TextureCreateFromFile(const char* name, int32_t ignored, uint32_t flags);
GTexture* ghw_TextureCreateFromFileInMemory(const char* name, const void* data, int32_t size, int32_t ignored,
                                            uint32_t flags);
GTexture* ghw_TextureCreateFromPixels(const char* name, const uint32_t* pixels, int32_t width, int32_t height,
                                      int32_t ignored, uint32_t flags);
GTexture* ghw_TextureCreateFromIndexed(const char* name, const uint8_t* indices, const uint8_t* palette, int32_t width,
                                       int32_t height, int32_t ignored, uint32_t flags);
int32_t ghw_TextureUpdate(GTexture* texture, const uint32_t* pixels);
int32_t ghw_TextureFree(GTexture* texture);
GTexture* ghw_TextureFind(const char* name);
GTexture* ghw_TextureLookup(const char* name);
int32_t ghw_TextureGetSize(GTexture* texture, int32_t* width, int32_t* height);
// Copies mip level `level` as (width >> level) x (height >> level) A8R8G8B8 pixels; -65279 for
// a handle not in the list, -1 for a level the texture does not have.
int32_t ghw_TextureGetPixels(GTexture* texture, uint32_t* pixels, int32_t level);
void ghw_TextureFreeAll();

// Writes `count` A8R8G8B8 pixels in a texture format: R5G6B5, A4R4G4B4, X1R5G5B5 and A1R5G5B5
// packed to 16 bits, anything else as 32-bit words.
void ghw_PackPixels(uint32_t format, const uint32_t* pixels, int32_t count, uint8_t* out);

// Whether a pointer is a live texture.
bool ghw_TextureValid(const GTexture* texture);
// The registry's size limit, given at device creation; the width limits both directions.
void ghw_TextureSetLimits(int32_t maxWidth, int32_t maxHeight);
// Counters: 1 total texture bytes, 2 bytes bound this frame counting each texture once,
// 3 bytes bound this frame counting every binding.
uint32_t ghw_TextureBytes(int32_t which);
void ghw_TextureResetFrameTotals();
