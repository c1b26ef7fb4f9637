// Object drawing through the visual classes: 1,000 "gnrc" objects of the sample box drawn by
// objdraw_GenericDraw on the null device, against model_Draw of the same model with the same
// matrices called directly; the headless GL frame time of the class draws beside it.
#include <benchmark/benchmark.h>

#include <vector>

#include "gfx/ghw.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "model_writer.h"
#include "paired.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/objdraw.h"

namespace {

constexpr int kObjects = 1000;

const std::vector<uint8_t>& boxBytes() {
    static const std::vector<uint8_t> b = fixtures::mdl_Write(fixtures::mdl_SampleBox(1.0f, "SAMPLEBOX.TGA"));
    return b;
}
int32_t readBox(ModelNode* node, const char*) { return model_ReadMemory(node, boxBytes().data(), boxBytes().size()); }

// The sample box on a device of `backend` before a camera that sees every object; the objects
// in a grid, each with the matrix its class draws it with.
struct ObjectScene {
    PlatWindow* window = nullptr;
    RenderModel* rm = nullptr;
    std::vector<DCB> objects;
    std::vector<MatrixF> matrices;
    bool ok = false;

    explicit ObjectScene(GfxBackend backend) {
        gfx_SetDefaultBackend(backend);
        if (!plat_VideoStart()) return;
        window = plat_WindowCreate("bench", 0, 0, 256, 256, PLAT_WINDOW_HIDDEN);
        if (!window || ghw_Init() != 0 || ghw_CreateDevice(nullptr, window, 0, 256, 256, 1, 1, 3, 0) != 0) return;
        model_SetReader(readBox);
        r3d_MissionInit(100.0f);
        model_InitSystem(R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS);
        ModelNode* node = model_Load("samplebox", nullptr);
        if (!node) return;
        model_CreateBuffers();
        model_BuildMaterials();
        rm = node->renderModels[0];
        MatrixF view{};
        for (int i = 0; i < 4; ++i) view.m[i][i] = 1;
        view.m[3][2] = 60;
        r3d_SetViewport(0, 0, 256, 256);
        r3d_SetCamera(&view, 60.0f);
        SceneLightSetup lights{};
        for (int i = 0; i < 3; ++i) lights.sky[i] = lights.ground[i] = 1.0f;
        r3d_SetSceneLights(lights);
        r3d_SetFog(500.0f, 1000.0f, 0);
        math_InitSinTable();
        objects.assign(kObjects, DCB{});
        matrices.assign(kObjects, MatrixF{});
        for (int k = 0; k < kObjects; ++k) {
            DCB& o = objects[size_t(k)];
            o.model = node;
            o.pos[1] = int32_t(float(k % 40 - 20) * -1.5f * 65536.0f);  // renderer x = -world y
            o.pos[2] = int32_t(float(k / 40 % 25 - 12) * 1.5f * 65536.0f);
            o.yaw = int32_t(uint32_t(k) * 0x1000000u);
            math_ObjectMatrixF(&matrices[size_t(k)], reinterpret_cast<const PosRecord*>(o.pos));
        }
        ok = rm && rm->segmentCount == 1;
    }
    ~ObjectScene() {
        model_FreeMaterials();
        model_ClearVBFlags();
        model_FreeAll();
        model_SetReader(nullptr);
        ghw_DestroyDevice();
        ghw_Shutdown();
        if (window) plat_WindowDestroy(window);
    }
    void ClassFrame() {
        ghw_BeginScene();
        for (DCB& o : objects) objdraw_GenericDraw(rm, nullptr, &o, 0);
        ghw_EndScene();
    }
    void DirectFrame() {
        ghw_BeginScene();
        for (const MatrixF& m : matrices) model_Draw(rm, &m);
        ghw_EndScene();
    }
};

void BM_ObjectDrawAgainstModelDrawNull(benchmark::State& state) {
    ObjectScene s(GFX_BACKEND_NULL);
    if (!s.ok) return state.SkipWithError("no null device or model");
    GfxDevice* d = ghw_GetDevice();
    bench::runPaired(
        state,
        [&] {
            s.ClassFrame();
            gfxnull_ClearCalls(d);
        },
        [&] {
            s.DirectFrame();
            gfxnull_ClearCalls(d);
        });
}
BENCHMARK(BM_ObjectDrawAgainstModelDrawNull)->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(3);

// A report only: the frame time of the class draws on the headless GL device, read back.
void BM_ObjectDrawGl(benchmark::State& state) {
    ObjectScene s(GFX_BACKEND_GL);
    if (!s.ok) return state.SkipWithError("no GL device or model");
    std::vector<uint32_t> px(256 * 256);
    auto frame = [&] {
        s.ClassFrame();
        ghw_GetSnapshot(nullptr, px.data(), int32_t(px.size()), 1);
    };
    frame();
    for (auto _ : state) frame();
}
BENCHMARK(BM_ObjectDrawGl)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
