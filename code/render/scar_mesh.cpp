// Mesh scars: a scar texture wrapped over the triangles of an object's model near a hit, copied
// per level of detail with new texture coordinates. Their storage is held to one megabyte; when a
// new scar does not fit, the scars of the object scarred longest ago go first.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "platform/bytes.h"
#include "platform/gfxdev.h"
#include "render/scar.h"
#include "render/scar_local.h"
#include "render/world_pass.h"
#include "terrain/env.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

// Builds, stores and draws scars that follow a model's own triangles. Adding a scar moves the hit
// into model space, walks the batches of each level of detail, and copies the triangles that lie
// near the hit and face it, with fresh texture coordinates, charging each one against a shared
// byte budget. If the budget or the index range runs out midway, the object loses its scars
// altogether instead of keeping half a mark. Drawing copies the chosen level's triangles through
// the shared dynamic buffers, one material per fill, until every record is done. The storage must
// be created before any scar is accepted.
struct ScarVertex {
    float p[3], n[3], uv[2], uv2[2];
};
static_assert(sizeof(ScarVertex) == 40, "scar vertices keep the model's 40 bytes");

// One level's share of a scar. The indices count into this level's own vertex list, not into the
// model's, so the two vectors must be filled, copied and cleared together.
struct ScarLevel {
    std::vector<uint16_t> triangles;  // three indices each
    std::vector<ScarVertex> vertices;
};

struct MeshScar {
    const ScarTexture* texture = nullptr;
    int32_t position[3] = {};
    int32_t size = 0;
    int32_t levelCount = 0;
    ScarLevel levels[MODEL_MAX_LEVELS];
    int64_t bytes = 0;
};

struct ObjectScars {
    std::vector<MeshScar> list;  // newest first
    // Value of g_meshStep when the object last took a scar; the lowest value is evicted first.
    int64_t lastStep = 0;
    // What has been charged for this object, head included, so that freeing it can hand the whole
    // sum back at once.
    int64_t bytes = 0;
};

constexpr int64_t kHeapBytes = 0x100000;
// Costs used for the accounting only, while the vectors allocate as they please. A record is 40 +
// 8 * 16 = 168 bytes, and an object's first scar also pays the head, 184 in all.
constexpr int64_t kHeadBytes = 16, kRecordBytes = 40 + 8 * 16;
// Largest difference, per position axis in model units and per texture coordinate, at which two
// scar vertices still count as one.
constexpr float kShare = 0.1f;

// Erasing one object leaves references to the others valid, which lets charge() evict while a
// Builder still holds its own entry. The key is just an address: nothing here notices a DCB slot
// being reused, so its scars have to be freed when the object goes.
std::unordered_map<const DCB*, ObjectScars> g_objects;
int64_t g_used = 0;
int64_t g_meshStep = 0;
bool g_heap = false;
int64_t g_limit = kHeapBytes;

void freeObject(const DCB* o) {
    auto it = g_objects.find(o);
    if (it == g_objects.end()) return;
    // The refund has to come before the erase, which ends the entry that `it` points at.
    g_used -= it->second.bytes;
    g_objects.erase(it);
}

// Charges `bytes` to the object's scars, first freeing (up to five times) the scars of the object
// scarred longest ago other than `self`. False when it still does not fit.
bool charge(const DCB* self, ObjectScars& mine, int64_t bytes) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (g_used + bytes <= g_limit) {
            g_used += bytes, mine.bytes += bytes;
            return true;
        }
        // The scan skips `self` because the caller is in the middle of extending that entry;
        // evicting it would leave the caller's references dangling.
        const DCB* oldest = nullptr;
        int64_t step = INT64_MAX;
        for (const auto& [o, s] : g_objects)
            if (o != self && s.lastStep < step) oldest = o, step = s.lastStep;
        // With nobody else left to evict, the request fails; the object's own older scars are not
        // given up one by one to make room.
        if (!oldest) break;
        freeObject(oldest);
    }
    return g_used + bytes <= g_limit;
}

// The object's rotation (10.22) and its 16.16 scale.
struct Placement {
    FixMatrix m;
    double scale;
};
Placement placementOf(const DCB* o) {
    Placement p;
    const PosRecord pos = {o->pos[0], o->pos[1], o->pos[2], o->yaw, o->pitch, o->roll};
    math_MatrixFromPosition(&p.m, &pos);
    // The object's own scale wins, then its definition's, and zero in both means 1.0. A stored
    // 98304 gives 98304 / 65536 = 1.5.
    const int32_t s = o->scale ? o->scale : (o->def && o->def->scale ? o->def->scale : 65536);
    p.scale = double(s) / 65536.0;
    return p;
}

// A world vector (game axes) into the model's render axes (unrotated, unscaled when `scale`).
void toModel(const Placement& pl, const double world[3], double scale, float out[3]) {
    double g[3];
    // Multiplying down the columns applies the transpose, which for a rotation is its inverse, so
    // this takes world to model. The division by 1 << 22 removes the matrix's fixed-point factor.
    for (int i = 0; i < 3; ++i)
        g[i] = (world[0] * pl.m.m[0][i] + world[1] * pl.m.m[1][i] + world[2] * pl.m.m[2][i]) / double(1 << 22) / scale;
    // Render x is minus game y, render y is game z and render z is game x: a game vector (1, 2, 3)
    // comes out as (-2, 3, 1).
    out[0] = float(-g[1]), out[1] = float(g[2]), out[2] = float(g[0]);
}

// Normals and the second texture pair are not compared, so a shared vertex keeps those of
// whichever model vertex came first. The fresh uv is compared because neighbouring triangles in
// different planes can map the same corner differently.
bool close(const ScarVertex& a, const ScarVertex& b) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a.p[i] - b.p[i]) > kShare) return false;
    return std::fabs(a.uv[0] - b.uv[0]) <= kShare && std::fabs(a.uv[1] - b.uv[1]) <= kShare;
}

// Working storage kept from scar to scar and from draw to draw, so a scar's walk allocates
// nothing but its result and an object's draw nothing once the storage has grown.
struct Scratch {
    std::vector<int32_t> fromSource, head, next;
    ScarLevel level;
    std::vector<int32_t> drawSlot;  // a record vertex's place in the fill being made, or -1
    std::vector<int32_t> drawDone;  // per record of the object being drawn: its triangles drawn
};
// One static instance serves every scar and draw, so two builds or two draws must not overlap. A
// build and a draw use separate members.
Scratch& scratch() {
    static Scratch s;
    return s;
}

// State of one scar while it is being made. It holds pointers into the object's entry and its
// newest record, so the record list must not grow or shrink during its life. Once `failed` is set,
// the remaining work is skipped and the caller discards the object's scars.
struct Builder {
    const DCB* object;
    ObjectScars* mine;
    MeshScar* scar;
    const uint8_t* vertices;
    int32_t vertexCount;
    float hit[3], hitNormal[3], size, listHalf;
    bool failed = false;

    // Finding a scar vertex to share: the last one made from the same model vertex answers most
    // asks at once; otherwise the buckets of the cells (kCell units, more than the 0.1 allowed)
    // the vertex could be shared across.
    static constexpr float kCell = 0.25f;
    static constexpr int32_t kBuckets = 4096;
    std::vector<int32_t>& fromSource = scratch().fromSource;
    std::vector<int32_t>& head = scratch().head;
    std::vector<int32_t>& next = scratch().next;

    // Must run together with emptying the level's vertex list, because the tables hold indices
    // into that list and `next` runs parallel to it.
    void startLevel() {
        fromSource.assign(size_t(vertexCount), -1);
        head.assign(kBuckets, -1);
        next.clear();
    }
    // floor keeps cells equally wide across zero: -0.1 falls in cell -1, where a plain cast would
    // put it in cell 0 along with 0.1.
    static int32_t cellOf(float x) { return int32_t(std::floor(x / kCell)); }
    // Distant cells may land in the same bucket. That costs only extra comparisons, since find()
    // checks each candidate with close(). The unsigned casts make the multiplications wrap for
    // negative cells instead of overflowing.
    static int32_t bucket(int32_t x, int32_t y, int32_t z) {
        return int32_t((uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(z) * 83492791u) & (kBuckets - 1));
    }
    int32_t find(const ScarLevel& level, int32_t source, const ScarVertex& sv) const {
        const int32_t known = fromSource[size_t(source)];
        // The remembered vertex still has to match, since the same model vertex gets another uv
        // when its next triangle lies in a different plane.
        if (known >= 0 && close(level.vertices[size_t(known)], sv)) return known;
        int32_t lo[3], hi[3];
        // The reach of 0.2 is narrower than a cell, so at most two cells per axis, eight in all,
        // are searched. For x = 0.3 the range 0.2 to 0.4 covers cells 0 and 1; for x = 0.12 it
        // stays in cell 0.
        for (int i = 0; i < 3; ++i) lo[i] = cellOf(sv.p[i] - kShare), hi[i] = cellOf(sv.p[i] + kShare);
        for (int32_t x = lo[0]; x <= hi[0]; ++x)
            for (int32_t y = lo[1]; y <= hi[1]; ++y)
                for (int32_t z = lo[2]; z <= hi[2]; ++z)
                    for (int32_t i = head[size_t(bucket(x, y, z))]; i >= 0; i = next[size_t(i)])
                        if (close(level.vertices[size_t(i)], sv)) return i;
        return -1;
    }
    void remember(int32_t source, int32_t index, const ScarVertex& sv) {
        fromSource[size_t(source)] = index;
        int32_t& h = head[size_t(bucket(cellOf(sv.p[0]), cellOf(sv.p[1]), cellOf(sv.p[2])))];
        // Pushes the old bucket head as the new vertex's link, so next[i] belongs to vertex i.
        // This holds only if remember() is called exactly once, straight after each vertex is
        // appended.
        next.push_back(h);
        h = index;
    }

    const float* vertex(int32_t i) const { return reinterpret_cast<const float*>(vertices + size_t(i) * 40); }

    // Tests one model triangle and, if it qualifies, appends it whole, without clipping it to the
    // mark. The tests run from cheap to costly: repeated indices, box, facing, then area.
    void triangle(ScarLevel& level, int32_t a, int32_t b, int32_t c, float half) {
        if (failed || a == b || b == c || a == c) return;
        const float* v[3] = {vertex(a), vertex(b), vertex(c)};
        for (int axis = 0; axis < 3; ++axis) {
            const float lo = hit[axis] - half, hi = hit[axis] + half;
            // Rejects only when all three corners lie beyond the same side of the box. A large
            // triangle that spans the box with every corner outside is therefore kept, and so are
            // a few that pass close by.
            if (v[0][axis] < lo && v[1][axis] < lo && v[2][axis] < lo) return;
            if (v[0][axis] > hi && v[1][axis] > hi && v[2][axis] > hi) return;
        }
        float mean[3];
        for (int i = 0; i < 3; ++i) mean[i] = (v[0][3 + i] + v[1][3 + i] + v[2][3 + i]) / 3.0f;
        // The hit normal points into the surface, so a triangle facing the shot gives a negative
        // product: about -1 when squarely opposed, 0 when edge-on. The limit of -0.25 drops back
        // faces and those seen at a grazing angle.
        if (mean[0] * hitNormal[0] + mean[1] * hitNormal[1] + mean[2] * hitNormal[2] >= -0.25f) return;
        const float e1[3] = {v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]};
        const float e2[3] = {v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]};
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // Written as a negation so that a NaN length is turned away together with zero, before the
        // division below.
        if (!(len > 0.0f)) return;
        for (float& x : n) x /= len;
        // Signed distance of the hit from the triangle's plane. Taking `off` times the normal away
        // gives the foot of the perpendicular, and the result is the same whichever way the normal
        // points.
        const float off = n[0] * (hit[0] - v[0][0]) + n[1] * (hit[1] - v[0][1]) + n[2] * (hit[2] - v[0][2]);
        const float onPlane[3] = {hit[0] - off * n[0], hit[1] - off * n[1], hit[2] - off * n[2]};
        const float an[3] = {std::fabs(n[0]), std::fabs(n[1]), std::fabs(n[2])};
        // The texture is projected along the normal's largest component, which keeps the triangle
        // from collapsing to a line in uv. A normal of (0.1, 0.9, 0.4) picks axis 1, leaving x for
        // u and z for w.
        const int dominant = an[0] >= an[1] && an[0] >= an[2] ? 0 : (an[1] >= an[2] ? 1 : 2);
        const int u = dominant == 0 ? 1 : 0, w = dominant == 2 ? 1 : 2;
        int32_t added = 0;
        uint16_t out[3];
        const int32_t source[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) {
            ScarVertex sv;
            std::memcpy(&sv, v[k], sizeof sv);
            // The hit's foot on the plane lands at 0.5, the middle of the texture. With size 2, a
            // corner one unit further along gets 1 / 2 + 0.5 = 1.0, the texture's edge; corners
            // beyond that go outside 0..1.
            sv.uv[0] = (v[k][u] - onPlane[u]) / size + 0.5f;
            sv.uv[1] = (v[k][w] - onPlane[w]) / size + 0.5f;
            int32_t found = find(level, source[k], sv);
            if (found < 0) {
                if (level.vertices.size() >= 65535) {  // indices stay 16-bit
                    failed = true;
                    return;
                }
                found = int32_t(level.vertices.size());
                level.vertices.push_back(sv);
                remember(source[k], found, sv);
                ++added;
            }
            out[k] = uint16_t(found);
        }
        // Three 16-bit indices plus the vertices that could not be shared: 6 bytes when all three
        // were found, 126 when all are new. The new vertices are already in the list here, which
        // does no harm because a refused charge throws the scar away.
        const int64_t bytes = 6 + int64_t(added) * 40;
        if (!charge(object, *mine, bytes)) {
            failed = true;
            return;
        }
        scar->bytes += bytes;
        level.triangles.insert(level.triangles.end(), out, out + 3);
    }

    // Meshes lit by a mode of 2 or more (blended by alpha and the rest) take no scars.
    void batch(ScarLevel& level, const IndexBatch& b) {
        if (!b.head || !b.indices || b.indexCount < 3 || !b.mesh || !b.mesh->raw || b.mesh->raw[60] >= 2) return;
        // Added to every index of the batch before the range check, so the sum is held in 64 bits
        // and an index outside the model's vertices becomes -1, which drops its triangle.
        const int64_t first = get_i32le(b.head + 16);
        const bool strip = get_i32le(b.head + 12) != 0;
        auto at = [&](int32_t k) -> int32_t {
            const int64_t i = first + get_u16le(b.indices + 2 * size_t(k));
            return i >= 0 && i < vertexCount ? int32_t(i) : -1;
        };
        // The half-width of the box: strips search a whole scar size each way, lists `listHalf`.
        // With size 2 and a hit at x = 10, a strip takes 8 to 12, a list with the default 0.5
        // takes 9.5 to 10.5.
        const float half = strip ? size : listHalf;
        if (strip) {
            for (int32_t k = 0; k + 2 < b.indexCount && !failed; ++k) {
                int32_t a = at(k), c1 = at(k + 1), c2 = at(k + 2);
                if (a < 0 || c1 < 0 || c2 < 0) continue;
                // Each step along a strip reverses the winding, so odd triangles swap two corners
                // to face the same way as the even ones.
                if (k & 1) std::swap(c1, c2);
                triangle(level, a, c1, c2, half);
            }
        } else {
            for (int32_t k = 0; k + 2 < b.indexCount && !failed; k += 3) {
                const int32_t a = at(k), c1 = at(k + 1), c2 = at(k + 2);
                if (a >= 0 && c1 >= 0 && c2 >= 0) triangle(level, a, c1, c2, half);
            }
        }
    }
};

}  // namespace

int32_t scar_AddMeshScar(DCB* o, const ScarHit* hit, int32_t x, int32_t y, int32_t z, int32_t type, int32_t listSize) {
    const ScarType* st = scar_FindType(type);
    // Only objects inside the decorations array can carry mesh scars; the pointer range check
    // keeps every other kind out.
    if (!g_heap || !st || !o || !hit || !dcb_Arrays.decorations || o < dcb_Arrays.decorations ||
        o >= dcb_Arrays.decorations + DCB_DECORATIONS)
        return 0;
    const ModelNode* model = dcb_ShownModel(o);
    if (!model || z <= env_State.waterHeight || hit->part < 0 || hit->triangle < 0 || (hit->triangleFlags & 0x400))
        return 0;
    const RenderModel* first = model->renderModelCount > 0 ? model->renderModels[0] : nullptr;
    // Rigid 40-byte vertices only, addressed by 16-bit indices.
    if (!first || (first->layoutFlags & 1) || model->vertexSize != 40 || !model->vertices || model->vertexCount > 65536)
        return 0;
    // Creates the entry on an object's first scar. The reference stays good while charge() evicts
    // other objects, but not past freeObject(o).
    ObjectScars& mine = g_objects[o];
    for (const MeshScar& s : mine.list)
        if (s.position[0] == x && s.position[1] == y && s.position[2] == z) return 0;
    // Stamped only after the duplicate test, so a repeated hit at the same spot does not make the
    // object look freshly scarred.
    mine.lastStep = ++g_meshStep;
    const int32_t rows = st->last - st->first + 1;
    // With rows 0 to 3 and a random 6, 6 % 4 = 2 picks row 2. A type with a single row draws no
    // random number, which leaves the sequence untouched for other users.
    const ScarTexture* tex = &scar_State.textures[st->first + (rows > 1 ? int32_t(scar_Random() % uint32_t(rows)) : 0)];
    if (!charge(o, mine, (mine.list.empty() ? kHeadBytes : 0) + kRecordBytes)) {
        freeObject(o);
        return 0;
    }
    // Inserted before the Builder takes its address, since the insertion may move every record in
    // the list.
    mine.list.insert(mine.list.begin(), MeshScar{});
    MeshScar& scar = mine.list.front();
    scar.texture = tex;
    scar.position[0] = x, scar.position[1] = y, scar.position[2] = z;
    scar.size = st->size;
    scar.levelCount = std::min<int32_t>(model->renderModelCount, MODEL_MAX_LEVELS);
    scar.bytes = kRecordBytes;

    const Placement pl = placementOf(o);
    Builder b{o, &mine, &scar, model->vertices, model->vertexCount, {}, {}, float(st->size) / 65536.0f, 0.5f};
    // The subtraction is done in double because the difference of two 32-bit positions could
    // overflow an integer.
    const double d[3] = {double(x) - o->pos[0], double(y) - o->pos[1], double(z) - o->pos[2]};
    const double dUnits[3] = {d[0] / 65536.0, d[1] / 65536.0, d[2] / 65536.0};
    toModel(pl, dUnits, pl.scale, b.hit);
    const double n[3] = {hit->normal[0] / 65536.0, hit->normal[1] / 65536.0, hit->normal[2] / 65536.0};
    // Scale 1.0 here: a direction must keep its unit length, or the facing limit in triangle()
    // would shift with the object's scale.
    toModel(pl, n, 1.0, b.hitNormal);
    if (listSize) b.listHalf = b.size;
    // Each level gets its own complete copy of the mark, built from that level's triangles. A
    // skipped level stays empty and draws nothing.
    for (int32_t level = 0; level < scar.levelCount && !b.failed; ++level) {
        const RenderModel* rm = model->renderModels[level];
        if (!rm || (rm->layoutFlags & 1)) continue;
        b.startLevel();
        ScarLevel& work = scratch().level;
        work.vertices.clear(), work.triangles.clear();
        for (int32_t s = 0; s < rm->segmentCount && !b.failed; ++s) {
            const ModelSegment& seg = rm->segments[s];
            if (seg.groupCount < 1 || !seg.groups) continue;
            const BatchGroup& g = seg.groups[0];
            for (int32_t k = 0; k < g.count[0] && !b.failed; ++k) b.batch(work, g.list[0][k]);
        }
        // Copied out of the scratch level rather than moved, so the scratch keeps its grown
        // capacity for the next scar.
        scar.levels[level].vertices.assign(work.vertices.begin(), work.vertices.end());
        scar.levels[level].triangles.assign(work.triangles.begin(), work.triangles.end());
    }
    if (b.failed) {
        // Frees the older scars of the object too, along with all it was charged. `mine`, `scar`
        // and the Builder's pointers are dead after this, so nothing may touch them before the
        // return.
        freeObject(o);
        return 0;
    }
    return 1;
}

int32_t scar_MeshScarCount(const DCB* o) {
    auto it = g_objects.find(o);
    return it == g_objects.end() ? 0 : int32_t(it->second.list.size());
}

int32_t scar_MeshScarTriangles(const DCB* o, int32_t index, int32_t level) {
    auto it = g_objects.find(o);
    if (it == g_objects.end() || index < 0 || index >= int32_t(it->second.list.size()) || level < 0 ||
        level >= MODEL_MAX_LEVELS)
        return 0;
    return int32_t(it->second.list[size_t(index)].levels[level].triangles.size() / 3);
}

int64_t scar_MeshHeapUsed() { return g_used; }
// Clamped to the megabyte, so asking for 2,000,000 gives 1,048,576. Lowering it frees nothing at
// once; the next charge does the evicting. Creating or destroying the storage leaves the limit as
// it is.
void scar_SetMeshHeapLimit(int64_t bytes) { g_limit = bytes > 0 ? std::min(bytes, kHeapBytes) : kHeapBytes; }

void scar_FreeMeshScars(DCB* o) { freeObject(o); }

void scar_CreateMeshHeap() {
    g_objects.clear();
    g_used = 0, g_meshStep = 0;
    g_heap = true;
}
void scar_DestroyMeshHeap() {
    g_objects.clear();
    g_used = 0;
    g_heap = false;
}

// Copies the triangles of one record's level into the locked buffers from triangle `next` on,
// each vertex once per fill; stops before a triangle that might not fit. The triangles copied.
struct MeshFill {
    ScarVertex* vertices;
    uint16_t* indices;
    int32_t vertexRoom, indexRoom;
    int32_t vertexCount = 0, indexCount = 0;
    std::vector<int32_t>& slot = scratch().drawSlot;

    int32_t copy(const ScarLevel& l, int32_t next) {
        // The slots are per record, because each record's indices count into its own vertices.
        // Vertices are thus shared inside one copy but not between records.
        slot.assign(l.vertices.size(), -1);
        const int32_t total = int32_t(l.triangles.size() / 3);
        int32_t t = next;
        for (; t < total; ++t) {
            // Asks for room for three new vertices even if the triangle would share them all. With
            // room 1000 and 998 used, it stops, and the caller carries on from here in a fresh
            // fill.
            if (vertexCount + 3 > vertexRoom || indexCount + 3 > indexRoom) break;
            for (int k = 0; k < 3; ++k) {
                const uint16_t v = l.triangles[size_t(t) * 3 + size_t(k)];
                int32_t& at = slot[v];
                if (at < 0) {
                    at = vertexCount++;
                    vertices[at] = l.vertices[v];
                }
                indices[indexCount++] = uint16_t(at);
            }
        }
        return t - next;
    }
};

void scar_DrawObject(DCB* o, int32_t level) {
    if (!o) return;
    // A destroyed object, or one showing its dead state, gives up its scars for good, not just for
    // this frame.
    if ((o->flags & DCB_DESTROYED) || (o->flags & DCB_SHOW_DEAD)) {
        freeObject(o);
        return;
    }
    auto it = g_objects.find(o);
    GfxDevice* dev = ghw_DeviceExists() ? ghw_GetDevice() : nullptr;
    GDynamicVB& vb = scar_MeshVB();
    GDynamicIB& ib = scar_MeshIB();
    if (it == g_objects.end() || !dev || level < 0 || level >= MODEL_MAX_LEVELS || !vb.buffer || !ib.buffer) return;
    // The object's world matrix in render axes (row vectors), from its placement and scale.
    const Placement pl = placementOf(o);
    GfxMatrix world = {};
    const double basis[3][3] = {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}};  // render x, y, z in game axes
    for (int r = 0; r < 3; ++r) {
        double w[3];
        for (int i = 0; i < 3; ++i)
            w[i] = (pl.m.m[i][0] * basis[r][0] + pl.m.m[i][1] * basis[r][1] + pl.m.m[i][2] * basis[r][2]) /
                   double(1 << 22) * pl.scale;
        world.m[r][0] = float(-w[1]), world.m[r][1] = float(w[2]), world.m[r][2] = float(w[0]);
    }
    // Row-vector matrices carry the translation in the last row; it uses the same axis change as
    // toModel(): minus y, z, x.
    world.m[3][0] = float(-o->pos[1] / 65536.0), world.m[3][1] = float(o->pos[2] / 65536.0);
    world.m[3][2] = float(o->pos[0] / 65536.0), world.m[3][3] = 1.0f;
    render_SetOutdoorLight();
    ghw_SetFogMode(0);
    dev->SetTransform(GFXTS_WORLD, world);
    // Per record: the triangles of level L drawn so far (all of them: drawn).
    std::vector<MeshScar>& list = it->second.list;
    std::vector<int32_t>& done = scratch().drawDone;
    done.assign(list.size(), 0);
    // A record with no triangles at this level counts as finished from the start, so it never
    // opens a fill.
    auto finished = [&](size_t i) { return done[i] >= int32_t(list[i].levels[level].triangles.size() / 3); };
    MeshFill fill{};
    // Each pass opens a fill for the first unfinished record and adds later records of the same
    // material. Records of one material are therefore drawn together, even if others lie between
    // them in the list.
    for (;;) {
        size_t first = 0;
        while (first < list.size() && finished(first)) ++first;
        if (first == list.size()) break;
        ScarFill locked;
        if (!scar_LockFill(vb, ib, &locked)) break;
        fill.vertices = static_cast<ScarVertex*>(locked.vertices),
        fill.indices = static_cast<uint16_t*>(locked.indices);
        fill.vertexRoom = locked.vertexRoom, fill.indexRoom = locked.indexRoom;
        fill.vertexCount = fill.indexCount = 0;
        const ScarTexture* row = list[first].texture;
        for (size_t i = first; i < list.size(); ++i) {
            if (finished(i) || scar_MaterialOf(list[i].texture) != scar_MaterialOf(row)) continue;
            const int32_t copied = fill.copy(list[i].levels[level], done[i]);
            done[i] += copied;
            if (!finished(i)) break;  // the rest of this record goes into the next fill
        }
        // Called even when nothing was copied, because this is also what unlocks the two buffers.
        scar_DrawFill(vb, ib, locked, fill.vertexCount, fill.indexCount, row, 0x100000u, SCAR_MESH_FVF,
                      sizeof(ScarVertex));
        // No triangle fitted, so no count in `done` moved; without this exit the loop would repeat
        // the same pass for ever.
        if (!fill.indexCount) break;
    }
}
