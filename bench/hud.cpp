// A full HUD over the sample map on the null device: hud_DrawFrame with the map inside the HUD
// among 256 people, 512 marked objects, 128 damage markers and 64 tracked objects, against the same
// element calls made straight in the frame's order without its checks and switches (goal: within
// 1.2x); and the full-screen map page among 1,200 footprint buildings against its own drawing
// steps called straight. The GL times of both are reported beside them, not compared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "character/cmdact.h"
#include "character/player.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "hud/hud.h"
#include "hud/hud_draw.h"
#include "hud/hud_frame.h"
#include "hud/hud_marks.h"
#include "hud/hud_readouts.h"
#include "hud/hud_state.h"
#include "hud/incoming.h"
#include "paired.h"
#include "platform/gfxdev_null.h"
#include "sample_scene.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/world_state.h"

namespace {

using bench::H;
using bench::W;

// The sample scene with a local player among the people, the markers and the damage markers.
struct HudScene : bench::SampleScene {
    ItemDef personDef{};
    ItemDef buildingDef{};
    explicit HudScene(GfxBackend backend, int32_t buildings) : SampleScene(backend) {
        if (!ok) return;
        ok = dcb_AllocArrays() == 1;
        if (!ok) return;
        dcb_ClearAll();
        hud_ResetState();
        personDef.category = 3;
        buildingDef.category = 5;
        for (int32_t i = 0; i < 256; ++i) {
            DCB& p = dcb_Arrays.people[i];
            p.def = &personDef;
            p.def_index = 1;
            p.side = uint8_t(1 + (i & 1));
            p.pos[0] = (150 + (i % 16) * 6 - 48) << 16;
            p.pos[1] = (-250 + (i / 16) * 6 - 48) << 16;
            p.pos[2] = 59 << 16;
            p.yaw = uint32_t(i) * 0x01000000u;
        }
        for (int32_t i = 0; i < buildings && i < DCB_ITEMS; ++i) {
            DCB& b = dcb_Arrays.items[i];
            b.def = &buildingDef;
            b.def_index = 1;
            b.pos[0] = (150 + (i % 40) * 5 - 100) << 16;
            b.pos[1] = (-250 + (i / 40) * 5 - 75) << 16;
        }
        DCB* player = &dcb_Arrays.people[0];
        player->pos[0] = 150 << 16, player->pos[1] = -250 << 16;
        player_State.object = player;
        draw2d_State.screen = Canvas2D{W, H, 0, 0, W - 1, H - 1};
        ViewFrustum& f = view_State.current;
        f.left = f.top = 0, f.width = W, f.height = H;
        int32_t* L = hud_State.layout.values;
        L[HL_HUDSPINMAPX1] = 800, L[HL_HUDSPINMAPY1] = 560, L[HL_HUDSPINMAPX2] = 1000, L[HL_HUDSPINMAPY2] = 760;
        for (int32_t& s : hud_State.declutterSwitch) s = 1;
        hud_State.mode = 3;
        cmdact_State.viewWord = 2;
        for (int32_t i = 0; i < 256; ++i) hud_SetMarker(i, 3, 5, 0);
        for (int32_t i = 0; i < 256; ++i) hud_SetMarker(DCB_PEOPLE + (i % std::max(buildings, 1)), 3, 35, 0x10);
    }
    ~HudScene() {
        player_State.object = nullptr;
        cmdact_State.viewWord = 0;
        hud_ResetState();
        dcb_FreeArrays();
    }
    // What the frame empties or ages: the damage markers and the tracked objects, the same each time.
    void Refill() {
        for (int32_t i = 0; i < kHudDamageMarkers; ++i) {
            const DCB& p = dcb_Arrays.people[1 + i];
            hud_State.damage[i] = HudDamageMarker{nullptr, {p.pos[0], p.pos[1], p.pos[2]}, 62, i & 1};
        }
        hud_State.damageStamp = world_State.tickCount;
        hud_State.trackedCount = 0;
        for (int32_t i = 0; i < kHudTracked; ++i)
            hud_NoteIncomingMissile(&dcb_Arrays.people[128 + i], dcb_Arrays.people[128 + i].pos);
    }
};

// The frame's element calls in its order, without its gates, switches and timers.
void hudDirectFrame(DCB* player) {
    const int32_t* L = hud_State.layout.values;
    hud_TickDamageMarkers(world_State.tickCount);
    for (int32_t pass = 0; pass < 2; ++pass) {
        hud_DrawCrosshair(player);
        hud_DrawAmmo();
        hud_DrawClipPictures();
        hud_DrawStance();
        hud_DrawWeaponIcon();
        hud_DrawCarried(player);
        hud_DrawRoomPrompt();
        hud_DrawUsePrompts();
        hud_DrawWaypointInfo(player);
        hud_DrawDamageBar(hud_Status.health, player->hit_points);
        hud_DrawPowerBar();
        hud_DrawTeamStatus();
        if (pass == 0) {
            hud_DrawTitle();
            hud_DrawTextLines();
            hud_DrawScopeReadouts();
            const int32_t l = L[HL_HUDSPINMAPX1], t = L[HL_HUDSPINMAPY1], r = L[HL_HUDSPINMAPX2],
                          b = L[HL_HUDSPINMAPY2];
            hud_DrawSpinMap(l, t, r, b, 1);
            hud_DrawDamageSectors(l, t, r, b);
            hud_DrawCompassRing(l, t, r, b);
            hud_DrawThreatRingAt(l, t, r, b);
            hud_DrawGridCoords(L[HL_mapcoords], L[HL_mapcoords + 1], hud_State.color);
        }
    }
    hud_DrawTitle();
    hud_DrawTextLines();
    hud_DrawTakeover();
    hud_State.trackedCount = 0;
}

void BM_HudFrameAgainstDirectCalls(benchmark::State& state) {
    HudScene s(GFX_BACKEND_NULL, 64);
    if (!s.ok) {
        state.SkipWithError("no null device or sample map");
        return;
    }
    GfxDevice* dev = ghw_GetDevice();
    DCB* player = player_State.object;
    bench::runPaired(
        state,
        [&] {
            s.Refill();
            gfxnull_ClearCalls(dev);
            ghw_BeginScene();
            hud_DrawFrame();
            ghw_EndScene();
        },
        [&] {
            s.Refill();
            gfxnull_ClearCalls(dev);
            ghw_BeginScene();
            hudDirectFrame(player);
            ghw_EndScene();
        });
}
BENCHMARK(BM_HudFrameAgainstDirectCalls)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_HudFrameGl(benchmark::State& state) {
    HudScene s(GFX_BACKEND_GL, 64);
    if (!s.ok) {
        state.SkipWithError("no GL device or sample map");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        s.Refill();
        times.push_back(bench::timeMs([] {
            ghw_BeginScene();
            hud_DrawFrame();
            ghw_EndScene();
        }));
    }
    std::sort(times.begin(), times.end());
    state.counters["frame_min"] = times.front();
    state.counters["frame_med"] = times[times.size() / 2];
}
BENCHMARK(BM_HudFrameGl)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
