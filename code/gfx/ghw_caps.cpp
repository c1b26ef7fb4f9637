// Adapter capabilities, driver workarounds, display-mode lists, the combination tables and the
// device log "ghw.txt".
#include "gfx/ghw_local.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/cpu.h"

namespace {

// ---- combination tables

constexpr GhwCombination kTable16[] = {
    {GFXFMT_R5G6B5, GFXFMT_R5G6B5, GFXFMT_D16, 0, true},
    {GFXFMT_R5G6B5, GFXFMT_R5G6B5, GFXFMT_D15S1, 1, true},
    {GFXFMT_X1R5G5B5, GFXFMT_A1R5G5B5, GFXFMT_D16, 0, false},
    {GFXFMT_X1R5G5B5, GFXFMT_X1R5G5B5, GFXFMT_D16, 0, true},
    {GFXFMT_X1R5G5B5, GFXFMT_A1R5G5B5, GFXFMT_D15S1, 1, false},
    {GFXFMT_X1R5G5B5, GFXFMT_X1R5G5B5, GFXFMT_D15S1, 1, true},
    {GFXFMT_X4R4G4B4, GFXFMT_A4R4G4B4, GFXFMT_D16, 0, false},
    {GFXFMT_X4R4G4B4, GFXFMT_X4R4G4B4, GFXFMT_D16, 0, true},
    {GFXFMT_X4R4G4B4, GFXFMT_A4R4G4B4, GFXFMT_D15S1, 1, false},
    {GFXFMT_X4R4G4B4, GFXFMT_X4R4G4B4, GFXFMT_D15S1, 1, true},
};

struct DeepDepth {
    uint32_t format;
    int32_t stencil;
};
constexpr DeepDepth kDeep[] = {{GFXFMT_D24S8, 8}, {GFXFMT_D24X4S4, 4}, {GFXFMT_D32, 0}, {GFXFMT_D24X8, 0}};

struct Tables {
    GhwCombination c16d32[20];
    GhwCombination c32d32[12];
    Tables() {
        int n = 0;
        const uint32_t displays[3][2] = {
            {GFXFMT_R5G6B5, 0}, {GFXFMT_X1R5G5B5, GFXFMT_A1R5G5B5}, {GFXFMT_X4R4G4B4, GFXFMT_A4R4G4B4}};
        for (const auto& d : displays)
            for (const DeepDepth& z : kDeep) {
                if (d[1]) c16d32[n++] = {d[0], d[1], z.format, z.stencil, false};
                c16d32[n++] = {d[0], d[0], z.format, z.stencil, true};
            }
        n = 0;
        const DeepDepth depths32[] = {kDeep[0], kDeep[1], kDeep[2], kDeep[3], {GFXFMT_D16, 0}, {GFXFMT_D15S1, 1}};
        for (const DeepDepth& z : depths32) {
            c32d32[n++] = {GFXFMT_X8R8G8B8, GFXFMT_A8R8G8B8, z.format, z.stencil, false};
            c32d32[n++] = {GFXFMT_X8R8G8B8, GFXFMT_X8R8G8B8, z.format, z.stencil, true};
        }
    }
};
const Tables g_tables;

// ---- display-mode lists

constexpr int32_t kAny = 0x12345678;
struct ModeEntry {
    int32_t width, height, depthMode, allowed;
};
struct ModeList {
    uint32_t vendor, firstDevice, lastDevice;
    const ModeEntry* entries;
    int count;
};
#define MODE(w, h, ok) \
    { w, h, kAny, ok }
constexpr ModeEntry kNvEarly[] = {MODE(512, 384, 1),  MODE(640, 480, 1),   MODE(800, 600, 1),
                                  MODE(1024, 768, 1), MODE(1280, 1024, 0), MODE(1600, 1200, 0)};
constexpr ModeEntry kNvMid[] = {MODE(512, 384, 1), MODE(640, 480, 1), MODE(800, 600, 1), MODE(1024, 768, 1)};
constexpr ModeEntry kSixSizes[] = {MODE(512, 384, 1),  MODE(640, 480, 1),   MODE(800, 600, 1),
                                   MODE(1024, 768, 1), MODE(1280, 1024, 1), MODE(1600, 1200, 1)};
constexpr ModeEntry k3dfx640[] = {MODE(640, 480, 1), MODE(800, 600, 0), MODE(1024, 768, 0), MODE(1280, 1024, 0),
                                  MODE(1600, 1200, 0)};
constexpr ModeEntry k3dfx800[] = {MODE(640, 480, 1), MODE(800, 600, 1), MODE(1024, 768, 0), MODE(1280, 1024, 0),
                                  MODE(1600, 1200, 0)};
#undef MODE
#define LIST(v, a, b, e) \
    { v, a, b, e, int(sizeof e / sizeof e[0]) }
constexpr ModeList kModeLists[] = {
    LIST(0x10DE, 0x28, 0xA0, kNvEarly),    LIST(0x10DE, 0x100, 0x103, kNvEarly),  LIST(0x10DE, 0x110, 0x153, kNvMid),
    LIST(0x10DE, 0x200, 0x200, kSixSizes), LIST(0x10DE, 0x250, 0x25F, kSixSizes), LIST(0x121A, 1, 1, k3dfx640),
    LIST(0x121A, 2, 2, k3dfx800),          LIST(0x121A, 3, 3, k3dfx640),          LIST(0x121A, 5, 5, k3dfx800),
};
#undef LIST

// ---- forced permutation tables

constexpr GForcedPerm kAtiA[] = {
    {1, 0, 0x80600, 0x3011}, {1, 0, 0x80650, 0x3011}, {1, 0, 0x600, 0x3011}, {1, 0, 0x650, 0x3011},
    {1, 0, 0x601, 0x3011},   {1, 0, 0x651, 0x3011},   {0, 0, -1, 0}};
constexpr GForcedPerm kAtiB[] = {{0, 0, 0x251, 0x8}, {0, 0, 0x231, 0x8}, {0, 0, -1, 0}};
constexpr GForcedPerm k3dfxA[] = {{0, 0, 0x631, 0x30}, {0, 0, -1, 0}};
constexpr GForcedPerm k3dfxB[] = {{0, 0, 0x631, 0x30}, {1, 1, 0x600, 0x321000}, {1, 1, 0x650, 0x321000}, {0, 0, -1, 0}};
constexpr const GForcedPerm* kVoodoo3 = k3dfxA;

// A GUID against its text form "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
bool GuidIs(const GfxGuid& g, const char* text) {
    uint8_t bytes[16];
    int n = 0;
    for (const char* p = text; *p && n < 32; ++p) {
        if (*p == '-') continue;
        int v = *p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10;
        bytes[n / 2] = uint8_t((n & 1) ? (bytes[n / 2] << 4) | v : v);
        ++n;
    }
    uint32_t d1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    uint16_t d2 = uint16_t(bytes[4] << 8 | bytes[5]), d3 = uint16_t(bytes[6] << 8 | bytes[7]);
    return g.data1 == d1 && g.data2 == d2 && g.data3 == d3 && std::memcmp(g.data4, bytes + 8, 8) == 0;
}

bool SameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if ((*a | 0x20) != (*b | 0x20)) return false;
    return *a == *b;
}

const char* const kDash = "----------------------------------------------------------------\n";
bool g_logStarted = false;
const char* g_logFile = "ghw.txt";
uint32_t g_cpuClock = 0;
bool g_cpuClockFixed = false;
uint32_t g_lastValidatedAdapter = 0xFFFFFFFFu;
GfxAdapterIdentifier g_lastIdentifier{};

}  // namespace

const GhwCombination* ghw_Combinations(int32_t depthMode, int32_t* count) {
    switch (depthMode) {
    case 1:
    case 16: *count = 10; return kTable16;
    case 2: *count = 20; return g_tables.c16d32;
    case 3:
    case 32: *count = 12; return g_tables.c32d32;
    default: *count = 0; return nullptr;
    }
}

bool ghw_CombinationWorks(uint32_t adapter, const GhwCombination& row, bool windowed) {
    GfxDriver* d = ghw_Device().m_pD3D;
    ghw_Logf("Testing display format:   %s  %s  %s\n", ghw_FormatName(row.display), ghw_FormatName(row.backBuffer),
             ghw_FormatName(row.depth));
    return d->CheckDeviceType(adapter, row.display, row.backBuffer, windowed) == GFX_OK &&
           d->CheckDeviceFormat(adapter, row.display, GFXUSAGE_DEPTHSTENCIL, GFXRTYPE_SURFACE, row.depth) == GFX_OK &&
           d->CheckDepthStencilMatch(adapter, row.display, row.backBuffer, row.depth) == GFX_OK;
}

// ---- names

const char* ghw_FormatName(uint32_t format) {
    switch (format) {
#define NAME(f) \
    case GFXFMT_##f: return "D3DFMT_" #f;
        // clang-format off
    NAME(R8G8B8) NAME(A8R8G8B8) NAME(X8R8G8B8) NAME(R5G6B5) NAME(X1R5G5B5) NAME(A1R5G5B5) NAME(A4R4G4B4)
    NAME(R3G3B2) NAME(A8) NAME(A8R3G3B2) NAME(X4R4G4B4) NAME(A8P8) NAME(P8) NAME(L8) NAME(A8L8) NAME(A4L4)
    NAME(V8U8) NAME(L6V5U5) NAME(X8L8V8U8) NAME(Q8W8V8U8) NAME(V16U16) NAME(W11V11U10) NAME(D16_LOCKABLE)
    NAME(D32) NAME(D15S1) NAME(D24S8) NAME(D24X8) NAME(D24X4S4) NAME(D16) NAME(VERTEXDATA) NAME(INDEX16)
    NAME(INDEX32) NAME(DXT1) NAME(DXT2) NAME(DXT3) NAME(DXT4) NAME(DXT5) NAME(YUY2) NAME(UYVY)
// clang-format on
#undef NAME
                            default : return "<Unknown>";
    }
}

const char* ghw_DepthFormatName(int32_t depthMode) {
    switch (depthMode) {
    case 1:
    case 16: return "c16_d16";
    case 2: return "c16_d32";
    case 3:
    case 32: return "c32_d32";
    default: return "<Unknown>";
    }
}

// ---- the log

void ghw_Log(const char* text) { ghw_Device().Log(text); }

void ghw_Logf(const char* format, ...) {
    char line[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    ghw_Device().Log(line);
}

void ghw_SetLogFile(const char* path) {
    g_logFile = path;
    g_logStarted = false;
}

void GhwDevice::Log(const char* text) {
    if (!g_logFile) return;
    FILE* f = std::fopen(g_logFile, g_logStarted ? "a" : "w+");
    if (!f) return;
    if (!g_logStarted) {
        g_logStarted = true;
        std::time_t now = std::time(nullptr);
        std::tm t = *std::localtime(&now);
        std::fputs(kDash, f);
        std::fprintf(f, "GHW.TXT - LOG FILE - %i/%i/%i, %i:%02i:%02i\n", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900,
                     t.tm_hour, t.tm_min, t.tm_sec);
        std::fputs(kDash, f);
        std::fputs("ZEdu2 Release Version\n", f);
        std::fputs(kDash, f);
        static const char* const kOs[] = {"OS_Other\n",  "Windows95\n",   "Windows98\n",
                                          "WindowsNT\n", "Windows2000\n", "WindowsXP\n"};
        std::fputs("OS:        ", f);
        std::fputs(kOs[osKind >= 0 && osKind <= 5 ? osKind : 0], f);
        LogSystemInfo(f);
        std::fputs(kDash, f);
    }
    if (SameIgnoringCase(text, "<GUID>")) {
        const GfxGuid& g = adapterGuid;
        std::fprintf(f, "GUID:       %08X-%04X-%04X-%02X-%02X-%02X-%02X-%02X-%02X-%02X-%02X\n", g.data1, g.data2,
                     g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6],
                     g.data4[7]);
    } else if (SameIgnoringCase(text, "<BREAK>")) {
        std::fputs(kDash, f);
    } else {
        std::fputs(text, f);
    }
    std::fclose(f);
}

// Processor vendor, family and caches, processor count and memory, as the log header shows them.
void GhwDevice::LogSystemInfo(void* file) {
    FILE* f = static_cast<FILE*>(file);
    uint32_t r[4];
    char vendor[13] = {};
    plat_CpuId(0, r);
    uint32_t highest = r[0];
    std::memcpy(vendor, &r[1], 4);
    std::memcpy(vendor + 4, &r[3], 4);
    std::memcpy(vendor + 8, &r[2], 4);
    int type = 0, family = 0, model = 0, stepping = 0, l1Code = 0, l1Data = 0, l2 = 0;
    bool mmx = false, now3d = false, simd = false, cachesKnown = false;
    bool intel = std::strcmp(vendor, "GenuineIntel") == 0, amd = std::strcmp(vendor, "AuthenticAMD") == 0;
    if (intel || amd) {
        plat_CpuId(1, r);
        type = (r[0] >> 12) & 3, family = (r[0] >> 8) & 15, model = (r[0] >> 4) & 15, stepping = r[0] & 15;
        mmx = (r[3] >> 23) & 1, simd = (r[3] >> 25) & 1;
    }
    if (intel && highest > 1) {
        plat_CpuId(2, r);
        int times = r[0] & 0xFF;
        for (int t = 0; t < times && t < 16; ++t) {
            if (t > 0) plat_CpuId(2, r);
            for (int reg = 0; reg < 4; ++reg) {
                if (r[reg] & 0x80000000u) continue;
                for (int b = reg == 0 ? 1 : 0; b < 4; ++b) {
                    uint32_t d = (r[reg] >> (b * 8)) & 0xFF;
                    if (d == 0x06 || d == 0x08) l1Code = d == 0x06 ? 8 : 16, cachesKnown = true;
                    if (d == 0x0A || d == 0x0C) l1Data = d == 0x0A ? 8 : 16, cachesKnown = true;
                    if (d >= 0x40 && d <= 0x45) l2 = d == 0x40 ? 0 : 64 << (d - 0x40), cachesKnown = true;
                }
            }
        }
    } else if (amd) {
        plat_CpuId(0x80000001u, r);
        now3d = (r[3] >> 31) & 1;
        uint32_t ext = r[0] & 0xFFFF;
        plat_CpuId(0x80000005u, r);
        l1Code = int(r[3] >> 24), l1Data = int(r[2] >> 24);
        if (ext >= 6) {
            plat_CpuId(0x80000006u, r);
            l2 = int(r[2] >> 16);
        }
        cachesKnown = true;
    }
    if (!intel && !amd) type = family = model = stepping = 0;
    PlatMemoryStatus mem = plat_MemoryStatus();
    std::fprintf(f, "CPU class: %s ~%iMhz (%i)  with:%s%s%s\n", vendor, int(ghw_MeasureCpuClock() / 1000000),
                 plat_ProcessorCount(), mmx ? " MMX" : " -", now3d ? " 3DNOW" : " -", simd ? " SIMD" : " -");
    std::fprintf(f, "           %i/%i/%i/%i\n", type, family, model, stepping);
    if (cachesKnown)
        std::fprintf(f, "           L1 chip cache: %iK/%iK (code/data)\n           L2 chip cache: %iK\n", l1Code,
                     l1Data, l2);
    else std::fputs("           chip cache: unknown\n", f);
    std::fprintf(f, "Memory:    Physical:  %4iMb  (%iMb available)\n", int(mem.physTotal >> 20),
                 int(mem.physFree >> 20));
    std::fprintf(f, "           Page File: %4iMb  (%iMb available)\n", int(mem.swapTotal >> 20),
                 int(mem.swapFree >> 20));
}

// ---- processor clock

void ghw_SetCpuClock(uint32_t hz) {
    g_cpuClock = hz;
    g_cpuClockFixed = hz != 0;
}

// The cycle counter's count over one short spin on the monotonic clock. Both clocks run on
// through any preemption alike, so a single reading is as good as the retries a loaded machine
// would otherwise keep asking for; the interval only has to be long against the few reads that
// bracket it. Measured once and cached.
uint32_t ghw_MeasureCpuClock() {
    if (g_cpuClock) return g_cpuClock;
    // The cost of the serialising CPUID and a counter read, taken out of the count: the least of
    // 50 back-to-back pairs, the first time only.
    static uint64_t cost = 0xFFFFFF;
    uint32_t regs[4];
    if (cost == 0xFFFFFF) {
        for (int i = 0; i < 50; ++i) {
            plat_CpuId(0, regs);
            uint64_t a = plat_ReadTsc();
            plat_CpuId(0, regs);
            uint64_t b = plat_ReadTsc();
            if (b - a < cost) cost = b - a;
        }
    }
    const uint64_t interval = 2000000;  // 2 ms, in nanoseconds: a few million cycles at any clock
    plat_CpuId(0, regs);
    const uint64_t start = plat_ReadTsc();
    const uint64_t q0 = plat_Nanoseconds();
    uint64_t q2;
    do q2 = plat_Nanoseconds();
    while (q2 - q0 < interval);
    plat_CpuId(0, regs);
    const uint64_t end = plat_ReadTsc();
    const double seconds = double(q2 - q0) / 1e9;
    const uint64_t counted = end - start, cycles = counted > 2 * cost ? counted - 2 * cost : 0;
    // The answer is in Hz in 32 bits: clocks above 4294 MHz read as that.
    const double mhz = std::min(double(cycles) / seconds * 0.000001 + 1.0, 4294.0);
    g_cpuClock = uint32_t(mhz) * 1000000u;
    return g_cpuClock;
}

// ---- workarounds

void GhwDevice::ApplyVendorWorkarounds() {
    textureMemory = device->GetAvailableTextureMem();
    ghw_Logf("Approx Tex Mem: %5.1fMb\n", double(textureMemory) / 1048576.0);
    noMultitexture = threeStageDetail = noCurrentFirstArg = maxTextureSize = 0;
    forcedPerms = nullptr;
    noTextureMatrix = staticVB = multilight = multipass = textures16 = 0;
    nvidiaGf4 = nvidiaNv30 = atiR200 = forceBlend = 0;
    dxt = m_pD3D->CheckDeviceFormat(adapter, displayFormat, 0, GFXRTYPE_TEXTURE, GFXFMT_DXT3) == GFX_OK;
    GfxAdapterIdentifier id{};
    if (m_pD3D->GetAdapterIdentifier(adapter, 0, &id) != GFX_OK) return;
    whql = id.whqlLevel != 0;
    adapterGuid = id.deviceIdentifier;
    const GfxGuid& g = adapterGuid;
    uint32_t dev = id.deviceId;
    // This adapter's identifier names the 3dfx board of device id 2, whatever ids it reports.
    const bool voodoo2 = GuidIs(g, "D7B70EE0-4340-11CF-7D63-0120A5C2C935");
    uint32_t vendor = voodoo2 ? 0x121A : id.vendorId;
    if (voodoo2) dev = 2;
    switch (vendor) {
    case 0x003D: Log("VENDOR_REAL3D\n"); break;
    case 0x1002:
        Log("VENDOR_ATI\n");
        if (dev == 0x4742) {
            forcedPerms = kAtiA;
            noMultitexture = 1;
        } else if (dev == 0x4C42 || dev == 0x4C49 || dev == 0x4C4D || dev == 0x4C50 || dev == 0x4C52) {
            forcedPerms = kAtiB;
            Log("Tristrip workaround enabled\n");
        } else if (dev == 0x514C || dev == 0x514E || dev == 0x514F) {
            atiR200 = 1;
        }
        break;
    case 0x10D9:
    case 0x1142: noMultitexture = 1; break;
    case 0x102B: Log("VENDOR_MATROX\n"); break;
    case 0x104C:
    case 0x1163: Log("VENDOR_DIAMOND\n"); break;
    case 0x105D: Log("VENDOR_NUMBER9\n"); break;
    case 0x110B: Log("VENDOR_LEADTEK\n"); break;
    case 0x10DE: {
        Log("VENDOR_NVIDIA\n");
        // The build is the low word of the version's low part (sub-version above it).
        uint32_t build = uint32_t(id.driverVersion & 0xFFFF);
        // Drivers before build 650 get no dynamic lights: light_Alloc refuses them while the
        // multilight flag is set.
        if (build < 650) {
            multilight = 1;
            Log("Multilight workaround enabled\n");
        }
        if (build >= 4000 && build <= 4299) {
            multipass = 1;
            Log("Multipass workaround enabled\n");
        }
        if (dev == 0x20 && GuidIs(g, "D7B71E3E-4360-11CF-DD73-5125A6C2C935")) maxTextureSize = 256;
        if (dev == 0x100 || dev == 0x101 || dev == 0x103) {
            if (GuidIs(g, "D7B71E3E-4240-11CF-1F77-2070BFC2CD35")) {
                maxTextureSize = 256;
                Log("Texsize workaround enabled\n");
            }
            noTextureMatrix = 1;
        }
        if (dev == 0x110 || dev == 0x111 || dev == 0x113) {
            Log("StaticVB workaround enabled\n");
            staticVB = 1;
        }
        if (dev >= 0x250 && dev <= 0x25F) nvidiaGf4 = 1;
        if (dev >= 0x300) nvidiaNv30 = 1;
        break;
    }
    case 0x8086:
        Log("VENDOR_INTEL\n");
        if ((dev == 0x7800 && id.subSysId != 0x01001092u) || dev == 0x7121 || dev == 0x7125) noCurrentFirstArg = 1;
        break;
    case 0x121A:
        Log("VENDOR_3DFX\n");
        maxTextureSize = 256;
        textures16 = 1;
        forceBlend = 1;
        if (dev == 1 || dev == 3) {
            noMultitexture = threeStageDetail = 1;
        } else if (dev == 2) {
            bool b = GuidIs(g, "D7B71CFA-4342-11CF-7D63-0120A7C2C935") ||
                     GuidIs(g, "D7B71CFA-4342-11CF-CF67-0120A6C2C935") ||
                     GuidIs(g, "D7B71CFA-4342-11CF-7D63-0120A5C2C935") ||
                     GuidIs(g, "D7B71CFA-4342-11CF-EE62-0120A6C2C935");
            forcedPerms = b ? k3dfxB : k3dfxA;
            noMultitexture = threeStageDetail = 1;
        } else if (dev == 5) {
            Log("VOODOO3\n");
            noCurrentFirstArg = 1;
            forcedPerms = kVoodoo3;
            noMultitexture = threeStageDetail = 1;
        }
        break;
    default: break;
    }
}

// ---- capability record

int32_t GhwDevice::GetCaps(GhwCaps* caps, uint32_t a) {
    if (!caps) return -1;
    std::memset(caps, 0, sizeof *caps);
    if (!m_pD3D) return GHW_ERR_NOTINIT;
    if (a >= adapterCount) return GHW_ERR_BADADAPTER;
    GfxDeviceCaps c{};
    if (m_pD3D->GetDeviceCaps(a, &c) != GFX_OK) return -1;
    bool inUse = device && a == adapter;
    caps->alwaysOne1 = caps->alwaysOne2 = caps->alwaysOne3 = 1;
    caps->maxTexWidth = c.maxTextureWidth ? int32_t(c.maxTextureWidth) : 256;
    caps->maxTexHeight = c.maxTextureHeight ? int32_t(c.maxTextureHeight) : 256;
    if (maxTextureSize) {
        caps->maxTexWidth = std::min(caps->maxTexWidth, maxTextureSize);
        caps->maxTexHeight = std::min(caps->maxTexHeight, maxTextureSize);
    }
    caps->maxAspect = c.maxTextureAspectRatio ? int32_t(c.maxTextureAspectRatio) : 8;
    caps->maxTextures = c.maxSimultaneousTextures ? int32_t(c.maxSimultaneousTextures) : 1;
    caps->texOpCaps = !noMultitexture && (c.textureOpCaps & (GFXTEXOPCAPS_DISABLE | GFXTEXOPCAPS_SELECTARG2)) ? 1 : 0;
    caps->agpTextures = int32_t(c.devCaps & GFXDEVCAPS_TEXTURENONLOCALVIDMEM);
    caps->texMemory = textureMemory;
    caps->cubeMaps = (c.textureCaps & GFXPTEXTURECAPS_CUBEMAP) != 0;
    caps->volumeTextures = (c.textureCaps & GFXPTEXTURECAPS_VOLUMEMAP) != 0;
    caps->isWindows2000 = osKind == 4;
    caps->drawPrimTL = (c.devCaps & GFXDEVCAPS_DRAWPRIMTLVERTEX) != 0;
    caps->drawPrim2 = (c.devCaps & GFXDEVCAPS_DRAWPRIMITIVES2) != 0;
    caps->drawPrim2Ex = (c.devCaps & GFXDEVCAPS_DRAWPRIMITIVES2EX) != 0;
    caps->dx8Driver = c.maxStreams != 0;
    if (inUse) {
        caps->whql = whql != 0;
    } else {
        GfxAdapterIdentifier id{};
        caps->whql = m_pD3D->GetAdapterIdentifier(a, 0, &id) == GFX_OK && id.whqlLevel != 0;
    }
    caps->hwTnL = (c.devCaps & GFXDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    caps->hwPixelShaders = (c.pixelShaderVersion & 0xFFFF) != 0;
    caps->hwVertexShaders =
        (c.vertexShaderVersion & 0xFFFF) != 0 && caps->hwPixelShaders && c.maxVertexShaderConst != 0;
    caps->paletteSkinning = c.maxVertexBlendMatrixIndex > 0 && c.maxVertexBlendMatrices >= 24;
    caps->texMatrixReflection = noTextureMatrix ? 0 : 1;
    if (inUse) caps->aaModes = int32_t(CheckAAModes(a, present.backBufferFormat, present.windowed != 0));
    caps->fullscreenGamma = (c.caps2 & GFXCAPS2_FULLSCREENGAMMA) != 0;
    caps->staticVBOk = staticVB ? 0 : 1;
    caps->multilight = multilight != 0;
    caps->multipass = multipass != 0;
    caps->nvidiaGf4 = nvidiaGf4 != 0;
    caps->nvidiaNv30 = nvidiaNv30 != 0;
    caps->atiR200 = atiR200 != 0;
    caps->fogTable = (c.rasterCaps & GFXPRASTERCAPS_FOGTABLE) != 0;
    caps->wFog = (c.rasterCaps & GFXPRASTERCAPS_WFOG) != 0;
    return 0;
}

int32_t GhwDevice::GetCurrentCaps(GhwCaps* caps) { return GetCaps(caps, adapter); }

int32_t ghw_GetAdapterCaps(uint32_t adapter, GhwCaps* caps) {
    if (!caps) return -1;
    ghw_Device().GetCaps(caps, adapter);
    return 0;
}

// ---- display modes

void ghw_ForgetValidatedAdapter() { g_lastValidatedAdapter = 0xFFFFFFFFu; }

int32_t GhwDevice::ValidateDisplayMode(uint32_t a, int32_t width, int32_t height, int32_t depthMode) {
    if (!m_pD3D) return GHW_ERR_NOTINIT;
    if (a != g_lastValidatedAdapter) {
        if (m_pD3D->GetAdapterIdentifier(a, GFXENUM_NO_WHQL_LEVEL, &g_lastIdentifier) != GFX_OK) return -1;
        g_lastValidatedAdapter = a;
    }
    ghw_Logf("ValidateDisplayMode:  device:%ld   %ldx%ld  %s\n", long(a), long(width), long(height),
             ghw_DepthFormatName(depthMode));
    bool listed = false;
    for (const ModeList& list : kModeLists) {
        if (list.vendor != g_lastIdentifier.vendorId || g_lastIdentifier.deviceId < list.firstDevice ||
            g_lastIdentifier.deviceId > list.lastDevice)
            continue;
        for (int i = 0; i < list.count; ++i) {
            const ModeEntry& e = list.entries[i];
            auto match = [](int32_t entry, int32_t value) { return entry == kAny || entry == value; };
            if (!match(e.width, width) || !match(e.height, height) || !match(e.depthMode, depthMode)) continue;
            if (!e.allowed) return -1;
            listed = true;
        }
        break;
    }
    int32_t count = 0;
    const GhwCombination* rows = ghw_Combinations(depthMode, &count);
    if (!rows) return GHW_ERR_BADADAPTER;
    for (int32_t i = 0; i < count; ++i)
        if (ghw_CombinationWorks(a, rows[i], false)) return listed ? 0 : GHW_ERR_MODENOTLISTED;
    return -1;
}

int32_t ghw_ValidateDisplayMode(uint32_t adapter, int32_t width, int32_t height, int32_t depthMode) {
    return ghw_Device().ValidateDisplayMode(adapter, width, height, depthMode);
}
