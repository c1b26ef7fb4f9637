/*
 * Measures what the 3D device can do and turns the answers into settings and text. vidtest_Run
 * picks the device, asks a probe for its capabilities and for the sizes it can show, fills
 * cfg_Settings from the answers, writes them out and shows a summary; vidtest_MatchDevice later
 * compares the device with the stored name and identifier. The probe, message and text hooks in
 * vidtest_State replace the real device, box and text bank when set. The selected device must be
 * set before the default probe functions run, because they read it from that shared state.
 */
#include "frontend/vidtest.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/bytes.h"
#include "engine/sys.h"
#include "engine/text.h"
#include "engine/util.h"
#include "frontend/cfg.h"
#include "frontend/fe.h"
#include "gfx/display.h"
#include "platform/window.h"

VidtestState vidtest_State;

// Also drops any installed probe, message and text hooks, so the next run is back on the real
// device, box and text bank.
void vidtest_Reset() { vidtest_State = VidtestState{}; }

namespace {

// The sizes tried, as resolution codes 4..7 (bits 1..4 of the resolution bits).
struct VidtestSize {
    int32_t code, width, height;
};
// Keep these in ascending order: the last size that passes becomes tested_res, and entry 3 decides
// whether 1600x1200 is asked about at all.
constexpr VidtestSize kVidtestSizes[4] = {{4, 640, 480}, {5, 800, 600}, {6, 1024, 768}, {7, 1280, 1024}};
constexpr int32_t kVidtestDepth = 3;
// Used just for the hw3d_matchz decision; it has no influence on which sizes count as passed.
constexpr int32_t kVidtestShallowDepth = 2;

// A missing or empty text yields the key itself, so the result is printable, and a caller can tell
// that no text exists by comparing the result with the key.
const char* vidtestText(const char* key) {
    const char* t = vidtest_State.text ? vidtest_State.text(key) : text_Get("Vidtest", key);
    return t && t[0] ? t : key;
}

void vidtestBox(const char* caption, const char* text) {
    if (vidtest_State.message) vidtest_State.message(caption, text);
    else ghw_ShowMessage(caption, text);
}

int32_t vidtestDefaultCaps(GhwCaps* out) { return ghw_GetAdapterCaps(vidtest_State.selected, out) == 0 ? 0 : -1; }

int32_t vidtestDefaultValidate(int32_t w, int32_t h, int32_t depth) {
    return ghw_ValidateDisplayMode(static_cast<uint32_t>(vidtest_State.selected), w, h, depth);
}

// A size the mode list cannot answer for: a windowed size must fit the desktop, and a hidden window
// of that size must take a device.
int32_t vidtestDefaultTry(int32_t w, int32_t h, int32_t depth) {
    if (main_Display().windowed) {
        int dw = 0, dh = 0;
        plat_DesktopSize(&dw, &dh);
        if (w > dw || h > dh) return -1;
    }
    PlatWindow* window = plat_WindowCreate("", 0, 0, w, h, PLAT_WINDOW_HIDDEN);
    if (!window) return -1;
    const int32_t made =
        ghw_CreateDevice(nullptr, window, static_cast<uint32_t>(vidtest_State.selected), w, h, 1, 1, depth, 0);
    // One empty frame is run through the new device before it is dropped; the scene calls are made
    // only when creation succeeded.
    if (made == 0) {
        ghw_BeginScene();
        ghw_EndScene();
        ghw_Present();
    }
    // The device goes before the window it was made on. This runs after a failed creation too.
    ghw_DestroyDevice();
    plat_WindowDestroy(window);
    return made == 0 ? 0 : -1;
}

// Empty entries are filled one by one in a copy, so a fake may replace just one function and
// vidtest_State.probe stays as it was set.
VidtestProbe vidtestProbe() {
    VidtestProbe p = vidtest_State.probe;
    if (!p.caps) p.caps = vidtestDefaultCaps;
    if (!p.validate) p.validate = vidtestDefaultValidate;
    if (!p.tryDevice) p.tryDevice = vidtestDefaultTry;
    return p;
}

// A device is made only when the mode list has no answer; any other error rejects the size at
// once.
bool vidtestUsable(const VidtestProbe& p, int32_t w, int32_t h, int32_t depth) {
    const int32_t r = p.validate(w, h, depth);
    if (r == 0) return true;
    return r == GHW_ERR_MODENOTLISTED && p.tryDevice(w, h, depth) == 0;
}

// Puts the summary's texts into a format from the text bank. Only "%s" (taken in order) and "%%"
// are honoured: the format is data, so any other conversion is copied as it stands.
void vidtestFormat(char* out, int32_t size, const char* format, const char* const* args, int32_t count) {
    int32_t at = 0, next = 0;
    auto put = [&](char c) {
        if (at < size - 1) out[at++] = c;
    };
    for (const char* f = format; *f; ++f) {
        if (f[0] == '%' && f[1] == 's') {
            const char* a = next < count && args[next] ? args[next] : "";
            for (; *a; ++a) put(*a);
            ++next;
            ++f;
        } else if (f[0] == '%' && f[1] == '%') {
            put('%');
            ++f;
        } else {
            put(*f);
        }
    }
    out[at] = '\0';
}

const char* const kVidtestDefaultSummary =
    "640x480: %s  DirectX 8 driver: %s\n800x600: %s  Hardware T&L: %s\n1024x768: %s  Multitexture: %s\n"
    "1280x1024: %s  Shaders: %s\nResolution: %s\nDetail: terrain %s, objects %s, textures %s, water %s, "
    "shadows %s, particles %s\nHighest resolution: %s\nRecommended: terrain %s, objects %s, textures %s, "
    "water %s, shadows %s, particles %s";

}  // namespace

// The scales differ by kind: texture runs downwards, so 0 is "High" there and "Low" for terrain,
// while water starts at 1 and shadow has no name for 2.
const char* vidtest_LevelName(VidtestLevelKind kind, int32_t level) {
    static const char* const kTerrain[] = {"Low", "Normal", "High", "Highest"};
    static const char* const kObject[] = {"Low", "Normal", "High"};
    static const char* const kTexture[] = {"High", "Normal", "Low"};
    static const char* const kWater[] = {"Unknown", "Low", "Normal", "High"};
    static const char* const kShadow[] = {"Off", "Normal", "Unknown", "High"};
    auto pick = [level](const char* const* names, int32_t count) {
        return level >= 0 && level < count ? names[level] : "Unknown";
    };
    switch (kind) {
    case VIDTEST_TERRAIN: return pick(kTerrain, 4);
    case VIDTEST_OBJECT:
    case VIDTEST_PARTICLE: return pick(kObject, 3);
    case VIDTEST_TEXTURE: return pick(kTexture, 3);
    case VIDTEST_WATER: return pick(kWater, 4);
    case VIDTEST_SHADOW: return pick(kShadow, 4);
    }
    return "Unknown";
}

const char* vidtest_ResolutionName(int32_t code) {
    static const char* const kNames[] = {"Unknown",  "320x240",   "400x300",   "512x384",   "640x480",  "800x600",
                                         "1024x768", "1280x1024", "1600x1200", "1920x1440", "2048x1536"};
    // Code 0 is turned away here along with negative codes and those above 10. Codes 4 to 7 must
    // name the same sizes as kVidtestSizes, and 8 is the 1600x1200 that vidtest_Run may add.
    return code >= 1 && code <= 10 ? kNames[code] : "Unknown";
}

void vidtest_DeviceIdentifier(const char* identity, char* out, int32_t size) {
    const char* id = identity ? identity : "";
    const uint32_t crc = util_Crc32(id, static_cast<int32_t>(std::strlen(id)));
    // The full identifier needs 9 bytes with its terminator; a smaller buffer gets a shortened
    // one. At least one byte is written even for a size of 0.
    std::snprintf(out, static_cast<size_t>(std::max(size, 1)), "%08X", crc);
}

int vidtest_MatchDevice() {
    const MainDeviceList& list = main_DeviceList();
    if (list.count <= 0) return 0;
    // An index outside the list falls back to 0 exactly as in vidtest_Run, so both look at the
    // same entry.
    const int32_t n = cfg_State.deviceNo >= 0 && cfg_State.deviceNo < list.count ? cfg_State.deviceNo : 0;
    const MainDeviceEntry& e = list.entries[n];
    char id[16];
    vidtest_DeviceIdentifier(e.identity, id, sizeof id);
    const GameSettings& c = cfg_Settings;
    // vidtest_Run stores the name in 32 bytes, terminator included, so comparing more than 31
    // characters would report a longer description as changed every time.
    if (strncasecmp(c.hw3d_name, e.description, 31) != 0) return 1;
    return strncasecmp(c.hw3d_guid, id, sizeof c.hw3d_guid) != 0 ? 1 : 0;
}

void vidtest_FillInfo(const GhwCaps& caps, const char* name, char* out, int32_t size) {
    if (!out || size <= 0) return;
    int32_t at = std::snprintf(out, static_cast<size_t>(size), "\r\n%s:\r\n\r\n", name ? name : "");
    auto add = [&](const char* key) {
        // snprintf returns the length the text would have had, so after a cut `at` is size or more
        // and later additions are skipped. No separator is added: line breaks must come from the
        // texts themselves.
        if (at >= 0 && at < size) at += std::snprintf(out + at, static_cast<size_t>(size - at), "%s", vidtestText(key));
    };
    if (caps.hwVertexShaders && caps.hwPixelShaders) add("HAS_SHADERS");
    if (caps.maxTextures < 2) add("NO_MULTITEXTURES");
    if (!caps.dx8Driver) add("NO_DIRECTX8");
    if (!caps.hwTnL) add("NO_TNL");
    if (caps.isWindows2000) add("RUNNING_WIN2K");
    if (!caps.whql) add("NO_WHQL");
    // Depends on the driver and two textures alone, so it can appear together with NO_TNL or
    // NO_WHQL.
    if (caps.dx8Driver && caps.maxTextures >= 2) add("MEETS_REQUIREMENTS");
    str_Copy(vidtest_State.info, sizeof vidtest_State.info, out);
}

int vidtest_Run() {
    VidtestState& s = vidtest_State;
    GameSettings& c = cfg_Settings;
    const char* pass = vidtestText("PASS");
    const char* fail = vidtestText("FAIL");
    struct stat st {};
    // Leaves before the device choice or any setting is touched. A folder of that name does not
    // count.
    if (stat("_VIDTEST.TXT", &st) == 0 && !S_ISDIR(st.st_mode)) return 1;

    // The one device is the choice: it becomes the configured device.
    const MainDeviceList& list = main_DeviceList();
    s.selected = list.count > 0 && cfg_State.deviceNo >= 0 && cfg_State.deviceNo < list.count ? cfg_State.deviceNo : 0;
    // The corrected index is written back: with two devices, a configured 5 becomes 0.
    cfg_State.deviceNo = s.selected;
    const char* name = list.count > 0 ? list.entries[s.selected].description : "";
    str_Copy(c.hw3d_name, 32, name);
    vidtest_DeviceIdentifier(list.count > 0 ? list.entries[s.selected].identity : "", c.hw3d_guid, sizeof c.hw3d_guid);
    const VidtestProbe probe = vidtestProbe();
    GhwCaps caps{};
    probe.caps(&caps);
    char info[512];
    vidtest_FillInfo(caps, name, info, sizeof info);

    vidtestBox(vidtestText("RESOLUTION_TEST"), vidtestText("PREPARE_FOR_RESTEST"));
    // The loop only adds bits, so results of an earlier run have to be cleared first.
    c.resolution_bits = 0;
    c.tested_res = 0;
    sys_HideCursor();
    bool passed[4] = {};
    for (int32_t i = 0; i < 4; ++i) {
        const VidtestSize& z = kVidtestSizes[i];
        passed[i] = vidtestUsable(probe, z.width, z.height, kVidtestDepth);
        if (passed[i]) {
            // Code 4 sets bit 1 (value 2) and code 7 sets bit 4 (value 16); all four sizes
            // together give 0x1E.
            c.resolution_bits |= 1u << (z.code - 3);
            c.tested_res = z.code;
        }
    }
    // A depth buffer of the colour's depth is needed unless a shallow mode makes a device.
    c.hw3d_matchz = 1;
    const int32_t shallow = probe.validate(640, 480, kVidtestShallowDepth);
    // Stricter than vidtestUsable: even a mode that validates must also make a device before
    // hw3d_matchz is cleared.
    if ((shallow == 0 || shallow == GHW_ERR_MODENOTLISTED) && probe.tryDevice(640, 480, kVidtestShallowDepth) == 0)
        c.hw3d_matchz = 0;

    // The capability values: the largest mode, then transform and lighting, vertex and pixel shaders.
    SysDetail detail{};
    sysinfo_InitialDetail(&detail);
    c.detail.terrain_detail = detail.terrain_detail;
    c.detail.object_detail = detail.object_detail;
    c.detail.texture_res = detail.texture_res;
    c.detail.water_quality = detail.water_quality;
    c.detail.shadow_quality = detail.shadow_quality;
    c.detail.particle_density = detail.particle_density;
    SysDetail best{};
    sysinfo_DefaultDetail(&best);
    c.recommended = {best.terrain_detail, best.object_detail,  best.texture_res,
                     best.water_quality,  best.shadow_quality, best.particle_density};
    // Asked only when 1280x1024 passed, and only a plain 0 counts; here a mode missing from the
    // list is not tried with a device. Success adds bit 5, turning 0x1E into 0x3E if all the
    // others passed.
    const bool largest = passed[3] && probe.validate(1600, 1200, kVidtestDepth) == 0;
    if (largest) {
        c.resolution_bits |= 1u << 5;
        c.tested_res = 8;
    }
    // The starting size follows from capabilities, not from the passes: 640x480 without hardware
    // T&L, 1024x768 with it and both shader kinds, 800x600 otherwise.
    c.game_res = !caps.hwTnL ? 4 : caps.hwVertexShaders && caps.hwPixelShaders ? 6 : 5;
    sys_ShowCursor();

    // With no usable size the function returns before cfg_Write, so nothing from this run is saved
    // here. The name and identifier set above are emptied in memory, so they no longer describe
    // this device.
    if ((c.resolution_bits & 0xFFu) == 0) {
        str_Copy(s.summary, sizeof s.summary, vidtestText("RESOLUTION_TEST_FAILED"));
        vidtestBox("", s.summary);
        c.hw3d_name[0] = '\0';
        c.hw3d_guid[0] = '\0';
        return 0;
    }
    // Saved before the summary box appears, once every setting above has its final value.
    cfg_Write();
    const char* yes = "Detected";
    const char* no = "Not Detected";
    // The order is fixed by the "%s" places in the format: 22 texts, matching
    // kVidtestDefaultSummary one for one. A format from the text bank must take them in the same
    // order.
    const char* args[] = {passed[0] ? pass : fail,
                          caps.dx8Driver ? yes : no,
                          passed[1] ? pass : fail,
                          caps.hwTnL ? yes : no,
                          passed[2] ? pass : fail,
                          caps.maxTextures > 1 ? yes : no,
                          passed[3] ? pass : fail,
                          caps.hwVertexShaders && caps.hwPixelShaders ? yes : no,
                          vidtest_ResolutionName(c.game_res),
                          vidtest_LevelName(VIDTEST_TERRAIN, c.detail.terrain_detail),
                          vidtest_LevelName(VIDTEST_OBJECT, c.detail.object_detail),
                          vidtest_LevelName(VIDTEST_TEXTURE, c.detail.texture_res),
                          vidtest_LevelName(VIDTEST_WATER, c.detail.water_quality),
                          vidtest_LevelName(VIDTEST_SHADOW, c.detail.shadow_quality),
                          vidtest_LevelName(VIDTEST_PARTICLE, c.detail.particle_density),
                          vidtest_ResolutionName(c.tested_res),
                          vidtest_LevelName(VIDTEST_TERRAIN, c.recommended.terrain),
                          vidtest_LevelName(VIDTEST_OBJECT, c.recommended.object),
                          vidtest_LevelName(VIDTEST_TEXTURE, c.recommended.texture),
                          vidtest_LevelName(VIDTEST_WATER, c.recommended.water),
                          vidtest_LevelName(VIDTEST_SHADOW, c.recommended.shadow),
                          vidtest_LevelName(VIDTEST_PARTICLE, c.recommended.particle)};
    const char* format = vidtestText("RESOLUTION_TEST_PASSED");
    // Getting the key back means the text bank has no such entry, so the built-in summary takes
    // over.
    if (std::strcmp(format, "RESOLUTION_TEST_PASSED") == 0) format = kVidtestDefaultSummary;
    vidtestFormat(s.summary, sizeof s.summary, format, args, static_cast<int32_t>(sizeof args / sizeof args[0]));
    vidtestBox(vidtestText("RESOLUTION_TEST_COMPLETE"), s.summary);
    return 1;
}
