// The model cache and face rigs as the object world uses them. (Stand-in until the model files
// and the model cache exist: no model file is ever found, so model_Load answers null; tests may
// enter in-memory models with model_StandinAdd to exercise their callers.)
#pragma once

#include <cstdint>

struct DCB;
struct FixMatrix;
struct ModelNode;
struct RenderModel;

// A user point of a model: 16.16 position and direction, the part index and the name.
struct ModelPoint {
    int32_t pos[3];
    int32_t dir[3];
    int32_t part;
    char name[16];
};

// The per-level draw slot and the model's matrices function (see world/classes.h).
using ModelDrawFn = void (*)(RenderModel* level, void* rendererArg, DCB* object, int32_t lod);
using ModelMatricesFn = FixMatrix* (*)(void* renderData, DCB* object, int32_t zero);

// The cached model of a name (loaded on first use) or null; *loadedNow is set to 1 when it was
// loaded by this call, else 0.
ModelNode* model_Load(const char* name, int32_t* loadedNow);
// The user point of that name (case-insensitive) or null.
const ModelPoint* model_FindPoint(const ModelNode* model, const char* name);
// The 1-based number of a point of the model's list (0 when it is not the model's), and back.
int32_t model_PointNumber(const ModelNode* model, const ModelPoint* point);
const ModelPoint* model_GetPoint(const ModelNode* model, int32_t number);
// The model's bounding box (floats, model units) and bounding radius.
void model_GetBounds(const ModelNode* model, float min[3], float max[3]);
float model_GetRadius(const ModelNode* model);
// The render levels: count (at most 4), visual class code of a level, its draw slot, and the
// model's matrices function.
int32_t model_LevelCount(const ModelNode* model);
uint32_t model_LevelTag(const ModelNode* model, int32_t level);
void model_SetLevelTag(ModelNode* model, int32_t level, uint32_t code);
void model_SetLevelDraw(ModelNode* model, int32_t level, ModelDrawFn draw);
ModelDrawFn model_GetLevelDraw(const ModelNode* model, int32_t level);
void model_SetMatricesFn(ModelNode* model, ModelMatricesFn matrices);
ModelMatricesFn model_GetMatricesFn(const ModelNode* model);

// Test seam of the stand-in: an in-memory model that model_Load finds by name from now on.
struct ModelStandin {
    char name[16];
    float min[3], max[3];
    float radius;
    int32_t levelCount;
    uint32_t levelTags[4];
    int32_t pointCount;
    ModelPoint points[8];
};
void model_StandinAdd(const ModelStandin& model);
void model_StandinClear();

// Faces: attach a face to a person (handle index | 0x8000, 0 when full), detach it, and load a
// rig once by the graphic name.
int16_t face_Attach(DCB* object, const char* rig);
void face_Detach(DCB* object);
void face_FindOrLoadRig(const char* rig);
// Frees a dynamic light handle.
void light_Free(int16_t handle);
// Moves the object's face rig with the object (stand-in: nothing to move).
void face_SetPosition(int16_t handle, DCB* object);
