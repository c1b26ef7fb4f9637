/*
 * Draws rigid and skinned models on the render device and answers where a model's user points lie
 * in the world. A draw reads the animation clock, turns the caller's pose into bone matrices, then
 * walks batches by list and layer; r3d_SetupMeshPass readies textures, fog and material for each
 * before the vertex streams and programs are set and the batch is issued. The clock, the blend
 * mode, the bone array and the skin palette are shared file state, so the clock must be read
 * before bones are computed, and the blend mode set before passes are set up. Both draw paths end
 * by restoring the fixed-function states.
 */
#include "gfx/model_draw.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/bytes.h"
#include "gfx/ctrlreg.h"
#include "gfx/draw2d.h"
#include "gfx/envcube.h"
#include "gfx/ghw.h"
#include "gfx/light.h"
#include "gfx/material.h"
#include "gfx/model_cache.h"
#include "gfx/model_local.h"
#include "gfx/model_pool.h"
#include "gfx/r3d.h"
#include "gfx/translucent.h"
#include "platform/platform.h"

namespace {

// Null means the platform's coarse millisecond tick is used instead.
uint32_t (*g_clockSource)() = nullptr;
uint32_t g_animClock = 0;    // 1/256 s
int32_t g_blendMode = 0;     // the mode requested last
// Compared with each request so that repeated modes cost no device calls; the device and this
// value must change together.
int32_t g_deviceBlend = -1;  // the mode the device holds (-1: unknown)
// Raw record of the mesh set up last, after the variant choice. A setup that returns null before
// reaching it leaves the earlier record in place.
const uint8_t* g_curRecord = nullptr;

uint32_t packColor(const GfxColorValue& c) {
    // Rounds first and clamps after, because summed colours can pass 1: 0.5 gives 127.5 and rounds
    // to 128, while 1.4 gives 357 and is held at 255.
    auto ch = [](float v) { return uint32_t(std::clamp(std::lround(v * 255.0f), 0L, 255L)); };
    return ch(c.a) << 24 | ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
}

GfxColorValue add(const GfxColorValue& a, const GfxColorValue& b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}

// Selector bytes come from pass data, so one beyond the table falls back to entry 0 instead of
// reading past the end.
int32_t sourceIndex(uint8_t b, int32_t count) { return b < count ? b : 0; }

void setConst(uint32_t reg, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    ghw_GetDevice()->SetVertexShaderConstant(reg, v, 1);
}

void transposeInto(float out[16], const MatrixF& m) {
    // Row r of the output is column r of the matrix, so a vertex program can form each output
    // component as one dot product with one register.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r * 4 + c] = m.m[c][r];
}

}  // namespace

void model_SetClockSource(uint32_t (*millis)()) { g_clockSource = millis; }

uint32_t model_ReadClock() {
    // every draw reads the clock: the cheap read of the system tick is fine enough for 1/256 s
    const uint64_t ms = g_clockSource ? g_clockSource() : plat_MillisecondsCoarse();
    // The product is taken in 64 bits, since 32 bits would overflow after about 4.6 hours of
    // milliseconds. 1500 ms gives 384, which is one and a half seconds.
    g_animClock = static_cast<uint32_t>(ms * 256 / 1000);
    return g_animClock;
}

uint32_t model_AnimClock() { return g_animClock; }

// Returns how far a channel stands between its two end values, with 65536 as the whole way. Byte 0
// is the kind, byte 1 the phase or control register, byte 2 the rate. Kinds below 16 are off and
// return -1, but callers must test the kind as well, because -1 could also be a true weight.
int32_t model_ChannelWeight(const uint8_t* ch, uint32_t clock) {
    const int32_t kind = ch[0];
    if (kind < 16) return -1;
    if (kind == 24) return 0;
    if (kind == 113 || kind == 114) {
        // A register number out of range reads register 0.
        const int32_t reg = ch[1] < MODEL_CTRLREG_COUNT ? ch[1] : 0;
        return model_State.ctrlRegs[reg];
    }
    // The clock's product may wrap at 32 bits without harm, as just its low 16 bits are kept. A
    // rate of 128 advances 256 * 128 = 32768 a second, half a cycle. The phase is added after the
    // mask, so the position can reach 65535 + 255 * 256 = 130815, and model_SampleWave has to
    // accept positions beyond one cycle.
    const uint32_t pos = ((clock * ch[2]) & 0xFFFF) + uint32_t(ch[1]) * 256;
    return model_SampleWave(kind, static_cast<int32_t>(pos));
}

// Blends two signed 16-bit ends and scales by 1/255. With ends 0 and 255 and weight 32768 the
// shift gives 127, so the result is about 0.498. A channel that is off yields 1, which leaves a
// product unchanged.
float model_ChannelScalar(const uint8_t* ch, uint32_t clock) {
    const int32_t w = model_ChannelWeight(ch, clock);
    if (w < 0 && ch[0] < 16) return 1.0f;
    const int64_t a = get_i16le(ch + 4), b = get_i16le(ch + 6);
    return float(a + ((int64_t(w) * (b - a)) >> 16)) / 255.0f;
}

// Same blend as model_ChannelScalar but in 16.16, reading the ends as 8.8: ends 256 and 512 at
// weight 32768 give 65536 + 32768 = 98304, or 1.5. A channel that is off yields 0 here, not 1.
int32_t model_ChannelValue(const uint8_t* ch, uint32_t clock) {
    const int32_t w = model_ChannelWeight(ch, clock);
    if (ch[0] < 16) return 0;
    const int64_t a = get_i16le(ch + 4), b = get_i16le(ch + 6);
    return static_cast<int32_t>(a * 256 + ((int64_t(w) * (b - a)) >> 8));
}

// Blends two packed colours per component, red from bits 16 to 23 down to blue in the low byte.
// Alpha comes back as 0, so transparency has to come from a scalar source.
GfxColorValue model_ChannelColor(const uint8_t* ch, uint32_t clock) {
    if (ch[0] < 16) return {0, 0, 0, 0};
    const int64_t w = model_ChannelWeight(ch, clock);
    const uint32_t ca = get_u32le(ch + 4), cb = get_u32le(ch + 8);
    float out[3];
    for (int i = 0; i < 3; ++i) {
        const int64_t a = (ca >> (16 - 8 * i)) & 255, b = (cb >> (16 - 8 * i)) & 255;
        out[i] = float(a + ((w * (b - a)) >> 16)) / 255.0f;
    }
    return {out[0], out[1], out[2], 0.0f};
}

// Swaps a mesh for one of the alternatives stored after it, as picked by the selection for the
// record's slot. When variants are off, or the record's count or slot makes no sense, or the
// target lies outside the table, the mesh itself comes back. A null end also means no swap.
const ModelMesh* model_VariantMesh(const ModelMesh* mesh, const ModelMesh* end) {
    const uint8_t* r = mesh->raw;
    if (!r3d_CurState()->useVariants || !(get_u32le(r + 16) & 0x10)) return mesh;
    const int32_t count = static_cast<int8_t>(r[22]), slot = static_cast<int8_t>(r[23]);
    if (slot < 0 || slot >= R3D_VARIANT_SLOTS || count <= 0) return mesh;
    // The remainder of a negative selection is negative, so the count is added back: -1 with 4
    // variants becomes 3.
    int32_t n = r3d_State.variantSel[slot] % count;
    if (n < 0) n += count;
    // Records with byte 61 set are spaced two entries apart, so variant 3 of such a mesh is 6
    // entries on.
    const int32_t step = r[61] ? 2 : 1;
    const ModelMesh* v = mesh + int64_t(n) * step;
    return end && v < end ? v : mesh;
}

// Readies the device for one layer of a mesh and returns the pass to draw, or null when the layer
// is to be skipped. Callers must treat null as "do not draw". It needs g_animClock and the blend
// mode to be current, and it leaves streams, vertex program and transforms to the caller.
const ModelPass* r3d_SetupMeshPass(const ModelMesh* mesh, int32_t layer, const ModelMesh* end) {
    if (!mesh || layer < 0 || layer > 3) return nullptr;
    const R3dState& st = *r3d_CurState();
    // The pass set is taken from the mesh as passed in, before the variant is chosen, so a variant
    // changes the record and textures but not the passes. Water-line mode wins over the shadow
    // pass when both are on.
    const PassSet* set = static_cast<const PassSet*>(mesh->passSet[st.waterLineMode ? 2 : st.shadowPass ? 1 : 0]);
    if (!set) return nullptr;
    const ModelPass* pass = &set->pass[layer];
    // Layer 0 is drawn even without a material; a higher layer with none does not exist.
    if (layer > 0 && (!pass->material || st.firstLayerOnly)) return nullptr;

    mesh = model_VariantMesh(mesh, end);
    const uint8_t* r = mesh->raw;
    const uint32_t flags = get_u32le(r + 16);
    // A mesh is dropped if it has any excluded flag, or lacks any one of the required flags. The
    // variant's flags are the ones tested.
    if ((flags & st.excludeMask) || (flags & st.requireMask) != st.requireMask) return nullptr;
    g_curRecord = r;

    // Bytes 132 to 135 name the system texture slot for each of the mesh's four textures; 0 means
    // unused. Slots not named keep what an earlier mesh put there.
    for (int i = 0; i < 4; ++i)
        if (r[132 + i] && r[132 + i] < GHW_SYS_TEXTURES)
            ghw_State.sysTextures[r[132 + i]] = static_cast<GTexture*>(mesh->sysTexture[i]);
    // Read after the loop above, since slots 19 and 20 fall back to this mesh's own textures in
    // slots 1 and 3 when no face texture is given.
    GTexture* slot1 = ghw_State.sysTextures[1];
    GTexture* slot3 = ghw_State.sysTextures[3];
    ghw_State.sysTextures[19] = r3d_FaceTexture(1) ? r3d_FaceTexture(1) : slot1;
    ghw_State.sysTextures[20] = r3d_FaceTexture(2) ? r3d_FaceTexture(2) : slot3;
    r3d_PlaceEnvCubes();
    // Has to follow the slot 19 assignment, or the face texture would replace the override.
    if (st.overrideTexture)
        ghw_State.sysTextures[1] = ghw_State.sysTextures[2] = ghw_State.sysTextures[19] = st.overrideTexture;

    // Tests the requested mode, which is why r3d_SetBlendMode has to come before the pass setup.
    // Modes 2 and 3 take fog from a mesh flag in place of the pass's own fog byte.
    const bool softBlend = g_blendMode == 2 || g_blendMode == 3;
    ghw_SetFogMode(softBlend ? ((flags & 0x100000) ? 4 : 0) : pass->flags[3]);

    if (st.texAnim) {
        auto animate = [&](const uint8_t* u, const uint8_t* v, int32_t slot) {
            // The matrix is skipped when both channels are off, leaving the slot as it was; one
            // live channel is enough to rebuild it.
            if (u[0] < 16 && v[0] < 16) return;
            std::memcpy(&ghw_State.texMatrices[slot], model_TexAnimMatrix(g_animClock, u, v), sizeof(GfxMatrix));
        };
        animate(r + 80, r + 88, 8);
        if (r[61]) animate(r + 232, r + 240, 9);
    }

    const R3dLightData& ld = r3d_LightData();
    ghw_SetTextureFactor((pass->flags[2] & 4) && !r3d_SceneLights().sunOn ? ld.skyFactor : ld.sunFactor);

    // With mesh materials on, the override material is not looked at, even if the pass has no
    // material of its own.
    if (st.useMeshMaterial) {
        if (pass->material) ghw_MaterialSelect(pass->material, (pass->flags[0] & 1) ? 0x400000 : 0);
    } else if (st.overrideMaterial) {
        ghw_MaterialSelect(st.overrideMaterial, 0);
    }

    if (st.alphaRef) {
        ghw_SetAlphaRef(st.alphaRef);
    } else if (st.meshAlphaTest) {
        // Flag 4 is tested last and so wins over flag 2: a byte of 128 gives 128 under flag 2, but
        // -128 under flag 4 or under both. With neither flag the reference goes back to 0, so the
        // last mesh's value does not linger.
        int32_t ref = 0;
        if (flags & 2) ref = r[59];
        if (flags & 4) ref = -int32_t(r[59]);
        ghw_SetAlphaRef(ref);
    }

    if (st.colorAnim) {
        // Both animated sources have to be stored before r3d_ApplyMeshMaterial, which may pick
        // them through the pass's selectors.
        r3d_State.scalarSrc[3] = model_ChannelScalar(r + 108, g_animClock);
        r3d_State.colorSrc[4] = model_ChannelColor(r + 96, g_animClock);
        r3d_ApplyMeshMaterial(r, pass);
    }
    return pass;
}

const uint8_t* model_CurrentRecord() { return g_curRecord; }

// Builds the device material by indirection: the record's constant colours go into the shared
// source tables, then the pass's selector bytes say which table entries feed each term. Sources
// filled elsewhere, such as the animated ones, must already be current.
void r3d_ApplyMeshMaterial(const uint8_t* r, const ModelPass* pass) {
    if (!r || !pass) return;
    r3d_State.scalarSrc[2] = float(r[58]) / 255.0f;
    r3d_State.colorSrc[2] = r3d_UnpackRgb(get_u32le(r + 24));
    r3d_State.colorSrc[3] = r3d_UnpackRgb(get_u32le(r + 44));
    const uint8_t* s = pass->sources;
    auto c = [&](int i) { return r3d_State.colorSrc[sourceIndex(s[i], R3D_COLOR_SOURCES)]; };
    auto f = [&](int i) { return r3d_State.scalarSrc[sourceIndex(s[i], R3D_SCALAR_SOURCES)]; };
    GfxMaterial m{};
    // With flat materials all colour terms stay zero and the ambient state is cleared, so what
    // remains of the material is its alpha.
    if (r3d_SceneLights().flatMaterials) {
        ghw_GetDevice()->SetRenderState(GFXRS_AMBIENTMATERIALSOURCE, 0);
        ghw_GetDevice()->SetRenderState(GFXRS_EMISSIVEMATERIALSOURCE, 0);
        ghw_GetDevice()->SetRenderState(GFXRS_AMBIENT, 0);
    } else {
        m.diffuse = c(4);
        m.ambient = add(c(0), c(1));
        m.emissive = add(c(2), c(3));
        // Selector 5 tints the three colour terms; values 0 and 1 mean no tint. The tint is
        // applied after the pairs are added, so it scales both parts of each sum, and it leaves
        // alpha alone.
        if (s[5] >= 2) {
            const GfxColorValue k = c(5);
            for (GfxColorValue* v : {&m.diffuse, &m.ambient, &m.emissive}) {
                v->r *= k.r;
                v->g *= k.g;
                v->b *= k.b;
            }
        }
        ghw_GetDevice()->SetRenderState(GFXRS_AMBIENT, packColor(c(11)));
        // Selector bytes 8 and 9 go to the device as they are, unlike the others, which index the
        // source tables.
        ghw_GetDevice()->SetRenderState(GFXRS_AMBIENTMATERIALSOURCE, s[8]);
        ghw_GetDevice()->SetRenderState(GFXRS_EMISSIVEMATERIALSOURCE, s[9]);
    }
    // Alpha is a product of two selected scalars and the draw's own alpha, so any of them at 0
    // hides the mesh where alpha is blended. It is set outside the branch because flat materials
    // need it too.
    m.diffuse.a = f(7) * f(6) * r3d_DrawAlpha();
    ghw_GetDevice()->SetMaterial(m);
    ghw_GetDevice()->SetRenderState(GFXRS_DIFFUSEMATERIALSOURCE, 0);
    ghw_GetDevice()->SetRenderState(GFXRS_LIGHTING, 1);
}

// Loads the constants that do not depend on a bone: vertex registers 8 to 20 and pixel registers 4
// and 6. Registers 0 to 7 and 21 up belong to the transforms, lights and palette, so these calls
// do not disturb one another.
void r3d_SetShaderConstants() {
    const R3dLightData& ld = r3d_LightData();
    const R3dCamera& cam = r3d_Camera();
    ghw_GetDevice()->SetVertexShaderConstant(8, &r3d_State.colorSrc[6].r, 1);
    setConst(9, 1023.0f, 1.0f, 255.0f, 0.0f);
    setConst(10, 0.0f, 0.5f, 1.0f, 0.25f);
    ghw_GetDevice()->SetVertexShaderConstant(11, ld.ground, 1);
    ghw_GetDevice()->SetVertexShaderConstant(12, ld.sky, 1);
    setConst(13, 10.0f, 0.5f, 0.0f, 0.0f);
    setConst(14, -1.0f, 1.0f, 1.0f, 1.0f);
    ghw_GetDevice()->SetVertexShaderConstant(15, ld.sun, 1);
    Vec3F dir{};
    r3d_DefaultLightDir(&dir);
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // The negative factor normalises and reverses the light direction in one step. A zero vector
    // gives factor 0, and so a zero direction instead of a division by zero.
    const float k = len > 0 ? -1.0f / len : 0.0f;
    setConst(16, dir.x * k, dir.y * k, dir.z * k, 0.8f);
    const MatrixF& vi = cam.viewInverse;
    // The last row of the inverse view matrix is the camera's position in the world.
    setConst(17, vi.m[3][0], vi.m[3][1], vi.m[3][2], 1.0f);
    setConst(18, 0, 0, 0, r3d_DrawAlpha());
    setConst(19, cam.fogEnd != 0 ? 6.0f / cam.fogEnd : 0.0f, 0, 0, 0);
    const float p33 = cam.proj.m[2][2], p43 = cam.proj.m[3][2];
    // Carries the fog distances through the projection so that fog can be worked out from
    // projected depth. With m[2][2] = 1, m[3][2] = -1, start 10 and end 110, s is 9, range is 100
    // and inv is 0.01. Equal distances would divide by zero, so inv becomes 0.
    const float s = p33 * cam.fogStart + p43;
    const float range = p33 * cam.fogEnd + p43 - s;
    const float inv = range != 0 ? 1.0f / range : 0.0f;
    setConst(20, s, inv, 1.0f, 1.1f * inv);
    ghw_GetDevice()->SetPixelShaderConstant(4, ld.sun, 1);
    // The pixel side gets sky light with the ambient part taken out, while vertex register 12
    // holds the full sky value.
    const float skyLess[4] = {ld.sky[0] - ld.ambient[0], ld.sky[1] - ld.ambient[1], ld.sky[2] - ld.ambient[2],
                              ld.sky[3] - ld.ambient[3]};
    ghw_GetDevice()->SetPixelShaderConstant(6, skyLess, 1);
}

// Registers 0 to 3 take world times view-projection and 4 to 7 the world matrix, both transposed.
// The inverse in 40 to 43 is sent untransposed. A skin palette of three or more bones covers those
// registers too, so this has to be loaded again after such a draw.
void r3d_SetWorldConstants(const MatrixF& world, const MatrixF& vp) {
    const MatrixF wvp = math_MultiplyF(&world, &vp);
    float t[16];
    transposeInto(t, wvp);
    ghw_GetDevice()->SetVertexShaderConstant(0, t, 4);
    transposeInto(t, world);
    ghw_GetDevice()->SetVertexShaderConstant(4, t, 4);
    const MatrixF inv = math_InvertF(&world);
    ghw_GetDevice()->SetVertexShaderConstant(40, &inv.m[0][0], 4);
}

void r3d_SetBlendMode(int32_t mode) {
    // Stored before the early return, because the pass setup reads the requested mode even when
    // the device already holds it.
    g_blendMode = mode;
    if (mode == g_deviceBlend) return;
    g_deviceBlend = mode;
    const GhwCaps& caps = r3d_Caps();
    switch (mode) {
    case 1:
        ghw_GetDevice()->SetRenderState(GFXRS_VERTEXBLEND, 0);
        ghw_GetDevice()->SetRenderState(GFXRS_INDEXEDVERTEXBLENDENABLE, 0);
        if (!caps.hwVertexShaders) ghw_GetDevice()->SetRenderState(GFXRS_SOFTWAREVERTEXPROCESSING, 1);
        break;
    case 3:
        // Indexed blending on the device: vertices pick from the world matrices that the skinned
        // draw loads for each batch.
        ghw_GetDevice()->SetRenderState(GFXRS_VERTEXBLEND, 3);
        ghw_GetDevice()->SetRenderState(GFXRS_INDEXEDVERTEXBLENDENABLE, 1);
        if (!caps.paletteSkinning) ghw_GetDevice()->SetRenderState(GFXRS_SOFTWAREVERTEXPROCESSING, 1);
        break;
    case 4: ghw_GetDevice()->SetRenderState(GFXRS_VERTEXBLEND, 1); break;
    // Modes 0 and 2 land here: for mode 2 the vertices are blended on the CPU, so the device must
    // not blend them again.
    default: ghw_GetDevice()->SetRenderState(GFXRS_VERTEXBLEND, 0); break;
    }
}

// Makes the next r3d_SetBlendMode send its states whatever the mode, which is needed once the
// device may no longer hold them.
void r3d_ForgetBlendMode() { g_deviceBlend = -1; }

// Puts texture coordinates, material sources, ambient, lighting and the material back to plain
// values, so that drawing which follows does not inherit the last mesh's. Without a device it
// returns at once.
void r3d_EndModelDraw() {
    if (!ghw_GetDevice()) return;
    GfxMatrix identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    // Only stages that the hardware path uses are reset: four with pixel shaders, two without.
    const int stages = r3d_Caps().hwPixelShaders ? 4 : 2;
    for (int s = 0; s < stages; ++s) ghw_SetTexGen(s, 1, &identity);
    ghw_GetDevice()->SetRenderState(GFXRS_DIFFUSEMATERIALSOURCE, 0);
    ghw_GetDevice()->SetRenderState(GFXRS_AMBIENTMATERIALSOURCE, 0);
    ghw_GetDevice()->SetRenderState(GFXRS_EMISSIVEMATERIALSOURCE, 0);
    ghw_GetDevice()->SetRenderState(GFXRS_AMBIENT, 0xFFFFFF);
    ghw_GetDevice()->SetRenderState(GFXRS_LIGHTING, 1);
    GfxMaterial m{};
    m.diffuse = {1, 1, 1, 1};
    const float* a = r3d_LightData().ambient;
    m.ambient = {a[0], a[1], a[2], 0};
    ghw_GetDevice()->SetMaterial(m);
}

// ---- bones

namespace {

// Result of the last model_ComputeBones call, shared by all models. Each computation overwrites
// it, so a pointer into it must not be kept across another model's draw or point query.
MatrixF g_bones[MODEL_MAX_BONES];

// Four floats in one register: the bone loop works on whole matrix rows. Every element below
// sums its products in index order, so the results are those of the scalar products.
typedef float Row4 __attribute__((vector_size(16)));

inline Row4 rowOf(const MatrixF& m, int r) {
    Row4 v;
    // The copy makes no demand on the matrix's alignment, which a direct cast to a vector type
    // would.
    std::memcpy(&v, m.m[r], sizeof v);
    return v;
}
inline void putRow(MatrixF& m, int r, Row4 v) { std::memcpy(m.m[r], &v, sizeof v); }

// Row-vector product a x b.
inline MatrixF mulRows(const MatrixF& a, const MatrixF& b) {
    // The right-hand rows are loaded first and the result is built in a separate matrix, so a
    // caller may assign the product back to either operand.
    const Row4 b0 = rowOf(b, 0), b1 = rowOf(b, 1), b2 = rowOf(b, 2), b3 = rowOf(b, 3);
    MatrixF o;
    for (int r = 0; r < 4; ++r) putRow(o, r, a.m[r][0] * b0 + a.m[r][1] * b1 + a.m[r][2] * b2 + a.m[r][3] * b3);
    return o;
}

// The upper three rows of m x (the rotation about one axis by `radians`, mixing columns P and
// Q), as math_Rotation[XYZ]F would give it multiplied in, touching only those two columns (the
// other products are by exact ones and zeros). Row 3 is left alone: it is (0, 0, 0, 1) while
// turns are composed. The rows stay in registers.
template <int P, int Q>
inline void turnRows(Row4 rows[3], float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    for (int r = 0; r < 3; ++r) {
        // Both values are read before either is written, since each new one needs both old ones.
        // For a quarter turn about x, the row (0, 1, 0) becomes (0, 0, 1).
        const float mp = rows[r][P], mq = rows[r][Q];
        rows[r][P] = mp * c + mq * -s;
        rows[r][Q] = mp * s + mq * c;
    }
}
// Axis 0 x, 1 y, 2 z.
inline void turnBy(Row4 rows[3], int axis, float radians) {
    // The column pairs run in cyclic order, which is why y takes <2, 0> and not <0, 2>: swapping
    // them would reverse the direction of the turn.
    if (axis == 0) turnRows<1, 2>(rows, radians);
    else if (axis == 1) turnRows<2, 0>(rows, radians);
    else turnRows<0, 1>(rows, radians);
}

void pointThrough(const MatrixF& m, const float p[3], float out[3]) {
    // Treats the point as having w = 1 and leaves out the fourth column, so it suits matrices
    // without perspective.
    for (int c = 0; c < 3; ++c) out[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
}

}  // namespace

const MatrixF* model_GetBoneMatrices() { return g_bones; }

// Turns a pose into final bone matrices. A zero in m[3][3] marks a hidden segment and is carried
// through untouched, as the drawing code tests it. Without bone records the pose is used as it
// stands, and without a world matrix as well the returned pointer is the caller's own pose, not
// the shared array. The clock must have been read beforehand.
const MatrixF* model_ComputeBones(const RenderModel* rm, const MatrixF* pose, const MatrixF* world) {
    if (!rm || !pose) return g_bones;
    const int32_t n = std::min<int32_t>(rm->segmentCount, MODEL_MAX_BONES);
    if (!rm->bones) {
        if (!world) return pose;
        for (int32_t i = 0; i < n; ++i) {
            g_bones[i] = pose[i];
            if (pose[i].m[3][3] != 0) g_bones[i] = mulRows(pose[i], *world);
            else g_bones[i].m[3][3] = 0;
        }
        return g_bones;
    }
    const float seconds = float(g_animClock) / 256.0f;
    constexpr float kTurn = 6.283185307179586f;
    // Radians for each unit of a 16.16 channel value. A channel end of 16384 becomes 16384 * 256 =
    // 4194304, and times this factor that is about 6.2832, a full turn.
    constexpr float kChannelAngle = 1.4980282e-6f;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* rec = rm->bones + int64_t(i) * RMODEL_BONE_SIZE;
        const uint32_t flags = get_u32le(rec);
        const int32_t k = rec[4];
        // The bone may borrow another segment's pivot and pose; an index outside the model falls
        // back to the bone itself.
        const int32_t b = rec[5] < n ? rec[5] : i;
        const uint8_t* seg = rm->segments[b].raw;
        const float p[3] = {get_f32le(seg + 28), get_f32le(seg + 32), get_f32le(seg + 36)};
        float scale[3] = {1, 1, 1};
        // An end value of 256 gives 65536 and so scale 1. A channel that is off gives 0, which
        // collapses the bone to its pivot.
        if ((flags & 1) && (flags & 0x10))
            scale[0] = scale[1] = scale[2] = float(model_ChannelValue(rec + 36, g_animClock)) / 65536.0f;
        // Per-axis scale from three channels 8 bytes apart; it replaces the uniform scale when
        // both flags are set.
        if ((flags & 1) && (flags & 0x20))
            for (int a = 0; a < 3; ++a) scale[a] = float(model_ChannelValue(rec + 36 + 8 * a, g_animClock)) / 65536.0f;

        if (flags & 0x300) {
            // Billboards face the camera around the posed pivot.
            const MatrixF& cam = r3d_Camera().viewInverse;
            MatrixF out = r3d_IdentityF();
            if (flags & 0x100) {
                // Flag 0x100 copies the camera's full rotation, with each axis scaled.
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c) out.m[r][c] = cam.m[r][c] * scale[r];
            } else {
                // Otherwise the bone stays upright: x follows the camera's right axis, y is fixed
                // at (0, 1, 0), and z is their cross product. For a right axis of (1, 0, 0), z
                // comes out as (0, 0, 1).
                for (int c = 0; c < 3; ++c) out.m[0][c] = cam.m[0][c];
                out.m[1][0] = 0, out.m[1][1] = 1, out.m[1][2] = 0;
                out.m[2][0] = out.m[0][1] * out.m[1][2] - out.m[0][2] * out.m[1][1];
                out.m[2][1] = out.m[0][2] * out.m[1][0] - out.m[0][0] * out.m[1][2];
                out.m[2][2] = out.m[0][0] * out.m[1][1] - out.m[0][1] * out.m[1][0];
                // The upright matrix above carries no scale, so the pivot offset below must not be
                // scaled either.
                scale[0] = scale[1] = scale[2] = 1;
            }
            float posed[3], turned[3];
            const float ps[3] = {p[0] * scale[0], p[1] * scale[1], p[2] * scale[2]};
            pointThrough(pose[i], p, posed);
            for (int c = 0; c < 3; ++c) turned[c] = ps[0] * cam.m[0][c] + ps[1] * cam.m[1][c] + ps[2] * cam.m[2][c];
            // For the fully facing form this subtracts where the new rotation and scale would
            // carry the pivot, so the pivot ends exactly at its posed place. The parent bone plays
            // no part here.
            for (int c = 0; c < 3; ++c) out.m[3][c] = posed[c] - turned[c];
            out.m[3][3] = pose[b].m[3][3];
            g_bones[i] = out;
        } else {
            Row4 rot[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
            if (flags & 2) {
                // Spin rates in turns per second, stored in the order y, x, z but applied z, x, y.
                // Zero rates are skipped, which saves the sine and cosine.
                const float rz = get_f32le(rec + 20), rx = get_f32le(rec + 16), ry = get_f32le(rec + 12);
                if (rz != 0) turnBy(rot, 2, rz * seconds * kTurn);
                if (rx != 0) turnBy(rot, 0, rx * seconds * kTurn);
                if (ry != 0) turnBy(rot, 1, ry * seconds * kTurn);
            }
            if (flags & 4) {
                // These channels start at the same byte 12 as the spin rates, so flags 2 and 4
                // read the same part of the record in different ways.
                const uint8_t* chY = rec + 12;
                const uint8_t* chX = rec + 20;
                const uint8_t* chZ = rec + 28;
                // Channel turns compose onto the spin (or the identity).
                auto turn = [&](const uint8_t* ch, int axis) {
                    // Kinds 1 to 15 get past this test but have value 0, so they turn by nothing.
                    if (ch[0] == 0) return;
                    turnBy(rot, axis, float(model_ChannelValue(ch, g_animClock)) * kChannelAngle);
                };
                // Turns do not commute, so flag 8 selects the order z, x, y in place of y, x, z.
                if (flags & 8) turn(chZ, 2), turn(chX, 0), turn(chY, 1);
                else turn(chY, 1), turn(chX, 0), turn(chZ, 2);
            }
            const int32_t m = get_i32le(rec + 8);
            // Index 0 means no frame. Otherwise the turn is made about the axes of that frame:
            // into the frame, turn, and back out. A frame with an offset leaves one in rot[3],
            // which the last row of the local matrix takes in.
            if (m >= 1 && rm->matrices && m < rm->matrixCount) {
                MatrixF frame, turned;
                std::memcpy(&frame, rm->matrices + int64_t(m) * MODEL_MATRIX_SIZE, sizeof frame);
                const MatrixF inv = math_InvertF(&frame);
                for (int r = 0; r < 4; ++r) putRow(turned, r, rot[r]);
                turned = mulRows(mulRows(frame, turned), inv);
                for (int r = 0; r < 4; ++r) rot[r] = rowOf(turned, r);
            }
            // (scale about the pivot) x rot x (the pose's rotation): the scale's rows pick rot's
            // rows, its last row is the pivot moved through rot; the pose's last row is
            // (0, 0, 0, w). The pivot placed by the parent bone (or the pose) moves the result.
            const Row4 local[4] = {
                scale[0] * rot[0], scale[1] * rot[1], scale[2] * rot[2],
                -p[0] * scale[0] * rot[0] + -p[1] * scale[1] * rot[1] + -p[2] * scale[2] * rot[2] + rot[3]};
            // Just the pose's rotation rows are used; its translation comes in through the placed
            // pivot instead, otherwise it would count twice.
            const Row4 p0 = rowOf(pose[b], 0), p1 = rowOf(pose[b], 1), p2 = rowOf(pose[b], 2);
            const float w = pose[b].m[3][3];
            const Row4 p3 = {0.0f, 0.0f, 0.0f, w};
            float placed[3];
            // A parent is followed only if its index is lower, because just those bones are
            // finished by now. Taking the pivot through the parent's final matrix is what makes a
            // child move with the parent's turns.
            pointThrough(k < i ? g_bones[k] : pose[b], p, placed);
            MatrixF& bone = g_bones[i];
            for (int r = 0; r < 3; ++r)
                putRow(bone, r, local[r][0] * p0 + local[r][1] * p1 + local[r][2] * p2 + local[r][3] * p3);
            // With pivot (2, 0, 0), scale 2 and no rotation, the local offset is -4 and the placed
            // pivot 2, so the translation is -2. The pivot then maps to 2 * 2 - 2 = 2 and stays
            // where it was.
            Row4 last = local[3][0] * p0 + local[3][1] * p1 + local[3][2] * p2 + local[3][3] * p3;
            last += Row4{placed[0], placed[1], placed[2], 0.0f};
            // Writes the pose's w back exactly, so that a hidden segment still reads as zero.
            last[3] = w;
            putRow(bone, 3, last);
        }
    }
    // Applied after all bones are done, since children read their parents' matrices in pose space.
    // Doing it inside the loop would apply the world matrix again at each generation.
    if (world)
        for (int32_t i = 0; i < n; ++i) {
            if (g_bones[i].m[3][3] != 0) g_bones[i] = mulRows(g_bones[i], *world);
            else g_bones[i].m[3][3] = 0;
        }
    return g_bones;
}

// ---- the rigid path

namespace {

GfxMatrix gfxOf(const MatrixF& m) {
    GfxMatrix g;
    std::memcpy(&g, &m, sizeof g);
    return g;
}

}  // namespace

namespace {

// Dynamic light `handle` in vertex-program registers reg..reg + 2 (position and inverse radius,
// colour, attenuation); false when the light cannot be read.
bool loadLight(uint16_t handle, uint32_t reg, float* positionOut = nullptr) {
    float position[4], colour[4], attenuation[4];
    // Nothing is written on failure, so the registers still hold whichever light was loaded
    // before.
    if (light_GetParams(handle, position, colour, attenuation) != 0) return false;
    if (positionOut) std::memcpy(positionOut, position, sizeof position);
    ghw_GetDevice()->SetVertexShaderConstant(reg, position, 1);
    ghw_GetDevice()->SetVertexShaderConstant(reg + 1, colour, 1);
    ghw_GetDevice()->SetVertexShaderConstant(reg + 2, attenuation, 1);
    return true;
}

// A layer lit per pixel by dynamic lights: the batch once per light on the device (at most four),
// that light in registers 21..23; nothing without hardware transform and lighting.
void drawPerLight(const VBSlot& slot, const IndexBatch& batch) {
    if (!r3d_Caps().hwTnL) return;
    for (int32_t k = 0; k < light_EnabledCount(); ++k)
        if (loadLight(light_EnabledHandle(k), 21)) model_DrawBatch(slot, batch);
}

}  // namespace

// Issues one batch from a slot and returns true when the device accepted it. The stream source and
// vertex program must be set already; index data and the base vertex are set here. In the head,
// offset 12 chooses strip or list, 16 is the first vertex and 20 the largest index.
bool model_DrawBatch(const VBSlot& slot, const IndexBatch& batch) {
    const uint8_t* head = batch.head;
    // The first vertex and the vertex range come from the file: a batch whose range cannot be
    // addressed by 16-bit indices is not drawn.
    const int64_t first = int64_t(slot.baseVertex) + get_i32le(head + 16);
    // The largest index is inclusive, hence the 1: 99 means 100 vertices. The 64-bit sums keep
    // extreme file values from overflowing before they are checked.
    const int64_t range = int64_t(get_i32le(head + 20)) + 1;
    if (first < 0 || first > INT32_MAX || range < 1 || range > 65536 || batch.indexCount < 0) return false;
    ghw_GetDevice()->SetIndices(slot.ib, uint32_t(first));
    const bool strip = get_i32le(head + 12) != 0;
    return r3d_DrawIndexed(strip ? GFXPT_TRIANGLESTRIP : GFXPT_TRIANGLELIST, 0, uint32_t(range),
                           uint32_t(slot.firstIndex + batch.firstIndex), uint32_t(batch.indexCount)) == 0;
}

// Draws a rigid model. Opaque batches go out at once, layer by layer within a segment; translucent
// ones are queued by depth, or drawn here when the state says it is their turn. The pose must
// already be in world space, as no world matrix is applied.
void model_Draw(const RenderModel* rm, const MatrixF* pose) {
    if (!rm || !pose || !ghw_GetDevice() || !r3d_ModelDrawOn()) return;
    model_ReadClock();
    const MatrixF* bones = model_ComputeBones(rm, pose, nullptr);
    const R3dState& st = *r3d_CurState();
    const int32_t n = std::min<int32_t>(rm->segmentCount, MODEL_MAX_BONES);
    const ModelMesh* end = rm->meshes + rm->meshCount;
    bool anyShader = false;
    // The shared constants are loaded once for the model, and not at all when no visible segment
    // has shader batches.
    for (int32_t i = 0; i < n; ++i) anyShader |= bones[i].m[3][3] != 0 && rm->segments[i].raw[69] != 0;
    if (anyShader) r3d_SetShaderConstants();
    const R3dCamera& cam = r3d_Camera();
    const bool multipass = r3d_Caps().multipass != 0;

    for (int32_t i = 0; i < n; ++i) {
        const ModelSegment& seg = rm->segments[i];
        if (bones[i].m[3][3] == 0 || !seg.binding || seg.groupCount < 1) continue;
        const VBBinding& bind = *seg.binding;
        const bool shaderSeg = seg.raw[69] != 0 && !st.fixedFunction;
        if (shaderSeg) {
            ghw_GetDevice()->SetRenderState(GFXRS_SOFTWAREVERTEXPROCESSING, bind.slot[1].software ? 1 : 0);
            r3d_SetWorldConstants(bones[i], cam.viewProj);
            ghw_SetTextureFactor(r3d_LightData().sunFactor);
        }
        // A shader segment can also hold batches without a program, as byte 68 tells, so the
        // fixed-function transform is then set beside the shader constants.
        if (!shaderSeg || seg.raw[68] != 0) {
            ghw_GetDevice()->SetRenderState(GFXRS_SOFTWAREVERTEXPROCESSING, bind.slot[0].software ? 1 : 0);
            ghw_GetDevice()->SetTransform(GFXTS_WORLD, gfxOf(bones[i]));
        }
        // The filter has to name the segment before the lights are enabled, so that the choice is
        // made for this segment.
        light_SetFilterSegment(i);
        light_EnableFiltered();
        const BatchGroup& g = seg.groups[0];
        for (int32_t layer = 0; layer < 3; ++layer)
            for (int32_t b = 0; b < g.count[0]; ++b) {
                const IndexBatch& batch = g.list[0][b];
                const ModelPass* pass = r3d_SetupMeshPass(batch.mesh, layer, end);
                if (!pass) continue;
                // A pass without a program falls back to slot 0 and the binding's fixed vertex
                // format, even within a shader segment.
                const bool useShader = shaderSeg && pass->shader[0] != 0;
                const VBSlot& slot = bind.slot[useShader ? 1 : 0];
                if (!slot.vb || !slot.ib) continue;
                uint32_t vs = bind.format;
                if (useShader) {
                    // The second program is taken when the pass asks for it, the sun is on and
                    // that program exists.
                    vs = (pass->flags[2] & 4) && r3d_SceneLights().sunOn && pass->shader[1] ? pass->shader[1]
                                                                                            : pass->shader[0];
                    static const float zero[4] = {0, 0, 0, 0};
                    // Later layers get zero, so this colour reaches the pixel program for layer 0
                    // alone.
                    ghw_GetDevice()->SetPixelShaderConstant(5, layer == 0 ? &r3d_State.colorSrc[6].r : zero, 1);
                    // Multipass hardware uses a separate view-projection for each layer, with
                    // entry 3 for the shadow pass, so the segment's matrix has to be replaced
                    // before each batch.
                    if (multipass) r3d_SetWorldConstants(bones[i], r3d_State.depthVP[st.shadowPass ? 3 : layer]);
                }
                ghw_GetDevice()->SetStreamSource(0, slot.vb, uint32_t(slot.stride));
                ghw_GetDevice()->SetVertexShader(vs);
                if (pass->flags[2] & 1) drawPerLight(slot, batch);
                else model_DrawBatch(slot, batch);
            }
    }

    if (!st.shadowPass) {
        for (int32_t i = 0; i < n; ++i) {
            const ModelSegment& seg = rm->segments[i];
            if (bones[i].m[3][3] == 0 || !seg.binding || seg.groupCount < 1) continue;
            const BatchGroup& g = seg.groups[0];
            // The view-space depth of the bone's origin: the dot product with the third column of
            // the view matrix, plus its translation.
            const MatrixF& v = cam.view;
            const float d =
                bones[i].m[3][0] * v.m[0][2] + bones[i].m[3][1] * v.m[1][2] + bones[i].m[3][2] * v.m[2][2] + v.m[3][2];
            GfxVertexBuffer* lastVB = nullptr;
            for (int32_t b = 0; b < g.count[1]; ++b) {
                const IndexBatch& batch = g.list[1][b];
                if (!st.translucentNow) {
                    // Queued batches have not been through r3d_SetupMeshPass, so the flag masks
                    // are applied here to keep unwanted ones out of the queue.
                    const uint32_t flags = get_u32le(batch.mesh->raw + 16);
                    if ((flags & st.excludeMask) || (flags & st.requireMask) != st.requireMask) continue;
                    // The small step keeps batches of one segment apart in depth: at depth 10,
                    // batch 0 gets 10 and batch 1 gets 9.99999, so equal depths do not leave their
                    // order open.
                    r3d_QueueTranslucent(&seg, &bones[i], seg.binding, &batch, d - float(b) * 0.00001f, end);
                    continue;
                }
                const ModelPass* pass = r3d_SetupMeshPass(batch.mesh, 0, end);
                if (!pass) continue;
                const VBSlot& slot = seg.binding->slot[0];
                if (!slot.vb) continue;
                ghw_GetDevice()->SetTransform(GFXTS_WORLD, gfxOf(bones[i]));
                // The stream is set again only when the buffer changes; the remembered buffer
                // starts empty for each segment.
                if (slot.vb != lastVB) ghw_GetDevice()->SetStreamSource(0, slot.vb, uint32_t(slot.stride));
                lastVB = slot.vb;
                ghw_GetDevice()->SetVertexShader(seg.binding->format);
                model_DrawBatch(slot, batch);
            }
        }
    }
    // The loops may leave software processing on for a segment's buffer, so it is turned off for
    // whatever draws next.
    ghw_GetDevice()->SetRenderState(GFXRS_SOFTWAREVERTEXPROCESSING, 0);
    r3d_EndModelDraw();
}

// ---- user points in the world

namespace {

// A 16.16 game-axes point through a bone matrix, in renderer axes.
Vec3F pointThroughBone(const MatrixF& bone, const int32_t p[3]) {
    const FixVec fix{p[0], p[1], p[2]};
    Vec3F v;
    math_FixToD3DVector(&v, &fix);
    float r[4];
    math_TransformVec4F(&bone, &v, r);
    return {r[0], r[1], r[2]};
}

// A 16.16 game-axes direction turned by a bone's rotation, in renderer axes.
Vec3F directionThroughBone(const MatrixF& bone, const int32_t d[3]) {
    const FixVec fix{d[0], d[1], d[2]};
    Vec3F v;
    math_FixToD3DVector(&v, &fix);
    Vec3F r{};
    float* out[3] = {&r.x, &r.y, &r.z};
    // The translation row is left out because a direction has no place. The result is not
    // normalised, so a scaled bone changes its length.
    for (int c = 0; c < 3; ++c) *out[c] = v.x * bone.m[0][c] + v.y * bone.m[1][c] + v.z * bone.m[2][c];
    return r;
}

}  // namespace

// Returns the full number of parts even when fewer fit: with 12 parts and room for 8, it fills 8
// and returns 12. A null array just asks for the count.
int32_t model_GetParts(const RenderModel* rm, ModelPartInfo* out, int32_t max) {
    if (!rm) return 0;
    const int32_t n = std::min<int32_t>(rm->segmentCount, MODEL_MAX_BONES);
    for (int32_t i = 0; out && i < std::min(n, max); ++i) {
        const uint8_t* seg = rm->segments[i].raw;
        out[i] = {{get_f32le(seg + 28), get_f32le(seg + 32), get_f32le(seg + 36)}, -1};
        if (rm->bones) {
            const int32_t k = rm->bones[int64_t(i) * RMODEL_BONE_SIZE + 4];
            // Takes a parent under the same rule as model_ComputeBones, so a part that does not
            // move with another keeps -1.
            if (k < i) out[i].parent = k;
        }
    }
    return n;
}

bool model_PointBone(MatrixF* out, const PosRecord* placement, const ModelPoint* point, const ModelNode* model) {
    if (!out || !placement || !point || !model || model->renderModelCount < 1 || !model->renderModels[0]) return false;
    const RenderModel* rm = model->renderModels[0];
    MatrixF pose[MODEL_MAX_BONES];
    math_ObjectMatrixF(&pose[0], placement);
    // Every segment gets the object's own placement, so the query sees the model at rest plus
    // whatever its bone records animate.
    for (int32_t i = 1; i < MODEL_MAX_BONES; ++i) pose[i] = pose[0];
    // Uses the clock as the last read left it, which keeps points in step with the model as drawn.
    // The result may point into the local pose array, so the matrix is copied out before
    // returning.
    const MatrixF* bones = model_ComputeBones(rm, pose, nullptr);
    const int32_t segments = std::min<int32_t>(rm->segmentCount, MODEL_MAX_BONES);
    // A part number outside the model means the root segment.
    const int32_t b = point->part < 0 || point->part >= segments ? 0 : point->part;
    *out = bones[b];
    return true;
}

// On failure the object's own position is stored and false returned, so the caller has a usable
// place; the direction is then left unwritten.
bool model_GetPointPos(FixVec* out, const PosRecord* placement, FixVec* outDir, const ModelPoint* point,
                       const ModelNode* model) {
    if (!out || !placement) return false;
    MatrixF bone;
    if (!model_PointBone(&bone, placement, point, model)) {
        *out = {placement->x, placement->y, placement->z};
        return false;
    }
    const Vec3F p = pointThroughBone(bone, point->pos);
    math_D3DToFixVector(out, &p);
    if (outDir) {
        const Vec3F d = directionThroughBone(bone, point->dir);
        math_D3DToFixVector(outDir, &d);
    }
    return true;
}

bool model_GetPointMatrix(MatrixF* out, const PosRecord* placement, const ModelPoint* point, const ModelNode* model) {
    if (!out || !placement) return false;
    MatrixF bone;
    if (!model_PointBone(&bone, placement, point, model)) {
        math_ObjectMatrixF(out, placement);
        return false;
    }
    const FixVec dirFix{point->dir[0], point->dir[1], point->dir[2]};
    Vec3F dir;
    math_FixToD3DVector(&dir, &dirFix);
    const MatrixF look = math_LookMatrixF(&dir);
    *out = math_MultiplyF(&look, &bone);
    const Vec3F p = pointThroughBone(bone, point->pos);
    // The product's translation is that of the bone's origin, so it is replaced by the transformed
    // point, with w set to 1.
    out->m[3][0] = p.x, out->m[3][1] = p.y, out->m[3][2] = p.z, out->m[3][3] = 1.0f;
    return true;
}

// ---- skinned models

namespace {

enum : uint32_t {
    MODEL_SKIN_IN_SIZE = 56,     // a palette-skinned vertex in memory
    MODEL_SKIN_OLD_FVF = 0x216,  // two-matrix vertices: position, one weight, normal, two pairs
};

ModelSkinBlender g_skinBlender = nullptr;
// The palette of the last method-1 batch: four registers a bone.
float g_palette[RMODEL_MAX_BATCH_BONES * 4][4];

// Palette registers from 32 on: rows 0 to 2 of each transposed bone, then the direction toward
// the sun turned into the bone's space, w = 1.
void loadPalette(const IndexBatch& batch, const MatrixF* bones) {
    Vec3F sun;
    r3d_DefaultLightDir(&sun);
    const int32_t count = std::min<int32_t>(batch.boneCount, RMODEL_MAX_BATCH_BONES);
    for (int32_t k = 0; k < count; ++k) {
        const MatrixF& b = bones[batch.bones[k]];
        // Each bone takes four registers, so bone k starts at 32 + 4k and bone 2 at 40. The three
        // transposed rows hold the translation in their fourth component.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) g_palette[k * 4 + r][c] = b.m[c][r];
        const MatrixF inv = math_InvertF(&b);
        float* s = g_palette[k * 4 + 3];
        // A direction needs just the inverse's rotation rows; lighting can then be done with
        // normals still in the bone's space.
        for (int c = 0; c < 3; ++c) s[c] = sun.x * inv.m[0][c] + sun.y * inv.m[1][c] + sun.z * inv.m[2][c];
        s[3] = 1.0f;
    }
    if (count > 0) ghw_GetDevice()->SetVertexShaderConstant(32, &g_palette[0][0], uint32_t(count * 4));
}

// Method 1's batches lit per pixel: once per light on the device (at most four), that light in
// registers 21..23 and, in place of the sun, its position in each bone's space in the palette's
// fourth rows; nothing without hardware transform and lighting.
void drawPerLightPalette(const VBSlot& slot, const IndexBatch& batch, const MatrixF* bones) {
    if (!r3d_Caps().hwTnL) return;
    const int32_t count = std::min<int32_t>(batch.boneCount, RMODEL_MAX_BATCH_BONES);
    MatrixF inverse[RMODEL_MAX_BATCH_BONES];
    // Inverses do not depend on the light, so they are worked out once before the light loop.
    for (int32_t b = 0; b < count; ++b) inverse[b] = math_InvertF(&bones[batch.bones[b]]);
    for (int32_t k = 0; k < light_EnabledCount(); ++k) {
        float light[4];
        if (!loadLight(light_EnabledHandle(k), 21, light)) continue;
        for (int32_t b = 0; b < count; ++b) {
            const MatrixF& inv = inverse[b];
            float* s = g_palette[b * 4 + 3];
            for (int c = 0; c < 3; ++c)
                s[c] = light[0] * inv.m[0][c] + light[1] * inv.m[1][c] + light[2] * inv.m[2][c] + inv.m[3][c];
            s[3] = 1.0f;
        }
        if (count > 0) ghw_GetDevice()->SetVertexShaderConstant(32, &g_palette[0][0], uint32_t(count * 4));
        model_DrawBatch(slot, batch);
    }
}

// Method 2: the vertices the batch's indices reach, blended by its bones into the dynamic
// buffer, then drawn from there with the model's own indices.
void drawBlended(const VBBinding& bind, const IndexBatch& batch, const MatrixF* bones) {
    GDynamicVB& vb = model_SkinVB();
    const VBSlot& slot = bind.slot[0];
    if (!g_skinBlender || !vb.buffer || !slot.ib || !bind.vertices || batch.indexCount < 1) return;
    // The reader keeps first vertex + largest index inside the model's vertices.
    const int32_t n = model_MaxIndex(batch.indices, batch.indexCount) + 1;
    if (n > vb.capacity) return;
    float palette[RMODEL_MAX_BATCH_BONES][16];
    const int32_t count = std::min<int32_t>(batch.boneCount, RMODEL_MAX_BATCH_BONES);
    // The blender takes bones in batch order and untransposed, unlike the register palette.
    for (int32_t k = 0; k < count; ++k) std::memcpy(palette[k], &bones[batch.bones[k]].m[0][0], sizeof palette[k]);
    int32_t start = 0;
    void* out = nullptr;
    if (vb.Lock(n, &start, &out) != 0) return;
    // A first vertex of 10 starts reading at byte 560.
    const uint8_t* in = bind.vertices + int64_t(get_i32le(batch.head + 16)) * MODEL_SKIN_IN_SIZE;
    g_skinBlender(in, out, n, palette, count);
    vb.Unlock();
    ghw_GetDevice()->SetStreamSource(0, vb.buffer, uint32_t(vb.stride));
    ghw_GetDevice()->SetVertexShader(MODEL_SKIN_FVF);
    // The base vertex is where the lock placed this batch, so the model's own indices reach the
    // blended copies unchanged.
    ghw_GetDevice()->SetIndices(slot.ib, uint32_t(start));
    const bool strip = get_i32le(batch.head + 12) != 0;
    r3d_DrawIndexed(strip ? GFXPT_TRIANGLESTRIP : GFXPT_TRIANGLELIST, 0, uint32_t(n),
                    uint32_t(slot.firstIndex + batch.firstIndex), uint32_t(batch.indexCount));
}

}  // namespace

// With a null blender, method 2 draws nothing.
void model_SetSkinBlender(ModelSkinBlender blender) { g_skinBlender = blender; }

// Draws a skinned model by one of four ways: two-matrix vertices for the old kind, else a shader
// palette (1), CPU blending (2) or the device's indexed blending (3). Both batch lists are drawn
// directly, list 0 first, without the translucent queue that rigid models use.
void model_DrawRenderModel(const RenderModel* rm, const MatrixF* pose, const MatrixF* world) {
    if (!rm || !pose || !ghw_GetDevice() || !r3d_DrawRenderModelOn() || !rm->skin || rm->skin->groupCount < 1 ||
        !rm->skin->binding)
        return;
    model_ReadClock();
    const R3dState& st = *r3d_CurState();
    const SkinHead& skin = *rm->skin;
    const VBBinding& bind = *skin.binding;
    const BatchGroup& g = skin.groups[0];
    const ModelMesh* end = rm->meshes + rm->meshCount;
    const MatrixF* bones = model_ComputeBones(rm, pose, world);
    MatrixF identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;

    if (rm->kind == MODEL_KIND_SKINNED_OLD) {
        r3d_SetBlendMode(4);
        for (int32_t list = 0; list < 2; ++list)
            for (int32_t layer = 0; layer < 3; ++layer)
                for (int32_t b = 0; b < g.count[list]; ++b) {
                    const IndexBatch& batch = g.list[list][b];
                    // Two world matrices are needed, so a batch with fewer bones is passed over
                    // before the pass setup can change any state.
                    if (batch.boneCount < 2 || !r3d_SetupMeshPass(batch.mesh, layer, end) || !bind.slot[0].vb) continue;
                    ghw_GetDevice()->SetTransform(gfx_WorldMatrix(0), gfxOf(bones[batch.bones[0]]));
                    ghw_GetDevice()->SetTransform(gfx_WorldMatrix(1), gfxOf(bones[batch.bones[1]]));
                    ghw_GetDevice()->SetVertexShader(MODEL_SKIN_OLD_FVF);
                    ghw_GetDevice()->SetStreamSource(0, bind.slot[0].vb, uint32_t(bind.slot[0].stride));
                    model_DrawBatch(bind.slot[0], batch);
                }
        r3d_SetBlendMode(0);
        r3d_EndModelDraw();
        return;
    }

    // The method number doubles as the blend mode, and an unknown one becomes 3.
    const int32_t method = rm->skinPath >= 1 && rm->skinPath <= 3 ? rm->skinPath : 3;
    // Leaves before any device state is touched, so no teardown is needed.
    if (method == 1 && (st.shadowPass || st.waterLineMode)) return;
    if (method == 1) {
        float vp[16];
        // View-projection alone, since the palette already carries vertices into the world.
        transposeInto(vp, r3d_Camera().viewProj);
        ghw_GetDevice()->SetVertexShaderConstant(0, vp, 4);
        setConst(9, 1023.0f, 1.0f, 255.0f, 0.0f);
        ghw_SetTextureFactor(r3d_LightData().sunFactor);
    }
    if (method == 2) {
        model_SkinVB().discardNext = 1;  // every model starts a new fill
        // Blended vertices are already in world space, so the device must not move them again.
        ghw_GetDevice()->SetTransform(GFXTS_WORLD, gfxOf(identity));
    }
    r3d_SetBlendMode(method);
    for (int32_t list = 0; list < 2; ++list)
        for (int32_t layer = 0; layer < 3; ++layer)
            for (int32_t b = 0; b < g.count[list]; ++b) {
                const IndexBatch& batch = g.list[list][b];
                const ModelPass* pass = r3d_SetupMeshPass(batch.mesh, layer, end);
                if (!pass) continue;
                if (method == 2) {
                    drawBlended(bind, batch, bones);
                    continue;
                }
                const bool useShader = method == 1 && pass->shader[0] != 0;
                const VBSlot& slot = bind.slot[useShader ? 1 : 0];
                if (!slot.vb || !slot.ib) continue;
                uint32_t vs = bind.format;
                if (useShader) {
                    vs = pass->shader[0];
                    loadPalette(batch, bones);
                    r3d_SetShaderConstants();
                    // The variant for the number of lights on (at most three, registers 21..29).
                    const int32_t lights = std::min<int32_t>(light_EnabledCount(), 3);
                    if ((pass->flags[2] & 2) && lights > 0 && pass->shader[lights]) {
                        int32_t loaded = 0;
                        // The register advances just for lights that load, keeping them packed: if
                        // the second of three fails, the others sit at 21 and 24, loaded is 2, and
                        // the two-light program is chosen. If that program is missing, the plain
                        // one stays.
                        for (int32_t k = 0; k < lights; ++k)
                            loaded += loadLight(light_EnabledHandle(k), uint32_t(21 + 3 * loaded)) ? 1 : 0;
                        if (loaded > 0 && pass->shader[loaded]) vs = pass->shader[loaded];
                    }
                    static const float zero[4] = {0, 0, 0, 0};
                    ghw_GetDevice()->SetPixelShaderConstant(5, layer == 0 ? &r3d_State.colorSrc[6].r : zero, 1);
                } else {
                    // World matrix k is the batch's k-th bone, not the model's, because vertices
                    // index the batch's own bone list.
                    for (int32_t k = 0; k < batch.boneCount && k < RMODEL_MAX_BATCH_BONES; ++k)
                        ghw_GetDevice()->SetTransform(gfx_WorldMatrix(uint32_t(k)), gfxOf(bones[batch.bones[k]]));
                }
                ghw_GetDevice()->SetStreamSource(0, slot.vb, uint32_t(slot.stride));
                ghw_GetDevice()->SetVertexShader(vs);
                if (!(pass->flags[2] & 1)) model_DrawBatch(slot, batch);
                else if (useShader) drawPerLightPalette(slot, batch, bones);
                else drawPerLight(slot, batch);
            }
    r3d_SetBlendMode(0);
    r3d_EndModelDraw();  // stage 0's coordinates back to plain among the rest
}
