// The sample box loaded, packed and given its passes on a hidden 256 x 256 device of one
// backend, before a camera 60 units back that sees a grid of instances around the origin, lit
// from sky and ground, drawn through the fixed-function path: the scene of the draw benches.
#pragma once

#include <vector>

#include "gfx/ghw.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "model_writer.h"
#include "paired.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"

namespace bench {

inline const std::vector<uint8_t>& boxBytes() {
    static const std::vector<uint8_t> b = fixtures::mdl_Write(fixtures::mdl_SampleBox(1.0f, "SAMPLEBOX.TGA"));
    return b;
}
inline int32_t readBox(ModelNode* node, const char*) {
    return model_ReadMemory(node, boxBytes().data(), boxBytes().size());
}

struct BoxDevice {
    PlatWindow* window = nullptr;
    ModelNode* node = nullptr;
    RenderModel* rm = nullptr;

    explicit BoxDevice(GfxBackend backend) {
        gfx_SetDefaultBackend(backend);
        if (!plat_VideoStart()) return;
        window = plat_WindowCreate("bench", 0, 0, 256, 256, PLAT_WINDOW_HIDDEN);
        if (!window || ghw_Init() != 0 || ghw_CreateDevice(nullptr, window, 0, 256, 256, 1, 1, 3, 0) != 0) return;
        model_SetReader(readBox);
        r3d_MissionInit(100.0f);
        model_InitSystem(R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS);
        node = model_Load("samplebox", nullptr);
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
    }
    ~BoxDevice() {
        model_FreeMaterials();
        model_ClearVBFlags();
        model_FreeAll();
        model_SetReader(nullptr);
        ghw_DestroyDevice();
        ghw_Shutdown();
        if (window) plat_WindowDestroy(window);
    }
    BoxDevice(const BoxDevice&) = delete;
    BoxDevice& operator=(const BoxDevice&) = delete;
};

// One frame of model_Draw with each matrix a visual class draws with: the reference the class
// draw benches are timed against.
inline void drawDirectFrame(RenderModel* rm, const std::vector<MatrixF>& matrices) {
    ghw_BeginScene();
    for (const MatrixF& m : matrices) model_Draw(rm, &m);
    ghw_EndScene();
}

// Times classFrame() (one frame of class draws) against drawDirectFrame on the null device. The
// call counters show both sides make the same device calls, or the ratio would compare different
// work.
template <typename ClassFrame>
void runClassAgainstModelDrawNull(benchmark::State& state, RenderModel* rm, const std::vector<MatrixF>& matrices,
                                  ClassFrame classFrame) {
    GfxDevice* d = ghw_GetDevice();
    gfxnull_ClearCalls(d);
    classFrame();
    state.counters["class_calls"] = double(gfxnull_Calls(d)->size());
    gfxnull_ClearCalls(d);
    drawDirectFrame(rm, matrices);
    state.counters["direct_calls"] = double(gfxnull_Calls(d)->size());
    gfxnull_ClearCalls(d);
    runPaired(
        state,
        [&] {
            classFrame();
            gfxnull_ClearCalls(d);
        },
        [&] {
            drawDirectFrame(rm, matrices);
            gfxnull_ClearCalls(d);
        });
}

// A report only: the frame time of classFrame() on the headless GL device, read back.
template <typename ClassFrame>
void runGlFrames(benchmark::State& state, ClassFrame classFrame) {
    std::vector<uint32_t> px(256 * 256);
    auto frame = [&] {
        classFrame();
        ghw_GetSnapshot(nullptr, px.data(), int32_t(px.size()), 1);
    };
    frame();
    for (auto _ : state) frame();
}

}  // namespace bench
