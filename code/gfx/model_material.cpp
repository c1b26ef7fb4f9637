/*
 * Turns the mesh records of a loaded model into pass sets (materials, vertex programs and state
 * sources) and computes the matrix that animates texture coordinates. A record is first demoted to
 * what the device can do, then its textures are loaded, its passes built, and the finished set
 * copied into one global array of fixed capacity, into which the mesh keeps a pointer. Shadow and
 * water sets are shared between meshes. Setup therefore runs from shared materials to system pass
 * sets to meshes, and teardown clears the pass sets before the shared materials.
 */
#include "gfx/model_material.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "engine/bytes.h"
#include "gfx/ctrlreg.h"
#include "gfx/material.h"
#include "gfx/model_cache.h"
#include "gfx/r3d.h"
#include "gfx/shader.h"
#include "gfx/texture.h"

namespace {

ModelWaveSampler g_wave = nullptr;
std::vector<PassSet> g_passSets;  // reserved once: pointers into it stay valid until cleared

// ---- shared materials and system pass sets

enum SharedMaterial {
    // The order matters: extraLayerMaterial and model_CreateSharedMaterials reach neighbouring
    // entries by adding an index to the first of a group, so each 17 entry must be followed
    // directly by its 18 twin.
    SH_ENV17,
    SH_ENV18,
    SH_ENV17_BLEND,
    SH_ENV18_BLEND,
    SH_TWO17,
    SH_TWO18,
    SH_TWO17_ADD,
    SH_TWO18_ADD,
    SH_SHADOW,
    SH_PROJECTED,
    SH_WATER1,
    SH_WATER2,
    SH_WATER3,
    SH_COUNT
};
// Owned here and only borrowed by the pass sets, which is why releaseSet checks isShared before it
// frees a material.
GMaterial* g_shared[SH_COUNT] = {};

PassSet* g_fixedShadowSet = nullptr;
PassSet* g_shaderShadowSet[2] = {};  // rigid, skinned
// Entry 0 serves effect meshes and plain meshes whose byte 60 is 1, entry 1 those whose byte 60 is
// 2, and entry 2 those whose byte 60 is 1 with flag bit 2 set.
PassSet* g_waterSet[3] = {};

bool isShared(const GMaterial* m) {
    for (const GMaterial* s : g_shared)
        if (s && s == m) return true;
    return false;
}

// Frees the materials a set owns; the shared ones stay for every other set.
void releaseSet(PassSet& set) {
    for (ModelPass& p : set.pass)
        if (p.material) {
            if (!isShared(p.material)) ghw_MaterialFree(p.material);
            p.material = nullptr;
        }
}

}  // namespace

void model_SetWaveSampler(ModelWaveSampler sampler) { g_wave = sampler; }
// Without a sampler the wave reads 0, so an animated texture channel rests at its first value.
int32_t model_SampleWave(int32_t kind, int32_t phase) { return g_wave ? g_wave(kind, phase) : 0; }

// Copies the set into the array and returns the stored copy, or null when PASSSET_MAX sets exist.
// Ownership of the set's own materials passes to the array only on success; on null the caller
// must release them.
PassSet* model_AppendPassSet(const PassSet& set) {
    if (g_passSets.capacity() < PASSSET_MAX) g_passSets.reserve(PASSSET_MAX);
    if (g_passSets.size() >= PASSSET_MAX) return nullptr;
    g_passSets.push_back(set);
    g_passSets.back().inUse = 1;
    return &g_passSets.back();
}

int32_t model_PassSetCount() { return static_cast<int32_t>(g_passSets.size()); }

// Every pointer that a mesh holds into the array is invalid after this, so the system sets and
// then the mesh passes must be built again before use. The vector keeps its capacity, so later
// appends still do not move the sets.
void model_ClearPassSets() {
    for (PassSet& s : g_passSets) releaseSet(s);
    g_passSets.clear();
    g_fixedShadowSet = nullptr;
    for (PassSet*& s : g_shaderShadowSet) s = nullptr;
    for (PassSet*& s : g_waterSet) s = nullptr;
}

void model_PlaceholderPixels(uint32_t* px, int32_t w, int32_t h) {
    // Bit 2 of x ^ y changes every 4 pixels in either direction, giving a checkerboard of 4 x 4
    // squares: (5, 2) gives 7 and the lighter grey, (5, 6) gives 3 and the darker one.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) px[int64_t(y) * w + x] = ((x ^ y) & 4) ? 0xFF505050u : 0xFF303030u;
}

GTexture* model_LoadMeshTexture(ModelNode* model, int32_t record, int32_t which) {
    if (!model || record < 0 || record >= model->textureCount || which < 0 || which > 2) return nullptr;
    if (!model->textureSlots) {
        // Three slots per texture record, so record 5 with `which` 2 lives in slot 17. The
        // trailing parentheses zero the table; a null slot means not loaded yet, and a slot that
        // stays null is tried again on the next call.
        model->textureSlots = new (std::nothrow) GTexture*[size_t(model->textureCount) * 3]();
        if (!model->textureSlots) return nullptr;
        model->textureSlotCount = model->textureCount;
    }
    GTexture*& slot = model->textureSlots[record * 3 + which];
    if (slot) return slot;
    const uint8_t* rec = model->textures + int64_t(record) * MODEL_TEXREC_SIZE;
    // One byte longer than the fields they receive, so a name that fills its whole field is still
    // terminated.
    char first[17] = {}, second[21] = {};
    std::memcpy(first, rec, 16);
    std::memcpy(second, rec + 16, 20);
    const int32_t recFlags = get_i16le(rec + 38);
    uint32_t flags = model_TextureFlags();
    // Bit 8 or an empty first name selects the second name, and this wins over the folder bit
    // 0x100, which uses both names.
    const bool bySecond = (recFlags & 8) || !first[0];
    const bool inFolder = !bySecond && (recFlags & 0x100);
    if (bySecond) flags |= 0x200000;
    else if (inFolder) flags |= 0x100000;
    if (!model_EnvOption()) flags |= 0x10000000;
    if (which == 2) {
        slot = r3d_LoadBumpTextureAlpha(first, second, which, flags + 0x1000, 0.015625f);
    } else if (bySecond) {
        slot = r3d_LoadTextureAlpha(second, which, flags);
    } else if (inFolder) {
        slot = r3d_LoadTextureDir(first, second, which, flags);
    } else {
        slot = r3d_LoadTexture(first, which, flags);
    }
    if (slot) return slot;
    // Nothing loaded: a placeholder of the record's size (at least 1, at most 256 while the
    // clamp is on and 2048 otherwise, so a file's size can never ask for a huge block).
    const int32_t limit = model_PlaceholderClamp() ? 256 : 2048;
    const int32_t w = std::clamp<int32_t>(get_i16le(rec + 40), 1, limit);
    const int32_t h = std::clamp<int32_t>(get_i16le(rec + 42), 1, limit);
    char name[48];
    std::snprintf(name, sizeof name, "S%ldW%ldH%ld", long(which), long(w), long(h));
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    model_PlaceholderPixels(px.data(), w, h);
    slot = ghw_TextureCreateFromPixels(name, px.data(), w, h, 0, flags);
    if (slot) ++model->placeholderTextures;
    return slot;
}

// Rewrites the record in place, so everything read from it afterwards sees the demoted kind and
// shader flag. The flag word is edited in a local copy and stored once at the end.
void model_DemoteMesh(uint8_t* mesh, int32_t rigid, const ModelCaps& caps) {
    uint32_t flags = get_u32le(mesh + 16);
    uint8_t& k = mesh[50];
    auto clearShader = [&] { flags &= ~0x200u; };
    // Without hardware transform a rigid mesh of kind 14 is left alone; the rest become kind 0
    // without the shader flag, which buildMeshPasses sends down its fixed path.
    if (!caps.hwTnL) {
        if (!rigid || k != 14) {
            k = 0;
            clearShader();
        }
    } else if (!caps.pixelShaders) {
        if (rigid) {
            switch (k) {
            case 0:
            case 14: break;
            case 4:
                k = 0;
                put_u32le(mesh + 44, 0xFFC0C0C0u);
                // 66 is 0x42: top bits 01 choose slot 18 and low bits 2 the blended form, so with
                // byte 49 set extraLayerMaterial returns SH_TWO18_ADD. The layer thus stands in
                // for the effect as a second pass.
                mesh[48] = 66;
                mesh[49] = 1;
                clearShader();
                break;
            case 5:
                k = 0;
                put_u32le(mesh + 44, 0xFFFFFFFFu);
                mesh[48] = 1;
                mesh[49] = 1;
                clearShader();
                break;
            case 6:
                k = 0;
                clearShader();
                break;
            case 11:
            case 12: k = 8; break;
            // Kind 1 takes three passes in rigidEffectRows, none of which needs a pixel program.
            default: k = 1; break;
            }
        } else {
            if (k == 11 || k == 12) k = 8;
            else if (k == 16) k = 15;
        }
    }
    put_u32le(mesh + 16, flags);
}

// Fills the source table from the record; entries not set below stay 0 from the memset. Bytes 56
// and 57 matter here only when they are 1, and flag 0x100 suppresses entries 3 and 4.
void model_FixedPassSources(ModelPass* pass, const uint8_t* mesh) {
    uint8_t* s = pass->sources;
    std::memset(s, 0, sizeof pass->sources);
    s[7] = 3;
    s[6] = mesh[57] == 1 ? 2 : 1;
    s[5] = mesh[56] == 1 ? 2 : 1;
    s[11] = 10;
    const uint8_t ck = mesh[96];
    // Kinds 113 and 114 go with the ranges 48 to 63 and 64 to 79, the same pairing texColumn uses
    // for controller-driven and wave-driven channels.
    if (ck == 24 || (ck >= 48 && ck <= 63) || ck == 113) s[0] = 4;
    else if (ck == 114 || (ck >= 64 && ck <= 79)) s[2] = 4;
    if (!(get_u32le(mesh + 16) & 0x100)) {
        s[4] = 1;
        s[3] = 6;
    }
}

namespace {

// ---- texture-stage records of the pass materials

enum { S_AOP = 0, S_AARG1 = 2, S_AARG2 = 3, S_COP = 4, S_CARG1 = 6, S_CARG2 = 7 };

GPermRecord blendRecord(int32_t src, int32_t dest, int32_t enable, int32_t stages) {
    GPermRecord r{};
    r.w[GPERM_W_COUNT] = stages;
    r.w[GPERM_W_SRC] = src;
    r.w[GPERM_W_DEST] = dest;
    r.w[GPERM_W_ENABLE] = enable;
    return r;
}

// A stage takes nine words, so the colour operation of stage 1 is word 9 + 4 = 13 after
// GPERM_W_STAGE0. Words not written here keep the 0 from blendRecord, whose stage count must cover
// every stage filled.
void stage(GPermRecord& r, int s, int32_t aop, int32_t a1, int32_t a2, int32_t cop, int32_t c1, int32_t c2) {
    int32_t* w = &r.w[GPERM_W_STAGE0 + s * 9];
    w[S_AOP] = aop, w[S_AARG1] = a1, w[S_AARG2] = a2;
    w[S_COP] = cop, w[S_CARG1] = c1, w[S_CARG2] = c2;
}

enum PassRecord { REC_OPAQUE, REC_ADDITIVE, REC_MULTIPLY, REC_ALPHA_ADD, REC_DOT3_SUN, REC_DOT3_LIGHT };

// The records of shader passes: the blending, and for the two dot-product passes of devices
// without pixel programs the two stages that combine the normal map with the light.
GPermRecord passRecord(PassRecord kind, uint32_t pixelShader) {
    GPermRecord r{};
    switch (kind) {
    case REC_OPAQUE: r = blendRecord(GFXBLEND_ONE, GFXBLEND_ZERO, 0, 0); break;
    case REC_ADDITIVE: r = blendRecord(GFXBLEND_ONE, GFXBLEND_ONE, 1, 0); break;
    case REC_MULTIPLY: r = blendRecord(GFXBLEND_DESTCOLOR, GFXBLEND_ZERO, 1, 0); break;
    // The result is source + destination x source alpha, so the alpha of this pass decides how
    // much of the pass before it remains.
    case REC_ALPHA_ADD: r = blendRecord(GFXBLEND_ONE, GFXBLEND_SRCALPHA, 1, 0); break;
    case REC_DOT3_SUN:
    case REC_DOT3_LIGHT: {
        const bool sun = kind == REC_DOT3_SUN;
        // The sun pass replaces the target with blending off; the light pass is added on top, so
        // it has to come after the sun pass.
        r = sun ? blendRecord(GFXBLEND_ONE, GFXBLEND_ZERO, 0, 2) : blendRecord(GFXBLEND_ONE, GFXBLEND_ONE, 1, 2);
        stage(r, 0, GFXTOP_DOTPRODUCT3, GFXTA_TEXTURE, GFXTA_DIFFUSE, GFXTOP_DOTPRODUCT3, GFXTA_TEXTURE, GFXTA_DIFFUSE);
        stage(r, 1, GFXTOP_MODULATE, GFXTA_TEXTURE, GFXTA_DIFFUSE, GFXTOP_MODULATE,
              sun ? GFXTA_TFACTOR : GFXTA_SPECULAR, GFXTA_CURRENT);
        break;
    }
    }
    r.w[GHW_PERM_PIXEL_SHADER] = int32_t(pixelShader);
    return r;
}

// The base material of a mesh: system-texture slot `slot1`, or with a companion that slot and 2.
GMaterial* baseMaterial(int32_t slot1, bool companion, uint32_t blend) {
    return companion ? ghw_MaterialCreateSys2Plain(slot1, 2, blend, 0) : ghw_MaterialCreateSysPlain(slot1, blend);
}

// One row of the effect tables: a custom pass over four system-texture slots, or a base pass.
struct PassRow {
    int32_t slots[4];
    uint32_t blend;
    PassRecord record;
    int pixel;        // ShaderPixel, or -1 for none
    uint32_t shader;  // vertex program
    uint8_t byte6;
    // Each row of the two effect tables that adds to the target has 10 here.
    uint8_t fog;
    bool base;  // a plain base pass on slots[0] (with slot 2 for a companion)
    // Goes into the second program entry of the pass; of the effect rows only the first one of
    // rigid kinds 0 and 1 gives a value other than 0.
    uint32_t sunShader = 0;
};

// Creates the row's material, which the set then owns, and copies the program handles by value.
// Shader handles must therefore exist before passes are built, and passes built earlier keep the
// old values if the handles change.
void fillPass(ModelPass& p, const PassRow& row, bool companion) {
    if (row.base) {
        p.material = baseMaterial(row.slots[0], companion, row.blend);
    } else {
        // A row without a pixel program has -1, which must not reach the handle array; 0 goes into
        // the record instead.
        const GPermRecord rec = passRecord(row.record, row.pixel >= 0 ? shader_State.pixelHandles[row.pixel] : 0);
        p.material = ghw_MaterialCreateSysCustom(row.slots, &rec, row.blend);
    }
    p.shader[0] = row.shader;
    p.shader[1] = row.sunShader;
    p.flags[2] = row.byte6;
    p.flags[3] = row.fog;
}

// Program numbers in the tables count from 1, so rigidShader(14) is the same handle as rigid[13].
uint32_t rigidShader(int r) { return shader_State.handles.rigid[r - 1]; }

// The passes of a rigid mesh with an effect kind or the shader flag; 0 passes for kinds without
// any (the set then keeps two empty passes).
int32_t rigidEffectRows(uint8_t k, uint32_t word, bool companion, PassRow out[4]) {
    const uint32_t bump = word & 0x20000;
    // The base pass drops the low three blend bits of the mesh and forces 0x20008: a word of
    // 0x120001 becomes 0x120008.
    const uint32_t base = (word & ~7u) | 0x20008;
    const int32_t two = companion ? 2 : 0;
    const int32_t pick4 = companion ? PS_PB : PS_PA;
    switch (k) {
    case 0:
    case 1:
    case 8:
    case 12:  // kind 12 is drawn as without pixel programs, where it becomes 8
        // Both forms share the light and base passes below; kinds 0 and 1 differ in the first
        // pass, which has a second vertex program and byte 4.
        if (k == 8 || k == 12) out[0] = {{3, 2, 0, 0}, 0x30000, REC_DOT3_SUN, -1, rigidShader(8), 0, 9, false};
        else out[0] = {{3, 2, 0, 0}, 0x30000, REC_DOT3_SUN, -1, rigidShader(2), 4, 9, false, rigidShader(1)};
        out[1] = {{3, 2, 0, 0}, 0x20000, REC_DOT3_LIGHT, -1, rigidShader(7), 1, 10, false};
        out[2] = {{1, 0, 0, 0}, base, REC_OPAQUE, -1, rigidShader(13), 0, 8, true};
        return 3;
    case 32:
        out[0] = {{3, 2, 0, 0}, bump | 0x10000, REC_DOT3_SUN, -1, rigidShader(1), 0, 9, false};
        // the third slot stays empty: nothing fills a texture for it
        out[1] = {{3, 16, 0, 0}, bump, REC_DOT3_LIGHT, PS_PC, rigidShader(10), 1, 10, false};
        out[2] = {{1, 0, 0, 0}, base, REC_OPAQUE, -1, rigidShader(13), 0, 8, true};
        return 3;
    case 2:
        out[0] = {{3, 16, 16, 2}, bump, REC_OPAQUE, PS_PI, rigidShader(companion ? 4 : 3), 0, 8, false};
        out[1] = {{3, 16, 16, 2}, bump, REC_ADDITIVE, PS_PI, rigidShader(companion ? 6 : 5), 1, 10, false};
        return 2;
    case 4:
        out[0] = {{3, 1, two, 0}, bump, REC_OPAQUE, pick4, rigidShader(companion ? 12 : 11), 0, 8, false};
        // Bits 1, 4 and 8 are cleared and 2 is set whatever the mesh asked for, so 0x2000B becomes
        // 0x20002.
        out[1] = {{3, 0, 0, 18}, (word & ~0xDu) | 2, REC_ADDITIVE, PS_PE, rigidShader(16), 0, 10, false};
        out[2] = {{3, 16, 16, 2}, bump, REC_ADDITIVE, PS_PI, rigidShader(companion ? 6 : 5), 1, 10, false};
        return 3;
    case 5:
        // The second pass multiplies what this one wrote, so this one must be drawn first and
        // opaque.
        out[0] = {{3, 0, 0, 17}, word, REC_OPAQUE, PS_PF, rigidShader(16), 0, 9, false};
        out[1] = {{3, 0, 0, 0}, word, REC_MULTIPLY, PS_PG, rigidShader(16), 0, 8, false};
        return 2;
    case 6:
        out[0] = {{3, 0, 0, 17}, word, REC_OPAQUE, PS_PF, rigidShader(16), 0, 9, false};
        out[1] = {{3, 2, 0, 0}, bump, REC_ALPHA_ADD, PS_PA, rigidShader(11), 0, 8, false};
        return 2;
    case 11: out[0] = {{3, 0, 21, 2}, 0, REC_OPAQUE, PS_PK, rigidShader(9), 0, 8, false}; return 1;
    case 14: out[0] = {{1, 0, 0, 0}, word, REC_OPAQUE, -1, rigidShader(17), 0, 8, true}; return 1;
    default: return 0;
    }
}

// The skinned counterpart of rigidEffectRows. K counts programs from 1 and picks the tangent set
// when the model has tangents; the return value is the number of rows filled, 0 for unlisted
// kinds.
int32_t skinnedEffectRows(uint8_t k, uint32_t word, bool companion, bool tangent, PassRow out[4]) {
    // Keeps just two bits of the material word: 0x400000, from flag bit 1 of the mesh, and
    // 0x20000, from a byte 60 of at most 2.
    const uint32_t skin = word & 0x420000;
    const uint32_t base = (word & ~7u) | 0x20008;
    // Without a companion the rows that use this repeat slot 1, the mesh's own texture, instead of
    // naming an empty slot.
    const int32_t two = companion ? 2 : 1;
    auto K = [&](int i) {
        return tangent ? shader_State.handles.skinnedTangent[i - 1] : shader_State.handles.skinned[i - 1];
    };
    switch (k) {
    case 7: out[0] = {{16, 16, 16, two}, skin, REC_OPAQUE, PS_PM, K(8), 0, 8, false}; return 1;
    case 8:
        out[0] = {{20, 1, 0, 0}, skin | 0x10000, REC_DOT3_SUN, -1, K(6), 0, 9, false};
        out[1] = {{20, 1, 0, 0}, skin, REC_DOT3_LIGHT, -1, K(7), 1, 10, false};
        out[2] = {{19, 0, 0, 0}, base, REC_OPAQUE, -1, K(5), 0, 8, true};
        return 3;
    case 11:
    case 12:
        // One opaque pass and two additive ones; the last two use the same textures and pixel
        // program and differ in vertex program and byte 6.
        out[0] = {{20, 16, 16, 19}, skin, REC_OPAQUE, PS_PH, K(10), 0, 8, false};
        out[1] = {{20, 0, 21, 19}, skin, REC_ADDITIVE, PS_PK, K(11), 0, 10, false};
        out[2] = {{20, 0, 21, 19}, skin, REC_ADDITIVE, PS_PK, K(12), 1, 10, false};
        return 3;
    case 15:
        out[0] = {{3, 1, 0, 0}, skin | 0x10000, REC_DOT3_SUN, -1, K(13), 0, 9, false};
        out[1] = {{3, 1, 0, 0}, skin, REC_DOT3_LIGHT, -1, K(14), 1, 10, false};
        out[2] = {{1, 0, 0, 0}, base, REC_OPAQUE, -1, K(5), 0, 8, true};
        return 3;
    case 16:
        out[0] = {{3, 16, 16, two}, skin, REC_OPAQUE, PS_PJ, K(15), 0, 8, false};
        out[1] = {{3, 16, 16, two}, skin, REC_ADDITIVE, PS_PI, K(16), 1, 10, false};
        return 2;
    default: return 0;
    }
}

// The environment material of a rigid mesh's extra layer `f` (mesh byte 48), by its low two
// bits and its top bits, single- or two-stage by mesh byte 49; none for other values.
GMaterial* extraLayerMaterial(uint8_t f, bool twoStage) {
    // Values below 64 use slot 17, 64 to 127 slot 18, and 128 and above give no layer. For example
    // 65 is 0x41: slot 18, low bits 1, so SH_ENV18, or SH_TWO18 with two stages.
    const bool below64 = f < 64, top01 = (f & 0xC0) == 0x40;
    if (!below64 && !top01) return nullptr;
    const int second = below64 ? 0 : 1;  // slot 17 or slot 18
    switch (f & 3) {
    case 1: return g_shared[twoStage ? SH_TWO17 + second : SH_ENV17 + second];
    case 2: return g_shared[twoStage ? SH_TWO17_ADD + second : SH_ENV17_BLEND + second];
    default: return nullptr;
    }
}

// The passes of one mesh record (and its companion after it); its slots and textures are set.
void buildMeshPasses(ModelNode* model, ModelMesh* mesh, const ModelMesh* end, int32_t rigid) {
    // Works in a fixed order: demotion, textures, passes, then the shadow and water sets. Later
    // steps read the kind, shader flag and layer bytes that demotion may have changed, so it has
    // to stay first.
    uint8_t* r = mesh->raw;
    const bool companion = r[61] && mesh + 1 < end;
    // Taken before the demotion, which can turn 11 or 12 into 0; the skinned fixed path still uses
    // it to choose slot 19 over slot 1.
    const uint8_t kindBefore = r[50];
    model_DemoteMesh(r, rigid, model_State.caps);
    const uint8_t k = r[50];
    const bool s = (get_u32le(r + 16) & 0x200) != 0;

    // textures and system-texture slots 1, 2, 3
    std::memset(r + 132, 0, 4);
    for (void*& t : mesh->sysTexture) t = nullptr;
    // The mesh holds a pointer into the texture records, so the index is recovered from the byte
    // distance; -1 means the mesh has no texture.
    const int32_t recIndex = mesh->texture ? int32_t((mesh->texture - model->textures) / MODEL_TEXREC_SIZE) : -1;
    if (recIndex >= 0 && (r[56] == 2 || r[57] == 2)) {
        GTexture* base = model_LoadMeshTexture(model, recIndex, 0);
        mesh->sysTexture[0] = base;
        // Slot 2 starts as a copy of the base texture and is replaced only when a companion has a
        // texture of its own. model_BuildMeshPasses compares the two entries to avoid counting one
        // texture twice.
        mesh->sysTexture[1] = base;
        r[132] = 1, r[133] = 2, r[134] = 3;
        // The bump texture is loaded only if the shader flag survived demotion.
        if (s) mesh->sysTexture[2] = model_LoadMeshTexture(model, recIndex, 2);
        const ModelMesh* comp = companion ? mesh + 1 : nullptr;
        if (comp && comp->texture) {
            const int32_t ci = int32_t((comp->texture - model->textures) / MODEL_TEXREC_SIZE);
            mesh->sysTexture[1] = model_LoadMeshTexture(model, ci, 1);
        }
    }

    PassSet set{};
    const uint32_t word = model_MaterialFlags(r, model->blendAnd, model->blendOr);
    if (k == 0 && !s) {
        ModelPass& p = set.pass[0];
        set.count = 1;
        if (rigid) {
            p.material = baseMaterial(1, companion, word);
            // A channel kind of 16 or more is switched on; texColumn treats lower kinds as leaving
            // the coordinate unchanged.
            const bool channels = r[80] >= 16 || r[88] >= 16;
            if (p.material && channels) p.material->SetTexGen(0, 8, 8);
            // Bytes 232 and 240 are bytes 80 and 88 of the companion, whose record starts 152
            // bytes further on, hence the companion test before they are read.
            if (p.material && companion && (r[232] >= 16 || r[240] >= 16)) p.material->SetTexGen(1, 8, 9);
            model_FixedPassSources(&p, r);
            if (const uint8_t f = r[48]) {
                ModelPass& e = set.pass[1];
                const bool top01 = (f & 0xC0) == 0x40;
                e.sources[1] = top01 ? 9 : 1;
                e.sources[5] = top01 ? 1 : 10;
                e.sources[6] = e.sources[7] = 1;
                e.sources[11] = 3;
                // The extra layer needs both capabilities; without them the set keeps a count of 1
                // and the sources written above belong to no counted pass.
                if (model_State.caps.hwTnL && model_State.caps.cubeMaps) {
                    e.material = extraLayerMaterial(f, r[49] != 0);
                    e.flags[3] = 2;
                    set.count = 2;
                    if (e.material && r[49] && channels) e.material->SetTexGen(1, 8, 8);
                }
            }
        } else {
            p.material = baseMaterial(kindBefore == 11 || kindBefore == 12 ? 19 : 1, companion, word);
            // A model with shader batches also gets the first four skinned programs, from the
            // tangent table when it has tangents, while the material stays the plain one.
            if (model->shaderBatches) {
                const bool tangent = model->tangents != nullptr;
                for (int v = 0; v < 4; ++v)
                    p.shader[v] = tangent ? shader_State.handles.skinnedTangent[v] : shader_State.handles.skinned[v];
                p.flags[2] |= 2;
                p.flags[3] = 8;
            }
            model_FixedPassSources(&p, r);
        }
    } else {
        PassRow rows[4] = {};
        const int32_t n = rigid ? rigidEffectRows(k, word, companion, rows)
                                : skinnedEffectRows(k, word, companion, model->tangents != nullptr, rows);
        for (int32_t i = 0; i < n; ++i) fillPass(set.pass[i], rows[i], companion);
        set.count = uint8_t(n ? n : 2);  // unlisted kinds keep two empty passes
    }
    if (get_u32le(r + 16) & 1)
        for (ModelPass& p : set.pass) p.flags[0] |= 1;
    mesh->passSet[0] = model_AppendPassSet(set);
    // With the array full nothing else holds the new materials, so they are freed here and the
    // mesh is left without a main set.
    if (!mesh->passSet[0]) releaseSet(set);

    // shadow and water-line sets
    mesh->passSet[1] = mesh->passSet[2] = nullptr;
    // Meshes with an effect or the shader flag use the program-driven shadow set and water set 0.
    // Among plain meshes byte 60 decides: 1 gives the fixed shadow set and water set 0, or with
    // flag bit 2 no shadow and water set 2; 2 gives water set 1 alone; other values give neither.
    if (k || s) {
        mesh->passSet[1] = g_shaderShadowSet[rigid ? 0 : 1];
        mesh->passSet[2] = g_waterSet[0];
    } else if (r[60] == 1) {
        const bool bit1 = (get_u32le(r + 16) & 2) != 0;
        mesh->passSet[1] = bit1 ? nullptr : g_fixedShadowSet;
        mesh->passSet[2] = g_waterSet[bit1 ? 2 : 0];
    } else if (r[60] == 2) {
        mesh->passSet[2] = g_waterSet[1];
    }
}

}  // namespace

void model_BuildRigidPasses(ModelNode* model, ModelMesh* mesh, const ModelMesh* end) {
    if (model && mesh) buildMeshPasses(model, mesh, end, 1);
}

void model_BuildSkinnedPasses(ModelNode* model, ModelMesh* mesh, const ModelMesh* end) {
    if (model && mesh) buildMeshPasses(model, mesh, end, 0);
}

void model_CreateSharedMaterials() {
    model_FreeSharedMaterials();
    // single-stage environment layers over the two environment cubes, plain and blended
    const uint32_t envBlend[4] = {0x120600, 0x120600, 0x120622, 0x120622};
    for (int i = 0; i < 4; ++i) {
        // The low bit of the index picks cube slot 17 or 18 and the upper half of the range picks
        // the blended form, matching the order of the enum.
        g_shared[SH_ENV17 + i] = ghw_MaterialCreateSysPlain(17 + (i & 1), envBlend[i]);
        if (g_shared[SH_ENV17 + i]) g_shared[SH_ENV17 + i]->SetTexGen(0, 17, 2);
    }
    // two-stage environment layers: the cube modulated by the base texture's alpha
    for (int i = 0; i < 4; ++i) {
        GPermRecord rec =
            i < 2 ? blendRecord(GFXBLEND_ONE, GFXBLEND_ZERO, 0, 2) : blendRecord(GFXBLEND_ONE, GFXBLEND_ONE, 1, 2);
        stage(rec, 0, GFXTOP_MODULATE, GFXTA_TEXTURE, GFXTA_DIFFUSE, GFXTOP_MODULATE, GFXTA_TEXTURE, GFXTA_DIFFUSE);
        stage(rec, 1, GFXTOP_MODULATE, GFXTA_TEXTURE, GFXTA_CURRENT, GFXTOP_MODULATE,
              GFXTA_TEXTURE | GFXTA_ALPHAREPLICATE, GFXTA_CURRENT);
        const int32_t slots[4] = {17 + (i & 1), 1, 0, 0};
        GMaterial* m = ghw_MaterialCreateSysCustom(slots, &rec, 0x120000);
        if (m) {
            m->SetTexGen(0, 17, 2);
            m->SetTexGen(1, 2, 0);
        }
        g_shared[SH_TWO17 + i] = m;
    }
    // shadows: the two shadow maps of slots 8 and 9 darken what is already drawn
    GPermRecord shadow = blendRecord(GFXBLEND_DESTCOLOR, GFXBLEND_ZERO, 1, 3);
    stage(shadow, 0, GFXTOP_SELECTARG1, GFXTA_TEXTURE, GFXTA_CURRENT, GFXTOP_SELECTARG1, GFXTA_TEXTURE, GFXTA_CURRENT);
    stage(shadow, 1, GFXTOP_MODULATE, GFXTA_TEXTURE, GFXTA_CURRENT, GFXTOP_ADD, GFXTA_TEXTURE, GFXTA_CURRENT);
    stage(shadow, 2, GFXTOP_SELECTARG1, GFXTA_CURRENT, GFXTA_CURRENT, GFXTOP_ADD, GFXTA_DIFFUSE, GFXTA_CURRENT);
    for (int i = 0; i < 2; ++i) {
        GMaterial* m = ghw_MaterialCreateCustom2(nullptr, nullptr, &shadow, 0x1100000);
        if (!m) continue;
        m->SetSysTextures(8, 9, 0, 0);
        // The first material goes to the fixed shadow set; the second goes to the sets drawn with
        // a vertex program, so its lighting and coordinate setup differ.
        if (i == 0) {
            m->SetLighting(1, 0, 0, 0);
            m->SetTexGen(0, 12, 10);
            m->SetTexGen(1, 12, 11);
        } else {
            m->CopyLighting(nullptr);
            m->SetTexGen(0, 1, 0);
            m->SetTexGen(1, 1, 0);
        }
        g_shared[SH_SHADOW + i] = m;
    }
    // water lines over the base texture and slot 25
    const uint32_t waterBlend[3] = {0x60630, 0x60651, 0x60630};
    const int32_t waterKey[3] = {7, 2, 2};
    for (int i = 0; i < 3; ++i) {
        GMaterial* m = ghw_MaterialCreateSys2Plain(1, 25, waterBlend[i], waterKey[i]);
        if (m) {
            m->SetLighting(1, 0, 0, 0);
            m->SetTexGen(1, 12, 12);
        }
        g_shared[SH_WATER1 + i] = m;
    }
}

// Call model_ClearPassSets first. releaseSet recognises shared materials by comparing with this
// table, so once the entries are null it would free the same materials a second time.
// model_CreateSharedMaterials starts with this call, so the same order applies there.
void model_FreeSharedMaterials() {
    for (GMaterial*& m : g_shared) {
        if (m) ghw_MaterialFree(m);
        m = nullptr;
    }
}

// Needs the shared materials to exist and has to run before any mesh is built, because meshes copy
// these pointers. It appends six sets, which count towards PASSSET_MAX.
void model_BuildSystemPassSets() {
    PassSet set{};
    set.count = 1;
    set.pass[0].material = g_shared[SH_SHADOW];
    set.pass[0].flags[3] = 3;
    g_fixedShadowSet = model_AppendPassSet(set);
    // The set is reused, so the two program-driven copies keep the count and the flag value 3
    // given to the fixed one.
    set.pass[0].material = g_shared[SH_PROJECTED];
    set.pass[0].shader[0] = shader_State.handles.rigid[13];
    for (PassSet*& s : g_shaderShadowSet) s = model_AppendPassSet(set);
    set = PassSet{};
    set.count = 1;
    // The same values model_FixedPassSources gives a record with flag 0x100 clear, channel byte 96
    // off and bytes 56 and 57 different from 1.
    uint8_t* src = set.pass[0].sources;
    src[3] = 6;
    src[4] = src[5] = src[6] = 1;
    src[7] = 3;
    src[11] = 10;
    for (int i = 0; i < 3; ++i) {
        set.pass[0].material = g_shared[SH_WATER1 + i];
        g_waterSet[i] = model_AppendPassSet(set);
    }
}

namespace {

// Builds the pass set of every mesh record of every level by the model's kind (a mesh with a
// companion is one record with it), then calls `after` (level, mesh) for each.
template <typename After>
void buildEveryMesh(ModelNode* model, After after) {
    for (int32_t l = 0; l < model->renderModelCount && l < MODEL_MAX_LEVELS; ++l) {
        RenderModel* rm = model->renderModels[l];
        if (!rm) continue;
        ModelMesh* end = rm->meshes + rm->meshCount;
        for (int32_t i = 0; i < rm->meshCount; ++i) {
            ModelMesh* mesh = &rm->meshes[i];
            if (model->kind == MODEL_KIND_SEGMENTED) model_BuildRigidPasses(model, mesh, end);
            else model_BuildSkinnedPasses(model, mesh, end);
            after(rm, mesh);
            if (mesh->raw[61]) ++i;  // the companion record belongs to this mesh
        }
    }
}

}  // namespace

// Builds the passes, sums the checksums of the loaded textures (wrapping modulo 2^32) and creates
// the overlay materials. A companion's texture is added only when it differs from the base
// texture.
void model_BuildMeshPasses(ModelNode* model) {
    if (!model) return;
    uint32_t checksum = 0;
    buildEveryMesh(model, [&](RenderModel*, ModelMesh* mesh) {
        if (mesh->sysTexture[0]) checksum += static_cast<GTexture*>(mesh->sysTexture[0])->checksum;
        if (mesh->raw[61] && mesh->sysTexture[1] && mesh->sysTexture[1] != mesh->sysTexture[0])
            checksum += static_cast<GTexture*>(mesh->sysTexture[1])->checksum;
    });
    // overlays: their mesh's first texture name, a plain and a blended material over it
    for (int32_t l = 0; l < model->renderModelCount && l < MODEL_MAX_LEVELS; ++l) {
        RenderModel* rm = model->renderModels[l];
        for (int32_t o = 0; rm && o < rm->overlayCount; ++o) {
            MeshOverlay& ov = rm->overlays[o];
            // An overlay that already has its texture is skipped, so a repeated call does not load
            // it or create its materials again.
            if (ov.texture || !ov.mesh || !ov.mesh->texture) continue;
            char name[17] = {};
            std::memcpy(name, ov.mesh->texture, 16);
            GTexture* t = r3d_LoadTexture(name, 0, 0x40001);
            if (!t) continue;
            ov.texture = t;
            ov.material = ghw_MaterialCreatePlain(t, 1030);
            ov.blendedMaterial = ghw_MaterialCreatePlain(t, 1586);
        }
    }
    model->checksumTextures = int32_t(checksum);
}

// Appends new sets without removing the old ones, which stay in the array until
// model_ClearPassSets; clear it and build the system sets first. Overlays and the texture checksum
// are left as they are, and textures already in their slots are reused.
void model_RebuildPasses(ModelNode* model) {
    if (model) buildEveryMesh(model, [](RenderModel*, ModelMesh*) {});
}

// Also drops the meshes' pass-set pointers and the texture slot table. The pass sets themselves
// remain in the global array, and the textures in the slots are not freed here, only the table.
void model_FreeOverlayMaterials(ModelNode* model) {
    if (!model) return;
    for (int32_t l = 0; l < model->renderModelCount && l < MODEL_MAX_LEVELS; ++l) {
        RenderModel* rm = model->renderModels[l];
        if (!rm) continue;
        for (int32_t i = 0; i < rm->meshCount; ++i)
            for (void*& p : rm->meshes[i].passSet) p = nullptr;
        for (int32_t o = 0; o < rm->overlayCount; ++o) {
            MeshOverlay& ov = rm->overlays[o];
            if (ov.material) ghw_MaterialFree(static_cast<GMaterial*>(ov.material));
            if (ov.blendedMaterial) ghw_MaterialFree(static_cast<GMaterial*>(ov.blendedMaterial));
            if (ov.texture) ghw_TextureFree(static_cast<GTexture*>(ov.texture));
            ov.material = ov.blendedMaterial = ov.texture = nullptr;
        }
    }
    delete[] model->textureSlots;
    model->textureSlots = nullptr;
    model->textureSlotCount = 0;
}

// Packs the mesh bytes and flags into one material word. Bytes 56 and 57 of 2 with byte 60 of 1
// and no flags give 0x600 | 0x50 | 0x20000 = 0x20650. The model's masks come last, so a bit in
// orMask is set even if andMask clears it.
uint32_t model_MaterialFlags(const uint8_t* mesh, uint32_t andMask, uint32_t orMask) {
    const uint8_t a = mesh[56], b = mesh[57], c = mesh[60];
    const uint32_t f = get_u32le(mesh + 16);
    uint32_t w = 0;
    if (a == 2) w |= 0x600;
    else if (a == 1) w |= 0x200;
    if (b == 0 || b == 1) w |= 0x20;
    else if (b == 2) w |= 0x50;
    switch (c) {
    case 2: w |= 0x1; break;
    case 3: w |= 0xB; break;
    case 4: w |= 0x2; break;
    case 5: w |= 0x8; break;
    default: break;
    }
    // A byte 60 of 2 meets both this test and the next, so it gets 0x20000 and 0x100000 together.
    if (c <= 2) w |= 0x20000;
    if (c > 1) w |= 0x100000;
    if (f & 6) w |= 0x40000;
    if (f & 8) w |= 0x1000000;
    if (f & 1) w |= 0x400000;
    if (mesh[61] && (mesh[168] & 8)) w |= 0x2000000;
    return (w & andMask) | orMask;
}

namespace {
// Overwritten by each call of model_TexAnimMatrix, so a caller that needs two matrices has to copy
// the first.
float g_texMatrix[16];

// Fills one column (0: u, 1: v) of the texture matrix; false when a v channel of kinds 18..31
// or 34..47 ends the computation.
bool texColumn(float m[4][4], int col, uint32_t time, const uint8_t* ch) {
    const int32_t k = ch[0];
    const int other = 1 - col;  // the row the other coordinate feeds this column from
    // Position in 1/65536 of a cycle: time x speed keeps its low 16 bits, so overflow of the
    // product does no harm, and the phase byte adds up to 255/256 of a cycle. Time 512 at speed 64
    // with phase 128 gives 32768 + 32768 = 65536, an offset of 1.0 when scrolling.
    const uint32_t d = ((time * ch[2]) & 0xFFFF) + uint32_t(ch[1]) * 256;
    if (k < 16) {
        m[col][col] = 1;
    } else if (k == 16 || k == 17) {
        m[col][col] = 1;
        m[2][col] = (k == 16 ? 1.0f : -1.0f) * float(d) / 65536.0f;
    } else if (k == 32 || k == 33) {
        const double angle = double(d) * 6.283185307179586 / 65536.0;
        // The offsets in row 2 keep the centre (0.5, 0.5) in place while the texture turns; d =
        // 16384 is a quarter turn. A true rotation needs the same kind and the same angle in both
        // channels, as each fills only its own column.
        const float c = float(std::cos(angle)), s = float(std::sin(angle));
        m[col][col] = c;
        if (col == 0) {
            m[1][0] = k == 32 ? s : -s;
            m[2][0] = 0.5f - (k == 32 ? c + s : c - s) / 2;
        } else {
            m[0][1] = k == 32 ? -s : s;
            m[2][1] = 0.5f - (k == 32 ? c - s : c + s) / 2;
        }
    } else if ((k >= 18 && k <= 31) || (k >= 34 && k <= 47)) {
        // Such a kind leaves its column at zero, so that coordinate comes out as 0 at every
        // vertex.
        return col == 0;
    } else {
        const float a = float(get_i16le(ch + 4)) / 256.0f, b = float(get_i16le(ch + 6)) / 256.0f;
        double w;
        // The factor maps a sample of 65535 to just under 1. Kinds above 112 read a controller
        // register instead: byte 1 is then its index, not a phase, and an index out of range falls
        // back to register 0.
        if (k <= 112) w = double(model_SampleWave(k, int32_t(d))) * 65537.0 / 4294967296.0;
        else w = double(model_State.ctrlRegs[ch[1] < MODEL_CTRLREG_COUNT ? ch[1] : 0]) / 65536.0;
        // The end values are 8.8 fixed point: 128 and 384 are 0.5 and 1.5, and a weight of 0.25
        // gives 0.75.
        const float h = a + (b - a) * float(w);
        // The four groups use this value in turn as a fixed coordinate (the diagonal stays 0), an
        // offset, a shear by the other coordinate, and a scale. A kind in none of them, such as
        // 112, leaves the column at zero.
        if ((k >= 48 && k <= 63) || k == 113) {
            m[2][col] = h;
        } else if ((k >= 64 && k <= 79) || k == 114) {
            m[2][col] = h;
            m[col][col] = 1;
        } else if ((k >= 80 && k <= 95) || k == 115) {
            m[other][col] = h;
            m[col][col] = 1;
        } else if ((k >= 96 && k <= 111) || k == 116) {
            m[col][col] = h;
        }
    }
    return true;
}
}  // namespace

// Builds the matrix for row vectors: offsets sit in row 2, to be multiplied by a third coordinate
// of 1. The result points to a static buffer that is valid until the next call.
const float* model_TexAnimMatrix(uint32_t time, const uint8_t* channelU, const uint8_t* channelV) {
    float m[4][4] = {};
    m[2][2] = m[3][3] = 1;
    if (texColumn(m, 0, time, channelU)) texColumn(m, 1, time, channelV);
    std::memcpy(g_texMatrix, m, sizeof m);
    return g_texMatrix;
}
