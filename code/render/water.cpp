// The water surface and its reflection (see water.h).
//
// The surface is built in screen space each frame: rows parallel to the horizon, walked from it
// towards the water, three vertices a row (its ends and its midpoint), every vertex found by
// cutting the view ray through its pixel with the water plane. The fixed-function kinds write
// 40-byte screen vertices drawn through the layer's indexed lists; the pixel-program path writes
// 64-byte vertices (format 0x1404C4) into the water's own dynamic buffer, drawn as one strip.
//
// Shader vertex: screen position and 1/w; diffuse; specular; set 0 (2D) the bump texture's
// coordinates; sets 1 and 2 (3D) the rows of the bump matrix, each with the reflection lookup
// in its third place; set 3 (2D) the wave colour's coordinates.
#include "render/water.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "character/cmdact.h"
#include "character/local_player.h"
#include "character/rec.h"
#include "engine/math.h"
#include "engine/mathf.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/imagefile.h"
#include "gfx/material.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "gfx/target.h"
#include "gfx/texture.h"
#include "gfx/translucent.h"
#include "render/frame.h"
#include "render/optics.h"
#include "render/sky.h"
#include "render/stage_record.h"
#include "render/trn_draw.h"
#include "render/trn_view.h"
#include "render/view_setup.h"
#include "render/visibility.h"
#include "render/world_pass.h"
#include "terrain/env.h"
#include "terrain/trn_lod.h"
#include "terrain/view.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/tick.h"
#include "world/world_state.h"

WaterState water_State;

void water_Reset() {
    // Rebuilt in place: the record is too large for a temporary on the stack.
    std::destroy_at(&water_State);
    std::construct_at(&water_State);
}

namespace {

constexpr int N = WATER_WAVE_SIZE;
constexpr int kMask = N - 1;
constexpr uint32_t kWaveTextureFlags = 0x20140000u;
constexpr float kWaterFarDepth = 1.0e6f;

// The detail-3 surface: the bump texture's offsets turn the reflection lookup (t1/t2 hold the
// bump matrix rows with the reflection coordinates in their third place), the reflection is
// tinted by the vertex colour and the wave colour, and the alpha is the wave alpha times the
// vertex alpha.
constexpr const char* kSurfaceProgram =
    "vec4 gfx_ps() {\n"
    "  vec3 b = texture(t0, v_tex[0].xy).rgb * 2.0 - 1.0;\n"
    "  vec2 uv = vec2(dot(v_tex[1].xyz, b), dot(v_tex[2].xyz, b));\n"
    "  vec4 r = texture(t2, uv);\n"
    "  vec4 w = texture(t3, v_tex[3].xy);\n"
    "  vec3 c = clamp(r.rgb * v_diffuse.rgb * 2.0, 0.0, 1.0);\n"
    "  c = clamp(c * w.rgb * 4.0, 0.0, 1.0);\n"
    "  return vec4(c, clamp(w.a * v_diffuse.a * 2.0, 0.0, 1.0));\n"
    "}\n";

inline uint8_t clampByte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }
inline uint32_t argb(int32_t a, int32_t grey) {
    const uint32_t g = clampByte(grey);
    return uint32_t(clampByte(a)) << 24 | g << 16 | g << 8 | g;
}

// A sky picture (an 8-bit or 24-bit PCX) as a texture under `name`; the 8 x 8 built-in picture
// when it is missing or unreadable.
GTexture* loadSkyPicture(const char* name, const char* file, uint32_t flags) {
    ImageRec img;
    image_Clear(&img);
    GTexture* t = nullptr;
    if (file && file[0] && image_ReadPCX(&img, file) == IMAGE_OK && img.pixels && img.width > 0 && img.height > 0) {
        for (int32_t i = 0; i < int32_t(img.width) * int32_t(img.height); ++i) img.pixels[i] |= 0xFF000000u;
        t = ghw_TextureCreateFromPixels(name, img.pixels, img.width, img.height, 0, flags);
    }
    image_Free(&img);
    if (t) return t;
    uint32_t px[64];
    for (int i = 0; i < 64; ++i) px[i] = ((i ^ (i >> 3)) & 1) ? 0xFF8090B0u : 0xFF6078A0u;
    return ghw_TextureCreateFromPixels(name, px, 8, 8, 0, flags);
}

// ---- the camera of the frame, as the render core holds it (render space)
//
// The grid's screen depths are those of the camera's own projection (near plane 0.2, far plane
// the camera's), so the surface meets the terrain and objects in the depth buffer exactly.

struct Frame {
    MatrixF view, inverse;
    float px, py;  // projection scales
    float vp[4];   // viewport left, top, right, bottom (pixels, inclusive)
    float eye[3];
    float waterY;
};
Frame g_waterFrame;

void loadFrame(float waterY) {
    const R3dCamera& c = r3d_Camera();
    g_waterFrame.view = c.view;
    g_waterFrame.inverse = c.viewInverse;
    g_waterFrame.px = c.proj.m[0][0] != 0.0f ? c.proj.m[0][0] : 1.0f;
    g_waterFrame.py = c.proj.m[1][1] != 0.0f ? c.proj.m[1][1] : 1.0f;
    const GfxViewport& v = c.viewport;
    g_waterFrame.vp[0] = float(v.x);
    g_waterFrame.vp[1] = float(v.y);
    g_waterFrame.vp[2] = float(v.x + std::max<uint32_t>(v.width, 1) - 1);
    g_waterFrame.vp[3] = float(v.y + std::max<uint32_t>(v.height, 1) - 1);
    for (int a = 0; a < 3; ++a) g_waterFrame.eye[a] = c.viewInverse.m[3][a];
    g_waterFrame.waterY = waterY;
}

// Screen position of a render-space point; false behind the eye.
bool project(const float p[3], float* sx, float* sy) {
    const MatrixF& m = g_waterFrame.view;
    float c[3];
    for (int j = 0; j < 3; ++j) c[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
    if (c[2] <= 1e-4f) return false;
    const float w = g_waterFrame.vp[2] - g_waterFrame.vp[0] + 1, h = g_waterFrame.vp[3] - g_waterFrame.vp[1] + 1;
    *sx = g_waterFrame.vp[0] + (c[0] * g_waterFrame.px / c[2] + 1.0f) * 0.5f * w;
    *sy = g_waterFrame.vp[1] + (1.0f - c[1] * g_waterFrame.py / c[2]) * 0.5f * h;
    return true;
}

// The view ray through a pixel (render space, camera depth 1 per unit of length along it).
void rayAt(float sx, float sy, float out[3]) {
    const float w = g_waterFrame.vp[2] - g_waterFrame.vp[0] + 1, h = g_waterFrame.vp[3] - g_waterFrame.vp[1] + 1;
    const float cx = ((sx - g_waterFrame.vp[0]) / w * 2.0f - 1.0f) / g_waterFrame.px;
    const float cy = (1.0f - (sy - g_waterFrame.vp[1]) / h * 2.0f) / g_waterFrame.py;
    const MatrixF& m = g_waterFrame.inverse;
    for (int j = 0; j < 3; ++j) out[j] = cx * m.m[0][j] + cy * m.m[1][j] + m.m[2][j];
}

// Where a pixel's ray meets the water: the camera depth (far when it never does).
float waterDepthAt(float sx, float sy) {
    float r[3];
    rayAt(sx, sy, r);
    if (r[1] == 0.0f) return kWaterFarDepth;
    const float t = (g_waterFrame.waterY - g_waterFrame.eye[1]) / r[1];
    return t > 0.0f ? std::min(t, kWaterFarDepth) : kWaterFarDepth;
}

float stepFromAbove(float depth) {
    return float(std::clamp(int32_t(std::min(500.0f / std::max(depth, 1e-3f), 1e6f)), 2, 9));
}
float stepFromBelow(float) { return 4.0f; }

// One grid point: its world position on the plane, camera depth, view factor and the ray.
struct GridPoint {
    float world[3];
    float depth;
    float n;  // vertical share of the view ray
    float ray[3];
};
GridPoint gridPoint(float sx, float sy) {
    GridPoint g{};
    rayAt(sx, sy, g.ray);
    g.depth = waterDepthAt(sx, sy);
    for (int a = 0; a < 3; ++a) g.world[a] = g_waterFrame.eye[a] + g.ray[a] * g.depth;
    const float len = std::sqrt(g.ray[0] * g.ray[0] + g.ray[1] * g.ray[1] + g.ray[2] * g.ray[2]);
    g.n = len > 0.0f ? std::fabs(g.ray[1]) / len : 0.0f;
    return g;
}

// Puts a screen vertex of either kind on a row's point: its position, depth and 1/w; the point
// on the water.
template <class Vertex>
GridPoint placeVertex(Vertex* v, const WaterRow& row, int k, const WaterDepthTerms& terms) {
    const GridPoint g = gridPoint(row.x[k], row.y[k]);
    v->x = row.x[k];
    v->y = row.y[k];
    v->z = water_ScreenDepth(terms, g.depth);
    v->rhw = 1.0f / g.depth;
    return g;
}

WaterRow g_rows[WATER_GRID_ROWS];
GScreenVertex g_screen[WATER_GRID_ROWS * 3];

struct ShaderVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float t0[2], t1[3], t2[3], t3[2];
};
static_assert(sizeof(ShaderVertex) == 64, "the water's program vertices are 64 bytes");
ShaderVertex g_shader[WATER_GRID_ROWS * 3];
GDynamicVB g_dynamic;

int32_t fogUnits() { return std::max(render_ViewFogDistance() >> 16, 1); }

// The cloud scroll of the pass being drawn (texture units; 0 outside pass 0).
float g_skyScroll = 0.0f;

// The frame's camera with the water plane at `height` (16.16), and the rows of its grid.
int32_t loadGrid(int32_t height, bool below) {
    loadFrame(float(height) / 65536.0f);
    const WaterHorizon h = water_ComputeHorizon(g_waterFrame.waterY);
    if (!h.visible) return 0;
    return water_WalkRows(h, g_waterFrame.vp, below ? stepFromBelow : stepFromAbove, waterDepthAt, g_rows,
                          WATER_GRID_ROWS);
}

}  // namespace

// ---------------------------------------------------------------- resources

void water_CreateMaterial() {
    const GhwCaps& caps = ghw_CurrentCaps();
    if (water_State.detail > 2 && !caps.hwPixelShaders) water_State.detail = 2;
    WaterResources& r = water_State.res;
    if (!r.sky) {
        const uint32_t base = (water_State.detail > 1 ? 1u : 0u) | 0x10000u;
        r.sky1 = loadSkyPicture("sky1", env_State.cloudMap1, base);
        r.sky2 = loadSkyPicture("sky2", env_State.cloudMap2, base);
        if (r.sky1 && r.sky2) r.sky = ghw_MaterialCreate2Plain(r.sky2, r.sky1, 0x20600, 2);
    }
    water_InitWaves();
    water_ComputeWaves(0);
    if (!r.colour) r.colour = ghw_TextureCreateFromPixels("w2a", water_State.waves.colour, N, N, 0, kWaveTextureFlags);
    if (!r.bump) r.bump = ghw_TextureCreateFromPixels("w2b", water_State.waves.bump, N, N, 0, kWaveTextureFlags);
    GTexture* reflection = r.target ? &r.target->texture : nullptr;
    if (r.colour && !r.waves) r.waves = ghw_MaterialCreatePlain(r.colour, 1569);
    if (r.colour && r.sky1 && !r.skyWaves) r.skyWaves = ghw_MaterialCreate2Plain(r.colour, r.sky1, 132689, 2);
    if (reflection && !r.reflection) r.reflection = ghw_MaterialCreatePlain(reflection, 1536);
    if (!r.alphaFill) r.alphaFill = ghw_MaterialCreatePlain(nullptr, 546);
    if (!reflection || !r.colour) return;
    if (water_State.detail < 3) {
        if (!r.surfaceA) r.surfaceA = ghw_MaterialCreate2Plain(reflection, r.colour, 16909915, 2);
        if (!r.surfaceB) r.surfaceB = ghw_MaterialCreate2Plain(reflection, r.colour, 16909824, 2);
        for (GMaterial* m : {r.surfaceA, r.surfaceB})
            if (m) m->SetTexGen(0, 7, 0);
        return;
    }
    GfxDevice* dev = ghw_GetDevice();
    if (dev && !r.pixelShader) {
        const GfxShaderProgram program{kSurfaceProgram};
        if (dev->CreatePixelShader(&program, &r.pixelShader) != GFX_OK) r.pixelShader = 0;
    }
    GTexture* textures[4] = {r.bump, reflection, reflection, r.colour};
    // A lets the ground below show where the program's alpha is high (a steep view); B is opaque.
    const GPermRecord a = render_StageRecord(4, true, GFXBLEND_INVSRCALPHA, GFXBLEND_SRCALPHA);
    const GPermRecord b = render_StageRecord(4, false, GFXBLEND_ONE, GFXBLEND_ZERO);
    if (!r.surfaceA) r.surfaceA = ghw_MaterialCreateCustom3(textures, &a, r.pixelShader, 0x20000);
    if (!r.surfaceB) r.surfaceB = ghw_MaterialCreateCustom3(textures, &b, r.pixelShader, 0x20000);
}

void water_CreateReflectionTarget() {
    if (water_State.res.target) return;
    const int32_t edge = rec_State.captureFlags != 0 ? 512 : 256;
    water_State.res.target = ghw_TargetCreateEx(edge, edge, 1);
}

void water_Release() {
    WaterResources& r = water_State.res;
    for (GMaterial** m : {&r.sky, &r.waves, &r.skyWaves, &r.reflection, &r.surfaceA, &r.surfaceB, &r.alphaFill}) {
        if (*m) ghw_MaterialFree(*m);
        *m = nullptr;
    }
    for (GTexture** t : {&r.sky1, &r.sky2, &r.colour, &r.bump}) {
        if (*t) ghw_TextureFree(*t);
        *t = nullptr;
    }
    if (r.pixelShader)
        if (GfxDevice* dev = ghw_GetDevice()) dev->DeletePixelShader(r.pixelShader);
    r.pixelShader = 0;
}

void water_ReleaseReflectionTarget() {
    if (water_State.res.target) ghw_TargetFree(water_State.res.target);
    water_State.res.target = nullptr;
}

void water_CreateDynamicBuffer() {
    g_dynamic.Release();
    if (ghw_GetDevice()) g_dynamic.Create(WATER_SHADER_FVF, int32_t(sizeof(ShaderVertex)), WATER_DYNAMIC_VERTICES);
    water_State.res.dynamic = g_dynamic.buffer;
}

void water_ReleaseDynamicBuffer() {
    g_dynamic.Release();
    water_State.res.dynamic = nullptr;
}

// ---------------------------------------------------------------- waves

void water_InitWaves() {
    WaterWaves& w = water_State.waves;
    static int32_t values[WATER_WAVE_TEXELS];
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (int32_t& v : values) {
        v = int32_t(2 * math_Rand1()) - 65536;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    const int64_t range = int64_t(hi) - lo;
    const int64_t divisor = range + (range >> 8);
    for (int i = 0; i < WATER_WAVE_TEXELS; ++i)
        w.phase[i] = divisor > 0 ? uint8_t(std::min<int64_t>((int64_t(values[i]) - lo) * 256 / divisor, 255)) : 0;
    for (int i = 0; i < 256; ++i) w.sine[i] = int8_t(std::trunc(std::sin(float(i) * 0.024543693f) * 64.0f));
    w.updated = 0;
}

void water_ComputeWaves(int32_t counter) {
    WaterWaves& w = water_State.waves;
    w.scrollPhase = uint32_t(counter) * 3u << 24;
    const uint32_t s = uint32_t(counter) >> 1;
    uint8_t* A = w.a;
    uint8_t* B = w.b;
    for (int i = 0; i < WATER_WAVE_TEXELS; ++i) {
        const uint32_t a = w.phase[i];
        const int32_t v = w.sine[(a + ((a & 1) + 1) * s * 2) & 255] + 128;
        A[i] = clampByte(v);
    }
    // Two 2 x 2 box blurs, wrapping: A into B, then B into A.
    auto blur = [](const uint8_t* src, uint8_t* dst) {
        for (int y = 0; y < N; ++y) {
            const uint8_t* r0 = src + y * N;
            const uint8_t* r1 = src + ((y + 1) & kMask) * N;
            uint8_t* out = dst + y * N;
            for (int x = 0; x < N; ++x) {
                const int x1 = (x + 1) & kMask;
                out[x] = uint8_t((r1[x] + r0[x1] + r1[x1] + r0[x]) >> 2);
            }
        }
    };
    blur(A, B);
    blur(B, A);
    for (int y = 0; y < N; ++y) {
        const uint8_t* r0 = A + y * N;
        const uint8_t* r1 = A + ((y + 1) & kMask) * N;
        const uint8_t* up = A + ((y - 1) & kMask) * N;
        for (int x = 0; x < N; ++x) {
            const int x1 = (x + 1) & kMask, x0 = (x - 1) & kMask;
            const int32_t v = ((r1[x] + r0[x1] + r1[x1] + r0[x]) >> 2) - 128;
            const int32_t b = std::max(0, 128 - std::abs(v));
            w.colour[y * N + x] = uint32_t(255 - ((b * b >> 9) & 255)) << 24 | uint32_t(b) * 0x010101u;
            const int32_t du = std::clamp((r0[x] - r0[x0]) * 2 + 128, 0, 255);
            const int32_t dv = std::clamp((r0[x] - up[x]) * 2 + 128, 0, 255);
            w.bump[y * N + x] = uint32_t(du) << 16 | uint32_t(dv) << 8 | 0xFFu;
        }
    }
}

void water_UpdateWaves() {
    WaterWaves& w = water_State.waves;
    if (w.updated && w.updatedTick == world_State.tickCount) return;
    w.updated = 1;
    w.updatedTick = world_State.tickCount;
    water_ComputeWaves(world_State.tickCount);
    if (water_State.res.colour) ghw_TextureUpdate(water_State.res.colour, water_State.waves.colour);
    if (water_State.res.bump) ghw_TextureUpdate(water_State.res.bump, water_State.waves.bump);
}

// ---------------------------------------------------------------- surface rules

WaterDepthTerms water_DepthTerms(float fogFar) {
    const float f = std::max(fogFar, 1.0f);
    return {f / (f - 0.2f) * WATER_MAX_DEPTH, f * 0.2f / (f - 0.2f) * WATER_MAX_DEPTH};
}

float water_ScreenDepth(const WaterDepthTerms& t, float depth) {
    const float z = depth > 0.0f ? t.zA - t.zB / depth : 1e-7f;
    return std::clamp(z, 1e-7f, WATER_MAX_DEPTH);
}

WaterVertexColour water_VertexColour(int32_t kind, float depth, float n, int32_t fogUnits, uint32_t colour) {
    const int64_t F = std::max(fogUnits, 1);
    auto fog = [&](float scale) {
        const int64_t q = int64_t(std::min(double(depth) * scale, 2.0e9)) / F;
        return uint32_t(clampByte(int32_t(255 - std::min<int64_t>(q, 1024)))) << 24;
    };
    switch (kind) {
    case 1: {
        const uint32_t a = fog(229.5f) >> 24;
        return {a << 24 | (colour & 0xFFFFFFu), fog(229.5f)};
    }
    case 2: {
        const int32_t a = 271 - int32_t(n * 0.75f * 255.0f);
        const int32_t grey = std::clamp(int32_t((1.0f - n / 2.0f) * 96.0f), 0, 144);
        return {argb(a, grey), fog(255.0f)};
    }
    default: {
        const int32_t a = int32_t(n * 1.2f * 255.0f);
        const int32_t grey = int32_t((1.0f - n) * 96.0f);
        return {argb(a, grey), fog(229.5f)};
    }
    }
}

uint32_t water_ShaderColour(float share, int32_t below) {
    if (below) return 0xFFFFFFFFu;
    return argb(int32_t(share * 0.675f * 255.0f), int32_t((1.0f - share) * 192.0f));
}

float water_CloudScroll(int32_t skyScroll) { return float(skyScroll >> 10) / 1048576.0f; }

void water_SkyCoords(const float world[3], const float ray[3], float skyOffset, float skyScale, float scroll,
                     float out[2]) {
    const float s = skyOffset != 0.0f && ray[1] != 0.0f ? std::fabs(skyOffset / ray[1]) : 0.0f;
    out[0] = (world[2] + ray[2] * s) * skyScale + scroll;
    out[1] = (-world[0] - ray[0] * s) * skyScale;
}

bool water_PassDraws(int32_t pass, int32_t cameraHeight, int32_t waterHeight) {
    if (waterHeight == 0) return false;
    return pass == 0 ? cameraHeight > waterHeight : cameraHeight < waterHeight;
}

// ---------------------------------------------------------------- horizon and rows

bool water_ClipHorizon(float x, float y, float dx, float dy, const float vp[4], float out[4]) {
    // The line p + u d for every u, cut to [left, right + 1] x [top, bottom + 1].
    double lo = -1e30, hi = 1e30;
    const double p[2] = {x, y}, d[2] = {dx, dy};
    const double mins[2] = {vp[0], vp[1]}, maxs[2] = {double(vp[2]) + 1.0, double(vp[3]) + 1.0};
    for (int a = 0; a < 2; ++a) {
        if (std::fabs(d[a]) < 1e-12) {
            if (p[a] < mins[a] || p[a] > maxs[a]) return false;
            continue;
        }
        double u0 = (mins[a] - p[a]) / d[a], u1 = (maxs[a] - p[a]) / d[a];
        if (u0 > u1) std::swap(u0, u1);
        lo = std::max(lo, u0);
        hi = std::min(hi, u1);
    }
    if (lo > hi) return false;
    out[0] = float(p[0] + lo * d[0]);
    out[1] = float(p[1] + lo * d[1]);
    out[2] = float(p[0] + hi * d[0]);
    out[3] = float(p[1] + hi * d[1]);
    return true;
}

WaterHorizon water_ComputeHorizon(float waterY) {
    WaterHorizon h{};
    const float* e = g_waterFrame.eye;
    const MatrixF& inv = g_waterFrame.inverse;
    float fx = inv.m[2][0], fz = inv.m[2][2];
    const float len = std::sqrt(fx * fx + fz * fz);
    if (len > 0.0f) fx /= len, fz /= len;
    const float sx = inv.m[0][0], sz = inv.m[0][2];
    const float A[3] = {e[0] + fx * 2000.0f, waterY, e[2] + fz * 2000.0f};
    const float B[3] = {A[0] + sx * 1000.0f, waterY, A[2] + sz * 1000.0f};
    const float C[3] = {e[0] + fx * 1000.0f, waterY, e[2] + fz * 1000.0f};
    float a[2], b[2], c[2];
    if (!project(A, &a[0], &a[1]) || !project(B, &b[0], &b[1]) || !project(C, &c[0], &c[1])) return h;
    h.x = a[0];
    h.y = a[1];
    h.dx = b[0] - a[0];
    h.dy = b[1] - a[1];
    if (h.dy == 0.0f) h.dy = 1e-6f;
    float wx = c[0] - a[0], wy = c[1] - a[1];
    const float wl = std::sqrt(wx * wx + wy * wy);
    if (wl > 0.0f) wx /= wl, wy /= wl;
    else wx = 0.0f, wy = 1.0f;
    h.wx = wx;
    h.wy = wy;
    const float* vp = g_waterFrame.vp;
    const bool inside = a[0] >= vp[0] && a[0] <= vp[2] + 1 && a[1] >= vp[1] && a[1] <= vp[3] + 1;
    float ends[4];
    if (inside || water_ClipHorizon(h.x, h.y, h.dx, h.dy, vp, ends)) {
        h.visible = 1;
        return h;
    }
    // The horizon misses the view: all water, or none.
    const float cx = (vp[0] + vp[2]) * 0.5f - a[0], cy = (vp[1] + vp[3]) * 0.5f - a[1];
    const float d1 = wx * (c[0] - a[0]) + wy * (c[1] - a[1]);
    const float d2 = wx * cx + wy * cy;
    if ((d1 > 0 && d2 > 0) || (d1 < 0 && d2 < 0)) {
        h.x = wx < 0 ? vp[2] + 1 : vp[0];
        h.y = wy < 0 ? vp[3] + 1 : vp[1];
        h.visible = 1;
    }
    return h;
}

int32_t water_WalkRows(const WaterHorizon& h, const float vp[4], WaterStepFn step, float (*depth)(float, float),
                       WaterRow* rows, int32_t capacity) {
    if (!h.visible || capacity < 1) return 0;
    int32_t n = 0;
    float t = 0.0f, last = 0.0f;
    // A row is cut to the view grown by half a pixel and then held inside it, so a row along an
    // edge still spans the view rather than touching it at one corner.
    const float grown[4] = {vp[0] - 0.5f, vp[1] - 0.5f, vp[2] + 0.5f, vp[3] + 0.5f};
    auto rowAt = [&](float at, WaterRow* out) {
        float e[4];
        if (!water_ClipHorizon(h.x + h.wx * at, h.y + h.wy * at, h.dx, h.dy, grown, e)) return false;
        for (int k = 0; k < 4; k += 2) {
            e[k] = std::clamp(e[k], vp[0], vp[2] + 1.0f);
            e[k + 1] = std::clamp(e[k + 1], vp[1], vp[3] + 1.0f);
        }
        *out = WaterRow{{e[0], (e[0] + e[2]) * 0.5f, e[2]}, {e[1], (e[1] + e[3]) * 0.5f, e[3]}};
        return true;
    };
    while (n < capacity) {
        if (rowAt(t, &rows[n])) {
            last = step(depth(rows[n].x[1], rows[n].y[1]));
            ++n;
            t += last;
            continue;
        }
        // Past the edge: the last position still inside, one pixel at a time back, ends the walk.
        if (n > 0 && last >= 2.0f)
            for (int32_t k = 1; k <= int32_t(last) - 1; ++k)
                if (rowAt(t - float(k), &rows[n])) {
                    ++n;
                    break;
                }
        break;
    }
    return n;
}

// ---------------------------------------------------------------- drawing

void water_DrawSurface(int32_t height, uint32_t colour, int32_t below, float skyScale, float skyOffset, int32_t kind) {
    const int32_t rows = loadGrid(height, below != 0);
    if (rows < 2) return;
    const WaterDepthTerms terms = water_DepthTerms(r3d_Camera().farPlane);
    const float w = g_waterFrame.vp[2] - g_waterFrame.vp[0] + 1, h = g_waterFrame.vp[3] - g_waterFrame.vp[1] + 1;
    int32_t sine = 0, cosine = 0;
    uint32_t phase = water_State.waves.scrollPhase;
    for (int32_t r = 0; r < rows; ++r)
        for (int k = 0; k < 3; ++k) {
            GScreenVertex& v = g_screen[r * 3 + k];
            const GridPoint g = placeVertex(&v, g_rows[r], k, terms);
            const WaterVertexColour c = water_VertexColour(kind, g.depth, g.n, fogUnits(), colour);
            v.diffuse = c.diffuse;
            v.specular = c.specular;
            v.u0 = g.world[2] / 64.0f;
            v.v0 = -g.world[0] / 64.0f;
            if (kind == 3) {
                // The reflection target holds the mirrored view: the same column, the row upside down.
                math_SinCosFast(phase, &sine, &cosine);
                phase += 1431655765u;
                const float a1 = std::min(1.0f, 400.0f / g.depth + 0.25f) * 0.8f;
                const float a2 = std::min(2.0f, 300.0f / g.depth + 0.15f) / 2.0f;
                v.u1 = (v.x - g_waterFrame.vp[0]) / w + float(sine) / 4194304.0f * a1 * 0.01f;
                v.v1 = 1.0f - (v.y - g_waterFrame.vp[1]) / h + float(cosine) / 4194304.0f * a2 * 0.01f;
            } else {
                float sky[2];
                water_SkyCoords(g.world, g.ray, below ? 0.0f : skyOffset, skyScale, below ? 0.0f : g_skyScroll, sky);
                v.u1 = sky[0];
                v.v1 = sky[1];
            }
        }
    // Bands of rows as triangle lists, a run of rows at a time (the 2D buffers hold 1,600 vertices).
    constexpr int32_t kRun = 256;
    static uint16_t indices[(kRun - 1) * 12];
    for (int32_t first = 0; first + 1 < rows; first += kRun - 1) {
        const int32_t count = std::min(kRun, rows - first);
        int32_t n = 0;
        for (int32_t r = 0; r + 1 < count; ++r)
            for (int k = 0; k < 2; ++k) {
                const uint16_t a = uint16_t(r * 3 + k), b = uint16_t(a + 1), c = uint16_t(a + 3), d = uint16_t(a + 4);
                const uint16_t tri[6] = {a, b, c, b, d, c};  // clockwise on screen
                std::memcpy(&indices[n], tri, sizeof tri);
                n += 6;
            }
        ghw_DrawIndexedPrimitive(GFXPT_TRIANGLELIST, &g_screen[first * 3], count * 3, indices, n);
    }
}

void water_DrawSurfaceShader(int32_t height, int32_t below) {
    GfxDevice* dev = ghw_GetDevice();
    if (!dev || !g_dynamic.buffer) return;
    const int32_t rows = loadGrid(height, below != 0);
    if (rows < 2) return;
    const WaterDepthTerms terms = water_DepthTerms(r3d_Camera().farPlane);
    const float w = g_waterFrame.vp[2] - g_waterFrame.vp[0] + 1, h = g_waterFrame.vp[3] - g_waterFrame.vp[1] + 1;
    const MatrixF& inv = g_waterFrame.inverse;
    const float scroll = float(water_State.waves.scrollPhase >> 8) / 16777216.0f;
    for (int32_t r = 0; r < rows; ++r)
        for (int k = 0; k < 3; ++k) {
            ShaderVertex& v = g_shader[r * 3 + k];
            const GridPoint g = placeVertex(&v, g_rows[r], k, terms);
            v.diffuse = water_ShaderColour(g.n, below);
            v.specular = water_VertexColour(3, g.depth, g.n, fogUnits(), 0).specular;
            v.t0[0] = g.world[2] / 64.0f + scroll;
            v.t0[1] = -g.world[0] / 64.0f;
            const float a = std::min(0.05f, 20.0f / std::max(g.depth, 1.0f));
            const float ru = (v.x - g_waterFrame.vp[0]) / w, rv = 1.0f - (v.y - g_waterFrame.vp[1]) / h;
            v.t1[0] = inv.m[2][0] * -3.0f * a;
            v.t1[1] = inv.m[2][2] * -3.0f * a;
            v.t1[2] = ru;
            v.t2[0] = inv.m[0][0] * -0.5f * a;
            v.t2[1] = inv.m[0][2] * -0.5f * a;
            v.t2[2] = rv;
            v.t3[0] = v.t0[0] - scroll;
            v.t3[1] = v.t0[1];
        }
    // One strip through every band (two repeated vertices join bands), drawn in buffer-sized parts
    // that overlap by two vertices.
    static std::vector<const ShaderVertex*> strip;
    strip.clear();
    for (int32_t r = 0; r + 1 < rows; ++r) {
        if (r > 0) strip.push_back(&g_shader[r * 3]), strip.push_back(&g_shader[r * 3]);
        for (int k = 0; k < 3; ++k) strip.push_back(&g_shader[r * 3 + k]), strip.push_back(&g_shader[(r + 1) * 3 + k]);
        strip.push_back(strip.back());
    }
    dev->SetVertexShader(WATER_SHADER_FVF);
    const int32_t total = int32_t(strip.size());
    for (int32_t first = 0; first + 2 < total; first += WATER_DYNAMIC_VERTICES - 2) {
        const int32_t count = std::min(WATER_DYNAMIC_VERTICES, total - first);
        int32_t start = 0;
        void* out = nullptr;
        if (g_dynamic.Lock(count, &start, &out) != 0) return;
        auto* dst = static_cast<ShaderVertex*>(out);
        for (int32_t i = 0; i < count; ++i) dst[i] = *strip[size_t(first + i)];
        g_dynamic.Unlock();
        dev->SetStreamSource(0, g_dynamic.buffer, sizeof(ShaderVertex));
        dev->DrawPrimitive(GFXPT_TRIANGLESTRIP, uint32_t(start), uint32_t(count - 2));
    }
}

void water_Draw(int32_t pass) {
    r3d_EndModelDraw();
    r3d_SetCullClockwise(0);
    ghw_SetFogMode(0);
    const int32_t water = env_State.waterHeight;
    if (!water_PassDraws(pass, view_State.current.position[2], water)) return;
    water_UpdateWaves();
    GfxDevice* dev = ghw_GetDevice();
    WaterResources& r = water_State.res;
    const float skyOffset =
        (float(view_State.current.position[2]) + float(water) - float(env_State.skyHeight)) / 65536.0f;
    auto alphaRef = [&](uint32_t ref) {
        if (dev) dev->SetRenderState(GFXRS_ALPHAREF, ref);
    };
    if (pass == 1) {
        if (water_State.detail <= 1) {
            if (r.waves) ghw_MaterialSelect(r.waves, 0x500000);
            water_DrawSurface(water, env_State.waterColour | 0xFF000000u, 1, 2.0f, 0.0f, 2);
        } else if (water_State.detail == 2) {
            if (r.surfaceB) ghw_MaterialSelect(r.surfaceB, 0x500000);
            alphaRef(32);
            water_DrawSurface(water, 0x80606060u, 1, 2.0f, skyOffset, 3);
        } else {
            if (r.surfaceB) ghw_MaterialSelect(r.surfaceB, 0x500000);
            alphaRef(32);
            water_DrawSurfaceShader(water, 1);
        }
        ghw_MaterialSelect(ghw_GetSysMaterial(1), 0);
        return;
    }
    if (!r.sky) return;
    // The reflected sky moves with the clouds of the dome.
    g_skyScroll = water_CloudScroll(env_State.skyScroll);
    switch (water_State.detail) {
    case 0:
        ghw_MaterialSelect(ghw_GetSysMaterial(2), 0x100000);
        water_DrawSurface(water, 0x8060607Fu, 0, 0.00012207031f, skyOffset, 2);
        break;
    case 1:
        if (r.skyWaves) ghw_MaterialSelect(r.skyWaves, 0x100000);
        alphaRef(32);
        water_DrawSurface(water, 0xC0808080u, 0, 0.00012207031f, skyOffset, 2);
        break;
    case 2:
        if (r.surfaceA) ghw_MaterialSelect(r.surfaceA, 0x500000);
        alphaRef(32);
        water_DrawSurface(water, 0x80606060u, 0, 2.0f, skyOffset, 3);
        break;
    default:
        if (r.surfaceA) ghw_MaterialSelect(r.surfaceA, 0x500000);
        alphaRef(32);
        water_DrawSurfaceShader(water, 0);
        break;
    }
    g_skyScroll = 0.0f;
    ghw_MaterialSelect(ghw_GetSysMaterial(1), 0);
    water_DrawWakes();
}

// ---------------------------------------------------------------- reflection

ViewCamera water_ReflectionCamera(const ViewCamera& c, int32_t waterHeight, const int32_t* binocularOffsets) {
    const bool below = c.z < waterHeight;
    ViewCamera m = c;
    if (!below) {
        m.z = int32_t(std::clamp(2 * int64_t(waterHeight) - c.z, int64_t(INT32_MIN), int64_t(INT32_MAX)));
        m.pitch = uint32_t(0) - c.pitch;
        m.roll = uint32_t(0) - c.roll;
    }
    if (binocularOffsets) {
        m.yaw += uint32_t(binocularOffsets[0]);
        m.pitch += below ? uint32_t(binocularOffsets[1]) : uint32_t(0) - uint32_t(binocularOffsets[1]);
    }
    return m;
}

void water_RenderReflection(const ViewCamera* camera) {
    if (water_State.detail < 2 || env_State.waterHeight == 0 || !camera || !water_State.res.target) return;
    GTarget* target = water_State.res.target;
    const int32_t edge = target->width;
    const ViewFrustum saved = view_State.current;
    // Indoors with the terrain hidden the reflection holds no ground and no sky.
    const bool terrain = !(dcb_State.indoorFlags & 2);
    const int32_t* offsets = cmdact_State.binocularsInUse ? frame_State.latches.binocularOffsets : nullptr;
    const ViewCamera mirrored = water_ReflectionCamera(*camera, env_State.waterHeight, offsets);
    const TerrainView v = terrain ? render_CullSquareView(mirrored, edge) : render_SquareView(mirrored, edge);
    const uint32_t clear = terrain ? env_State.skyFog.current : 0;
    if (ghw_TargetSelect(target, clear, 0.999969482421875f) == 0) {
        const bool opened = ghw_BeginScene() == 0;
        render_SetSquareCamera(v, edge);
        r3d_EndModelDraw();
        ghw_SetFogColor(clear);
        ghw_SetFogMode(0);
        if (terrain) {
            sky_DrawDomeWithSkyFog();
            trn_DrawViewRecord(&v);
        }
        // Visibility from the unmirrored camera over the target, then the mirrored frustum again.
        const ViewFrustum mirrored = view_State.current;
        ViewCamera plain = *camera;
        render_FitCamera(&plain, edge, edge);
        plain.fov = view_State.current.fov;
        view_SetupFrustum(&view_State.current, &plain);
        render_BuildReflectionVisibility(camera->z < env_State.waterHeight ? 1 : 0);
        view_SetFrustum(mirrored);
        render_WorldLight();
        if (water_State.detail >= 3) {
            GScreenVertex q[4];
            const float e = float(edge);
            const float xy[4][2] = {{0, 0}, {e, 0}, {0, e}, {e, e}};
            for (int i = 0; i < 4; ++i)
                q[i] = GScreenVertex{xy[i][0], xy[i][1], 0.1f, 1.0f, 0xFF404040u, 0, 0, 0, 0, 0};
            ghw_MaterialSelect(ghw_GetSysMaterial(2), 0);
            if (GfxDevice* dev = ghw_GetDevice()) {
                dev->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
                dev->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_ZERO);
                dev->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_SRCCOLOR);
            }
            ghw_DrawPrimitive(GFXPT_TRIANGLESTRIP, q, 4);
        }
        sky_DrawSun();
        r3d_FlushTranslucent();
        r3d_LightingOff();
        if (water_State.res.alphaFill) {
            GMaterial* prevMaterial = ghw_SetDrawMaterial(water_State.res.alphaFill);
            ghw_SetDrawColor(0xFF000000u);
            const float prevDepth = ghw_DrawDepth();
            ghw_SetDrawDepth(0.1f);
            const float tex[4] = {0, 0, 1, 1}, rect[4] = {0, 0, float(edge), float(edge)};
            ghw_DrawTexturedRect(tex, rect);
            ghw_SetDrawDepth(prevDepth);
            ghw_SetDrawMaterial(prevMaterial);  // later 2D draws must not use the water's material
        }
        if (opened) ghw_EndScene();
        ghw_TargetDeselect(target);
    }
    view_SetFrustum(saved);
}

void water_RenderMainReflection() {
    // The camera's own position and angles, as the camera update left them this frame: the
    // reflection adds the binocular offsets itself.
    ViewCamera c{};
    c.x = cam_State.position[0];
    c.y = cam_State.position[1];
    c.z = cam_State.position[2];
    c.yaw = uint32_t(cam_State.yaw);
    c.pitch = uint32_t(cam_State.pitch);
    c.roll = uint32_t(cam_State.roll);
    water_RenderReflection(&c);
}
