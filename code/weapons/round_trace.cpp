// Round traces. Objects are rejected cheaply first (segment box against the object's centre and
// radius, then the distance estimate to the line, then the sub-model and polygon boxes) before any
// plane test; people by box and line distance before their bones are posed. Within a round pass
// the world's arrays are walked through a grid's list of the slots near the segment instead of
// whole (round_grid.h): the slots it leaves out are those the first test rejects.
//
// The polygons are walked as world/polywalk.h reads them (the polygon's kind byte is its
// material); the model's radius is the int32 at byte 96 of its header.
#include "weapons/round_trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "character/hitbones.h"
#include "engine/math.h"
#include "engine/util.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "platform/bytes.h"
#include "weapons/ammodef.h"
#include "weapons/round_grid.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/polywalk.h"
#include "world/query.h"

namespace {

constexpr uint32_t kSkipObject = 0x2 | 0x20000000;
constexpr uint32_t kPolyTwoSided = 0x1;
constexpr uint32_t kPolyNoCollide = 0x2;
constexpr uint32_t kPolySkip = 0x100;
constexpr uint32_t kPolyOneSided = 0x800;
constexpr uint32_t kPartHidden = 0x3;  // placement bits of a hidden part
constexpr int32_t kFirstHitWiden = 128 << 16;
constexpr int32_t kBoneSlack = 3276;        // 0.05
constexpr int32_t kHandBoneReach = 0x3000;  // 0.1875

int64_t fix(int64_t a, int64_t b) { return a * b / 65536; }

bool isIgnored(const RoundTrace* t, const DCB* o) {
    return o == t->ignored[0] || o == t->ignored[1] || o == t->ignored[2] || o == t->ignored[3];
}

// The object the shooter sits at shares no hits with objects of its own link group.
bool sameLinkGroup(const RoundTrace* t, const DCB* o) {
    const DCB* seat = t->ignored[1];
    return seat && seat->link_group && o->link_group == seat->link_group;
}

bool centreNearBox(const RoundTrace* t, const DCB* o, int64_t reach, int64_t widenXY) {
    for (int a = 0; a < 3; ++a) {
        const int64_t w = a < 2 ? widenXY : 0;
        if (widenXY && a == 2) continue;
        if (o->pos[a] + reach < t->boxMin[a] - w || o->pos[a] - reach > t->boxMax[a] + w) return false;
    }
    return true;
}

// Distance estimate from the point to the nearest point of the trace's line, and the projection t.
int64_t lineDistance(const RoundTrace* t, const int32_t p[3], int64_t* along) {
    int64_t proj = 0;
    for (int a = 0; a < 3; ++a) proj += (int64_t(p[a]) - t->start[a]) * t->direction[a];
    proj /= 65536;
    int64_t d[3];
    for (int a = 0; a < 3; ++a) d[a] = std::llabs(t->start[a] + fix(proj, t->direction[a]) - p[a]);
    if (along) *along = proj;
    const int64_t cap = INT32_MAX;
    return math_FastDistance(static_cast<int32_t>(std::min(d[0], cap)), static_cast<int32_t>(std::min(d[1], cap)),
                             static_cast<int32_t>(std::min(d[2], cap)));
}

int32_t objectScale(const DCB* o) { return o->scale ? o->scale : (o->def ? o->def->scale : 0); }

enum class Mode { kNearest, kNearestBothSides, kFirst };

// Every slot below the count, in order.
struct AllSlots {
    int32_t count;
    template <typename Visit>
    bool walk(Visit&& visit) const {
        for (int32_t i = 0; i < count; ++i)
            if (visit(i)) return true;
        return false;
    }
};

// The listed slots (ascending) below the count: those a grid found near the segment.
struct ListedSlots {
    const int32_t* slots;
    int32_t n, count;
    template <typename Visit>
    bool walk(Visit&& visit) const {
        for (int32_t k = 0; k < n; ++k)
            if (slots[k] >= 0 && slots[k] < count && visit(slots[k])) return true;
        return false;
    }
};

// The polygon trace over the slots the walker visits; the visit of a slot returns true to stop
// (the first-hit mode's first crossing).
template <typename Slots>
int32_t tracePolygons(DCB* objects, int32_t count, RoundTrace* t, Mode mode, const Slots& slots) {
    if (!objects || count <= 0 || !t) return 1;
    int64_t best = t->length;
    t->hitFlag = 0;
    bool any = false;
    const bool first = mode == Mode::kFirst;
    const bool stopped = slots.walk([&](int32_t i) {
        DCB* o = &objects[i];
        if (!o->def_index || (o->flags & kSkipObject) || o->radius == 0) return false;
        if (first ? !centreNearBox(t, o, 0, kFirstHitWiden) : !centreNearBox(t, o, o->radius, 0)) return false;
        if (isIgnored(t, o) || sameLinkGroup(t, o)) return false;
        ModelNode* model = (o->flags & DCB_SHOW_DEAD) && o->model_dead ? o->model_dead : o->model;
        if (!model || !model->collision) return false;
        int64_t f = get_i32le(model->header.bytes + 96);
        const int32_t scale = objectScale(o);
        if (scale) f = fix(f, scale);
        if (!centreNearBox(t, o, f, 0)) return false;
        if (!first && lineDistance(t, o->pos, nullptr) > f) return false;
        ModelMatricesFn fn = model_GetMatricesFn(model);
        const FixMatrix* m = fn ? fn(model->collision, o, 0) : nullptr;
        if (!m) return false;
        return query_WalkPolygons(
            model->collision, m, kPartHidden, t->start, t->end, t->direction, [&](const PolyCrossing& c) {
                const uint32_t pflags = get_u32le(c.poly + 36);
                if ((pflags & kPolySkip) || (first && (pflags & kPolyNoCollide))) return false;
                const int32_t material = c.poly[40];
                if (material == kMaterialFoliage && (t->ammoFlags & kAmmoIgnorFoilage)) return false;
                const int64_t a = c.a, b = c.b;
                const bool crosses = (a > 0 && b < 1) || (a <= 0 && b > 0);
                if (!crosses) return false;
                if (!first) {
                    const bool counts = (pflags & kPolyTwoSided) ||
                                        (mode == Mode::kNearestBothSides && !(pflags & kPolyOneSided)) || a > 0;
                    if (!counts) return false;
                }
                const int64_t aa = std::llabs(a), sum = aa + std::llabs(b);
                int64_t hitT;
                if (sum <= 0) {
                    hitT = 0;
                } else if (!first && (sum > INT32_MAX || aa > INT32_MAX)) {
                    // Plane values this far apart overflow the 32-bit sum the distance rule takes.
                    char line[80];
                    std::snprintf(line, sizeof line, "Rounds Divide Error: %i / %i", static_cast<int>(aa),
                                  static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(sum))));
                    util_ErrLog(line);
                    hitT = kOverflowHitDistance;
                } else {
                    hitT = int64_t(t->length) * aa / sum;
                }
                if (!first && hitT > best) return false;
                if (!query_CrossingInTriangle(c, hitT)) return false;
                any = true;
                best = hitT;
                t->hitFlags = pflags;
                t->hitMaterial = material;
                t->hitFlag = 1;
                t->hitDistance = static_cast<int32_t>(hitT);
                t->hitIndex = i;
                t->hitPart = c.partIndex;
                t->hitPolygon = c.polyIndex;
                return first;
            });
    });
    if (stopped) return 0;
    return any ? 0 : 1;
}

// The bone trace over the people slots the walker visits.
template <typename Slots>
int32_t traceBones(RoundTrace* t, int32_t radius, const Slots& slots) {
    if (!t || !dcb_Arrays.people) return 1;
    int64_t best = t->length;
    bool any = false;
    const DCB* shooter = t->ignored[0];
    HitBone bones[kHitBoneMax];
    const int64_t lo[3] = {t->boxMin[0], t->boxMin[1], t->boxMin[2]},
                  hi[3] = {t->boxMax[0], t->boxMax[1], t->boxMax[2]};
    const int64_t slack = int64_t(radius) + kBoneSlack;
    slots.walk([&](int32_t i) {
        DCB* p = &dcb_Arrays.people[i];
        // The segment's box first: it turns away nearly everyone.
        const int64_t reach = int64_t(p->radius) + slack;
        if (p->pos[0] + reach < lo[0] || p->pos[0] - reach > hi[0] || p->pos[1] + reach < lo[1] ||
            p->pos[1] - reach > hi[1] || p->pos[2] + reach < lo[2] || p->pos[2] - reach > hi[2])
            return false;
        if (!p->def_index || (p->flags & DCB_HELD) || p == shooter) return false;
        if (shooter && shooter->link_group && p->link_group == shooter->link_group) return false;
        int64_t along = 0;
        if (lineDistance(t, p->pos, &along) > reach || along < 0) return false;
        const int32_t n = organic_GetHitBones(p, bones, kHitBoneMax);
        for (int32_t b = n - 1; b >= 0; --b) {
            if (b < 32 && (p->broken_parts & (1u << b))) continue;
            int64_t tb = 0;
            const int64_t dist = lineDistance(t, bones[b].centre, &tb);
            if (tb < 0 || tb > best) continue;
            int64_t boneReach = int64_t(bones[b].radius) * 65 / 100 + radius + kBoneSlack;
            if ((b == 15 || b == 16) && boneReach > kHandBoneReach) boneReach = kHandBoneReach;
            if (dist > boneReach) continue;
            best = tb - bones[b].radius / 2;
            t->hitFlag = 1;
            t->hitDistance = static_cast<int32_t>(best);
            t->hitIndex = i;
            t->hitPart = b;
            t->hitFlags = bones[b].partCode;
            t->hitMaterial = kMaterialFlesh;
            any = true;
            break;
        }
        return false;
    });
    return any ? 0 : 1;
}

int32_t peopleWalked() { return std::min<int32_t>(dcb_Arrays.peopleCount, DCB_PEOPLE); }

}  // namespace

bool round_SetupTrace(RoundTrace* t, const int32_t start[3], const int32_t end[3]) {
    double sq = 0;
    int64_t d[3];
    for (int a = 0; a < 3; ++a) {
        d[a] = int64_t(end[a]) - start[a];
        sq += double(d[a]) * double(d[a]);
        t->start[a] = start[a];
        t->end[a] = end[a];
        t->boxMin[a] = std::min(start[a], end[a]);
        t->boxMax[a] = std::max(start[a], end[a]);
    }
    const int64_t length = std::min<int64_t>(std::llround(std::sqrt(sq)), INT32_MAX);
    t->length = static_cast<int32_t>(length);
    for (int a = 0; a < 3; ++a) t->direction[a] = length ? static_cast<int32_t>(d[a] * 65536 / length) : 0;
    return length > 0;
}

int32_t round_TraceObjects(DCB* objects, int32_t count, RoundTrace* trace, int32_t bothSides) {
    const Mode mode = bothSides ? Mode::kNearestBothSides : Mode::kNearest;
    if (const std::vector<int32_t>* near = round_GridPassNear(objects, count, trace, 0)) {
        // The listed records lie apart in a large array: ask for them all before the first is read,
        // so that their loads overlap.
        for (const int32_t slot : *near) __builtin_prefetch(&objects[slot]);
        const ListedSlots slots{near->data(), static_cast<int32_t>(near->size()), count};
        return tracePolygons(objects, count, trace, mode, slots);
    }
    return tracePolygons(objects, count, trace, mode, AllSlots{count});
}

int32_t round_TraceFirstHit(DCB* objects, int32_t count, RoundTrace* trace) {
    return tracePolygons(objects, count, trace, Mode::kFirst, AllSlots{count});
}

int32_t round_SegmentClearOfObjects(DCB* objects, int32_t count, RoundTrace* trace) {
    return round_TraceFirstHit(objects, count, trace) == 0 ? 0 : 1;
}

int32_t round_TraceBones(RoundTrace* t, int32_t radius) {
    const int64_t widen = std::max<int64_t>(int64_t{radius} + kBoneSlack, 0);
    if (const std::vector<int32_t>* near = round_GridPassNear(dcb_Arrays.people, peopleWalked(), t, widen)) {
        for (const int32_t slot : *near) __builtin_prefetch(&dcb_Arrays.people[slot]);  // as above
        return traceBones(t, radius, ListedSlots{near->data(), static_cast<int32_t>(near->size()), peopleWalked()});
    }
    return traceBones(t, radius, AllSlots{peopleWalked()});
}
