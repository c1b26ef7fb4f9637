// Foliage: grass, bushes and other ground cover of the four foliage kinds the terrain settings
// name. Each near foliage tile (16 x 16 units, gathered by the terrain walk) grows up to 36
// instances of a kind's model, placed by a generator seeded from the tile key, so a tile always
// grows the same plants. The instances of one tile and kind are baked into one batch of a
// per-kind vertex and index buffer pair, cached across frames like the terrain patches.
#pragma once

#include <cstdint>
#include <vector>

struct GfxVertexBuffer;
struct GfxIndexBuffer;
struct ModelNode;
struct ModelMesh;

constexpr int TRN_FOLIAGE_INSTANCES = 36;  // a 6 x 6 grid per tile
constexpr int TRN_FOLIAGE_SLOTS = 128;
constexpr int32_t TRN_FOLIAGE_VERTEX_LIMIT = 65534;
constexpr uint32_t TRN_FOLIAGE_FVF = 0x152;  // position, normal, diffuse, one texture pair
constexpr int32_t TRN_MODEL_VERTEX_SIZE = 40;

// The vertex of a baked batch, in render space of the tile's sector (world units).
struct FoliageVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse;
    float u, v;
};
static_assert(sizeof(FoliageVertex) == 36, "foliage vertices are 36 bytes");

struct FoliageSlot {
    uint32_t key;     // 0xFFFFFFFF when empty
    int32_t lastUse;  // request frame of last use
    int32_t usedThisFrame;
    int32_t firstIndex;  // slot x indices per batch
    int32_t vertexCount;
    int32_t indexCount;
};

struct FoliageKind {
    ModelNode* model;
    const ModelMesh* mesh;          // the first mesh, whose material the batches draw with
    std::vector<uint8_t> vertices;  // its 40-byte model vertices (position, normal, uv, uv)
    std::vector<uint16_t> indices;  // its triangle list, relative to `vertices`
    // The vertices' distinct ground spots (x, z): height and colour depend on nothing else, so
    // each spot is looked up once per instance.
    std::vector<float> spots;      // x, z pairs
    std::vector<uint16_t> spotOf;  // per vertex
    int32_t vertexCount, indexCount;
    int32_t verticesPerBatch, indicesPerBatch;
    GfxVertexBuffer* vb;
    GfxIndexBuffer* ib;
    int32_t dynamic;  // locked with no-overwrite
    int32_t slotCount;
    int32_t frame;
    FoliageSlot slots[TRN_FOLIAGE_SLOTS];
};

// What the terrain drawing needs of a cached batch. `firstVertex` is the base vertex of the
// batch's indices.
struct FoliageBatch {
    GfxVertexBuffer* vb;
    GfxIndexBuffer* ib;
    int32_t firstVertex;
    int32_t vertexCount;
    int32_t firstIndex;
    int32_t indexCount;
    int32_t reserved;
};

// Loads the model of every kind that names one and makes its buffers (mission start).
void trn_InitFoliage(int32_t mapSize, int32_t tileSize, const uint16_t* depth);
// Takes a loaded model's first mesh as a kind's plant; 0, or -1 when the model has no usable
// rigid mesh (the kind then places nothing).
int32_t trn_SetFoliageModel(int32_t kind, ModelNode* model);
// The kind's slots and buffers. A batch of more than 65,534 vertices gets no buffer at all.
void trn_InitFoliageKind(int32_t kind);
void trn_RequestFoliage(int32_t kind, const uint32_t* tileKeys, int32_t count);
void trn_FillFoliageKind(int32_t kind, const uint32_t* keys, int32_t count);
// Places one tile's instances of a kind into the destinations (room for a whole batch); the
// counts written.
void trn_PlaceFoliage(int32_t kind, uint32_t key, FoliageVertex* vertices, uint16_t* indices, int32_t* vertexCount,
                      int32_t* indexCount);
// 0 and the batch of a cached tile (binding the kind's material), or -1 when it is not cached.
int32_t trn_GetFoliageBatch(int32_t kind, uint32_t key, FoliageBatch* out);
// Sun and sky colours (0xRRGGBB) -> the foliage light factor.
void trn_SetFoliageColours(uint32_t sun, uint32_t sky);
// Per channel (sky / 255 + sun / 255 x 0.707) x 0.6666667 x 255, capped at 255, as 0x00RRGGBB.
uint32_t trn_FoliageLightFactor();
// Device lost / mission end, and device restored / mission start: the buffers only.
void trn_ReleaseFoliage();
void trn_RecreateFoliage();
// Forgets the kinds' models and meshes as well (the model cache frees the models).
void trn_ForgetFoliage();

// The instance generator: seed of a key (its top bit cleared) and one step (the value is the
// low 16 bits of the new state).
uint32_t trn_FoliageSeed(uint32_t key);
uint32_t trn_FoliageStep(uint32_t* state);
