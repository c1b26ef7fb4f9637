// The walk over the polygons of an object's collision model that a segment may cross, shared by
// the object world's segment queries and the rounds' traces. The walk carries the segment into
// each visible part's frame, skips polygons whose box misses the segment's box there, and hands
// every other polygon with a valid normal to the caller with the plane values of both ends; the
// caller keeps its own rules for which crossings count and which is best.
//
// Collision data read (gfx/model_coll.cpp loads it): a polygon (44 bytes): 0/2/4 int16 vertex
// indices into the part's points, 6 int16 normal index, 8 int32 plane offset (16.16), 12 box (min
// x, max x, min y, max y, min z, max z as int32), 36 uint32 flags, 40 kind (material) byte; a
// normal (8 bytes): int16 x, y, z with 14 fraction bits, 6 int16 projection flags; a point
// (8 bytes): int16 x, y, z in 8.8. Part matrices map part space to world space.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/math.h"
#include "gfx/model.h"
#include "platform/bytes.h"
#include "world/query.h"

// One polygon the segment may cross, in its part's frame.
struct PolyCrossing {
    const CollisionPart* part;
    const uint8_t* poly;    // the 44-byte record
    const uint8_t* normal;  // its 8-byte normal
    int32_t partIndex, polyIndex;
    int64_t a, b;      // plane values of the segment's start and end (16.16)
    int64_t start[3];  // the segment's start in the part's frame
    int64_t dir[3];    // its unit direction in the part's frame
};

namespace polywalk {

// World point -> part space: R^T (w - T), products rounded.
inline void toPart(const FixMatrix& m, const int64_t w[3], int64_t out[3]) {
    const int64_t d[3] = {w[0] - m.m[0][3], w[1] - m.m[1][3], w[2] - m.m[2][3]};
    for (int i = 0; i < 3; ++i) out[i] = (d[0] * m.m[0][i] + d[1] * m.m[1][i] + d[2] * m.m[2][i] + 0x200000) >> 22;
}

inline void rotateToPart(const FixMatrix& m, const int32_t v[3], int64_t out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = (int64_t(v[0]) * m.m[0][i] + int64_t(v[1]) * m.m[1][i] + int64_t(v[2]) * m.m[2][i] + 0x200000) >> 22;
}

}  // namespace polywalk

// Calls `visit(const PolyCrossing&)` for each candidate polygon of the parts whose placement word
// (m[3][0]) has none of `hiddenBits`; a visit returning true ends the walk. True when a visit
// ended it.
template <class Visit>
bool query_WalkPolygons(const CollisionModel* cm, const FixMatrix* m, uint32_t hiddenBits, const int32_t start[3],
                        const int32_t end[3], const int32_t direction[3], Visit&& visit) {
    if (!cm || !m) return false;
    const int64_t ws[3] = {start[0], start[1], start[2]}, we[3] = {end[0], end[1], end[2]};
    for (int32_t p = 0; p < cm->partCount; ++p) {
        if (uint32_t(m[p].m[3][0]) & hiddenBits) continue;
        const CollisionPart& part = cm->parts[p];
        PolyCrossing c{};
        c.part = &part;
        c.partIndex = p;
        int64_t pe[3];
        polywalk::toPart(m[p], ws, c.start);
        polywalk::toPart(m[p], we, pe);
        polywalk::rotateToPart(m[p], direction, c.dir);
        int64_t lo[3], hi[3];
        for (int a = 0; a < 3; ++a) lo[a] = std::min(c.start[a], pe[a]), hi[a] = std::max(c.start[a], pe[a]);
        for (int32_t n = 0; n < part.polygonCount; ++n) {
            const uint8_t* poly = part.polygons + 44 * int64_t(n);
            bool overlap = true;
            for (int a = 0; a < 3 && overlap; ++a)
                overlap = get_i32le(poly + 12 + 8 * a) <= hi[a] && get_i32le(poly + 16 + 8 * a) >= lo[a];
            if (!overlap) continue;
            const int32_t normal = get_i16le(poly + 6);
            if (normal < 0 || normal >= part.normalCount) continue;
            const uint8_t* nr = part.normals + 8 * int64_t(normal);
            const int64_t nx = get_i16le(nr), ny = get_i16le(nr + 2), nz = get_i16le(nr + 4), off = get_i32le(poly + 8);
            c.poly = poly;
            c.normal = nr;
            c.polyIndex = n;
            c.a = off + (nx * c.start[0] + ny * c.start[1] + nz * c.start[2]) / 16384;
            c.b = off + (nx * pe[0] + ny * pe[1] + nz * pe[2]) / 16384;
            if (visit(static_cast<const PolyCrossing&>(c))) return true;
        }
    }
    return false;
}

// Whether the point `t` along the segment lies inside the polygon's triangle (a polygon naming a
// point its part lacks holds none).
inline bool query_CrossingInTriangle(const PolyCrossing& c, int64_t t) {
    int32_t point[3];
    for (int k = 0; k < 3; ++k) point[k] = static_cast<int32_t>(c.start[k] + t * c.dir[k] / 65536);
    int16_t corners[12] = {};
    for (int k = 0; k < 3; ++k) {
        const int32_t v = get_i16le(c.poly + 2 * k);
        if (v < 0 || v >= c.part->pointCount) return false;
        for (int a = 0; a < 3; ++a) corners[4 * k + a] = get_i16le(c.part->points + 8 * int64_t(v) + 2 * a);
    }
    static constexpr int16_t kCorners[3] = {0, 1, 2};
    return query_PointInTriangle(point, kCorners, corners, get_i16le(c.normal + 6)) != 0;
}
