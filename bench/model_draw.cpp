// Bone computation of a 64-bone skeleton with channels, the translucent queue's draw order for a
// full queue of 4,096 entries, and the submission of 1,000 instances of the sample box through
// model_Draw: on the null device against the very same device calls made directly (checked call
// for call against the null device's record), and on headless GL as a frame time beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "box_device.h"
#include "engine/bytes.h"
#include "gfx/ghw.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/model_pool.h"
#include "gfx/r3d.h"
#include "gfx/texture.h"
#include "gfx/translucent.h"
#include "model_writer.h"
#include "paired.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"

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
                b[c] = 24;  // constant channels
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

// ---- draw submission

constexpr int kInstances = 1000;

// The bench scene with one pose per instance, in a grid the camera sees whole.
struct BoxScene {
    bench::BoxDevice device;
    const RenderModel* rm = nullptr;
    std::vector<MatrixF> poses;  // one per instance
    bool ok = false;

    explicit BoxScene(GfxBackend backend) : device(backend), rm(device.rm) {
        poses.assign(kInstances, MatrixF{});
        for (int k = 0; k < kInstances; ++k) {
            MatrixF& m = poses[size_t(k)];
            for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
            m.m[3][0] = float(k % 40 - 20) * 1.5f;
            m.m[3][1] = float(k / 40 % 25 - 12) * 1.5f;
        }
        ok = rm && rm->segmentCount == 1 && rm->meshes[0].passSet[0];
    }
};

void ModelFrame(const BoxScene& s) {
    ghw_BeginScene();
    for (int k = 0; k < kInstances; ++k) model_Draw(s.rm, &s.poses[size_t(k)]);
    ghw_EndScene();
}

// The device calls of a model_Draw frame, with what the record leaves out taken from the scene:
// each instance's world matrix, the box's buffers, batch and texture, and the one material the
// mesh gives the device.
struct DirectCalls {
    std::vector<GfxCall> calls;
    GfxVertexBuffer* vb = nullptr;
    GfxIndexBuffer* ib = nullptr;
    GfxTexture* texture = nullptr;
    GfxMaterial material{};
    uint32_t minIndex = 0, vertices = 0, startIndex = 0;
    bool ok = false;

    DirectCalls(const BoxScene& s, const std::vector<GfxCall>& frame) : calls(frame) {
        const VBSlot& slot = s.rm->segments[0].binding->slot[0];
        const IndexBatch& batch = s.rm->segments[0].groups[0].list[0][0];
        vb = slot.vb;
        ib = slot.ib;
        texture = static_cast<GTexture*>(s.rm->meshes[0].sysTexture[0])->texture;
        vertices = uint32_t(get_i32le(batch.head + 20)) + 1;
        startIndex = uint32_t(slot.firstIndex + batch.firstIndex);
        ok = true;
        int draws = 0;
        for (const GfxCall& c : calls) {
            draws += c.op == GFXCALL_DRAW;
            ok &= c.op == GFXCALL_RENDERSTATE || c.op == GFXCALL_STAGESTATE || c.op == GFXCALL_TEXTURE ||
                  c.op == GFXCALL_TRANSFORM || c.op == GFXCALL_MATERIAL || c.op == GFXCALL_STREAMSOURCE ||
                  c.op == GFXCALL_INDICES || c.op == GFXCALL_VERTEXSHADER || c.op == GFXCALL_PIXELSHADER ||
                  c.op == GFXCALL_DRAW || c.op == GFXCALL_BEGINSCENE || c.op == GFXCALL_ENDSCENE;
        }
        ok &= draws == kInstances;
    }

    void Frame(const BoxScene& s) const {
        GfxDevice* d = ghw_GetDevice();
        int k = 0;
        GfxMatrix identity{};
        for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
        for (const GfxCall& c : calls) {
            switch (c.op) {
            case GFXCALL_RENDERSTATE: d->SetRenderState(c.a, c.b); break;
            case GFXCALL_STAGESTATE: d->SetTextureStageState(c.a, c.b, c.c); break;
            case GFXCALL_TEXTURE: d->SetTexture(c.a, c.b ? texture : nullptr); break;
            case GFXCALL_TRANSFORM: {
                if (c.a != GFXTS_WORLD) {
                    d->SetTransform(c.a, identity);
                    break;
                }
                GfxMatrix m;
                std::memcpy(&m, &s.poses[size_t(k < kInstances ? k : 0)], sizeof m);
                d->SetTransform(c.a, m);
                break;
            }
            case GFXCALL_MATERIAL: d->SetMaterial(material); break;
            case GFXCALL_STREAMSOURCE: d->SetStreamSource(c.a, vb, c.b); break;
            case GFXCALL_INDICES: d->SetIndices(ib, c.a); break;
            case GFXCALL_VERTEXSHADER: d->SetVertexShader(c.a); break;
            case GFXCALL_PIXELSHADER: d->SetPixelShader(c.a); break;
            case GFXCALL_DRAW:
                d->DrawIndexedPrimitive(c.a, minIndex, vertices, startIndex, c.b);
                ++k;
                break;
            case GFXCALL_BEGINSCENE: d->BeginScene(); break;
            case GFXCALL_ENDSCENE: d->EndScene(); break;
            default: break;
            }
        }
    }
};

bool SameCalls(const std::vector<GfxCall>& a, const std::vector<GfxCall>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(GfxCall)) == 0;
}

void BM_ModelDrawAgainstDirectNull(benchmark::State& state) {
    BoxScene s(GFX_BACKEND_NULL);
    if (!s.ok) return state.SkipWithError("no null device or model");
    GfxDevice* d = ghw_GetDevice();
    ModelFrame(s);  // caches warm
    gfxnull_ClearCalls(d);
    ModelFrame(s);
    const std::vector<GfxCall> frame = *gfxnull_Calls(d);
    DirectCalls direct(s, frame);
    gfxnull_ClearCalls(d);
    direct.Frame(s);
    const bool same = direct.ok && SameCalls(frame, *gfxnull_Calls(d));
    gfxnull_ClearCalls(d);
    if (!same) return state.SkipWithError("the direct frame does not make model_Draw's calls");
    // The null device records every call: each side's record is cleared after its frame.
    bench::runPaired(
        state,
        [&] {
            ModelFrame(s);
            gfxnull_ClearCalls(d);
        },
        [&] {
            direct.Frame(s);
            gfxnull_ClearCalls(d);
        });
    state.counters["calls_per_draw"] = double(frame.size()) / kInstances;
}
BENCHMARK(BM_ModelDrawAgainstDirectNull)->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(3);

// CPU time of one model_Draw on the null device.
void BM_ModelDrawNull(benchmark::State& state) {
    BoxScene s(GFX_BACKEND_NULL);
    if (!s.ok) return state.SkipWithError("no null device or model");
    GfxDevice* d = ghw_GetDevice();
    ModelFrame(s);
    for (auto _ : state) {
        ModelFrame(s);
        state.PauseTiming();
        gfxnull_ClearCalls(d);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_ModelDrawNull)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// A report only: the frame time of 1,000 instances on the headless GL device (a software
// rasteriser), read back so the drawing is finished.
void BM_ModelDrawGl(benchmark::State& state) {
    BoxScene s(GFX_BACKEND_GL);
    if (!s.ok) return state.SkipWithError("no GL device or model");
    std::vector<uint32_t> px(256 * 256);
    auto frame = [&] {
        ModelFrame(s);
        ghw_GetSnapshot(nullptr, px.data(), int32_t(px.size()), 1);
    };
    frame();
    for (auto _ : state) frame();
}
BENCHMARK(BM_ModelDrawGl)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
