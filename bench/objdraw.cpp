// Object drawing through the visual classes: 1,000 "gnrc" objects of the sample box drawn by
// objdraw_GenericDraw on the null device, against model_Draw of the same model with the same
// matrices called directly; the headless GL frame time of the class draws beside it.
#include <benchmark/benchmark.h>

#include <vector>

#include "box_device.h"
#include "gfx/ghw.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/objdraw.h"

namespace {

constexpr int kObjects = 1000;

// The bench scene with the objects in a grid, each with the matrix its class draws it with.
struct ObjectScene {
    bench::BoxDevice device;
    RenderModel* rm = nullptr;
    std::vector<DCB> objects;
    std::vector<MatrixF> matrices;
    bool ok = false;

    explicit ObjectScene(GfxBackend backend) : device(backend), rm(device.rm) {
        math_InitSinTable();
        objects.assign(kObjects, DCB{});
        matrices.assign(kObjects, MatrixF{});
        for (int k = 0; k < kObjects; ++k) {
            DCB& o = objects[size_t(k)];
            o.model = device.node;
            o.pos[1] = int32_t(float(k % 40 - 20) * -1.5f * 65536.0f);  // renderer x = -world y
            o.pos[2] = int32_t(float(k / 40 % 25 - 12) * 1.5f * 65536.0f);
            o.yaw = int32_t(uint32_t(k) * 0x1000000u);
            math_ObjectMatrixF(&matrices[size_t(k)], reinterpret_cast<const PosRecord*>(o.pos));
        }
        ok = rm && rm->segmentCount == 1;
    }
    void ClassFrame() {
        ghw_BeginScene();
        for (DCB& o : objects) objdraw_GenericDraw(rm, nullptr, &o, 0);
        ghw_EndScene();
    }
};

void BM_ObjectDrawAgainstModelDrawNull(benchmark::State& state) {
    ObjectScene s(GFX_BACKEND_NULL);
    if (!s.ok) return state.SkipWithError("no null device or model");
    bench::runClassAgainstModelDrawNull(state, s.rm, s.matrices, [&] { s.ClassFrame(); });
}
BENCHMARK(BM_ObjectDrawAgainstModelDrawNull)->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(3);

// A report only: the frame time of the class draws on the headless GL device, read back.
void BM_ObjectDrawGl(benchmark::State& state) {
    ObjectScene s(GFX_BACKEND_GL);
    if (!s.ok) return state.SkipWithError("no GL device or model");
    bench::runGlFrames(state, [&] { s.ClassFrame(); });
}
BENCHMARK(BM_ObjectDrawGl)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
