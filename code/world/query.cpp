// Line tests against game objects.
//
// Collision data read (see gfx/model_coll.cpp): a part's box at 64 of its raw record; a volume's
// kind at 0 of its raw record and its 16-byte planes (int32 normal x, y, z 16.16, int32 distance
// 16.16); polygons, normals and points as world/polywalk.h reads them (projection flags 1 x-y,
// 2 x-z, 4 y-z). Part matrices map part space to world space; word m[3][0] bit 0 marks a hidden
// part.
#include "world/query.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/math.h"
#include "engine/util.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "platform/bytes.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "weapons/round_trace.h"
#include "world/cheats.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/polywalk.h"
#include "world/volume.h"

namespace {

// The differences are taken in double, so points at opposite ends of the int32 range cannot
// overflow. The result is rounded to nearest rather than cut.
int32_t roundedDistance(const int32_t a[3], const int32_t b[3]) {
    const double dx = double(b[0]) - a[0], dy = double(b[1]) - a[1], dz = double(b[2]) - a[2];
    return static_cast<int32_t>(std::llround(std::sqrt(dx * dx + dy * dy + dz * dz)));
}

// Must run again whenever start or end changes, because boxOverlaps rejects objects by this box
// alone. A stale box would let objects past a shortened end through.
void setBox(SegmentQuery* q) {
    for (int a = 0; a < 3; ++a) {
        q->boxMin[a] = std::min(q->start[a], q->end[a]);
        q->boxMax[a] = std::max(q->start[a], q->end[a]);
    }
}

// Unused slots are null and match nothing, since the callers pass the address of a real array
// element.
bool ignored(const SegmentQuery* q, const DCB* o) {
    return o == q->ignored[0] || o == q->ignored[1] || o == q->ignored[2] || o == q->ignored[3];
}

// Treats the object as a cube of half-size reach around its position. Touching counts as overlap,
// and the 64-bit reach keeps the sums from overflowing near the edge of the coordinate range.
bool boxOverlaps(const SegmentQuery* q, const DCB* o, int64_t reach) {
    for (int a = 0; a < 3; ++a)
        if (o->pos[a] + reach < q->boxMin[a] || o->pos[a] - reach > q->boxMax[a]) return false;
    return true;
}

// Projection of the object's position on the segment (t) and whether the nearest point of the
// line lies within the limit on each axis and in straight distance.
bool closestApproach(const SegmentQuery* q, const DCB* o, int64_t limit, int64_t* tOut, bool fast) {
    // The direction is a 16.16 unit vector, so the dot product over 65536 is a distance along the
    // line. With start 0, direction (65536, 0, 0) and an object at (500, 30, 0), t is 500 and the
    // offset d is (0, -30, 0). t is not clamped to the segment; the box test beforehand is what
    // keeps far objects out.
    int64_t t = 0;
    for (int a = 0; a < 3; ++a) t += (int64_t(o->pos[a]) - q->start[a]) * q->direction[a];
    t /= 65536;
    int64_t d[3];
    for (int a = 0; a < 3; ++a) {
        d[a] = q->start[a] + t * q->direction[a] / 65536 - o->pos[a];
        // Besides rejecting early, this bounds each offset by the limit, which lets the fast
        // branch narrow them to int32.
        if (std::llabs(d[a]) > limit) return false;
    }
    *tOut = t;
    if (fast)
        return math_FastDistance(static_cast<int32_t>(std::llabs(d[0])), static_cast<int32_t>(std::llabs(d[1])),
                                 static_cast<int32_t>(std::llabs(d[2]))) <= limit;
    // The distance is truncated before the comparison, so 100.9 still passes a limit of 100.
    const double dist = std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
    return static_cast<int64_t>(dist) <= limit;
}

using polywalk::toPart;

// Inverse of toPart for a pure rotation: it uses the matrix rows where toPart uses the columns,
// and adds the translation after the shift because only the rotation carries 22 fraction bits.
// 0x200000 is half of that unit and rounds to nearest.
void toWorld(const FixMatrix& m, const int64_t p[3], int64_t out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = ((m.m[i][0] * p[0] + m.m[i][1] * p[1] + m.m[i][2] * p[2] + 0x200000) >> 22) + m.m[i][3];
}

// The volume tests need both volumes and planes, so a model lacking either counts as having no
// collision here. polySweep does not go through this check, as it needs only polygons.
ModelNode* collisionModel(DCB* o) {
    ModelNode* model = dcb_ShownModel(o);
    if (!model || !model->collision || model->collision->volumeCount <= 0 || model->collision->planeCount <= 0)
        return nullptr;
    return model;
}

// Null when the model has no matrices function; callers then skip the object.
const FixMatrix* partMatrices(ModelNode* model, DCB* o) {
    ModelMatricesFn fn = model_GetMatricesFn(model);
    return fn ? fn(model->collision, o, 0) : nullptr;
}

bool hidden(const FixMatrix& m) { return (m.m[3][0] & 1) != 0; }

// Clips a copy of (s, e) against a convex volume: true when some of it lies inside; s then holds
// the entry point. pad is taken off every plane (the padded planes decide the crossing, the
// unpadded distances the cut).
bool clipPadded(const CollisionVolume& v, int64_t s[3], int64_t e[3], int64_t pad) {
    // A volume without planes would otherwise pass every test below and count as filling all
    // space.
    if (v.planeCount <= 0) return false;
    for (int32_t n = 0; n < v.planeCount; ++n) {
        const uint8_t* pl = v.planes + 16 * n;
        const int64_t nx = get_i32le(pl), ny = get_i32le(pl + 4), nz = get_i32le(pl + 8), dist = get_i32le(pl + 12);
        // A positive value is outside the plane. A positive pad lowers both values, which pushes
        // each face outward and makes the volume larger for the crossing test.
        const int64_t ds = (nx * s[0] + ny * s[1] + nz * s[2]) / 65536 + dist - pad;
        const int64_t de = (nx * e[0] + ny * e[1] + nz * e[2]) / 65536 + dist - pad;
        // The volume is convex, so a segment wholly outside one plane cannot touch it.
        if (ds > 0 && de > 0) return false;
        if (ds <= 0 && de <= 0) continue;
        // Adding pad back gives the unpadded distances. With pad 5 and plain distances 35 and -5,
        // ds is 30 and de is -10, and the cut falls at 35 / 40 = 0.875 of the way, on the real
        // face rather than the padded one.
        const int64_t u = std::llabs(ds + pad), w = std::llabs(de + pad);
        const double f = (u + w) == 0 ? 1.0 : double(u) / double(u + w);
        int64_t c[3];
        for (int a = 0; a < 3; ++a) c[a] = s[a] + static_cast<int64_t>((e[a] - s[a]) * f);
        // A start inside the plane means the segment leaves here, so the end is pulled in; a start
        // outside is moved up to the entry. Later planes then see only the part that is left.
        if (ds < 0) std::memcpy(e, c, sizeof c);
        else std::memcpy(s, c, sizeof c);
    }
    // No plane excluded what remained. If the start was already inside all planes, s is still the
    // original start.
    return true;
}

// The unpadded clip of the first volume sweep: cut points by quarter distances.
bool clipQuarter(const CollisionVolume& v, int64_t s[3], int64_t e[3]) {
    if (v.planeCount <= 0) return false;
    for (int32_t n = 0; n < v.planeCount; ++n) {
        const uint8_t* pl = v.planes + 16 * n;
        const int64_t nx = get_i32le(pl), ny = get_i32le(pl + 4), nz = get_i32le(pl + 8), dist = get_i32le(pl + 12);
        const int64_t ds = (nx * s[0] + ny * s[1] + nz * s[2]) / 65536 + dist;
        const int64_t de = (nx * e[0] + ny * e[1] + nz * e[2]) / 65536 + dist;
        if (ds > 0 && de > 0) return false;
        if (ds <= 0 && de <= 0) continue;
        // Distances of 40 and -120 become 10 and a sum of 40, so the cut is a quarter of the way
        // along.
        const int64_t qd = std::llabs(ds) / 4, sum = std::llabs(ds) / 4 + std::llabs(de) / 4;
        // Both distances are below 4 here and their quarters vanish. This counts as no crossing
        // and keeps the division below from dividing by zero.
        if (sum == 0) return false;
        int64_t c[3];
        for (int a = 0; a < 3; ++a) c[a] = s[a] + (e[a] - s[a]) * qd / sum;
        if (ds >= 0) std::memcpy(s, c, sizeof c);
        else std::memcpy(e, c, sizeof c);
    }
    return true;
}

// The box holds a min and max pair per axis. Only a segment wholly past one face is rejected; one
// that slips by a corner still passes and is left to the volume planes.
bool beyondSameFace(const uint8_t* box, const int64_t s[3], const int64_t e[3]) {
    for (int a = 0; a < 3; ++a) {
        const int64_t lo = get_i32le(box + 8 * a), hi = get_i32le(box + 8 * a + 4);
        if ((s[a] < lo && e[a] < lo) || (s[a] > hi && e[a] > hi)) return true;
    }
    return false;
}

// Returns 0 when something was hit and 1 when not. Each hit shortens the segment in q, so objects
// later in the array are tested against what is left, and callers that sweep again with the same q
// start from the shortened segment.
int32_t sweep(DCB* objects, int32_t count, SegmentQuery* q, int32_t include, bool exact) {
    q->hitDistance = q->length;
    q->hitFlag = 0;
    int32_t result = 1;
    for (int32_t i = 0; i < count; ++i) {
        DCB* o = &objects[i];
        if (!o->def || (o->flags & DCB_HELD) || o->radius == 0) continue;
        if ((o->flags & DCB_NOT_TARGETABLE) && !include) continue;
        // The exact sweep skips vehicles and anything that has hit points, leaving only objects
        // flagged as having none.
        if (exact && (dcb_Category(o) == ITEM_VEHICLE || !(o->flags & DCB_NO_HIT_POINTS))) continue;
        const int64_t reach = int64_t(o->radius) + q->pad;
        if (!boxOverlaps(q, o, reach) || ignored(q, o)) continue;
        int64_t t;
        if (!closestApproach(q, o, reach, &t, false)) continue;
        bool hit = false;
        // People are decided by the radius test alone; their model volumes are not consulted.
        if (dcb_Category(o) == ITEM_PERSON) {
            const DCB* looker = q->ignored[0];
            // Someone on the looker's side blocks only from kFriendlyClearance outward, so a
            // comrade standing right at the start does not stop the line. Without a looker, every
            // person who gets this far counts.
            if (looker && o->side == looker->side) hit = roundedDistance(q->start, o->pos) >= kFriendlyClearance;
            else hit = true;
        } else {
            ModelNode* model = collisionModel(o);
            const FixMatrix* m = model ? partMatrices(model, o) : nullptr;
            if (!m) continue;
            const CollisionModel* cm = model->collision;
            int64_t end[3] = {q->end[0], q->end[1], q->end[2]};
            bool entered = false;
            int64_t entry[3] = {0, 0, 0};
            for (int32_t p = 0; p < cm->partCount; ++p) {
                if (hidden(m[p])) continue;
                const CollisionPart& part = cm->parts[p];
                // Once a volume was entered, the entry point (posed by this part) ends the segment
                // for the object's remaining parts.
                if (entered) toWorld(m[p], entry, end);
                const int64_t ws[3] = {q->start[0], q->start[1], q->start[2]};
                int64_t ps[3], pe[3];
                toPart(m[p], ws, ps);
                toPart(m[p], end, pe);
                // The part box only saves work in the ordinary sweep; the exact one goes straight
                // to the volumes.
                if (!exact && beyondSameFace(part.raw + 64, ps, pe)) continue;
                for (int32_t k = 0; k < part.volumeCount; ++k) {
                    const CollisionVolume& v = part.volumes[k];
                    if (get_i32le(v.raw) != VOL_SOLID) continue;
                    // clipPadded cuts its arguments in place, so every volume gets fresh copies of
                    // the part-space ends.
                    int64_t s[3] = {ps[0], ps[1], ps[2]}, e[3] = {pe[0], pe[1], pe[2]};
                    if (!clipPadded(v, s, e, q->pad)) continue;
                    entered = true;
                    std::memcpy(entry, s, sizeof entry);
                    // Pulling the end back to the entry means a later volume of this part
                    // registers only if it is met before that point. Going through world space and
                    // back keeps end and pe in step.
                    toWorld(m[p], entry, end);
                    toPart(m[p], end, pe);
                }
            }
            hit = entered;
        }
        if (!hit) continue;
        // A quiet hit still blocks and shortens the segment, but leaves hitFlag at 0, also
        // clearing the flag of an earlier hit. Callers that want the object must therefore check
        // hitFlag, not just the return value.
        const bool quiet =
            !include && ((o->flags & DCB_NOT_TARGETABLE) || ((o->flags & DCB_SHOW_DEAD) && o->model_dead));
        result = 0;
        // The new end is the point nearest the object's position, not the volume entry. An object
        // at 400 along a 1000-long segment leaves a segment of 400, even if its surface was met
        // sooner.
        for (int a = 0; a < 3; ++a) q->end[a] = static_cast<int32_t>(q->start[a] + t * q->direction[a] / 65536);
        // Box and length must follow the new end before the next object is tested; the direction
        // stays valid because the end only moved along the line.
        setBox(q);
        q->length = roundedDistance(q->start, q->end);
        q->hitDistance = q->length;
        if (quiet) {
            q->hitFlag = 0;
            q->hitIndex = 0;
        } else {
            q->hitFlag = 1;
            q->hitIndex = i;
        }
    }
    return result;
}

// With first set, the first crossing in array order ends the search and the result is 0 for a hit,
// 1 for none. Otherwise all objects are searched for the nearest crossing and the result is its
// distance, with 0 for none. Unlike sweep, the segment itself is never shortened.
int32_t polySweep(DCB* objects, int32_t count, SegmentQuery* q, bool first, int32_t* polygonOut) {
    q->hitDistance = q->length;
    q->hitFlag = 0;
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
        DCB* o = &objects[i];
        if (!o->def_index || o->radius == 0) continue;
        if (!boxOverlaps(q, o, o->radius) || ignored(q, o)) continue;
        int64_t t;
        if (!closestApproach(q, o, o->radius, &t, true)) continue;
        ModelNode* model = o->model;
        if (!model || !model->collision) continue;
        const FixMatrix* m = partMatrices(model, o);
        if (!m) continue;
        // The mask 1 is the hidden bit of the placement word. The walk can only stop early in
        // first mode, since the visitor returns `first` after a hit and false otherwise.
        const bool stop =
            query_WalkPolygons(model->collision, m, 1, q->start, q->end, q->direction, [&](const PolyCrossing& c) {
                const uint32_t flags = get_u32le(c.poly + 36);
                if (flags & kPolygonNoCollide) return false;
                const int32_t kind = c.poly[40];
                // Polygons of this kind count only when the query has a second ignored object.
                if (kind == kPolygonKindSecondOnly && !q->ignored[1]) return false;
                // Crossings count from either side. Zero belongs to the non-positive side, so a
                // segment from the positive side that ends exactly on the plane is a crossing.
                if (!((c.a > 0 && c.b <= 0) || (c.a <= 0 && c.b > 0))) return false;
                // The sum is deliberately reduced to 32 bits; one that wraps to a negative value
                // or below a is caught by the next test and gets the fixed fallback distance.
                const int64_t a = std::llabs(c.a),
                              sum32 = static_cast<int32_t>(static_cast<uint32_t>(a + std::llabs(c.b)));
                int64_t hitT;
                if (sum32 < a || sum32 <= 0) {
                    char line[80];
                    std::snprintf(line, sizeof line, "Check Divide Error: %i / %i", static_cast<int>(a),
                                  static_cast<int>(sum32));
                    util_ErrLog(line);
                    hitT = kOverflowHitDistance;
                } else {
                    // Similar triangles: with length 1000 and plane values 300 and -100, the
                    // crossing lies at 1000 * 300 / 400 = 750.
                    hitT = int64_t(q->length) * a / sum32;
                }
                if (!query_CrossingInTriangle(c, hitT)) return false;
                // The first crossing is accepted whatever its distance. After that only a strictly
                // nearer one replaces it, so ties keep the earlier polygon.
                if (!first && any && hitT >= q->hitDistance) return false;
                any = true;
                q->hitPolygonFlags = flags;
                q->hitPolygonKind = kind;
                q->hitFlag = 1;
                q->hitDistance = static_cast<int32_t>(hitT);
                q->hitIndex = i;
                q->hitPart = c.partIndex;
                if (polygonOut) *polygonOut = c.polyIndex;
                return first;
            });
        if (stop) return 0;
    }
    if (first) return 1;
    return any ? q->hitDistance : 0;
}

struct TerrainPoints {
    TrnPoint a, b;
};

// The terrain rule and set-up shared by the sight queries; 0 blocked, 1 clear with no segment,
// -1 go on with the query.
int32_t sightSetup(SegmentQuery* q, DCB* a, DCB* b, const int32_t from[3], const int32_t to[3], int32_t pad) {
    // When either object is missing, terrain is tested only if both points are at or above the
    // ground. When both are given, it is skipped only if both are in buildings; one of them
    // outside is enough to test it.
    bool test;
    if (!a || !b) test = from[2] >= trn_GetHeight(from[0], from[1]) && to[2] >= trn_GetHeight(to[0], to[1]);
    else test = !((a->flags & DCB_IN_BUILDING) && (b->flags & DCB_IN_BUILDING));
    if (test) {
        // The pad lowers both ends, so the line needs that much clearance over the ground.
        const TrnPoint p = {from[0], from[1], static_cast<int32_t>(int64_t(from[2]) - pad)};
        const TrnPoint r = {to[0], to[1], static_cast<int32_t>(int64_t(to[2]) - pad)};
        if (trn_IntersectSegment(&p, &r, nullptr) == 0) return 0;
    }
    // The segment is too short to obstruct, and q has been cleared without ends or direction, so
    // callers must return instead of sweeping with it.
    if (query_InitSegment(q, from, to, pad)) return 1;
    q->ignored[0] = a;
    q->ignored[1] = b;
    // What a rides takes the slot before what it carries. For b only the ridden object is ignored.
    q->ignored[2] = a ? (a->riding ? a->riding : a->carried) : nullptr;
    q->ignored[3] = b ? b->riding : nullptr;
    return -1;
}

// Results: 1 clear, 2 clear with an end at or under the water, 3 terrain in the way, 0 too long,
// and a negative value for the distance of an object hit. The water variant can also pass on the
// result of trn_CheckRayPrecondition.
int32_t terrainAndObjects(DCB* a, const int32_t from[3], DCB* b, const int32_t to[3], bool water) {
    int64_t d[3], sq = 0;
    for (int k = 0; k < 3; ++k) {
        d[k] = int64_t(to[k]) - from[k];
        // Each square is scaled down by 2^22 to keep the sum small, and the root is scaled back by
        // 2048. A difference of 8192 gives 16, then 4, then 8192 again.
        sq += (d[k] * d[k]) >> 22;
    }
    const int64_t L = std::llround(std::sqrt(double(sq))) * 2048;
    // L is 0 exactly when every axis differs by less than 2048; such a short line counts as clear,
    // and the division below needs L nonzero.
    if (L == 0) return 1;
    if (water ? L >= kMaxWaterSegment : L > env_State.viewdistance) return 0;
    SegmentQuery q{};
    // A 32-bit fraction reciprocal replaces three divisions. For L 8192 it is 524288, and a
    // difference of 8192 gives 65536, which is 1.0.
    const int64_t inv = (int64_t(1) << 32) / L;
    for (int k = 0; k < 3; ++k) {
        q.start[k] = from[k];
        q.end[k] = to[k];
        q.direction[k] = static_cast<int32_t>(d[k] * inv / 65536);
    }
    q.length = static_cast<int32_t>(L);
    setBox(&q);
    q.ignored[0] = a;
    q.ignored[1] = b;
    if (!water) {
        q.ignored[2] = a ? a->carried : nullptr;
        q.ignored[3] = b ? b->carried : nullptr;
        // One end in a building is enough to skip the terrain here, unlike in sightSetup, which
        // needs both.
        if (!((a && (a->flags & DCB_IN_BUILDING)) || (b && (b->flags & DCB_IN_BUILDING)))) {
            const TrnPoint p = {from[0], from[1], from[2]}, r = {to[0], to[1], to[2]};
            if (trn_IntersectSegment(&p, &r, nullptr) == 0) return 3;
        }
    } else if (!(a && (a->flags & DCB_IN_BUILDING))) {
        const int32_t pre = trn_CheckRayPrecondition();
        if (pre != 1) return pre;
    }
    // Decorations are searched before items and the first crossing wins, so the distance is not
    // necessarily that of the nearest obstacle.
    if (!query_SegmentVsModelPolys2(dcb_Arrays.decorations, dcb_Arrays.decorationCount, &q)) return -q.hitDistance;
    if (!query_SegmentVsModelPolys2(dcb_Arrays.items, dcb_Arrays.itemCount, &q)) return -q.hitDistance;
    // A water height of 0 means there is no water.
    const int32_t w = env_State.waterHeight;
    return w != 0 && (from[2] <= w || to[2] <= w) ? 2 : 1;
}

}  // namespace

// Returns 0 when the segment is ready and 1 when it is shorter than kMinSegmentLength. The query
// is cleared first, so callers set ignored objects after this call.
int32_t query_InitSegment(SegmentQuery* q, const int32_t start[3], const int32_t end[3], int32_t pad) {
    *q = SegmentQuery{};
    double d[3], sq = 0;
    for (int a = 0; a < 3; ++a) {
        d[a] = double(end[a]) - start[a];
        sq += d[a] * d[a];
    }
    const int64_t length = std::llround(std::sqrt(sq));
    if (length < kMinSegmentLength) return 1;
    q->pad = pad;
    for (int a = 0; a < 3; ++a) {
        q->start[a] = start[a];
        q->end[a] = end[a];
        q->direction[a] = static_cast<int32_t>((int64_t(end[a]) - start[a]) * 65536 / length);
    }
    // The diagonal of the full coordinate range exceeds int32, so the length is capped, while the
    // direction above uses the uncapped value.
    q->length = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
    setBox(q);
    return 0;
}

// Stops at the first object in array order whose solid volume is crossed, returning 0, or 1 for
// none. Neither pad nor the segment's end is changed or used to favour nearer objects.
int32_t query_SegmentVsObjects(DCB* objects, int32_t count, SegmentQuery* q) {
    q->hitDistance = q->length;
    q->hitFlag = 0;
    for (int32_t i = 0; i < count; ++i) {
        DCB* o = &objects[i];
        if (!o->def_index || (o->flags & DCB_HELD) || o->radius == 0) continue;
        if (!boxOverlaps(q, o, o->radius) || ignored(q, o)) continue;
        int64_t t;
        if (!closestApproach(q, o, o->radius, &t, false)) continue;
        ModelNode* model = collisionModel(o);
        if (!model) continue;
        // The matrix is rebuilt from the current position because toPart below reads it; objects
        // flagged static keep the one they have. The object's own scale goes before its
        // definition's, and 0 or 0x10000 means unscaled.
        if (!(o->flags & DCB_STATIC_MATRIX)) {
            const int32_t scale = o->scale ? o->scale : (o->def ? o->def->scale : 0);
            const PosRecord* pos = reinterpret_cast<const PosRecord*>(o->pos);
            if (scale && scale != 0x10000) math_MatrixFromPositionScaled(&o->matrix, pos, scale);
            else math_MatrixFromPosition(&o->matrix, pos);
        }
        const FixMatrix* m = partMatrices(model, o);
        if (!m) continue;
        const int64_t ws[3] = {q->start[0], q->start[1], q->start[2]}, we[3] = {q->end[0], q->end[1], q->end[2]};
        int64_t os[3], oe[3];
        // The ends are moved once into the object's frame and used for all its parts; the part
        // matrices serve here only to tell hidden parts.
        toPart(o->matrix, ws, os);
        toPart(o->matrix, we, oe);
        const CollisionModel* cm = model->collision;
        bool crossed = false;
        for (int32_t p = 0; p < cm->partCount && !crossed; ++p) {
            if (hidden(m[p])) continue;
            const CollisionPart& part = cm->parts[p];
            for (int32_t k = 0; k < part.volumeCount && !crossed; ++k) {
                if (get_i32le(part.volumes[k].raw) != VOL_SOLID) continue;
                int64_t s[3] = {os[0], os[1], os[2]}, e[3] = {oe[0], oe[1], oe[2]};
                crossed = clipQuarter(part.volumes[k], s, e);
            }
        }
        if (crossed) {
            q->hitFlag = 1;
            // This is the distance to the point nearest the object's position, not to the volume
            // surface.
            q->hitDistance = static_cast<int32_t>(t);
            q->hitIndex = i;
            return 0;
        }
    }
    return 1;
}

int32_t query_SweepObjects(DCB* objects, int32_t count, SegmentQuery* q, int32_t include) {
    return sweep(objects, count, q, include, false);
}

int32_t query_SweepObjectsExact(DCB* objects, int32_t count, SegmentQuery* q, int32_t include) {
    return sweep(objects, count, q, include, true);
}

int32_t query_SegmentVsModelPolys(DCB* objects, int32_t count, SegmentQuery* q) {
    return polySweep(objects, count, q, false, nullptr);
}

// The polygon index is written only on a hit and counts within the part given by q->hitPart.
int32_t query_SegmentVsModelPolysAt(DCB* objects, int32_t count, SegmentQuery* q, int32_t* polygon) {
    return polySweep(objects, count, q, false, polygon);
}

// Here 0 means hit and 1 clear, the reverse of what a truth test on the nearest-hit variants
// gives.
int32_t query_SegmentVsModelPolys2(DCB* objects, int32_t count, SegmentQuery* q) {
    return polySweep(objects, count, q, true, nullptr);
}

int32_t query_PointInTriangle(const int32_t point[3], const int16_t indices[3], const int16_t* vertices,
                              int32_t projection) {
    int ua, va;
    // The triangle is flattened onto one coordinate plane chosen by the lowest set bit; with none
    // of the three set, no point is inside.
    if (projection & 1) ua = 0, va = 1;
    else if (projection & 2) ua = 0, va = 2;
    else if (projection & 4) ua = 1, va = 2;
    else return 0;
    const int64_t pu = point[ua], pv = point[va];
    int crossings = 0;
    // Counts the edges met by a ray from the point toward larger u. A triangle can be met at most
    // twice, so two crossings already mean outside.
    for (int k = 0; k < 3 && crossings < 2; ++k) {
        const int16_t* a = vertices + 4 * indices[k];
        const int16_t* b = vertices + 4 * indices[(k + 1) % 3];
        // Vertices are 8.8 and the point is 16.16, so they are scaled by 256 to match.
        const int64_t au = int64_t(a[ua]) * 256, av = int64_t(a[va]) * 256, bu = int64_t(b[ua]) * 256,
                      bv = int64_t(b[va]) * 256;
        // One end counts at the point's own v and the other does not, so a ray through a shared
        // corner is not counted twice. It also drops edges with equal v, which would divide by
        // zero below.
        if (!((av >= pv && bv < pv) || (bv >= pv && av < pv))) continue;
        if (au < pu && bu < pu) continue;
        if (au >= pu && bu >= pu) {
            ++crossings;
            continue;
        }
        // The slope is u per v in 16.16. An edge from (0, 0) to (100, 200) has slope 32768, so at
        // v 100 it lies at u 50 and counts for a point at u 40.
        const int64_t slope = (bu - au) * 65536 / (bv - av);
        if (au + (pv - av) * slope / 65536 >= pu) ++crossings;
    }
    return crossings == 1 ? 1 : 0;
}

// Sweeps decorations and items but not people. The second sweep still sees the full segment,
// because any hit in the first has already returned.
int32_t query_SegmentClear(DCB* a, DCB* b, const int32_t from[3], const int32_t to[3], int32_t pad) {
    SegmentQuery q;
    const int32_t set = sightSetup(&q, a, b, from, to, pad);
    if (set >= 0) return set;
    if (!query_SweepObjects(dcb_Arrays.decorations, dcb_Arrays.decorationCount, &q, 0)) return 0;
    return query_SweepObjects(dcb_Arrays.items, dcb_Arrays.itemCount, &q, 0);
}

int32_t query_ObjectsSeeEachOther(DCB* a, DCB* b) {
    FixVec pa{}, pb{};
    dcb_GetAimPoint(&pa, a);
    dcb_GetAimPoint(&pb, b);
    const int32_t from[3] = {pa.x, pa.y, pa.z}, to[3] = {pb.x, pb.y, pb.z};
    return query_SegmentClear(a, b, from, to, 0);
}

int32_t query_LineOfSight(DCB* a, DCB* b, const int32_t from[3], const int32_t to[3], int32_t pad, int32_t include,
                          DCB** blocker) {
    if (blocker) *blocker = nullptr;
    if (!a) return 1;
    SegmentQuery q;
    const int32_t set = sightSetup(&q, a, b, from, to, pad);
    if (set >= 0) return set;
    // Only a's neighbour list is searched, so without one nothing but terrain can block.
    if (a->neighbour_count <= 0 || !a->neighbours) return 1;
    for (int32_t i = 0; i < a->neighbour_count; ++i) {
        DCB* n = a->neighbours[i];
        // Objects whose parent is a are skipped, so its own attachments do not block its view.
        if (!n || n->parent == a || !n->def) continue;
        if (!include && dcb_Category(n) != ITEM_BUILDING) continue;
        // The neighbour is passed as an array of one. The first that blocks is reported, which
        // need not be the nearest.
        if (!query_SweepObjects(n, 1, &q, include)) {
            if (blocker) *blocker = n;
            return 0;
        }
    }
    return 1;
}

int32_t query_BlastLineOfSight(DCB* a, DCB* b, const int32_t from[3], const int32_t to[3], int32_t pad) {
    if (!a) return 1;
    SegmentQuery q;
    const int32_t set = sightSetup(&q, a, b, from, to, pad);
    if (set >= 0) return set;
    // Without a neighbour list all decorations are swept instead. The loop below applies the same
    // category and hit-point filter itself, as the ordinary sweep does not.
    if (a->neighbour_count <= 0 || !a->neighbours)
        return query_SweepObjectsExact(dcb_Arrays.decorations, dcb_Arrays.decorationCount, &q, 1) ? 1 : 0;
    for (int32_t i = 0; i < a->neighbour_count; ++i) {
        DCB* n = a->neighbours[i];
        if (!n || !n->def || dcb_Category(n) == ITEM_VEHICLE || !(n->flags & DCB_NO_HIT_POINTS)) continue;
        if (!query_SweepObjects(n, 1, &q, 1)) return 0;
    }
    return 1;
}

// end is both input and output: on a hit found by the sweeps or the bone trace it is moved to the
// hit, otherwise it is left alone. The polygon mode never moves it.
DCB* query_RayHitObjects(DCB* looker, const int32_t start[3], int32_t end[3], int32_t include) {
    SegmentQuery q;
    if (query_InitSegment(&q, start, end, 0)) return nullptr;
    q.ignored[0] = looker;
    int32_t best = q.length;
    DCB* found = nullptr;
    if (cheat_State.word & kCheatPolygonRays) {
        DCB* arrays[3] = {dcb_Arrays.decorations, dcb_Arrays.items, dcb_Arrays.people};
        const int32_t counts[3] = {dcb_Arrays.decorationCount, dcb_Arrays.itemCount, dcb_Arrays.peopleCount};
        // Each array gives its first crossing, not its nearest, and the closest of those three
        // wins.
        for (int k = 0; k < 3; ++k)
            if (!query_SegmentVsModelPolys2(arrays[k], counts[k], &q) && q.hitDistance < best) {
                found = &arrays[k][q.hitIndex];
                best = q.hitDistance;
            }
        return found;
    }
    query_SweepObjects(dcb_Arrays.decorations, dcb_Arrays.decorationCount, &q, include);
    if (q.hitFlag && q.hitDistance < best) {
        found = &dcb_Arrays.decorations[q.hitIndex];
        best = q.hitDistance;
    }
    // This sweep runs on the segment the decorations left, so an item is found only if it still
    // reaches that shorter line.
    query_SweepObjects(dcb_Arrays.items, dcb_Arrays.itemCount, &q, include);
    if (q.hitFlag && q.hitDistance < best) {
        found = &dcb_Arrays.items[q.hitIndex];
        best = q.hitDistance;
    }
    // The trace takes over the shortened segment, so people are searched only up to the nearest
    // obstacle so far. The first three ignored slots are carried over.
    RoundTrace trace{};
    for (int a = 0; a < 3; ++a) {
        trace.start[a] = q.start[a];
        trace.end[a] = q.end[a];
        trace.direction[a] = q.direction[a];
        trace.boxMin[a] = q.boxMin[a];
        trace.boxMax[a] = q.boxMax[a];
        trace.ignored[a] = q.ignored[a];
    }
    trace.length = q.length;
    trace.hitFlag = q.hitFlag;
    trace.hitDistance = q.hitDistance;
    trace.hitIndex = q.hitIndex;
    trace.hitPart = q.hitPart;
    trace.hitPolygon = q.hitPolygon;
    // On equal distance the person wins over the object found before. The index is checked before
    // it is used on the people array.
    if (round_TraceBones(&trace, 0) == 0 && trace.hitFlag && trace.hitDistance <= best && trace.hitIndex >= 0 &&
        trace.hitIndex < DCB_PEOPLE) {
        for (int a = 0; a < 3; ++a)
            end[a] = static_cast<int32_t>(start[a] + int64_t(trace.hitDistance) * q.direction[a] / 65536);
        return &dcb_Arrays.people[trace.hitIndex];
    }
    if (found) std::memcpy(end, q.end, sizeof q.end);
    return found;
}

DCB* query_RayHitObjectsSimple(DCB* looker, const int32_t start[3], int32_t end[3]) {
    return query_RayHitObjects(looker, start, end, 0);
}

DCB* query_RayHitPerson(DCB* looker, const int32_t start[3], int32_t end[3]) {
    SegmentQuery q;
    if (query_InitSegment(&q, start, end, 0)) return nullptr;
    // Kept before the sweep, which overwrites q.length on each hit.
    const int32_t length = q.length;
    q.ignored[0] = looker;
    query_SweepObjects(dcb_Arrays.people, dcb_Arrays.peopleCount, &q, 0);
    if (!q.hitFlag || q.hitDistance >= length) return nullptr;
    DCB* person = &dcb_Arrays.people[q.hitIndex];
    // A destroyed person ends the query without looking for another behind, and end stays as
    // given.
    if (person->flags & DCB_DESTROYED) return nullptr;
    std::memcpy(end, q.end, sizeof q.end);
    return person;
}

DCB* query_RayHitDecoration(DCB* looker, const int32_t start[3], const int32_t end[3]) {
    SegmentQuery q;
    if (query_InitSegment(&q, start, end, 0)) return nullptr;
    q.ignored[0] = looker;
    int32_t bound = q.length;
    DCB* found = nullptr;
    // This variant returns a distance, so nonzero means hit.
    if (query_SegmentVsModelPolys(dcb_Arrays.decorations, dcb_Arrays.decorationCount, &q) && q.hitDistance < bound) {
        found = &dcb_Arrays.decorations[q.hitIndex];
        bound = q.hitDistance;
    }
    if (query_SegmentVsModelPolys(dcb_Arrays.items, dcb_Arrays.itemCount, &q) && q.hitDistance < bound)
        found = &dcb_Arrays.items[q.hitIndex];
    return found;
}

int32_t query_TraceBetween(DCB* looker, const int32_t from[3], int32_t to[3]) {
    RoundTrace trace{};
    double sq = 0;
    int64_t d[3];
    for (int a = 0; a < 3; ++a) {
        d[a] = int64_t(to[a]) - from[a];
        sq += double(d[a]) * double(d[a]);
    }
    const int64_t length = static_cast<int64_t>(std::sqrt(sq));
    for (int a = 0; a < 3; ++a) {
        trace.start[a] = from[a];
        trace.end[a] = to[a];
        // Equal points have length 0 and get a zero direction instead of a division by zero.
        trace.direction[a] = length ? static_cast<int32_t>(d[a] * 65536 / length) : 0;
        trace.boxMin[a] = std::min(from[a], to[a]);
        trace.boxMax[a] = std::max(from[a], to[a]);
    }
    trace.length = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
    trace.ignored[0] = looker;
    RoundTrace kept{};
    bool have = false;
    int32_t bound = trace.length;
    if (round_TraceObjects(dcb_Arrays.decorations, dcb_Arrays.decorationCount, &trace, 1) == 0 &&
        trace.hitDistance < bound) {
        // The item trace reuses the same record and overwrites its result, so the decoration hit
        // is copied out first.
        kept = trace;
        have = true;
        bound = trace.hitDistance;
    }
    if (round_TraceObjects(dcb_Arrays.items, dcb_Arrays.itemCount, &trace, 1) == 0 && trace.hitDistance < bound) {
        kept = trace;
        have = true;
    }
    // Without a hit the caller's end point is left untouched.
    if (!have) return 0;
    for (int a = 0; a < 3; ++a)
        to[a] = static_cast<int32_t>(from[a] + int64_t(kept.hitDistance) * kept.direction[a] / 65536);
    return kept.hitFlag;
}

int32_t query_SegmentVsTerrainAndObjects(DCB* a, const int32_t from[3], DCB* b, const int32_t to[3]) {
    return terrainAndObjects(a, from, b, to, false);
}

int32_t query_SegmentVsWaterAndObjects(DCB* a, const int32_t from[3], DCB* b, const int32_t to[3]) {
    return terrainAndObjects(a, from, b, to, true);
}

// Returns 0 with hitDistance set when the segment passes through the surface, else 1. Ends exactly
// on the surface do not count as crossing.
int32_t query_SegmentVsWater(SegmentQuery* q) {
    const int64_t w = env_State.waterHeight, sz = q->start[2], ez = q->end[2];
    if (!((sz > w && ez < w) || (sz < w && ez > w)) || q->direction[2] == 0) return 1;
    // With water at 100, a start at 300 and a vertical direction of -32768, or -0.5, the distance
    // is -200 / -0.5 = 400.
    q->hitDistance = static_cast<int32_t>((w - sz) * 65536 / q->direction[2]);
    return 0;
}
