// A menu's 3D picture (render_3di of the sample main-menu scene, 120 x 120) against the same model
// drawn at the same size with the same camera through the model layer directly; and a frame of the
// sample video options screen with every button's refresh callback against the same screen with
// the callbacks unbound. Both on the null device: what they time is our CPU cost.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/math.h"
#include "frontend/menu.h"
#include "frontend/menu3d.h"
#include "gfx/canvas.h"
#include "gfx/ctrlreg.h"
#include "gfx/draw2d.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "gfx/translucent.h"
#include "menu_screen.h"
#include "model_writer.h"
#include "paired.h"
#include "pfx_scene.h"
#include "sample_menus.h"
#include "scratch.h"

namespace {

std::vector<uint8_t> g_m3bModel;
int32_t m3bReadModel(ModelNode* node, const char*) {
    return model_ReadMemory(node, g_m3bModel.data(), g_m3bModel.size());
}

// The scene of the sample main menu's model picture.
std::vector<std::string> m3bScript() {
    return {"LIGHT=RED=255;GREEN=220;BLUE=180;X=-3;Y=2;Z=-4;ATTENUATION=16",
            "LIGHT=RED=80;GREEN=120;BLUE=255;X=3;Y=-1;Z=-3",
            "CTRLREG=SLOT=DOOR_00;TYPE=1;START=0;END=0.9;DELTA=0.05;INITIAL=0;RATE=33;LOOP=1",
            "CAMERA=X=0;Y=1;Z=-4;TX=0;TY=0;TZ=0;FOV=60"};
}

void BM_Menu3DSceneVsModelDraw(benchmark::State& state) {
    if (!fixtures::pfxScene_Open(GFX_BACKEND_NULL, 800, 600)) {
        state.SkipWithError("no null device");
        return;
    }
    g_m3bModel = fixtures::mdl_Write(fixtures::mdl_SampleHingedBox("SAMPLEBOX.TGA"));
    model_SetReader(m3bReadModel);
    model_CtrlRegReset();
    r3d_MissionInit(100.0f);
    model_InitSystem(0x6);
    menu3d_Reset();
    menu3d_State.draw = 1;
    MenuImage image{};
    std::snprintf(image.name, sizeof image.name, "%s", "imgMenuModel");
    std::vector<std::string> script = m3bScript();
    std::vector<char*> items;
    for (std::string& s : script) items.push_back(s.data());
    init_3di(&image, "menuhinge.3di", int32_t(items.size()), items.data());
    Menu3DScene* scene = menu3d_FindScene(image.name);
    const int32_t rect[4] = {560, 330, 680, 450};
    if (!scene) {
        state.SkipWithError("the scene does not load");
    } else {
        render_3di(0, 0, 0, &image, rect, 0);  // builds the renderer's buffers once, as the menu's first frame does
        RenderModel* rm = scene->model->renderModels[0];
        std::vector<MatrixF> pose(size_t(std::max(rm->segmentCount, 1)), r3d_IdentityF());
        const MatrixF camera = menu3d_State.last.camera;
        const float fov = menu3d_State.last.fov;
        bench::runPaired(
            state,
            [&] {
                for (int i = 0; i < 50; ++i) render_3di(0, 0, 0, &image, rect, 0);
            },
            [&] {
                for (int i = 0; i < 50; ++i) {
                    r3d_SetViewport(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
                    const MatrixF view = math_InvertF(&camera);
                    r3d_SetCamera(&view, fov);
                    model_Draw(rm, pose.data());
                    r3d_FlushTranslucent();
                    r3d_SetViewport(0, 0, 800, 600);
                }
            });
    }
    uninit_3di(&image);
    menu3d_Reset();
    model_SetReader(nullptr);
    model_CtrlRegReset();
    fixtures::pfxScene_Close();
}
BENCHMARK(BM_Menu3DSceneVsModelDraw)->Iterations(40);

void BM_VideoScreenWithVsWithoutRefresh(benchmark::State& state) {
    bench::MenuScreen screen("menus3d", "OptVideo");
    if (!screen.ok) {
        state.SkipWithError("the sample video screen does not load");
        return;
    }
    std::vector<MenuFn> bound(size_t(menu_State.button.count));
    for (int32_t i = 0; i < menu_State.button.count; ++i)
        bound[size_t(i)] = static_cast<MenuButton*>(menu_State.button.entries[i].record)->activate;
    auto setCallbacks = [&](bool on) {
        for (int32_t i = 0; i < menu_State.button.count; ++i)
            static_cast<MenuButton*>(menu_State.button.entries[i].record)->activate = on ? bound[size_t(i)] : nullptr;
    };
    auto frames = [] {
        for (int i = 0; i < 20; ++i) {
            menu_Update();
            menu_Render();
        }
    };
    bench::runPairedTimes(
        state,
        [&] {
            setCallbacks(true);
            return bench::timeMs(frames);
        },
        [&] {
            setCallbacks(false);
            return bench::timeMs(frames);
        });
    setCallbacks(true);
}
BENCHMARK(BM_VideoScreenWithVsWithoutRefresh)->Iterations(60);

}  // namespace
