// The polygon terrain ("PolyTrn"): its settings file, the map data loaded for a mission, the
// polygon data file of precomputed patches and the queries game code asks of the ground.
//
// Geometry shared by every terrain module: world positions are 16.16, x and y on the ground, z up.
// The depth map is 1024 x 1024 unsigned 16-bit samples (one per world unit, 256 sample units to a
// world unit) made of four 512 x 512 quadrants; a 512-unit sector shows one quadrant, chosen by the
// 16 x 16 sector map (0 = no terrain, 1..4 = quadrant + 1). Sample rows run along -y, columns
// along +x. Everything here runs the same with or without a graphics device.
#pragma once

#include <cstddef>
#include <cstdint>

#include "terrain/trn_lod.h"

struct TokenLine;

constexpr int TRN_MAP_SIZE = 1024;
constexpr int TRN_QUADRANT_SIZE = 512;
constexpr int TRN_NAME_SIZE = 256;
constexpr int TRN_SECTORS = 16;
constexpr int TRN_FOLIAGE_KINDS = 4;
constexpr int TRN_PYRAMID_LEVELS = 10;
constexpr int TRN_PYRAMID_BYTES = 699052;
constexpr int32_t TRN_MAX_SCALE = 257;  // 255 x 257 = 65535, the largest sample

struct TerrainFoliageEntry {
    char graphic[TRN_NAME_SIZE];        // "graphic": the foliage model file
    int32_t colorLower;                 // "color_lower"
    int32_t colorUpper;                 // "color_upper"
    uint8_t match[4];                   // "match": foliage-map values of this kind
    char stampdownFile[TRN_NAME_SIZE];  // "stampdown_file" (kept, no further use)
    int32_t stampdownColor;             // "stampdown_color"
    int32_t stampdownRadius;            // "stampdown_radius", 16.16
    int32_t attrib;                     // bit 0: "attrib forceon"
};

struct TerrainSettings {
    char depthMap[TRN_NAME_SIZE];               // "polytrn_depthmap"
    char colorMap[TRN_NAME_SIZE];               // "polytrn_colormap"
    char detailMap[TRN_NAME_SIZE];              // "polytrn_detailmap"
    char charMap[TRN_NAME_SIZE];                // "polytrn_charmap"
    char polyData[TRN_NAME_SIZE];               // "polytrn_polydata"
    char tileStrip[TRN_NAME_SIZE];              // "polytrn_tilestrip"
    char tileStripSurface[TRN_NAME_SIZE];       // the same with ".TSD"
    char tileInfo[TRN_NAME_SIZE];               // "polytrn_tileinfo" (".TIL" at load)
    char missionTile[TRN_NAME_SIZE];            // the mission's name with ".TIL"
    char foliageMap[TRN_NAME_SIZE];             // "polytrn_foliagemap"
    int32_t wrapX, wrapY;                       // "polytrn_wrapx", "polytrn_wrapy"
    int32_t sectors[TRN_SECTORS][TRN_SECTORS];  // [y sector][x sector]
    int32_t originX, originY;                   // "polytrn_origin"
    int32_t scale;                              // "polytrn_scale", default 128
    int32_t lock[4][2];                         // top-left, top-right, bottom-left, bottom-right: (x, y)
    int32_t detailDensity;                      // "polytrn_detaildensity", default 128
    int32_t highDetail;
    int32_t sectorCount;  // "polytrn_sectorcount"
    int32_t sectorLines;  // "polytrn_sectors" lines read
    TerrainFoliageEntry foliage[TRN_FOLIAGE_KINDS];
    int32_t foliageCount;  // closed "foliage" blocks, 0..4
};

// Surface types: the palette index of the char map and the entries of the surface table.
enum TerrainSurface : int32_t {
    TSD_NULL = 0,
    TSD_DIRT,
    TSD_GRASS,
    TSD_SNOW,
    TSD_CEMENT,
    TSD_SAND,
    TSD_PACKEDDIRT,
    TSD_UNDERWATER,
    TSD_RAILROAD,
    TSD_MUD,
    TSD_ICE,
    TSD_QUICKSAND,
    TSD_STONE,
    TSD_WOOD,
    TSD_METAL,
    TSD_GLASS,
    TSD_CLOTH,
    TSD_FOLIAGE,
    TSD_HMETAL,
    TSD_FLESH,
    TSD_COUNT
};
// The name of a surface type ("TSD_SNOW"), or null outside the table.
const char* trn_SurfaceName(int32_t type);

// The multiplayer tile data: the ".TIL" block as it sits in memory and travels to clients.
constexpr uint32_t TRN_TIL_MAGIC = 0x74696C30u;  // "0lit"
constexpr int TRN_TIL_HEADER = 16;
constexpr int TRN_TIL_RECORD = 12;
constexpr int32_t TRN_TIL_MAX_RECORDS = 262144;  // largest block a peer may announce
constexpr int32_t TRN_TIL_MAX_SENT = 32767;      // the chunk indices are signed 16-bit
struct MpTileRecord {
    int32_t x;      // 16.16, the square's low x
    int32_t y;      // 16.16, negated: the square covers world y from -y to -y + 16 units
    uint8_t tile;   // tile-strip cell
    uint8_t flags;  // 1 mirror u, 2 mirror v, 4 quarter turn
};
struct MpTileData {
    uint8_t* block;  // header + records, the file layout
    int32_t count;   // records the header announces
    int32_t loaded;  // records stored so far (a client counts what arrived)
};
MpTileRecord trn_TileRecord(const MpTileData& data, int32_t index);

// The map data of the loaded mission. Every pointer may be null: the queries answer without it.
struct TerrainMapData {
    uint16_t* depth;   // 1024 x 1024
    uint8_t* pyramid;  // TRN_PYRAMID_BYTES: (min, max) byte pairs
    uint8_t* charMap;  // surface types
    int32_t charWidth, charLog2;
    uint8_t* foliageMap;  // foliage kind masks
    int32_t foliageWidth, foliageLog2;
    uint16_t* shadow;      // 1024 x 1024, shadow line height in sample units
    uint32_t* colorMap;    // 1024 x 1024 premultiplied 0xAARRGGBB
    uint8_t surface[256];  // tile index -> surface type
    MpTileData tiles;
    int32_t sectors[TRN_SECTORS][TRN_SECTORS];
    int32_t originX, originY;
    int32_t wrapMaskX, wrapMaskY;  // 0 when wrapping, else -16
    int32_t scale;
    int32_t lock[4][2];
    uint32_t tint, tintHalf;  // terrain colour with alpha 0xFF, and its half-bright form
};

// ---- settings ----

// Reads "<settings>.trn" then "<environment>.env" into trn_State.settings and the environment
// state, checks the sector lines and counts and completes the sector map. A broken settings file ends
// the program with the check's message.
void trn_LoadConfig(const char* settingsName, const char* environmentName);
// The settings keyword callback; always 0 so that the environment keywords also see the line.
int32_t trn_ParseLine(const TokenLine* line, int32_t lineNumber);
// Clears the settings and the parse state and sets the defaults (scale 128, density 128).
void trn_ResetSettings();
// The first failed check's message ("!Polytrn ..."), or null when the settings are usable.
const char* trn_ValidateSettings(const TerrainSettings& s);
// Repeats the read rows and columns across the 16 x 16 map (by wrap, or by the last one).
void trn_FillSectorMap(TerrainSettings* s);
// The mission start's terrain part: quality, tint, water override, tile names, map data.
void trn_Load(uint32_t waterOverride, int32_t nightFlag);
// Loads every map the settings name. 0, or -1 when the depth map or pyramid could not be made.
int trn_LoadMapData(const TerrainSettings& s);
void trn_FreeMapData();

// ---- map data steps (also called by the tests) ----
// The depth file must be exactly 1024 x 1024 bytes. 0 when loaded or missing (flat ground);
// 1 when the file is refused (flat ground, logged and a start-up error); -1 when the map cannot be
// allocated.
int trn_LoadDepthMap(const char* name, int32_t scale);
int trn_BuildHeightPyramid();
// The (min, max) byte pair of level `level` (0 = 1 x 1 .. 9 = 512 x 512), cell (row, column).
const uint8_t* trn_PyramidCell(int level, int32_t row, int32_t column);
int trn_LoadCharMap(const char* name);
int trn_LoadFoliageMap(const char* name);
uint8_t trn_FoliageMaskOf(uint8_t value);
// Reads "<mission>.smp" unless "/shadowmap" is on, else computes the map (and writes it with the
// switch). 0, or -1 when the map could not be allocated or the picture is unusable.
int trn_BuildShadowMap(const char* shadowFileName);
void trn_ComputeShadowMap(const uint16_t* depth, uint16_t* shadow);
int trn_WriteShadowMap(const char* shadowFileName);
// The surface table from a ".TSD" file; the table is cleared first. 0, or 1 when the file is missing.
int trn_LoadSurfaceTable(const char* name);
int32_t trn_ParseSurfaceLine(const TokenLine* line, int32_t lineNumber);
// Log2 of a map width: halvings until the value is 3 or less.
int32_t trn_Log2Width(int32_t width);
// The terrain textures: the surface table of the tile strip, the premultiplied colour map that the
// colour queries read, then the device textures of the terrain drawing (none without a device).
void trn_CreateTextures();
// Reads the colour map, which must be a 1024 x 1024 picture; 0, or -1 (no map then).
int trn_LoadColorMap(const char* name);

// ---- multiplayer tile data ----
// Takes a ".TIL" file image; 0, or -1 when the magic, the count or the size is wrong.
int trn_SetMpTileData(const uint8_t* file, size_t size);
void trn_FreeMpTileData();
// Host side of the join transfer: fills one chunk from `*cursor`. 0 with bytes written, or 1 when
// nothing is left to send.
int trn_PackMpTileData(uint8_t* chunk, int32_t chunkSize, int32_t* cursor, int32_t* written);
// Client side: stores one chunk. 0, or 1 when the chunk is refused (nothing changes then).
int trn_UnpackMpTileData(const uint8_t* chunk, size_t chunkSize);
// Always null and 0: the join sends no extra tile block.
void trn_GetMpTileData(void** data, int32_t* size);

// ---- quality and set-up entries the drawing reads ----
void trn_SetQuality(float detail, int32_t high, int32_t shadows, int32_t foliageMode);
// 0 no foliage, 1 sparse (tiles reach half as far), 2 full.
int32_t trn_FoliageMode();
// High detail (256-texel tiles), object shadows on the terrain, the enhanced pixel-shader path and
// the enhanced (DirectX 8 driver) path.
int32_t trn_HighDetail();
int32_t trn_ShadowsOn();
int32_t trn_PixelShaderPath();
int32_t trn_EnhancedPath();
void trn_SetTint(uint32_t colour);
void trn_SetLockCorners(const int32_t lock[4][2]);
void trn_SetDetailDensity(int32_t density);

// ---- polygon data file ----

// A bit reader over the polygon data. Every read is bounded by the buffer: a read past its end
// yields 0 and sets `failed`, which stays set until the next Attach or Create.
struct LodStorageStream {
    const uint8_t* buffer = nullptr;
    int32_t size = 0;
    int32_t owned = 0;
    int32_t lastWidth = 0;
    int32_t bytePos = 0;
    int32_t bitPos = 0;
    int32_t lastMask = 0;
    bool failed = false;

    bool ok() const { return !failed; }
    void Create(int32_t n);
    void Attach(const uint8_t* data, int32_t n);
    void Free();
    void Seek(int32_t bytes, int32_t bits);
    void Tell(int32_t* bytes, int32_t* bits) const;
    void AlignByte();
    void Align4();
    // A field of 1 to 16 bits, least significant bit first.
    uint32_t Read(int width);
    void Skip(int64_t bits);
    bool ReadBytes(void* destination, int32_t n);
};

constexpr int TRN_LOD_MAX_LEVELS = 8;
constexpr int TRN_LOD_MAX_CELLS = 1024;
constexpr int TRN_PATCH_STRIPS = 8;

struct LodLevel {
    int32_t cellSize;
    int32_t cellCount;
    int32_t recordPos[TRN_LOD_MAX_CELLS];
    int32_t stripPos[TRN_LOD_MAX_CELLS];
    int32_t shared;
    int32_t maxVertices;
    int32_t maxIndices;
};

// The 32-byte terrain vertex: position, diffuse, two texture pairs.
struct TerrainVertex {
    float x, y, z;
    uint32_t diffuse;
    float u0, v0, u1, v1;
};
static_assert(sizeof(TerrainVertex) == 32);

constexpr uint32_t TRN_KEY_NO_TERRAIN = 0x80000000u;

// 0, or -1 when the polygon data file is unusable (the levels are then empty).
int trn_InitLodStorage(int32_t mapSize, int32_t smallestCell, uint16_t* depth, const char* polyDataName);
int trn_ReadPolyData(const char* name);
// The same over a file image in memory (copied); the fuzz target and the tests use it.
int trn_ReadPolyDataMemory(const uint8_t* data, size_t size);
void trn_FreeLodStorage();
int32_t trn_LodLevelCount();
const LodLevel* trn_LodLevel(int level);
int trn_LodLevelExists(int level);
int32_t trn_LodMaxVertices(int level);
int32_t trn_LodMaxIndices(int level);
// Writes the patch's vertices (at most `capacity`); the vertex count, or -1 when the patch is
// missing or broken.
int32_t trn_DecodePatchVertices(int level, uint32_t key, TerrainVertex* out, int32_t capacity);
// Moves to the patch's strips; the strip count S, or -1.
int32_t trn_BeginPatchStrips(int level, uint32_t key);
// The next strip's indices (at most `capacity`): the index count, or -1 when the strips are done or
// an index is out of range (the patch is then rejected).
int32_t trn_DecodeStrip(uint16_t* out, int32_t capacity, int32_t* span, int32_t* kind);

// ---- queries ----

struct TrnPoint {
    int32_t x, y, z;
};

int32_t trn_GetHeight(int32_t x, int32_t y);
int32_t trn_GetHeightSmooth(int32_t x, int32_t y);
int32_t trn_GetHeightMap(int32_t column, int32_t row);
int32_t trn_GetSlope(int32_t x, int32_t y, int32_t* dx, int32_t* dy);
int32_t trn_SampleCoarseMap(int32_t x, int32_t y);
int32_t trn_GetSurfaceType(int32_t x, int32_t y);
int32_t trn_GetFoliageMask(int32_t x, int32_t y);
int32_t trn_GetFoliageMaskMap(int32_t x, int32_t y);
int32_t trn_TileHasStamp(int32_t x, int32_t y, int32_t halfSize);
int32_t trn_ShadowFactor(int32_t x, int32_t y, int32_t z);
uint32_t trn_GetColour(int32_t x, int32_t y);
uint32_t trn_GetTintedColour(int32_t x, int32_t y);

// Segment tests: 1 = clear, 0 = the segment meets the ground (the hit point is written when given).
int trn_MarchSegment(const TrnPoint* a, const TrnPoint* b, TrnPoint* hit);
int trn_IntersectRefined(const TrnPoint* a, const TrnPoint* b, TrnPoint* hit);
int trn_IntersectSegment(const TrnPoint* a, const TrnPoint* b, TrnPoint* hit);
int trn_LineOfSight(const TrnPoint* a, const TrnPoint* b, TrnPoint* hit);
int trn_SegmentClear(const TrnPoint* a, const TrnPoint* b);
int trn_CameraSeesPoint(const TrnPoint* position, int32_t height);
// The main view's camera that trn_CameraSeesPoint tests from: its position (16.16) and the first
// and third rows of its world-to-camera matrix (10.22). The world pass sets it for every main view
// it builds lists for.
void trn_SetMainCamera(const int32_t position[3], const int32_t row0[3], const int32_t row2[3]);
// The gate callers pass before their own terrain ray test: it always answers 1, since the terrain
// keeps no state that could rule a ray out ahead of the test itself.
int trn_CheckRayPrecondition();

// The main view's camera as the terrain views leave it: position and the 10.22 rotation rows.
struct TrnCamera {
    TrnPoint position;
    int32_t row0[3];
    int32_t row2[3];
};

// Map view transforms of the command map.
void trn_SetMapView(int32_t centreX, int32_t centreY, float scale, float screenX, float screenY, uint32_t heading);
void trn_WorldToMapView(float out[3], const TrnPoint* position);
void trn_WorldToMapViewRotated(float out[3], const TrnPoint* position, float cosine, float sine);
float trn_WorldToMapScale(int32_t length);

// Thin entries of the terrain module.
// The world's per-frame step after the mission script's tick: the weather and, with `lightsRun` (no
// cinematic runs), the dynamic lights' frame count, switch registers and timed modes.
void trn_FrameTick(int32_t lightsRun);
void trn_AddScorch(int32_t x, int32_t y, int32_t eventKind);
void trn_AddScorchSized(int32_t x, int32_t y, int32_t eventKind, int32_t halfSize);
void trn_InvalidateTiles(const int32_t low[2], const int32_t high[2]);

// ---- the module record

// The terrain's state: the settings read, the loaded map data, the lists the last walks left, the
// main view's camera and the set-up factors the walks and the patch decoding read.
struct TrnState {
    TerrainSettings settings{};
    // The foliage entries the loaded terrain grows, copied from the settings by trn_Load
    // (trn_SetFoliageEntries): reading the next mission's settings leaves the drawn foliage alone.
    TerrainFoliageEntry foliage[TRN_FOLIAGE_KINDS]{};
    TerrainMapData map{};
    TerrainWalkLists walk{};
    TrnCamera mainCamera{};
    float lodDistanceFactor = 1.0f;
    float detailScale = 0.25f;
};
extern TrnState trn_State;
// Frees the map data as trn_FreeMapData does (with the quadtree and the polygon data) and puts the
// record back to its start state.
void trn_Reset();
// Copies the four foliage entries of the settings into the terrain's own (trn_State.foliage),
// which the foliage drawing reads.
void trn_SetFoliageEntries();
