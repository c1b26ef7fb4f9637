// The whole mission frame over the sample map on the null device: mission_RenderFrame from a local
// player's own view (pre-pass, frustum, cull, sky view, terrain, world pass, 2D layers, border,
// present), against the same passes called straight in the same order without the frame's choices
// and latches. A second benchmark times the frame on the headless GL device, for the record.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "character/player.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/face.h"
#include "gfx/light.h"
#include "gfx/material.h"
#include "paired.h"
#include "particles/pfx.h"
#include "platform/gfxdev_null.h"
#include "program/frame.h"
#include "render/optics.h"
#include "render/scar.h"
#include "render/sky.h"
#include "render/world_pass.h"
#include "sample_scene.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/local_person.h"

namespace {

using bench::H;
using bench::W;

// The sample scene with a local player standing where the scene's camera is.
struct FrameScene : bench::SampleScene {
    DCB player{};
    explicit FrameScene(GfxBackend backend) : SampleScene(backend) {
        if (!ok) return;
        ok = dcb_AllocArrays() == 1;
        if (!ok) return;
        dcb_ClearAll();
        player.def_index = 1;
        player.pos[0] = 150 << 16, player.pos[1] = -250 << 16, player.pos[2] = 59 << 16;
        player.pitch = int32_t(-0.06 * 4294967296.0);
        localperson_State.object = &player;
        cam_Clear();
        cam_State.target = &player;
        draw2d_State.screen = Canvas2D{W, H, 0, 0, W - 1, H - 1};
        env_State.fov = 90 << 16;
        optics_MissionInit();
        optics_CreateShaders();
        optics_CreateTargets();
        for (int i = 0; i < 8; ++i) mission_RenderFrame();  // past the environment cube's first frames
    }
    ~FrameScene() {
        optics_ReleaseTargets();
        optics_ReleaseShaders();
        localperson_State.object = nullptr;
        dcb_FreeArrays();
    }
};

// The frame's passes in its order, without its decisions.
void directFrame() {
    ghw_CheckDevice();
    sky_ApplyEnvironment();
    cam_Update();
    ViewCamera c{};
    c.x = cam_State.position[0], c.y = cam_State.position[1], c.z = cam_State.position[2];
    c.yaw = uint32_t(cam_State.yaw), c.pitch = uint32_t(cam_State.pitch), c.roll = uint32_t(cam_State.roll);
    c.viewport_width = W, c.viewport_height = H, c.right = W - 1, c.bottom = H - 1;
    c.fov = env_State.fov;
    r3d_SetFarPlane(float((env_State.fogDistance >> 16) + 1));
    r3d_SetNearPlane(0.2f);
    trn_PrepareFrame();
    face_RenderAll();
    view_SetupFrustum(&view_State.current, &c);
    render_SetMainCamera(1.0f, 1.0f);
    trn_CullView(0);
    ghw_BeginScene();
    r3d_ResetFogMode();
    scar_ResetBuffers();
    draw2d_ResetClip(&draw2d_State.screen);
    light_FrameSwitches();
    light_ApplyAll();
    light_DisableAll();
    ghw_SetClearColor(env_State.skyFog.current);
    ghw_Clear(nullptr, 3);
    render_SetView();
    trn_DrawView(0);
    render_SetMainCamera(1.0f, 1.0f);
    pfx_SetLodScale(0.25f);
    render_World(&view_State.current);
    r3d_LightingOff();
    render_DrawWaypointLabels();
    sky_UpdateSunDazzle();
    if (GMaterial* flat = ghw_GetSysMaterial(1)) flat->Select(0x300000);
    ghw_MoveToXY(0, 0);
    ghw_LineToXY(W - 1, 0);
    ghw_LineToXY(W - 1, H - 1);
    ghw_LineToXY(0, H - 1);
    ghw_LineToXY(0, 0);
    r3d_ResetFrameStats();
    light_FrameModes();
    ghw_EndScene();
    ghw_Present();
}

void BM_MissionFrameAgainstDirectPasses(benchmark::State& state) {
    FrameScene s(GFX_BACKEND_NULL);
    if (!s.ok) {
        state.SkipWithError("no null device or sample map");
        return;
    }
    GfxDevice* dev = ghw_GetDevice();
    bench::runPaired(
        state,
        [&] {
            gfxnull_ClearCalls(dev);
            mission_RenderFrame();
        },
        [&] {
            gfxnull_ClearCalls(dev);
            directFrame();
        });
    state.counters["patches"] = trn_State.walk.visibleCount;
}
BENCHMARK(BM_MissionFrameAgainstDirectPasses)->Unit(benchmark::kMillisecond)->Iterations(60);

// The frame on the headless GL device (a software rasteriser here): reported, not compared.
void BM_MissionFrameGl(benchmark::State& state) {
    FrameScene s(GFX_BACKEND_GL);
    if (!s.ok) {
        state.SkipWithError("no GL device or sample map");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) times.push_back(bench::timeMs([] { mission_RenderFrame(); }));
    std::sort(times.begin(), times.end());
    state.counters["frame_min"] = times.front();
    state.counters["frame_med"] = times[times.size() / 2];
}
BENCHMARK(BM_MissionFrameGl)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
