// The first-person weapon: player_RenderViewWeapon (matrix from the eye, near plane, the person's
// lighting, viewport, camera with the weapon's field of view, pose, flash registers, draw) on the
// null device (our CPU cost), against two references of the same model at the same matrix:
// model_Draw alone, and the person's lighting as the world pass sets it up for a person
// (render_DrawAttachedObject) followed by model_Draw. The headless GL frame time of the weapon is
// reported beside them.
#include <benchmark/benchmark.h>

#include <vector>

#include "character/local_player.h"
#include "eye_shot.h"
#include "gfx/ghw.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "paired.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"
#include "render/world_pass.h"
#include "weapons/weapondef.h"
#include "weapons/wpnplayer.h"
#include "world/local_person.h"

namespace {

constexpr int kDraws = 1000;

// A local player holding the tools' box weapon, on a device of `backend`.
struct WeaponScene {
    PlatWindow* window = nullptr;
    fixtures::EyeWeapon* eye = nullptr;
    const RenderModel* rm = nullptr;
    bool ok = false;

    explicit WeaponScene(GfxBackend backend) {
        gfx_SetDefaultBackend(backend);
        if (!plat_VideoStart()) return;
        window = plat_WindowCreate("bench", 0, 0, 256, 256, PLAT_WINDOW_HIDDEN);
        if (!window || ghw_Init() != 0 || ghw_CreateDevice(nullptr, window, 0, 256, 256, 1, 1, 3, 0) != 0) return;
        r3d_MissionInit(100.0f);
        model_InitSystem(R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS);
        eye = new fixtures::EyeWeapon(0.0f);
        if (!eye->ok()) return;
        model_CreateBuffers();
        model_BuildMaterials();
        rm = eye->model();
        MatrixF view{};
        for (int i = 0; i < 4; ++i) view.m[i][i] = 1;
        r3d_SetViewport(0, 0, 256, 256);
        r3d_SetCamera(&view, 60.0f);
        eye->weapon().sightCount = 0;
        eye->Hold();
        ok = rm != nullptr;
    }
    ~WeaponScene() {
        delete eye;
        model_FreeMaterials();
        model_ClearVBFlags();
        model_FreeAll();
        ghw_DestroyDevice();
        ghw_Shutdown();
        if (window) plat_WindowDestroy(window);
    }
};

// The weapon drawn kDraws times in one scene against `reference` drawn as often.
template <typename Reference>
void viewWeaponAgainst(benchmark::State& state, Reference reference) {
    WeaponScene s(GFX_BACKEND_NULL);
    if (!s.ok) return state.SkipWithError("no null device or model");
    GfxDevice* d = ghw_GetDevice();
    const MatrixF world = *player_ComputeViewWeaponMatrix();
    bench::runPaired(
        state,
        [&] {
            ghw_BeginScene();
            for (int k = 0; k < kDraws; ++k) player_RenderViewWeapon(1.0f);
            ghw_EndScene();
            gfxnull_ClearCalls(d);
        },
        [&] {
            ghw_BeginScene();
            for (int k = 0; k < kDraws; ++k) reference(s.rm, world);
            ghw_EndScene();
            gfxnull_ClearCalls(d);
        });
}

void BM_ViewWeaponAgainstModelDrawNull(benchmark::State& state) {
    viewWeaponAgainst(state, [](const RenderModel* rm, const MatrixF& world) { model_Draw(rm, &world); });
}
BENCHMARK(BM_ViewWeaponAgainstModelDrawNull)->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(3);

void BM_ViewWeaponAgainstPersonLightingAndModelDrawNull(benchmark::State& state) {
    viewWeaponAgainst(state, [](const RenderModel* rm, const MatrixF& world) {
        render_DrawAttachedObject(localperson_State.object);
        model_Draw(rm, &world);
    });
}
BENCHMARK(BM_ViewWeaponAgainstPersonLightingAndModelDrawNull)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->Repetitions(3);

// A report only: the frame time of the weapon drawn 1,000 times on headless GL (a software
// rasteriser), read back so the drawing is finished.
void BM_ViewWeaponGl(benchmark::State& state) {
    WeaponScene s(GFX_BACKEND_GL);
    if (!s.ok) return state.SkipWithError("no GL device or model");
    std::vector<uint32_t> px(256 * 256);
    auto frame = [&] {
        ghw_BeginScene();
        for (int k = 0; k < kDraws; ++k) player_RenderViewWeapon(1.0f);
        ghw_EndScene();
        ghw_GetSnapshot(nullptr, px.data(), int32_t(px.size()), 1);
    };
    frame();
    for (auto _ : state) frame();
}
BENCHMARK(BM_ViewWeaponGl)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

}  // namespace
