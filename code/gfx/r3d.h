// The render core: the 3D layer between the graphics device layer and everything that draws in 3D.
//
// It owns the render-state stack that special passes push to change how every model is drawn,
// the camera (view, projection, the four depth-offset view-projections, viewports, near and far
// planes, fog), the scene lights with the colour and scalar sources that materials index, the
// per-frame draw counters, the colour-variant selectors, the feature switches taken from the
// device's capabilities, the per-mission start and the two device-loss callbacks.
//
// Matrices are row-vector float matrices in render axes (engine/mathf.h). Everything runs on the
// main thread.
#pragma once

#include <cstdint>

#include "engine/mathf.h"
#include "gfx/ghw.h"

class GMaterial;
class GTexture;
class GDynamicVB;
class GDynamicIB;
class GEnvCube;

// ---- small conversions the drawing modules share

// The identity matrix, by value.
inline MatrixF r3d_IdentityF() {
    MatrixF m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// An engine matrix in the device's form: both are the same 16 floats, row by row.
inline GfxMatrix r3d_ToGfx(const MatrixF& m) {
    GfxMatrix g;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) g.m[r][c] = m.m[r][c];
    return g;
}

// A 0x..RRGGBB colour as device floats 0..1, alpha 0.
inline GfxColorValue r3d_UnpackRgb(uint32_t c) {
    return {float((c >> 16) & 255) / 255.0f, float((c >> 8) & 255) / 255.0f, float(c & 255) / 255.0f, 0.0f};
}

// ---- render state

// How models are drawn now; special passes push a changed copy and pop it when done.
struct R3dState {
    uint32_t excludeMask;     // a mesh sharing any bit with this mask is not drawn
    uint32_t requireMask;     // a mesh is drawn only when it holds all these bits
    int32_t useVariants;      // colour variants through r3d_State.variantSel
    int32_t useMeshMaterial;  // the mesh's own material (else overrideMaterial)
    GMaterial* overrideMaterial;
    int32_t meshAlphaTest;      // alpha-test reference from the mesh
    int32_t texAnim;            // animated texture matrices
    int32_t colorAnim;          // animated colour and alpha
    GTexture* overrideTexture;  // when set: system-texture slots 1, 2 and 19 for every mesh
    int32_t fixedFunction;      // no vertex programs, plain world transform
    int32_t shadowPass;         // second material set, no translucent pass
    int32_t translucentNow;     // translucent parts drawn at once, not queued
    int32_t waterLineMode;      // third material set, stage-1 texture matrix slot 12
    int32_t firstLayerOnly;     // material layer 0 only
    int32_t alphaRef;           // non-zero: forced alpha-test reference (sign as ghw_SetAlphaRef)
};

enum : int { R3D_STATE_DEPTH = 256 };
enum : uint32_t { R3D_EXCLUDE_DEFAULT = 0x10000, R3D_EXCLUDE_SHADOW = 0x20000 };

// The state in force (the top of the stack).
R3dState* r3d_CurState();
// Stack depth: 0 at the bottom.
int32_t r3d_StateDepth();
// Pushes past the top that were counted instead of made (their pops only undo the count).
int32_t r3d_StateOverflow();

// A copy of the current state with fixed-function drawing.
void r3d_PushState();
// A copy for the shadow pass: exclude bit 0x20000, no colour animation, shadow pass on.
void r3d_PushStateShadow();
// A copy for an object reaching below the water: translucent now, water-line mode, alpha
// reference 128, and the matrix into texture-matrix slot 12.
void r3d_PushStateWaterLine(const MatrixF* matrix);
// Back to the state below; at the bottom nothing changes.
void r3d_PopState();

// ---- camera

struct R3dCamera {
    MatrixF view;         // world to camera
    MatrixF viewInverse;  // camera to world
    MatrixF proj;
    MatrixF viewProj;   // view x projection
    MatrixF viewProjT;  // transposed, the form vertex-program constants take
    float nearPlane, farPlane;
    GfxViewport viewport;    // as last set by r3d_SetViewport or r3d_SetViewportFront
    float fogStart, fogEnd;  // as r3d_SetFog left them, for the program constants
};
const R3dCamera& r3d_Camera();

void r3d_SetCamera(const MatrixF* view, float fovDegrees);
// The left-handed perspective projection of a vertical field of view in radians.
MatrixF r3d_PerspectiveFovLH(float fovY, float aspect, float zn, float zf);
// The same with the viewport's width and height scaled first (zoomed and off-screen views).
void r3d_SetCameraEx(const MatrixF* view, float fovDegrees, float xScale, float yScale);
// The planes of the next camera set-up; each returns the previous value.
float r3d_SetNearPlane(float nearPlane);
float r3d_SetFarPlane(float farPlane);
// Viewports with depth range 0..0.999969482421875, or 0..0.1 for things drawn over the world.
void r3d_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void r3d_SetViewportFront(int32_t x, int32_t y, int32_t width, int32_t height);
void r3d_SetWorldMatrix(const MatrixF* matrix);
// The rows of the viewport a box covers on the screen: the box lo..hi of a model's own space,
// placed by `world`, through the camera's view-projection, cut at the near plane and at the
// viewport's top and bottom (rows grow downward from the viewport's top edge). False, with the
// rows untouched, when no part of the box lies in the view.
bool r3d_ScreenRows(const float lo[3], const float hi[3], const MatrixF& world, float* top, float* bottom);
// Orthographic cameras of the object shadows (looking along `look`) and of the terrain's shadow
// pass (looking along `direction`), half-size h.
void r3d_SetOrthoCamera(const Vec3F* look, float halfSize);
void r3d_SetOrthoCameraDir(const Vec3F* direction, float halfSize);
// The two texture projections of an object shadow: A maps a position to (0.5 + a x, 0.5 - a y)
// in the first light frame, B gives depth ramps of the second frame and the first (a = 0.5/h).
// With `cameraSpace` they take camera-space positions.
void r3d_ShadowMatrices(MatrixF* a, MatrixF* b, const Vec3F* firstLook, float halfSize, const Vec3F* origin,
                        const Vec3F* secondLook, int32_t cameraSpace);
// A and B for camera space into texture-matrix slots 10 and 11, and for world space into
// vertex-program constants 32..35 and 36..39.
void r3d_SetShadowProjection(const Vec3F* firstLook, float halfSize, const Vec3F* origin, const Vec3F* secondLook);

// Fog: type 0 as given; type 2 starts at half the end, type 3 at a quarter; every non-zero type is
// linear fog.
void r3d_SetFog(float start, float end, int32_t type);
// Forces the fog states to be written again.
void r3d_ResetFogMode();
void r3d_LightingOff();
void r3d_SetCullClockwise(int32_t flag);

// ---- scene lights and colours

// The scene's lighting (24 words).
struct SceneLightSetup {
    int32_t sunOn;
    float sun[3];
    float sunReserved;  // forced to 0
    int32_t fillOn;
    float fill[3];
    float fillReserved;     // forced to 0
    float ambient[4];       // output: the mean of sky and ground
    float sky[4];           // alpha forced to 0
    float ground[4];        // alpha forced to 0
    float hemiStrength;     // > 0: hemisphere lights, at most 1
    int32_t flatMaterials;  // mesh materials keep only their alpha
};
static_assert(sizeof(SceneLightSetup) == 24 * 4, "the scene light setup is 24 words");

// What the scene lights leave for the model programs and materials.
struct R3dLightData {
    float sun[4];     // sun colour (0 with the sun off)
    float sky[4];     // effective sky colour
    float ground[4];  // effective ground colour
    float ambient[4];
    uint32_t sunFactor;  // sun x 255 as 0x00RRGGBB
    uint32_t skyFactor;  // (effective sky - ambient) x 255 as 0x00RRGGBB
};
const R3dLightData& r3d_LightData();
const SceneLightSetup& r3d_SceneLights();

enum : int { R3D_COLOR_SOURCES = 11, R3D_SCALAR_SOURCES = 4, R3D_VARIANT_SLOTS = 16 };

// The render core's record (R3dState is an entry of the state stack).
struct R3dCoreState {
    // View-projections whose near and far planes are moved out by k/2048 (index 0: unmoved);
    // material layer k draws with matrix k. Filled only when the device can draw in several passes.
    MatrixF depthVP[4] = {};
    // Colour sources that materials address: 0 zero, 1 one, 2 and 3 the mesh colours, 4 the
    // animated colour, 5 zero, 6 ambient, 7 and 8 the weather colours, 9 the sun, 10 the scene colour.
    GfxColorValue colorSrc[R3D_COLOR_SOURCES] = {};
    // Scalar sources: 0, 1, the mesh alpha, the animated scalar.
    float scalarSrc[R3D_SCALAR_SOURCES] = {};
    // Colour-variant selectors that game code writes before drawing a model.
    int32_t variantSel[R3D_VARIANT_SLOTS] = {};
    // The three cube maps (gfx/envcube.h), none until made.
    GEnvCube* envCube = nullptr;      // 64, 128 or 256 by the size option; five lobes, later the world
    GEnvCube* skyLobeCube = nullptr;  // 64; sky and sun lobes
    GEnvCube* normCube = nullptr;     // size option; each texel its own direction
};
extern R3dCoreState r3d_State;
// The record back to its start values: zero sources, selectors and matrices, no cubes. The cubes
// are the caller's to free first (r3d_FreeEnvCubes): the reset forgets them without freeing them.
void r3d_Reset();

void r3d_SetSceneLights(SceneLightSetup setup);
// Each channel c of 0xRRGGBB becomes min(4c, 255); kept packed and as colour source 10.
void r3d_SetSceneColor(uint32_t packed);
uint32_t r3d_SceneColor();
void r3d_SetWeatherColors(uint32_t packedA, uint32_t packedB);
void r3d_SetDrawAlpha(float value);
float r3d_DrawAlpha();
void r3d_DisableSceneLights();
// The fixed direction toward the sun: render axes (float) and world axes (16.16).
void r3d_DefaultLightDir(Vec3F* out);
void r3d_DefaultLightDirFixed(int32_t out[3]);

// ---- frame statistics

struct R3dFrameStats {
    int32_t triangles, vertices, listCalls, stripCalls;
};
// Copies the counters to the previous frame's, zeroes them and empties the translucent queue.
void r3d_ResetFrameStats();
void r3d_SaveFrameStats();
void r3d_RestoreFrameStats();
void r3d_GetFrameStats(int32_t* triangles, int32_t* vertices, int32_t* drawCalls);
const R3dFrameStats& r3d_PrevFrameStats();
// An indexed draw of the core (lists or strips of `indexCount` indices), counted.
int32_t r3d_DrawIndexed(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                        uint32_t indexCount);
void r3d_ClearVariantSel();

// ---- face textures, switches, debug toggles

// The face render targets model drawing puts into system-texture slots 19 and 20.
void r3d_SetFaceTexture1(GTexture* texture);
void r3d_SetFaceTexture2(GTexture* texture);
GTexture* r3d_FaceTexture(int32_t which);  // 1 or 2

enum : uint32_t {
    R3D_SWITCH_NO_TNL = 0x1,
    R3D_SWITCH_NO_VS = 0x2,
    R3D_SWITCH_NO_PS = 0x4,
    R3D_SWITCH_NO_PALETTE = 0x8,
};
// Stores the switch word and takes the device's capabilities less the switched-off features.
void r3d_SetFeatureSwitches(uint32_t word);
// The core's capability record (feature switches applied).
const GhwCaps& r3d_Caps();
// Environment cubes of edge 64, 128 or 256 (options 0, 1, 2).
void r3d_SetEnvCubeSize(int32_t option);
int32_t r3d_EnvCubeEdge();

// Console commands 490 (render models) and 491 (segmented models) flip these.
void r3d_ToggleDrawRenderModel();
void r3d_ToggleModelDraw();
int32_t r3d_DrawRenderModelOn();
int32_t r3d_ModelDrawOn();
// Runs console command 490 or 491; false for any other number.
bool r3d_DebugCommand(int32_t command);

// ---- mission and device

// Mission (or 3D front-end view) start: planes, capabilities, the bottom state, camera and
// sources cleared.
void r3d_MissionInit(float farPlane);

// The release and restore steps of renderers outside the graphics layer, in the order the two
// device callbacks run them. Each owner installs its own slots at start-up; an empty slot is
// skipped.
struct R3dDeviceHooks {
    // r3d_DeviceLost, between the lights and the models
    void (*skyReleaseDomeBuffers)();
    void (*waterReleaseDynamicBuffer)();
    void (*shadowReleaseGridBuffers)();
    void (*wakeReleaseMesh)();  // the wake mesh's static buffers, after the shared dynamic ones
    void (*scarReleaseBuffers)();
    void (*pfxReleaseGfx)();
    // r3d_DeviceLost, after the models
    void (*trnDeviceLost)();
    void (*opticsReleaseTargets)();
    // r3d_DeviceRestored, before the models
    void (*opticsCreateTargets)();
    void (*trnDeviceRestored)();
    // r3d_DeviceRestored, after the models
    void (*pfxInitGfx)();
    void (*scarCreateBuffers)();
    void (*waterBuildWakeMesh)();
    // r3d_DeviceRestored, after the shared dynamic buffers
    void (*shadowDeviceRestored)();
    void (*waterCreateDynamicBuffer)();
    void (*skyCreateDomeBuffers)();
    // r3d_DeviceRestored, after r3d_EndModelDraw: the terrain pass draws its cube faces again
    void (*trnResetEnvCubeFaces)();
};
R3dDeviceHooks& r3d_DeviceHooks();

// The two device callbacks (ghw_SetDeviceCallbacks).
void r3d_DeviceLost();
void r3d_DeviceRestored();
// Registers them with the graphics layer.
void r3d_RegisterDeviceCallbacks();

// The shared dynamic buffers of immediate drawing: vertex format 0x2C2 (36 bytes), 1024 vertices
// and 1024 indices, made by r3d_DeviceRestored (and r3d_CreateSharedBuffers).
enum : uint32_t {
    R3D_SHARED_FVF = 0x2C2,
    R3D_SHARED_STRIDE = 36,
    R3D_SHARED_VERTICES = 1024,
    R3D_SHARED_INDICES = 1024
};
// One vertex of immediate drawing in that buffer: position, diffuse and specular colours (ARGB),
// two texture-coordinate pairs.
struct ImmediateVertex {
    float x, y, z;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};
static_assert(sizeof(ImmediateVertex) == R3D_SHARED_STRIDE, "immediate vertices are 36 bytes");
GDynamicVB& r3d_SharedVB();
GDynamicIB& r3d_SharedIB();
int32_t r3d_CreateSharedBuffers();

// ---- texture loading by name (r3d_texture.cpp)

// Each returns the texture cached under its key, or loads the file, or none.
GTexture* r3d_LoadTexture(const char* name, int32_t mip, uint32_t flags);
GTexture* r3d_LoadTextureBright(const char* name, int32_t mip, uint32_t flags);
GTexture* r3d_LoadTextureAlpha(const char* name, int32_t mip, uint32_t flags);
GTexture* r3d_LoadTextureAlphaOnly(const char* name, int32_t mip, uint32_t flags);
GTexture* r3d_LoadTextureDir(const char* colorFile, const char* alphaFile, int32_t mip, uint32_t flags);
GTexture* r3d_LoadBumpTexture(const char* name, int32_t mip, uint32_t flags, float heightScale);
GTexture* r3d_LoadBumpTextureAlpha(const char* name, const char* heightFile, int32_t mip, uint32_t flags,
                                   float heightScale);
// The sum of the bytes at even offsets.
uint32_t r3d_PixelChecksum(const void* bytes, size_t size);
// "ReflectRamp" with its material, "GSysClip" (slot 25), "GSysGray", "gsys_phong" (slot 21).
void r3d_BuildSysTextures();
enum : uint32_t {
    R3D_TEX_TGA = 0x100000,     // pixels read from a TGA
    R3D_TEX_DDS = 0x80100000u,  // a whole ".dds" file image
    R3D_TEX_NORMALMAP = 0x1000000,
    R3D_TEX_INVERT_ALPHA = 0x100,  // r3d_LoadTextureAlphaOnly
};
enum : int { R3D_SYS_PHONG_SLOT = 21, R3D_SYS_CLIP_SLOT = 25 };
