// The graphics device layer: start-up, device creation, loss and reset, frames, the object
// registry, gamma, the back-buffer snapshot and the interface table.
#include "gfx/ghw_local.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gfx/frame_report.h"
#include "platform/window.h"

namespace {

// The single device record that the functions below share. Its driver pointer lives from ghw_Init
// to ghw_Shutdown and its device pointer from ghw_CreateDevice to ghw_DestroyDevice, so either can
// be null when a function runs.
GhwDevice g_dev{};
GhwCaps g_caps{};
// Callbacks installed through ghw_SetObjectHooks. Each may be null and is tested before it is
// called, so this layer also runs with none installed.
GhwObjectHooks g_objectHooks{};
PlatWindow* g_presentWindow = nullptr;
bool g_deviceExists = false;
bool g_sceneOpen = false;
float g_gamma = 1.0f;
GfxGammaRamp g_ramp{};
void (*g_releaseCallback)() = nullptr;
void (*g_restoreCallback)() = nullptr;
GMaterial* g_sysMaterials[7] = {};

// The next serial number. It only grows, so unlike the live counts it does not fall when an object
// dies.
int32_t g_serial = 0;
int32_t g_liveTotal = 0;
int32_t g_liveByKind[GHW_KIND_COUNT] = {};
uint32_t g_mem[10] = {};

void DefaultMessageBox(const char* caption, const char* text) { std::fprintf(stderr, "%s: %s\n", caption, text); }
void (*g_messageBox)(const char*, const char*) = DefaultMessageBox;

// The floor for ghw_SetGamma. Its test is a negated >=, so a NaN, which fails every comparison,
// also ends up here.
constexpr float kMinGamma = 0.05f;

// The identity ramp until a gamma is set, so a snapshot before then copies values unchanged.
struct RampInit {
    // Multiplying by 257 repeats the byte in both halves of the 16-bit entry: 128 becomes 32896
    // (0x8080), and RampByte's shift by 8 gives 128 back. The constructor of the static object
    // below fills the ramp during start-up.
    RampInit() {
        for (int i = 0; i < 256; ++i) g_ramp.red[i] = g_ramp.green[i] = g_ramp.blue[i] = uint16_t(i * 257);
    }
} g_rampInit;

// The permutations are cleared together with the materials, even when no hook is installed.
void FreeAllMaterials() {
    if (g_objectHooks.freeAllMaterials) g_objectHooks.freeAllMaterials();
    ghw_ClearPermutations();
}

// Materials go before textures, here as in ghw_CreateDevice. Keep that order when adding another
// kind of object.
void FreeAllObjects() {
    if (g_objectHooks.freeAllImages) g_objectHooks.freeAllImages();
    FreeAllMaterials();
    if (g_objectHooks.freeAllTextures) g_objectHooks.freeAllTextures();
}

void CreateSystemMaterials() {
    // Entry 0 only pads the table so that the type can be the index; ghw_GetSysMaterial accepts
    // the same range, 1 to 6. Without a creation hook the entries become null.
    static const uint32_t kBlend[7] = {0, 0x80200, 0x221, 0x226, 0x228, 0x200021, 0x222};
    for (int t = 1; t <= 6; ++t)
        g_sysMaterials[t] = g_objectHooks.materialCreate ? g_objectHooks.materialCreate(nullptr, kBlend[t]) : nullptr;
}

// Render and stage states of device creation (and, with the z buffer on and without anisotropy,
// of the reset paths).
void SetDeviceRenderStates(bool afterReset) {
    // Needs an existing device. The states go straight to it, past the state caches, which is why
    // ghw_CreateDevice resets those caches afterwards. A device reset puts render states back to
    // their defaults, so the reset path has to send them again.
    GfxDevice* d = g_dev.device;
    d->SetRenderState(GFXRS_DITHERENABLE, 1);
    d->SetRenderState(GFXRS_SPECULARENABLE, 0);
    d->SetRenderState(GFXRS_AMBIENT, 0x88888888u);
    d->SetRenderState(GFXRS_COLORVERTEX, 1);
    d->SetRenderState(GFXRS_CLIPPING, 1);
    d->SetRenderState(GFXRS_LIGHTING, 0);
    d->SetRenderState(GFXRS_ZFUNC, GFXCMP_LESSEQUAL);
    d->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
    d->SetRenderState(GFXRS_ALPHAFUNC, GFXCMP_GREATER);
    d->SetRenderState(GFXRS_SOFTWAREVERTEXPROCESSING, 0);
    if (afterReset) d->SetRenderState(GFXRS_ZENABLE, GFXZB_TRUE);
    // Both texture stages get the same filters, and each reads the texture coordinate set with its
    // own number.
    for (uint32_t s = 0; s < 2; ++s) {
        d->SetTextureStageState(s, GFXTSS_MINFILTER, GFXTEXF_LINEAR);
        d->SetTextureStageState(s, GFXTSS_MAGFILTER, GFXTEXF_LINEAR);
        d->SetTextureStageState(s, GFXTSS_MAXMIPLEVEL, 0);
        d->SetTextureStageState(s, GFXTSS_TEXCOORDINDEX, s);
        d->SetTextureStageState(s, GFXTSS_MIPFILTER, GFXTEXF_POINT);
        if (!afterReset) d->SetTextureStageState(s, GFXTSS_MAXANISOTROPY, 2);
        d->SetTextureStageState(s, GFXTSS_MIPMAPLODBIAS, 0);
    }
}

// Releases the 2D buffers, resets the device and brings everything back; -1 when the reset fails.
int32_t ResetAndRestore() {
    // The buffers must be gone before the device is reset. If the reset fails they stay released,
    // and a later successful pass through here creates them again, so the release hook has to
    // stand being called twice in a row.
    if (g_objectHooks.release2DBuffers) g_objectHooks.release2DBuffers();
    if (g_dev.Reset() != 0) return -1;
    if (g_objectHooks.create2DBuffers) g_objectHooks.create2DBuffers();
    SetDeviceRenderStates(true);
    return 0;
}

// Ramp entries have 16 bits and the result has 8, so the high byte is taken. The mask keeps the
// index inside the 256 entries.
uint8_t RampByte(const uint16_t* ramp, uint32_t value) { return uint8_t(ramp[value & 0xFF] >> 8); }

// One back-buffer pixel as red, green and blue bytes; false for a format that is not converted.
bool PixelRgb(uint32_t format, const uint8_t* p, uint32_t* r, uint32_t* g, uint32_t* b) {
    uint16_t v;
    switch (format) {
    // The bytes lie in memory as blue, green, red; the fourth is not read.
    case GFXFMT_A8R8G8B8:
    case GFXFMT_X8R8G8B8: *b = p[0], *g = p[1], *r = p[2]; return true;
    case GFXFMT_R5G6B5:
        // memcpy reads the 16 bits without requiring an aligned pointer. Each channel is then
        // widened by adding its own top bits below, so full intensity reaches 255: a 5-bit 31
        // gives 248 + 7 = 255 and 16 gives 128 + 4 = 132, while a 6-bit 63 gives 252 + 3 = 255.
        std::memcpy(&v, p, 2);
        *r = (v >> 11) & 31, *g = (v >> 5) & 63, *b = v & 31;
        *r = *r * 8 + *r / 4, *g = *g * 4 + *g / 16, *b = *b * 8 + *b / 4;
        return true;
    case GFXFMT_X1R5G5B5:
    case GFXFMT_A1R5G5B5:
        std::memcpy(&v, p, 2);
        *r = (v >> 10) & 31, *g = (v >> 5) & 31, *b = v & 31;
        *r = *r * 8 + *r / 4, *g = *g * 8 + *g / 4, *b = *b * 8 + *b / 4;
        return true;
    default: return false;
    }
}

}  // namespace

GhwState ghw_State;

// Clears only the shared state block. The device record, the object counts and the gamma are
// separate and keep their values.
void ghw_Reset() { ghw_State = GhwState{}; }

// Only the pointer is stored, and a slot out of range is ignored.
void ghw_SetSysTexture(int32_t slot, GTexture* texture) {
    if (slot >= 0 && slot < GHW_SYS_TEXTURES) ghw_State.sysTextures[slot] = texture;
}

void ghw_SetTexMatrix(int32_t index, const GfxMatrix& matrix) {
    if (index >= 0 && index < GHW_TEX_MATRICES) ghw_State.texMatrices[index] = matrix;
}

// ---- registry

GResource::GResource(int32_t k) : kind(k), serial(k < 0 ? -1 : g_serial++) {
    if (k < 0) return;  // a view of another object's device texture: not an object of its own
    // A kind at or above GHW_KIND_COUNT is counted in the total only; the destructor uses the same
    // tests, so both counts stay balanced as long as `kind` does not change during the object's
    // life.
    ++g_liveTotal;
    if (k < GHW_KIND_COUNT) ++g_liveByKind[k];
}

GResource::~GResource() {
    if (kind < 0) return;
    --g_liveTotal;
    if (kind < GHW_KIND_COUNT) --g_liveByKind[kind];
}

int32_t ghw_LiveCount(int32_t kind) { return kind >= 0 && kind < GHW_KIND_COUNT ? g_liveByKind[kind] : 0; }
int32_t ghw_LiveTotal() { return g_liveTotal; }

// A negative size takes bytes off again: the conversion to unsigned wraps, and adding the wrapped
// value subtracts. Adding 100 and then -40 leaves 60. Entry 0 is not used, and other categories
// are ignored.
void ghw_MemAdd(int32_t category, int32_t bytes) {
    if (category >= 1 && category <= 9) g_mem[category] += uint32_t(bytes);
}
uint32_t ghw_MemCounter(int32_t category) { return category >= 1 && category <= 9 ? g_mem[category] : 0; }

// Kinds count from 1, so the table is read at kind - 1; kind 0 prints as unknown.
const char* ghw_KindName(int32_t kind) {
    static const char* const kNames[] = {"GTexture", "GMaterial", "GImage", "GEnvCube", "GTarget", "GFont", "GMesh"};
    return kind >= 1 && kind <= 7 ? kNames[kind - 1] : "<Unknown>";
}

// Reads the counts kept by GResource, so views made with a negative kind do not appear. It only
// logs and frees nothing.
void ghw_ReportLeaks() {
    bool any = false;
    for (int32_t k = 0; k < GHW_KIND_COUNT; ++k) {
        if (g_liveByKind[k] == 0) continue;
        ghw_Logf("%ld %s objects remaining\n", long(g_liveByKind[k]), ghw_KindName(k));
        any = true;
    }
    if (!any) ghw_Log("All objects have been deallocated\n");
}

// ---- simple accessors

GhwDevice& ghw_Device() { return g_dev; }
const GhwCaps& ghw_CurrentCaps() { return g_caps; }
void ghw_StoreCurrentCaps(const GhwCaps& caps) { g_caps = caps; }
const GhwObjectHooks& ghw_ObjectHooks() { return g_objectHooks; }
void ghw_SetObjectHooks(const GhwObjectHooks& hooks) { g_objectHooks = hooks; }
void ghw_SetMessageBox(void (*show)(const char*, const char*)) { g_messageBox = show ? show : DefaultMessageBox; }
void ghw_ShowMessage(const char* caption, const char* text) {
    // Only a fullscreen device is reset first. The result is ignored, so the message is shown even
    // when the reset fails, and the release and restore callbacks run as in any other reset.
    if (g_dev.device && !g_dev.present.windowed) ResetAndRestore();
    g_messageBox(caption, text);
}
GfxDevice* ghw_GetDevice() { return g_dev.device; }
uint32_t ghw_GetAdapterCount() { return g_dev.adapterCount; }
const char* ghw_GetAdapterName(uint32_t adapter) { return g_dev.GetAdapterName(adapter); }
int32_t ghw_GetAdapterGuid(uint32_t adapter, uint32_t out[4]) { return g_dev.GetAdapterGuid(adapter, out); }
uint32_t ghw_FrameCounter() { return g_dev.frameCounter; }
bool ghw_SceneOpen() { return g_sceneOpen; }
bool ghw_DeviceExists() { return g_deviceExists; }
int32_t ghw_MaxTextures() { return g_caps.maxTextures; }
const GfxGammaRamp& ghw_GammaRamp() { return g_ramp; }

// `release` runs before the device is reset and `restore` only after a reset that succeeded. After
// a failed one, `release` can therefore run again without a `restore` in between.
void ghw_SetDeviceCallbacks(void (*release)(), void (*restore)()) {
    g_releaseCallback = release;
    g_restoreCallback = restore;
}

GMaterial* ghw_GetSysMaterial(int32_t type) { return type >= 1 && type <= 6 ? g_sysMaterials[type] : nullptr; }

// ---- start-up

int32_t ghw_Init() { return g_dev.Init(); }

// Creates the driver object that device creation and the adapter queries depend on, then logs each
// adapter. A second call without ghw_Shutdown is refused and leaves the first driver in place.
int32_t GhwDevice::Init() {
    if (m_pD3D) {
        Log("Error: ZEdu has already been initted\n");
        return GHW_ERR_ALREADYINIT;
    }
    ghw_ForgetValidatedAdapter();
    osKind = 0;  // not one of the Windows versions the log names
    Log("DXVersion: DirectX 8.1 detected\n");
    m_pD3D = gfx_CreateDriver(gfx_DefaultBackend());
    if (!m_pD3D) {
        Log("Error: Could not create Direct3D8 object\n");
        return GHW_ERR_NOD3D;
    }
    adapterCount = m_pD3D->GetAdapterCount();
    for (uint32_t a = 0; a < adapterCount; ++a) {
        GfxAdapterIdentifier id{};
        // An adapter that cannot be identified is missing from the log but still counts, so the
        // other adapters keep their indices.
        if (m_pD3D->GetAdapterIdentifier(a, GFXENUM_NO_WHQL_LEVEL, &id) != GFX_OK) continue;
        const GfxGuid& g = id.deviceIdentifier;
        ghw_Logf("Device %ld:  %s\n", long(a), id.description);
        ghw_Logf("           %s\n", id.driver);
        // The version packs four 16-bit parts, highest first: 0x0006000E000A1A2B prints as
        // 6.14.10.6699.
        ghw_Logf("           %ld.%ld.%ld.%ld\n", long(id.driverVersion >> 48), long((id.driverVersion >> 32) & 0xFFFF),
                 long((id.driverVersion >> 16) & 0xFFFF), long(id.driverVersion & 0xFFFF));
        ghw_Logf("           %04X %04X %04X\n", id.vendorId, id.deviceId, id.subSysId);
        ghw_Logf("           %08X-%04X-%04X-%02X-%02X-%02X-%02X-%02X-%02X-%02X-%02X\n", g.data1, g.data2, g.data3,
                 g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    }
    Log("<BREAK>");
    return 0;
}

// Deletes only the driver; the device has its own path through ghw_DestroyDevice. Clearing the
// pointer lets ghw_Init run again.
int32_t ghw_Shutdown() {
    if (!g_dev.m_pD3D) return GHW_ERR_NOTINIT;
    delete g_dev.m_pD3D;
    g_dev.m_pD3D = nullptr;
    return 0;
}

const char* GhwDevice::GetAdapterName(uint32_t a) {
    // One buffer serves all calls, so the returned name holds only until the next successful call;
    // a caller that needs it longer must copy it.
    static char name[512];
    GfxAdapterIdentifier id{};
    if (!m_pD3D || a >= adapterCount || m_pD3D->GetAdapterIdentifier(a, GFXENUM_NO_WHQL_LEVEL, &id) != GFX_OK)
        return nullptr;
    std::snprintf(name, sizeof name, "%s", id.description);
    return name;
}

int32_t GhwDevice::GetAdapterGuid(uint32_t a, uint32_t out[4]) {
    if (!m_pD3D) return GHW_ERR_NOTINIT;
    GfxAdapterIdentifier id{};
    if (!out || a >= adapterCount || m_pD3D->GetAdapterIdentifier(a, GFXENUM_NO_WHQL_LEVEL, &id) != GFX_OK)
        return GHW_ERR_BADADAPTER;
    const GfxGuid& g = id.deviceIdentifier;
    out[0] = g.data1;
    // Two 16-bit fields share one word, data2 in the low half: 0x1234 and 0xABCD give 0xABCD1234.
    // The eight bytes of data4 fill the last two words unchanged.
    out[1] = g.data2 | (uint32_t(g.data3) << 16);
    std::memcpy(&out[2], g.data4, 8);
    return 0;
}

// ---- device creation

uint32_t GhwDevice::CheckAAModes(uint32_t a, uint32_t backBufferFormat, bool windowed) {
    if (!m_pD3D) {
        Log("m_pD3D not yet created in CheckAAModes\n");
        return 0;
    }
    // Bit n stands for sample type n, and bit 1 is added when at least one type works. With types
    // 2 and 4 available the mask is 4 + 16 + 2 = 22; with none it is 0. "Not available" is an
    // ordinary answer, so only other errors are logged.
    uint32_t mask = 0;
    for (uint32_t type = 2; type <= 16; ++type) {
        GfxResult r = m_pD3D->CheckDeviceMultiSampleType(a, backBufferFormat, windowed, type);
        if (r == GFX_OK) mask |= 1u << type;
        else if (r != GFX_ERR_NOTAVAILABLE) Log("Error checking AA modes.\n");
    }
    return mask ? mask | 2u : 0;
}

int32_t GhwDevice::CreateDevice(PlatWindow* window, uint32_t a, int32_t width, int32_t height, int32_t zFlag,
                                int32_t windowed, int32_t depthMode, int32_t antialias) {
    // An existing device has to be destroyed first. All the checks down to the present parameters
    // leave the record untouched, so a refused call changes nothing in it.
    if (device) return GHW_ERR_ALREADYINIT;
    if (!m_pD3D) return GHW_ERR_NOD3D;
    if (a >= adapterCount) return GHW_ERR_BADADAPTER;
    // A window shares the desktop's colour depth, so the caller's choice is replaced.
    if (windowed) depthMode = plat_DesktopBitsPerPixel();
    ghw_Logf("CreateDevice:  device:%ld   %ldx%ld  %s  %s  %s  aa%ld\n", long(a), long(width), long(height),
             zFlag ? "Z" : "NoZ", windowed ? "Windowed" : "Fullscreen", ghw_DepthFormatName(depthMode),
             long(antialias));
    // One sample per pixel is the same as no antialiasing.
    if (antialias == 1) antialias = 0;
    GfxDeviceCaps dc{};
    if (m_pD3D->GetDeviceCaps(a, &dc) != GFX_OK) return GHW_ERR_FAILED;
    // Fullscreen widths above 1024 are refused on adapters without hardware transform and
    // lighting.
    if (!windowed && width >= 1025 && !(dc.devCaps & GFXDEVCAPS_HWTRANSFORMANDLIGHT)) return GHW_ERR_FAILED;

    // Search the combination tables, from the asked depth mode down to 16-bit colour.
    const GhwCombination* found = nullptr;
    // Each pass tries one table. A mode without a table ends the search with an error; otherwise a
    // mode with no working row falls back to 2 and then to 1. For example 32 goes 32, 2, 1 and
    // then fails, while 16 and 1 fail at once.
    for (int32_t mode = depthMode; !found;) {
        int32_t count = 0;
        const GhwCombination* rows = ghw_Combinations(mode, &count);
        if (!rows) return GHW_ERR_BADADAPTER;
        // Rows are tried in table order and the first working one wins, so the order of a table is
        // its order of preference.
        for (int32_t i = 0; i < count && !found; ++i) {
            if (windowed && !rows[i].windowOk) continue;
            if (ghw_CombinationWorks(a, rows[i], windowed != 0)) found = &rows[i];
        }
        if (found) break;
        if (mode == 1 || mode == 16) {
            Log("Unable to find any valid display combinations\n");
            return GHW_ERR_FAILED;
        }
        mode = mode == 2 ? 1 : 2;
    }
    Log("Found valid display combination\n");
    present = GfxPresentParams{};
    present.backBufferWidth = uint32_t(width);
    present.backBufferHeight = uint32_t(height);
    present.backBufferFormat = found->backBuffer;
    present.backBufferCount = 1;
    present.deviceWindow = window;
    present.windowed = windowed ? 1 : 0;
    present.enableAutoDepthStencil = 1;
    present.autoDepthStencilFormat = found->depth;
    uint32_t mask = CheckAAModes(a, found->backBuffer, windowed != 0);
    // An unsupported sample count becomes none instead of failing the call. The range test comes
    // first because shifting a 32-bit value by 32 or more is undefined.
    present.multiSampleType = antialias > 0 && antialias < 32 && (mask & (1u << antialias)) ? uint32_t(antialias) : 0;
    if (windowed) {
        // Direct3D 8 accepts multisampling only with the discard swap effect, so the copy effect
        // is kept for windows without it.
        present.swapEffect = present.multiSampleType ? GFXSWAPEFFECT_DISCARD : GFXSWAPEFFECT_COPY;
    } else {
        present.swapEffect = GFXSWAPEFFECT_DISCARD;
        present.presentationInterval = GFXPRESENT_INTERVAL_IMMEDIATE;
    }
    GfxResult r = m_pD3D->CreateDevice(a, window, GFXCREATE_MIXED_VERTEXPROCESSING, &present, &device);
    // The second try moves vertex processing to software, for adapters that refuse the mixed mode.
    if (r != GFX_OK) r = m_pD3D->CreateDevice(a, window, GFXCREATE_SOFTWARE_VERTEXPROCESSING, &present, &device);
    if (r != GFX_OK) {
        ghw_Logf("Failed to initialize...  (%8X)\n", uint32_t(r));
        // A leftover pointer would make the next attempt fail as already initialised.
        device = nullptr;
        return GHW_ERR_FAILED;
    }
    if (!device) {
        ghw_Logf("Initialize returned NULL device...  (%8X)\n", uint32_t(r));
        return GHW_ERR_FAILED;
    }
    // From here on the device exists; the record takes over the formats of the row that was found.
    adapter = a;
    stencilBits = found->stencilBits;
    displayFormat = found->display;
    depthFormat = found->depth;
    forceAll = 1;
    zCompare = GFXCMP_LESSEQUAL;
    ApplyVendorWorkarounds();
    GhwCaps caps{};
    GetCaps(&caps, a);
    ghw_StoreCurrentCaps(caps);
    Log(whql ? "Driver:   WHQL certified\n" : "Driver:   non-WHQL certified\n");
    if (caps.dx8Driver) Log("Driver:   DX8 level\n");
    else if (caps.drawPrim2Ex) Log("Driver:   DX7 level\n");
    else if (caps.drawPrim2) Log("Driver:   DX6 level\n");
    ghw_Logf("Supports: T&L:%s  HWVS:%s  HWPS:%s  PALSKIN:%s\n", caps.hwTnL ? "YES" : "NO",
             caps.hwVertexShaders ? "YES" : "NO", caps.hwPixelShaders ? "YES" : "NO",
             caps.paletteSkinning ? "YES" : "NO");
    Log("<BREAK>");
    return 0;
}

int32_t ghw_CreateDevice(void*, PlatWindow* window, uint32_t adapter, int32_t width, int32_t height, int32_t zFlag,
                         int32_t windowed, int32_t depthMode, int32_t antialias) {
    // Checked before anything is created. The device comes first, then the objects from before are
    // dropped, the limits of the new device are passed on, and only then are the system materials
    // made.
    if (!window) return GHW_ERR_BADWINDOW;
    int32_t r = g_dev.CreateDevice(window, adapter, width, height, zFlag, windowed, depthMode, antialias);
    if (r != 0) return r;
    // The window only changes once the device exists.
    plat_WindowSetFullscreen(window, !windowed);
    plat_WindowSetClientSize(window, width, height);
    if (!windowed) plat_WindowSetPosition(window, 0, 0);

    if (g_objectHooks.create2DBuffers) g_objectHooks.create2DBuffers();
    // This also frees the materials behind the old system material table, which
    // CreateSystemMaterials fills again below.
    FreeAllMaterials();
    if (g_objectHooks.freeAllTextures) g_objectHooks.freeAllTextures();
    GhwCaps caps{};
    g_dev.GetCurrentCaps(&caps);
    ghw_StoreCurrentCaps(caps);
    // The limits must be known before new textures and materials are made, so both hooks run
    // before CreateSystemMaterials.
    if (g_objectHooks.setTextureLimits) g_objectHooks.setTextureLimits(caps.maxTexWidth, caps.maxTexHeight);
    if (g_objectHooks.setMaterialStages) g_objectHooks.setMaterialStages(caps.maxTextures);
    CreateSystemMaterials();
    SetDeviceRenderStates(false);
    ghw_ResetStateCache();
    // The blend and stage caches describe the last device; a new one starts from the default.
    ghw_ResetPermutationState();
    // Matches the cull mode that SetDeviceRenderStates has just sent.
    g_dev.desired.cullMode = GFXCULL_NONE;
    g_deviceExists = true;
    return 0;
}

int32_t GhwDevice::Reset() {
    if (!device) return -1;
    Log("Resetting device....\n");
    // Direct3D refuses a reset while resources in video memory are still held, so targets and
    // whatever the release callback owns go first.
    ReleaseForReset();
    if (device->Reset(present) != GFX_OK) return -1;
    device->SetRenderState(GFXRS_SOFTWAREVERTEXPROCESSING, 0);
    // Targets come back before the restore callback runs, so the callback can already use them.
    if (g_objectHooks.restoreTargets) g_objectHooks.restoreTargets();
    ghw_ResetPermutationState();
    if (g_restoreCallback) g_restoreCallback();
    return 0;
}

void GhwDevice::ReleaseForReset() {
    if (g_releaseCallback) g_releaseCallback();
    if (g_objectHooks.releaseTargets) g_objectHooks.releaseTargets();
}

void GhwDevice::DestroyDevice() {
    Log("Destroying device....\n");
    // Clearing the pointer is what allows CreateDevice to run again.
    delete device;
    device = nullptr;
}

int32_t ghw_DestroyDevice() {
    FreeAllObjects();
    if (g_objectHooks.release2DBuffers) g_objectHooks.release2DBuffers();
    // Targets and cubes outlive the device only as records; their device objects go with it.
    if (g_objectHooks.releaseTargets) g_objectHooks.releaseTargets();
    // The materials were freed above; ghw_GetSysMaterial must not hand out the old pointers.
    for (GMaterial*& m : g_sysMaterials) m = nullptr;
    // Reported after the freeing, so the log shows only what outlived it. ghw_DestroyAllObjects
    // reports before freeing and so lists what was alive.
    ghw_ReportLeaks();
    if (g_dev.device) g_dev.DestroyDevice();
    g_deviceExists = false;
    g_sceneOpen = false;
    return 0;
}

int32_t ghw_DestroyAllObjects() {
    ghw_Log("Call to: Ghw.DestroyAllObjects\n");
    ghw_ReportLeaks();
    if (g_objectHooks.logImages) g_objectHooks.logImages();
    FreeAllObjects();
    // The system materials were freed with the rest and are made anew, so a pointer fetched
    // earlier from ghw_GetSysMaterial must be fetched again.
    CreateSystemMaterials();
    return 0;
}

int32_t ghw_ResizeDevice(PlatWindow* window, int32_t width, int32_t height) {
    if (!g_dev.device) return GHW_ERR_NOTINIT;
    // Only size and window change; the formats and sample type chosen at creation stay. The new
    // values remain stored if the reset fails, so a later reset from ghw_CheckDevice uses them.
    g_dev.present.backBufferWidth = uint32_t(width);
    g_dev.present.backBufferHeight = uint32_t(height);
    g_dev.present.deviceWindow = window;
    return ResetAndRestore();
}

int32_t ghw_CheckDevice() {
    GfxDevice* d = g_dev.device;
    if (!d) return GHW_ERR_NOTINIT;
    GfxResult r = d->TestCooperativeLevel();
    if (r == GFX_OK) return 0;
    // A lost device cannot be reset yet; the caller has to ask again until the state changes.
    if (r == GFX_ERR_DEVICELOST) return GHW_ERR_DEVICELOST;
    // The gamma ramp is sent again after the reset. Even a successful reset returns -1 here, and
    // the next call reports the device as ready.
    if (r == GFX_ERR_DEVICENOTRESET && ResetAndRestore() == 0) ghw_SetGamma(g_gamma);
    return -1;
}

int32_t ghw_GetCaps(GhwCaps* caps) { return g_dev.GetCurrentCaps(caps); }

void ghw_GetViewport(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    GfxViewport v{};
    // Without a device, or when the query fails, all four edges are 0. Otherwise right and bottom
    // lie one past the last pixel: x 10 with width 100 gives right 110.
    bool ok = g_dev.device && g_dev.device->GetViewport(&v) == GFX_OK;
    *left = ok ? int32_t(v.x) : 0;
    *top = ok ? int32_t(v.y) : 0;
    *right = ok ? int32_t(v.x + v.width) : 0;
    *bottom = ok ? int32_t(v.y + v.height) : 0;
}

// Counter numbers differ from the categories of ghw_MemAdd: counter 4 reads category 5, and
// counter 7 reads category 4. Numbers without a case return 0.
uint32_t ghw_GetMemStat(int32_t counter) {
    switch (counter) {
    case 1:
    case 2: return g_objectHooks.textureBytes ? g_objectHooks.textureBytes(counter) : 0;
    case 4: return ghw_MemCounter(5);
    case 5: return ghw_MemCounter(8);
    case 6: return ghw_MemCounter(9);
    case 7: return ghw_MemCounter(4);
    default: return 0;
    }
}

// ---- scene and frame

int32_t ghw_BeginScene() {
    // Scenes do not nest. The flag is set only after the device has accepted the scene, so a
    // failed start can be tried again.
    if (g_sceneOpen) return GHW_ERR_SCENEOPEN;
    if (!g_dev.device || g_dev.device->BeginScene() != GFX_OK) return -1;
    g_sceneOpen = true;
    g_dev.forceAll = 1;
    if (g_objectHooks.discard2DBuffers) g_objectHooks.discard2DBuffers();
    return 0;
}

int32_t ghw_EndScene() {
    GfxDevice* d = g_dev.device;
    if (!d) return -1;
    // Textures, vertex stream, indices and pixel shader are unbound so that the device holds none
    // of them between scenes.
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    d->SetStreamSource(0, nullptr, 0);
    d->SetIndices(nullptr, 0);
    d->SetPixelShader(0);
    GfxResult r = d->EndScene();
    // Cleared even when the device reports an error; otherwise the next ghw_BeginScene would be
    // refused.
    g_sceneOpen = false;
    return r == GFX_OK ? 0 : -1;
}

int32_t ghw_Present() {
    // The frame is counted and its draw notes are closed before the device is looked at, so both
    // also happen without a device.
    ++g_dev.frameCounter;
    framerep_EndFrame();
    if (g_objectHooks.resetPerFrameTotals) g_objectHooks.resetPerFrameTotals();
    g_dev.forceAll = 1;
    if (!g_dev.device) return -1;
    return g_dev.device->Present(g_presentWindow) == GFX_OK ? 0 : -1;
}

int32_t ghw_SetPresentWindow(PlatWindow* window) {
    g_presentWindow = window;
    return 0;
}

// ---- gamma and snapshot

void ghw_SetGamma(float gamma) {
    // A gamma of zero or below has no ramp (every power equal, or infinite at 0).
    if (!(gamma >= kMinGamma)) gamma = kMinGamma;
    g_gamma = gamma;
    ghw_Logf("Setting Gamma to %f\n", double(gamma));
    double p[256], m = 0;
    // The largest power is the divisor, so entry 255 always reaches full scale. Gamma 1 gives
    // entry 128 the value 32896, and gamma 2 gives it 16384 / 65025 * 65535, cut to 16512.
    for (int i = 0; i < 256; ++i) m = std::max(m, p[i] = std::pow(double(i), double(gamma)));
    for (int i = 0; i < 256; ++i) {
        double v = p[i] / m * 65535.0;
        g_ramp.red[i] = g_ramp.green[i] = g_ramp.blue[i] = uint16_t(std::min(v, 65535.0));
    }
    // Without a device only the stored ramp changes, which snapshots still use.
    if (g_dev.device) g_dev.device->SetGammaRamp(GFXSGR_NO_CALIBRATION, g_ramp);
}

int32_t ghw_CopySurfacePixels(GfxSurface* source, GfxRect area, uint32_t* pixels, int32_t count, int32_t mode,
                              const GfxGammaRamp* ramp) {
    GfxDevice* d = g_dev.device;
    if (!d || !source) return -1;
    // The pixels are read from a copy in an image surface, since a render target generally cannot
    // be locked. The three steps are chained, so a failure in one skips the rest and leaves the
    // result at -1.
    GfxSurface* copy = nullptr;
    int32_t result = -1;
    GfxLockedRect lr{};
    if (d->CreateImageSurface(source->width, source->height, source->format, &copy) == GFX_OK &&
        d->CopyRects(source, nullptr, 0, copy, nullptr) == GFX_OK &&
        d->LockRect(copy, &lr, nullptr, GFXLOCK_READONLY) == GFX_OK) {
        // Never past the surface.
        const int32_t left = std::max(area.left, 0), top = std::max(area.top, 0);
        const int32_t right = std::min(area.right, int32_t(copy->width));
        const int32_t bottom = std::min(area.bottom, int32_t(copy->height));
        const uint32_t bpp = gfx_FormatBytes(copy->format);
        // With no ramp to apply, four-byte pixels are copied whole, top byte included; converted
        // pixels have 0 there.
        const bool raw = !ramp && bpp == 4;
        int32_t written = 0;
        uint32_t r, g, b;
        const uint8_t* probe = static_cast<const uint8_t*>(lr.bits);
        // Converting the first pixel tests the format once, so the loop can ignore the result.
        // Another mode or an unknown format writes nothing, yet the call still returns 0.
        if (mode == 1 && PixelRgb(copy->format, probe, &r, &g, &b)) {
            // Pixels are written without gaps, row after row of the clipped area, and stop at
            // `count`. An area from -10 to 20 gives rows of 20 pixels, not 30.
            for (int32_t y = top; y < bottom && written < count; ++y) {
                const uint8_t* row = static_cast<const uint8_t*>(lr.bits) + size_t(y) * lr.pitch;
                for (int32_t x = left; x < right && written < count; ++x) {
                    const uint8_t* p = row + size_t(x) * bpp;
                    if (raw) {
                        std::memcpy(&pixels[written++], p, 4);
                        continue;
                    }
                    PixelRgb(copy->format, p, &r, &g, &b);
                    if (ramp) r = RampByte(ramp->red, r), g = RampByte(ramp->green, g), b = RampByte(ramp->blue, b);
                    pixels[written++] = r << 16 | g << 8 | b;
                }
            }
        }
        d->UnlockRect(copy);
        result = 0;
    }
    d->Release(copy);
    return result;
}

int32_t ghw_GetSnapshot(const int32_t* rect, uint32_t* pixels, int32_t count, int32_t mode) {
    if (!pixels || count <= 0) return -1;
    ghw_Log("Taking Snapshot\n");
    GfxDevice* d = g_dev.device;
    if (!d) return -1;
    GfxSurface* target = nullptr;
    if (d->GetRenderTarget(&target) != GFX_OK) return -1;
    // The area: the rectangle, or the viewport's size from the origin.
    GfxRect area{0, 0, 0, 0};
    if (rect) {
        area = {rect[0], rect[1], rect[2], rect[3]};
    } else {
        GfxViewport v{};
        d->GetViewport(&v);
        area = {0, 0, int32_t(v.width), int32_t(v.height)};
    }
    // The ramp is passed because gamma is applied on the way to the screen and is not in the back
    // buffer; the snapshot then shows what the player sees.
    const int32_t result = ghw_CopySurfacePixels(target, area, pixels, count, mode, &g_ramp);
    d->Release(target);
    return result;
}

// ---- the interface table

int32_t ghw_GetInterface(Ghw* table, int32_t version) {
    if (!table) return -1;
    // The version is compared before any slot is written, so a refused table is left as it was.
    if (version != GHW_INTERFACE_VERSION) {
        ghw_Log("Mismatched ZEdu version!\n");
        return -1;
    }
    void** s = table->slot;
    s[0] = reinterpret_cast<void*>(&ghw_CreateDevice);
    // This slot does nothing and reports success.
    s[1] = reinterpret_cast<void*>(+[]() -> int32_t { return 0; });
    s[2] = reinterpret_cast<void*>(&ghw_DestroyDevice);
    s[3] = reinterpret_cast<void*>(&ghw_ResizeDevice);
    s[4] = reinterpret_cast<void*>(&ghw_GetCaps);
    s[5] = reinterpret_cast<void*>(&ghw_GetViewport);
    s[6] = reinterpret_cast<void*>(&ghw_GetMemStat);
    s[7] = reinterpret_cast<void*>(&ghw_GetSysMaterial);
    s[8] = reinterpret_cast<void*>(&ghw_DestroyAllObjects);
    s[9] = reinterpret_cast<void*>(&ghw_CheckDevice);
    s[10] = reinterpret_cast<void*>(&ghw_BeginScene);
    s[11] = reinterpret_cast<void*>(&ghw_EndScene);
    s[12] = reinterpret_cast<void*>(&ghw_Present);
    s[14] = reinterpret_cast<void*>(&ghw_SetPresentWindow);
    s[27] = reinterpret_cast<void*>(&ghw_SetFogColor);
    s[30] = reinterpret_cast<void*>(&ghw_SetTextureFactor);
    s[33] = reinterpret_cast<void*>(&ghw_SetAlphaRef);
    s[45] = reinterpret_cast<void*>(&ghw_GetSnapshot);
    s[46] = reinterpret_cast<void*>(&ghw_SetTexGen);
    s[47] = reinterpret_cast<void*>(&ghw_SetFogMode);
    s[48] = reinterpret_cast<void*>(&ghw_SetFogRange);
    // Runs last, so the hook can fill slots not set here and can also replace those that are.
    if (g_objectHooks.fillInterface) g_objectHooks.fillInterface(table);
    return 0;
}
