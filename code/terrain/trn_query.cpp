// Terrain queries: heights, slopes, surfaces, foliage, shadow, colour and the segment tests that
// characters, rounds, vehicles, the camera and the AI ask many times per frame. Pure functions of
// the loaded maps: integer arithmetic on 16.16 values, no allocation; a missing map or a point
// without terrain gets the fixed answer of each query.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gfx/light.h"
#include "gfx/r3d.h"
#include "render/trn_draw.h"
#include "terrain/cmd_flags.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "terrain/trn_cells.h"

namespace {

// The command map's view transform: the last trn_SetMapView.
struct TrnMapView {
    int32_t centreX, centreY;
    float scale;
    float screenX, screenY;
    float sine, cosine;
};
TrnMapView g_mapView{0, 0, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

inline uint32_t mapDepthAt(int32_t row, int32_t col) { return trn_State.map.depth[size_t(row) * TRN_MAP_SIZE + col]; }

// Bilinear blend of four samples with 16-bit fractions: the sample value times 2^32.
inline uint64_t blend(uint32_t s00, uint32_t s01, uint32_t s10, uint32_t s11, uint32_t fx, uint32_t fy) {
    uint64_t gx = 65536 - fx, gy = 65536 - fy;
    return (uint64_t(s00) * gx + uint64_t(s01) * fx) * gy + (uint64_t(s10) * gx + uint64_t(s11) * fx) * fy;
}

// The bilinear 16.16 height of a 1024 x 1024 u16 table at a point inside sector entry e.
inline int32_t smoothAt(const uint16_t* table, int32_t e, int32_t x, int32_t ny) {
    TrnCell c = trn_CellOfN(e, x, ny);
    int32_t c1 = c.col + 1, r1 = c.row + 1;
    // Only a quadrant's last row or column needs the lock rule.
    if ((c.col & 511) == 511) c1 = trn_NextCol(c.row, c.col, 1);
    if ((c.row & 511) == 511) r1 = trn_NextRow(c.row, c.col, 1);
    auto t = [table](int32_t r, int32_t col) -> uint32_t { return table[size_t(r) * TRN_MAP_SIZE + col]; };
    uint64_t v =
        blend(t(c.row, c.col), t(c.row, c1), t(r1, c.col), t(r1, c1), uint32_t(x) & 0xFFFF, uint32_t(ny) & 0xFFFF);
    return static_cast<int32_t>(v >> 24);
}

// The lock-rule path of the smooth height, kept out of the hot path.
__attribute__((noinline, cold)) int32_t smoothAtEdge(int32_t e, int32_t x, int32_t ny) {
    return smoothAt(trn_State.map.depth, e, x, ny);
}

// The step vector of the last march that hit, kept for the refinement (x, -y, z).
int64_t g_hitStep[3] = {0, 0, 0};

}  // namespace

// ---------------------------------------------------------------- heights and slopes

int32_t trn_GetHeight(int32_t x, int32_t y) {
    int32_t e = trn_SectorEntry(x, y);
    if (!e || !trn_State.map.depth) return 0;
    TrnCell c = trn_CellOf(e, x, y);
    return static_cast<int32_t>(mapDepthAt(c.row, c.col) << 8);
}

int32_t trn_GetHeightSmooth(int32_t x, int32_t y) {
    // The most used query: the quadrant's first sample computed from the entry (no second table
    // load on the way to the samples), and the lock rule only on a quadrant's last row or column.
    const uint16_t* d = trn_State.map.depth;
    int32_t ny = trn_Neg(y);
    int32_t e = trn_SectorEntryN(x, ny);
    if (!e || !d) [[unlikely]]
        return 0;
    int32_t row = (ny >> 16) & 511, col = (x >> 16) & 511;
    if (row == 511 || col == 511) [[unlikely]]
        return smoothAtEdge(e, x, ny);
    const int32_t q = e - 1;
    const uint16_t* p = d + ((q & 1) << 19) + ((q & 2) << 8) + row * TRN_MAP_SIZE + col;
    uint64_t v = blend(p[0], p[1], p[TRN_MAP_SIZE], p[TRN_MAP_SIZE + 1], uint32_t(x) & 0xFFFF, uint32_t(ny) & 0xFFFF);
    return static_cast<int32_t>(v >> 24);
}

int32_t trn_GetHeightMap(int32_t column, int32_t row) {
    if (!trn_State.map.depth) return 0;
    int32_t c = (column >> 16) & 1023, r = (row >> 16) & 1023;
    int32_t c1 = (c + 1) & 1023, r1 = (r + 1) & 1023;
    uint64_t v = blend(mapDepthAt(r, c), mapDepthAt(r, c1), mapDepthAt(r1, c), mapDepthAt(r1, c1),
                       uint32_t(column) & 0xFFFF, uint32_t(row) & 0xFFFF);
    return static_cast<int32_t>(v >> 24);
}

int32_t trn_GetSlope(int32_t x, int32_t y, int32_t* dx, int32_t* dy) {
    int32_t e = trn_SectorEntry(x, y);
    if (!e || !trn_State.map.depth) return -1;
    TrnCell c = trn_CellOf(e, x, y);
    *dx = static_cast<int32_t>(mapDepthAt(c.row, trn_NextCol(c.row, c.col, 1))) -
          static_cast<int32_t>(mapDepthAt(c.row, trn_NextCol(c.row, c.col, -1)));
    *dy = static_cast<int32_t>(mapDepthAt(trn_NextRow(c.row, c.col, 1), c.col)) -
          static_cast<int32_t>(mapDepthAt(trn_NextRow(c.row, c.col, -1), c.col));
    return *dy;
}

int32_t trn_SampleCoarseMap(int32_t x, int32_t y) {
    int32_t px = static_cast<int32_t>(uint32_t(x) - 0x100000u);
    int32_t ny = trn_Neg(static_cast<int32_t>(uint32_t(y) + 0x100000u));
    int32_t e = trn_SectorEntryN(px, ny);
    if (!e || !trn_State.map.pyramid) return 0;
    int32_t q = e - 1;
    int32_t col = ((px >> 20) & 31) + ((q & 2) ? 32 : 0);
    int32_t row = ((ny >> 20) & 31) + ((q & 1) ? 32 : 0);
    uint32_t fx = (uint32_t(px) >> 12) & 255, fy = (uint32_t(ny) >> 12) & 255;
    auto m = [](int32_t r, int32_t c) -> uint32_t { return trn_PyramidCell(6, r & 63, c & 63)[1]; };
    uint64_t v = (uint64_t(m(row, col)) * (256 - fx) + uint64_t(m(row, col + 1)) * fx) * (256 - fy) +
                 (uint64_t(m(row + 1, col)) * (256 - fx) + uint64_t(m(row + 1, col + 1)) * fx) * fy;
    // v is the byte times 2^16; one byte is 128 samples, 2^15 in 16.16.
    return static_cast<int32_t>((v << 15) >> 16);
}

// ---------------------------------------------------------------- surface, foliage, shadow, colour

namespace {
bool inTile(const MpTileRecord& t, int64_t x, int64_t y) {
    return t.x <= x && x <= int64_t(t.x) + 0x100000 && -int64_t(t.y) <= y && y <= -int64_t(t.y) + 0x100000;
}
}  // namespace

int32_t trn_GetSurfaceType(int32_t x, int32_t y) {
    if (!trn_State.map.charMap) return TSD_DIRT;
    int32_t e = trn_SectorEntry(x, y);
    if (!e) return TSD_UNDERWATER;
    TrnCell c = trn_CellOf(e, x, y);
    int shift = 10 - trn_State.map.charLog2;
    int32_t type = trn_State.map.charMap[size_t(c.row >> shift) * trn_State.map.charWidth + (c.col >> shift)];
    const MpTileData& t = trn_State.map.tiles;
    for (int32_t i = 0; t.block && i < t.loaded; ++i) {
        MpTileRecord r = trn_TileRecord(t, i);
        if (inTile(r, x, y)) return trn_State.map.surface[r.tile];
    }
    return type;
}

int32_t trn_GetFoliageMask(int32_t x, int32_t y) {
    if (!trn_State.map.foliageMap) return 0;
    int32_t e = trn_SectorEntry(x, y);
    if (!e) return 0;
    TrnCell c = trn_CellOf(e, x, y);
    int shift = 10 - trn_State.map.foliageLog2;
    return trn_State.map.foliageMap[size_t(c.row >> shift) * trn_State.map.foliageWidth + (c.col >> shift)];
}

int32_t trn_GetFoliageMaskMap(int32_t x, int32_t y) {
    if (!trn_State.map.foliageMap) return 0;
    int32_t col = (x >> 16) & 1023, row = (trn_Neg(y) >> 16) & 1023;
    int shift = 10 - trn_State.map.foliageLog2;
    return trn_State.map.foliageMap[size_t(row >> shift) * trn_State.map.foliageWidth + (col >> shift)];
}

int32_t trn_TileHasStamp(int32_t x, int32_t y, int32_t halfSize) {
    const MpTileData& t = trn_State.map.tiles;
    int64_t h = std::llabs(halfSize);
    for (int32_t i = 0; t.block && i < t.loaded; ++i) {
        MpTileRecord r = trn_TileRecord(t, i);
        int64_t lx = r.x, ly = -int64_t(r.y);
        if (x - h <= lx + 0x100000 && lx <= x + h && y - h <= ly + 0x100000 && ly <= y + h) return 1;
    }
    return 0;
}

int32_t trn_ShadowFactor(int32_t x, int32_t y, int32_t z) {
    int32_t ny = trn_Neg(y);
    int32_t e = trn_SectorEntryN(x, ny);
    if (!e || !trn_State.map.shadow) return 0;
    int64_t f = (int64_t(smoothAt(trn_State.map.shadow, e, x, ny)) - z) / 8;
    return static_cast<int32_t>(std::clamp<int64_t>(f, 0, 0x10000));
}

uint32_t trn_GetColour(int32_t x, int32_t y) {
    if (!trn_State.map.colorMap) return 0;
    return trn_State.map.colorMap[size_t((trn_Neg(y) >> 16) & 1023) * TRN_MAP_SIZE + ((x >> 16) & 1023)];
}

uint32_t trn_GetTintedColour(int32_t x, int32_t y) { return trn_TintColour(trn_GetColour(x, y), trn_State.map.tint); }

// ---------------------------------------------------------------- segments

namespace {

// Where a march along a segment stopped: blocked at (x, -ny, z) or run to its end, and its step.
struct March {
    bool blocked;
    int64_t x, ny, z;
    int64_t step[3];
};

// The march the segment tests share: from `a` along (dx, -dy, dz), in steps of (1 << shift) / 65536
// of the longer horizontal extent (a fixed number of units per step), the sampled point `offset`
// ahead of the true one on both axes; it stops at the first step `blocked` (sampled x, negated
// sampled y, height) finds under the ground, or at the segment's end.
template <class Blocked>
March march(const TrnPoint* a, int64_t dx, int64_t dy, int64_t dz, int shift, int64_t offset, Blocked blocked) {
    const int64_t len = std::max(std::llabs(dx), std::llabs(dy));
    const int64_t k = (int64_t{1} << shift) / len;
    const int64_t sx = (dx * k) >> 16, sy = (dy * k) >> 16, sz = (dz * k) >> 16;
    int64_t px = int64_t(a->x) + offset, ny = -int64_t(a->y) + offset, z = a->z;
    for (int64_t counter = 65536;;) {
        if (blocked(px, ny, z)) return {true, px - offset, ny - offset, z, {sx, sy, sz}};
        z += sz;
        counter -= k;
        if (counter <= 0) return {false, 0, 0, 0, {sx, sy, sz}};
        px += sx;
        ny += sy;
    }
}

TrnPoint pointOf(const March& m) {
    return {static_cast<int32_t>(m.x), static_cast<int32_t>(-m.ny), static_cast<int32_t>(m.z)};
}

}  // namespace

int trn_MarchSegment(const TrnPoint* a, const TrnPoint* b, TrnPoint* hit) {
    int64_t dx = int64_t(b->x) - a->x, dy = int64_t(a->y) - b->y, dz = int64_t(b->z) - a->z;
    if (std::llabs(dx) <= 4095 && std::llabs(dy) <= 4095) {
        int32_t h = trn_GetHeight(a->x, a->y);
        if (hit) *hit = {a->x, a->y, h};
        g_hitStep[0] = g_hitStep[1] = g_hitStep[2] = 0;  // nothing to refine along
        // Clear only when both ends are above the ground: two ends below it are blocked, as the
        // long march finds them.
        return (a->z > h && b->z > h) ? 1 : 0;
    }
    const uint16_t* depth = trn_State.map.depth;
    const March m = march(a, dx, dy, dz, 32, 0x8000, [depth](int64_t px, int64_t ny, int64_t z) {
        int32_t ix = static_cast<int32_t>(px), iny = static_cast<int32_t>(ny);
        int32_t e = trn_SectorEntryN(ix, iny);
        if (!e || !depth) return z <= 0;
        TrnCell c = trn_CellOfN(e, ix, iny);
        return (int64_t(depth[size_t(c.row) * TRN_MAP_SIZE + c.col]) << 8) >= z &&
               smoothAt(depth, e, static_cast<int32_t>(px - 0x8000), static_cast<int32_t>(ny - 0x8000)) >= z;
    });
    if (!m.blocked) return 1;
    if (hit) *hit = pointOf(m);
    for (int i = 0; i < 3; ++i) g_hitStep[i] = m.step[i];
    return 0;
}

int trn_IntersectRefined(const TrnPoint* a, const TrnPoint* b, TrnPoint* hit) {
    if (trn_MarchSegment(a, b, hit) != 0) return 1;
    if (!hit) return 0;
    int64_t s[3] = {g_hitStep[0] / 4, g_hitStep[1] / 4, g_hitStep[2] / 4};
    int64_t x = hit->x, ny = -int64_t(hit->y), z = hit->z;
    auto below = [&]() { return z < trn_GetHeightSmooth(static_cast<int32_t>(x), static_cast<int32_t>(-ny)); };
    auto move = [&](int sign) {
        x += sign * s[0];
        ny += sign * s[1];
        z += sign * s[2];
    };
    for (int i = 0; i < 9 && below(); ++i) move(-1);
    for (int i = 0; i < 9 && !below(); ++i) move(1);
    for (int i = 0; i < 8; ++i) {
        move(below() ? -1 : 1);
        for (int64_t& v : s) v /= 2;
    }
    *hit = {static_cast<int32_t>(x), static_cast<int32_t>(-ny), static_cast<int32_t>(z)};
    return 0;
}

int trn_IntersectSegment(const TrnPoint* a, const TrnPoint* b, TrnPoint* hit) {
    int64_t dx = int64_t(b->x) - a->x, dy = int64_t(a->y) - b->y, dz = int64_t(b->z) - a->z;
    if (std::llabs(dx) <= 0x1FFFF && std::llabs(dy) <= 0x1FFFF) {
        if (a->z >= trn_GetHeight(a->x, a->y) && b->z >= trn_GetHeight(b->x, b->y)) return 1;
        if (hit) *hit = *a;
        return 0;
    }
    // Four units per step, against the coarsest level of the height pyramid.
    const March m = march(a, dx, dy, dz, 34, 0x10000, [](int64_t px, int64_t ny, int64_t z) {
        int32_t ix = static_cast<int32_t>(px), iny = static_cast<int32_t>(ny);
        int32_t e = trn_SectorEntryN(ix, iny);
        if (!e || !trn_State.map.pyramid) return !e && z <= 0;
        TrnCell c = trn_CellOfN(e, ix, iny);
        return (int64_t(trn_PyramidCell(8, c.row >> 2, c.col >> 2)[0]) << 15) >= z;
    });
    if (!m.blocked) return 1;
    if (hit) *hit = pointOf(m);
    return 0;
}

int trn_LineOfSight(const TrnPoint* a, const TrnPoint* b, TrnPoint* hit) { return trn_IntersectRefined(a, b, hit); }
int trn_SegmentClear(const TrnPoint* a, const TrnPoint* b) { return trn_MarchSegment(a, b, nullptr); }
// Always 1: no ray is refused before its march, so callers always run their terrain test.
int trn_CheckRayPrecondition() { return 1; }

void trn_SetMainCamera(const int32_t position[3], const int32_t row0[3], const int32_t row2[3]) {
    TrnCamera& cam = trn_State.mainCamera;
    cam.position = {position[0], position[1], position[2]};
    for (int i = 0; i < 3; ++i) {
        cam.row0[i] = row0[i];
        cam.row2[i] = row2[i];
    }
}

int trn_CameraSeesPoint(const TrnPoint* p, int32_t height) {
    const TrnCamera& cam = trn_State.mainCamera;
    TrnPoint t{p->x, static_cast<int32_t>(int64_t(p->y)), static_cast<int32_t>(int64_t(p->z) + height)};
    if (trn_IntersectSegment(&cam.position, &t, nullptr)) return 1;
    auto probe = [&](int sign) {
        TrnPoint q = t;
        int32_t* out[3] = {&q.x, &q.y, &q.z};
        for (int i = 0; i < 3; ++i) {
            int64_t across = (int64_t(height) * cam.row0[i]) >> 22;
            int64_t down = (int64_t(height / 2) * cam.row2[i]) >> 22;
            *out[i] = static_cast<int32_t>(*out[i] + sign * across - down);
        }
        return trn_IntersectSegment(&cam.position, &q, nullptr);
    };
    if (probe(-1)) return 1;
    return probe(1);
}

// ---------------------------------------------------------------- map view

void trn_SetMapView(int32_t centreX, int32_t centreY, float scale, float screenX, float screenY, uint32_t heading) {
    g_mapView.centreX = centreX;
    g_mapView.centreY = centreY;
    g_mapView.scale = scale != 0.0f ? scale : 1.0f;
    g_mapView.screenX = screenX;
    g_mapView.screenY = screenY;
    double a = static_cast<double>(heading) * (6.283185307179586 / 4294967296.0);
    g_mapView.sine = static_cast<float>(std::sin(a));
    g_mapView.cosine = static_cast<float>(std::cos(a));
}

void trn_WorldToMapViewRotated(float out[3], const TrnPoint* p, float cosine, float sine) {
    const TrnMapView& v = g_mapView;
    float dx = static_cast<float>(int64_t(p->x) - v.centreX) / v.scale / 65536.0f;
    float dy = -static_cast<float>(int64_t(p->y) - v.centreY) / v.scale / 65536.0f;
    out[0] = dx * cosine - dy * sine + v.screenX;
    out[1] = dx * sine + dy * cosine + v.screenY;
    out[2] = static_cast<float>(p->z) / v.scale / 65536.0f;
}

void trn_WorldToMapView(float out[3], const TrnPoint* p) {
    trn_WorldToMapViewRotated(out, p, g_mapView.cosine, g_mapView.sine);
}

float trn_WorldToMapScale(int32_t length) { return static_cast<float>(length) / g_mapView.scale / 65536.0f; }

// ---------------------------------------------------------------- thin entries

void trn_FrameTick(int32_t lightsRun) {
    env_Weather();
    if (lightsRun && !kCmdFlags[1]) {
        light_FrameSwitches();
        light_FrameModes();
    }
}

void trn_AddScorch(int32_t x, int32_t y, int32_t eventKind) { trn_ScorchForEvent(x, y, eventKind); }
void trn_AddScorchSized(int32_t x, int32_t y, int32_t eventKind, int32_t halfSize) {
    trn_ScorchSizedForEvent(x, y, eventKind, halfSize);
}
void trn_InvalidateTiles(const int32_t low[2], const int32_t high[2]) { trn_InvalidateRect(low, high); }
