// The water: one flat plane at the environment's water height (0: no water), drawn each frame as
// a screen-space grid between the horizon and the bottom of the view, with procedural waves, a
// sky reflection and, from water detail 2, a reflection of the scene rendered into a square
// target (distorted through a bump texture by a pixel program at detail 3). Above the surface the
// wakes follow it: short-lived rings where a rotor downwash meets the water (terrain/wake.h).
//
// World positions are 16.16 with z up; render space is (-y, z, x) / 65536.
#pragma once

#include <cstdint>

class GTarget;
class GTexture;
class GMaterial;
struct ViewCamera;

// ---- settings and resources

constexpr int WATER_WAVE_SIZE = 128;
constexpr int WATER_WAVE_TEXELS = WATER_WAVE_SIZE * WATER_WAVE_SIZE;
constexpr int WATER_GRID_ROWS = 1024;  // rows of three vertices the grid storage holds
constexpr int WATER_DYNAMIC_VERTICES = 1000;
constexpr uint32_t WATER_SHADER_FVF = 0x1404C4;  // 64 bytes: two 3D sets between 2D sets
constexpr uint32_t WATER_SCREEN_FVF = 0x2C4;     // 40 bytes
constexpr float WATER_MAX_DEPTH = 0.9999695f;    // 0x3F7FFE00

// The wave animation: phase noise, the sine table, the two height buffers and both textures'
// pixels of the last update.
struct WaterWaves {
    uint8_t phase[WATER_WAVE_TEXELS];
    int8_t sine[256];
    uint8_t a[WATER_WAVE_TEXELS];
    uint8_t b[WATER_WAVE_TEXELS];
    uint32_t colour[WATER_WAVE_TEXELS];  // "w2a"
    uint32_t bump[WATER_WAVE_TEXELS];    // "w2b"
    uint32_t scrollPhase;                // the shader path's time phase
    int32_t updated;                     // 1 once an update since the last water_InitWaves ran
    int32_t updatedTick;                 // the world tick of that update
};

struct WaterResources {
    GTexture* sky1;
    GTexture* sky2;
    GTexture* colour;  // "w2a"
    GTexture* bump;    // "w2b"
    GMaterial* sky;
    GMaterial* waves;
    GMaterial* skyWaves;
    GMaterial* reflection;
    GMaterial* surfaceA;
    GMaterial* surfaceB;
    GMaterial* alphaFill;
    uint32_t pixelShader;
    GTarget* target;  // the reflection target
    struct GfxVertexBuffer* dynamic;
};

// Mission start: the detail fall-back, the sky textures and material (once), the waves, the
// wave textures, the materials of every detail and the pixel program at detail 3.
void water_CreateMaterial();
// Mission start: 256 x 256, or 512 x 512 while the capture flag word is set.
void water_CreateReflectionTarget();
void water_Release();
void water_ReleaseReflectionTarget();
// The water's own dynamic vertex buffer (1,000 vertices of 64 bytes): after device creation,
// released on device loss.
void water_CreateDynamicBuffer();
void water_ReleaseDynamicBuffer();

// ---- waves

void water_InitWaves();
// Recomputes both wave textures' pixels from the animation counter (integer arithmetic only).
void water_ComputeWaves(int32_t counter);
// water_ComputeWaves with the world tick counter, then both textures uploaded; nothing when the
// last update since water_InitWaves was made on the same tick (frames drawn between two ticks
// show the same waves).
void water_UpdateWaves();

// ---- the surface

// Depth terms of the grid for a fog far distance f in units: zA = f / (f - 0.2) x 0.9999695 and
// zB = f x 0.2 / (f - 0.2) x 0.9999695 (f taken as at least one unit).
struct WaterDepthTerms {
    float zA, zB;
};
WaterDepthTerms water_DepthTerms(float fogFar);
// Screen depth of a grid point at camera depth `depth`: zA - zB / depth within 1e-7..0.9999695.
float water_ScreenDepth(const WaterDepthTerms& t, float depth);

// Diffuse and specular of a fixed-function grid vertex: kind 1, 2 or 3, its camera depth, the
// view factor n (the vertical share of the view ray), the fog far distance in whole units (a
// distance under one unit counts as one) and the call's colour.
struct WaterVertexColour {
    uint32_t diffuse, specular;
};
WaterVertexColour water_VertexColour(int32_t kind, float depth, float n, int32_t fogUnits, uint32_t colour);
// The shader path's diffuse: from above by the vertical share of the view ray, white from below.
uint32_t water_ShaderColour(float share, int32_t below);

// The sky reflection's scroll from above, in texture units: (cloud scroll >> 10) / 2^20, the
// step of the cloud dome's first layer.
float water_CloudScroll(int32_t skyScroll);
// The sky reflection's texture coordinates of a grid point: with a sky offset, where its view ray
// goes on to meet the plane that much further (else the point itself), in render-space Z and -X
// times the scale, the first moved by `scroll`.
void water_SkyCoords(const float world[3], const float ray[3], float skyOffset, float skyScale, float scroll,
                     float out[2]);

// Whether a pass draws: never without water; pass 0 only with the camera above the water, pass 1
// only below it (a camera exactly at the water height draws neither).
bool water_PassDraws(int32_t pass, int32_t cameraHeight, int32_t waterHeight);

// The horizon of the view on screen and the way towards the water.
struct WaterHorizon {
    float x, y;       // a point of the horizon line (or the corner the rows start from)
    float dx, dy;     // the line's direction
    float wx, wy;     // unit direction across the line towards the water
    int32_t visible;  // 0: no surface on screen
};
WaterHorizon water_ComputeHorizon(float waterY);
// Clips the line through (x, y) along (dx, dy) to the viewport; false when none of it is inside.
// The ends are written to out[0..3] (x0, y0, x1, y1).
bool water_ClipHorizon(float x, float y, float dx, float dy, const float viewport[4], float out[4]);

// One row of the grid: its two ends and its midpoint on screen.
struct WaterRow {
    float x[3], y[3];
};
// Walks the rows from the horizon towards the water: `step` gives the pixel step from the previous
// row's camera depth. Stops when a row no longer enters the viewport or the storage is full; the
// number of rows written.
using WaterStepFn = float (*)(float previousDepth);
int32_t water_WalkRows(const WaterHorizon& h, const float viewport[4], WaterStepFn step, float (*depthAt)(float, float),
                       WaterRow* rows, int32_t capacity);

void water_DrawSurface(int32_t height, uint32_t colour, int32_t below, float skyScale, float skyOffset, int32_t kind);
void water_DrawSurfaceShader(int32_t height, int32_t below);
void water_Draw(int32_t pass);

// ---- reflection

// The reflection camera: below the water the camera itself, else mirrored at the plane. Raised
// binoculars' offsets (yaw, pitch; none when null) turn it as they turn the main view: the pitch
// offset mirrored with the camera.
ViewCamera water_ReflectionCamera(const ViewCamera& c, int32_t waterHeight, const int32_t* binocularOffsets = nullptr);
// Renders the scene reflected in the water into the reflection target (detail 2 and up, with
// water): the mirrored view's sky and terrain unless the terrain is hidden indoors, then its
// objects and the sun.
void water_RenderReflection(const ViewCamera* camera);
// water_RenderReflection for the camera's own position and angles.
void water_RenderMainReflection();

// ---- wakes

// The rings themselves are the terrain's (terrain/wake.h); the water draws them.
constexpr int WATER_WAKE_VERTICES = 171;
constexpr int WATER_WAKE_INDICES = 864;

struct WakeRing;

// The water module's record.
struct WaterState {
    // The graphics setting for water, 0..3 (set from the detail settings before mission start;
    // at mission start above 2 falls back to 2 without pixel programs).
    int32_t detail = 2;
    WaterWaves waves{};
    WaterResources res{};
};
extern WaterState water_State;
// Puts the record back to its start state. The device objects of the resources are forgotten,
// not freed: water_Release and the other release entries free them while the device lives.
void water_Reset();

// The wake mesh: 9 rings of 19 vertices (format 0x2C2) and 864 16-bit indices.
struct ImmediateVertex;
void water_WakeMeshVertices(ImmediateVertex* out);
void water_WakeMeshIndices(uint16_t* out);
void water_BuildWakeMesh();
void water_ReleaseWakeMesh();
void water_LoadWakeTextures();
void water_FreeWakeTextures();
void water_DrawWakeRing(const WakeRing& ring);
void water_DrawWakes();
