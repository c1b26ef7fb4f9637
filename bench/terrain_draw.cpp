// Drawing the sample map's terrain view on the null device: trn_DrawView (viewport, camera, the
// visible patches with their tile textures and terrain colours) after one cull has filled the
// patch and tile caches. The reference makes the same device calls straight from the same patch
// buffers: viewport, view and projection once, then per patch the world transform, stream,
// indices, the four textures, the texture factor and the indexed draw. A second benchmark times
// the whole frame (pre-pass, sky view, cull, draw, present) on the headless GL device, for the
// record beside the ratio.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/math.h"
#include "engine/mem.h"
#include "gfx/ghw.h"
#include "gfx/ghw_objects.h"
#include "gfx/r3d.h"
#include "gfx/target.h"
#include "mission/mission_env.h"
#include "paired.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"
#include "render/trn_draw.h"
#include "render/trn_mission.h"
#include "render/trn_view.h"
#include "sample_scene.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "terrain/trn_lod.h"
#include "terrain/view.h"
#include "terrain_writer.h"

namespace {

using bench::H;
using bench::W;
using Scene = bench::SampleScene;

// What the reference draws for one visible patch.
struct DirectPatch {
    PatchDraw draw;
    GfxMatrix world;
    GfxTexture* tile;
    uint32_t factor;
};

void BM_TerrainViewAgainstDirectCalls(benchmark::State& state) {
    Scene s(GFX_BACKEND_NULL);
    if (!s.ok) {
        state.SkipWithError("no null device or sample map");
        return;
    }
    GfxDevice* dev = ghw_GetDevice();
    std::vector<DirectPatch> patches;
    for (int32_t i = 0; i < trn_State.walk.visibleCount; ++i) {
        const TerrainPatchEntry& p = trn_State.walk.visible[i];
        DirectPatch d{};
        if (trn_GetPatch(p.level, p.key, p.morph, &d.draw) != 0) continue;
        for (int k = 0; k < 4; ++k) d.world.m[k][k] = 1.0f;
        d.world.m[3][0] = float(p.rowBase);
        d.world.m[3][2] = float(p.colBase);
        const int32_t tile = trn_BindTileTexture(p.level, p.key, p.rowBase, p.colBase);
        d.tile = tile >= 0 && trndraw_State.tiles[tile].target ? trndraw_State.tiles[tile].target->m_pTex : nullptr;
        d.factor = 0xFF808080u;
        patches.push_back(d);
    }
    const GfxViewport viewport{0, 0, W, H, 0.0f, 1.0f};
    const MatrixF view = r3d_Camera().view, proj = r3d_Camera().proj;
    GfxMatrix v, pr;
    std::memcpy(v.m, view.m, sizeof v.m);
    std::memcpy(pr.m, proj.m, sizeof pr.m);
    bench::runPaired(
        state,
        [&] {
            gfxnull_ClearCalls(dev);
            trn_DrawView(0);
        },
        [&] {
            gfxnull_ClearCalls(dev);
            dev->SetViewport(viewport);
            dev->SetTransform(GFXTS_VIEW, v);
            dev->SetTransform(GFXTS_PROJECTION, pr);
            dev->SetVertexShader(0x242);
            GfxVertexBuffer* bound = nullptr;
            for (const DirectPatch& d : patches) {
                dev->SetTransform(GFXTS_WORLD, d.world);
                if (d.draw.vb != bound) dev->SetStreamSource(0, bound = d.draw.vb, 32);
                dev->SetIndices(d.draw.ib, uint32_t(d.draw.firstVertex));
                dev->SetTexture(0, d.tile);
                for (uint32_t t = 1; t < 4; ++t) dev->SetTexture(t, nullptr);
                dev->SetRenderState(GFXRS_TEXTUREFACTOR, d.factor);
                const uint32_t prims =
                    d.draw.kind == 1 ? uint32_t(d.draw.indexCount - 2) : uint32_t(d.draw.indexCount / 3);
                dev->DrawIndexedPrimitive(d.draw.kind == 1 ? GFXPT_TRIANGLESTRIP : GFXPT_TRIANGLELIST, 0,
                                          uint32_t(std::max(d.draw.vertexSpan, 1)), uint32_t(d.draw.firstIndex), prims);
            }
        });
    state.counters["patches"] = double(patches.size());
}
BENCHMARK(BM_TerrainViewAgainstDirectCalls)->Unit(benchmark::kMillisecond);

// One whole frame on the headless GL device (a software rasteriser here): reported, not compared.
void BM_TerrainFrameGl(benchmark::State& state) {
    Scene s(GFX_BACKEND_GL);
    if (!s.ok) {
        state.SkipWithError("no GL device or sample map");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        times.push_back(bench::timeMs([] {
            ghw_BeginScene();
            trn_PrepareFrame();
            render_SetView();
            trn_CullView(0);
            trn_DrawView(0);
            ghw_EndScene();
            ghw_Present();
        }));
    }
    std::sort(times.begin(), times.end());
    state.counters["frame_min"] = times.front();
    state.counters["frame_med"] = times[times.size() / 2];
    state.counters["patches"] = trn_State.walk.visibleCount;
}
BENCHMARK(BM_TerrainFrameGl)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
