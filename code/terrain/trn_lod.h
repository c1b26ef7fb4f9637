// Terrain level of detail: the quadtree over the depth map, the per-view walks that choose which
// patches of which level to draw around the camera, and the patch cache that keeps decoded patches
// in one vertex and index buffer per level.
//
// Walk space is render space in world units: X = -y (along the sample rows), Y = height,
// Z = x (along the columns). A sector of 512 units at sector row i, column j has its rows based at
// i x 512 and its columns at j x 512.
#pragma once

#include <cstdint>

struct GfxVertexBuffer;
struct GfxIndexBuffer;

constexpr int TRN_VISIBLE_MAX = 224;
constexpr int TRN_PREFETCH_MAX = 224;
constexpr int TRN_WANTED_MAX = 32;
constexpr int TRN_FOLIAGE_TILES_MAX = 128;
constexpr int TRN_WALK_SECTORS = 11;
constexpr int TRN_CACHE_LEVELS = 8;
constexpr int32_t TRN_SLOT_VERTEX_LIMIT = 65534;  // one level's buffer stays within 16-bit indices
// The terrain vertices' format: position, diffuse colour and two texture coordinate pairs.
constexpr uint32_t kTerrainFvf = 0x242;

struct TerrainNode {
    int32_t patch;     // 1 for nodes of size 64 or less
    int32_t leaf;      // 1 for nodes of size 16
    int32_t level;     // root 0 .. 6 (size 16)
    int32_t row, col;  // first sample row and column in the 1024 map
    int32_t size;      // samples per side
    float box[6];      // low row, low height, low column, high row, high height, high column
    float centre[3];
    float radius;              // low corner to centre
    TerrainNode* children[4];  // (row, col), (row + h, col), (row, col + h), (row + h, col + h)
};

// One view's camera and settings. The camera matrix takes a render-space point (row vector,
// translation in elements 12..14) into camera space: x right, y up, z the depth ahead.
struct TerrainView {
    float matrix[16];
    float position[3];  // camera in render space, world units
    float fov;          // degrees
    float lodScale;     // 1.0, 1.33 wide, 1.66 zoomed, 0.1 environment cube
    float farDistance;  // above 0 replaces the far distance in use
    int32_t foliage;
    int32_t maxLevel;  // 100 in every view
    int32_t nearFoliage;
    int32_t clip;      // 1: nodes whose boxes lie wholly below clipHeight are left out
    float clipHeight;  // world units (render-space height)
};

// An entry of the visible or prefetch list.
struct TerrainPatchEntry {
    uint32_t key;
    int32_t level;
    int32_t morph;  // 0..15
    int32_t rowBase, colBase;
    const TerrainNode* node;
};
struct TerrainFoliageTile {
    uint32_t key;
    int32_t level;
    int32_t unused;
    int32_t rowBase, colBase;
    float distance;
    const TerrainNode* node;
};

// The lists the last walks left (trn_State.walk).
struct TerrainWalkLists {
    TerrainPatchEntry visible[TRN_VISIBLE_MAX];
    int32_t visibleCount;
    TerrainPatchEntry prefetch[TRN_PREFETCH_MAX];
    int32_t prefetchCount;
    uint32_t wanted[TRN_CACHE_LEVELS][TRN_WANTED_MAX];
    int32_t wantedCount[TRN_CACHE_LEVELS];
    int32_t nodesPerLevel[TRN_CACHE_LEVELS];
    TerrainFoliageTile foliage[TRN_FOLIAGE_TILES_MAX];
    int32_t foliageCount;
    uint32_t foliageKeys[TRN_FOLIAGE_TILES_MAX];
    int32_t foliageKeyCount;
    float bounds[6];  // lowest row, height, column; highest row, height, column
    int32_t prefetchBudget;
};

// ---- quadtree

// Builds the tree (size 1024, smallest patch 64, origin 0, 0) from the height pyramid and keeps it
// as the terrain's tree; the root, or null when out of memory (the walks then see nothing).
TerrainNode* trn_BuildQuadtree(int32_t size, int32_t smallestPatch, int32_t originX, int32_t originY);
TerrainNode* trn_BuildNode(int32_t size, int32_t row, int32_t col);
void trn_DestroyNode(TerrainNode* node);
void trn_FreeQuadtree();
const TerrainNode* trn_QuadtreeRoot();

// ---- walks

void trn_SetFieldOfView(float degrees);
void trn_CullMain(const TerrainView* view);
void trn_CullViewRecord(const TerrainView* view);
void trn_CullForPrefetch(const TerrainView* view);
void trn_CullForBounds(const TerrainView* view);
// The lowest and highest heights (16.16) of the boxes the last bounds walk visited.
void trn_GetViewBounds(int32_t* lowest, int32_t* highest);
void trn_WalkNode(const TerrainNode* node, const TerrainView* view, int32_t prefetch, int32_t bounds);
// 1 when all eight corners of the node's box (in the sector being walked) are outside side plane
// `plane` (0 left, 1 right, 2 up, 3 down).
int32_t trn_BoxOutsidePlane(const TerrainNode* node, int32_t plane, const TerrainView* view);
void trn_CollectFoliageTiles(const TerrainNode* node);
// A view matrix for a camera at `position` turned by `yaw` about the vertical (0 looks along +Z,
// a quarter turn along +X) and tilted by `pitch` (positive looks up), both in radians.
void trn_LookMatrix(float matrix[16], const float position[3], float yaw, float pitch);
void trn_ResetFarDistance();

// ---- patch cache

struct PatchStrip {
    int32_t firstIndex;  // in the level's index buffer
    int32_t indexCount;
    int32_t vertexSpan;
    int32_t kind;  // 1 strip, 0 list
};
constexpr uint32_t TRN_SLOT_EMPTY = 0xFFFFFFFFu;
struct PatchSlot {
    uint32_t key;        // TRN_SLOT_EMPTY when empty
    int32_t lastUse;     // request frame of last use
    int32_t stripCount;  // 8
    int32_t usedThisFrame;
    PatchStrip strips[8];
    int32_t drawFrame;  // patch frame in which a drawing request last listed the slot
};
struct PatchLevel {
    GfxVertexBuffer* vb;
    GfxIndexBuffer* ib;
    int32_t vbBytes, ibBytes;
    int32_t maxVertices, maxIndices;
    int32_t slotCount;
    int32_t frame;
    int32_t dynamic;  // locked with no-overwrite
    PatchSlot* slots;
};
struct PatchDraw {
    GfxVertexBuffer* vb;
    GfxIndexBuffer* ib;
    int32_t firstVertex;
    int32_t vertexSpan;
    int32_t firstIndex;
    int32_t indexCount;
    int32_t kind;
};

void trn_SetPatchDetail(float detail);
void trn_RecreatePatchCache();
// Slots and buffers of one level; 0, or -1 when the level has none (no cells, patches too large
// for 16-bit indices, no device or the buffers could not be made).
int32_t trn_InitPatchLevel(int32_t level);
// Loads up to `limit` of the missing keys for drawing this patch frame; the count loaded.
int32_t trn_RequestPatches(int32_t level, const uint32_t* keys, int32_t count, int32_t limit);
// Decodes patch `key` into slot `slot` of the level; 0, or -1 (the slot is then left empty).
int32_t trn_FillPatchLevel(int32_t level, int32_t slot, uint32_t key);
int32_t trn_GetPatch(int32_t level, uint32_t key, int32_t morph, PatchDraw* out);
void trn_ReleasePatchCache();
// Starts a new drawing frame: slots listed for drawing before it may be evicted again.
void trn_BeginPatchFrame();
const PatchLevel* trn_PatchLevel(int32_t level);
