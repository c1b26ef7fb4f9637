// The GLSL programs of the GL device: the fixed-function transform, lighting, fog,
// texture-coordinate generation and four-stage texture combiner, written as GLSL source from the
// state that affects them. The device compiles each program once and caches it by that state
// (its key); the same key always gives the same source.
#pragma once

#include "platform/gfxdev_local.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// What a program depends on, compared and hashed byte for byte (so a key is made zeroed first).
// One texture stage's part:
struct GlStageKey {
    uint8_t colorOp, colorArg0, colorArg1, colorArg2;
    uint8_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
    uint8_t resultTemp, sampler;  // sampler: 0 none, 1 2D, 2 cube
    uint8_t texIndex, tciMode, ttff, pad;
};

struct GlProgramKey {
    uint32_t vertexShader;  // fvf, or a program handle (odd)
    uint32_t pixelShader;
    uint8_t lighting, specular, fog, fogTable, fogVertex, rangeFog, alphaFunc, blend;
    uint8_t diffuseSrc, ambientSrc, specularSrc, emissiveSrc, colorVertex, normalize;
    uint8_t indexed, weights;  // declarations without a program: indexed blending, VERTEXBLEND
    GlStageKey stages[GFX_MAX_STAGES];
    bool operator==(const GlProgramKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
// The program cache's hash of a key (FNV-1a over its bytes).
struct GlProgramKeyHash {
    size_t operator()(const GlProgramKey& k) const {
        const auto* p = reinterpret_cast<const uint8_t*>(&k);
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < sizeof k; ++i) h = (h ^ p[i]) * 1099511628211ull;
        return size_t(h);
    }
};

// The world matrices a declaration without a program can blend by index (GFXTS_WORLD + n).
constexpr int kGlPalette = 16;

// The vertex program of a key: the fixed-function vertex of the key's format, or of `custom`'s
// declaration when it has no program text, or `custom`'s own program wrapped for GL.
std::string gfxgl_VertexSource(const GlProgramKey& k, const VertexProgram* custom);
// The fragment program of a key: its stage cascade, or `customPs` (a gfx_ps function) in its
// place; then specular, alpha test and fog.
std::string gfxgl_FragmentSource(const GlProgramKey& k, const std::string* customPs);
// True when the combiner has the stage operation (GFXTOP_*), so a device can refuse the others
// before it draws.
bool gfxgl_StageOpSupported(uint32_t op);
