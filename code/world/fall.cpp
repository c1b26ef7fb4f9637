// Floor height, falling and bouncing objects, and objects that ride their parent.
//
// A bouncing object stops at the nearest of its three sweeps (decorations, items, people) and
// reflects about the polygon that the hit object's surface trace names; an object without such a
// surface is turned back horizontally once (floor_word records it).
#include "world/fall.h"

#include <algorithm>
#include <cstring>

#include "engine/math.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "platform/bytes.h"
#include "terrain/trn.h"
#include "weapons/round_trace.h"
#include "world/dcb.h"
#include "world/query.h"
#include "world/services.h"
#include "world/tick.h"
#include "world/volume.h"
#include "world/world_state.h"

namespace {

// The floor probe starts this far above the object, so a surface level with its origin still lies
// below the start of the trace.
constexpr int32_t kFallProbeRaise = 0x1000;  // 1/16
constexpr int32_t kBounceBackoff = 0x1000;   // a bouncing object stops this short of the surface
// Share of the velocity along the normal that a bounce takes away: 1.0 would leave the object
// sliding along the surface, 2.0 would mirror it fully, and 1.37 sends back 0.37 of the approach
// speed.
constexpr int32_t kReflect = 89784;          // 1.37
constexpr int32_t kBounceDamping = 58982;    // 0.9

// Must run before a step changes the object: followParent compares a parent's current place and
// angles with these six values to learn how far it moved. Slots 3 to 5 hold yaw, pitch and roll in
// that order.
void savePrevious(DCB* o) {
    std::memcpy(o->prev_pos, o->pos, sizeof o->pos);
    o->prev_pos[3] = o->yaw;
    o->prev_pos[4] = o->pitch;
    o->prev_pos[5] = o->roll;
}

int32_t objectScale(const DCB* o) { return o->scale ? o->scale : (o->def ? o->def->scale : 0); }

// Reads the object from pos onwards as a PosRecord, so the fields that follow pos must keep that
// record's layout. A scale of zero counts as unscaled.
void rebuildMatrix(DCB* o) {
    const PosRecord* pos = reinterpret_cast<const PosRecord*>(o->pos);
    const int32_t scale = objectScale(o);
    if (scale && scale != kFixOne) math_MatrixFromPositionScaled(&o->matrix, pos, scale);
    else math_MatrixFromPosition(&o->matrix, pos);
}

// The nearer of a trace through one array and the best so far.
void traceFloor(DCB* objects, int32_t count, RoundTrace* trace, int32_t* best, DCB** found) {
    if (!objects || count <= 0) return;
    // A result of 0 is taken as a hit. The strict comparison keeps the earlier object on a tie,
    // and the index is checked because it selects the array element below.
    if (round_TraceObjects(objects, count, trace, 0) == 0 && trace->hitDistance < *best && trace->hitIndex >= 0 &&
        trace->hitIndex < count) {
        *best = trace->hitDistance;
        *found = &objects[trace->hitIndex];
    }
}

int32_t clampI32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// v (16.16) rotated by the rotation of m.
void rotateTruncated(const FixMatrix& m, const int64_t v[3], int64_t out[3]) {
    // Matrix entries carry 22 fraction bits, so the shift brings the sum back to the scale of v.
    // It rounds towards minus infinity.
    for (int i = 0; i < 3; ++i) out[i] = (m.m[i][0] * v[0] + m.m[i][1] * v[1] + m.m[i][2] * v[2]) >> 22;
}
void rotateBack(const FixMatrix& m, const int64_t v[3], int64_t out[3]) {
    // Multiplies by the transpose, which undoes a pure rotation; a matrix that also scales would
    // not be undone this way.
    for (int i = 0; i < 3; ++i) out[i] = (m.m[0][i] * v[0] + m.m[1][i] * v[1] + m.m[2][i] * v[2]) >> 22;
}
void rotationOf(FixMatrix* m, uint32_t yaw, uint32_t pitch, uint32_t roll) {
    // The angles are applied to whatever the matrix already holds, so it has to start as the
    // identity.
    math_IdentityFix(m);
    math_MatrixFromAngles(m, yaw, pitch, roll);
}

// Follows the parent's move and turn since the start of its step; true when the object moved.
bool followParent(DCB* o) {
    // Saved even without a parent or movement, so that objects riding this one see no leftover
    // move from an earlier step.
    savePrevious(o);
    DCB* p = o->parent;
    if (!p) return false;
    bool moved = false;
    if (std::memcmp(p->pos, p->prev_pos, sizeof p->pos) != 0) {
        for (int a = 0; a < 3; ++a) o->pos[a] = clampI32(int64_t(o->pos[a]) + p->pos[a] - p->prev_pos[a]);
        moved = true;
    }
    // Angles wrap, so they are subtracted and added as unsigned numbers: from INT32_MAX to
    // INT32_MIN is a turn of 1, not an overflow.
    const auto turn = [](int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    };
    const auto add = [](int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    };
    const int32_t dyaw = turn(p->yaw, p->prev_pos[3]), dpitch = turn(p->pitch, p->prev_pos[4]),
                  droll = turn(p->roll, p->prev_pos[5]);
    if (dyaw || dpitch || droll) {
        // Offset in 24.8, taken back through the old orientation and out through the new one.
        int64_t off[3], local[3], turned[3];
        // The parent's shift was already added to pos above, so the distance to its new position
        // is still the offset from before the step. Adding 0x7F rounds to the nearest 1/256, with
        // halves going down.
        for (int a = 0; a < 3; ++a) off[a] = (int64_t(o->pos[a]) - p->pos[a] + 0x7F) >> 8;
        FixMatrix before, after;
        rotationOf(&before, static_cast<uint32_t>(p->prev_pos[3]), static_cast<uint32_t>(p->prev_pos[4]),
                   static_cast<uint32_t>(p->prev_pos[5]));
        rotationOf(&after, static_cast<uint32_t>(p->yaw), static_cast<uint32_t>(p->pitch),
                   static_cast<uint32_t>(p->roll));
        rotateBack(before, off, local);
        rotateTruncated(after, local, turned);
        for (int a = 0; a < 3; ++a) o->pos[a] = clampI32(int64_t(p->pos[a]) + turned[a] * 256);
        o->yaw = add(o->yaw, dyaw);
        int32_t s, c;
        // The parent's pitch and roll changes are shared out by the angle between its yaw and the
        // object's. With equal yaws pitch takes dpitch and roll takes droll; a quarter turn apart,
        // pitch gains droll and roll loses dpitch. The saved yaw is used because o->yaw has
        // already been turned.
        math_SinCos(static_cast<uint32_t>(turn(p->yaw, o->prev_pos[3])), &s, &c);
        o->pitch = add(o->pitch, static_cast<int32_t>((int64_t(dpitch) * c + int64_t(droll) * s) >> 22));
        o->roll = add(o->roll, static_cast<int32_t>((int64_t(droll) * c - int64_t(dpitch) * s) >> 22));
        moved = true;
    }
    return moved;
}

}  // namespace

int32_t world_GetFloorHeight(const int32_t point[3], DCB* self, DCB** stoodOn, int32_t skipTerrain) {
    RoundTrace trace{};
    for (int a = 0; a < 3; ++a) trace.start[a] = point[a];
    trace.end[0] = point[0];
    trace.end[1] = point[1];
    trace.end[2] = 0;
    for (int a = 0; a < 3; ++a) {
        trace.boxMin[a] = std::min(trace.start[a], trace.end[a]);
        trace.boxMax[a] = std::max(trace.start[a], trace.end[a]);
    }
    // The trace runs straight down to z = 0, so its length is the point's own height. A point at
    // or below zero traces no objects and relies on the terrain.
    trace.length = std::max(point[2], 0);
    trace.ignored[0] = self;
    int32_t best = trace.length;
    DCB* found = nullptr;
    if (trace.length > 0) {
        traceFloor(dcb_Arrays.decorations, dcb_Arrays.decorationCount, &trace, &best, &found);
        traceFloor(dcb_Arrays.items, dcb_Arrays.itemCount, &trace, &best, &found);
    }
    // The hit distance is measured downwards: from z 0x50000, a hit at distance 0x20000 gives a
    // floor at 0x30000.
    int32_t height = found ? point[2] - best : point[2];
    if (!skipTerrain) {
        const int32_t ground = trn_GetHeightSmooth(point[0], point[1]);
        // Without an object the terrain height is taken even when it lies below the point; with
        // one, only a higher terrain replaces it.
        if (!found || ground > height) height = ground;
    }
    if (stoodOn) *stoodOn = found;
    return height;
}

void think_Fall(DCB* o) {
    savePrevious(o);
    int32_t candidate[3];
    for (int a = 0; a < 3; ++a) candidate[a] = clampI32(int64_t(o->pos[a]) + o->vel[a]);
    // Gravity is applied after the candidate is computed, so it acts one step later: an object
    // released at rest moves by 0, then -167, then -334.
    o->vel[2] = clampI32(int64_t(o->vel[2]) - kFallGravity);
    const int32_t probe[3] = {o->pos[0], o->pos[1], clampI32(int64_t(o->pos[2]) + kFallProbeRaise)};
    DCB* under = nullptr;
    const int32_t floor = world_GetFloorHeight(probe, o, &under, (o->flags & DCB_IN_BUILDING) ? 1 : 0);
    // Landing changes only z; x and y stay where the step began, which is also where the floor was
    // probed.
    if (candidate[2] <= floor) {
        o->pos[2] = floor;
        o->parent = under;
        o->vel[0] = o->vel[1] = o->vel[2] = 0;
        // Picks what happens after landing. A flag item on bare terrain stops thinking, while
        // other defined items keep a riding think even with no parent; that think then just saves
        // the position and refreshes a stale matrix.
        if (!o->def) o->think = nullptr;
        else if (world_IsFlagItem(o)) o->think = under ? think_RideParent : nullptr;
        else o->think = under && (under->flags & DCB_DESTROYED) ? think_FollowParent : think_RideParent;
    } else {
        std::memcpy(o->pos, candidate, sizeof candidate);
    }
    rebuildMatrix(o);
    // The spin is applied on top of the matrix just rebuilt, so the two calls cannot change
    // places.
    math_MatrixFromAngles(&o->matrix, static_cast<uint32_t>(o->spin[0]), static_cast<uint32_t>(o->spin[1]),
                          static_cast<uint32_t>(o->spin[2]));
}

void think_Bounce(DCB* o) {
    savePrevious(o);
    int64_t v[3];
    // The sweep includes the velocity of the parent, while o->vel stays the object's own.
    for (int a = 0; a < 3; ++a) v[a] = int64_t(o->vel[a]) + (o->parent ? o->parent->vel[a] : 0);
    // An object without motion goes back to its definition's think once no bounces are left.
    if (v[0] == 0 && v[1] == 0 && v[2] == 0) {
        if (o->bounce_count == 0 && o->def) o->think = o->def->think;
        return;
    }
    const int32_t end[3] = {clampI32(o->pos[0] + v[0]), clampI32(o->pos[1] + v[1]), clampI32(o->pos[2] + v[2])};
    SegmentQuery q;
    if (query_InitSegment(&q, o->pos, end, 0)) return;
    q.ignored[0] = o;
    int32_t best = q.length;
    SegmentQuery kept = q;
    DCB* hit = nullptr;
    DCB* const arrays[3] = {dcb_Arrays.decorations, dcb_Arrays.items, dcb_Arrays.people};
    const int32_t counts[3] = {dcb_Arrays.decorationCount, dcb_Arrays.itemCount, dcb_Arrays.peopleCount};
    for (int k = 0; k < 3; ++k) {
        // Each array is swept with a fresh copy of the query, so hit fields of one sweep cannot
        // leak into the next. On equal distances the earlier array wins.
        SegmentQuery s = q;
        if (query_SegmentVsObjects(arrays[k], counts[k], &s) != 0 || s.hitDistance >= best) continue;
        best = s.hitDistance;
        kept = s;
        hit = &arrays[k][s.hitIndex];
        // Once the object has been turned back, hitting a person costs no bounce: a count of 3
        // becomes 4 here and drops to 3 again below. The limit of 255 caps the count.
        if (k == 2 && o->floor_word != 0 && o->bounce_count < 255) ++o->bounce_count;
    }
    // The surface met: the polygon of the hit object crossed by the segment, with its distance.
    int32_t surface = 0;
    if (hit) {
        SegmentQuery s = q;
        int32_t polygon = -1;
        // The volume sweep's part and polygon are discarded. If the polygon query finds none, -1
        // sends world_BounceOffModel down its turn-back path, and surface stays 0, so the object
        // does not advance this step.
        kept.hitPart = -1;
        kept.hitPolygon = -1;
        query_SegmentVsModelPolysAt(hit, 1, &s, &polygon);
        if (s.hitFlag) {
            kept.hitPart = s.hitPart;
            kept.hitPolygon = polygon;
            surface = std::max(0, s.hitDistance - kBounceBackoff);
        }
    }
    if (!hit) {
        // Horizontal drag takes 1/64 per free step: 65536 becomes 64512. The division drops
        // fractions, so speeds below 64 no longer shrink.
        o->vel[0] = static_cast<int32_t>(o->vel[0] - int64_t(o->vel[0]) * 1024 / 65536);
        o->vel[1] = static_cast<int32_t>(o->vel[1] - int64_t(o->vel[1]) * 1024 / 65536);
        // Gravity is limited here to just under one unit per step in either direction.
        o->vel[2] = static_cast<int32_t>(std::clamp<int64_t>(int64_t(o->vel[2]) - kBounceGravity, -65535, 65534));
        std::memcpy(o->pos, end, sizeof end);
    } else {
        if (o->bounce_count > 0) world_BounceOffModel(o, &kept, hit);
        // Moves along the segment direction in 16.16: a surface distance of 0x4000 with a
        // direction component of 0x8000 shifts that axis by 0x2000.
        for (int a = 0; a < 3; ++a) o->pos[a] = clampI32(o->pos[a] + int64_t(surface) * q.direction[a] / 65536);
    }
    // This think does not rebuild the matrix; clearing the flag makes think_FollowParent do so if
    // it takes over.
    o->flags &= ~DCB_STATIC_MATRIX;
    // Each hit uses up one bounce, and the last one stops the object and returns it to its
    // definition's think.
    if (hit && o->bounce_count > 0 && --o->bounce_count == 0) {
        o->vel[0] = o->vel[1] = o->vel[2] = 0;
        o->think = o->def ? o->def->think : nullptr;
    }
    // An object at or below z = 0 is put on the terrain and stopped; its think changes only in a
    // later step, through the no-motion test above.
    if (o->pos[2] <= 0) {
        o->pos[2] = trn_GetHeightSmooth(o->pos[0], o->pos[1]);
        o->vel[0] = o->vel[1] = o->vel[2] = 0;
    }
    // The indoor state is refreshed only on every sixteenth step.
    if ((world_State.stepCount & 15) == 0) world_UpdateIndoorState(o);
}

void world_BounceOffModel(DCB* o, const SegmentQuery* query, DCB* hit) {
    if (!hit || !o || !query) return;
    ModelNode* model = dcb_ShownModel(hit);
    const CollisionModel* cm = model ? model->collision : nullptr;
    ModelMatricesFn fn = model ? model_GetMatricesFn(model) : nullptr;
    const FixMatrix* matrices = cm && fn ? fn(model->collision, hit, 0) : nullptr;
    const int32_t part = query->hitPart, polygon = query->hitPolygon;
    const uint8_t* normal = nullptr;
    // The indices come from the hit query and may be -1, so they are checked against the model
    // before any record is read.
    if (matrices && part >= 0 && part < cm->partCount && polygon >= 0 && polygon < cm->parts[part].polygonCount) {
        const CollisionPart& cp = cm->parts[part];
        // Polygon records are 44 bytes long with a signed normal index at byte 6; normals take 8
        // bytes each.
        const int32_t index = get_i16le(cp.polygons + 44 * int64_t(polygon) + 6);
        if (index >= 0 && index < cp.normalCount) normal = cp.normals + 8 * int64_t(index);
    }
    if (!normal) {
        if (o->floor_word == 0) {
            o->vel[0] = clampI32(-int64_t(o->vel[0]));
            o->vel[1] = clampI32(-int64_t(o->vel[1]));
            o->floor_word = 1;
        }
        return;
    }
    // Multiplying by 4 turns 14 fraction bits into 16, so 0x4000 becomes 0x10000, a full 1.0.
    const int64_t local[3] = {int64_t(get_i16le(normal)) * 4, int64_t(get_i16le(normal + 2)) * 4,
                              int64_t(get_i16le(normal + 4)) * 4};
    int64_t n[3];
    rotateTruncated(matrices[part], local, n);
    // Speed along the normal, negative when the object approaches the surface from its front.
    const int64_t d = (o->vel[0] * n[0] + o->vel[1] * n[1] + o->vel[2] * n[2]) / 65536;
    for (int a = 0; a < 3; ++a) {
        // For a fall of -1000 onto an upward normal, d is -1000, the reflection gives 369 and
        // damping leaves 332. Speed along the surface is only damped: 1000 becomes 899.
        const int64_t reflected = o->vel[a] - n[a] * d / 65536 * kReflect / 65536;
        o->vel[a] = clampI32(reflected * kBounceDamping / 65536);
    }
}

void think_FollowParent(DCB* o) {
    if (followParent(o)) o->flags &= ~DCB_STATIC_MATRIX;
    // The matrix is rebuilt only while the flag is clear, so any code that moves the object must
    // clear it.
    if (!(o->flags & DCB_STATIC_MATRIX)) {
        rebuildMatrix(o);
        o->flags |= DCB_STATIC_MATRIX;
    }
}

void think_RideParent(DCB* o) { think_FollowParent(o); }
