// Models: the in-memory form of a ".3DI" model file and its reader.
//
// A model file is read into raw byte blocks that keep the file's own layout (so offsets, the
// fields that later code reads by number, and the checksums stay as in the file), plus native
// side records that hold the pointers the file's 4-byte slots stood for. The byte layouts are
// described at the top of model.cpp (file, header, points, textures, vertices, bindings, light
// points, tangents), model_rmodel.cpp (render models) and model_coll.cpp (collision, occluders).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/ghw.h"

enum : int32_t {
    MODEL_HEADER_SIZE = 236,
    MODEL_POINT_SIZE = 48,
    MODEL_TEXREC_SIZE = 60,
    MODEL_CTRLBIND_SIZE = 44,
    MODEL_MATRIX_SIZE = 64,
    MODEL_LIGHTPOINT_SIZE = 48,
    MODEL_LIGHTPOINT_FIRST = 60,  // block offset of the first light point
    MODEL_TANGENT_HEAD = 16,
    MODEL_TANGENT_SIZE = 24,  // bytes of tangent data per vertex
    MODEL_MAX_LEVELS = 4,
    MODEL_LIMIT_WORD_MAX = 259,
    MODEL_VERSION = 2,

    RMODEL_HEAD_SIZE = 136,
    RMODEL_LEAD_SIZE = 12,
    RMODEL_SEGMENT_SIZE = 72,
    RMODEL_SKINHEAD_SIZE = 28,
    RMODEL_GROUP_SIZE = 32,
    RMODEL_BATCH_SIZE = 40,
    RMODEL_SKINBATCH_SIZE = 48,
    RMODEL_MESH_SIZE = 152,
    RMODEL_BONE_SIZE = 92,
    RMODEL_EXTRA_SIZE = 88,
    RMODEL_OVERLAY_SIZE = 232,
    RMODEL_MAX_SEGMENTS = 64,     // the drawing code's bone array
    RMODEL_MAX_BATCH_BONES = 16,  // the drawing palette
    RMODEL_SKINNED = 1,           // layout flag: one skin head instead of per-segment groups
    RMODEL_HAS_BONES = 2,         // layout flag: bone records present

    COLL_HEAD_SIZE = 136,
    COLL_REC8_SIZE = 8,
    COLL_POLY_SIZE = 44,
    COLL_PART_SIZE = 128,
    COLL_REC12_SIZE = 12,
    COLL_PLANE_SIZE = 16,
    COLL_VOLUME_SIZE = 96,

    OCC_RECORD_SIZE = 60,
    OCC_FACE_SIZE = 12,
    OCC_MAX_CAPS = 128,   // cap list of the occluder volume
    OCC_MAX_EDGES = 130,  // edge list of the occluder volume
};

// Model kinds (the file's kind letter).
enum : int32_t { MODEL_KIND_SEGMENTED = 1, MODEL_KIND_SKINNED_OLD = 2, MODEL_KIND_SKINNED = 3 };
// Vertex-processing modes.
enum : int32_t { MODEL_MODE_NONE = 0, MODEL_MODE_SOFTWARE = 1, MODEL_MODE_HARDWARE = 2 };

// The file header, kept whole as read. Its pointer slots (collision 132, vertices 140, render
// models 144.., points 180, light points 184, bindings 192, matrices 200, tangents 204,
// occluders 212) are not used in memory: the node's native fields hold those pointers.
struct ModelHeader {
    uint8_t bytes[MODEL_HEADER_SIZE];
};
static_assert(sizeof(ModelHeader) == 236, "the model header keeps its 236 bytes");

// One binding slot: where a model's vertices and indices live in a pool's buffer pair.
struct VBSlot {
    GfxVertexBuffer* vb;
    GfxIndexBuffer* ib;
    int32_t baseVertex;
    int32_t firstIndex;
    int32_t stride;
    int32_t software;  // 1 for mode 1
};
// Slot 0 serves the primary mode, slot 1 the secondary mode; equal modes fill both alike.
struct VBBinding {
    VBSlot slot[2];
    uint32_t format;          // flexible vertex format or vertex declaration id
    const uint8_t* vertices;  // the model's converted vertex array
};

// ---- render models (model_rmodel.cpp)

struct ModelMesh {
    uint8_t* raw;            // the 152-byte record inside the render model's data block
    const uint8_t* texture;  // its `TextureRecord` (60 bytes) or none
    void* passSet[3];        // normal, shadow and water-line pass sets (model materials)
    void* sysTexture[4];     // textures of the four system-texture slots
};

// A rigid (40-byte head) or skinned (48-byte head) index batch.
struct IndexBatch {
    uint8_t* head;
    ModelMesh* mesh;
    int32_t firstIndex;  // in the model's whole index run, across levels
    int32_t indexCount;
    const uint8_t* indices;  // indexCount little-endian u16, relative to the batch's first vertex
    int32_t vertexCount;     // skinned batches: the i32 at 20
    int32_t boneCount;       // skinned batches: byte 47
    const uint8_t* bones;    // skinned batches: boneCount bone numbers (segments) at 24
};

struct BatchGroup {
    uint8_t* raw;         // 32 bytes
    IndexBatch* list[2];  // first and second list
    int32_t count[2];
};

struct ModelSegment {
    uint8_t* raw;  // 72 bytes; byte 68 fixed-function batches, byte 69 shader batches
    BatchGroup* groups;
    int32_t groupCount;
    VBBinding* binding;
};

struct SkinHead {
    uint8_t* raw;  // 28 bytes
    BatchGroup* groups;
    int32_t groupCount;
    VBBinding* binding;
};

struct ExtraBatch {
    uint8_t* head;  // 88 bytes
    VBBinding* binding;
    ModelMesh* mesh;
    int32_t firstIndex;
    int32_t indexCount;
    const uint8_t* indices;
};

struct MeshOverlay {
    uint8_t* raw;  // 232 bytes
    ModelMesh* mesh;
    void* texture;
    void* material;
    void* blendedMaterial;
};

// A segment's extent in model space (renderer axes), worked out once when its level is read (the
// level's own data and the model's vertices never change after that). `any`: the box lo..hi of the
// vertices its rigid batches name holds at least one point (batches whose vertex run lies outside
// the model's vertex array and points that are not finite add nothing). `farChild`: of the parts
// after it (below the drawing code's bone limit) whose bone names it as parent, the one whose pivot
// lies farthest from its own, the first of equals; -1 for none.
struct ModelSegmentExtent {
    float lo[3], hi[3];
    bool any;
    int32_t farChild;
};

struct RenderModel {
    uint8_t head[RMODEL_HEAD_SIZE];
    uint8_t* data;  // heap block "GPM RModel"
    int32_t dataSize;
    int32_t meshCount;
    ModelMesh* meshes;
    int32_t segmentCount;
    ModelSegment* segments;
    int32_t leadCount;
    uint8_t* leads;
    uint32_t layoutFlags;
    SkinHead* skin;           // skinned layout only
    uint8_t* bones;           // segmentCount 92-byte `BoneRecord`s or none
    const uint8_t* matrices;  // the model's matrix array
    int32_t matrixCount;
    int32_t extraCount;
    ExtraBatch* extras;
    int32_t overlayCount;
    MeshOverlay* overlays;
    int32_t kind;
    int32_t skinPath;  // kind 3: 1 shader, 2 processor blend, 3 palette

    // storage of the side records
    std::vector<ModelMesh> meshStore;
    std::vector<ModelSegment> segmentStore;
    std::vector<BatchGroup> groupStore;
    std::vector<IndexBatch> batchStore;
    std::vector<ExtraBatch> extraStore;
    std::vector<MeshOverlay> overlayStore;
    SkinHead skinStore;
    std::vector<ModelSegmentExtent> extentStore;  // one per segment once measured
};

// ---- collision models and occluders (model_coll.cpp)

struct CollisionVolume {
    uint8_t* raw;     // 96 bytes
    uint8_t* planes;  // its run of 16-byte planes
    int32_t planeCount;
};

struct CollisionPart {
    uint8_t* raw;     // 128 bytes; the box at 64 includes its volumes' boxes
    uint8_t* points;  // first-kind 8-byte records
    int32_t pointCount;
    uint8_t* polygons;  // 44-byte records
    int32_t polygonCount;
    uint8_t* normals;  // second-kind 8-byte records
    int32_t normalCount;
    CollisionVolume* volumes;
    int32_t volumeCount;
};

struct CollisionModel {
    uint8_t head[COLL_HEAD_SIZE];
    uint8_t* data;  // heap block "GPM CModel"
    int32_t dataSize;
    uint8_t* rec8a;
    int32_t rec8aCount;
    uint8_t* rec8b;
    int32_t rec8bCount;
    uint8_t* polygons;
    int32_t polygonCount;
    CollisionPart* parts;
    int32_t partCount;
    uint8_t* rec12;
    int32_t rec12Count;
    uint8_t* planes;
    int32_t planeCount;
    CollisionVolume* volumes;
    int32_t volumeCount;
    std::vector<CollisionPart> partStore;
    std::vector<CollisionVolume> volumeStore;
};

struct Occluder {
    uint8_t* raw;  // 60 bytes; centre, radius and flatness are stored there too
    float centre[3];
    float radius;
    float flatness;
    int32_t vertexCount;
    const float* vertices;  // 3 floats each
    int32_t planeCount;
    const float* planes;  // 4 floats each
    int32_t faceCount;
    const uint8_t* faces;  // 12 bytes each
};

// ---- the model node

struct DCB;
struct FixMatrix;
// The per-level draw slot and the model's matrices function that the object code binds.
using ModelDrawFn = void (*)(RenderModel* level, void* rendererArg, DCB* object, int32_t lod);
using ModelMatricesFn = FixMatrix* (*)(void* renderData, DCB* object, int32_t zero);

struct ModelNode {
    ModelNode* next;
    ModelHeader header;
    uint8_t* textures;  // textureCount 60-byte `TextureRecord`s
    int32_t textureCount;
    int32_t rigid;  // 0 kind 1, 1 kinds 2 and 3
    int32_t kind;
    int32_t shaderBatches;
    int32_t twoLayer;
    int32_t indexTotal;  // running index total across all levels
    char name[32];
    int32_t placeholderTextures;  // textures that did not load and show the grey placeholder
    int32_t excludeBuffers;
    int32_t excludeChecksums;
    uint32_t blendOr;
    uint32_t blendAnd;
    VBBinding binding;
    int32_t hasBuffers;
    int32_t primaryMode;
    int32_t secondaryMode;
    int32_t checksumVertices;
    int32_t checksumTextures;
    int32_t checksumCollision;
    int32_t checksumRender;

    // native side of the header's slots
    CollisionModel* collision;
    int32_t vertexCount;
    int32_t vertexSize;  // 40, 44 or 56 bytes in memory
    uint8_t* vertices;   // "GPM RVerts" / "GPM RPSVerts"
    int32_t renderModelCount;
    RenderModel* renderModels[MODEL_MAX_LEVELS];
    int32_t pointCount;
    uint8_t* points;
    uint8_t* lightPoints;  // "GPM Lightinfo" or none
    int32_t lightPointBytes;
    int32_t lightPointCount;
    int32_t ctrlBindCount;
    uint8_t* ctrlBinds;  // "GPM CtrlReg"
    int32_t matrixCount;
    uint8_t* matrices;     // "GPM RMatrix"
    uint8_t* tangents;     // "GPM VStream": 16-byte head, then 24 bytes per vertex
    int32_t tangentBytes;  // data bytes after the head
    int32_t occluderCount;
    uint8_t* occluderData;  // "GPM OccData"
    Occluder* occluders;

    // the loaded textures of each texture record (the record's slots 44, 48, 52), not owned
    class GTexture** textureSlots;  // textureCount x 3
    int32_t textureSlotCount;

    // run-time bindings of the object code (the header's slots 112..131)
    ModelDrawFn levelDraw[MODEL_MAX_LEVELS];
    ModelMatricesFn matricesFn;
};

// ---- model-system state the reader uses

// The model module's copy of the capability flags that steer the reader and the pools.
struct ModelCaps {
    int32_t hwTnL;
    int32_t vertexShaders;
    int32_t pixelShaders;
    int32_t paletteSkinning;
    int32_t cubeMaps = 0;  // environment cubes for the extra layer
};
// Copies the flags from a device capability record.
void model_SetCaps(const GhwCaps& caps);

// Colour variant (0 to 2) applied to the meshes of the next loads.
void model_SetColorVariant(int32_t index);
int32_t model_ColorVariant();

// Control registers (named in gfx/ctrlreg.h) and frame selectors.
enum : int32_t { MODEL_CTRLREG_COUNT = 70, MODEL_FRAME_SELECTORS = 16 };

// The model module's record.
struct ModelState {
    ModelCaps caps{1, 1, 1, 1, 1};
    // Program-wide maxima over every skinned batch read so far (they only grow); they size the
    // dynamic buffers of processor skinning.
    int32_t maxSkinVertices = 0;
    int32_t maxSkinIndices = 0;
    // The cached models, newest first (the model cache links and unlinks them).
    ModelNode* list = nullptr;
    int32_t listCount = 0;
    // Raised each time the whole cache is freed (model_InitSystem, model_FreeAll): a holder that
    // keeps a model across such a free notes the value with the pointer and looks the model up
    // again by name when it has moved on.
    uint32_t generation = 0;
    // Control-register values that game code writes before it draws a model, by index.
    int32_t ctrlRegs[MODEL_CTRLREG_COUNT] = {};
    // Frame selectors: 16 counters that drawers set before a model is drawn; a material marked as
    // animated shows frame (selector value mod its frame count) of the selector it names.
    int32_t frameSelectors[MODEL_FRAME_SELECTORS] = {};
};
extern ModelState model_State;
// The record back to its start values: every capability on, no skinning maxima, an empty model
// list, the registers and selectors 0. The cached models are the caller's to free first
// (model_FreeAll): the reset forgets them without freeing them.
void model_Reset();

// Reads a ".3DI" file through the file layer into a zeroed node: 0, or -1 when the file is missing
// or rejected (the node may then hold blocks; `model_ReleaseNode` frees them).
int32_t model_ReadFile(ModelNode* node, const char* name);
// The same from bytes in memory.
int32_t model_ReadMemory(ModelNode* node, const void* data, size_t size);
// Frees every block and side record a node holds and clears those fields (the node stays linked).
void model_ReleaseNode(ModelNode* node);
// Segment `s`'s extent: the one measured when the level was read, or, for a level put together in
// memory without that step, measured now.
ModelSegmentExtent model_SegmentExtent(const ModelNode* node, const RenderModel* rm, int32_t s);
// Measures every segment's extent of a level into its store (the reader does this).
void model_MeasureSegments(const ModelNode* node, RenderModel* rm);

// ---- the reader's parts (called while a file is open)

struct ModelInput;
RenderModel* model_ReadRenderModel(ModelNode* node, ModelInput& in);
CollisionModel* model_ReadCollision(ModelNode* node, ModelInput& in);
// Reads the occluder block of `node->occluderCount` records.
uint8_t* model_ReadOccluders(ModelNode* node, ModelInput& in);
void model_FreeRenderModel(RenderModel* rm);
void model_FreeCollision(CollisionModel* cm);

// An occluder's flatness from its largest distances from the centre in the x-y, x-z and y-z
// planes and its radius: the y-z value when smallest, else the x-z value when smallest, else the
// x-y value, divided by the radius (0 for radius 0).
float model_OccluderFlatness(float xy, float xz, float yz, float radius);

// The volume hidden by an occluder, in world space (planes {a, b, c, d}, a·x + b·y + c·z + d = 0):
// side planes through the eye and each silhouette edge, cap planes of the faces that look away.
// `matrix` maps model rows to world (row vectors). `side` holds OCC_MAX_EDGES planes and `cap`
// OCC_MAX_CAPS; when a list would overflow, its count is reported as its capacity, which the
// caller's limit of 31 planes rejects.
void model_OccluderPlanes(const Occluder* occluder, const float matrix[16], const float eye[3], float side[][4],
                          int32_t* sideCount, float cap[][4], int32_t* capCount);

// A little-endian u16 index of a batch.
inline uint16_t model_BatchIndex(const uint8_t* indices, int32_t i) {
    return static_cast<uint16_t>(indices[2 * i] | (indices[2 * i + 1] << 8));
}
