#include "gfx/model_material.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <cstring>
#include <vector>

#include "engine/bytes.h"
#include "gfx/ctrlreg.h"
#include "gfx/material.h"
#include "gfx/model_cache.h"
#include "gfx/r3d.h"
#include "gfx/shader.h"
#include "gfx/texture.h"

namespace {

ModelWaveSampler gWave = nullptr;
std::vector<PassSet> gPassSets;  // reserved once: pointers into it stay valid until cleared

void releaseSet(PassSet& set) {
    for (ModelPass& p : set.pass)
        if (p.material) {
            ghw_MaterialFree(p.material);
            p.material = nullptr;
        }
}

}  // namespace

void model_SetWaveSampler(ModelWaveSampler sampler) { gWave = sampler; }
int32_t model_SampleWave(int32_t kind, int32_t phase) { return gWave ? gWave(kind, phase) : 0; }

PassSet* model_AppendPassSet(const PassSet& set) {
    if (gPassSets.capacity() < PASSSET_MAX) gPassSets.reserve(PASSSET_MAX);
    if (gPassSets.size() >= PASSSET_MAX) return nullptr;
    gPassSets.push_back(set);
    gPassSets.back().inUse = 1;
    return &gPassSets.back();
}

int32_t model_PassSetCount() { return static_cast<int32_t>(gPassSets.size()); }

void model_ClearPassSets() {
    for (PassSet& s : gPassSets) releaseSet(s);
    gPassSets.clear();
}

void model_PlaceholderPixels(uint32_t* px, int32_t w, int32_t h) {
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) px[int64_t(y) * w + x] = ((x ^ y) & 4) ? 0xFF505050u : 0xFF303030u;
}

GTexture* model_LoadMeshTexture(ModelNode* model, int32_t record, int32_t which) {
    if (!model || record < 0 || record >= model->textureCount || which < 0 || which > 2) return nullptr;
    if (!model->textureSlots) {
        model->textureSlots = new (std::nothrow) GTexture*[size_t(model->textureCount) * 3]();
        if (!model->textureSlots) return nullptr;
        model->textureSlotCount = model->textureCount;
    }
    GTexture*& slot = model->textureSlots[record * 3 + which];
    if (slot) return slot;
    const uint8_t* rec = model->textures + int64_t(record) * MODEL_TEXREC_SIZE;
    char first[17] = {}, second[21] = {};
    std::memcpy(first, rec, 16);
    std::memcpy(second, rec + 16, 20);
    const int32_t recFlags = get_i16le(rec + 38);
    uint32_t flags = model_TextureFlags();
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
    return slot;
}

void model_DemoteMesh(uint8_t* mesh, int32_t rigid, const ModelCaps& caps) {
    uint32_t flags = get_u32le(mesh + 16);
    uint8_t& k = mesh[50];
    auto clearShader = [&] { flags &= ~0x200u; };
    if (!caps.hwTnL) {
        if (!rigid || k != 14) {
            k = 0;
            clearShader();
        }
    } else if (!caps.pixelShaders) {
        if (rigid) {
            switch (k) {
            case 0: case 14: break;
            case 4: k = 0; put_u32le(mesh + 44, 0xFFC0C0C0u); mesh[48] = 66; mesh[49] = 1; clearShader(); break;
            case 5: k = 0; put_u32le(mesh + 44, 0xFFFFFFFFu); mesh[48] = 1; mesh[49] = 1; clearShader(); break;
            case 6: k = 0; clearShader(); break;
            case 11: case 12: k = 8; break;
            default: k = 1; break;
            }
        } else {
            if (k == 11 || k == 12) k = 8;
            else if (k == 16) k = 15;
        }
    }
    put_u32le(mesh + 16, flags);
}

void model_FixedPassSources(ModelPass* pass, const uint8_t* mesh) {
    uint8_t* s = pass->sources;
    std::memset(s, 0, sizeof pass->sources);
    s[7] = 3;
    s[6] = mesh[57] == 1 ? 2 : 1;
    s[5] = mesh[56] == 1 ? 2 : 1;
    s[11] = 10;
    const uint8_t ck = mesh[96];
    if (ck == 24 || (ck >= 48 && ck <= 63) || ck == 113) s[0] = 4;
    else if (ck == 114 || (ck >= 64 && ck <= 79)) s[2] = 4;
    if (!(get_u32le(mesh + 16) & 0x100)) {
        s[4] = 1;
        s[3] = 6;
    }
}

namespace {

// The base material of a mesh: system-texture slot 1, or slots 1 and 2 with a companion.
GMaterial* baseMaterial(int32_t slot1, bool companion, uint32_t blend) {
    return companion ? ghw_MaterialCreateSys2Plain(slot1, 2, blend, 0) : ghw_MaterialCreateSysPlain(slot1, blend);
}

// The passes of one mesh record (and its companion after it); its slots and textures are set.
void buildMeshPasses(ModelNode* model, ModelMesh* mesh, const ModelMesh* end) {
    uint8_t* r = mesh->raw;
    const bool companion = r[61] && mesh + 1 < end;
    const int32_t rigid = model->kind == MODEL_KIND_SEGMENTED;
    const uint8_t kindBefore = r[50];
    model_DemoteMesh(r, rigid, model_Caps);
    const uint8_t k = r[50];
    const bool s = (get_u32le(r + 16) & 0x200) != 0;

    // textures and system-texture slots 1, 2, 3
    std::memset(r + 132, 0, 4);
    for (void*& t : mesh->sysTexture) t = nullptr;
    const int32_t recIndex = mesh->texture ? int32_t((mesh->texture - model->textures) / MODEL_TEXREC_SIZE) : -1;
    if (recIndex >= 0 && (r[56] == 2 || r[57] == 2)) {
        GTexture* base = model_LoadMeshTexture(model, recIndex, 0);
        mesh->sysTexture[0] = base;
        mesh->sysTexture[1] = base;
        r[132] = 1, r[133] = 2, r[134] = 3;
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
        if (rigid) {
            p.material = baseMaterial(1, companion, word);
            if (p.material && (r[80] >= 16 || r[88] >= 16)) p.material->SetTexGen(0, 8, 8);
            if (p.material && companion && (r[232] >= 16 || r[240] >= 16)) p.material->SetTexGen(1, 8, 9);
        } else {
            p.material = baseMaterial(kindBefore == 11 || kindBefore == 12 ? 19 : 1, companion, word);
            if (model->shaderBatches) {
                const bool tangent = model->tangents != nullptr;
                for (int v = 0; v < 4; ++v)
                    p.shader[v] = tangent ? shader_Handles.skinnedTangent[v] : shader_Handles.skinned[v];
                p.flags[2] |= 2;
                p.flags[3] = 8;
            }
        }
        model_FixedPassSources(&p, r);
        set.count = 1;
    } else {
        // Effect passes need the device's programs; without them the mesh keeps two empty passes.
        set.count = 2;
    }
    if (get_u32le(r + 16) & 1)
        for (ModelPass& p : set.pass) p.flags[0] |= 1;
    mesh->passSet[0] = model_AppendPassSet(set);
    if (!mesh->passSet[0]) releaseSet(set);
}

}  // namespace

void model_CreateSharedMaterials() {}
void model_FreeSharedMaterials() {}
void model_BuildSystemPassSets() {}

void model_BuildModelMaterials(ModelNode* model) {
    if (!model) return;
    uint32_t checksum = 0;
    for (int32_t l = 0; l < model->renderModelCount && l < MODEL_MAX_LEVELS; ++l) {
        RenderModel* rm = model->renderModels[l];
        if (!rm) continue;
        ModelMesh* end = rm->meshes + rm->meshCount;
        for (int32_t i = 0; i < rm->meshCount; ++i) {
            ModelMesh* mesh = &rm->meshes[i];
            buildMeshPasses(model, mesh, end);
            if (mesh->sysTexture[0]) checksum += static_cast<GTexture*>(mesh->sysTexture[0])->checksum;
            if (mesh->raw[61] && mesh->sysTexture[1] && mesh->sysTexture[1] != mesh->sysTexture[0])
                checksum += static_cast<GTexture*>(mesh->sysTexture[1])->checksum;
            if (mesh->raw[61]) ++i;  // the companion record belongs to this mesh
        }
    }
    model->checksumTextures = int32_t(checksum);
}

void model_RebuildPasses(ModelNode* model) {
    for (int32_t l = 0; model && l < model->renderModelCount && l < MODEL_MAX_LEVELS; ++l) {
        RenderModel* rm = model->renderModels[l];
        if (!rm) continue;
        ModelMesh* end = rm->meshes + rm->meshCount;
        for (int32_t i = 0; i < rm->meshCount; ++i) {
            buildMeshPasses(model, &rm->meshes[i], end);
            if (rm->meshes[i].raw[61]) ++i;
        }
    }
}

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
    if (c <= 2) w |= 0x20000;
    if (c > 1) w |= 0x100000;
    if (f & 6) w |= 0x40000;
    if (f & 8) w |= 0x1000000;
    if (f & 1) w |= 0x400000;
    if (mesh[61] && (mesh[168] & 8)) w |= 0x2000000;
    return (w & andMask) | orMask;
}

namespace {
float gTexMatrix[16];

// Fills one column (0: u, 1: v) of the texture matrix; false when a v channel of kinds 18..31
// or 34..47 ends the computation.
bool texColumn(float m[4][4], int col, uint32_t time, const uint8_t* ch) {
    const int32_t k = ch[0];
    const int other = 1 - col;  // the row the other coordinate feeds this column from
    const uint32_t d = ((time * ch[2]) & 0xFFFF) + uint32_t(ch[1]) * 256;
    if (k < 16) {
        m[col][col] = 1;
    } else if (k == 16 || k == 17) {
        m[col][col] = 1;
        m[2][col] = (k == 16 ? 1.0f : -1.0f) * float(d) / 65536.0f;
    } else if (k == 32 || k == 33) {
        const double angle = double(d) * 6.283185307179586 / 65536.0;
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
        return col == 0;
    } else {
        const float a = float(get_i16le(ch + 4)) / 256.0f, b = float(get_i16le(ch + 6)) / 256.0f;
        double w;
        if (k <= 112) w = double(model_SampleWave(k, int32_t(d))) * 65537.0 / 4294967296.0;
        else w = double(model_CtrlRegs[ch[1] < MODEL_CTRLREG_COUNT ? ch[1] : 0]) / 65536.0;
        const float h = a + (b - a) * float(w);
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

const float* model_TexAnimMatrix(uint32_t time, const uint8_t* channelU, const uint8_t* channelV) {
    float m[4][4] = {};
    m[2][2] = m[3][3] = 1;
    if (texColumn(m, 0, time, channelU)) texColumn(m, 1, time, channelV);
    std::memcpy(gTexMatrix, m, sizeof m);
    return gTexMatrix;
}
