#include "gfx/model_material.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/bytes.h"
#include "gfx/ctrlreg.h"
#include "gfx/material.h"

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

void model_CreateSharedMaterials() {}
void model_FreeSharedMaterials() {}
void model_BuildSystemPassSets() {}
void model_BuildModelMaterials(ModelNode*) {}
void model_RebuildPasses(ModelNode*) {}
void model_FreeOverlayMaterials(ModelNode*) {}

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
