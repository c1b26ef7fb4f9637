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
