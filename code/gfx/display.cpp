/*
 * Lists the 3D adapters, sets the video mode and derives detail defaults from the hardware.
 * main_EnumDevices comes first, since it starts the device layer; main_SetVideoMode then creates
 * the device from the shared g_display, whose window, adapter, depth and antialias fields must be
 * set by then. Once the device exists, the new size goes back into g_display and into the 2D
 * screen canvas. Failures are reported through a replaceable error-box function.
 */
#include "gfx/display.h"

#include <cstdio>
#include <cstring>

#include "gfx/canvas.h"
#include "gfx/ghw_objects.h"
#include "platform/window.h"

namespace {

// The start values agree with each other: code 4 is the 640 x 480 entry of main_ResolutionSize.
MainDisplay g_display{nullptr, 0, 4, 640, 480, 32, 0, 0, 1.0f, 0};
MainDeviceList g_devices{};
GhwCaps g_settingsCaps{};

void DefaultErrorBox(const char* caption, const char* text) { std::fprintf(stderr, "%s: %s\n", caption, text); }
void (*g_errorBox)(const char*, const char*) = DefaultErrorBox;

// The boxes' texts live in the text bank's "Vidtest" section under these keys; until the text
// banks are up the key itself is shown.
const char* VidtestText(const char* key) { return key; }

void ErrorBox(const char* key) { g_errorBox(VidtestText("INIT3DHWDEVICELIST"), VidtestText(key)); }

// The two 16-bit groups come from the low and then the high half of g[1]: 0x11D01234 prints as
// 1234-11D0. The last eight bytes are printed in memory order. The text is 36 characters, which
// with its terminator fills identity[37] exactly.
void GuidToText(const uint32_t g[4], char* out, size_t size) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&g[2]);
    std::snprintf(out, size, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g[0], g[1] & 0xFFFF, g[1] >> 16, b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}

// Capabilities, processor speed and memory as the detail rules look at them.
struct Hardware {
    bool tnl, shaders, bigMemory;
};
Hardware ReadHardware() {
    ghw_GetCaps(&g_settingsCaps);
    // The memory test is strict: exactly 128 MiB does not count as big.
    return {g_settingsCaps.hwTnL != 0, g_settingsCaps.hwVertexShaders && g_settingsCaps.hwPixelShaders,
            g_settingsCaps.texMemory > 0x8000000u};
}

}  // namespace

MainDisplay& main_Display() { return g_display; }
const MainDeviceList& main_DeviceList() { return g_devices; }
void main_SetErrorBox(void (*show)(const char*, const char*)) { g_errorBox = show ? show : DefaultErrorBox; }

int32_t main_EnumDevices() {
    std::memset(&g_devices, 0, sizeof g_devices);
    // Textures, materials and the 2D buffers join the device's object handling before any device exists.
    ghw_InstallObjectHooks();
    int32_t code = ghw_Init();
    if (code != 0) {
        ErrorBox(code == GHW_ERR_NODX81 ? "GHWINIT_ERR_D3DVERSION" : "GHWINIT_ERR");
        return 0;
    }
    uint32_t count = ghw_GetAdapterCount();
    // Adapters past the third are dropped, because entries has a fixed size.
    if (count > MAIN_MAX_DEVICES) count = MAIN_MAX_DEVICES;
    if (count == 0) {
        ErrorBox("NO_3DCARDS");
        return 0;
    }
    g_devices.count = int32_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        MainDeviceEntry& e = g_devices.entries[i];
        const char* name = ghw_GetAdapterName(i);
        std::snprintf(e.description, sizeof e.description, "%s", name ? name : "");
        ghw_GetAdapterCaps(i, &e.caps);
        uint32_t guid[4] = {};
        ghw_GetAdapterGuid(i, guid);
        GuidToText(guid, e.identity, sizeof e.identity);
    }
    return 1;
}

bool main_ResolutionSize(int32_t code, int32_t* width, int32_t* height) {
    static const int32_t kSizes[][2] = {{512, 384},   {640, 480},   {800, 600},   {1024, 768},
                                        {1280, 1024}, {1600, 1200}, {1920, 1440}, {2048, 1536}};
    // Codes start at 3, so code 6 reads kSizes[3], 1024 x 768.
    bool known = code >= 3 && code <= 10;
    *width = known ? kSizes[code - 3][0] : 640;
    *height = known ? kSizes[code - 3][1] : 480;
    return known;
}

void main_CenteredPosition(int32_t desktopWidth, int32_t desktopHeight, int32_t windowWidth, int32_t windowHeight,
                           int32_t* x, int32_t* y) {
    *x = (desktopWidth - windowWidth) >> 1;
    *y = (desktopHeight - windowHeight) >> 1;
    // A window larger than the desktop gives a negative offset: (1024 - 1600) >> 1 is -288, which
    // becomes 0.
    if (*x < 0) *x = 0;
    if (*y < 0) *y = 0;
}

int32_t main_SetVideoMode(int32_t code) {
    // The old device goes first, so a failure below leaves no device at all, while g_display still
    // holds the previous mode.
    ghw_DestroyDevice();
    int32_t width, height;
    // The size is already the 640 x 480 fallback here; the code is changed to match it.
    if (!main_ResolutionSize(code, &width, &height)) code = 4;
    MainDisplay& d = g_display;
    int32_t depthMode = d.depthOverride ? d.depthOverride : d.colourDepth;
    if (ghw_CreateDevice(nullptr, d.window, d.adapter, width, height, 1, d.windowed, depthMode, d.antialias) != 0) {
        ErrorBox("GHWINIT_ERR");  // the caller ends start-up; nothing may run without a device
        return 0;
    }
    if (d.windowed) {
        int32_t dw, dh, ww, wh, x, y;
        plat_DesktopSize(&dw, &dh);
        plat_WindowClientSize(d.window, &ww, &wh);
        main_CenteredPosition(dw, dh, ww, wh, &x, &y);
        plat_WindowSetPosition(d.window, x, y);
    }
    if (ghw_ObjectHooks().setClearDepth) ghw_ObjectHooks().setClearDepth(0.999969482421875f);  // 1 - 1/32768
    ghw_SetAlphaRef(128);
    ghw_SetGamma(d.gamma);
    d.resolutionCode = code;
    d.width = width;
    d.height = height;
    draw2d_State.screen.width = width;
    draw2d_State.screen.height = height;
    // The clip rectangle has to follow the new size, or drawing would stay clipped to the old one.
    draw2d_ResetClip(&draw2d_State.screen);
    return 1;
}

int32_t sysinfo_InitialDetail(SysDetail* r) {
    if (!r) return 0;
    *r = SysDetail{};
    r->rotorwash = 1;
    Hardware hw = ReadHardware();
    uint32_t mhz = ghw_MeasureCpuClock() / 1000000;
    // Speeds from 680 to 1050 MHz are neither fast nor slow.
    bool fast = mhz > 1050, slow = mhz < 680;
    if (!hw.tnl) {
        *r = SysDetail{0, 0, 2, 1, 0, 0, 1, 0, 1, 1};
        return 0;
    }
    r->antialias_mode = 1;
    r->texture_res = hw.bigMemory ? 0 : 1;
    r->foliage = 1;
    r->grouping = 0;
    // The slow branch leaves object, shadow and particle detail at the 0 set above.
    if (slow) {
        r->terrain_detail = hw.shaders;
        r->water_quality = 1;
        return hw.shaders;
    }
    // At 900 MHz with shaders, terrain is 1, object 1, water 3, shadow 2 and particles 1, and the
    // result is 2.
    r->terrain_detail = hw.shaders && fast ? 2 : 1;
    r->object_detail = 1 + fast;
    r->water_quality = 2 + hw.shaders;
    r->shadow_quality = hw.shaders && fast && hw.bigMemory ? 3 : 2;
    r->particle_density = 1 + fast;
    return r->shadow_quality;
}

int32_t sysinfo_DefaultDetail(SysDetail* r) {
    if (!r) return 0;
    Hardware hw = ReadHardware();
    // Without hardware transform and lighting the level is 0 or 1, by texture memory; otherwise it
    // is 2.
    if (!hw.tnl) {
        *r = SysDetail{1, 1, 1, 1, 1, 1, 4, 0, 1, 1};
        return hw.bigMemory;
    }
    *r = SysDetail{hw.bigMemory ? 3 : 2, 2, 0, 2 + hw.shaders, 3, 2, 4, 1, 1, 0};
    return 2;
}
