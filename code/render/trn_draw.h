// Terrain drawing: the device textures made at mission start, the cache of 72 tile textures (each
// visible patch's own render target, drawn once from the colour map with noise, tile-strip stamps,
// scorch decals and baked object shadows), the decals, the terrain light colours, the drawing of
// the visible patch list and the command map's view of the colour map.
#pragma once

#include <cstdint>

#include "render/foliage.h"
#include "render/trn_view.h"

struct TerrainView;
class GTarget;
class GTexture;

constexpr int TRN_TILE_CACHE = 72;
constexpr int TRN_MAX_DECALS = 4096;
constexpr int TRN_SCORCH_KINDS = 5;
constexpr int TRN_LIGHT_LEVELS = 7;
constexpr int32_t TRN_TILE_EMPTY_BASE = 0x12345678;  // the bases of an empty entry: no lookup matches

struct TileCacheEntry {
    int32_t level;    // -1 when empty
    int32_t key;      // patch key, -1 when empty
    int32_t rowBase;  // sector row base (sector index x 512)
    int32_t colBase;
    int32_t lastUse;  // main-cull counter
    GTarget* target;  // square, the tile size
};

struct TerrainDecal {
    int32_t kind;                      // 0..4, the scorch texture
    int32_t lowX, lowY, highX, highY;  // 16.16 world rectangle
};

// The terrain drawing's module record: the tile cache, the decals and the light colours of the
// drawing, the foliage kinds (foliage.h) and the flags the terrain views keep between frames
// (trn_view.h).
struct TrnDrawState {
    TileCacheEntry tiles[TRN_TILE_CACHE] = {};
    int32_t tileSize = 128;           // 128, or 256 with high detail
    int32_t tileTargets = 0;          // 1 from trn_CreateTileTargets: a drawn tile makes its target
    GTarget* shadowTarget = nullptr;  // twice the tile size
    TerrainDecal decals[TRN_MAX_DECALS] = {};
    int32_t decalCount = 0;
    int32_t cullCounter = 0;                 // raised once per main cull
    int32_t noiseOn = 1;                     // the tile noise switch, starts on
    float colour[TRN_LIGHT_LEVELS][4] = {};  // terrain light colour per level
    float white[TRN_LIGHT_LEVELS][4] = {};
    uint32_t shadedGround = 0;     // 0xFFRRGGBB
    int32_t tilesRendered = 0;     // tile textures drawn since the mission start
    int32_t patchesDrawn[8] = {};  // per level, the last trn_DrawPatches
    int32_t triangles = 0;         // the last trn_DrawPatches
    FoliageKind foliageKinds[4] = {};
    TrnViewFlags viewFlags{};
};
extern TrnDrawState trndraw_State;
// Puts the record back to its start state. The device objects it holds (tile targets, the shadow
// target, the foliage buffers) are forgotten, not freed: trn_FreeTileTargets and
// trn_ReleaseFoliage free them while the device lives.
void trndraw_Reset();

// The device half of trn_CreateTextures: colour-map quadrants, detail and bump, the fixed small
// textures, scorch textures and the tile strip. Without a device nothing is made.
void trn_CreateDeviceTextures();
void trn_ReleaseTextures();
int32_t trn_LoadTileStrip(const char* name);
// Tile targets (72 plus the shadow target); entries are left empty.
void trn_CreateTileTargets();
void trn_FreeTileTargets();
// Patch cache and foliage buffers, for mission start/end and device loss.
void trn_RecreateBuffers();
void trn_ReleaseBuffers();
void trn_DeviceLost();
void trn_DeviceRestored();

// Raised by every main cull: the age unit of the tile cache.
void trn_NextCullFrame();
void trn_RenderTile(int32_t level, uint32_t key, int32_t rowBase, int32_t colBase);
// Draws the objects' shadows into the shadow target; 1 when any were drawn.
int32_t trn_RenderTileShadows(const TileCacheEntry* tile);
// Binds the tile texture of a patch to the terrain material; the entry index, or -1 when missing.
int32_t trn_BindTileTexture(int32_t level, uint32_t key, int32_t rowBase, int32_t colBase);
// Texture and screen rectangles (left, top, right, bottom); flags 1 mirror u, 2 mirror v, 4 turn.
void trn_DrawTileStamp(const float texture[4], const float screen[4], uint32_t colour, int32_t flags);
void trn_DrawViewRecord(const TerrainView* view);
void trn_DrawPatches(const TerrainView* view);

void trn_AddDecal(int32_t kind, int32_t x, int32_t y, int32_t halfWidth, int32_t halfHeight);
void trn_InvalidateRect(const int32_t low[2], const int32_t high[2]);
// The world square (16.16) an entry's tile covers: x from its low to its high edge, y likewise.
void trn_TileSquare(const TileCacheEntry* entry, int64_t* lowX, int64_t* highX, int64_t* lowY, int64_t* highY);
void trn_ScorchForEvent(int32_t x, int32_t y, int32_t eventKind);
void trn_ScorchSizedForEvent(int32_t x, int32_t y, int32_t eventKind, int32_t halfSize);
void trn_ResetDecals();
// Packed 0xRRGGBB colours.
void trn_SetLightColours(uint32_t sun, uint32_t sky);
// The random source of the scorch kinds (tests inject one); none restores the engine's.
void trn_SetDecalRandom(uint32_t (*source)());

// The command map's view of the colour map.
struct TrnMapViewRecord {
    const int32_t* centre;  // x, y, z (16.16)
    const float* rect;      // left, top, right, bottom (screen)
    float scale;            // world units per screen unit
    uint32_t heading;       // angle word
    int32_t flag;
    uint32_t colour;  // vertex colour
};
// Draws the colour map into the rectangle, sector by sector, clipped; stores the view transform.
// The number of triangles drawn.
int32_t trn_DrawMapView(const TrnMapViewRecord* view);

// The "PolyTrnNoise" texel generator (own, fixed seed): the tile side's texels, 0xAARRGGBB.
void trn_MakeNoiseTexels(uint32_t* out, int32_t side);
// The 4 x 4 "PolyTrnClip" texels.
void trn_MakeClipTexels(uint32_t out[16]);
