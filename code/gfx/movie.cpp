// Full-screen movie playback through the decoder seam and one dynamic texture.
#include "gfx/movie.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/path.h"
#include "engine/sys.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/light.h"
#include "gfx/material.h"
#include "platform/movie_codec.h"

MovieState movie_State;

namespace {

constexpr uint32_t kKeyEscape = 27, kKeySpace = 32;
constexpr uint32_t kClearDepthBits = 0x3F7FFE00;
constexpr uint32_t kMaterialBlend = 0x700000;  // no z write, no z test, no culling

// Texture formats in the order they are tried, with the decoder's layout of each.
struct MovieFormat {
    uint32_t format, surfaceType;
};
constexpr MovieFormat kFormats[] = {
    {GFXFMT_X8R8G8B8, PLAT_MOVIE_SURFACE_32},   {GFXFMT_R5G6B5, PLAT_MOVIE_SURFACE_565},
    {GFXFMT_X1R5G5B5, PLAT_MOVIE_SURFACE_555},  {GFXFMT_A8R8G8B8, PLAT_MOVIE_SURFACE_32A},
    {GFXFMT_A4R4G4B4, PLAT_MOVIE_SURFACE_4444}, {GFXFMT_A1R5G5B5, PLAT_MOVIE_SURFACE_5551},
};

// The movie material outlives the movie with the layer's materials; a later movie uses it again
// while it is still alive, rather than adding one per movie.
GMaterial* g_material = nullptr;

// One stage showing the texture as it is: colour and alpha from the texture, no blending. Words
// of a permutation record: stage count, source and destination blend, blend enable, then stage 0:
// alpha operation and arguments 0..2, colour operation and arguments 0..2.
GPermRecord movieRecord() {
    GPermRecord rec{};
    const int32_t words[] = {
        1,
        GFXBLEND_ONE,
        GFXBLEND_ZERO,
        0,  // one stage, no blending
        GFXTOP_SELECTARG2,
        0,
        GFXTA_TEXTURE,
        GFXTA_DIFFUSE,  // alpha
        GFXTOP_SELECTARG1,
        0,
        GFXTA_TEXTURE,
        GFXTA_DIFFUSE,  // colour
    };
    std::memcpy(rec.w, words, sizeof words);
    return rec;
}

GMaterial* movieMaterial() {
    if (!GMaterial::Validate(g_material)) {
        const GPermRecord rec = movieRecord();
        g_material = ghw_MaterialCreateCustom(nullptr, &rec, kMaterialBlend);
    }
    return g_material;
}

void clearScreen() {
    ghw_SetClearColor(0);
    ghw_SetClearDepth(gfx_BitsFloat(kClearDepthBits));
    ghw_Clear(nullptr, 3);
}

// Texture side for a movie side without free texture sizes: 8 up to 1024 by powers of two, then 2048.
uint32_t textureSide(uint32_t side) {
    uint32_t t = 8;
    while (t < side && t < 1024) t <<= 1;
    return side > t ? 2048 : t;
}

// Runs fn(bits, pitch) on level 0 of the movie texture locked for writing.
template <class Fn>
bool withLockedTexture(Fn fn) {
    GfxDevice* dev = ghw_GetDevice();
    GfxSurface* s = nullptr;
    if (!dev || !movie_State.texture || dev->GetSurfaceLevel(movie_State.texture, 0, &s) != GFX_OK || !s) return false;
    GfxLockedRect lr{};
    const bool locked = dev->LockRect(s, &lr, nullptr, 0) == GFX_OK;
    if (locked) {
        fn(static_cast<uint8_t*>(lr.bits), lr.pitch, s->width, s->height);
        dev->UnlockRect(s);
    }
    dev->Release(s);
    return locked;
}

void releaseTexture() {
    if (GfxDevice* dev = ghw_GetDevice(); dev && movie_State.texture) dev->Release(movie_State.texture);
    movie_State.texture = nullptr;
}

bool chooseFormat() {
    GhwDevice& gd = ghw_Device();
    for (const MovieFormat& f : kFormats)
        if (gd.m_pD3D && gd.m_pD3D->CheckDeviceFormat(0, gd.displayFormat, 0, GFXRTYPE_TEXTURE, f.format) == GFX_OK) {
            movie_State.format = f.format;
            movie_State.surfaceType = f.surfaceType;
            movie_State.bytesPerPixel = plat_MovieSurfaceBytes(f.surfaceType);
            return true;
        }
    return false;
}

// The escape keys of a movie: Escape or Space waiting in the key queue.
bool keyStops() {
    const uint32_t key = input_GetKey() & 0xFF;
    return key == kKeyEscape || key == kKeySpace;
}

// Decodes the current frame into the texture and shows it.
void showFrame() {
    PlatMovie* m = movie_State.movie;
    if (!plat_MovieDoFrame(m)) return;
    withLockedTexture([m](uint8_t* bits, int32_t pitch, uint32_t, uint32_t height) {
        plat_MovieCopyToBuffer(m, bits, pitch, std::min(m->height, height), 0, 0, 0, 0, m->width, m->height,
                               movie_State.surfaceType | PLAT_MOVIE_COPY_ALL);
    });
    if (ghw_BeginScene() != 0) return;
    clearScreen();
    ghw_MaterialSelect(movie_State.material, 0);
    if (GfxDevice* dev = ghw_GetDevice()) dev->SetTexture(0, movie_State.texture);
    const float* r = movie_State.screenRect;
    const float screen[4] = {r[0], r[1], r[0] + r[2], r[1] + r[3]};
    ghw_DrawTexturedRect(movie_State.textureRect, screen);
    ghw_EndScene();
    ghw_Present();
}

}  // namespace

int32_t movie_CreateTexture() {
    PlatMovie* m = movie_State.movie;
    GfxDevice* dev = ghw_GetDevice();
    GfxDeviceCaps caps{};
    GhwDevice& gd = ghw_Device();
    if (!m || !dev || !gd.m_pD3D || gd.m_pD3D->GetDeviceCaps(gd.adapter, &caps) != GFX_OK) return 0;
    uint32_t tw = m->width, th = m->height;
    float* t = movie_State.textureRect;
    if (!(caps.textureCaps & GFXPTEXTURECAPS_NONPOW2CONDITIONAL)) {
        tw = textureSide(m->width);
        th = textureSide(m->height);
    }
    t[0] = t[1] = 0;
    t[2] = float(m->width) / float(tw);
    t[3] = float(m->height) / float(th);
    int32_t l, top, r, b;
    ghw_GetViewport(&l, &top, &r, &b);
    const float screen[4] = {float(l), float(top), float(r - l), float(b - top)};
    std::memcpy(movie_State.screenRect, screen, sizeof screen);
    if (!chooseFormat()) return 0;
    GfxTexture* tex = nullptr;
    if (dev->CreateTexture(tw, th, 1, GFXUSAGE_DYNAMIC, movie_State.format, GFXPOOL_DEFAULT, &tex) != GFX_OK &&
        dev->CreateTexture(tw, th, 1, 0, movie_State.format, GFXPOOL_MANAGED, &tex) != GFX_OK)
        return 0;
    movie_State.texture = tex;
    withLockedTexture([](uint8_t* bits, int32_t pitch, uint32_t width, uint32_t height) {
        for (uint32_t y = 0; y < height; ++y)
            std::memset(bits + size_t(y) * pitch, 0, width * movie_State.bytesPerPixel);
    });
    return 1;
}

void movie_OnDeviceLost() { releaseTexture(); }

void movie_OnDeviceRestored() { movie_CreateTexture(); }

int32_t movie_Play(const char* path) {
    movie_State = MovieState{};
    if (ghw_BeginScene() == 0) {
        clearScreen();
        ghw_EndScene();
        ghw_Present();
    }
    const std::string file = path_Resolve(path);
    movie_State.movie = plat_MovieOpen(file.c_str());
    if (!movie_State.movie) return 0;
    if (!movie_CreateTexture()) {
        plat_MovieClose(movie_State.movie);
        movie_State = MovieState{};
        return 0;
    }
    movie_State.active = 1;
    ghw_SetDeviceCallbacks(movie_OnDeviceLost, movie_OnDeviceRestored);
    movie_State.material = movieMaterial();
    PlatMovie* m = movie_State.movie;
    for (;;) {
        pump_messages();
        sys_Sleep(1);
        if (sys_State.quit || keyStops()) break;
        if (plat_MovieWait(m, sys_TickCount()) || ghw_CheckDevice() != 0) continue;
        showFrame();
        if (m->frameNum == m->frames) break;
        plat_MovieNextFrame(m);
    }
    ghw_SetDeviceCallbacks(light_ReleaseDevice, light_RestoreDevice);
    releaseTexture();
    plat_MovieClose(m);
    movie_State = MovieState{};
    return 0;
}
