// Model materials and passes: the pass sets of meshes (up to four material layers each), the
// table that keeps them, the shared materials, the blend word of a mesh and the animated texture
// matrices of mesh channels.
#pragma once

#include <cstdint>

#include "gfx/model.h"

class GMaterial;

enum : int32_t {
    MODEL_PASS_SIZE = 44,
    PASSSET_SIZE = 180,
    PASSSET_MAX = 4096,
};

// One material layer: the material, flag bytes 4..7 (4 bit 0 mesh flag bit 0; 6 bit 0 once per
// dynamic light, bit 1 light-variant handles, bit 2 sun-dependent; 7 fog type), six vertex
// program handles and twelve colour and scalar source indices (bytes 32..43).
struct ModelPass {
    GMaterial* material;
    uint8_t flags[4];
    uint32_t shader[6];
    uint8_t sources[12];
};
// Four layers, then the in-use byte (176) and the layer count (177).
struct PassSet {
    ModelPass pass[4];
    uint8_t inUse;
    uint8_t count;
};

// The pass-set table: 0 when full (the mesh is then never drawn).
PassSet* model_AppendPassSet(const PassSet& set);
int32_t model_PassSetCount();
// Releases every pass set's materials and empties the table.
void model_ClearPassSets();

// Shared materials and the system pass sets (shadow and water-line passes).
void model_CreateSharedMaterials();
void model_FreeSharedMaterials();
void model_BuildSystemPassSets();
// Builds the pass sets of every mesh of every level of a model, its overlay materials and its
// texture checksum; rebuilds only the pass sets after a device reset.
void model_BuildMeshPasses(ModelNode* model);
void model_RebuildPasses(ModelNode* model);
// The pass set of one mesh record (with its companion after it when byte 61 is set; `end` is
// the level's mesh array end) of a rigid (kind 1) or skinned (kinds 2 and 3) model: its
// textures and system-texture slots, the capability demotions, the passes of its effect kind
// appended to the table (none when the table is full), and its shadow and water-line sets.
void model_BuildRigidPasses(ModelNode* model, ModelMesh* mesh, const ModelMesh* end);
void model_BuildSkinnedPasses(ModelNode* model, ModelMesh* mesh, const ModelMesh* end);
// Releases a model's overlay materials and textures and clears their slots.
void model_FreeOverlayMaterials(ModelNode* model);

// Loads texture `which` (0 first, 1 second, 2 bump) of a model's texture record, or makes the
// record's placeholder ("S<which>W<width>H<height>", grey squares of 4 pixels) when nothing loads.
// A slot already holding a texture is kept.
class GTexture;
GTexture* model_LoadMeshTexture(ModelNode* model, int32_t record, int32_t which);
// The placeholder's pixels (width x height, 0xFF505050 where bit 2 of x ^ y is set, else
// 0xFF303030).
void model_PlaceholderPixels(uint32_t* pixels, int32_t width, int32_t height);

// The capability demotions of a mesh before its passes are chosen: its effect kind (byte 50) and
// shader flag (flag bit 9), and for rigid meshes without pixel programs the second colour and
// extra-layer bytes. `rigid` is 1 for kind-1 models.
void model_DemoteMesh(uint8_t* mesh, int32_t rigid, const ModelCaps& caps);
// The colour and scalar sources of a fixed-function pass.
void model_FixedPassSources(ModelPass* pass, const uint8_t* mesh);

// The blend word of a mesh record (152 bytes, with its companion record after it when byte 61 is
// set), under the model's AND and OR masks.
uint32_t model_MaterialFlags(const uint8_t* mesh, uint32_t andMask, uint32_t orMask);

// The waveform sampler of the channels (kind, 16.16 phase) -> 0..0xFF00, which the game installs;
// until then every waveform reads 0.
using ModelWaveSampler = int32_t (*)(int32_t kind, int32_t phase);
void model_SetWaveSampler(ModelWaveSampler sampler);
int32_t model_SampleWave(int32_t kind, int32_t phase);

// The texture matrix of a mesh's u and v channels (8 bytes each: kind, phase, speed, register,
// i16 a, i16 b) at a clock in 1/256 s: 16 floats, rows of (u, v, 1) as a row vector. Module
// storage, valid until the next call.
const float* model_TexAnimMatrix(uint32_t time, const uint8_t* channelU, const uint8_t* channelV);
