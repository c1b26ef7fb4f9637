// Model vertex-buffer pools: the loaded models packed into shared static vertex and 16-bit index
// buffers by vertex layout and processing mode, and the dynamic buffers of processor skinning.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/draw2d.h"
#include "gfx/model.h"

// The six layouts, in building order, and the two modes (pool index 0 Vid, 1 Sys).
enum ModelLayout : int32_t {
    MODEL_LAYOUT_SEGMENTED1 = 0,  // "Segmented1", 32 bytes
    MODEL_LAYOUT_SEGMENTED2,      // "Segmented2", 40 bytes
    MODEL_LAYOUT_SEGTANGENT,      // "SegTangent", 64 bytes
    MODEL_LAYOUT_SKINNED,         // "Skinned", 56 bytes
    MODEL_LAYOUT_SKINTANGENT,     // "SkinTangent", 80 bytes
    MODEL_LAYOUT_SKINNED_OLD,     // "Skinned Old", 44 bytes
    MODEL_LAYOUT_COUNT,
};
enum : int32_t {
    MODEL_POOL_VID = 0,
    MODEL_POOL_SYS = 1,
    MODEL_POOL_MAX_VERTICES = 32766,  // every index plus base vertex fits 16 bits
    MODEL_SKIN_FVF = 0x252,
    MODEL_SKIN_STRIDE = 44,
    MODEL_SKIN_MIN_VERTICES = 200,
};

struct ModelPoolInfo {
    const char* name;
    int32_t stride;
    int32_t tableLayout;  // layout number of the buffer table: 1 Segmented1/2, 2 SegTangent, 3 Skinned Old,
                          // 4 Skinned, 5 SkinTangent
};

// One buffer pair made by a builder (kept for release).
struct ModelBufferPair {
    GfxVertexBuffer* vb;
    GfxIndexBuffer* ib;
    int32_t vbBytes;
    int32_t ibBytes;
    int32_t video;   // 1 for mode 2
    int32_t layout;  // table layout number
};
const std::vector<ModelBufferPair>& model_BufferPairs();

// The vertex declarations of the shader paths (opaque ids made by the shader programs).
void model_SetDeclarations(uint32_t rigid, uint32_t skinned, uint32_t skinTangent);

// The layout a model's vertices take in the buffers.
int32_t model_LayoutOf(const ModelNode* model);
// Sorts every listed model without buffers (and not excluded) into the pools of its modes.
void model_AssignPools();
// Assigns, then builds all twelve pools (Vid first, then Sys) and empties them.
void model_BuildPools();
// The builders: pack one pool's models into buffer pairs for a mode (1 or 2).
void model_BuildSegmented1(std::vector<ModelNode*>& pool, int32_t mode);
void model_BuildSegmented2(std::vector<ModelNode*>& pool, int32_t mode);
void model_BuildSegTangent(std::vector<ModelNode*>& pool, int32_t mode);
void model_BuildSkinned(std::vector<ModelNode*>& pool, int32_t mode);
void model_BuildSkinTangent(std::vector<ModelNode*>& pool, int32_t mode);
void model_BuildSkinnedOld(std::vector<ModelNode*>& pool, int32_t mode);
// Copies every index list of every level in the order the reader numbered them (so a batch's
// first index is its place in the copy) and returns the count; `dest` may be none to count only.
int32_t model_WriteIndices(const ModelNode* model, uint16_t* dest, int32_t* count);
// Fills the binding slot or slots of `mode` and stores the format and the vertex array.
void model_SetBinding(ModelNode* model, GfxVertexBuffer* vb, int32_t baseVertex, GfxIndexBuffer* ib, int32_t firstIndex,
                      int32_t stride, uint32_t format, int32_t mode);
// Creates the dynamic buffers of processor skinning: format 0x252, the largest skinned batch but
// at least 200 vertices, and the largest skinned batch's indices.
int32_t model_CreateSkinBuffers();
GDynamicVB& model_SkinVB();
GDynamicIB& model_SkinIB();
// Releases every buffer pair (last first), empties the table and releases the dynamic buffers.
void model_ReleaseBuffers();
