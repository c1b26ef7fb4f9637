// Collision models and occluders of a ".3DI" file, and the volume an occluder hides.
//
// Collision model: a 136-byte head, then a data block of the head's size. Coordinates are i32
// 16.16. Head: 4 i32 data size; 8 slot data; 24 six i32 box (min x, max x, min y, max y, min z,
// max z); then (count, slot) pairs: 48 first-kind 8-byte records, 56 second-kind 8-byte records
// (normals), 64 44-byte polygons, 72 128-byte parts, 80 12-byte records, 88 16-byte planes,
// 96 96-byte volumes; 104..135 kept. The data block holds those arrays in that order.
//   part (128): (count, slot) runs at 4/8 first-kind records, 12/16 polygons, 20/24 normals,
//               28/32 volumes (each part's runs follow the previous part's), 52 pivot, 64 box
//   volume (96): 0 i32 type (4 ladder), 48 box, 72/76 (count, slot) run of planes
//
// Occluder block: occluder count x 60-byte records, then for each occluder its vertices (3 f32
// each), planes (4 f32 each) and faces (12 bytes each). Record: 0 kind, 1 cell A, 2 cell B;
// 4 centre (3 f32) and 16 radius, computed at load; 20 i32 vertex count, 24 slot; 28 i32 plane
// count, 32 slot; 36 i32 face count, 40 slot; 44 f32 flatness, computed at load; 48..59 kept.
// Face: 0 a vertex of the face, 3 its plane, 4/6/8 three u16 edges (low byte one end, bits 8..14
// the other end, bit 15 the edge's direction seen from this face).
#include <cmath>
#include <new>

#include "engine/bytes.h"
#include "gfx/model.h"
#include "gfx/model_local.h"

static_assert(sizeof(float) == 4, "occluder data is read in place as f32");

namespace {

// Grows a 16.16 box in place until it also encloses the other one; it never shrinks. Each axis
// holds its minimum and then its maximum, 4 bytes apart.
void widenBox(uint8_t* box, const uint8_t* other) {
    for (int axis = 0; axis < 3; ++axis) {
        uint8_t* lo = box + axis * 8;
        uint8_t* hi = lo + 4;
        const int32_t olo = get_i32le(other + axis * 8), ohi = get_i32le(other + axis * 8 + 4);
        if (olo < get_i32le(lo)) put_i32le(lo, olo);
        if (ohi > get_i32le(hi)) put_i32le(hi, ohi);
    }
}

// Cuts the data block into its arrays and hands each volume and part its own slice. Positions come
// from running totals of the counts, and the slot values in the file are not read. Any negative
// count, or one that runs past its array, returns false and leaves the model half filled, to be
// freed by the caller.
bool layOutCollision(CollisionModel* cm) {
    struct Array {
        int countAt;
        int32_t size;
        uint8_t** slot;
        int32_t* count;
    } arrays[] = {
        {48, COLL_REC8_SIZE, &cm->rec8a, &cm->rec8aCount},      {56, COLL_REC8_SIZE, &cm->rec8b, &cm->rec8bCount},
        {64, COLL_POLY_SIZE, &cm->polygons, &cm->polygonCount}, {72, COLL_PART_SIZE, nullptr, &cm->partCount},
        {80, COLL_REC12_SIZE, &cm->rec12, &cm->rec12Count},     {88, COLL_PLANE_SIZE, &cm->planes, &cm->planeCount},
        {96, COLL_VOLUME_SIZE, nullptr, &cm->volumeCount},
    };
    // 64-bit, so a huge count times a record size cannot wrap and slip past the bounds test.
    int64_t pos = 0;
    uint8_t* partBytes = nullptr;
    uint8_t* volumeBytes = nullptr;
    for (Array& a : arrays) {
        const int32_t n = get_i32le(cm->head + a.countAt);
        // Since each array is checked before pos moves, dataSize - pos never goes negative. With 2
        // first-kind and 3 second-kind records, the polygons start at byte 16 + 24 = 40.
        if (n < 0 || int64_t(n) * a.size > cm->dataSize - pos) return false;
        uint8_t* at = n ? cm->data + pos : nullptr;
        pos += int64_t(n) * a.size;
        *a.count = n;
        // Parts and volumes have no slot of their own: their raw bytes are kept aside and wrapped
        // in the structs built below.
        if (a.slot) *a.slot = at;
        if (a.countAt == 72) partBytes = at;
        if (a.countAt == 96) volumeBytes = at;
    }
    // The volumes are built before the parts because parts point into this array. It is sized once
    // and must not be resized later, or those pointers would dangle.
    cm->volumeStore.resize(size_t(cm->volumeCount));
    cm->volumes = cm->volumeCount ? cm->volumeStore.data() : nullptr;
    int64_t planeAt = 0;
    for (int32_t v = 0; v < cm->volumeCount; ++v) {
        CollisionVolume& vol = cm->volumes[v];
        vol.raw = volumeBytes + v * COLL_VOLUME_SIZE;
        vol.planeCount = get_i32le(vol.raw + 72);
        // Volumes take their planes one after another: with 6 and 4 planes, the first starts at
        // plane 0 and the second at plane 6.
        if (vol.planeCount < 0 || planeAt + vol.planeCount > cm->planeCount) return false;
        vol.planes = vol.planeCount ? cm->planes + planeAt * COLL_PLANE_SIZE : nullptr;
        planeAt += vol.planeCount;
    }
    cm->partStore.resize(size_t(cm->partCount));
    cm->parts = cm->partCount ? cm->partStore.data() : nullptr;
    int64_t runAt[4] = {};
    // Index order is points, polygons, normals, volumes, matching the counts at part bytes 4, 12,
    // 20 and 28. runAt and n use the same order.
    const int64_t runMax[4] = {cm->rec8aCount, cm->polygonCount, cm->rec8bCount, cm->volumeCount};
    for (int32_t p = 0; p < cm->partCount; ++p) {
        CollisionPart& part = cm->parts[p];
        part.raw = partBytes + p * COLL_PART_SIZE;
        int32_t n[4];
        for (int k = 0; k < 4; ++k) {
            n[k] = get_i32le(part.raw + 4 + 8 * k);
            // All four counts are checked before any pointer is formed from them.
            if (n[k] < 0 || runAt[k] + n[k] > runMax[k]) return false;
        }
        part.points = n[0] ? cm->rec8a + runAt[0] * COLL_REC8_SIZE : nullptr;
        part.pointCount = n[0];
        part.polygons = n[1] ? cm->polygons + runAt[1] * COLL_POLY_SIZE : nullptr;
        part.polygonCount = n[1];
        part.normals = n[2] ? cm->rec8b + runAt[2] * COLL_REC8_SIZE : nullptr;
        part.normalCount = n[2];
        part.volumes = n[3] ? cm->volumes + runAt[3] : nullptr;
        part.volumeCount = n[3];
        // The next part's runs begin where this one's end. After parts with 3 and 5 polygons, the
        // polygon run stands at 8.
        for (int k = 0; k < 4; ++k) runAt[k] += n[k];
        // The part's box is widened inside the data block itself, so those bytes can differ from
        // the file afterwards.
        for (int32_t v = 0; v < part.volumeCount; ++v) widenBox(part.raw + 64, part.volumes[v].raw + 48);
    }
    return true;
}

// Centre, radius and flatness of one occluder.
void measureOccluder(Occluder& o) {
    // The centre is the mean of the vertices, not the middle of their box, so crowded vertices
    // pull it towards them. The sums are kept in double to limit rounding.
    double c[3] = {0, 0, 0};
    for (int32_t i = 0; i < o.vertexCount; ++i)
        for (int k = 0; k < 3; ++k) c[k] += o.vertices[i * 3 + k];
    for (int k = 0; k < 3; ++k) o.centre[k] = o.vertexCount ? float(c[k] / o.vertexCount) : 0.0f;
    // Squared distances are compared and the roots taken once at the end: one for the full
    // distance and one for its projection on each coordinate plane.
    float r2 = 0, xy2 = 0, xz2 = 0, yz2 = 0;
    for (int32_t i = 0; i < o.vertexCount; ++i) {
        const float dx = o.vertices[i * 3] - o.centre[0], dy = o.vertices[i * 3 + 1] - o.centre[1],
                    dz = o.vertices[i * 3 + 2] - o.centre[2];
        r2 = std::fmax(r2, dx * dx + dy * dy + dz * dz);
        xy2 = std::fmax(xy2, dx * dx + dy * dy);
        xz2 = std::fmax(xz2, dx * dx + dz * dz);
        yz2 = std::fmax(yz2, dy * dy + dz * dz);
    }
    o.radius = std::sqrt(r2);
    o.flatness = model_OccluderFlatness(std::sqrt(xy2), std::sqrt(xz2), std::sqrt(yz2), o.radius);
    // The results also go into the raw record, so the block and the Occluder agree.
    for (int k = 0; k < 3; ++k) put_f32le(o.raw + 4 + 4 * k, o.centre[k]);
    put_f32le(o.raw + 16, o.radius);
    put_f32le(o.raw + 44, o.flatness);
}

// Points are row vectors: the axes lie in m[0..2], m[4..6] and m[8..10], and the translation in
// m[12..14].
inline void toWorld(const float m[16], const float* p, float out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = p[0] * m[k] + p[1] * m[4 + k] + p[2] * m[8 + k] + m[12 + k];
}
// Directions take no translation. The result is not renormalised, so it keeps its length only
// under a matrix without scale.
inline void rotate(const float m[16], const float* n, float out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = n[0] * m[k] + n[1] * m[4 + k] + n[2] * m[8 + k];
}

}  // namespace

float model_OccluderFlatness(float xy, float xz, float yz, float radius) {
    // For a thin rod along x with xy 5, xz 5, yz 1 and radius 5, yz is the smallest and the result
    // is 0.2. A radius of 0 gives 0 instead of a division by zero.
    const float planar = (yz < xz && yz < xy) ? yz : (xz < xy && xz < yz) ? xz : xy;
    return radius > 0 ? planar / radius : 0.0f;
}

// Returns a model that is released with model_FreeCollision, or null when memory, the head, the
// data or the layout fails.
CollisionModel* model_ReadCollision(ModelNode* node, ModelInput& in) {
    auto* cm = new (std::nothrow) CollisionModel{};
    if (!cm) return nullptr;
    // A head that cannot be read is folded into -1, so the size test below covers both cases.
    const int32_t size = in.read(cm->head, COLL_HEAD_SIZE) ? get_i32le(cm->head + 4) : -1;
    if (size < 0 || size > in.remaining()) {
        delete cm;
        return nullptr;
    }
    // A size of 0 is accepted without a data block, but then the layout passes only if every count
    // is 0 too.
    if (size) {
        cm->data = static_cast<uint8_t*>(model_HeapAlloc(size, "GPM CModel"));
        if (!cm->data || !in.read(cm->data, size)) {
            model_FreeCollision(cm);
            return nullptr;
        }
    }
    // layOutCollision measures its arrays against this size, so it has to be set first.
    cm->dataSize = size;
    // The sum is taken before the layout, which widens part boxes inside the data; taken later, it
    // would no longer describe the bytes of the file.
    node->checksumCollision = model_ByteSum(cm->data, size);
    if (!layOutCollision(cm)) {
        model_FreeCollision(cm);
        return nullptr;
    }
    return cm;
}

void model_FreeCollision(CollisionModel* cm) {
    if (!cm) return;
    model_HeapFree(cm->data);
    delete cm;
}

// Reads in two steps, because the size of the one final block is known only from the counts in the
// records: the records go to a temporary buffer, then records and arrays go into the block. Null
// means no occluders or a failure.
uint8_t* model_ReadOccluders(ModelNode* node, ModelInput& in) {
    const int32_t count = node->occluderCount;
    if (!in.fits(count, OCC_RECORD_SIZE) || count == 0) return nullptr;
    uint8_t* records = new (std::nothrow) uint8_t[size_t(count) * OCC_RECORD_SIZE];
    if (!records || !in.read(records, int64_t(count) * OCC_RECORD_SIZE)) {
        delete[] records;
        return nullptr;
    }
    int64_t rest = 0;
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i) {
        const uint8_t* r = records + i * OCC_RECORD_SIZE;
        const int32_t v = get_i32le(r + 20), p = get_i32le(r + 28), f = get_i32le(r + 36);
        ok = v >= 0 && p >= 0 && f >= 0;
        // With 8 vertices, 6 planes and 12 faces an occluder adds 96 + 96 + 144 = 336 bytes. The
        // running total is compared with the remaining input at each record, so the loop stops at
        // the first one that does not fit.
        rest += 12 * int64_t(v) + 16 * int64_t(p) + 12 * int64_t(f);
        ok = ok && rest <= in.remaining();
    }
    const int64_t head = int64_t(count) * OCC_RECORD_SIZE;
    uint8_t* block = ok ? static_cast<uint8_t*>(model_HeapAlloc(head + rest, "GPM OccData")) : nullptr;
    if (block) std::memcpy(block, records, size_t(head));
    delete[] records;
    if (!block) return nullptr;
    // The block and the list are hung on the node before the steps that can still fail, so a later
    // null return leaves them with the node.
    node->occluderData = block;
    node->occluders = new (std::nothrow) Occluder[size_t(count)]{};
    if (!node->occluders || !in.read(block + head, rest)) return nullptr;
    // Walks the arrays in file order. Every size added is a multiple of 4, as is the record area,
    // so the floats keep the block's 4-byte alignment.
    uint8_t* at = block + head;
    for (int32_t i = 0; i < count; ++i) {
        Occluder& o = node->occluders[i];
        o.raw = block + i * OCC_RECORD_SIZE;
        o.vertexCount = get_i32le(o.raw + 20);
        o.planeCount = get_i32le(o.raw + 28);
        o.faceCount = get_i32le(o.raw + 36);
        o.vertices = reinterpret_cast<const float*>(at);
        at += 12 * int64_t(o.vertexCount);
        o.planes = reinterpret_cast<const float*>(at);
        at += 16 * int64_t(o.planeCount);
        o.faces = at;
        at += 12 * int64_t(o.faceCount);
        for (int32_t f = 0; f < o.faceCount; ++f) {
            const uint8_t* face = o.faces + f * OCC_FACE_SIZE;
            // Checked once here because model_OccluderPlanes uses these bytes as indices without
            // testing them again.
            if (face[0] >= o.vertexCount || face[3] >= o.planeCount) return nullptr;
            for (int e = 0; e < 3; ++e) {
                const uint16_t edge = get_u16le(face + 4 + 2 * e);
                // The low byte can name vertices up to 255, the other end only up to 127, since
                // bit 15 is the direction.
                if ((edge & 0xFF) >= o.vertexCount || ((edge >> 8) & 0x7F) >= o.vertexCount) return nullptr;
            }
        }
        measureOccluder(o);
    }
    return block;
}

void model_OccluderPlanes(const Occluder* o, const float m[16], const float eye[3], float side[][4], int32_t* sideCount,
                          float cap[][4], int32_t* capCount) {
    // Faces and edges name vertices 0 to 255: those are moved to world space once.
    float world[256][3];
    // Indices are at most a byte wide, so vertices from 256 on cannot be named and need no
    // transform.
    const int32_t used = o->vertexCount < 256 ? o->vertexCount : 256;
    for (int32_t i = 0; i < used; ++i) toWorld(m, o->vertices + i * 3, world[i]);
    // Cap entries (face numbers) and silhouette edges, in fixed local lists.
    int32_t caps[OCC_MAX_CAPS];
    uint8_t capPlane[OCC_MAX_CAPS];
    uint16_t edges[OCC_MAX_EDGES];
    int32_t nc = 0, ne = 0;
    bool capFull = false, edgeFull = false;
    for (int32_t f = 0; f < o->faceCount; ++f) {
        const uint8_t* face = o->faces + f * OCC_FACE_SIZE;
        const float* w = world[face[0]];
        float n[3];
        rotate(m, o->planes + face[3] * 4, n);
        // Positive when the face's normal points away from the eye. Such a face supplies a cap
        // plane; the others, including those seen exactly edge-on (0), supply edges for the
        // silhouette.
        const float facing = n[0] * (w[0] - eye[0]) + n[1] * (w[1] - eye[1]) + n[2] * (w[2] - eye[2]);
        if (facing > 0) {
            bool seen = false;
            // Faces on the same plane, such as the two triangles of a quad, give one cap between
            // them.
            for (int32_t i = 0; i < nc && !seen; ++i) seen = capPlane[i] == face[3];
            if (seen) continue;
            if (nc == OCC_MAX_CAPS) {
                capFull = true;
                continue;
            }
            caps[nc] = f;
            capPlane[nc++] = face[3];
            continue;
        }
        for (int e = 0; e < 3; ++e) {
            const uint16_t edge = get_u16le(face + 4 + 2 * e);
            int32_t i = 0;
            while (i < ne && (edges[i] & 0x7FFF) != (edge & 0x7FFF)) ++i;
            // An edge met a second time lies between two faces on the eye's side, so it is inside
            // the outline and is removed; what remains is the silhouette. The direction bit is
            // ignored in the match: 0x0503 and 0x8503 are both the edge of vertices 3 and 5.
            if (i < ne) {
                // The last entry fills the gap, which is fine because the order of the edges
                // carries no meaning.
                edges[i] = edges[--ne];
            } else if (ne < OCC_MAX_EDGES) {
                edges[ne++] = edge;
            } else {
                edgeFull = true;
            }
        }
    }
    for (int32_t i = 0; i < ne; ++i) {
        const float* a = world[edges[i] & 0xFF];
        const float* b = world[(edges[i] >> 8) & 0x7F];
        float e[3], r[3], n[3];
        for (int k = 0; k < 3; ++k) {
            e[k] = b[k] - a[k];
            r[k] = eye[k] - a[k];
        }
        // Swapping the factors of the cross product flips the normal, so the direction bit decides
        // which side of the plane it points to.
        const float* u = (edges[i] & 0x8000) ? e : r;
        const float* v = (edges[i] & 0x8000) ? r : e;
        n[0] = u[1] * v[2] - u[2] * v[1];
        n[1] = u[2] * v[0] - u[0] * v[2];
        n[2] = u[0] * v[1] - u[1] * v[0];
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // The length is 0 when the eye lies on the edge's line. Skipping the division then avoids
        // NaN and leaves a plane of zeros.
        if (len > 0)
            for (float& c : n) c /= len;
        side[i][0] = n[0];
        side[i][1] = n[1];
        side[i][2] = n[2];
        // With this offset the plane passes through the vertex a, and so through the whole edge
        // and the eye.
        side[i][3] = -(n[0] * a[0] + n[1] * a[1] + n[2] * a[2]);
    }
    for (int32_t i = 0; i < nc; ++i) {
        const uint8_t* face = o->faces + caps[i] * OCC_FACE_SIZE;
        const float* w = world[face[0]];
        float n[3];
        rotate(m, o->planes + face[3] * 4, n);
        cap[i][0] = n[0];
        cap[i][1] = n[1];
        cap[i][2] = n[2];
        // The offset is computed from a vertex already in world space, not from the stored plane's
        // fourth value, which does not include the matrix's translation.
        cap[i][3] = -(n[0] * w[0] + n[1] * w[1] + n[2] * w[2]);
    }
    *sideCount = edgeFull ? OCC_MAX_EDGES : ne;
    *capCount = capFull ? OCC_MAX_CAPS : nc;
}
