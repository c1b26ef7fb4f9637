// Bone computation of a 64-bone skeleton with channels, and the translucent queue's draw order
// for a full queue of 4,096 entries.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/bytes.h"
#include "gfx/model_draw.h"
#include "gfx/translucent.h"

namespace {

struct Skeleton {
    Skeleton() : segRaw(64 * RMODEL_SEGMENT_SIZE), bones(64 * RMODEL_BONE_SIZE), segs(64), pose(64) {
        for (int i = 0; i < 64; ++i) {
            segs[size_t(i)].raw = segRaw.data() + i * RMODEL_SEGMENT_SIZE;
            put_f32le(segs[size_t(i)].raw + 28, float(i) * 0.1f);
            uint8_t* b = bones.data() + i * RMODEL_BONE_SIZE;
            put_u32le(b, 0x1 | 0x4 | 0x10);  // uniform scale and channel rotations
            b[4] = uint8_t(i ? i - 1 : 0);
            b[5] = uint8_t(i);
            for (int c : {12, 20, 28}) {
                b[c] = 24;                      // constant channels
                put_i16le(b + c + 4, int16_t(100 + i));
            }
            b[36] = 24;
            put_i16le(b + 40, 256);
            for (int k = 0; k < 4; ++k) pose[size_t(i)].m[k][k] = 1;
        }
        rm.segmentCount = 64;
        rm.segments = segs.data();
        rm.bones = bones.data();
    }
    std::vector<uint8_t> segRaw, bones;
    std::vector<ModelSegment> segs;
    std::vector<MatrixF> pose;
    RenderModel rm;
};

void BM_ComputeBones64(benchmark::State& state) {
    Skeleton s;
    MatrixF world{};
    for (int k = 0; k < 4; ++k) world.m[k][k] = 1;
    for (auto _ : state) benchmark::DoNotOptimize(model_ComputeBones(&s.rm, s.pose.data(), &world));
    state.counters["skeletons_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComputeBones64)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TranslucentOrder4096(benchmark::State& state) {
    std::vector<uint8_t> raw(RMODEL_MESH_SIZE);
    ModelMesh mesh{};
    mesh.raw = raw.data();
    IndexBatch batch{};
    batch.mesh = &mesh;
    VBBinding binding{};
    MatrixF world{};
    r3d_ClearTranslucent();
    uint32_t seed = 12345;
    for (int i = 0; i < TRANSLUCENT_MAX; ++i) {
        seed = seed * 1103515245u + 12345u;
        r3d_QueueTranslucent(nullptr, &world, &binding, &batch, float(seed >> 16 & 255));  // many equal keys
    }
    std::vector<int32_t> order(TRANSLUCENT_MAX);
    for (auto _ : state) {
        r3d_TranslucentOrder(order.data());
        benchmark::DoNotOptimize(order.data());
    }
    r3d_ClearTranslucent();
}
BENCHMARK(BM_TranslucentOrder4096)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
