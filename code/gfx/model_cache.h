// The model cache: every ".3DI" model is read once by name and kept until the model system is
// torn down; the switches that shape the next load; the life cycle of the whole model system
// (start, buffers, materials, device loss, tear-down); the per-model checksums that peers
// compare; and the accessors through which game code reads a model.
#pragma once

#include <cstdint>

#include "gfx/model.h"

// A user point of a model as the file stores it (48 bytes): 16.16 position and direction, the
// part (bone) index, 4 unused bytes and the name. Callers number points from 1 as
// (point - first point) / 48 + 1.
struct ModelPoint {
    int32_t pos[3];
    int32_t dir[3];
    int32_t part;
    int32_t unused;
    char name[16];
};
static_assert(sizeof(ModelPoint) == MODEL_POINT_SIZE, "a model point keeps its 48 bytes");

// The cached model of a name, read on first use, or null when it cannot be read. The name is
// looked up with everything from its first '.' replaced by ".3DI" (or ".3DI" appended) and cut
// to the 31 characters a node keeps, without regard to case. *loadedNow (may be null) is 1 when
// this call read the file, else 0.
ModelNode* model_Load(const char* name, int32_t* loadedNow);

// Load switches. The colour variant (0..2, model.h) stays until changed; the blend-word masks
// and the placeholder clamp apply to the next successful load only.
void model_SetLoadOptions(uint32_t orMask, uint32_t clearMask);
void model_SetTextureDetail(int32_t level);  // 2: 0x20000, 1: 0x10000, else 0
// 1 (the default): model textures get device textures; 0: they are named objects without one.
void model_SetEnvOption(int32_t on);
void model_SetPlaceholderClamp(int32_t value);  // stores ~value; non-zero clamps placeholders to 256
void model_MarkNoChecksum(ModelNode* model);
// The switches as they stand (for the materials and the tests).
uint32_t model_LoadOrMask();
uint32_t model_LoadAndMask();
uint32_t model_TextureFlags();
int32_t model_EnvOption();
int32_t model_PlaceholderClamp();

// Checksums: one u32 per model not excluded, in list order, the sum of its four checksums.
void model_BuildChecksums();
// The same array in the order of the models' names (without regard to case): two ends that loaded
// the same models in another order (a client takes the server's objects as they stream in) build
// the same array. The mission start builds it this way once its models are loaded.
void model_BuildChecksumsByName();
// Frees the array (a count of 0): the models stay.
void model_FreeChecksums();
// Either output may be null.
void model_GetChecksums(const uint32_t** sums, int32_t* count);

// Life cycle. `switches` bits switch features off: 0 hardware transform, 1 vertex programs,
// 2 pixel programs, 3 indexed vertex blending.
void model_InitSystem(uint32_t switches);
void model_CreateBuffers();
void model_BuildMaterials();
void model_FreeMaterials();
void model_ClearVBFlags();
void model_FreeAll();

// The loading screen's refresh, which the game installs (called after each model's materials).
void model_SetLoadRefresh(void (*refresh)());

// Test seam: the function that reads a named file into a zeroed node (model_ReadFile until
// replaced; null puts it back). It answers 0 or -1 like model_ReadFile.
using ModelReader = int32_t (*)(ModelNode* node, const char* name);
void model_SetReader(ModelReader reader);

// ---- accessors of a model

// The user point of that name (case-insensitive) or null; null for a null model or empty name.
const ModelPoint* model_FindPoint(const ModelNode* model, const char* name);
// The 1-based number of a point of the model's list (0 when it is not the model's), and back.
int32_t model_PointNumber(const ModelNode* model, const ModelPoint* point);
const ModelPoint* model_GetPoint(const ModelNode* model, int32_t number);
// The model's bounding box from its collision model (model units) and its radius; zeros when
// the model has none.
void model_GetBounds(const ModelNode* model, float min[3], float max[3]);
float model_GetRadius(const ModelNode* model);
// The render levels (at most 4), the visual class code of a level (header words 64..79), the
// draw slot of each level and the model's matrices function that the object code binds.
int32_t model_LevelCount(const ModelNode* model);
// The model's apparent-size threshold of a level (0..3, header words 80..95), 16.16; 0 outside.
int32_t model_LevelThreshold(const ModelNode* model, int32_t level);
uint32_t model_LevelTag(const ModelNode* model, int32_t level);
void model_SetLevelTag(ModelNode* model, int32_t level, uint32_t code);
void model_SetLevelDraw(ModelNode* model, int32_t level, ModelDrawFn draw);
ModelDrawFn model_GetLevelDraw(const ModelNode* model, int32_t level);
void model_SetMatricesFn(ModelNode* model, ModelMatricesFn matrices);
ModelMatricesFn model_GetMatricesFn(const ModelNode* model);
