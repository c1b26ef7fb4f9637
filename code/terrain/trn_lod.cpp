// Terrain level of detail (see trn_lod.h): the quadtree, the walks and the patch cache.
//
// Keys: a patch key is row origin | column origin << 16, with TRN_KEY_NO_TERRAIN (bit 31) for a
// sector without terrain, whose patches are quadrant 1's decoded flat at height 0. A foliage tile
// key adds the sector: ((row + sector row x 1024) & 0x7FFF) | ((column + sector column x 1024)
// & 0x7FFF) << 16, with the same top bit.
//
// Patch cache buffers of a level: slots x max vertices 32-byte vertices (position, diffuse, two
// texture pairs) and slots x max indices 16-bit indices; slot s owns vertices from s x max vertices
// and indices from s x max indices, so the patch's own indices are drawn with that base vertex.
#include "terrain/trn_lod.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/mathf.h"
#include "gfx/ghw.h"
#include "render/trn_draw.h"
#include "terrain/trn.h"
#include "terrain/trn_cells.h"

namespace {

// Keys a prefetch walk may list before it stops listing.
constexpr int32_t kPrefetchBudget = 999;

constexpr float kMorphDistance = 0.7f;
// Tested twice: trn_WalkNode compares it with the reduced distance g to pick candidate nodes, then
// trn_CollectFoliageTiles compares it with the plain box distance of each leaf.
constexpr float kFoliageReach = 48.0f;
constexpr float kBoundsFar = 1073741824.0f;  // 2^30
// A level's index buffer is kept within this many indices whatever the file claims.
constexpr int64_t kMaxLevelIndices = int64_t{1} << 22;

// ---------------------------------------------------------------- tree

TerrainNode* g_root = nullptr;
// Level given to the next node built. trn_BuildNode raises it around its recursion and lowers it
// again, so it must be 0 when a tree is started.
int32_t g_depth = 0;
// Deepest level in the current tree, 6 for a tree of size 1024. trn_WalkNode never descends past
// it.
int32_t g_deepest = 0;

// Finds the first pyramid level whose cells are no larger than a node of this size, stopping at
// the last level. With a 1024-sample map, size 64 stops at 1024 >> 4, level 4, if the pyramid
// reaches that far.
int32_t pyramidLevelOf(int32_t size) {
    int32_t l = 0;
    while (l < TRN_PYRAMID_LEVELS - 1 && (TRN_MAP_SIZE >> l) > size) ++l;
    return l;
}

// ---------------------------------------------------------------- walks

struct Plane {
    float lateral, depth;  // inside when lateral x (x or y) + depth x z >= -r
    int axis;              // 0 = x, 1 = y
};
// Side planes through the camera, set by trn_SetFieldOfView. Their normals are unit length and
// point inwards, so planeDistance gives a true distance that can be compared with a node's radius.
Plane g_planes[4];
float g_far = 2000.0f;

// The sector being walked and the kind of walk.
struct WalkState {
    const TerrainView* view = nullptr;
    // World offset of the sector's first row and column. Node boxes are relative to their sector,
    // so this is added before each comparison with the camera.
    float rowBase = 0, colBase = 0;
    int32_t rowBaseI = 0, colBaseI = 0;
    // Set for a sector without terrain: heights then count as 0 and keys carry TRN_KEY_NO_TERRAIN.
    int32_t flat = 0;
    float lodFactor = 1.0f;
    int32_t budget = 0;
};
// There is a single walk state and the node functions read it directly, so walks must not nest or
// run in parallel, and sectorBox and its callers give correct results only for the sector set
// last.
WalkState g_lodWalk;

// The camera of the last main walk, for the prefetch along the motion.
struct LastCamera {
    bool valid = false;
    float matrix[16];
    float position[3];
} g_last;

// Multiplies the point as a row vector by the matrix, so the translation sits in m[12] to m[14]
// and z comes out as the depth ahead of the camera.
Vec3F toCamera(const float m[16], float x, float y, float z) {
    return {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
            x * m[2] + y * m[6] + z * m[10] + m[14]};
}

float planeDistance(const Plane& p, const Vec3F& c) { return p.lateral * (p.axis ? c.y : c.x) + p.depth * c.z; }

// The node's box in render space for the sector being walked (heights 0 when flat).
void sectorBox(const TerrainNode* n, float b[6]) {
    b[0] = n->box[0] + g_lodWalk.rowBase;
    b[3] = n->box[3] + g_lodWalk.rowBase;
    b[2] = n->box[2] + g_lodWalk.colBase;
    b[5] = n->box[5] + g_lodWalk.colBase;
    b[1] = g_lodWalk.flat ? 0.0f : n->box[1];
    b[4] = g_lodWalk.flat ? 0.0f : n->box[4];
}

// Distance from v to the interval, 0 inside it. For the interval 64 to 128, v = 50 gives 14, v =
// 100 gives 0 and v = 130 gives 2.
float axisGap(float v, float low, float high) { return v < low ? low - v : (v > high ? v - high : 0.0f); }

// Distance from the camera to the box along rows and columns and to the centre height.
float boxDistance(const TerrainNode* n, const float cam[3]) {
    float b[6];
    sectorBox(n, b);
    float dx = axisGap(cam[0], b[0], b[3]);
    float dz = axisGap(cam[2], b[2], b[5]);
    float dy = cam[1] - (g_lodWalk.flat ? 0.0f : n->centre[1]);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The sector is left out of the key on purpose: sectors that use the same quadrant share one
// decoded patch, and the entry's rowBase and colBase place each copy.
uint32_t patchKey(const TerrainNode* n) {
    return static_cast<uint32_t>(n->row) | (static_cast<uint32_t>(n->col) << 16) |
           (g_lodWalk.flat ? TRN_KEY_NO_TERRAIN : 0u);
}

// Adds a key to a level's wanted list once, at most 32; true when added.
bool addWanted(int32_t level, uint32_t key) {
    if (level < 0 || level >= TRN_CACHE_LEVELS) return false;
    int32_t& n = trn_State.walk.wantedCount[level];
    // Different sectors can ask for the same patch, so the list is searched before a key is added.
    // A duplicate takes none of the 32 places.
    for (int32_t i = 0; i < n; ++i)
        if (trn_State.walk.wanted[level][i] == key) return false;
    if (n >= TRN_WANTED_MAX) return false;
    trn_State.walk.wanted[level][n++] = key;
    return true;
}

void addEntry(TerrainPatchEntry* list, int32_t* count, int32_t capacity, const TerrainNode* n, uint32_t key,
              int32_t morph) {
    // A full list drops further nodes silently, so which nodes get in depends on the order of the
    // walk.
    if (*count >= capacity) return;
    list[(*count)++] = {key, n->level, morph, g_lodWalk.rowBaseI, g_lodWalk.colBaseI, n};
}

enum WalkKind { WALK_MAIN, WALK_PREFETCH, WALK_BOUNDS };

// Runs one kind of walk over the 11 x 11 sectors around the view's camera.
void walkSectors(const TerrainView* view, WalkKind kind) {
    // A NaN position would pass through std::clamp unchanged, and converting it to an integer is
    // undefined, so such a view walks nothing.
    if (!g_root || !std::isfinite(view->position[0]) || !std::isfinite(view->position[2])) return;
    g_lodWalk.view = view;
    g_lodWalk.lodFactor = view->lodScale * trn_State.lodDistanceFactor;
    // Positions beyond +-2^30 units are far outside any map; clamping keeps the sector sums in range.
    const float limit = 1073741824.0f;
    // The floor and the arithmetic shift round towards minus infinity, so sector numbers stay
    // continuous across zero: position -1 falls in sector -1 and position 511 in sector 0.
    const int32_t camRow = static_cast<int32_t>(std::floor(std::clamp(view->position[0], -limit, limit))) >> 9;
    const int32_t camCol = static_cast<int32_t>(std::floor(std::clamp(view->position[2], -limit, limit))) >> 9;
    for (int32_t sr = camRow - TRN_WALK_SECTORS / 2; sr <= camRow + TRN_WALK_SECTORS / 2; ++sr)
        for (int32_t sc = camCol - TRN_WALK_SECTORS / 2; sc <= camCol + TRN_WALK_SECTORS / 2; ++sc) {
            // Entry 0 means no terrain and borrows the first quadrant, walked flat. Entries from 1
            // up select the root's child at entry - 1, so entry 3 walks children[2].
            int32_t entry = trn_SectorEntryAt(sc, sr);
            g_lodWalk.flat = entry == 0;
            const TerrainNode* quadrant = g_root->children[entry == 0 ? 0 : entry - 1];
            if (!quadrant) continue;
            g_lodWalk.rowBaseI = sr * TRN_QUADRANT_SIZE;
            g_lodWalk.colBaseI = sc * TRN_QUADRANT_SIZE;
            g_lodWalk.rowBase = static_cast<float>(g_lodWalk.rowBaseI);
            g_lodWalk.colBase = static_cast<float>(g_lodWalk.colBaseI);
            trn_WalkNode(quadrant, view, kind == WALK_PREFETCH, kind == WALK_BOUNDS);
        }
    g_lodWalk.view = nullptr;  // the view may not outlive the call
}

// Starts with the lowest values above the highest. The first box replaces both, and if no box is
// reached, the inverted pair tells trn_GetViewBounds that the bounds are empty.
void resetBounds() {
    for (int a = 0; a < 3; ++a) {
        trn_State.walk.bounds[a] = kBoundsFar;
        trn_State.walk.bounds[a + 3] = -kBoundsFar;
    }
}

void clearWanted() { std::memset(trn_State.walk.wantedCount, 0, sizeof trn_State.walk.wantedCount); }

void setViewParameters(const TerrainView* view) {
    trn_SetFieldOfView(view->fov);
    // The far distance outlives the view: a view with 0 here keeps the one set by an earlier view
    // until trn_ResetFarDistance is called.
    if (view->farDistance > 0) g_far = view->farDistance;
}

int32_t requestPatches(int32_t level, const uint32_t* keys, int32_t count, int32_t limit, bool drawing);

// Asks each level's wanted keys for at most one new patch; true once a level loaded one.
bool requestOnePrefetched() {
    const TerrainWalkLists& w = trn_State.walk;
    for (int32_t l = 0; l < TRN_CACHE_LEVELS; ++l)
        if (w.wantedCount[l] > 0 && requestPatches(l, w.wanted[l], w.wantedCount[l], 1, false) > 0) return true;
    return false;
}

void renderTiles(const TerrainPatchEntry* entries, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        trn_RenderTile(entries[i].level, entries[i].key, entries[i].rowBase, entries[i].colBase);
}

// Replaces the wanted and prefetch lists but leaves the visible and foliage lists alone, so
// trn_CullMain can call it between its own walk and its rendering.
void prefetchWalk(const TerrainView* view) {
    clearWanted();
    trn_State.walk.prefetchCount = 0;
    g_lodWalk.budget = kPrefetchBudget;
    walkSectors(view, WALK_PREFETCH);
}

// ---------------------------------------------------------------- patch cache

PatchLevel g_levels[TRN_CACHE_LEVELS];
float g_detail = 0.0f;
int32_t g_slotCap = 12;
int32_t g_patchFrame = 0;

// Leaves the level fully zeroed, so releasing it twice is harmless and the null buffers make
// requests and lookups turn it down.
void releaseLevel(PatchLevel& l) {
    GfxDevice* dev = ghw_GetDevice();
    if (dev) {
        if (l.vb) dev->Release(l.vb);
        if (l.ib) dev->Release(l.ib);
    }
    delete[] l.slots;
    l = PatchLevel{};
}

// A slot may not be evicted if the current request has touched it or a drawing request listed it
// in this patch frame. The key test matters for emptied slots: their drawFrame may still equal the
// current frame, or both may be 0 at the start, yet they hold nothing to protect.
bool slotProtected(const PatchSlot& s) {
    return s.usedThisFrame || (s.key != TRN_SLOT_EMPTY && s.drawFrame == g_patchFrame);
}

// Works in two passes: the first marks every cached key as used and gathers the misses, the second
// loads them. Marking all hits first stops a miss from evicting a patch that comes later in the
// same list. With drawing false, loaded patches get no protection for the rest of the frame.
int32_t requestPatches(int32_t level, const uint32_t* keys, int32_t count, int32_t limit, bool drawing) {
    if (level < 0 || level >= TRN_CACHE_LEVELS || !keys || count <= 0) return 0;
    PatchLevel& l = g_levels[level];
    if (!l.vb || !l.ib || l.slotCount <= 0) return 0;
    // Counts requests to this level, not rendered frames. It is the clock that lastUse is measured
    // against when the oldest slot is chosen.
    ++l.frame;
    for (int32_t s = 0; s < l.slotCount; ++s) l.slots[s].usedThisFrame = 0;
    uint32_t misses[TRN_WANTED_MAX];
    int32_t missCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t key = keys[i];
        // An empty slot stores this same value, so letting it through would count empty slots as
        // hits.
        if (key == TRN_SLOT_EMPTY) continue;
        bool hit = false;
        for (int32_t s = 0; s < l.slotCount; ++s) {
            PatchSlot& slot = l.slots[s];
            if (slot.key != key) continue;
            slot.usedThisFrame = 1;
            slot.lastUse = l.frame;
            if (drawing) slot.drawFrame = g_patchFrame;
            hit = true;
        }
        // Later hits must still be marked after the miss list is full, so the loop goes on rather
        // than ending here.
        if (hit || missCount >= std::min(limit, TRN_WANTED_MAX)) continue;
        if (std::find(misses, misses + missCount, key) == misses + missCount) misses[missCount++] = key;
    }
    int32_t loaded = 0;
    for (int32_t m = 0; m < missCount; ++m) {
        // The oldest slot that nothing needs this frame; none means the key waits a frame.
        int32_t victim = -1;
        // Starting below 0 lets a slot of age 0 be chosen. The comparison is strict, so of equally
        // old slots the lowest-numbered one wins.
        int64_t oldest = -1;
        for (int32_t s = 0; s < l.slotCount; ++s) {
            if (slotProtected(l.slots[s])) continue;
            int64_t age = int64_t(l.frame) - l.slots[s].lastUse;
            if (age > oldest) {
                oldest = age;
                victim = s;
            }
        }
        // Each load protects one more slot, so if none is free for this miss, none will be free
        // for the rest.
        if (victim < 0) break;
        PatchSlot& slot = l.slots[victim];
        slot.usedThisFrame = 1;  // even a failed decode leaves the slot alone for the other misses
        // On failure the slot's key is already empty, so the patch simply stays missing and a
        // later request can try it again.
        if (trn_FillPatchLevel(level, victim, misses[m]) != 0) continue;
        slot.lastUse = l.frame;
        if (drawing) slot.drawFrame = g_patchFrame;
        ++loaded;
    }
    return loaded;
}

}  // namespace

// ---------------------------------------------------------------- quadtree

TerrainNode* trn_BuildNode(int32_t size, int32_t row, int32_t col) {
    auto* n = new TerrainNode{};
    n->row = row;
    n->col = col;
    n->size = size;
    n->level = g_depth;
    g_deepest = std::max(g_deepest, g_depth);
    float low = 0, high = 0;
    // Cells are addressed in units of the node's size: row 576 at size 64 is cell row 9. The two
    // bytes are the lowest and highest height in half units, so 20 and 60 become 10.0 and 30.0.
    // Without a cell both heights stay 0.
    if (const uint8_t* cell = trn_PyramidCell(pyramidLevelOf(size), row / std::max(size, 1), col / std::max(size, 1))) {
        low = cell[0] * 0.5f;
        high = cell[1] * 0.5f;
    }
    const float s = static_cast<float>(size);
    // The box is relative to its 512-sample quadrant, so row 576 becomes 64 and the walk can place
    // the quadrant in any sector.
    n->box[0] = static_cast<float>(row & 511);
    n->box[1] = low;
    n->box[2] = static_cast<float>(col & 511);
    n->box[3] = n->box[0] + s;
    n->box[4] = high;
    n->box[5] = n->box[2] + s;
    for (int a = 0; a < 3; ++a) n->centre[a] = (n->box[a] + n->box[a + 3]) * 0.5f;
    const float hr = s * 0.5f, hh = (high - low) * 0.5f;
    // Half the box's diagonal, so the sphere encloses the whole box. Size 64 with heights 10 to 30
    // gives sqrt(32² + 10² + 32²), about 46.3. It also covers the flat form of the node, whose
    // height range is 0.
    n->radius = std::sqrt(hr * hr + hh * hh + hr * hr);
    // The view walk stops at patches, yet the tree goes on down to size 16 because
    // trn_CollectFoliageTiles needs the smaller nodes.
    n->patch = size <= 64;
    n->leaf = size <= 16;
    if (!n->leaf) {
        const int32_t h = size / 2;
        // Must be paired with the decrement after the last child, otherwise later siblings would
        // get the wrong level.
        ++g_depth;
        n->children[0] = trn_BuildNode(h, row, col);
        n->children[1] = trn_BuildNode(h, row + h, col);
        n->children[2] = trn_BuildNode(h, row, col + h);
        n->children[3] = trn_BuildNode(h, row + h, col + h);
        --g_depth;
    }
    return n;
}

void trn_DestroyNode(TerrainNode* node) {
    if (!node) return;
    for (TerrainNode* c : node->children) trn_DestroyNode(c);
    delete node;
}

TerrainNode* trn_BuildQuadtree(int32_t size, int32_t /*smallestPatch*/, int32_t originX, int32_t originY) {
    // The old tree goes first, so a rejected size leaves no tree at all and walks return at once.
    trn_FreeQuadtree();
    if (size < 16 || size > TRN_MAP_SIZE) return nullptr;
    g_depth = 0;
    g_deepest = 0;
    // The x origin is the column and the y origin the row, hence the swapped order.
    g_root = trn_BuildNode(size, originY, originX);
    return g_root;
}

// Entries in the visible, prefetch and foliage lists hold plain pointers to these nodes, so they
// must not be followed once the tree is freed or rebuilt.
void trn_FreeQuadtree() {
    trn_DestroyNode(g_root);
    g_root = nullptr;
    g_deepest = 0;
}

const TerrainNode* trn_QuadtreeRoot() { return g_root; }

// ---------------------------------------------------------------- walks

void trn_SetFieldOfView(float degrees) {
    const float rad = 3.14159265358979f / 180.0f;
    // The vertical angle is five sixths of the horizontal one: 90 degrees gives half angles of 45
    // and 37.5. At 45 the left plane is 0.707x + 0.707z, so a point is inside while x >= -z.
    const float h = degrees * 0.5f * rad, v = degrees * 0.8333333f * 0.5f * rad;
    g_planes[0] = {std::cos(h), std::sin(h), 0};   // left
    g_planes[1] = {-std::cos(h), std::sin(h), 0};  // right
    g_planes[2] = {-std::cos(v), std::sin(v), 1};  // up
    g_planes[3] = {std::cos(v), std::sin(v), 1};   // down
}

void trn_ResetFarDistance() { g_far = 2000.0f; }

void trn_LookMatrix(float m[16], const float p[3], float yaw, float pitch) {
    const Vec3F f{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    const MatrixF look = math_LookMatrixF(&f);
    std::memcpy(m, look.m, 16 * sizeof(float));
    // Each translation element is minus the camera position projected on that axis, which makes
    // toCamera map the camera itself to the origin.
    for (int c = 0; c < 3; ++c) m[12 + c] = -(p[0] * look.m[0][c] + p[1] * look.m[1][c] + p[2] * look.m[2][c]);
}

int32_t trn_BoxOutsidePlane(const TerrainNode* node, int32_t plane, const TerrainView* view) {
    if (!node || !view || plane < 0 || plane > 3) return 0;
    float b[6];
    sectorBox(node, b);
    // The three low bits of i choose the low or high side in row, height and column, which covers
    // the eight corners. One corner inside is enough to keep the node.
    for (int i = 0; i < 8; ++i) {
        const Vec3F c = toCamera(view->matrix, b[(i & 1) ? 3 : 0], b[(i & 2) ? 4 : 1], b[(i & 4) ? 5 : 2]);
        if (planeDistance(g_planes[plane], c) >= 0) return 0;
    }
    return 1;
}

// Culls the node, then either descends into its children or records it as the piece to use. The
// caller must have set g_lodWalk for the sector, as walkSectors does. Main and prefetch walks fill
// lists, while a bounds walk only widens the bounds.
void trn_WalkNode(const TerrainNode* node, const TerrainView* view, int32_t prefetch, int32_t bounds) {
    if (!node || !view) return;
    // A view of what lies above a plane (the water's reflection) has no use for ground under it.
    if (view->clip && (g_lodWalk.flat ? 0.0f : node->box[4]) < view->clipHeight) return;
    const float cy = g_lodWalk.flat ? 0.0f : node->centre[1];
    const Vec3F c =
        toCamera(view->matrix, node->centre[0] + g_lodWalk.rowBase, cy, node->centre[2] + g_lodWalk.colBase);
    const float r = node->radius, d = c.z;
    // Drops a node whose sphere lies wholly beyond the far distance or wholly behind the camera.
    if (d - r > g_far || d + r < 0) return;
    // A large node mostly past the far distance is split whatever its detail, so its distant
    // children can be culled separately. A 512 node with little height has a radius near 362: with
    // a far distance of 2000 it is forced from a depth of about 2090 and culled beyond 2362.
    bool force = (node->level == 0 && d > g_far) || (node->level == 1 && r * 0.25f < d - g_far);
    for (int p = 0; p < 4; ++p) {
        const float dist = planeDistance(g_planes[p], c);
        if (dist < -r) return;
        // The sphere is a loose fit, so once the centre is more than a third of the radius
        // outside, the exact corner test is worth its cost. A large node that survives it is split
        // so that the parts outside can be dropped.
        if (dist < -r * 0.33f) {
            if (trn_BoxOutsidePlane(node, p, view)) return;
            if (node->level < 3) force = true;
        }
    }
    // The first 16 units, scaled by the detail factor, count as distance 0, so nodes around the
    // camera get the finest level.
    const float g = std::max(boxDistance(node, view->position) - 16.0f * g_lodWalk.lodFactor, 0.0f);
    const float size = static_cast<float>(node->size);
    // Splits while the node is too near for its size: at factor 1 a 256 node splits below g =
    // 179.2 and a 128 node below 89.6. A bounds walk ignores distance and goes down to the
    // patches, which keeps the height range tight.
    if (!node->patch && (g < size * g_lodWalk.lodFactor * kMorphDistance || force || bounds) &&
        node->level < view->maxLevel && node->level < g_deepest) {
        for (const TerrainNode* child : node->children) trn_WalkNode(child, view, prefetch, bounds);
        return;
    }
    if (bounds) {
        float b[6];
        sectorBox(node, b);
        for (int a = 0; a < 3; ++a) {
            trn_State.walk.bounds[a] = std::min(trn_State.walk.bounds[a], b[a]);
            trn_State.walk.bounds[a + 3] = std::max(trn_State.walk.bounds[a + 3], b[a + 3]);
        }
        return;
    }
    const float step = kMorphDistance * size;
    // Morph runs from 0 at one step to 15 near two steps, where a node of twice the size would
    // take over at factor 1. For size 128 the step is 89.6, so g = 135 gives 45.4 / 89.6 x 16 =
    // 8.1 and morph 8. Nearer nodes clamp to 0.
    const int32_t morph = static_cast<int32_t>(std::clamp(std::floor((g - step) / step * 16.0f), 0.0f, 15.0f));
    const uint32_t key = patchKey(node);
    if (prefetch) {
        if (g_lodWalk.budget > 0) {
            // Only a newly listed key uses up budget. The entry is added either way, since the
            // same patch may be needed in several sectors.
            if (addWanted(node->level, key)) --g_lodWalk.budget;
            addEntry(trn_State.walk.prefetch, &trn_State.walk.prefetchCount, TRN_PREFETCH_MAX, node, key, morph);
        }
        return;
    }
    addEntry(trn_State.walk.visible, &trn_State.walk.visibleCount, TRN_VISIBLE_MAX, node, key, morph);
    // Counts nodes even when the visible list is full. Only trn_CullViewRecord resets these
    // counts, so direct calls to trn_CullMain add to them.
    if (node->level >= 0 && node->level < TRN_CACHE_LEVELS) ++trn_State.walk.nodesPerLevel[node->level];
    addWanted(node->level, key);
    if (trn_FoliageMode() != 0 && view->foliage && node->level > 2 && g <= kFoliageReach) trn_CollectFoliageTiles(node);
}

void trn_CollectFoliageTiles(const TerrainNode* node) {
    if (!node || !g_lodWalk.view) return;
    if (!node->leaf) {
        for (const TerrainNode* child : node->children) trn_CollectFoliageTiles(child);
        return;
    }
    float f = boxDistance(node, g_lodWalk.view->position);
    // Doubling the distance halves the reach, to 24 units.
    if (trn_FoliageMode() == 1 || g_lodWalk.view->nearFoliage) f *= 2.0f;
    if (f > kFoliageReach) return;
    const int32_t sectorRow = g_lodWalk.rowBaseI / TRN_QUADRANT_SIZE,
                  sectorCol = g_lodWalk.colBaseI / TRN_QUADRANT_SIZE;
    // Unsigned sums: only the low 15 bits are kept, whatever the sector.
    const uint32_t key = ((uint32_t(node->row) + uint32_t(sectorRow) * 1024u) & 0x7FFF) |
                         (((uint32_t(node->col) + uint32_t(sectorCol) * 1024u) & 0x7FFF) << 16) |
                         (g_lodWalk.flat ? TRN_KEY_NO_TERRAIN : 0u);
    TerrainWalkLists& w = trn_State.walk;
    if (w.foliageCount < TRN_FOLIAGE_TILES_MAX)
        w.foliage[w.foliageCount++] = {key, node->level, 0, g_lodWalk.rowBaseI, g_lodWalk.colBaseI, f, node};
    if (w.foliageKeyCount < TRN_FOLIAGE_TILES_MAX) w.foliageKeys[w.foliageKeyCount++] = key;
}

// The order matters: the new patch frame frees last frame's slots for eviction, the walk fills the
// lists, the requests load what they name, and only then are the tiles rendered.
void trn_CullMain(const TerrainView* view) {
    if (!view) return;
    setViewParameters(view);
    trn_BeginPatchFrame();
    trn_NextCullFrame();
    trn_State.walk.visibleCount = trn_State.walk.prefetchCount = 0;
    trn_State.walk.foliageCount = trn_State.walk.foliageKeyCount = 0;
    clearWanted();
    resetBounds();
    walkSectors(view, WALK_MAIN);

    int32_t loaded = 0;
    const TerrainWalkLists& w = trn_State.walk;
    // The limit of 999 is no real limit here, as a request handles at most 32 misses.
    for (int32_t l = 0; l < TRN_CACHE_LEVELS; ++l)
        if (w.wantedCount[l] > 0) loaded += trn_RequestPatches(l, w.wanted[l], w.wantedCount[l], 999);

    // Nothing decoded this frame: spend it on one patch along the camera's motion.
    if (loaded == 0 && !view->nearFoliage && g_last.valid) {
        float move[3];
        bool slow = true;
        for (int a = 0; a < 3; ++a) {
            move[a] = view->position[a] - g_last.position[a];
            slow = slow && std::fabs(move[a]) < 2.0f;
        }
        // Only a move under 2 units on every axis is extrapolated. Moving 1 unit per call, the
        // seven tries look 1 to 7 units ahead and stop at the first that loads a patch.
        if (slow) {
            TerrainView ahead = *view;
            for (int j = 1; j <= 7; ++j) {
                for (int a = 0; a < 3; ++a) ahead.position[a] = view->position[a] + j * move[a];
                for (int e = 0; e < 16; ++e)
                    ahead.matrix[e] = view->matrix[e] + j * (view->matrix[e] - g_last.matrix[e]);
                prefetchWalk(&ahead);
                if (requestOnePrefetched()) break;
            }
        }
    }
    renderTiles(trn_State.walk.visible, trn_State.walk.visibleCount);
    for (int32_t kind = 0; kind < TRN_FOLIAGE_KINDS; ++kind)
        trn_RequestFoliage(kind, trn_State.walk.foliageKeys, trn_State.walk.foliageKeyCount);
    // Saved last, because the prefetch above needs the camera of the previous main walk.
    std::memcpy(g_last.matrix, view->matrix, sizeof g_last.matrix);
    std::memcpy(g_last.position, view->position, sizeof g_last.position);
    g_last.valid = true;
}

void trn_CullViewRecord(const TerrainView* view) {
    std::memset(trn_State.walk.nodesPerLevel, 0, sizeof trn_State.walk.nodesPerLevel);
    trn_CullMain(view);
}

// Starts no new patch frame, so it cannot evict patches that trn_CullMain has listed for drawing
// in the current one.
void trn_CullForPrefetch(const TerrainView* view) {
    if (!view) return;
    setViewParameters(view);
    prefetchWalk(view);
    requestOnePrefetched();
    renderTiles(trn_State.walk.prefetch, trn_State.walk.prefetchCount);
}

void trn_CullForBounds(const TerrainView* view) {
    if (!view) return;
    setViewParameters(view);
    resetBounds();
    walkSectors(view, WALK_BOUNDS);
}

// trn_CullMain resets the bounds as well, so read them after trn_CullForBounds and before the next
// main walk. A height of 10.5 is returned as 688128, and an empty walk gives 0 for both.
void trn_GetViewBounds(int32_t* lowest, int32_t* highest) {
    const bool empty = trn_State.walk.bounds[1] > trn_State.walk.bounds[4];
    // Heights are at most 255 x 0.5 units, so the 16.16 forms fit.
    const auto fix = [](float h) { return static_cast<int32_t>(std::clamp(h, -32767.0f, 32767.0f) * 65536.0f); };
    if (lowest) *lowest = empty ? 0 : fix(trn_State.walk.bounds[1]);
    if (highest) *highest = empty ? 0 : fix(trn_State.walk.bounds[4]);
}

// ---------------------------------------------------------------- patch cache

void trn_BeginPatchFrame() { ++g_patchFrame; }

const PatchLevel* trn_PatchLevel(int32_t level) {
    return level >= 0 && level < TRN_CACHE_LEVELS ? &g_levels[level] : nullptr;
}

int32_t trn_InitPatchLevel(int32_t level) {
    if (level < 0 || level >= TRN_CACHE_LEVELS) return -1;
    PatchLevel& l = g_levels[level];
    releaseLevel(l);
    if (!trn_LodLevelExists(level)) return -1;
    const int64_t maxV = trn_LodMaxVertices(level), maxI = trn_LodMaxIndices(level);
    if (maxV <= 0 || maxI <= 0) return -1;
    // Coarse levels have few distinct patches, so the count grows fourfold per level up to the
    // cap: with a cap of 44, levels 0, 1 and 2 want 3, 12 and 44 slots. The loop then stops early
    // if the vertex or index limit is reached.
    const int64_t wanted = std::min<int64_t>(g_slotCap, int64_t{3} << (2 * level));
    int64_t slots = 0;
    while (slots < wanted && (slots + 1) * maxV <= TRN_SLOT_VERTEX_LIMIT && (slots + 1) * maxI <= kMaxLevelIndices)
        ++slots;
    // Patches too large for one 16-bit indexed buffer get no buffer at all, never an empty one.
    if (slots == 0) return -1;
    GfxDevice* dev = ghw_GetDevice();
    if (!dev) return -1;
    // One flag decides both the usage the buffers are created with and the lock mode in
    // trn_FillPatchLevel, so the two must change together.
    l.dynamic = ghw_CurrentCaps().staticVBOk != 0;
    const uint32_t usage = GFXUSAGE_WRITEONLY | (l.dynamic ? GFXUSAGE_DYNAMIC : 0u);
    l.vbBytes = static_cast<int32_t>(slots * maxV * int64_t{sizeof(TerrainVertex)});
    l.ibBytes = static_cast<int32_t>(slots * maxI * 2);
    if (dev->CreateVertexBuffer(uint32_t(l.vbBytes), usage, kTerrainFvf, GFXPOOL_DEFAULT, &l.vb) != GFX_OK ||
        dev->CreateIndexBuffer(uint32_t(l.ibBytes), usage, GFXFMT_INDEX16, GFXPOOL_DEFAULT, &l.ib) != GFX_OK) {
        // Also frees a vertex buffer whose index buffer failed, so a level is either complete or
        // empty.
        releaseLevel(l);
        return -1;
    }
    l.maxVertices = static_cast<int32_t>(maxV);
    l.maxIndices = static_cast<int32_t>(maxI);
    l.slotCount = static_cast<int32_t>(slots);
    l.slots = new PatchSlot[size_t(slots)];
    for (int32_t s = 0; s < l.slotCount; ++s) {
        l.slots[s] = PatchSlot{};
        // A zeroed slot would hold key 0, which is the real key of the patch at row 0, column 0,
        // and lookups would find a patch that was never decoded.
        l.slots[s].key = TRN_SLOT_EMPTY;
        l.slots[s].stripCount = TRN_PATCH_STRIPS;
    }
    return 0;
}

int32_t trn_RequestPatches(int32_t level, const uint32_t* keys, int32_t count, int32_t limit) {
    return requestPatches(level, keys, count, limit, true);
}

int32_t trn_FillPatchLevel(int32_t level, int32_t slotIndex, uint32_t key) {
    if (level < 0 || level >= TRN_CACHE_LEVELS) return -1;
    PatchLevel& l = g_levels[level];
    GfxDevice* dev = ghw_GetDevice();
    if (!dev || !l.vb || !l.ib || slotIndex < 0 || slotIndex >= l.slotCount) return -1;
    PatchSlot& slot = l.slots[slotIndex];
    // Cleared before anything is written and set again only at the very end, so a failure on the
    // way can never leave a half-written slot that trn_GetPatch would return.
    slot.key = TRN_SLOT_EMPTY;
    const uint32_t flags = l.dynamic ? GFXLOCK_NOOVERWRITE : 0u;
    const uint32_t stride = sizeof(TerrainVertex);
    void* data = nullptr;
    if (dev->LockVertexBuffer(l.vb, uint32_t(slotIndex) * uint32_t(l.maxVertices) * stride,
                              uint32_t(l.maxVertices) * stride, &data, flags) != GFX_OK)
        return -1;
    const int32_t vertices = trn_DecodePatchVertices(level, key, static_cast<TerrainVertex*>(data), l.maxVertices);
    dev->UnlockVertexBuffer(l.vb);
    const int32_t strips = vertices < 0 ? -1 : trn_BeginPatchStrips(level, key);
    if (strips < 0) return -1;
    if (dev->LockIndexBuffer(l.ib, uint32_t(slotIndex) * uint32_t(l.maxIndices) * 2u, uint32_t(l.maxIndices) * 2u,
                             &data, flags) != GFX_OK)
        return -1;
    auto* indices = static_cast<uint16_t*>(data);
    int32_t used = 0;
    bool ok = true;
    for (int i = 0; i < TRN_PATCH_STRIPS; ++i) {
        PatchStrip& strip = slot.strips[i];
        // Strips are packed one after another from the slot's first index. With 3000 indices per
        // slot, slot 2 starts at 6000, and if strip 0 uses 500, strip 1 starts at 6500.
        strip = PatchStrip{slotIndex * l.maxIndices + used, 0, 0, 0};
        int32_t span = 0, kind = 0;
        if (i >= strips) continue;  // fewer than eight strips: the rest draw nothing
        const int32_t n = trn_DecodeStrip(indices + used, l.maxIndices - used, &span, &kind);
        if (n < 0) {
            ok = false;
            break;
        }
        strip.indexCount = n;
        // The span is held to the number of vertices decoded, so a draw does not claim vertices
        // this patch never wrote.
        strip.vertexSpan = std::min(span, vertices);
        strip.kind = kind;
        used += n;
    }
    dev->UnlockIndexBuffer(l.ib);
    if (!ok) return -1;
    slot.key = key;
    slot.stripCount = TRN_PATCH_STRIPS;
    return 0;
}

// Returns -1 if the patch is not cached and never loads it; the request must come first. A lookup
// does not refresh the slot's age, and out may be null to test for presence only.
int32_t trn_GetPatch(int32_t level, uint32_t key, int32_t morph, PatchDraw* out) {
    if (level < 0 || level >= TRN_CACHE_LEVELS || key == TRN_SLOT_EMPTY) return -1;
    const PatchLevel& l = g_levels[level];
    if (!l.vb || !l.ib) return -1;
    for (int32_t s = 0; s < l.slotCount; ++s) {
        const PatchSlot& slot = l.slots[s];
        if (slot.key != key) continue;
        // Two morph steps share each of the eight strips: 0 and 1 use strip 0, 5 uses 8 x 5 / 16 =
        // 2, and 15 uses strip 7.
        const PatchStrip& strip = slot.strips[TRN_PATCH_STRIPS * std::clamp(morph, 0, 15) / 16];
        if (out)
            *out = {l.vb, l.ib, s * l.maxVertices, strip.vertexSpan, strip.firstIndex, strip.indexCount, strip.kind};
        return 0;
    }
    return -1;
}

void trn_ReleasePatchCache() {
    for (PatchLevel& l : g_levels) releaseLevel(l);
}

// Throws away every decoded patch, so the following requests must decode them again.
void trn_RecreatePatchCache() {
    g_detail = std::clamp(g_detail, 0.0f, 1.0f);
    // Detail 0 caps a level at 12 slots, 0.5 at 28 and 1 at 44.
    g_slotCap = 12 + static_cast<int32_t>(std::floor(32.0f * g_detail));
    for (int32_t level = 0; level < TRN_CACHE_LEVELS; ++level) {
        releaseLevel(g_levels[level]);
        if (trn_LodLevelExists(level)) trn_InitPatchLevel(level);
    }
}

void trn_SetPatchDetail(float detail) {
    // std::clamp would let a NaN through to the integer conversion of the slot cap, so it is
    // replaced here.
    g_detail = std::isnan(detail) ? 0.0f : detail;
    trn_RecreatePatchCache();
}
