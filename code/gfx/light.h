// Dynamic lights: a pool of point lights that game code allocates, moves, fades and frees by
// handle; per drawn object the nearest ones go on the device and to the vertex programs; the
// terrain's projected light passes, the glows drawn at each light, and the four light switches
// that lamp models read through control registers.
//
// Handles are the record index | 0x8000, 0 meaning none. Every call ignores a handle without bit
// 0x8000 and one whose index lies outside the pool.
#pragma once

#include <cstdint>

#include "gfx/ghw.h"

struct ModelNode;
struct MatrixF;
struct ImmediateVertex;

enum : int32_t {
    LIGHT_POOL_SIZE = 4096,
    LIGHT_SELECT_MAX = 64,       // lights considered per object
    LIGHT_DEVICE_MAX = 4,        // lights on the device at once
    LIGHT_DEVICE_FIRST = 6,      // device light numbers 6..9; 0..3 are the scene lights
    LIGHT_SWITCH_REGISTER = 32,  // control registers "LIGHTSWITCH0".."LIGHTSWITCH3"
    LIGHT_GLOW_BATCH = 192,      // glow vertices sent at a time
};
enum : uint32_t {
    LIGHT_HANDLE_BIT = 0x8000,
    LIGHT_IN_USE = 0x1,
    LIGHT_OFF = 0x2,
    LIGHT_GLOW_LOW = 0x100,  // the glow sits half a radius below the light
};
// Behaviour over time.
enum : int32_t {
    LIGHT_PERMANENT = 1,
    LIGHT_FADE_FREE = 2,   // intensity = timer / total; freed when the timer runs out
    LIGHT_ONE_FRAME = 3,   // switched off at the start of the next frame
    LIGHT_FADE_START = 4,  // becomes mode 5 at the next frame, its total the timer then
    LIGHT_FADE_OFF = 5,    // intensity = timer / total; switched off (kept) when it runs out
};

struct LightRec {
    int32_t flags;        // 0: free
    int32_t position[3];  // 16.16 world axes (z up)
    int32_t boxMin[3];    // position - radius
    int32_t boxMax[3];    // position + radius
    int32_t radius;       // 16.16
    float color[3];       // byte / 256
    float intensity;
    int32_t mode;
    int32_t timer;  // ticks left; 0 or less does not count
    int32_t timerTotal;
    const uint8_t* colorChannel;  // a 12-byte model colour channel multiplied in, or none
    const void* owner;
    int32_t key;  // a segment number or a building cell
};

// ---- what the lights need of the game, installed at start-up
// Until installed every slot answers "nothing": objects have no model and no light field, no
// building holds a point, the flicker register is left alone, the terrain scale is 1, every cell
// is visible and glows are not drawn.
struct LightObjectHooks {
    // The object's model and its placement as a render-space matrix; false when it has none.
    bool (*modelOf)(void* object, const ModelNode** model, MatrixF* placement);
    // True for a building (class kind 5): its model lights never look for an enclosing building.
    bool (*isBuilding)(void* object);
    // The building object and cell whose volume holds a 16.16 world point; false for none.
    bool (*buildingAt)(const int32_t point[3], const void** owner, int32_t* key);
    // The object's light-handle field, or none.
    uint16_t* (*handleField)(void* object);
    // Entry (k + index) & 255 of the environment's flicker table, k its running offset.
    int32_t (*flicker)(int32_t index);
    // The environment's packed light colour (0xRRGGBB).
    uint32_t (*terrainLightColor)();
    // Whether the world pass sees this cell of a building this frame.
    bool (*cellVisible)(const void* owner, int32_t key);
    // The world renderer's immediate drawing (primitive type, vertices, count).
    int32_t (*drawImmediate)(int32_t type, const ImmediateVertex* vertices, int32_t count);
};
// Null removes them. The record is copied.
void light_SetObjectHooks(const LightObjectHooks* hooks);

// ---- capabilities
// The device capabilities allocation tests (drawPrimTL, drawPrim2, drawPrim2Ex, multilight):
// the current device's unless a record is given (null: back to the device's).
void light_SetCaps(const GhwCaps* caps);

// ---- the pool
// A light at a 16.16 position with a 16.16 radius, a 0xRRGGBB colour, a mode and its timer; 0
// when the pool is full or the device cannot draw dynamic lights. The last free record below the
// high-water count is reused before the count grows.
uint16_t light_Alloc(const int32_t position[3], int32_t radius, uint32_t colour, int32_t mode, int32_t timer);
void light_Free(uint16_t handle);
// Below 0.001 the light is switched off, otherwise on.
void light_SetIntensity(uint16_t handle, float value);
void light_SetFlags(uint16_t handle, uint32_t set, uint32_t clear);
void light_SetPosition(uint16_t handle, const int32_t position[3]);
void light_SetMode(uint16_t handle, int32_t mode, int32_t ticks);
void light_SetColorChannel(uint16_t handle, const uint8_t* channel);
void light_SetOwner(uint16_t handle, const void* owner, int32_t key);
// The record of a handle in use, or none.
const LightRec* light_Get(uint16_t handle);

// ---- switches and colour scales
// Switch 0..3 on (65536) or off (0); other indices are ignored. Returns the index.
int32_t light_SetSwitch(int32_t index, int32_t on);
int32_t light_Switch(int32_t index);
// Four 16.16 words out and in (save games); null does nothing.
void light_SaveSwitches(int32_t* destination);
void light_LoadSwitches(const int32_t* source);
// The colour multipliers: each channel of 0xRRGGBB / 64. The last packed value is kept.
void light_SetColorScale(uint32_t colour);
uint32_t light_ColorScale();
const float* light_ColorMultipliers();
// The terrain colour scale: the environment's light colour / 128, refreshed every tick.
const float* light_TerrainScale();

// ---- objects
// One permanent light per light point of the object's model.
void light_AttachModelLights(void* object);
// A flash at a weapon's muzzle: full strength now, fading over five ticks, kept for the next.
void light_FlashAtObject(void* object, const int32_t position[3]);

// ---- life cycle, frame and tick
void light_Init();
void light_ResetPool();
void light_Release();
void light_ReleaseDevice();
void light_RestoreDevice();
// Once per frame: the frame count and the switch registers.
void light_FrameSwitches();
// Once per frame: modes 3 and 4.
void light_FrameModes();
// Once per game tick: timers, fades and the terrain colour scale.
void light_Tick();

// ---- selection and device lights
// The lights in use and on whose boxes overlap the box, nearest first (at most 64); *outCount =
// min(found, maximum). With the fixed list on the count is 0.
const uint16_t* light_SelectForObject(const int32_t boxMin[3], const int32_t boxMax[3], int32_t* outCount,
                                      int32_t maximum);
// The same selection, the nearest four put on the device (skipped with the fixed list on).
void light_SelectNearest(const int32_t boxMin[3], const int32_t boxMax[3]);
// The selection and how many of it are used.
const uint16_t* light_Selection(int32_t* count, int32_t* used);
// Puts the selected lights that pass the owner filters on the device, at most four.
void light_EnableFiltered();
// The lights the last enabling put on the device (device light 6 + k for entry k).
int32_t light_EnabledCount();
uint16_t light_EnabledHandle(int32_t k);
void light_SetOwnerFilter(const void* owner, int32_t key);
void light_SetOwnerFilter2(const void* owner, int32_t key);
// The segment model drawing is lighting: a light of the secondary owner with a key lights only
// that segment.
void light_SetFilterSegment(int32_t segment);
bool light_PassesFilter(uint16_t handle);
// The device form of a light: 0, or -1 for a free or switched-off light.
int32_t light_GetD3DLight(uint16_t handle, GfxLight* out);
// Computes the device form of every valid light for this frame.
void light_ApplyAll();
void light_Enable(uint16_t handle);
void light_DisableAll();
void light_DisableSelected();
// The vertex-program form (registers 21..23): position with w = 65536 / radius, colour with
// alpha 1, attenuation (1, 0, 15 / range², 1). 0, or -1 for a free or switched-off light.
int32_t light_GetParams(uint16_t handle, float position[4], float colour[4], float attenuation[4]);
void light_SetFixedList(int32_t on);
int32_t light_FixedList();

// ---- terrain passes and glows
void light_SetupTerrainPass(uint16_t handle, int32_t flag);
void light_SetupTerrainPassShader(uint16_t handle, int32_t flag);
// Whether the shader passes exist (pixel shaders and four texture stages).
bool light_HasShaderPasses();
// The glows of every light on, sent through immediate drawing.
void light_DrawPass(int32_t ownerCheck);

// ---- textures
// "texlight2d" (slot 23), "texlightspot1d" (slot 22), "texlightcrn", the light materials and the
// light pixel program.
void light_BuildTextures();
// The GLSL of the light pixel program.
const char* light_PixelProgramText();

// The object drawers' lighting state: two 256-value tables indexed by an object's place and the
// frame's light value, the two light values set for the object being drawn, the two light slots a
// vehicle fills with its own levels, and two further vehicle light words.
struct ObjectLighting {
    int32_t frameLight;
    int32_t tables[2][256];
    int32_t values[2];
    int32_t slots[2][2];
    int32_t extra[2];
};

struct LightState {
    LightRec pool[LIGHT_POOL_SIZE] = {};
    int32_t poolCount = 0;  // records ever used since the pool was cleared
    ObjectLighting objects = {};
};
extern LightState light_State;
// The record back to its start values: an empty pool and no object lighting. Unlike
// light_ResetPool it leaves the device lights, the light selection and the switches alone.
void light_Reset();
// The object lighting's setters. The two current values become the two tables' entries at `index`
// (0..255); slot `slot` (0 or 1) and the extra pair take the values given. An index or slot outside
// its table is ignored.
void light_SetObjectValues(int32_t index);
void light_SetObjectSlot(int32_t slot, int32_t first, int32_t second);
void light_SetObjectExtra(int32_t first, int32_t second);
