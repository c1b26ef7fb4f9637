// Particle texture pages: the TGA loader of particle textures, the skyline packing of textures
// into 512 x 512 pages (one blend kind a page) and the page materials.
//
// TGA layout (little-endian): 18-byte header
//   0 id length, 1 colour-map type, 2 image type, 3-4 first map entry, 5-6 map entry count,
//   7 map entry bits, 8-11 origin, 12-13 width, 14-15 height, 16 pixel bits, 17 descriptor
// then the id, the colour map (type 1: 3 bytes an entry, blue green red), then the pixels:
//   type 1 one index byte, type 2 blue green red (alpha), type 3 one grey byte,
//   type 10 packets: count byte, high bit set = run of (low 7 + 1) copies of one pixel,
//   clear = that many literal pixels.
// Rows are taken as stored and swapped top for bottom afterwards, whatever the descriptor says.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/util.h"
#include "gfx/ghw.h"
#include "gfx/imagefile.h"
#include "gfx/material.h"
#include "gfx/texture.h"
#include "particles/pfx.h"
#include "particles/ptlmgr.h"
#include "particles/ptltex.h"
#include "platform/gfxdev.h"

namespace {

// Particle textures share 512 x 512 pages; anything past 1024 x 1024 pixels is refused outright.
constexpr int64_t kMaxImagePixels = 1024 * 1024;

void logLine(const char* fmt, const char* a, int b = 0, int c = 0) {
    char line[400];
    std::snprintf(line, sizeof line, fmt, a, b, c);
    util_ErrLog(line);
}

// Decodes the pixel data of a TGA into `out` (width x height, rows as stored); false on any
// fault of the data (short data, indices beyond the map, runs past the image).
bool decodePixels(const uint8_t* d, size_t size, int type, int bits, int mapBits, int64_t mapCount, size_t at,
                  int64_t count, uint32_t* out) {
    auto need = [&](int64_t n) { return n >= 0 && static_cast<uint64_t>(at) + static_cast<uint64_t>(n) <= size; };
    if (type == 1) {
        if (bits != 8 || mapBits != 24) return true;  // unlisted depth: pixels stay 0
        if (!need(mapCount * 3)) return false;
        const uint8_t* map = d + at;
        at += static_cast<size_t>(mapCount * 3);
        if (!need(count)) return false;
        for (int64_t i = 0; i < count; ++i) {
            int64_t idx = d[at + static_cast<size_t>(i)];
            if (idx >= mapCount) return false;
            const uint8_t* e = map + idx * 3;
            out[i] = 0xFF000000u | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
        }
        return true;
    }
    if (type == 3) {
        if (bits != 8) return true;
        if (!need(count)) return false;
        for (int64_t i = 0; i < count; ++i) {
            uint32_t g = d[at + static_cast<size_t>(i)];
            out[i] = 0xFF000000u | (g << 16) | (g << 8) | g;
        }
        return true;
    }
    if (bits != 24 && bits != 32) return true;
    const int bpp = bits / 8;
    auto pixel = [&](const uint8_t* p) {
        uint32_t a = bpp == 4 ? p[3] : 0xFFu;
        return (a << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    };
    if (type == 2) {
        if (!need(count * bpp)) return false;
        for (int64_t i = 0; i < count; ++i) out[i] = pixel(d + at + static_cast<size_t>(i * bpp));
        return true;
    }
    // type 10
    int64_t i = 0;
    while (i < count) {
        if (!need(1)) return false;
        uint8_t head = d[at++];
        int64_t n = (head & 0x7F) + 1;
        if (i + n > count) return false;
        if (head & 0x80) {
            if (!need(bpp)) return false;
            uint32_t v = pixel(d + at);
            at += static_cast<size_t>(bpp);
            for (int64_t k = 0; k < n; ++k) out[i++] = v;
        } else {
            if (!need(n * bpp)) return false;
            for (int64_t k = 0; k < n; ++k, at += static_cast<size_t>(bpp)) out[i++] = pixel(d + at);
        }
    }
    return true;
}

}  // namespace

// ---- ParticleImage

ParticleImage::~ParticleImage() { delete[] pixels; }

int ParticleImage::GetInfo(int32_t* outState, int32_t* outWidth, int32_t* outHeight, const char** outName) const {
    if (outState) *outState = state;
    if (outWidth) *outWidth = width;
    if (outHeight) *outHeight = height;
    if (outName) *outName = name;
    return state != 0;
}

int ParticleImage::Decode(const uint8_t* d, size_t size, int headerOnly) {
    if (size < 18) return 0;
    width = get_u16le(d + 12);
    height = get_u16le(d + 14);
    if (headerOnly) {
        state = 1;
        return 1;
    }
    int64_t count = int64_t(width) * height;
    if (count > kMaxImagePixels) {
        logLine("particle texture %s: %d x %d is too large", name, width, height);
        return 0;
    }
    delete[] pixels;
    pixels = new uint32_t[static_cast<size_t>(count > 0 ? count : 1)]();
    const int type = d[2];
    size_t at = 18 + size_t(d[0]);
    if (type == 1 || type == 2 || type == 3 || type == 10) {
        if (!decodePixels(d, size, type, d[16], d[7], get_u16le(d + 5), at, count, pixels)) {
            logLine("particle texture %s: damaged image data", name);
            std::fill(pixels, pixels + count, 0u);
        }
    }
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(pixels + int64_t(y) * width, pixels + int64_t(y + 1) * width,
                         pixels + int64_t(height - 1 - y) * width);
    state = 2;
    return 1;
}

int ParticleImage::Load(const char* path, int headerOnly) {
    particle_CopyText(name, sizeof name, path);
    int32_t size = file_FileSizeEx(path);
    if (size >= 18) {
        std::vector<uint8_t> data;
        if (headerOnly) {
            data.resize(18);
            if (file_RawLoadBlockEx(path, data.data(), 0, 18) != 18) return 0;
        } else {
            data.resize(static_cast<size_t>(size));
            if (file_RawLoaderEx(path, data.data()) != size) return 0;
        }
        return Decode(data.data(), data.size(), headerOnly);
    }
    if (size >= 0) return 0;
    // Not in the texture folder: the bare name through the game's own reader.
    const char* slash = std::strrchr(path, '\\');
    if (!slash) return 0;
    ImageRec rec;
    image_Clear(&rec);
    if (image_ReadTGA(&rec, slash + 1) != 0 || !rec.pixels) {
        image_Free(&rec);
        return 0;
    }
    width = rec.width;
    height = rec.height;
    delete[] pixels;
    size_t n = size_t(width) * size_t(height);
    pixels = new uint32_t[n ? n : 1]();
    std::memcpy(pixels, rec.pixels, n * 4);
    image_Free(&rec);
    state = 2;
    return 1;
}

// ---- normal maps

void particle_MakeNormalMap(uint32_t* p, int32_t w, int32_t h, float scale) {
    if (w <= 0 || h <= 0) return;
    std::vector<uint32_t> src(p, p + size_t(w) * size_t(h));
    auto H = [&](int x, int y) { return float(src[size_t((y + h) % h) * size_t(w) + size_t((x + w) % w)] & 0xFF); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v[3] = {-scale * (H(x + 1, y) - H(x - 1, y)), -scale * (H(x, y - 1) - H(x, y + 1)), 2.0f};
            float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            uint32_t c[3];
            for (int k = 0; k < 3; ++k) {
                float f = (v[k] / len + 1.0f) * 127.5f;
                c[k] = static_cast<uint32_t>(std::clamp(static_cast<int>(f), 0, 255));
            }
            uint32_t& out = p[size_t(y) * size_t(w) + size_t(x)];
            out = (out & 0xFF000000u) | (c[0] << 16) | (c[1] << 8) | c[2];
        }
}

// ---- pages

ParticlePage::ParticlePage(int32_t kind) : blend_kind(kind) { column_heights = new int32_t[kParticlePageSize](); }

ParticlePage::~ParticlePage() { Clear(); }

void ParticlePage::Clear() {
    ReleaseTexture();
    delete[] column_heights;
    column_heights = nullptr;
    pixels = nullptr;
}

// The material goes first: it names the texture, and a material left behind would point at a
// freed texture.
void ParticlePage::ReleaseTexture() {
    if (material) ghw_MaterialFree(material);
    material = nullptr;
    if (texture) ghw_TextureFree(texture);
    texture = nullptr;
}

bool ParticlePage::Place(ParticleTexture* ref) {
    const int w = ref->width, h = ref->height;
    if (ref->blend_kind != blend_kind || h > size || w >= size || w <= 0 || h <= 0 || !column_heights) return false;
    // Sliding maximum of the skyline over every candidate span [x, x + w).
    std::deque<int> window;
    int bestX = -1, bestY = 0;
    for (int c = 0; c < size; ++c) {
        while (!window.empty() && column_heights[window.back()] <= column_heights[c]) window.pop_back();
        window.push_back(c);
        int x = c - w + 1;
        if (x < 0) continue;
        if (x + w >= size) break;
        while (window.front() < x) window.pop_front();
        int y = column_heights[window.front()];
        if (y + h <= size && (bestX < 0 || y < bestY)) {
            bestX = x;
            bestY = y;
        }
    }
    if (bestX < 0) return false;
    const float s = float(size);
    ref->left = float(bestX) / s;
    ref->top = float(bestY) / s;
    ref->right = float(bestX + w) / s;
    ref->bottom = float(bestY + h) / s;
    ref->inset = 2.5f / s;
    ref->page = this;
    for (int c = bestX; c < bestX + w; ++c) column_heights[c] = bestY + h;
    return true;
}

void ParticlePage::CreateMaterial(uint32_t* pagePixels) {
    static int32_t running = 0;
    char pageName[64];
    std::snprintf(pageName, sizeof pageName, "ParticlePage&%d%d",
                  static_cast<int>(reinterpret_cast<uintptr_t>(this) & 0x7FFFFFF), ++running);
    const bool bump = blend_kind == 3 || blend_kind == 6;
    if (bump) particle_MakeNormalMap(pagePixels, size, size, 0.125f);
    texture = ghw_TextureCreateFromPixels(pageName, pagePixels, size, size, 0, 0x180000);
    if (!texture) return;

    // The custom stage record: word 0 stage count, 1 source factor, 2 destination factor,
    // 3 blending on, then nine words a stage (alpha op, arg0, arg1, arg2, colour op, arg0, arg1,
    // arg2, result to temporary).
    static const uint32_t factors[7][2] = {
        {GFXBLEND_SRCALPHA, GFXBLEND_INVSRCALPHA}, {GFXBLEND_ONE, GFXBLEND_ONE},
        {GFXBLEND_ONE, GFXBLEND_INVSRCALPHA},      {GFXBLEND_SRCALPHA, GFXBLEND_INVSRCALPHA},
        {GFXBLEND_DESTCOLOR, GFXBLEND_ZERO},       {GFXBLEND_DESTCOLOR, GFXBLEND_SRCCOLOR},
        {GFXBLEND_SRCALPHA, GFXBLEND_ONE}};
    GPermRecord rec{};
    const int kind = blend_kind >= 0 && blend_kind <= 6 ? blend_kind : 0;
    rec.w[1] = int32_t(factors[kind][0]);
    rec.w[2] = int32_t(factors[kind][1]);
    rec.w[3] = 1;
    auto stage = [&](int s, uint32_t alphaOp, uint32_t alpha1, uint32_t alpha2, uint32_t colorOp, uint32_t color1,
                     uint32_t color2) {
        int32_t* w = &rec.w[4 + s * 9];
        w[0] = int32_t(alphaOp);
        w[2] = int32_t(alpha1);
        w[3] = int32_t(alpha2);
        w[4] = int32_t(colorOp);
        w[6] = int32_t(color1);
        w[7] = int32_t(color2);
    };
    if (!bump) {
        rec.w[0] = 1;
        stage(0, GFXTOP_MODULATE, GFXTA_TEXTURE, GFXTA_DIFFUSE, GFXTOP_MODULATE, GFXTA_TEXTURE, GFXTA_DIFFUSE);
        material = ghw_MaterialCreateCustom(texture, &rec, 0x20000);
    } else {
        rec.w[0] = 2;
        stage(0, GFXTOP_DOTPRODUCT3, GFXTA_TEXTURE, GFXTA_DIFFUSE, GFXTOP_DOTPRODUCT3, GFXTA_TEXTURE, GFXTA_DIFFUSE);
        stage(1, GFXTOP_MODULATE, GFXTA_TEXTURE, GFXTA_DIFFUSE, GFXTOP_SELECTARG1, GFXTA_CURRENT, GFXTA_CURRENT);
        material = ghw_MaterialCreateCustom2(texture, texture, &rec, 0x10000);
    }
    if (material) material->SetLighting(0, 0, 0, 0);
}

// ---- manager operations

int _ParticleManager::ReadTextureSize(ParticleTexture* ref) {
    char path[kParticlePathLen * 2];
    std::snprintf(path, sizeof path, "%s%s", texture_folder, ref->file);
    ParticleImage image;
    if (!image.Load(path, 1)) return 0;
    ref->width = image.width;
    ref->height = image.height;
    return 1;
}

void _ParticleManager::ReleaseTexturePages() {
    while (ParticleList::Node* n = pages.First()) delete static_cast<ParticlePage*>(pages.Remove(n));
    for (ParticleList::Node* n = textures.First(); n && !n->sentinel; n = n->next)
        static_cast<ParticleTexture*>(n->data)->page = nullptr;
}

int _ParticleManager::BuildTexturePages() {
    ReleaseTexturePages();
    pfx_LoadRefresh();
    std::vector<ParticleTexture*> waiting;
    for (ParticleList::Node* n = textures.First(); n && !n->sentinel; n = n->next) {
        auto* t = static_cast<ParticleTexture*>(n->data);
        t->width = t->height = 0;
        ReadTextureSize(t);
        if (t->width <= 0) continue;
        if (t->width >= kParticlePageSize || t->height > kParticlePageSize) {
            logLine("particle texture %s: %d x %d fits no page, skipped", t->file, t->width, t->height);
            continue;
        }
        waiting.push_back(t);
    }
    pfx_LoadRefresh();
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const ParticleTexture* a, const ParticleTexture* b) { return a->width > b->width; });
    while (!waiting.empty()) {
        ParticlePage* page = nullptr;
        std::vector<ParticleTexture*> later;
        for (ParticleTexture* t : waiting) {
            pfx_LoadRefresh();
            if (!page) {
                page = new ParticlePage(t->blend_kind);
                pages.Append(page);
                // One buffer serves every page in turn, so building does not fault in fresh memory.
                page_pixels.assign(size_t(kParticlePageSize) * kParticlePageSize, 0u);
                page->pixels = page_pixels.data();
            }
            if (!page->Place(t)) {
                later.push_back(t);
                continue;
            }
            char path[kParticlePathLen * 2];
            std::snprintf(path, sizeof path, "%s%s", texture_folder, t->file);
            ParticleImage image;
            if (!image.Load(path, 0) || image.state != 2) continue;
            const int x0 = int(t->left * kParticlePageSize), y0 = int(t->top * kParticlePageSize);
            const int w = std::min(image.width, t->width), h = std::min(image.height, t->height);
            for (int y = 0; y < h; ++y)
                std::memcpy(page->pixels + size_t(y0 + y) * kParticlePageSize + size_t(x0),
                            image.pixels + size_t(y) * size_t(image.width), size_t(w) * 4);
        }
        if (page_sink) page_sink(page, page->pixels, page_sink_user);
        page->CreateMaterial(page->pixels);
        page->pixels = nullptr;
        waiting.swap(later);
    }
    return 1;
}
