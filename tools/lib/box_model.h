// A collision model for the movement, falling and scan tests and benches, built in memory: one part
// of axis-aligned box volumes of any kind (lo..hi, part space), optional collision polygons on the
// first box's top face (normal +z) and -x face (normal -x), and the part posed at the object's
// position, turned by an optional pitch.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/math.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "platform/bytes.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/volume.h"

namespace fixtures {

struct BoxVolume {
    int32_t kind;
    int32_t lo[3], hi[3];
};

// Fills a box volume: its raw record (kind, flags, part-space box) and its six axis planes (unit
// normal, distance), in buffers from alloc(bytes).
template <typename Alloc>
void writeBoxVolume(CollisionVolume& v, Alloc&& alloc, int32_t kind, uint32_t flags, const int32_t lo[3],
                    const int32_t hi[3]) {
    v.raw = alloc(96);
    put_i32le(v.raw, kind);
    put_u32le(v.raw + 4, flags);
    for (int a = 0; a < 3; ++a) {
        put_i32le(v.raw + 48 + 8 * a, lo[a]);
        put_i32le(v.raw + 52 + 8 * a, hi[a]);
    }
    v.planes = alloc(6 * 16);
    v.planeCount = 6;
    for (int a = 0; a < 3; ++a) {
        uint8_t* out = v.planes + 32 * a;
        put_i32le(out + 4 * a, 65536);
        put_i32le(out + 12, -hi[a]);
        put_i32le(out + 16 + 4 * a, -65536);
        put_i32le(out + 28, lo[a]);
    }
}

struct BoxModel {
    std::vector<std::vector<uint8_t>> buffers;
    CollisionModel cm;
    ModelNode node{};
    // The pitch every box model's part is posed with (tests that tilt a volume set it and put it
    // back to 0).
    static inline uint32_t partPitch = 0;

    // faces: 1 top face polygons, 2 -x face polygons (order: the top face first when both). The
    // part's box reaches 120 units each way.
    BoxModel(const std::vector<BoxVolume>& boxes, int faces = 0) {
        cm.partStore.resize(1);
        cm.volumeStore.resize(boxes.size());
        CollisionPart& part = cm.partStore[0];
        part.raw = buffer(128);
        for (int a = 0; a < 3; ++a) {
            put_i32le(part.raw + 64 + 8 * a, -120 * 65536);
            put_i32le(part.raw + 68 + 8 * a, 120 * 65536);
        }
        for (size_t i = 0; i < boxes.size(); ++i)
            writeBoxVolume(
                cm.volumeStore[i], [this](size_t n) { return buffer(n); }, boxes[i].kind, 0, boxes[i].lo, boxes[i].hi);
        part.volumes = cm.volumeStore.data();
        part.volumeCount = static_cast<int32_t>(boxes.size());
        if (faces && !boxes.empty()) addFaces(boxes[0], faces);
        cm.parts = cm.partStore.data();
        cm.partCount = 1;
        cm.volumes = cm.volumeStore.data();
        cm.volumeCount = static_cast<int32_t>(boxes.size());
        cm.planeCount = 6 * cm.volumeCount;
        node.collision = &cm;
        model_SetMatricesFn(&node, matrices);
        // The model's radius (header word 96): the farthest box corner from the part's origin.
        double sq = 0;
        for (int a = 0; a < 3; ++a) {
            double reach = 0;
            for (const BoxVolume& b : boxes)
                reach = std::max({reach, std::fabs(double(b.lo[a])), std::fabs(double(b.hi[a]))});
            sq += reach * reach;
        }
        put_i32le(node.header.bytes + 96, static_cast<int32_t>(std::sqrt(sq)));
    }
    uint8_t* buffer(size_t n) {
        buffers.emplace_back(n, 0);
        return buffers.back().data();
    }
    void addFaces(const BoxVolume& b, int faces) {
        CollisionPart& part = cm.partStore[0];
        const auto c = [](int32_t v) { return static_cast<int16_t>(v >> 8); };
        const int16_t x0 = c(b.lo[0]), x1 = c(b.hi[0]), y0 = c(b.lo[1]), y1 = c(b.hi[1]), z0 = c(b.lo[2]),
                      z1 = c(b.hi[2]);
        const int16_t pts[8][3] = {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1},   // top
                                   {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}};  // -x face
        part.points = buffer(8 * 8);
        part.pointCount = 8;
        for (int i = 0; i < 8; ++i)
            for (int k = 0; k < 3; ++k) put_u16le(part.points + 8 * i + 2 * k, static_cast<uint16_t>(pts[i][k]));
        part.normals = buffer(16);
        part.normalCount = 2;
        put_u16le(part.normals + 4, 16384);  // +z, x-y projection
        put_u16le(part.normals + 6, 1);
        put_u16le(part.normals + 8, static_cast<uint16_t>(-16384));  // -x, y-z projection
        put_u16le(part.normals + 14, 4);
        std::vector<std::array<int16_t, 4>> tris;  // three corners and the normal
        if (faces & 1) tris.insert(tris.end(), {{0, 1, 2, 0}, {0, 2, 3, 0}});
        if (faces & 2) tris.insert(tris.end(), {{4, 5, 6, 1}, {4, 6, 7, 1}});
        part.polygons = buffer(44 * tris.size());
        part.polygonCount = static_cast<int32_t>(tris.size());
        for (size_t t = 0; t < tris.size(); ++t) {
            uint8_t* p = part.polygons + 44 * t;
            for (int k = 0; k < 3; ++k) put_u16le(p + 2 * k, static_cast<uint16_t>(tris[t][k]));
            put_u16le(p + 6, static_cast<uint16_t>(tris[t][3]));
            const bool top = tris[t][3] == 0;
            put_i32le(p + 8, top ? -b.hi[2] : b.lo[0]);
            const int32_t box[6] = {b.lo[0], top ? b.hi[0] : b.lo[0], b.lo[1],
                                    b.hi[1], top ? b.hi[2] : b.lo[2], b.hi[2]};
            for (int k = 0; k < 6; ++k) put_i32le(p + 12 + 4 * k, box[k]);
        }
    }
    static FixMatrix* matrices(void*, DCB* object, int32_t) {
        static FixMatrix m;
        PosRecord pose{object->pos[0], object->pos[1], object->pos[2], 0, static_cast<int32_t>(partPitch), 0};
        m = FixMatrix{};
        math_MatrixFromPosition(&m, &pose);
        m.m[3][0] = 0;
        return &m;
    }
};

// Places an object of the definition with the model at (x, y, z).
inline DCB* placeObject(DCB* o, int32_t defIndex, BoxModel* model, int32_t x, int32_t y, int32_t z, int32_t radius) {
    o->def_index = defIndex;
    o->def = itemdef_Get(defIndex);
    o->radius = radius;
    o->pos[0] = x;
    o->pos[1] = y;
    o->pos[2] = z;
    o->model = model ? &model->node : nullptr;
    return o;
}

}  // namespace fixtures
