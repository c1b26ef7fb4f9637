// Model drawing: the animation clock and the channels it drives, the preparation of one material
// layer of a mesh for the render state in force, the mesh material, the scene-wide program
// constants, vertex blending, and the states drawing leaves behind.
#pragma once

#include <cstdint>

#include "engine/mathf.h"
#include "gfx/model.h"
#include "gfx/model_material.h"

// The animation clock: milliseconds of the system clock (at its tick's resolution) unless a test
// installs its own.
void model_SetClockSource(uint32_t (*millis)());
// Reads the clock (the draws do so once each); the value in 1/256 s.
uint32_t model_ReadClock();
uint32_t model_AnimClock();

// Channel weight (16.16, 0..65536) of an 8- or 12-byte channel at the animation clock: -1 for a
// channel that is off (kind below 16), 65536 x 0 for constants (see the values below).
int32_t model_ChannelWeight(const uint8_t* channel, uint32_t clock);
// A scalar channel: (a + (w (b - a) >> 16)) / 255; off: 1.0; constant (24): a / 255.
float model_ChannelScalar(const uint8_t* channel, uint32_t clock);
// An angle or scale channel: a x 256 + (w (b - a) >> 8); off: 0.
int32_t model_ChannelValue(const uint8_t* channel, uint32_t clock);
// A colour channel (kind, phase, speed, -, colour A, colour B): each of r, g, b interpolated and
// divided by 255, alpha 0; off: black.
GfxColorValue model_ChannelColor(const uint8_t* channel, uint32_t clock);

// The mesh drawn for a mesh under the colour variants in force: the one (r3d_State.variantSel[slot]
// mod count, as a non-negative remainder) records further on, a record being one mesh or two
// with a companion; the mesh itself without variants, with a variant count of 0 or less, or when
// the variant would lie at or past `end` (the level's mesh array end; none: no variants).
const ModelMesh* model_VariantMesh(const ModelMesh* mesh, const ModelMesh* end);

// Prepares material layer `layer` of a mesh for drawing; the pass, or none when it is not drawn.
// `end` bounds the colour variants (see model_VariantMesh).
const ModelPass* r3d_SetupMeshPass(const ModelMesh* mesh, int32_t layer, const ModelMesh* end = nullptr);
// The mesh record the last r3d_SetupMeshPass prepared.
const uint8_t* model_CurrentRecord();
// The material and the material-source states from the colour and scalar sources.
void r3d_ApplyMeshMaterial(const uint8_t* meshRecord, const ModelPass* pass);
// Scene-wide vertex-program constants (c8..c20) and pixel constants (4, 6).
void r3d_SetShaderConstants();
// Per-object constants: c0..c3 transposed world x view-projection (`vp`), c4..c7 transposed
// world, c40..c43 inverse world.
void r3d_SetWorldConstants(const MatrixF& world, const MatrixF& vp);
// Vertex blending 0..4 (a mode equal to the current one is not set again); the mode requested.
void r3d_SetBlendMode(int32_t mode);
// Forgets the mode the device holds, so that the next request sets it again (after a reset).
void r3d_ForgetBlendMode();
// Puts back the device states that model drawing changes.
void r3d_EndModelDraw();

// ---- bones and drawing

enum : int32_t { MODEL_MAX_BONES = 64 };
// The bone (segment) matrices of a level at a pose (one matrix per pose index), then by `world`
// when given. Without bone records and without a world matrix the pose array itself is the
// result. An output whose element (4, 4) is 0 is a hidden segment.
const MatrixF* model_ComputeBones(const RenderModel* rm, const MatrixF* pose, const MatrixF* world);
// The bone array of the last computation.
const MatrixF* model_GetBoneMatrices();
// Sets the indices and draws one batch from a binding slot (a list, or a strip when its strip flag
// is set), counted; false when its vertex range from the file is out of bounds.
bool model_DrawBatch(const VBSlot& slot, const IndexBatch& batch);
// Draws a rigid segmented level (kind 1) at a pose that carries the placement: opaque batches
// now, translucent ones queued (or drawn now with translucentNow; none in the shadow pass).
void model_Draw(const RenderModel* rm, const MatrixF* pose);

// ---- the part list of a model

// A part (segment) of a model's first render level as posing needs it: its pivot (renderer axes)
// and its parent part (-1 none; a parent always comes before its child).
struct ModelPartInfo {
    float pivot[3];
    int32_t parent;
};
// Fills at most `max` records from a render level; returns how many parts it has (0 for none).
// The parent comes from the part's bone record, none without one.
int32_t model_GetParts(const RenderModel* rm, ModelPartInfo* out, int32_t max);

// ---- user points in the world

struct ModelPoint;
// The bone a user point hangs on, with `placement` as the pose of every segment of the first
// level and no world matrix: the point's bone, or bone 0 for -1 or an index past that level's
// segments. False (and `out` untouched) without a model, point or first level.
bool model_PointBone(MatrixF* out, const PosRecord* placement, const ModelPoint* point, const ModelNode* model);
// The world position (16.16, game axes) of a user point of the model placed at `placement`, and
// with `outDir` (may be null) its direction turned by the bone's rotation. An object without a
// class record keeps its own position: the object code answers that before calling. Without a
// model, point or level the position is the placement's and the direction is left alone; false.
bool model_GetPointPos(FixVec* out, const PosRecord* placement, FixVec* outDir, const ModelPoint* point,
                       const ModelNode* model);
// The full world matrix of a user point: the bone matrix turned to the point's direction and
// moved to the point's world position. Without a model, point or level the placement's matrix;
// false.
bool model_GetPointMatrix(MatrixF* out, const PosRecord* placement, const ModelPoint* point, const ModelNode* model);

// ---- skinned models

// Processor skinning, which the game installs (render_BlendSkinnedVertices): `count` 56-byte
// skinned vertices blended by `boneCount` bone matrices into 44-byte vertices of format 0x252.
// Until installed, method-2 batches are not drawn.
using ModelSkinBlender = void (*)(const void* in, void* out, int32_t count, const float (*bones)[16],
                                  int32_t boneCount);
void model_SetSkinBlender(ModelSkinBlender blender);

// Draws a skinned level at a pose, placed by `world` (none: the identity): kind 2 through two
// device world matrices a batch (blend mode 4), kind 3 through the level's skinning method (1
// vertex program with a bone palette from register 32, 2 processor blending into the dynamic
// vertex buffer, 3 indexed device blending). Both lists of the skin's first group are drawn at
// once for material layers 0 to 2. Nothing while the render-model toggle is off; method 1 draws
// nothing in the shadow and water-line passes.
void model_DrawRenderModel(const RenderModel* rm, const MatrixF* pose, const MatrixF* world = nullptr);
