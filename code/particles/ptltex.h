// Particle texture references, the 512 x 512 pages they are packed into and the TGA loader
// behind them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "particles/ptldef.h"

class GMaterial;
class GTexture;
struct ParticlePage;

// One per distinct (file name without case, blend kind); counts the definition frames using it.
struct ParticleTexture {
    ParticlePage* page = nullptr;
    float left = 0, top = 0, right = 0, bottom = 0;
    float inset = 0;
    char file[kParticlePathLen] = {};
    int32_t blend_kind = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t users = 0;
};

constexpr int kParticlePageSize = 512;

struct ParticlePage {
    int32_t blend_kind = 0;
    GMaterial* material = nullptr;
    GTexture* texture = nullptr;
    int32_t* column_heights = nullptr;
    int32_t size = kParticlePageSize;
    int32_t size2 = kParticlePageSize;
    uint32_t* pixels = nullptr;  // the builder's buffer while the page is filled, else null

    explicit ParticlePage(int32_t kind);
    ~ParticlePage();
    ParticlePage(const ParticlePage&) = delete;
    ParticlePage& operator=(const ParticlePage&) = delete;

    // Places the texture at the lowest skyline position that holds it; false when it does not fit.
    bool Place(ParticleTexture* ref);
    // Makes the page texture and material from the pixels (normal map first for bump kinds).
    void CreateMaterial(uint32_t* pagePixels);
    void Clear();
    void ReleaseTexture();
};

// Turns the low byte of every pixel (a height) into a normal in red, green and blue; alpha stays.
void particle_MakeNormalMap(uint32_t* pixels, int32_t width, int32_t height, float heightScale);

// The TGA loader of particle textures: types 1, 2, 3 and 10; any other gives zero pixels.
class ParticleImage {
public:
    ParticleImage() = default;
    ~ParticleImage();
    ParticleImage(const ParticleImage&) = delete;
    ParticleImage& operator=(const ParticleImage&) = delete;

    int Load(const char* path, int headerOnly);
    // Decodes a whole TGA file held in memory (the bytes after the header read as the file's).
    int Decode(const uint8_t* data, size_t size, int headerOnly);
    uint32_t* Lock() {
        locked = 1;
        return pixels;
    }
    void Unlock() { locked = 0; }
    int GetInfo(int32_t* outState, int32_t* outWidth, int32_t* outHeight, const char** outName) const;

    uint32_t* pixels = nullptr;
    int32_t locked = 0;
    int32_t state = 0;
    int32_t width = 0;
    int32_t height = 0;
    char name[256] = {};
};
