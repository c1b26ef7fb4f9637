// Visibility of the world pass: collecting what lies in the view, gathering occluders, walking the
// portals of buildings into cell-visibility words, and the occlusion test of one object.
#include "render/visibility.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "character/handweapon.h"
#include "engine/math.h"
#include "gfx/ghw.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "render/cellvis.h"
#include "render/render_state.h"
#include "render/render_util.h"
#include "render/scar.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "terrain/view.h"
#include "weapons/round.h"
#include "weapons/weapondef.h"
#include "world/dcb.h"
#include "world/debris.h"
#include "world/itemdef.h"
#include "world/tick.h"
#include "world/volume.h"

namespace {

// Bit of an item definition's attributes, read by seeOutOf: a walk that starts inside such a
// building goes on past its exits and looks back in from outside.
constexpr uint32_t kSeeOutFlag = 1u << 27;

// The building being walked.
struct Walk {
    // State of one walk, filled by render_BeginWalk and shared by all recursion levels of
    // render_VPT. The matrix takes the building's records to world space, reached gathers one bit
    // per cell seen, and collect asks for the openings seen right through the building to be
    // stored.
    DCB* building;
    float m[16];
    const Occluder* records;
    int32_t recordCount;
    int32_t depth;
    uint32_t reached;
    bool fromOutside;
    int32_t cell;
    bool seeOut;
    bool collect;
};
// There is a single walk record, so walks cannot overlap: the result has to be read before the
// next render_BeginWalk clears it.
Walk g_buildingWalk;
// Whether the view's clipping planes and the terrain are consulted (the reflection skips the
// terrain re-test).
bool g_reflection = false;

void limit(const char* text) {
    std::fputs(text, stderr);
    ghw_Log(text);
}

// A float of outside data as a saturated 32-bit integer (NaN gives 0).
int32_t saturated32(double x) {
    if (!(x == x)) return 0;
    // The range is checked before the cast because converting an out-of-range double to an integer
    // is undefined in C++.
    return x >= 2147483647.0 ? INT32_MAX : x <= -2147483648.0 ? INT32_MIN : int32_t(x);
}

inline float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Positive on the side the plane's normal points to; it is a true distance only for a unit normal.
inline float planeDist(const float* pl, const float* p) { return dot3(pl, p) + pl[3]; }

// Points are row vectors here: the axes sit in m[0..2], m[4..6] and m[8..10], the translation in
// m[12..14].
void toWorld(const float m[16], const float* p, float out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = p[0] * m[k] + p[1] * m[4 + k] + p[2] * m[8 + k] + m[12 + k];
}
// Directions leave the translation out, otherwise a normal would change with the building's
// position.
void rotate(const float m[16], const float* n, float out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = n[0] * m[k] + n[1] * m[4 + k] + n[2] * m[8 + k];
}

// A record's cells both name a real cell (0..27); other records are ignored.
bool cellsValid(const Occluder& o) { return o.raw && o.raw[1] <= VIS_MAX_CELL && o.raw[2] <= VIS_MAX_CELL; }

// The sphere lies inside the run of planes (at least -r from each).
bool sphereInside(const float (*planes)[4], int32_t count, const float c[3], float r) {
    // A sphere that only touches or straddles a plane still counts as inside, and a run without
    // planes accepts everything.
    for (int32_t i = 0; i < count; ++i)
        if (planeDist(planes[i], c) < -r) return false;
    return true;
}

bool insideAnyRun(const VisPlaneRun* runs, int32_t first, int32_t count, const float (*planes)[4], const float c[3],
                  float r) {
    // With a count of 0 nothing is inside, so callers treat an empty list of views as a case of
    // its own.
    for (int32_t i = first; i < first + count; ++i)
        if (sphereInside(planes + runs[i].first, runs[i].count, c, r)) return true;
    return false;
}

// Appends one run of planes to a global store; false (with the limit line) when it is full.
bool appendRun(VisPlaneRun* runs, int32_t* runCount, float (*store)[4], int32_t* planeCount, const float (*planes)[4],
               int32_t count, const char* tooManyRuns, const char* tooManyPlanes) {
    char line[96];
    // Both limits are checked before anything is written, so a refused run leaves the stores and
    // counters as they were.
    if (*runCount >= VIS_GLOBAL_VIEWS) {
        std::snprintf(line, sizeof line, tooManyRuns, long(*runCount + 1));
        limit(line);
        return false;
    }
    if (int64_t(*planeCount) + count > VIS_GLOBAL_PLANES) {
        std::snprintf(line, sizeof line, tooManyPlanes, long(*planeCount + count));
        limit(line);
        return false;
    }
    // The run remembers where its planes start, so it is written before the plane counter grows:
    // with 12 planes stored, a run of 6 becomes {12, 6} and the counter goes to 18.
    runs[*runCount] = {*planeCount, count};
    std::memcpy(store[*planeCount], planes, sizeof(float) * 4 * size_t(count));
    *planeCount += count;
    ++*runCount;
    return true;
}

// Cell words are indexed by an object's place in the decorations array. Objects outside that
// array, or past the number of words, give -1, and callers must check for it before indexing.
int32_t decorationIndex(const DCB* object) {
    const DCB* base = dcb_Arrays.decorations;
    if (!base || object < base || object >= base + dcb_Arrays.decorationCount) return -1;
    const int64_t i = object - base;
    return i < VIS_CELL_WORDS ? int32_t(i) : -1;
}

// The building and cell a building-volume word names; false when it names none.
bool volumeWord(int32_t word, DCB** building, int32_t* cell) {
    if ((word & 0xFFFF) == 0) return false;
    // The shift is done unsigned, so an index with its top bit set does not come out negative. The
    // index sits in bits 20 to 31 and the cell in bits 12 to 16: 0x00305001 names decoration 3,
    // cell 5.
    const uint32_t w = uint32_t(word);
    const int32_t index = int32_t(w >> 20), c = int32_t((w >> 12) & 31);
    if (c > VIS_MAX_CELL || !dcb_Arrays.decorations || index >= dcb_Arrays.decorationCount || index >= VIS_CELL_WORDS)
        return false;
    *building = &dcb_Arrays.decorations[index];
    *cell = c;
    return true;
}

// Converts the eye from 16.16 to world units and empties the lists of the previous build, so it
// has to run before any collecting.
void eyeFromView() {
    const int32_t* at = view_State.current.position;
    const float eye[3] = {at[0] * kRenderUnitsPerFix, at[1] * kRenderUnitsPerFix, at[2] * kRenderUnitsPerFix};
    render_ResetVisibility(eye);
}

// A cheap square test on x and y only, ahead of the sphere test; height is not looked at. The
// 64-bit sums keep far-apart 16.16 positions from overflowing.
bool farAway(const DCB* o, int32_t extra) {
    const int64_t far = int64_t(env_State.viewdistance) + extra;
    return std::llabs(int64_t(o->pos[0]) - view_State.current.position[0]) > far ||
           std::llabs(int64_t(o->pos[1]) - view_State.current.position[1]) > far;
}

// The terrain re-test delay: true when the object stays in the lists this frame.
bool terrainKeeps(DCB* o, const FixVec& centre, int32_t radius) {
    // The reflection leaves the countdown alone, so its extra pass does not use up the main view's
    // delay.
    if (g_reflection) return true;
    if (o->terrain_retest) {
        --o->terrain_retest;
        return true;
    }
    // Bit 1 of the indoor flags skips the terrain sight test. An object that fails the test gets
    // no delay, so it is tested again at the next build and can reappear at once.
    if ((dcb_State.indoorFlags & 2) == 0) {
        const TrnPoint p{centre.x, centre.y, centre.z};
        if (!trn_CameraSeesPoint(&p, radius)) return false;
    }
    // The delay is 16 to 23 passes; the random part spreads the sight tests of objects that came
    // into view together over different frames.
    o->terrain_retest = uint8_t((math_Rand4() & 7) | 16);
    return true;
}

DrawListEntry entryFor(DCB* o, const FixVec& cam, int32_t result) {
    DrawListEntry e{};
    e.object = o;
    // The size comes from the shared frustum record and belongs to the last sphere tested, so
    // callers that do other work in between keep their own copy and write it over this one.
    e.size = view_State.current.projected_radius;
    e.result = result;
    e.depth = int16_t(cam.x >> 16);
    e.offset = int16_t(cam.y >> 16);
    e.height = cam.z;
    return e;
}

// Sphere test of a world centre; 1 outside, else the view result (cam is the camera-space point).
int32_t testWorld(const FixVec& world, int32_t radius, FixVec* cam) {
    math_TransformFix(&view_State.current.view, &world, cam);
    // Camera x is the depth. Anything wholly beyond the view distance, in front or behind, is
    // rejected before the sphere test.
    if (std::llabs(int64_t(cam->x)) >= int64_t(radius) + env_State.viewdistance) return 1;
    // view_TestSphere gets a writable pointer, so it works on a copy and the caller's camera-space
    // point stays usable for the draw-list entry.
    FixVec projected = *cam;
    return view_TestSphere(&view_State.current, &projected, radius);
}

// Adds a building's worthwhile occluders to the global list and notes in its entry whether it has
// portals. Records of kind 0 and 1 can hide things; the higher kinds are openings for render_VPT.
void gatherOccluders(DCB* b, DrawListEntry& entry) {
    ModelNode* model = b->model;
    if (!model->occluders || model->occluderCount <= 0) return;
    const bool near = std::llabs(int64_t(b->pos[0]) - view_State.current.position[0]) <= (250LL << 16) &&
                      std::llabs(int64_t(b->pos[1]) - view_State.current.position[1]) <= (250LL << 16);
    float m[16];
    render_ObjectMatrixF(b, m);
    VisibilityState& v = render_State.vis;
    for (int32_t k = 0; k < model->occluderCount; ++k) {
        const Occluder& o = model->occluders[k];
        if (!cellsValid(o)) continue;
        const uint8_t kind = o.raw[0];
        // Set ahead of the distance and capacity checks below, because
        // render_ComputeCellVisibility needs it for far buildings too.
        if (kind) entry.hasPortals = 1;
        if (kind > 1 || !near || v.occluderCount >= VIS_OCCLUDERS_GATHERED) continue;
        float w3[3];
        toWorld(m, o.centre, w3);
        const FixVec world{saturated32(w3[0] * 65536.0), saturated32(w3[1] * 65536.0), saturated32(w3[2] * 65536.0)};
        FixVec cam;
        math_TransformFix(&view_State.current.view, &world, &cam);
        if (view_TestSphere(&view_State.current, &cam, saturated32(o.radius * 65536.0)) == 1) continue;
        const float d[3] = {w3[0] - v.eye[0], w3[1] - v.eye[1], w3[2] - v.eye[2]};
        const float d2 = dot3(d, d);
        // Radius squared over distance squared approximates how much of the view the occluder
        // covers. An eye exactly at its centre gets a huge weight instead of a division by zero.
        const float w = d2 > 0 ? o.radius * o.radius / d2 : 1e9f;
        // Occluders whose radius is under about a tenth of their distance are dropped. With radius
        // 5, a distance of 40 gives 0.015625 and stays, while 60 gives 0.0069 and goes.
        if (w > 0.01f) {
            // Scaled to an integer for the sort: 0.015625 with a flatness of 1 becomes 262144.
            // Saturation takes care of the huge weight given at distance zero.
            const double weight = double(w) * o.flatness * 16777216.0;
            v.occluders[v.occluderCount++] = {b, &o, saturated32(weight), 0, 0};
        }
    }
}

// The view's five planes in world space: the frustum keeps them in render space, where a world
// point (x, y, z) is (-y, z, x).
void viewPlanesWorld(float out[5][4]) {
    for (int i = 0; i < 5; ++i) {
        const float* pl = view_State.current.float_planes[i];
        // Putting (-y, z, x) into a render-space plane (a, b, c, d) gives c*x - a*y + b*z + d,
        // hence the order and the sign; the distance term is unchanged.
        out[i][0] = pl[2];
        out[i][1] = -pl[0];
        out[i][2] = pl[1];
        out[i][3] = pl[3];
    }
}

// Runs one complete walk, starting from the view's own planes. A walk from outside starts at key
// 0, one from inside at the eye's cell or the cell a link leads to.
void walkBuilding(DCB* b, int32_t cell, bool fromOutside, bool seeOut, bool collect) {
    render_BeginWalk(b, cell, fromOutside, seeOut, collect);
    float planes[5][4];
    viewPlanesWorld(planes);
    render_VPT(fromOutside ? 0 : cell, planes, 5);
    const int32_t i = decorationIndex(b);
    // The result is added, not assigned: the same building can be walked more than once, for two
    // volumes around the eye or through a link, and marks set earlier must survive.
    if (i >= 0) render_State.vis.cellWords[i] |= render_WalkResult();
}

bool seeOutOf(const DCB* b) { return b->def && (b->def->attributes & kSeeOutFlag); }

void modelZRange(const DCB* b, float* lo, float* hi) {
    float mn[3], mx[3];
    model_GetBounds(b->model, mn, mx);
    *lo = b->pos[2] * kRenderUnitsPerFix + mn[2];
    *hi = b->pos[2] * kRenderUnitsPerFix + mx[2];
}

// The reflection's water test of a vehicle, by its sub-kind: boats (3, 4) only while their centre
// stands at least half the model's height above the water; kinds 5 to 8 always; others while the
// centre is not deeper than the model's height below the water.
bool reflectsAboveWater(const DCB* o, const FixVec& centre) {
    // An object without a definition counts as kind 0 and falls under the general rule at the end.
    const int32_t kind = o->def ? o->def->unit_type : 0;
    float lo[3], hi[3];
    model_GetBounds(o->model, lo, hi);
    const float height = hi[2] - lo[2];
    const float above = centre.z * kRenderUnitsPerFix - env_State.waterHeight * kRenderUnitsPerFix;
    // For a model 2 units high over water at 10, a boat needs its centre at 11 or more, while the
    // last rule still accepts 8.
    if (kind == 3 || kind == 4) return above >= height / 2;
    if (kind >= 5 && kind <= 8) return true;
    return above >= -height;
}

// Projectiles in flight join the other-objects list.
void collectRounds() {
    const uint8_t* inUse = round_InUse();
    Round* rounds = round_GetRounds();
    VisibilityState& v = render_State.vis;
    const int64_t far = env_State.viewdistance;
    for (int32_t i = 0; rounds && inUse && i < kRoundSlots && v.otherCount < VIS_OTHERS; ++i) {
        DCB* r = &rounds[i].obj;
        if (!inUse[i] || rounds[i].remainingAge <= 0 || (r->draw_flags & 1) || !r->def || !r->model) continue;
        bool near = true;
        // Height counts here as well, unlike in farAway.
        for (int k = 0; k < 3; ++k)
            near = near && std::llabs(int64_t(r->pos[k]) - view_State.current.position[k]) <= far;
        if (!near) continue;
        const FixVec world{r->pos[0], r->pos[1], r->pos[2]};
        FixVec cam;
        math_TransformFix(&view_State.current.view, &world, &cam);
        if (cam.x >= far) continue;
        FixVec projected = cam;
        // 262144 is 4 x 65536, so the sphere tested is four times the model's radius, in 16.16.
        const int32_t radius = saturated32(model_GetRadius(r->model) * 262144.0);
        const int32_t result = view_TestSphere(&view_State.current, &projected, radius);
        if (result == 1) continue;
        v.others[v.otherCount++] = entryFor(r, cam, result);
    }
}

// The hidden volume of kept occluder i, computed on first use in a build; null when its planes
// do not fit the 31-plane stores (logged once a build).
const VisibilityState::OccluderVolume* occluderVolume(int32_t i) {
    VisibilityState& v = render_State.vis;
    VisibilityState::OccluderVolume& vol = v.volumes[i];
    // sideCount doubles as the state of the cached volume: -1 not computed yet, -2 did not fit in
    // this build, 0 or more ready for use.
    if (vol.sideCount == -2) return nullptr;
    if (vol.sideCount >= 0) return &vol;
    // Static scratch space keeps these arrays off the stack, so the function must not run on two
    // threads at once.
    static float side[OCC_MAX_EDGES][4], cap[OCC_MAX_CAPS][4];
    float m[16];
    int32_t ns = 0, nc = 0;
    render_ObjectMatrixF(v.occluders[i].building, m);
    model_OccluderPlanes(v.occluders[i].record, m, v.eye, side, &ns, cap, &nc);
    // Checked before the copies below, which would otherwise run past the volume's fixed stores.
    if (ns > VIS_OCCLUDER_PLANES || nc > VIS_OCCLUDER_PLANES) {
        limit("render_TOC() : too many planes generated!\n");
        vol.sideCount = -2;
        return nullptr;
    }
    vol.sideCount = ns;
    vol.capCount = nc;
    std::memcpy(vol.side, side, sizeof(float) * 4 * size_t(ns));
    std::memcpy(vol.cap, cap, sizeof(float) * 4 * size_t(nc));
    return &vol;
}

}  // namespace

uint32_t render_VisibilityWord(int32_t objectNumber) {
    // A number without a word answers with every bit set, so an object that is not tracked counts
    // as visible and is not lost.
    return objectNumber >= 0 && objectNumber < VIS_CELL_WORDS ? render_State.vis.cellWords[objectNumber] : 0xFFFFFFFFu;
}

bool render_IsCellVisible(const DCB* building, int32_t cell) {
    const int32_t i = decorationIndex(building);
    // A building without a cell word counts as visible, whereas a cell number out of range in a
    // tracked building counts as hidden.
    if (i < 0) return true;
    if (cell < 0 || cell > VIS_MAX_CELL) return false;
    return (render_State.vis.cellWords[i] >> cell) & 1;
}

void render_ObjectMatrixF(const DCB* o, float m[16]) {
    // The object's own scale wins over its definition's, and 0 in both means 1.0 (0x10000).
    const int32_t s = o->scale ? o->scale : (o->def && o->def->scale ? o->def->scale : 0x10000);
    const float scale = s * kRenderUnitsPerFix;
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) m[c * 4 + k] = float(o->matrix.m[k][c]) / 4194304.0f * scale;
    for (int c = 0; c < 3; ++c) m[c * 4 + 3] = 0;
    for (int k = 0; k < 3; ++k) m[12 + k] = o->pos[k] * kRenderUnitsPerFix;
    m[15] = 1;
}

// Returns every list and store to empty for a new eye position. Volumes are marked uncomputed
// because they depend on the eye.
void render_ResetVisibility(const float eye[3]) {
    VisibilityState& v = render_State.vis;
    v.buildingCount = v.peopleCount = v.otherCount = v.occluderCount = 0;
    std::memset(v.cellWords, 0, sizeof v.cellWords);
    v.frustumCount = v.frustumPlaneCount = v.viewthruCount = v.viewthruPlaneCount = 0;
    v.linkTargetCount = 0;
    v.exitPortal = 0;
    v.waterInBuilding = 0;
    v.eyeInBuilding = 0;
    std::memcpy(v.eye, eye, sizeof v.eye);
    for (auto& vol : v.volumes) vol.sideCount = -1;
}

void render_SortOccluders() {
    VisibilityState& v = render_State.vis;
    // Bubble sort: stable, and the list holds at most 128 entries.
    for (int32_t n = v.occluderCount; n > 1; --n)
        for (int32_t i = 0; i + 1 < n; ++i)
            if (v.occluders[i].weight < v.occluders[i + 1].weight) {
                const OccluderRef t = v.occluders[i];
                v.occluders[i] = v.occluders[i + 1];
                v.occluders[i + 1] = t;
            }
    if (v.occluderCount > VIS_OCCLUDERS_KEPT) v.occluderCount = VIS_OCCLUDERS_KEPT;
    // Volumes are stored by list position, and the positions have just changed.
    for (auto& vol : v.volumes) vol.sideCount = -1;
}

// The centre is in the model's axes, scaled but not turned, and dcb_GetBoundsCentre gives the
// world point. Bounds of (-1, -2, 0) to (3, 2, 4) at scale 1 give the centre (1, 0, 2) and a
// radius of about 3.46, both stored in 16.16.
void render_ComputeBoundsCentre(const DCB* o, int32_t centre[3], int32_t* radius) {
    float lo[3], hi[3];
    model_GetBounds(o->model, lo, hi);
    const int32_t s = o->scale ? o->scale : (o->def && o->def->scale ? o->def->scale : 0x10000);
    const double scale = double(s) / 65536.0;
    double half[3];
    for (int a = 0; a < 3; ++a) {
        // Each minimum at most, and each maximum at least, 0x40000000 from the other side.
        const double mn = std::fmin(double(lo[a]) * 65536.0, double(0x40000000));
        const double mx = std::fmax(double(hi[a]) * 65536.0, -double(0x40000000));
        centre[a] = saturated32((mn + mx) / 2 * scale);
        half[a] = std::fabs(mx - mn) / 2 * scale / 16;
    }
    *radius = saturated32(std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]) * 16.0);
}

void render_BeginWalk(DCB* b, int32_t cell, bool fromOutside, bool seeOut, bool collect) {
    g_buildingWalk = Walk{};
    g_buildingWalk.building = b;
    render_ObjectMatrixF(b, g_buildingWalk.m);
    g_buildingWalk.records = b->model ? b->model->occluders : nullptr;
    // A model without records gets a count of 0, so render_VPT's loop ends at once and only the
    // start cell is reached.
    g_buildingWalk.recordCount = g_buildingWalk.records ? b->model->occluderCount : 0;
    // The start cell counts as seen from the outset. The range check also keeps the shift within
    // the 32-bit word.
    g_buildingWalk.reached = (cell >= 0 && cell <= VIS_MAX_CELL) ? 1u << cell : 0;
    g_buildingWalk.fromOutside = fromOutside;
    g_buildingWalk.cell = cell;
    g_buildingWalk.seeOut = seeOut;
    g_buildingWalk.collect = collect;
}

// Bit 31 marks a building walked from outside; render_TOC asks for it before a kind 1 record may
// hide anything.
uint32_t render_WalkResult() { return g_buildingWalk.reached | (g_buildingWalk.fromOutside ? 0x80000000u : 0); }

// Walks from cell `key` (0 is the outside) through each opening that the volume bounded by
// `planes` reaches. Each opening narrows the volume, and the function calls itself for the cell
// beyond. The return value is always 0: results go into the walk's reached bits, the view and
// view-through stores and the link targets.
int32_t render_VPT(int32_t key, const float (*planes)[4], int32_t np) {
    // Cells can be joined in a ring, so the depth limit is what ends the recursion.
    if (g_buildingWalk.depth > VIS_MAX_DEPTH) return 0;
    VisibilityState& v = render_State.vis;
    for (int32_t k = 0; k < g_buildingWalk.recordCount; ++k) {
        const Occluder& o = g_buildingWalk.records[k];
        if (!cellsValid(o) || o.faceCount <= 0 || o.vertexCount <= 0) continue;
        const int32_t kind = o.raw[0], a = o.raw[1], b = o.raw[2];
        // From outside only exits (kind 2) can be entered. From a cell, kinds 2, 3 and 5 count,
        // provided one of their two sides is that cell.
        if (key == 0 ? kind != 2 : ((kind != 2 && kind != 3 && kind != 5) || (a != key && b != key))) continue;
        const uint8_t* face0 = o.faces;
        float W[3], n[3];
        toWorld(g_buildingWalk.m, o.vertices + face0[0] * 3, W);
        rotate(g_buildingWalk.m, o.planes + face0[3] * 4, n);
        const float rel[3] = {W[0] - v.eye[0], W[1] - v.eye[1], W[2] - v.eye[2]};
        // H is positive when the portal's normal points away from the eye. The first vertex and
        // plane of the first face stand for the whole portal.
        const float H = dot3(rel, n);
        // Normals lead from cell a to cell b. Leaving a therefore needs H at 0 or more, and the
        // opposite direction 0 or less; a positive side means the portal cannot be crossed this
        // way.
        const float side = key != 0 && key == a ? -H : H;
        if (side > 0) {
            if (kind == 2 && key == g_buildingWalk.cell) {
                // The last exit found here wins; render_TOC compares objects with this one point
                // and normal.
                v.exitPortal = 1;
                std::memcpy(v.exitPoint, W, sizeof W);
                std::memcpy(v.exitNormal, n, sizeof n);
                g_buildingWalk.reached |= 1;
                if (g_buildingWalk.seeOut && g_buildingWalk.depth == 0) {
                    // Raising the depth makes the depth == 0 test fail in the inner walk, so it
                    // cannot start itself again.
                    ++g_buildingWalk.depth;
                    render_VPT(0, planes, np);
                    --g_buildingWalk.depth;
                }
            }
            continue;
        }
        // Portal vertices in world space (faces and edges name vertices 0..255).
        float world[256][3];
        // Vertex numbers in the faces are single bytes, so 256 slots cover whatever they can name.
        const int32_t used = o.vertexCount < 256 ? o.vertexCount : 256;
        for (int32_t i = 0; i < used; ++i) toWorld(g_buildingWalk.m, o.vertices + i * 3, world[i]);
        float out[VIS_PORTAL_PLANES][4];
        int32_t count = 0;
        bool full = false;
        auto add = [&](const float* pl) {
            // When the slots run out, later planes are dropped. The volume then becomes wider,
            // never narrower, so the result errs towards drawing more.
            if (count >= VIS_PORTAL_PLANES - 1) {  // the last slot is the portal's own plane
                full = true;
                return;
            }
            std::memcpy(out[count++], pl, sizeof(float) * 4);
        };
        bool culled = false;
        bool keep[VIS_PORTAL_PLANES] = {};
        for (int32_t p = 0; p < np && p < VIS_PORTAL_PLANES; ++p) {
            int32_t behind = 0;
            // With 4 vertices, 4 behind one plane means the portal is out of view. With 1 to 3
            // behind, the plane cuts the portal and is carried on; with none behind, it is dropped
            // because the portal's own edges are tighter.
            for (int32_t i = 0; i < used; ++i) behind += planeDist(planes[p], world[i]) < 0;
            if (behind == used) {
                culled = true;
                break;
            }
            keep[p] = behind > 0;
        }
        if (culled) continue;
        const int32_t beyond = key == a ? b : a;
        // Marked before the recursion, so a cell counts as seen even when the depth limit stops
        // the walk there. cellsValid keeps the shift at 27 or less.
        g_buildingWalk.reached |= 1u << beyond;
        // Silhouette: edges shared by two faces cancel.
        uint16_t edges[OCC_MAX_EDGES];
        int32_t ne = 0;
        for (int32_t f = 0; f < o.faceCount; ++f)
            for (int e = 0; e < 3; ++e) {
                // A face record holds three vertex numbers, a plane number and then three two-byte
                // edges, low byte first.
                const uint8_t* fp = o.faces + f * OCC_FACE_SIZE + 4 + 2 * e;
                const uint16_t edge = uint16_t(fp[0] | fp[1] << 8);
                // Bit 15 is only the direction, so it is masked out when looking for the same
                // edge. A square made of two triangles has 6 edge entries; the shared diagonal
                // cancels and the 4 outer edges remain.
                int32_t i = 0;
                while (i < ne && (edges[i] & 0x7FFF) != (edge & 0x7FFF)) ++i;
                // The last edge fills the gap; the order of the edges does not matter to the
                // planes built from them.
                if (i < ne) edges[i] = edges[--ne];
                else if (ne < OCC_MAX_EDGES) edges[ne++] = edge;
            }
        for (int32_t i = 0; i < ne; ++i) {
            // The low byte is the first vertex and bits 8 to 14 the second: 0x8302 joins vertices
            // 2 and 3 with the direction bit set.
            const float* A = world[edges[i] & 0xFF];
            const float* B = world[(edges[i] >> 8) & 0x7F];
            float e[3], r[3], pl[4];
            for (int c = 0; c < 3; ++c) {
                e[c] = B[c] - A[c];
                r[c] = v.eye[c] - A[c];
            }
            // Both the stored direction and the side the eye is on reverse the cross product.
            // Swapping the operands when exactly one of them applies keeps the normals facing into
            // the opening.
            const bool flip = ((edges[i] & 0x8000) != 0) != (H > 0);
            const float* u = flip ? r : e;
            const float* w = flip ? e : r;
            // Cross product of the edge and the line to the eye: the plane holds both, so the
            // planes together form a pyramid with its tip at the eye.
            pl[0] = u[1] * w[2] - u[2] * w[1];
            pl[1] = u[2] * w[0] - u[0] * w[2];
            pl[2] = u[0] * w[1] - u[1] * w[0];
            const float len = std::sqrt(dot3(pl, pl));
            if (len > 0) {
                for (int c = 0; c < 3; ++c) pl[c] /= len;
                pl[3] = -dot3(pl, A);
            } else {
                // The eye lies on the edge's line, so no plane is defined. An all-zero plane gives
                // distance 0 for every point and therefore rejects nothing.
                pl[0] = pl[1] = pl[2] = pl[3] = 0;
            }
            add(pl);
        }
        // Inherited planes come after the silhouette's, so if space runs out they are the ones
        // dropped.
        for (int32_t p = 0; p < np && p < VIS_PORTAL_PLANES; ++p)
            if (keep[p]) add(planes[p]);
        // The portal's own plane is turned to face away from the eye, which leaves out whatever
        // stands between the eye and the opening.
        if (H > 0) {
            const float own[4] = {n[0], n[1], n[2], -dot3(n, W)};
            std::memcpy(out[count++], own, sizeof own);
        } else {
            const float own[4] = {-n[0], -n[1], -n[2], dot3(n, W)};
            std::memcpy(out[count++], own, sizeof own);
        }
        if (full) limit("render_VPT() : too many planes generated!\n");

        if (key != 0 && (kind == 2 || kind == 5)) {
            // A walk that came from outside has now found a way out on another side. That is a
            // view through the building; it is stored if wanted, and the walk does not go out
            // again.
            if (g_buildingWalk.fromOutside) {
                if (kind == 2 && g_buildingWalk.collect)
                    appendRun(v.viewthrus, &v.viewthruCount, v.viewthruPlanes, &v.viewthruPlaneCount, out, count,
                              "render_VPT() : too many global viewthrus generated! [%ld]\n",
                              "render_VPT() : too many global viewthru planes generated! [%ld]\n");
                continue;
            }
            // A linked opening leads into another building. The link is found by building and
            // record number, and its target is queued for render_ComputeCellVisibility, since this
            // walk covers one building only.
            if (kind == 5) {
                for (int32_t l = 0; l < render_State.portalLinkCount; ++l) {
                    const PortalLink& link = render_State.portalLinks[l];
                    if (link.a != g_buildingWalk.building || link.recordA != k) continue;
                    if (v.linkTargetCount < VIS_LINK_TARGETS) v.linkTargets[v.linkTargetCount++] = &link;
                    break;
                }
            } else {
                // An exit seen from inside: its planes bound what can be seen of the outside, and
                // render_TOC tests objects against them.
                appendRun(v.frustums, &v.frustumCount, v.frustumPlanes, &v.frustumPlaneCount, out, count,
                          "render_VPT() : too many global frustums generated! [%ld]\n",
                          "render_VPT() : too many global frustum planes generated! [%ld]\n");
            }
            // Without the see-out flag the walk ends at the exit; with it, the outside is walked
            // for other openings of the same building.
            if (!g_buildingWalk.seeOut) continue;
        }
        ++g_buildingWalk.depth;
        render_VPT(beyond, out, count);
        --g_buildingWalk.depth;
    }
    return 0;
}

// Tests one entry against the portal views and then the kept occluders. Returns 1 when it is
// hidden and also clears entry->object, so a caller that needs the entry afterwards passes a copy;
// 0 means it may be visible.
int32_t render_TOC(DrawListEntry* entry) {
    VisibilityState& v = render_State.vis;
    DCB* o = entry ? entry->object : nullptr;
    if (!o) return 1;
    FixVec cw;
    dcb_GetBoundsCentre(&cw, o);
    const float c[3] = {cw.x * kRenderUnitsPerFix, cw.y * kRenderUnitsPerFix, cw.z * kRenderUnitsPerFix};
    const float r = (o->bounds_radius ? o->bounds_radius : o->radius) * kRenderUnitsPerFix;
    auto hide = [&]() {
        entry->object = nullptr;
        return 1;
    };
    // Portal views.
    const bool inFrustum = insideAnyRun(v.frustums, 0, v.frustumCount, v.frustumPlanes, c, r);
    if (v.exitPortal) {
        const float d[3] = {v.exitPoint[0] - c[0], v.exitPoint[1] - c[1], v.exitPoint[2] - c[2]};
        // The eye is past the exit's plane, so only objects wholly on the inner side of it, and
        // outside each stored view, are hidden.
        if (dot3(d, v.exitNormal) > r && !inFrustum) return hide();
    } else if (v.frustumCount == 0) {
        // No view leads out, so from inside a building nothing passes. With the eye outside, an
        // empty list means there is no portal restriction.
        if (v.eyeInBuilding) return hide();
    } else if (!inFrustum) {
        return hide();
    }
    // Occluders.
    float box[8][3];
    // The corners are worked out only when an occluder first needs them, then reused for the
    // remaining ones.
    bool boxReady = false;
    for (int32_t i = 0; i < v.occluderCount && i < VIS_OCCLUDERS_KEPT; ++i) {
        const OccluderRef& ref = v.occluders[i];
        // A building must not be hidden by its own walls.
        if (ref.building == o || !ref.record) continue;
        const int32_t bi = decorationIndex(ref.building);
        // Kind 1 records hide only while their building is marked as seen from outside.
        if (ref.record->raw[0] == 1 && (bi < 0 || !(v.cellWords[bi] & 0x80000000u))) continue;
        const VisibilityState::OccluderVolume* vol = occluderVolume(i);
        if (!vol) continue;  // an occluder whose volume could not be kept hides nothing
        const int32_t ns = vol->sideCount, nc = vol->capCount;
        const float(*side)[4] = vol->side;
        const float(*cap)[4] = vol->cap;
        bool beyondCap = false;
        // The centre has to lie beyond at least one cap plane; an object on the eye's side of the
        // occluder cannot be hidden by it.
        for (int32_t p = 0; p < nc && !beyondCap; ++p) beyondCap = planeDist(cap[p], c) > 0;
        if (!beyondCap) continue;
        bool behind = true, centreBehind = false;
        for (int32_t p = 0; p < ns && behind; ++p) {
            const float d = planeDist(side[p], c);
            centreBehind = centreBehind || d < 0;
            // Side planes face out of the hidden volume. With r = 2, a distance of -3 is wholly
            // behind and the loop goes on, while -1 needs the box test below.
            if (d <= -r) continue;
            // Partly in front of this side plane: the centre must be behind one walked so far and
            // every corner of the object's box behind or on every side plane.
            if (!centreBehind) {
                behind = false;
                break;
            }
            if (!boxReady) {
                float lo[3], hi[3], om[16];
                model_GetBounds(o->model, lo, hi);
                render_ObjectMatrixF(o, om);
                for (int k = 0; k < 8; ++k) {
                    const float corner[3] = {(k & 1) ? hi[0] : lo[0], (k & 2) ? hi[1] : lo[1], (k & 4) ? hi[2] : lo[2]};
                    toWorld(om, corner, box[k]);
                }
                boxReady = true;
            }
            for (int32_t q = 0; q < ns && behind; ++q)
                for (int k = 0; k < 8 && behind; ++k) behind = planeDist(side[q], box[k]) <= 0;
            break;
        }
        if (!behind) continue;
        // An object seen through the building's openings stays visible to this occluder; a later
        // one may still hide it.
        if (ref.viewthruCount > 0 &&
            insideAnyRun(v.viewthrus, ref.viewthruFirst, ref.viewthruCount, v.viewthruPlanes, c, r))
            continue;
        return hide();
    }
    // Counts the entries that came through, not the calls.
    ++v.tests;
    return 0;
}

// Fills the cell words that render_CollectObjects relies on, from the collected buildings and
// sorted occluders. With the eye in a building, it walks outwards from the eye's cell and through
// the links; otherwise it collects the views through kind 1 buildings and then judges the rest.
void render_ComputeCellVisibility() {
    VisibilityState& v = render_State.vis;
    std::memset(v.cellWords, 0, sizeof v.cellWords);
    for (int32_t i = 0; i < v.occluderCount; ++i) {
        const int32_t bi = decorationIndex(v.occluders[i].building);
        if (bi >= 0 && v.occluders[i].record->raw[0] == 1) v.cellWords[bi] |= VIS_KIND1_KEPT;
    }
    int32_t hits[4] = {}, hitCount = 0;
    const int32_t* at = view_State.current.position;
    const int32_t eyeFix[3] = {at[0], at[1], at[2]};
    world_QueryBuildingVolumes(eyeFix, hits, &hitCount);
    // The count is held to the size of hits, which the loop below indexes.
    if (hitCount < 0) hitCount = 0;
    if (hitCount > 4) hitCount = 4;
    v.frustumCount = v.frustumPlaneCount = v.viewthruCount = v.viewthruPlaneCount = 0;
    v.linkTargetCount = 0;
    v.exitPortal = 0;
    v.waterInBuilding = 0;
    const float water = env_State.waterHeight * kRenderUnitsPerFix;

    DCB* eyeBuildings[4] = {};
    int32_t eyeCount = 0;
    for (int32_t h = 0; h < hitCount; ++h) {
        DCB* b;
        int32_t cell;
        if (!volumeWord(hits[h], &b, &cell) || !b->model) continue;
        eyeBuildings[eyeCount++] = b;
        walkBuilding(b, cell, false, seeOutOf(b), false);
        float lo, hi;
        modelZRange(b, &lo, &hi);
        // The water's surface cuts through the height range of the building around the eye.
        if (water > lo && water < hi) v.waterInBuilding = 1;
    }
    v.eyeInBuilding = eyeCount > 0;
    if (eyeCount > 0) {
        // The walk can queue more targets while this loop runs, so chains of linked buildings are
        // followed. The fixed target store also bounds chains that lead back to where they began.
        for (int32_t t = 0; t < v.linkTargetCount; ++t) {
            const PortalLink* link = v.linkTargets[t];
            if (!link->b || !link->b->model) continue;
            walkBuilding(link->b, link->cellB, false, seeOutOf(link->b), false);
            const int32_t bi = decorationIndex(link->b);
            const float cz = link->b->pos[2] * kRenderUnitsPerFix, rad = link->b->radius * kRenderUnitsPerFix;
            // The mask takes bits 1 to 27, the inner cells, so a building of which only the
            // outside bit is set does not count.
            if (bi >= 0 && (v.cellWords[bi] & 0xFFFFFFEu) && water >= cz - rad && water <= cz + rad)
                v.waterInBuilding = 1;
        }
        // The remaining buildings are judged only now, because render_TOC needs the exit views
        // left by all the walks above.
        for (int32_t e = 0; e < v.buildingCount; ++e) {
            DrawListEntry& entry = v.buildings[e];
            DCB* b = entry.object;
            const int32_t bi = decorationIndex(b);
            bool own = false;
            for (int32_t k = 0; k < eyeCount; ++k) own = own || eyeBuildings[k] == b;
            if (!b || own || bi < 0 || (v.cellWords[bi] & VIS_ALL_CELLS)) continue;
            // render_TOC clears the object of a hidden entry; the copy keeps the building in the
            // list.
            DrawListEntry probe = entry;
            if (render_TOC(&probe)) continue;
            if (entry.hasPortals) walkBuilding(b, 0, true, false, false);
            else v.cellWords[bi] = VIS_ALL_CELLS;
        }
        return;
    }
    // Has to come before the render_TOC calls below, which ignore kind 1 records of buildings
    // without bit 31.
    for (int32_t i = 0; i < v.occluderCount; ++i) {
        const int32_t bi = decorationIndex(v.occluders[i].building);
        if (bi >= 0 && v.occluders[i].record->raw[0] == 1) v.cellWords[bi] |= 0x80000000u;
    }
    for (int32_t e = 0; e < v.buildingCount; ++e) {
        DCB* b = v.buildings[e].object;
        const int32_t bi = decorationIndex(b);
        if (bi < 0 || !(v.cellWords[bi] & VIS_KIND1_KEPT)) continue;
        // The walk appends its runs one after another, so the start index and the growth of the
        // counter describe this building's share. Going from 3 runs to 5 gives first 3 and count
        // 2.
        const int32_t first = v.viewthruCount;
        walkBuilding(b, 0, true, false, true);
        for (int32_t i = 0; i < v.occluderCount; ++i)
            if (v.occluders[i].building == b && v.occluders[i].record->raw[0] == 1) {
                v.occluders[i].viewthruFirst = first;
                v.occluders[i].viewthruCount = v.viewthruCount - first;
            }
    }
    // A separate pass, because an occluder may only be used once the openings through its building
    // are known.
    for (int32_t e = 0; e < v.buildingCount; ++e) {
        DrawListEntry& entry = v.buildings[e];
        DCB* b = entry.object;
        const int32_t bi = decorationIndex(b);
        if (bi < 0) continue;
        DrawListEntry probe = entry;
        if (render_TOC(&probe) || (v.cellWords[bi] & VIS_KIND1_KEPT)) continue;
        // An unlinked exit (portal flag 2) makes every cell visible; without one only bit 0 is
        // set. Hidden buildings keep a word of 0.
        v.cellWords[bi] = (b->portal_flags & 2) ? uint32_t(VIS_ALL_CELLS) : 1u;
    }
}

// Lists the buildings in view and gathers their occluders. A filter other than 0 asks for all its
// bits in the definition's attributes, so a building without a definition fails it.
void render_CollectBuildings(uint32_t filter) {
    VisibilityState& v = render_State.vis;
    for (int32_t i = 0; dcb_Arrays.decorations && i < dcb_Arrays.decorationCount && i < VIS_CELL_WORDS; ++i) {
        DCB* b = &dcb_Arrays.decorations[i];
        if (!b->def_index || !b->model || dcb_Category(b) != ITEM_BUILDING) continue;
        if (farAway(b, b->radius)) continue;
        if (filter && (!b->def || (b->def->attributes & filter) != filter)) continue;
        // A bounds radius of 0 means not computed yet, so the model's bounds are read once and
        // kept in the object.
        if (b->bounds_radius == 0) render_ComputeBoundsCentre(b, b->bounds_centre, &b->bounds_radius);
        FixVec world, cam;
        dcb_GetBoundsCentre(&world, b);
        const int32_t result = testWorld(world, b->bounds_radius, &cam);
        if (result == 1) continue;
        // Read at once, before the terrain test and the occluder gathering can change the shared
        // value.
        const int32_t size = view_State.current.projected_radius;
        if (!terrainKeeps(b, world, b->bounds_radius)) continue;
        if (v.buildingCount >= VIS_BUILDINGS) break;
        DrawListEntry& entry = v.buildings[v.buildingCount++];
        // The slot is filled before gatherOccluders runs, because that call sets hasPortals in it.
        entry = entryFor(b, cam, result);
        entry.size = size;
        gatherOccluders(b, entry);
    }
}

// Null when the weapon is not to be shown, there is no person or the weapon has no definition.
ModelNode* render_HandWeaponModel(const DCB* person, bool shown) {
    const WeaponDef* weapon = shown && person ? wpn_GetDef(person->weapon_index) : nullptr;
    return weapon ? weapon->worldModel : nullptr;
}

// Adds people to one list and everything else but buildings to the other. It relies on finished
// cell words, so render_ComputeCellVisibility must have run for the same view.
void render_CollectObjects(DCB* objects, int32_t count, uint32_t itemFilter, uint32_t flagFilter) {
    VisibilityState& v = render_State.vis;
    for (int32_t i = 0; objects && i < count; ++i) {
        DCB* o = &objects[i];
        if (!o->def_index || (o->flags & DCB_HELD) || !o->model) continue;
        if (itemFilter && (!o->def || (o->def->attributes & itemFilter) != itemFilter)) continue;
        if (flagFilter && (o->flags & flagFilter) != flagFilter) continue;
        if (farAway(o, o->radius)) continue;
        bool inVolumes = false, seen = false;
        for (int32_t w : o->volume_hits) {
            DCB* b;
            int32_t cell;
            if ((w & 0xFFFF) == 0) continue;
            // An object in several volumes needs just one visible cell. A word that names no
            // usable building still counts as being in a volume, so an object with only such words
            // is left out.
            inVolumes = true;
            if (volumeWord(w, &b, &cell)) seen = seen || render_IsCellVisible(b, cell);
        }
        if (inVolumes && !seen) continue;
        const int32_t category = dcb_Category(o);
        // Buildings share the decorations array but have already been listed by
        // render_CollectBuildings.
        if (category == ITEM_BUILDING) continue;
        FixVec world, cam;
        int32_t radius = o->radius;
        // People are tested with their position and plain radius, other objects with the centre
        // and radius of the model's bounds.
        if (category == ITEM_PERSON) {
            world = {o->pos[0], o->pos[1], o->pos[2]};
        } else {
            if (o->bounds_radius == 0) render_ComputeBoundsCentre(o, o->bounds_centre, &o->bounds_radius);
            dcb_GetBoundsCentre(&world, o);
            radius = o->bounds_radius;
        }
        const int32_t result = testWorld(world, radius, &cam);
        if (result == 1) continue;
        const int32_t size = view_State.current.projected_radius;
        if (category == ITEM_PERSON && size <= 0xC000) continue;
        if (g_reflection && category == ITEM_VEHICLE && !reflectsAboveWater(o, world)) continue;
        if (!terrainKeeps(o, world, radius)) continue;
        if (category == ITEM_PERSON) o->hand_model = render_HandWeaponModel(o, player_ShowsHandWeapon(o));
        DrawListEntry* list = category == ITEM_PERSON ? v.people : v.others;
        int32_t& n = category == ITEM_PERSON ? v.peopleCount : v.otherCount;
        // Goes on instead of stopping, since the other list may still have room.
        if (n >= (category == ITEM_PERSON ? int32_t(VIS_PEOPLE) : int32_t(VIS_OTHERS))) continue;
        list[n] = entryFor(o, cam, result);
        list[n++].size = size;
    }
}

void render_BuildVisibility() {
    g_reflection = false;
    eyeFromView();
    // The lists are already empty here, so an invalid view draws nothing left over from the frame
    // before.
    if (!view_State.currentValid) return;
    // The terrain's sight tests look from this view.
    const FixMatrix& m = view_State.current.view;
    // Set before any collecting, because terrainKeeps asks the terrain from this camera.
    trn_SetMainCamera(view_State.current.position, m.m[0], m.m[2]);
    // The order is fixed: collecting gathers the occluders, sorting settles their positions, the
    // cell pass stores view-through ranges by position, and the objects need the resulting cell
    // words.
    render_CollectBuildings(0);
    render_SortOccluders();
    render_ComputeCellVisibility();
    render_CollectObjects(dcb_Arrays.decorations, dcb_Arrays.decorationCount, 0, 0);
    render_CollectObjects(dcb_Arrays.people, dcb_Arrays.peopleCount, 0, 0);
    render_CollectObjects(dcb_Arrays.items, dcb_Arrays.itemCount, 0, 0);
    scar_CollectVisible();
    debris_CullForFrame();
    collectRounds();
}

void render_BuildReflectionVisibility(int32_t allObjects) {
    g_reflection = true;
    eyeFromView();
    if (view_State.currentValid) {
        render_CollectBuildings(VIS_REFLECT_FLAG);
        render_SortOccluders();
        render_ComputeCellVisibility();
        // allObjects lifts the flag for objects only; buildings always need it in the reflection.
        const uint32_t filter = allObjects ? 0 : VIS_REFLECT_FLAG;
        render_CollectObjects(dcb_Arrays.decorations, dcb_Arrays.decorationCount, filter, 0);
        render_CollectObjects(dcb_Arrays.people, dcb_Arrays.peopleCount, filter, 0);
        render_CollectObjects(dcb_Arrays.items, dcb_Arrays.itemCount, filter, 0);
    }
    // Cleared on the invalid-view path too, so later calls run the terrain test again.
    g_reflection = false;
}

void render_ClearPortalLinks() {
    // Queued link targets point into this array, so links must not be cleared while a build is
    // using them.
    delete[] render_State.portalLinks;
    render_State.portalLinks = nullptr;
    render_State.portalLinkCount = 0;
}

// Pairs exits of different buildings that lie against each other, so that a walk can pass from one
// building into the next. Exits are counted first, then gathered with world centres, then paired.
void render_LinkPortals() {
    render_ClearPortalLinks();
    struct Gathered {
        DCB* building;
        int32_t record;
        float centre[3];
    };
    DCB* base = dcb_Arrays.decorations;
    const int32_t n = base ? dcb_Arrays.decorationCount : 0;
    int64_t total = 0;
    for (int32_t i = 0; i < n; ++i) {
        DCB* b = &base[i];
        // Cleared for every decoration, including those that are skipped next, so no flags from an
        // earlier run remain.
        b->portal_flags = 0;
        if (!b->def_index || !b->model || dcb_Category(b) != ITEM_BUILDING || !b->model->occluders) continue;
        for (int32_t k = 0; k < b->model->occluderCount; ++k)
            total += cellsValid(b->model->occluders[k]) && b->model->occluders[k].raw[0] == 2;
    }
    // A failed allocation gives null: no links are made, but the flags at the end are still set.
    Gathered* list = total ? new (std::nothrow) Gathered[size_t(total)] : nullptr;
    int32_t count = 0;
    for (int32_t i = 0; list && i < n; ++i) {
        DCB* b = &base[i];
        if (!b->def_index || !b->model || dcb_Category(b) != ITEM_BUILDING || !b->model->occluders) continue;
        float m[16];
        render_ObjectMatrixF(b, m);
        for (int32_t k = 0; k < b->model->occluderCount; ++k) {
            const Occluder& o = b->model->occluders[k];
            if (!cellsValid(o) || o.raw[0] != 2) continue;
            Gathered& g = list[count++];
            g.building = b;
            g.record = k;
            toWorld(m, o.centre, g.centre);
        }
    }
    // Each pair makes two links, and a record joins at most one pair: half the portals found,
    // twice over, is the most that can be needed.
    const int64_t capacity = (count / 2) * 2;
    render_State.portalLinks = capacity ? new (std::nothrow) PortalLink[size_t(capacity)] : nullptr;
    for (int32_t i = 0; render_State.portalLinks && i < count; ++i) {
        for (int32_t j = i + 1; j < count; ++j) {
            if (list[j].building == list[i].building) continue;
            const float d[3] = {list[j].centre[0] - list[i].centre[0], list[j].centre[1] - list[i].centre[1],
                                list[j].centre[2] - list[i].centre[2]};
            // Centres up to 0.8 units apart count as the same opening.
            if (std::sqrt(dot3(d, d)) > 0.8f) continue;
            Occluder& oa = list[i].building->model->occluders[list[i].record];
            Occluder& ob = list[j].building->model->occluders[list[j].record];
            // One link for each direction, because render_VPT looks only at a link's first
            // building and record.
            render_State.portalLinks[render_State.portalLinkCount++] = {
                list[i].building, oa.raw[1], list[i].record, list[j].building, list[j].record, ob.raw[1]};
            render_State.portalLinks[render_State.portalLinkCount++] = {
                list[j].building, ob.raw[1], list[j].record, list[i].building, list[i].record, oa.raw[1]};
            // As kind 5 the record queues its link when seen from inside instead of storing an
            // exit view, and a walk from outside no longer enters by it.
            oa.raw[0] = 5;
            ob.raw[0] = 5;
            // Both leave the list: the last entries move into their places (j first, it is later).
            list[j] = list[--count];
            // With 5 entries, i = 1 and j = 3, entry 4 moves to place 3 and then to place 1,
            // leaving 3 entries.
            list[i] = list[--count];
            --i;  // go on with the record that took i's place
            break;
        }
    }
    delete[] list;
    for (int32_t i = 0; i < n; ++i) {
        DCB* b = &base[i];
        if (!b->def_index || !b->model || dcb_Category(b) != ITEM_BUILDING || !b->model->occluders) continue;
        for (int32_t k = 0; k < b->model->occluderCount; ++k) {
            const uint8_t kind = b->model->occluders[k].raw[0];
            if (!cellsValid(b->model->occluders[k])) continue;
            // Done after the pairing, so flag 2 stands for exits still open to the outside and
            // flag 4 for linked ones; kind 1 gives flag 1 and other kinds none.
            b->portal_flags |= kind == 1 ? 1 : kind == 2 ? 2 : kind == 5 ? 4 : 0;
        }
    }
}
