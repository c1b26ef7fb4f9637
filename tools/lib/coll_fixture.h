// A collision model built in memory for the tests and benchmarks of the volume probes: parts of axis-aligned box
// volumes (six planes each), every part posed at the object's position, part 3 hidden.
#pragma once

#include <cstdint>
#include <vector>

#include "box_model.h"
#include "engine/math.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "platform/bytes.h"
#include "world/dcb.h"

namespace testcoll {

// A one-object collision model: parts of axis-aligned box volumes, posed at the object position.
struct TestModel {
    static constexpr int32_t U = 0x10000;
    struct Vol {
        int32_t kind;
        uint32_t flags;
        int32_t lo[3], hi[3];
    };
    std::vector<std::vector<uint8_t>> buffers;
    CollisionModel cm;
    ModelNode node{};

    void build(const std::vector<std::vector<Vol>>& parts) {
        cm.partStore.resize(parts.size());
        size_t volumes = 0;
        for (const auto& p : parts) volumes += p.size();
        cm.volumeStore.resize(volumes);
        size_t v = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            CollisionPart& part = cm.partStore[i];
            part.raw = buffer(128);
            for (int a = 0; a < 3; ++a) {
                put_i32le(part.raw + 64 + 8 * a, -64 * U);
                put_i32le(part.raw + 68 + 8 * a, 64 * U);
            }
            part.volumes = &cm.volumeStore[v];
            part.volumeCount = static_cast<int32_t>(parts[i].size());
            for (const Vol& d : parts[i])
                fixtures::writeBoxVolume(
                    cm.volumeStore[v++], [this](size_t n) { return buffer(n); }, d.kind, d.flags, d.lo, d.hi);
        }
        cm.parts = cm.partStore.data();
        cm.partCount = static_cast<int32_t>(parts.size());
        cm.volumes = cm.volumeStore.data();
        cm.volumeCount = static_cast<int32_t>(volumes);
        node.collision = &cm;
        model_SetMatricesFn(&node, matrices);
    }
    uint8_t* buffer(size_t n) {
        buffers.emplace_back(n, 0);
        return buffers.back().data();
    }
    static FixMatrix* matrices(void*, DCB* object, int32_t) {
        static FixMatrix m[4];
        for (FixMatrix& p : m) {
            p = FixMatrix{};
            for (int i = 0; i < 3; ++i) {
                p.m[i][i] = 1 << 22;
                p.m[i][3] = object->pos[i];
            }
        }
        m[3].m[3][0] = 1;  // part 3 is hidden
        return m;
    }
};

}  // namespace testcoll
