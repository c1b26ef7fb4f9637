// Terrain settings ("<map>.trn") and the map data of a mission: depth map, height pyramid, char,
// foliage and shadow maps, the surface table of the tile strip and the multiplayer tile data.
//
// Depth file: 1024 x 1024 unsigned bytes, row 0 first, no header; sample = byte x scale.
//
// Surface file ".TSD" (text): lines "INDEX_<n> TSD_<NAME>", n 0..255; other lines are ignored.
//
// Multiplayer tile file ".TIL" (little-endian):
//   0   4   magic "0lit" (0x30 0x6C 0x69 0x74)
//   4   4   record count
//   8   4   block size (count x 12 + 16) in memory; carried
//   12  4   0; carried
//   16  12 x count records: s32 x (16.16, low x), s32 y (16.16, negated), u8 tile, u8 flags, 2 unused
//
// Join-time tile chunk (host to client): s16 first record index (-1: the 16-byte header follows and
// the records start at 0), s16 end index, [header], (end - first) records of 12 bytes.
//
// Shadow map "<mission>.smp": a 24-bit PCX of 1024 x 1024, each pixel grey = shadow height / 128.
#include <strings.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "character/rec.h"
#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/mission_clock.h"
#include "engine/startup.h"
#include "engine/util.h"
#include "gfx/ghw.h"
#include "gfx/imagefile.h"
#include "net/netmode.h"
#include "render/trn_draw.h"
#include "terrain/cfg_detail.h"
#include "terrain/env.h"
#include "terrain/tile_strip.h"
#include "terrain/trn.h"
#include "terrain/trn_cells.h"
#include "terrain/trn_lod.h"

TrnState trn_State;

namespace {

// The night lighting of the terrain: the mission's night flag, or a terrain colour below the
// daylight grey.
int32_t g_nightLighting = 0;

constexpr const char* kSurfaceNames[TSD_COUNT] = {
    "TSD_NULL",       "TSD_DIRT",     "TSD_GRASS", "TSD_SNOW",    "TSD_CEMENT",    "TSD_SAND",  "TSD_PACKEDDIRT",
    "TSD_UNDERWATER", "TSD_RAILROAD", "TSD_MUD",   "TSD_ICE",     "TSD_QUICKSAND", "TSD_STONE", "TSD_WOOD",
    "TSD_METAL",      "TSD_GLASS",    "TSD_CLOTH", "TSD_FOLIAGE", "TSD_HMETAL",    "TSD_FLESH"};

// Parse state of the settings reader.
int32_t g_foliageOpen = 0;
int32_t g_sectorLine = 0;

// Quality values kept for the drawing.
int32_t g_high = 0, g_shadows = 0, g_foliageMode = 0;
int32_t g_enhancedPath = 0, g_pixelShaderPath = 0;

// A decimal fraction times 65536, saturated.
int32_t parseFix(const char* s) {
    if (!s) return 0;
    char* end = nullptr;
    double v = std::strtod(s, &end);
    if (end == s || !std::isfinite(v)) return 0;
    v *= 65536.0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

const char* arg(const TokenLine* line, int i) { return i < line->count ? line->word[i] : ""; }

bool isPow2(int32_t n) { return (n & (n - 1)) == 0; }

void* allocNamed(size_t bytes, const char* name) { return mem_AllocNamed(bytes, 16, 0, name); }
void freeIf(void* p) {
    if (p) mem_Free(p);
}

}  // namespace

const char* trn_SurfaceName(int32_t type) { return type >= 0 && type < TSD_COUNT ? kSurfaceNames[type] : nullptr; }

// ---------------------------------------------------------------- settings

void trn_ResetSettings() {
    std::memset(&trn_State.settings, 0, sizeof trn_State.settings);
    trn_State.settings.scale = 128;
    trn_State.settings.detailDensity = 128;
    trn_State.settings.highDetail = (cfg_TerrainDetail >= 3 || rec_State.captureFlags != 0) ? 1 : 0;
    g_foliageOpen = 0;
    g_sectorLine = 0;
}

int32_t trn_ParseLine(const TokenLine* line, int32_t) {
    if (!line || line->count < 1) return 0;
    TerrainSettings& s = trn_State.settings;
    const char* key = line->word[0];
    auto is = [key](const char* k) { return strcasecmp(key, k) == 0; };

    if (g_foliageOpen) {
        if (s.foliageCount >= TRN_FOLIAGE_KINDS) {
            // A fifth block is skipped whole.
            if (is("end")) g_foliageOpen = 0;
            return 0;
        }
        TerrainFoliageEntry& f = s.foliage[s.foliageCount];
        if (is("end")) {
            ++s.foliageCount;
            g_foliageOpen = 0;
        } else if (is("graphic")) {
            str_Copy(f.graphic, sizeof f.graphic, arg(line, 1));
        } else if (is("stampdown_file")) {
            str_Copy(f.stampdownFile, sizeof f.stampdownFile, arg(line, 1));
        } else if (is("stampdown_color")) {
            f.stampdownColor = util_ReadInt(arg(line, 1)).value;
        } else if (is("color_lower")) {
            f.colorLower = util_ReadInt(arg(line, 1)).value;
        } else if (is("color_upper")) {
            f.colorUpper = util_ReadInt(arg(line, 1)).value;
        } else if (is("stampdown_radius")) {
            f.stampdownRadius = parseFix(arg(line, 1));
        } else if (is("match")) {
            for (int i = 0; i < 4 && i + 1 < line->count; ++i)
                f.match[i] = static_cast<uint8_t>(util_ReadInt(line->word[i + 1]).value);
        } else if (is("attrib")) {
            for (int i = 1; i <= 7 && i < line->count; ++i)
                if (strcasecmp(line->word[i], "forceon") == 0) f.attrib |= 1;
        }
        return 0;
    }

    struct NameKey {
        const char* key;
        char* field;
    };
    const NameKey names[] = {
        {"polytrn_depthmap", s.depthMap},     {"polytrn_colormap", s.colorMap}, {"polytrn_detailmap", s.detailMap},
        {"polytrn_charmap", s.charMap},       {"polytrn_polydata", s.polyData}, {"polytrn_tileinfo", s.tileInfo},
        {"polytrn_foliagemap", s.foliageMap},
    };
    for (const NameKey& n : names)
        if (is(n.key)) {
            str_Copy(n.field, TRN_NAME_SIZE, arg(line, 1));
            return 0;
        }
    if (is("foliage")) {
        g_foliageOpen = 1;
    } else if (is("polytrn_tilestrip")) {
        str_Copy(s.tileStrip, sizeof s.tileStrip, arg(line, 1));
        str_Copy(s.tileStripSurface, sizeof s.tileStripSurface, arg(line, 1));
        util_SetExtension(s.tileStripSurface, sizeof s.tileStripSurface, "TSD");
    } else if (is("polytrn_wrapx")) {
        s.wrapX = util_ReadInt(arg(line, 1)).value;
    } else if (is("polytrn_wrapy")) {
        s.wrapY = util_ReadInt(arg(line, 1)).value;
    } else if (is("polytrn_detaildensity")) {
        s.detailDensity = util_ReadInt(arg(line, 1)).value;
    } else if (is("polytrn_sectorcount")) {
        s.sectorCount = util_ReadInt(arg(line, 1)).value;
    } else if (is("polytrn_scale")) {
        s.scale = util_ReadInt(arg(line, 1)).value;
    } else if (is("polytrn_origin")) {
        s.originX = util_ReadInt(arg(line, 1)).value;
        s.originY = util_ReadInt(arg(line, 2)).value;
    } else if (is("lock_topleft") || is("lock_topright") || is("lock_bottomleft") || is("lock_bottomright")) {
        int q = is("lock_topleft") ? 0 : is("lock_topright") ? 1 : is("lock_bottomleft") ? 2 : 3;
        s.lock[q][0] = util_ReadInt(arg(line, 1)).value;
        s.lock[q][1] = util_ReadInt(arg(line, 2)).value;
    } else if (is("polytrn_sectors")) {
        if (g_sectorLine < TRN_SECTORS) {
            int32_t n = std::min(std::max(s.sectorCount, 0), TRN_SECTORS);
            // Missing words read as 0.
            for (int i = 0; i < n; ++i) s.sectors[g_sectorLine][i] = util_ReadInt(arg(line, i + 1)).value;
        }
        if (g_sectorLine < INT32_MAX) ++g_sectorLine;
        s.sectorLines = g_sectorLine;
    }
    return 0;
}

const char* trn_ValidateSettings(const TerrainSettings& s) {
    if (!s.colorMap[0]) return "!Polytrn Color Map not specified";
    if (!s.detailMap[0]) return "!Polytrn Detail Map not specified";
    if (!s.polyData[0]) return "!Polytrn PolyData not specified";
    if (s.sectorLines > 16) return "!Polytrn Sectors exceed 16 lines";
    if (s.sectorCount > 16) return "!Polytrn Sector Count exceeds 16";
    // A count of 0 (or below) leaves no terrain at all: refused with the power-of-two message.
    if (s.sectorLines <= 0 || !isPow2(s.sectorLines)) return "!Polytrn Sector linecount not power of 2";
    if (s.sectorCount <= 0 || !isPow2(s.sectorCount)) return "!Polytrn Sector Count not power of 2";
    return nullptr;
}

void trn_FillSectorMap(TerrainSettings* s) {
    int32_t c = std::clamp(s->sectorCount, 1, TRN_SECTORS);
    int32_t l = std::clamp(s->sectorLines, 1, TRN_SECTORS);
    for (int r = 0; r < l; ++r)
        for (int col = c; col < TRN_SECTORS; ++col)
            s->sectors[r][col] = s->wrapX ? s->sectors[r][col - c] : s->sectors[r][col - 1];
    for (int r = l; r < TRN_SECTORS; ++r)
        for (int col = 0; col < TRN_SECTORS; ++col)
            s->sectors[r][col] = s->wrapY ? s->sectors[r - l][col] : s->sectors[r - 1][col];
}

void trn_LoadConfig(const char* settingsName, const char* environmentName) {
    env_SetDefaults();
    trn_ResetSettings();
    env_Load(settingsName, environmentName, trn_ParseLine);
    if (mission_TileStripName[0]) {
        TerrainSettings& s = trn_State.settings;
        str_Copy(s.tileStrip, sizeof s.tileStrip, mission_TileStripName);
        util_SetExtension(s.tileStrip, sizeof s.tileStrip, "TGA");
        str_Copy(s.tileStripSurface, sizeof s.tileStripSurface, mission_TileStripName);
        util_SetExtension(s.tileStripSurface, sizeof s.tileStripSurface, "TSD");
    }
    if (const char* error = trn_ValidateSettings(trn_State.settings)) main_ProgramError(error);
    trn_FillSectorMap(&trn_State.settings);
}

// ---------------------------------------------------------------- quality and set-up

void trn_SetQuality(float detail, int32_t high, int32_t shadows, int32_t foliageMode) {
    detail = std::clamp(detail, 0.0f, 1.0f);
    trn_State.lodDistanceFactor = 0.25f + 0.75f * detail;
    g_high = high;
    g_shadows = shadows;
    g_foliageMode = foliageMode;
}

int32_t trn_FoliageMode() { return g_foliageMode; }
int32_t trn_HighDetail() { return g_high; }
int32_t trn_ShadowsOn() { return g_shadows > 0; }
int32_t trn_PixelShaderPath() { return g_pixelShaderPath; }
int32_t trn_EnhancedPath() { return g_enhancedPath; }

void trn_SetTint(uint32_t colour) {
    trn_State.map.tint = (colour & 0xFFFFFF) | 0xFF000000u;
    trn_State.map.tintHalf = ((colour >> 1) & 0x7F7F7F) | 0xFF000000u;
}

void trn_SetLockCorners(const int32_t lock[4][2]) {
    for (int q = 0; q < 4; ++q)
        for (int a = 0; a < 2; ++a) trn_State.map.lock[q][a] = lock[q][a] ? 1 : 0;
}

void trn_SetDetailDensity(int32_t density) { trn_State.detailScale = static_cast<float>(density) / 512.0f; }

void trn_Load(uint32_t waterOverride, int32_t nightFlag) {
    int32_t detail = cfg_TerrainDetail;
    int32_t foliageMode = cfg_Foliage == 0 ? 0 : (detail == 2 || detail == 3) ? 2 : 1;
    trn_SetQuality(static_cast<float>(detail + 1) * 0.33f, detail >= 2, cfg_ShadowCount, foliageMode);
    trn_SetTint(env_State.terrainColour);
    g_nightLighting = nightFlag;
    if ((env_State.terrainColour & 0xC0C0C0) != 0xC0C0C0) g_nightLighting = 1;
    env_State.fogDistanceDefault = ghw_CurrentCaps().hwTnL ? 0x4000000 : 0x3000000;
    if (server_IsHost()) env_State.fogDistanceDefault = 0x4000000;
    if (waterOverride & 0x80000000u) env_State.waterHeight = static_cast<int32_t>(waterOverride & 0x7FFFFFFFu);
    str_Copy(trn_State.settings.missionTile, sizeof trn_State.settings.missionTile, mission_Name);
    util_SetExtension(trn_State.settings.missionTile, sizeof trn_State.settings.missionTile, "TIL");
    util_SetExtension(trn_State.settings.tileInfo, sizeof trn_State.settings.tileInfo, "TIL");
    trn_SetFoliageEntries();
    trn_LoadMapData(trn_State.settings);
}

// ---------------------------------------------------------------- map data

int32_t trn_Log2Width(int32_t width) {
    if (width < 2) return 0;
    int32_t n = 0;
    while (width > 3) {
        width >>= 1;
        ++n;
    }
    return n + 1;
}

int trn_LoadDepthMap(const char* name, int32_t scale) {
    if (trn_State.map.depth) return 0;
    trn_State.map.depth = static_cast<uint16_t*>(allocNamed(size_t{TRN_MAP_SIZE} * TRN_MAP_SIZE * 2, "PolyTrn Depth"));
    if (!trn_State.map.depth) {
        main_AddStartupError(STARTUP_MEMORY_FAILED, "Polytrn", "depthmap");
        return -1;
    }
    std::memset(trn_State.map.depth, 0, size_t{TRN_MAP_SIZE} * TRN_MAP_SIZE * 2);
    if (!name || !name[0] || !file_Exists(name)) return 0;
    const size_t n = size_t{TRN_MAP_SIZE} * TRN_MAP_SIZE;
    // The file has no header, so its size is the only sign of a cut or foreign file: anything but
    // exactly one byte per sample is refused whole and the ground stays flat.
    auto refuse = [name](const char* why, long long size) {
        std::fprintf(stderr, "Polytrn: depth map %s %s (%lld bytes, not %zu)\n", name, why, size, n);
        main_AddStartupError(STARTUP_FILE_NOT_FOUND, "Polytrn", "depthmap");
        return 1;
    };
    const int32_t size = file_FileSizeEx(name);
    if (size < 0 || size_t(size) != n) return refuse("has the wrong size", size);
    auto* raw = static_cast<uint8_t*>(allocNamed(n, "PolyTrn raw depth"));
    if (!raw) {
        main_AddStartupError(STARTUP_MEMORY_FAILED, "Polytrn", "depthmap");
        return 1;
    }
    bool whole = file_OpenEx(name) >= 0;
    if (whole) {
        for (int r = 0; r < TRN_MAP_SIZE && whole; ++r)
            whole = file_ReadEx(raw + size_t(r) * TRN_MAP_SIZE, TRN_MAP_SIZE) == TRN_MAP_SIZE;
        file_Close();
    }
    if (!whole) {
        mem_Free(raw);
        return refuse("cannot be read whole", size);
    }
    const uint32_t sc = static_cast<uint32_t>(std::clamp(scale, 0, TRN_MAX_SCALE));
    for (size_t i = 0; i < n; ++i) trn_State.map.depth[i] = static_cast<uint16_t>(raw[i] * sc);
    // Each quadrant is smoothed on its own, its outer rows and columns kept.
    auto b = [raw](int r, int c) -> uint32_t { return raw[size_t(r & 1023) * TRN_MAP_SIZE + (c & 1023)]; };
    for (int qr = 0; qr < TRN_MAP_SIZE; qr += TRN_QUADRANT_SIZE)
        for (int qc = 0; qc < TRN_MAP_SIZE; qc += TRN_QUADRANT_SIZE)
            for (int r = qr + 2; r <= qr + 499; ++r)
                for (int c = qc + 2; c <= qc + 499; ++c) {
                    uint32_t sum = b(r - 1, c - 1) + 2 * b(r - 1, c) + b(r - 1, c + 1) + 2 * b(r, c - 1) + 4 * b(r, c) +
                                   2 * b(r, c + 1) + b(r + 1, c - 1) + 2 * b(r + 1, c) + b(r + 1, c + 1);
                    trn_State.map.depth[size_t(r) * TRN_MAP_SIZE + c] = static_cast<uint16_t>((sum * sc) >> 4);
                }
    mem_Free(raw);
    return 0;
}

namespace {
size_t pyramidOffset(int level) { return 2 * ((size_t{1} << (2 * level)) - 1) / 3; }
}  // namespace

const uint8_t* trn_PyramidCell(int level, int32_t row, int32_t column) {
    if (!trn_State.map.pyramid || level < 0 || level >= TRN_PYRAMID_LEVELS) return nullptr;
    int32_t side = 1 << level;
    return trn_State.map.pyramid + pyramidOffset(level) + 2 * (size_t(row & (side - 1)) * side + (column & (side - 1)));
}

int trn_BuildHeightPyramid() {
    TerrainMapData& m = trn_State.map;
    if (!m.pyramid) m.pyramid = static_cast<uint8_t*>(allocNamed(TRN_PYRAMID_BYTES, "PolyTrn mips"));
    if (!m.pyramid) {
        main_AddStartupError(STARTUP_MEMORY_FAILED, "Polytrn", "depthmapm");
        return -1;
    }
    std::memset(m.pyramid, 0, TRN_PYRAMID_BYTES);
    const uint16_t* d = m.depth;
    uint8_t* top = m.pyramid + pyramidOffset(9);
    for (int r = 2; r <= TRN_MAP_SIZE; r += 2)
        for (int c = 2; c <= TRN_MAP_SIZE; c += 2) {
            uint32_t lo = 0xFFFF, hi = 0;
            for (int i = r - 2; i <= r; ++i)
                for (int j = c - 2; j <= c; ++j) {
                    uint32_t v = d ? d[size_t(i & 1023) * TRN_MAP_SIZE + (j & 1023)] : 0;
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            uint8_t* cell = top + 2 * (size_t(r / 2 - 1) * 512 + (c / 2 - 1));
            cell[0] = static_cast<uint8_t>(std::min<uint32_t>(lo >> 7, 255));
            cell[1] = static_cast<uint8_t>(std::min<uint32_t>((hi + 127) >> 7, 255));
        }
    for (int level = 8; level >= 0; --level) {
        int side = 1 << level;
        uint8_t* dst = m.pyramid + pyramidOffset(level);
        const uint8_t* src = m.pyramid + pyramidOffset(level + 1);
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                const uint8_t* a = src + 2 * (size_t(2 * r) * (2 * side) + 2 * c);
                const uint8_t* b = a + 2 * (2 * side);
                uint8_t* o = dst + 2 * (size_t(r) * side + c);
                o[0] = std::min({a[0], a[2], b[0], b[2]});
                o[1] = std::max({a[1], a[3], b[1], b[3]});
            }
    }
    return 0;
}

namespace {

// A char or foliage picture: square, a power of two, at most 1024. Null (and a start-up error) when
// the file is there but unusable; null quietly when it is missing.
uint8_t* loadIndexMap(const char* name, const char* copyName, const char* what, int32_t* width, int32_t* log2) {
    *width = 0;
    *log2 = 0;
    if (!name || !name[0] || !file_Exists(name)) return nullptr;
    ImageRec8 img;
    image_ClearEx(&img);
    if (int r = image_ReadPCX8(&img, name); r != IMAGE_OK || !img.pixels) {
        std::fprintf(stderr, "Polytrn: %s %s cannot be read (%d)\n", what, name, r);
        image_FreeEx(&img);
        main_AddStartupError(STARTUP_FILE_NOT_FOUND, "Polytrn", what);
        return nullptr;
    }
    int32_t w = img.width, h = img.height;
    if (w != h || w <= 0 || w > TRN_MAP_SIZE || !isPow2(w)) {
        std::fprintf(stderr, "Polytrn: %s %s is %dx%d, not a square power of two up to 1024\n", what, name, w, h);
        main_AddStartupError(STARTUP_FILE_NOT_FOUND, "Polytrn", what);
        image_FreeEx(&img);
        return nullptr;
    }
    auto* copy = static_cast<uint8_t*>(allocNamed(size_t(w) * w, copyName));
    if (copy) std::memcpy(copy, img.pixels, size_t(w) * w);
    image_FreeEx(&img);
    if (!copy) {
        main_AddStartupError(STARTUP_MEMORY_FAILED, "Polytrn", what);
        return nullptr;
    }
    *width = w;
    *log2 = trn_Log2Width(w);
    return copy;
}

}  // namespace

int trn_LoadCharMap(const char* name) {
    TerrainMapData& m = trn_State.map;
    freeIf(m.charMap);
    m.charMap = loadIndexMap(name, "PolyTrn Charmap", "charmap", &m.charWidth, &m.charLog2);
    return m.charMap ? 0 : -1;
}

uint8_t trn_FoliageMaskOf(uint8_t value) {
    if (value == 0) return 0;
    uint8_t mask = 0;
    for (int k = 0; k < TRN_FOLIAGE_KINDS; ++k) {
        const TerrainFoliageEntry& f = trn_State.settings.foliage[k];
        if (!f.graphic[0]) continue;
        for (uint8_t m : f.match)
            if (m == value) mask = static_cast<uint8_t>(mask | (1u << k));
    }
    return mask;
}

int trn_LoadFoliageMap(const char* name) {
    TerrainMapData& m = trn_State.map;
    freeIf(m.foliageMap);
    m.foliageMap = loadIndexMap(name, "PolyTrn Foliagemap", "foliagemap", &m.foliageWidth, &m.foliageLog2);
    if (!m.foliageMap) return -1;
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = trn_FoliageMaskOf(static_cast<uint8_t>(v));
    size_t n = size_t(m.foliageWidth) * m.foliageWidth;
    for (size_t i = 0; i < n; ++i) m.foliageMap[i] = table[m.foliageMap[i]];
    return 0;
}

// Sun shadows run along each row. Column i's ray marches 256 steps from i - 179.2 towards i, 0.7
// columns a step (step k lies in column i + floor(0.7 k - 179.2)), at height (256 - k) x 256. From
// the first step that meets the ground on, it raises each column it passes to its height there;
// a column the ray crosses twice keeps the higher, first step.
//
// Every ray is the same shape shifted, so over any column the ray of a later source runs higher,
// by at least a step's drop per column. A column's shadow is therefore set by one ray: the latest
// source whose ray met the ground at or before the column. That makes each row two linear sweeps
// instead of a march along every ray (the 256 x 1024 x 1024 march took most of a mission start):
//  - first hits, sources left to right: column j stops the rays of the sources in (j, reach(j)],
//    those whose lowest step over j is at or below j's depth. A source's first hit is the earliest
//    column still in reach, the head of a queue of columns whose reach grows towards its tail;
//  - shading, sources right to left: each source shades the columns from its first hit up to where
//    a later source's shading began.
// Rows wrap, so both sweeps run 180 columns past the row's ends.
void trn_ComputeShadowMap(const uint16_t* depth, uint16_t* shadow) {
    constexpr int kSteps = 256, kSpan = 180, kMask = TRN_MAP_SIZE - 1;
    static_assert((TRN_MAP_SIZE & kMask) == 0, "rows wrap by masking");
    std::memset(shadow, 0, size_t{TRN_MAP_SIZE} * TRN_MAP_SIZE * 2);
    if (!depth) return;
    auto rayAt = [](int k) { return static_cast<uint16_t>((kSteps - k) * 256); };  // k >= 1
    // Per column offset c = -180..-1 from the source (index c + kSpan): the ray's first and last
    // step over it; 0.7 columns a step puts one or two steps over every column.
    int first[kSpan], last[kSpan];
    std::fill(std::begin(first), std::end(first), -1);
    for (int k = 0; k < kSteps; ++k) {
        const int tenths = 7 * k - 1792;  // step k lies at 0.7 k - 179.2, in column floor of that
        const int at = (tenths >= 0 ? tenths / 10 : -((-tenths + 9) / 10)) + kSpan;
        if (first[at] < 0) first[at] = k;
        last[at] = k;
    }
    // nearest[q]: the farthest-back offset whose lowest step is at most q x 256, so a column of
    // depth d stops the rays of sources up to -nearest[d >> 8] columns ahead; kSpan when none.
    int nearest[256];
    for (int q = 255, c = 0; q >= 0; --q) {
        while (c < kSpan && (kSteps - last[c]) > q) ++c;
        nearest[q] = c;
    }
    int hitAt[TRN_MAP_SIZE];  // each source's first hit column (may be below 0), or INT_MIN
    int queueColumn[TRN_MAP_SIZE + kSpan], queueReach[TRN_MAP_SIZE + kSpan];
    for (int row = 0; row < TRN_MAP_SIZE; ++row) {
        const uint16_t* d = depth + size_t(row) * TRN_MAP_SIZE;
        uint16_t* s = shadow + size_t(row) * TRN_MAP_SIZE;
        int head = 0, tail = 0;
        for (int x = -kSpan; x < TRN_MAP_SIZE; ++x) {
            if (x >= 0) {
                while (head < tail && queueReach[head] < x) ++head;
                hitAt[x] = head < tail ? queueColumn[head] : INT_MIN;
            }
            int c = nearest[d[x & kMask] >> 8];
            if (c == kSpan) continue;
            int reach = x - (c - kSpan);
            // A column reaching no further than an earlier one still queued is never the earliest.
            if (head == tail || reach > queueReach[tail - 1]) {
                queueColumn[tail] = x;
                queueReach[tail++] = reach;
            }
        }
        int shadedFrom = INT_MAX;  // columns from here up to the current source are shaded
        for (int x = TRN_MAP_SIZE + kSpan - 1; x >= 1; --x) {
            int wrap = x >= TRN_MAP_SIZE ? TRN_MAP_SIZE : 0;
            int hit = hitAt[x - wrap];
            if (hit == INT_MIN) continue;
            hit += wrap;
            int top = std::min({x - 1, shadedFrom - 1, TRN_MAP_SIZE - 1});
            for (int t = std::max(hit, 0); t <= top; ++t) {
                int c = t - x + kSpan;
                // The hit column takes the first step that met the ground, the rest their first step.
                int k = first[c];
                if (t == hit && rayAt(k) > d[t & kMask]) k = last[c];
                s[t] = rayAt(k);
            }
            shadedFrom = std::min(shadedFrom, hit);
            if (shadedFrom <= 0) break;
        }
    }
}

int trn_WriteShadowMap(const char* shadowFileName) {
    if (!trn_State.map.shadow) return -1;
    ImageRec img;
    image_Clear(&img);
    img.width = img.height = TRN_MAP_SIZE;
    img.pixelCount = TRN_MAP_SIZE * TRN_MAP_SIZE;
    img.pixels = static_cast<uint32_t*>(allocNamed(size_t(img.pixelCount) * 4, "PolyTrn Shd out"));
    if (!img.pixels) return -1;
    for (int32_t i = 0; i < img.pixelCount; ++i) {
        uint32_t g = std::min<uint32_t>(trn_State.map.shadow[i] / 128u, 255u);
        img.pixels[i] = 0xFF000000u | (g << 16) | (g << 8) | g;
    }
    int r = image_WritePCX(&img, shadowFileName);
    image_Free(&img);
    return r == IMAGE_OK ? 0 : -1;
}

int trn_BuildShadowMap(const char* shadowFileName) {
    const size_t n = size_t{TRN_MAP_SIZE} * TRN_MAP_SIZE;
    if (!trn_State.map.shadow) trn_State.map.shadow = static_cast<uint16_t*>(allocNamed(n * 2, "PolyTrn Shd"));
    if (!trn_State.map.shadow) {
        main_AddStartupError(STARTUP_MEMORY_FAILED, "Polytrn", "shadowmap");
        return -1;
    }
    std::memset(trn_State.map.shadow, 0, n * 2);
    if (!main_State.shadowMap && shadowFileName && shadowFileName[0] && file_Exists(shadowFileName)) {
        ImageRec img;
        image_Clear(&img);
        int r = image_ReadPCX(&img, shadowFileName);
        if (r != IMAGE_OK || img.width != TRN_MAP_SIZE || img.height != TRN_MAP_SIZE || !img.pixels) {
            std::fprintf(stderr, "Polytrn: shadow map %s is not a 1024x1024 picture\n", shadowFileName);
            image_Free(&img);
            main_AddStartupError(STARTUP_FILE_NOT_FOUND, "Polytrn", "shadowmap");
            mem_Free(trn_State.map.shadow);
            trn_State.map.shadow = nullptr;
            return -1;
        }
        for (size_t i = 0; i < n; ++i)
            trn_State.map.shadow[i] = static_cast<uint16_t>(128u * ((img.pixels[i] >> 16) & 0xFF));
        image_Free(&img);
        return 0;
    }
    trn_ComputeShadowMap(trn_State.map.depth, trn_State.map.shadow);
    if (main_State.shadowMap && shadowFileName && shadowFileName[0]) trn_WriteShadowMap(shadowFileName);
    return 0;
}

// ---------------------------------------------------------------- surface table and colour map

int32_t trn_ParseSurfaceLine(const TokenLine* line, int32_t) {
    if (!line || line->count < 1) return 0;
    const char* key = line->word[0];
    if (strncasecmp(key, "INDEX_", 6) != 0) return 0;
    const char* digits = key + 6;
    if (*digits < '0' || *digits > '9') return 0;
    char* end = nullptr;
    long n = std::strtol(digits, &end, 10);
    if (*end != '\0' || n < 0 || n > 255) return 0;
    int32_t type = 0;
    const char* name = arg(line, 1);
    for (int t = 0; t < TSD_COUNT; ++t)
        if (strcasecmp(name, kSurfaceNames[t]) == 0) type = t;
    trn_State.map.surface[n] = static_cast<uint8_t>(type);
    return 0;
}

int trn_LoadSurfaceTable(const char* name) {
    std::memset(trn_State.map.surface, 0, sizeof trn_State.map.surface);
    if (!name || !name[0] || !file_Exists(name)) return 1;
    return util_ReadTextFile(name, trn_ParseSurfaceLine, 0) == 0 ? 0 : 1;
}

int trn_LoadColorMap(const char* name) {
    freeIf(trn_State.map.colorMap);
    trn_State.map.colorMap = nullptr;
    ImageRec img;
    image_Clear(&img);
    if (int r = name && name[0] ? image_ReadTGA(&img, name) : IMAGE_NOT_FOUND; r != IMAGE_OK || !img.pixels) {
        std::fprintf(stderr, "Polytrn: colour map %s cannot be read (%d)\n", name ? name : "", r);
        image_Free(&img);
        main_AddStartupError(STARTUP_FILE_NOT_FOUND, "Polytrn", "colormap");
        return -1;
    }
    // The quadrant textures and every colour query address the map as 1024 x 1024 texels.
    if (img.width != TRN_MAP_SIZE || img.height != TRN_MAP_SIZE) {
        std::fprintf(stderr, "Polytrn: colour map %s is %dx%d, not 1024x1024\n", name, img.width, img.height);
        image_Free(&img);
        main_AddStartupError(STARTUP_FILE_NOT_FOUND, "Polytrn", "colormap");
        return -1;
    }
    const size_t n = size_t{TRN_MAP_SIZE} * TRN_MAP_SIZE;
    trn_State.map.colorMap = static_cast<uint32_t*>(allocNamed(n * 4, "PolyTrn colormap"));
    if (!trn_State.map.colorMap) {
        image_Free(&img);
        main_AddStartupError(STARTUP_MEMORY_FAILED, "Polytrn", "colormap");
        return -1;
    }
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = img.pixels[i], a = p >> 24;
        const uint32_t red = ((p >> 16) & 0xFF) * a / 256, green = ((p >> 8) & 0xFF) * a / 256,
                       blue = (p & 0xFF) * a / 256;
        trn_State.map.colorMap[i] = (a << 24) | (red << 16) | (green << 8) | blue;
    }
    image_Free(&img);
    return 0;
}

void trn_CreateTextures() {
    trn_ResetDecals();
    trn_LoadSurfaceTable(trn_State.settings.tileStripSurface);
    trn_LoadColorMap(trn_State.settings.colorMap);
    trn_CreateDeviceTextures();
}

// ---------------------------------------------------------------- multiplayer tile data

MpTileRecord trn_TileRecord(const MpTileData& data, int32_t index) {
    const uint8_t* p = data.block + TRN_TIL_HEADER + size_t(index) * TRN_TIL_RECORD;
    return {get_i32le(p), get_i32le(p + 4), p[8], p[9]};
}

void trn_FreeMpTileData() {
    freeIf(trn_State.map.tiles.block);
    trn_State.map.tiles = {};
}

namespace {
uint8_t* newTileBlock(int32_t count) {
    size_t bytes = size_t(count) * TRN_TIL_RECORD + TRN_TIL_HEADER;
    auto* block = static_cast<uint8_t*>(allocNamed(bytes, "PolyTrn MP TileData"));
    if (!block) return nullptr;
    std::memset(block, 0, bytes);
    put_u32le(block, TRN_TIL_MAGIC);
    put_i32le(block + 4, count);
    put_u32le(block + 8, static_cast<uint32_t>(bytes));
    return block;
}
}  // namespace

int trn_SetMpTileData(const uint8_t* file, size_t size) {
    if (!file || size < 4 || get_u32le(file) != TRN_TIL_MAGIC) return -1;
    if (size < TRN_TIL_HEADER) {
        std::fprintf(stderr, "Polytrn: tile file of %zu bytes ends inside its header\n", size);
        return -1;
    }
    int64_t count = get_i32le(file + 4);
    if (count < 0 || count > TRN_TIL_MAX_RECORDS ||
        TRN_TIL_HEADER + count * TRN_TIL_RECORD > static_cast<int64_t>(size)) {
        std::fprintf(stderr, "Polytrn: tile file announces %lld records for %zu bytes\n", static_cast<long long>(count),
                     size);
        return -1;
    }
    uint8_t* block = newTileBlock(static_cast<int32_t>(count));
    if (!block) return -1;
    std::memcpy(block + TRN_TIL_HEADER, file + TRN_TIL_HEADER, size_t(count) * TRN_TIL_RECORD);
    trn_FreeMpTileData();
    trn_State.map.tiles.block = block;
    trn_State.map.tiles.count = static_cast<int32_t>(count);
    trn_State.map.tiles.loaded = static_cast<int32_t>(count);
    if (count > TRN_TIL_MAX_SENT)
        std::fprintf(stderr, "Polytrn: tile file holds %lld records; clients receive the first %d\n",
                     static_cast<long long>(count), TRN_TIL_MAX_SENT);
    return 0;
}

int trn_PackMpTileData(uint8_t* chunk, int32_t chunkSize, int32_t* cursor, int32_t* written) {
    *written = 0;
    const MpTileData& t = trn_State.map.tiles;
    int32_t count = std::min(t.count, TRN_TIL_MAX_SENT);
    if (!t.block || *cursor < 0 || *cursor >= count || chunkSize < 4) return 1;
    int32_t pos = 4;
    int16_t first = static_cast<int16_t>(*cursor);
    if (*cursor == 0 && chunkSize - pos >= TRN_TIL_HEADER) {
        first = -1;
        std::memcpy(chunk + pos, t.block, TRN_TIL_HEADER);
        put_i32le(chunk + pos + 4, count);
        put_u32le(chunk + pos + 8, static_cast<uint32_t>(count * TRN_TIL_RECORD + TRN_TIL_HEADER));
        pos += TRN_TIL_HEADER;
    }
    int32_t fit = (chunkSize - pos) / TRN_TIL_RECORD;
    int32_t n = std::min(fit, count - *cursor);
    // A chunk with no room for a record would be sent for ever.
    if (n <= 0) return 1;
    std::memcpy(chunk + pos, t.block + TRN_TIL_HEADER + size_t(*cursor) * TRN_TIL_RECORD, size_t(n) * TRN_TIL_RECORD);
    pos += n * TRN_TIL_RECORD;
    *cursor += n;
    put_i16le(chunk, first);
    put_i16le(chunk + 2, static_cast<int16_t>(*cursor));
    *written = pos;
    return 0;
}

int trn_UnpackMpTileData(const uint8_t* chunk, size_t chunkSize) {
    if (!chunk || chunkSize < 4) return 1;
    int32_t first = get_i16le(chunk);
    int32_t end = get_i16le(chunk + 2);
    size_t pos = 4;
    int32_t count = trn_State.map.tiles.count;
    if (first == -1) {
        if (chunkSize < pos + TRN_TIL_HEADER || get_u32le(chunk + pos) != TRN_TIL_MAGIC) return 1;
        count = get_i32le(chunk + pos + 4);
        if (count < 0 || count > TRN_TIL_MAX_RECORDS) return 1;
        pos += TRN_TIL_HEADER;
        first = 0;
    } else if (first < 0 || !trn_State.map.tiles.block) {
        return 1;
    }
    if (end < first || end > count) return 1;
    uint64_t bytes = uint64_t(end - first) * TRN_TIL_RECORD;
    if (chunkSize - pos < bytes) return 1;
    if (get_i16le(chunk) == -1) {
        uint8_t* block = newTileBlock(count);
        if (!block) return 1;
        trn_FreeMpTileData();
        trn_State.map.tiles.block = block;
        trn_State.map.tiles.count = count;
        trn_State.map.tiles.loaded = 0;
    }
    std::memcpy(trn_State.map.tiles.block + TRN_TIL_HEADER + size_t(first) * TRN_TIL_RECORD, chunk + pos,
                size_t(bytes));
    trn_State.map.tiles.loaded = std::max(trn_State.map.tiles.loaded, end);
    return 0;
}

void trn_GetMpTileData(void** data, int32_t* size) {
    *data = nullptr;
    *size = 0;
}

namespace {
// The host loads the mission's tile file, else the settings' one, loose files first.
void loadHostTileData(const TerrainSettings& s) {
    trn_FreeMpTileData();
    int previous = file_SetLooseFirst(1);
    for (const char* name : {s.missionTile, s.tileInfo}) {
        if (!name[0] || !file_Exists(name)) continue;
        int32_t size = file_FileSizeEx(name);
        void* data = size > 0 ? file_LoadFileEx(name) : nullptr;
        if (!data) continue;
        const auto* bytes = static_cast<const uint8_t*>(data);
        int ok = trn_SetMpTileData(bytes, size_t(size)) == 0;
        // A file without the magic is simply not a tile file; one with it but cut short is broken.
        if (!ok && size >= 4 && get_u32le(bytes) == TRN_TIL_MAGIC)
            main_AddStartupError(STARTUP_FILE_NOT_FOUND, "Polytrn", "tiledata");
        mem_Free(data);
        if (ok) break;
    }
    file_SetLooseFirst(previous);
}
}  // namespace

int trn_LoadMapData(const TerrainSettings& s) {
    for (int r = 0; r < TRN_SECTORS; ++r)
        for (int c = 0; c < TRN_SECTORS; ++c) {
            int32_t e = s.sectors[r][c];
            trn_State.map.sectors[r][c] = (e >= 0 && e <= 4) ? e : 0;
        }
    trn_State.map.originX = std::clamp(s.originX, -(1 << 24), 1 << 24);
    trn_State.map.originY = std::clamp(s.originY, -(1 << 24), 1 << 24);
    trn_State.map.wrapMaskX = s.wrapX ? 0 : -16;
    trn_State.map.wrapMaskY = s.wrapY ? 0 : -16;
    trn_State.map.scale = s.scale;
    if (s.scale > TRN_MAX_SCALE) {
        std::fprintf(stderr, "Polytrn: scale %d above %d, clamped\n", s.scale, TRN_MAX_SCALE);
        trn_State.map.scale = TRN_MAX_SCALE;
    }
    const GhwCaps& caps = ghw_CurrentCaps();
    g_enhancedPath = caps.dx8Driver != 0;
    g_pixelShaderPath = caps.dx8Driver && caps.hwPixelShaders;

    // A refused depth file (1) leaves flat ground and a start-up error; only a failed allocation stops.
    if (trn_LoadDepthMap(s.depthMap, trn_State.map.scale) < 0) return -1;
    if (trn_InitLodStorage(TRN_MAP_SIZE, 64, trn_State.map.depth, s.polyData) != 0)
        main_AddStartupError(STARTUP_FILE_NOT_FOUND, "Polytrn", "polydata");
    trn_SetLockCorners(s.lock);
    trn_SetDetailDensity(s.detailDensity);
    if (trn_BuildHeightPyramid() != 0) return -1;
    trn_LoadCharMap(s.charMap);
    trn_LoadFoliageMap(s.foliageMap);
    trn_BuildQuadtree(TRN_MAP_SIZE, 64, 0, 0);
    char shadowName[TRN_NAME_SIZE];
    str_Copy(shadowName, sizeof shadowName, mission_Name);
    util_SetExtension(shadowName, sizeof shadowName, "smp");
    trn_BuildShadowMap(mission_Name[0] ? shadowName : nullptr);
    if (server_IsHost() || !server_IsNetworked()) loadHostTileData(s);
    return 0;
}

void trn_FreeMapData() {
    trn_FreeMpTileData();
    TerrainMapData& m = trn_State.map;
    for (void* p : {static_cast<void*>(m.depth), static_cast<void*>(m.shadow), static_cast<void*>(m.charMap),
                    static_cast<void*>(m.foliageMap), static_cast<void*>(m.colorMap), static_cast<void*>(m.pyramid)})
        freeIf(p);
    m.depth = nullptr;
    m.shadow = nullptr;
    m.charMap = nullptr;
    m.foliageMap = nullptr;
    m.colorMap = nullptr;
    m.pyramid = nullptr;
    m.charWidth = m.charLog2 = m.foliageWidth = m.foliageLog2 = 0;
    trn_FreeQuadtree();
    trn_FreeLodStorage();
}

void trn_SetFoliageEntries() {
    static_assert(sizeof trn_State.foliage == sizeof trn_State.settings.foliage);
    std::memcpy(trn_State.foliage, trn_State.settings.foliage, sizeof trn_State.foliage);
}

void trn_Reset() {
    trn_FreeMapData();
    trn_State = TrnState{};
}
