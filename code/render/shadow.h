// Object shadows: every casting object has one caster record. People cast a silhouette rendered
// from the light into one of 12 small targets; other objects cast their item's blob texture. The
// ground under each shadow is covered by a small grid that follows the terrain heights; at most
// 48 grids and 12 silhouettes are in use per frame, chosen by distance and direction from the
// camera. The mission steps the terrain calls are declared in device_steps.h, the world pass's
// entries in objshadow.h; all are defined here.
#pragma once

#include <cstdint>

struct DCB;
class GTexture;

enum : int32_t {
    SHADOW_POOL = 256,
    SHADOW_MESH_SLOTS = 48,
    SHADOW_TEXTURES = 12,
    SHADOW_SLOT_VERTICES = 441,  // 21 x 21
    SHADOW_MAX_CELLS = 20,
    SHADOW_NO_PRIORITY = 0x40000000,
    SHADOW_RANGE = 80 << 16,  // 16.16: casters farther from the camera rank nowhere
    SHADOW_CASTER_SLOT = 8,   // system-texture slot of the silhouette being projected
    SHADOW_ZTEX_SLOT = 9,     // system-texture slot of "shadowztex"
    SHADOW_FVF = 0x212,       // ground-grid vertex format
};

struct ShadowCaster {
    int32_t kind;  // 1 silhouette, 0 blob
    int32_t hasTexture;
    int32_t textureIndex;  // 0..11, -1 none
    int32_t textureChanged;
    DCB* object;
    int32_t hasMesh;
    int32_t position[3];  // 16.16
    int32_t gridCells;
    int32_t gridVertices;
    int32_t meshSlot;
    int32_t meshVertexBase;
    int32_t centre[2];      // shadow centre x, y (16.16)
    int32_t gridOrigin[2];  // y, x of the last grid (-1: rebuild)
    float renderPosition[3];
    float projectionSize;
    int32_t modelRadius;
    float lightDirection[3];
    uint16_t light;  // 0 = the sun
    int32_t indoor;
};

// A ground-grid vertex: position, normal, two coordinate pairs (40 bytes, format 0x212).
struct ShadowVertex {
    float x, y, z, nx, ny, nz, u0, v0, u1, v1;
};
static_assert(sizeof(ShadowVertex) == 40, "ground-grid vertices are 40 bytes");

// The shadow module's record.
struct ShadowState {
    ShadowCaster casters[SHADOW_POOL] = {};
    int32_t casterCount = 0;
    int32_t textureCount = SHADOW_TEXTURES;  // projected textures receivers take, 1..12
    int32_t averageVertices = 0;
    float sunDirection[3] = {0.0f, -1.0f, 0.0f};
    // Every mesh slot's vertices as last built (48 x 441).
    ShadowVertex gridVertices[SHADOW_MESH_SLOTS * SHADOW_SLOT_VERTICES] = {};
};
extern ShadowState shadow_State;
// Puts the record back to its start state: no caster, every projected texture in use.
void shadow_Reset();

// The per-frame pre-pass (the silhouettes rendered from the light; nothing while `enabled` is 0)
// and the ground shadows of the current view.
void shadow_RenderAll(int32_t enabled);
void shadow_DrawOnTerrain();

// The caster record of a handle (index | 0x8000), or null for 0, a handle without 0x8000 or an
// index past those handed out.
ShadowCaster* shadow_Get(int16_t handle);

// Casters ranked per frame, best first: the caster index and its priority.
struct ShadowRank {
    int32_t index;
    int32_t priority;
};

// The camera the ranking measures from: a 16.16 position and the horizontal forward direction
// (unit). The pre-pass takes them from the current view; tests set them.
void shadow_SetCamera(const int32_t position[3], float forwardX, float forwardY);
// The terrain height (16.16) the shadow centre and the grids follow; null puts back the terrain's.
void shadow_SetHeightSource(int32_t (*height)(int32_t x, int32_t y));

void shadow_SelectCasters();
void shadow_BuildGroundMesh(ShadowCaster* caster);
// The grid cells of a blob of that larger size (units): trunc(size) + 7, clamped to 2..20.
int32_t shadow_BlobCells(float largerSize);
// Last frame's shadow vertex total and pass count steer the projected-texture count.
void shadow_AdaptCount(int32_t total, int32_t passes);
// How strongly a projected shadow at distance d (16.16) fades: 0 full, 1 gone; >= 1 draws nothing.
float shadow_ProjectedFade(int32_t distance);

// The shared ground-grid index table: for n = 1..20 cells, its first index and triangle count.
int32_t shadow_GridFirstIndex(int32_t cells);
int32_t shadow_GridTriangles(int32_t cells);
const uint16_t* shadow_GridIndices(int32_t* count);

// The 32 x 4 "shadowztex" pixels (rows 0-2: 16 white, one grey, 15 black; row 3 white).
uint32_t shadow_ZTexel(int32_t column, int32_t row);

// Receiver projection of silhouettes onto nearby objects (render-space position, radius).
int32_t shadow_CollectForReceiver(const float position[3], float radius);
void shadow_BeginReceiver();
int32_t shadow_NextForReceiver(DCB** object, int32_t* lit);
void shadow_EndReceiver();

// ---- device half (shadow_draw.cpp)

class GTarget;
struct ModelNode;
// The silhouette targets: square with their own depth, edges 256, 256, 128, 128, 64, 64, then 32.
int32_t shadow_TargetEdge(int32_t index);
GTarget* shadow_Target(int32_t index);
// "shadowztex" as made at mission start (also in system-texture slot 9), or none.
GTexture* shadow_ZTexture();
// The grid buffers on the device: the shared index buffer and the 48-slot vertex buffer.
void shadow_CreateGridBuffers();
bool shadow_GridBuffersLive();
// Renders a silhouette caster's model from its light into its target (at most every 4th or 8th
// frame by index, every frame for the player's own view at detail 3, always after a change of
// target).
void shadow_RenderCaster(int32_t index, DCB* object, ModelNode* model);
void shadow_DrawBlob(const ShadowCaster* caster);
void shadow_DrawProjected(const ShadowCaster* caster);
// The pre-pass's own draw figures: this frame's (one eighth of the last 8 frames' sums) and the
// previous frame's.
struct ShadowPrePassStats {
    int32_t vertices, primitives;
    int32_t prevVertices, prevPrimitives;
};
const ShadowPrePassStats& shadow_PrePassStats();

class GfxDevice;
// The device states the ground shadows draw with: no texture, the lit vertex colour alone.
void shadow_UseLitColour(GfxDevice* device);
