// Helpers shared by the particle emitters, their kinds and their vertex writers: the random draws,
// guarded float-to-integer conversions and small float-vector operations.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "particles/ptlmgr.h"

namespace ptl {
inline constexpr float kPi = 3.14159265358979f;
inline constexpr int32_t kForever = 99999999;

// Unit draw in [0, 1] in 1024 steps, signed draw in [-1, 1], and a sign (+1 always with
// SIGNEDROTATIONS, else from bit 0 of a draw).
inline float drawU() { return float(particle_Random() & 1023) / 1023.0f; }
inline float drawS() { return 2.0f * drawU() - 1.0f; }
inline float drawSign(uint32_t flags) {
    if (flags & PTL_SIGNEDROTATIONS) return 1.0f;
    return (particle_Random() & 1) ? 1.0f : -1.0f;
}

// A float turned into an i32 with the out-of-range and NaN cases pinned, so huge rates and
// durations stay defined.
inline int32_t clampToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}
// A reciprocal that stays finite: 1/0 becomes the largest float.
inline float safeRecip(float v) {
    float r = 1.0f / v;
    if (!std::isfinite(r)) return std::numeric_limits<float>::max();
    return r;
}

inline void normalise(float v[3]) {
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}
inline void cross(float out[3], const float a[3], const float b[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
inline void identity(float m[16]) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}
// Row vector times the 3x3 part of a row-major 4x4.
inline void rotate(float out[3], const float m[16], const float v[3]) {
    float r[3];
    for (int c = 0; c < 3; ++c) r[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c];
    std::memcpy(out, r, sizeof r);
}
inline void grow(float mn[3], float mx[3], const float p[3]) {
    for (int k = 0; k < 3; ++k) {
        if (p[k] < mn[k]) mn[k] = p[k];
        if (p[k] > mx[k]) mx[k] = p[k];
    }
}
// The basis (X, axis, Z) an axis stands in: up is +z, or -y when the axis is exactly +z.
inline void basisFor(const float axis[3], float x[3], float z[3]) {
    const float up[3] = {0, 0, 1}, down[3] = {0, -1, 0};
    cross(x, axis, axis[2] == 1.0f ? down : up);
    normalise(x);
    cross(z, x, axis);
    normalise(z);
}
// Turns v (given about +y) into the frame of `axis`; a near-zero axis stands for +y.
inline void alignToAxis(float out[3], const float axisIn[3], const float v[3]) {
    float axis[3] = {axisIn[0], axisIn[1], axisIn[2]};
    normalise(axis);
    if (axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2] < 0.99f) axis[0] = 0, axis[1] = 1, axis[2] = 0;
    if (axis[1] == 1.0f) {
        std::memcpy(out, v, 3 * sizeof(float));
        return;
    }
    float x[3], z[3];
    basisFor(axis, x, z);
    for (int k = 0; k < 3; ++k) out[k] = v[0] * x[k] + v[1] * axis[k] + v[2] * z[k];
}
inline void directionAt(float out[3], const float axis[3], float spread, float skip, float azimuth) {
    float theta = (skip + drawU() * (spread - skip)) * (kPi / 180.0f);
    float v[3] = {std::sin(theta) * std::sin(azimuth), std::cos(theta), std::sin(theta) * std::cos(azimuth)};
    alignToAxis(out, axis, v);
}
// trunc(phase) mod 256 as a table index, defined for any float (a negative phase wraps).
inline int phaseIndex(float phase) {
    if (phase >= 0.0f && phase < 2147483648.0f) return int(int32_t(phase) & 255);
    double t = std::trunc(double(phase));
    if (!(t == t)) return 0;
    double m = std::fmod(t, 256.0);
    if (m < 0) m += 256.0;
    return int(m);
}

// The countdown after an emission event: the interval, stretched by the rate table at `phase`
// (an entry of 0 never emits again).
inline float nextCountdown(const uint8_t* table, float interval, float phase) {
    if (!table) return interval;
    uint8_t entry = table[phaseIndex(phase)];
    return entry ? 128.0f * interval / entry : std::numeric_limits<float>::infinity();
}
// The bits of a particle's table_flags (0x1 alpha .. 0x10 scale) whose tables the graphic has.
inline uint32_t graphicTables(const ParticleGraphic* g) {
    if (!g) return 0;
    return (g->alpha_func.table ? 0x1u : 0u) | (g->red_func.table ? 0x2u : 0u) | (g->green_func.table ? 0x4u : 0u) |
           (g->blue_func.table ? 0x8u : 0u) | (g->scale_func.table ? 0x10u : 0u);
}
// particle_CurrentLook with graphicTables(p.graphic) given: the vertex writer keeps it while the
// graphic stays the same.
[[gnu::always_inline]] inline void lookWithTables(const Particle& p, uint32_t tables, uint32_t light,
                                                  uint32_t* colorOut, float* scaleOut) {
    const ParticleGraphic* g = p.graphic;
    uint32_t a = p.color >> 24, r = (p.color >> 16) & 255, gr = (p.color >> 8) & 255, b = p.color & 255;
    float s = p.scale;
    if (const uint32_t bound = p.table_flags & tables) {
        const int i = phaseIndex(p.phase);
        if (bound & 0x1) a = a * g->alpha_func.table[i] / 256;
        if (bound & 0x2) r = r * g->red_func.table[i] / 256;
        if (bound & 0x4) gr = gr * g->green_func.table[i] / 256;
        if (bound & 0x8) b = b * g->blue_func.table[i] / 256;
        if (bound & 0x10) {
            // The weight 1 - f goes to the next entry; the last entry stands in for the one past it.
            float f = p.phase - std::trunc(p.phase);
            int next = i < 255 ? i + 1 : 255;
            s = p.scale * ((1.0f - f) * g->scale_func.table[next] + f * g->scale_func.table[i]) / 128.0f;
        }
    }
    r = r * ((light >> 16) & 255) / 256;
    gr = gr * ((light >> 8) & 255) / 256;
    b = b * (light & 255) / 256;
    if (colorOut) *colorOut = (a << 24) | (r << 16) | (gr << 8) | b;
    if (scaleOut) *scaleOut = s;
}
inline void currentLook(const Particle& p, uint32_t light, uint32_t* colorOut, float* scaleOut) {
    lookWithTables(p, graphicTables(p.graphic), light, colorOut, scaleOut);
}

// A point through a row-major 4x4 (row vector, translation in row 3).
inline void transformPoint(float out[3], const float m[16], const float v[3]) {
    float r[3];
    for (int c = 0; c < 3; ++c) r[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c] + m[12 + c];
    std::memcpy(out, r, sizeof r);
}
inline float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Particle space (x = -game y, y = game z, z = game x, 1.0 = one unit) to 16.16 game axes and back.
void toFix(int32_t out[3], const float v[3]);
void fromFix(float out[3], const int32_t v[3]);
}  // namespace ptl
