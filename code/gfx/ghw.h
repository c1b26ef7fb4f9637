// The graphics device layer: the program's own thin library over the graphics device.
//
// Everything that draws goes through it. It makes the device for a window, chooses the display,
// back-buffer and depth formats, records what the adapter can do (`GhwCaps`) and which driver
// workarounds apply, keeps a cache of render states, turns material blend words into validated
// texture-stage setups (`GPermutation`), and writes the log "ghw.txt". The objects of the layer
// (textures, materials, pictures, targets, fonts) are registered per kind and counted.
//
// Functions return 0 or one of the GHW_ERR_* codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfxdev.h"

struct PlatWindow;
class GTexture;
class GMaterial;

enum : int32_t {
    GHW_ERR_FAILED = -1,
    GHW_ERR_BADWINDOW = -32760,
    GHW_ERR_DEVICELOST = -32759,
    GHW_ERR_SCENEOPEN = -32758,
    GHW_ERR_ALREADYINIT = -32768,
    GHW_ERR_NOTINIT = -32767,
    GHW_ERR_NODX81 = -32766,
    GHW_ERR_NOD3D = -32765,
    GHW_ERR_MODENOTLISTED = -32753,
    GHW_ERR_BADADAPTER = -65280,
    GHW_ERR_BADHANDLE = -65279,
};

// ---- capability record (33 words, in this order)
struct GhwCaps {
    int32_t alwaysOne1, alwaysOne2;
    int32_t maxTexWidth, maxTexHeight, maxAspect, maxTextures, texOpCaps, agpTextures;
    uint32_t texMemory;
    int32_t cubeMaps, volumeTextures, alwaysOne3, isWindows2000, drawPrimTL, drawPrim2, drawPrim2Ex;
    int32_t dx8Driver, whql, hwTnL, hwVertexShaders, hwPixelShaders, paletteSkinning, texMatrixReflection;
    int32_t aaModes, fullscreenGamma, staticVBOk, multilight, multipass, nvidiaGf4, nvidiaNv30, atiR200;
    int32_t fogTable, wFog;
};
static_assert(sizeof(GhwCaps) == 33 * 4, "GhwCaps is 33 words");

// ---- the layer's record

enum { GHW_SYS_TEXTURES = 32, GHW_TEX_MATRICES = 24 };

// The diagnostics shared by all pictures: the last caller of a picture function and the handle
// it passed, the invalid-handle boxes shown so far, and the re-entry depth of pixel setting.
struct GImageDiagnostics {
    uintptr_t caller = 0;
    uintptr_t handle = 0;
    int32_t invalidReports = 0;
    int32_t setDepth = 0;
};

struct GhwState {
    // Layer-wide tables that materials read; the render core and the world renderers write them.
    GTexture* sysTextures[GHW_SYS_TEXTURES] = {};
    GfxMatrix texMatrices[GHW_TEX_MATRICES] = {};  // index 1..23; 0 means none
    uint8_t stageTexGenMode[4] = {};               // non-zero replaces the material's stage mode
    GImageDiagnostics imageDiag;
};
extern GhwState ghw_State;
// The record back to its start values: no system textures, zero matrices, no stage override and
// no diagnostics. The device and the layer's objects are untouched.
void ghw_Reset();
// Fills system-texture slot `slot` (0 to 31) that materials read; another slot is ignored.
void ghw_SetSysTexture(int32_t slot, GTexture* texture);
// Sets texture matrix `index` (0 to 23) that materials read; another index is ignored.
void ghw_SetTexMatrix(int32_t index, const GfxMatrix& matrix);

// ---- object registry
enum GhwKind : int32_t {
    GHW_KIND_TEXTURE = 1,
    GHW_KIND_MATERIAL = 2,
    GHW_KIND_IMAGE = 3,
    GHW_KIND_ENVCUBE = 4,
    GHW_KIND_TARGET = 5,
    GHW_KIND_FONT = 6,
    GHW_KIND_MESH = 7,
    GHW_KIND_VIEW = -1,  // a texture record showing a target's or cube's device texture; not counted
};
enum { GHW_KIND_COUNT = 16 };

// The head every layer object begins with: its kind and a serial number. Making one counts it
// alive, destroying it counts it gone.
struct GResource {
    int32_t kind;
    int32_t serial;
    explicit GResource(int32_t kind);
    ~GResource();
    GResource(const GResource&) = delete;
    GResource& operator=(const GResource&) = delete;
};

// Live objects of a kind (0 to 15), and of all kinds.
int32_t ghw_LiveCount(int32_t kind);
int32_t ghw_LiveTotal();

// Memory counters by category 1..9 (1 textures, 4 cube maps, 5 render targets, 8 dynamic vertex
// buffers, 9 dynamic index buffers); other categories are not counted.
void ghw_MemAdd(int32_t category, int32_t bytes);
uint32_t ghw_MemCounter(int32_t category);

// ---- permutations (texture-stage setups of a blend word)
enum { GPERM_WORDS = 43, GPERM_CACHE_MAX = 1024 };
struct GPermRecord {
    int32_t w[GPERM_WORDS];  // stage count, blend (3), four stages of 9 words, variant, shader handles
};
// Where a record's leading words sit.
enum { GPERM_W_COUNT = 0, GPERM_W_SRC = 1, GPERM_W_DEST = 2, GPERM_W_ENABLE = 3, GPERM_W_STAGE0 = 4 };
struct GPermutation {
    int32_t key;   // blend word bits 0..13, or -1 for a custom record
    int32_t key2;  // the two-texture key
    GPermRecord rec;
};
// Forced rows: two-texture flag, two-colour form flag, blend word, variant code; blend word -1
// ends a table.
struct GForcedPerm {
    int32_t twoTexture, twoColor, blend, variant;
};

// ---- the device object

struct GhwStateBlock {
    uint32_t zWrite, zTest, alphaTest, fog, specular;
    uint32_t filter[4], clamp[4];
    uint32_t textureFactor, stencilMode, fogColor, cullMode;
};
static_assert(sizeof(GhwStateBlock) == 17 * 4, "the state block is 17 words");

struct GhwFogSet {
    uint32_t tableMode, vertexMode, rangeFog;
    float start, end, density;
};

struct GhwDevice {
    GfxDriver* m_pD3D;
    GfxDevice* device;
    GfxPresentParams present;
    uint32_t displayFormat, depthFormat;
    GfxGuid adapterGuid;
    int32_t osKind;
    uint32_t adapterCount, adapter;
    int32_t whql;
    int32_t noMultitexture, threeStageDetail, noCurrentFirstArg, maxTextureSize;
    const GForcedPerm* forcedPerms;
    int32_t noTextureMatrix, staticVB, multilight, multipass, textures16, dxt;
    int32_t nvidiaGf4, nvidiaNv30, atiR200, forceBlend;
    uint32_t textureMemory;
    int32_t stencilBits;
    // state cache
    GhwStateBlock desired, applied;
    int32_t forceAll;
    uint32_t zCompare;
    uint32_t frameCounter;
    int32_t cullClockwise;
    intptr_t overrideValue[7];  // slots 1..6
    int32_t overrideSet[7];

    int32_t Init();
    int32_t CreateDevice(PlatWindow* window, uint32_t adapter, int32_t width, int32_t height, int32_t zFlag,
                         int32_t windowed, int32_t depthMode, int32_t antialias);
    int32_t Reset();
    void DestroyDevice();
    void ReleaseForReset();
    const char* GetAdapterName(uint32_t adapter);
    int32_t GetAdapterGuid(uint32_t adapter, uint32_t out[4]);
    void Log(const char* text);
    void LogSystemInfo(void* file);
    void ApplyVendorWorkarounds();
    int32_t ValidateDisplayMode(uint32_t adapter, int32_t width, int32_t height, int32_t depthMode);
    int32_t GetCaps(GhwCaps* caps, uint32_t adapter);
    int32_t GetCurrentCaps(GhwCaps* caps);
    bool SupportsDxt() const { return dxt != 0; }
    int32_t FlushStates();
    uint32_t CheckAAModes(uint32_t adapter, uint32_t backBufferFormat, bool windowed);
};

// The one device object of the program.
GhwDevice& ghw_Device();
// The capability record of the device in use (filled at device creation).
const GhwCaps& ghw_CurrentCaps();

// ---- services of the object Parts that the device code calls
// Textures, materials, pictures, targets and the 2D buffers live in their own modules; they hand
// the device these calls once at start-up. Any of them may be none.
struct GhwObjectHooks {
    void (*freeAllImages)();
    void (*freeAllMaterials)();
    void (*freeAllTextures)();
    void (*logImages)();  // one "GImage:" line per live picture
    int32_t (*create2DBuffers)();
    void (*release2DBuffers)();
    void (*discard2DBuffers)();  // the next lock of each 2D buffer discards
    void (*releaseTargets)();    // render targets and cube maps before a reset
    void (*restoreTargets)();    // and after it
    void (*setTextureLimits)(int32_t maxWidth, int32_t maxHeight);
    void (*setMaterialStages)(int32_t stages);
    void (*clearSystemTextures)();
    void (*resetPerFrameTotals)();            // the two per-frame texture totals
    uint32_t (*textureBytes)(int32_t which);  // 1 total, 2 used this frame
    GMaterial* (*materialCreate)(GTexture* texture, uint32_t blend);
    void (*setClearDepth)(float depth);
    void (*fillInterface)(struct Ghw* table);  // fills the slots of the object Parts
};
void ghw_SetObjectHooks(const GhwObjectHooks& hooks);
const GhwObjectHooks& ghw_ObjectHooks();

// ---- the interface table (49 slots, version 3)
enum { GHW_INTERFACE_VERSION = 3, GHW_INTERFACE_SLOTS = 49 };
struct Ghw {
    void* slot[GHW_INTERFACE_SLOTS];
};
// Fills the table for callers of interface version 3. Another version is logged and refused
// (-1), leaving the table as it was.
int32_t ghw_GetInterface(Ghw* table, int32_t version);

// ---- start-up, device and frame
int32_t ghw_Init();
int32_t ghw_Shutdown();
GfxDevice* ghw_GetDevice();
uint32_t ghw_GetAdapterCount();
const char* ghw_GetAdapterName(uint32_t adapter);
int32_t ghw_GetAdapterGuid(uint32_t adapter, uint32_t out[4]);
int32_t ghw_GetAdapterCaps(uint32_t adapter, GhwCaps* caps);
int32_t ghw_ValidateDisplayMode(uint32_t adapter, int32_t width, int32_t height, int32_t depthMode);
int32_t ghw_CreateDevice(void* instance, PlatWindow* window, uint32_t adapter, int32_t width, int32_t height,
                         int32_t zFlag, int32_t windowed, int32_t depthMode, int32_t antialias);
int32_t ghw_DestroyDevice();
int32_t ghw_ResizeDevice(PlatWindow* window, int32_t width, int32_t height);
int32_t ghw_GetCaps(GhwCaps* caps);
// The device doubles a modulated texture (pictures drawn through such a material take half colours).
bool ghw_CanModulate2x();
void ghw_GetViewport(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
uint32_t ghw_GetMemStat(int32_t counter);
GMaterial* ghw_GetSysMaterial(int32_t type);
int32_t ghw_DestroyAllObjects();
int32_t ghw_CheckDevice();
int32_t ghw_BeginScene();
int32_t ghw_EndScene();
int32_t ghw_Present();
int32_t ghw_SetPresentWindow(PlatWindow* window);
void ghw_SetDeviceCallbacks(void (*release)(), void (*restore)());
void ghw_SetGamma(float gamma);
// The gamma ramp last computed (256 entries per channel), used by the snapshot.
const GfxGammaRamp& ghw_GammaRamp();
// Copies the back buffer as 0x00RRGGBB words through the gamma ramp; mode 1 converts, any other
// mode copies nothing. The area is clipped to the surface.
int32_t ghw_GetSnapshot(const int32_t* rect, uint32_t* pixels, int32_t count, int32_t mode);
void ghw_ReportLeaks();
const char* ghw_KindName(int32_t kind);
uint32_t ghw_FrameCounter();
bool ghw_SceneOpen();
bool ghw_DeviceExists();

// ---- log, names, processor clock
void ghw_Log(const char* text);
// The device log's file, "ghw.txt" unless set; null keeps log lines from any file (readers
// driven many times a second, such as fuzz targets, log nothing). The text is kept, not copied.
void ghw_SetLogFile(const char* path);
const char* ghw_FormatName(uint32_t format);
const char* ghw_DepthFormatName(int32_t depthMode);
// The processor clock in Hz, measured once per run. `ghw_SetCpuClock` fixes the answer (tests;
// 0 measures again).
uint32_t ghw_MeasureCpuClock();
void ghw_SetCpuClock(uint32_t hz);
// How message boxes of the layer are shown (caption, text); the default writes them to stderr.
void ghw_SetMessageBox(void (*show)(const char* caption, const char* text));
// Shows a box of the layer; a full-screen device is reset first so that the box can be seen.
void ghw_ShowMessage(const char* caption, const char* text);

// ---- render-state cache, fog, small states
void ghw_SetFogColor(uint32_t color);
void ghw_SetFogMode(int32_t type);
void ghw_SetFogRange(float start, float end, int32_t linear);
const GhwFogSet& ghw_FogSet(int32_t which);  // 0 set A, 1 set B
void ghw_SetAlphaRef(int32_t reference);
uint32_t ghw_SetTextureFactor(uint32_t color);
uint32_t ghw_TextureFactor();
void ghw_SetCullClockwise(int32_t flag);
// Slots 1..6; the value -1 clears the slot. Slots 2..5 hold texture handles.
int32_t ghw_SetOverride(int32_t index, intptr_t value);
// Whether an override slot is set, and its value.
bool ghw_GetOverride(int32_t index, intptr_t* value);
// Clears every texture override that names this texture; called when a texture is freed.
void ghw_ForgetTexture(const GTexture* texture);
int32_t ghw_SetTexGen(int32_t stage, int32_t mode, const GfxMatrix* matrix);
// Device creation defaults of the cache (fog type -1, stage modes 0).
void ghw_ResetStateCache();

// ---- permutations
// Applies a record to the device: blend, then the stages.
void ghw_ApplyPermutation(const GPermRecord& rec);
void ghw_ApplyBlend(const GPermRecord& rec);
void ghw_ResetPermutationState();
void ghw_BuildPermutation1(uint32_t blend, GPermRecord* out);
void ghw_BuildPermutation2(uint32_t blend, int32_t key, GPermRecord* out);
// Cache lookups: the entry for a blend word (single texture), for a blend word and key (two
// textures) or for a custom record; none when the cache is full.
GPermutation* ghw_FindPermutation1(uint32_t blend);
GPermutation* ghw_FindPermutation2(uint32_t blend, int32_t key);
GPermutation* ghw_FindPermutationCustom(const GPermRecord& rec);
void ghw_ClearPermutations();
int32_t ghw_PermutationCount();
// Builders of one part of a record for a code and variant; true when the variant is the last.
bool ghw_BuildBlendVariant(int32_t code, int32_t variant, GPermRecord* rec);
bool ghw_BuildAlphaVariant(int32_t code, int32_t variant, int32_t stage, GPermRecord* rec);
bool ghw_BuildColorVariant(int32_t code, int32_t variant, int32_t stage, GPermRecord* rec);
