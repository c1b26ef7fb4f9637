// A full HUD over the sample map on the null device: hud_DrawFrame with the map inside the HUD
// among 256 people, 512 marked objects, 128 damage markers and 64 tracked objects, against the same
// element calls made straight in the frame's order without its checks and switches (goal: within
// 1.2x); and the full-screen map page among 1,200 footprint buildings against its own drawing
// steps called straight. The GL times of both are reported beside them, not compared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "box_device.h"
#include "character/cmdact.h"
#include "character/player.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/material.h"
#include "hud/cmap.h"
#include "hud/hud.h"
#include "hud/hud_controls.h"
#include "hud/hud_draw.h"
#include "hud/hud_frame.h"
#include "hud/hud_marks.h"
#include "hud/hud_readouts.h"
#include "hud/hud_state.h"
#include "hud/incoming.h"
#include "paired.h"
#include "platform/gfxdev_null.h"
#include "render/trn_draw.h"
#include "sample_scene.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/world_state.h"

namespace {

using bench::H;
using bench::W;

// The sample scene with a local player among the people, the markers and the damage markers.
struct HudScene : bench::SampleScene {
    // The DCBs point at these two definitions, so they live in the scene itself: the destructor
    // body frees the DCB arrays before the members go away.
    ItemDef personDef{};
    ItemDef buildingDef{};
    // The base scene sets ok first. Each failed step returns with ok false, and the benchmarks
    // test it before they draw anything. `buildings` is how many item slots are filled, capped at
    // DCB_ITEMS.
    explicit HudScene(GfxBackend backend, int32_t buildings) : SampleScene(backend) {
        if (!ok) return;
        ok = dcb_AllocArrays() == 1;
        if (!ok) return;
        dcb_ClearAll();
        hud_ResetState();
        personDef.category = 3;
        buildingDef.category = 5;
        // A 16 by 16 grid of people, 6 units apart, in 16.16 fixed point. Person 0 starts at x =
        // 150 - 48 = 102 and person 15 at 192; the rows run from y = -298 to -208, so the grid
        // surrounds the point (150, -250). Sides alternate between 1 and 2, and the yaws are
        // spread evenly over the whole 32-bit range.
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
        // Rows of 40 buildings, 5 units apart, from (50, -325). With 64 buildings the first row is
        // full and the second holds 24.
        for (int32_t i = 0; i < buildings && i < DCB_ITEMS; ++i) {
            DCB& b = dcb_Arrays.items[i];
            b.def = &buildingDef;
            b.def_index = 1;
            b.pos[0] = (150 + (i % 40) * 5 - 100) << 16;
            b.pos[1] = (-250 + (i / 40) * 5 - 75) << 16;
        }
        // Person 0 leaves its grid slot for the middle of the crowd. This has to follow the grid
        // loop, which would overwrite the position; the height and yaw from the loop stay.
        DCB* player = &dcb_Arrays.people[0];
        player->pos[0] = 150 << 16, player->pos[1] = -250 << 16;
        localperson_State.object = player;
        draw2d_State.screen = Canvas2D{W, H, 0, 0, W - 1, H - 1};
        ViewFrustum& f = view_State.current;
        f.left = f.top = 0, f.width = W, f.height = H;
        int32_t* L = hud_State.layout.values;
        // A square of 200 by 200 pixels. hudDirectFrame reads the same four layout entries, so
        // both sides draw the map in the same place.
        L[HL_HUDSPINMAPX1] = 800, L[HL_HUDSPINMAPY1] = 560, L[HL_HUDSPINMAPX2] = 1000, L[HL_HUDSPINMAPY2] = 760;
        for (int32_t& s : hud_State.declutterSwitch) s = 1;
        hud_State.mode = 3;
        cmdact_State.viewWord = 2;
        for (int32_t i = 0; i < 256; ++i) hud_SetMarker(i, 3, 5, 0);
        // Building slots follow the people in the marker numbering, hence the DCB_PEOPLE offset.
        // std::max keeps the remainder from dividing by zero when the scene has no buildings.
        for (int32_t i = 0; i < 256; ++i) hud_SetMarker(DCB_PEOPLE + (i % std::max(buildings, 1)), 3, 35, 0x10);
    }
    // The local player points into the people array, so it is cleared before dcb_FreeArrays.
    ~HudScene() {
        localperson_State.object = nullptr;
        cmdact_State.viewWord = 0;
        hud_ResetState();
        dcb_FreeArrays();
    }
    // What the frame empties or ages: the damage markers and the tracked objects, the same each time.
    void Refill() {
        // Starts at person 1 so that the player is not the source of a marker. The last field
        // alternates between 0 and 1 from marker to marker.
        for (int32_t i = 0; i < kHudDamageMarkers; ++i) {
            const DCB& p = dcb_Arrays.people[1 + i];
            hud_State.damage[i] = HudDamageMarker{nullptr, {p.pos[0], p.pos[1], p.pos[2]}, 62, i & 1};
        }
        // The stamp equals the tick count that hudDirectFrame passes to hud_TickDamageMarkers, so
        // the fresh markers start with no time gone by.
        hud_State.damageStamp = world_State.tickCount;
        // The count goes back to zero before the notes are added, so repeated refills give the
        // same list instead of a longer one.
        hud_State.trackedCount = 0;
        for (int32_t i = 0; i < kHudTracked; ++i)
            hud_NoteIncomingMissile(&dcb_Arrays.people[128 + i], dcb_Arrays.people[128 + i].pos);
    }
};

// The frame's element calls in its order, without its gates, switches and timers.
void hudDirectFrame(DCB* player) {
    const int32_t* L = hud_State.layout.values;
    hud_TickDamageMarkers(world_State.tickCount);
    // The elements from the crosshair to the team status are drawn in both passes, the map group
    // in the first only. The title and the text lines come once in the first pass and once more
    // after the loop, so twice a frame.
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
            // The map coordinates' x and y are neighbouring layout entries, so the second is
            // reached by adding one to the index of the first.
            hud_DrawGridCoords(L[HL_mapcoords], L[HL_mapcoords + 1], hud_State.color);
        }
    }
    hud_DrawTitle();
    hud_DrawTextLines();
    hud_DrawTakeover();
    // Leaves the tracked list empty, as the real frame does; Refill fills it again before the next
    // run.
    hud_State.trackedCount = 0;
}

void BM_HudFrameAgainstDirectCalls(benchmark::State& state) {
    HudScene s(GFX_BACKEND_NULL, 64);
    if (!s.ok) {
        state.SkipWithError("no null device or sample map");
        return;
    }
    GfxDevice* dev = ghw_GetDevice();
    DCB* player = localperson_State.object;
    // Refilling the scene and clearing the null device's call log are inside both lambdas, so the
    // two sides carry the same extra work and the log does not grow from frame to frame.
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
        // The refill stays outside timeMs, so the reported time covers the scene alone.
        s.Refill();
        times.push_back(bench::timeMs([] {
            ghw_BeginScene();
            hud_DrawFrame();
            ghw_EndScene();
        }));
    }
    std::sort(times.begin(), times.end());
    state.counters["frame_min"] = times.front();
    // With 10 iterations this is element 5 of the sorted times, the upper of the two middle
    // values.
    state.counters["frame_med"] = times[times.size() / 2];
}
BENCHMARK(BM_HudFrameGl)->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- The full-screen map page ----

// The sample scene with 1,200 buildings whose model (the sample box) has a footprint; the marker
// tables hold 512 of them (both tables point at buildings, so every marked object has a
// footprint), the page in mode 2.
struct MapPageScene : HudScene {
    ModelNode* box = nullptr;
    explicit MapPageScene(GfxBackend backend) : HudScene(backend, DCB_ITEMS) {
        if (!ok) return;
        // The reader has to be in place before model_Load, which gets the box through it.
        model_SetReader(bench::readBox);
        model_InitSystem(R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS);
        box = model_Load("samplebox", nullptr);
        ok = box != nullptr;
        for (int32_t i = 0; i < DCB_ITEMS; ++i) dcb_Arrays.items[i].model = box;
        dcb_Arrays.itemCount = DCB_ITEMS;
        // Drops the markers the base constructor set, which include the people. The loop below
        // then marks buildings 0 to 255 and 600 to 855, two ranges that don't overlap, so 512
        // different buildings are marked.
        hud_ClearMarkers();
        for (int32_t i = 0; i < 256; ++i) {
            hud_SetMarker(DCB_PEOPLE + i, 3, 35, 0x10);
            hud_SetMarker(DCB_PEOPLE + 600 + i, 3, 5, 0);
        }
        cmap_SetMapMode(2);
    }
    ~MapPageScene() {
        cmap_SetMapMode(0);
        for (int32_t i = 0; i < DCB_ITEMS; ++i) dcb_Arrays.items[i].model = nullptr;
        model_FreeAll();
        model_SetReader(nullptr);
    }
};

// The page's drawing steps called straight: the view, the marked objects and the roster, the grid
// lines and labels and the coordinates, without the page's mode checks, spawn letters, zone rings
// and waypoint mark (none of which the scene has).
void mapPageDirect(const DCB* player) {
    const Canvas2D& screen = draw2d_State.screen;
    const float page[4] = {0, 0, float(screen.width), float(screen.height)};
    r3d_SetViewport(0, 0, screen.width, screen.height);
    ghw_SetClipRect(page);
    // 0x40000000 is a quarter of the 32-bit range, a quarter turn on top of the map's flip. The
    // sum is unsigned, so it wraps round past a full turn.
    const uint32_t rotation = hud_State.mapFlip + 0x40000000u;
    const TrnMapViewRecord view{player->pos, page, float(hud_MapZoom(1)) / 65536.0f, rotation, 0, 0xff606060u};
    trn_DrawMapView(&view);
    hud_DrawMarkedObjects(page, rotation, 255);
    hud_DrawRosterOnMap(page, rotation, 255);
    // Ends the marker batch here, so that the markers are sent before the grid's labels and lines.
    hud_FlushMarkerBatch();
    // The cap protects the `lines` array below: each grid step stores four vertices, and the array
    // has room for kHudMaxGrid steps.
    const int32_t grid = std::min(hud_ConvertTwice(90, screen.width, screen.height), kHudMaxGrid);
    const int32_t px = player->pos[0] / 65536, py = player->pos[1] / 65536;
    const float square = trn_WorldToMapScale(50 << 16);
    // The first grid lines, in whole world units, about half the grid before the player. With the
    // player at (150, -250) and a grid of 10, firstX = (3 - 5) * 50 - 25 = -125 and firstY = (-5 -
    // 5) * 50 = -500. Only the columns are shifted by half a square.
    const int32_t firstX = (px / 50 - grid / 2) * 50 - 25, firstY = (py / 50 - grid / 2) * 50;
    static GScreenVertex lines[4 * kHudMaxGrid];
    int32_t n = 0;
    for (int32_t i = 0; i < grid; ++i) {
        // One point on the column line and one on the row line, back in 16.16. Only the screen x
        // of the first and the screen y of the second are used for the lines, so the player's own
        // coordinate serves for the other axis.
        const TrnPoint cp{(firstX + 50 * i) * 65536, player->pos[1], 0},
            rp{player->pos[0], (firstY + 50 * i) * 65536, 0};
        float ca[3], ra[3];
        trn_WorldToMapView(ca, &cp);
        trn_WorldToMapView(ra, &rp);
        const uint32_t c = 0x80ffff7fu;
        // The line list takes vertices in pairs: the first two make a line down the whole page,
        // the next two a line across it.
        lines[n++] = GScreenVertex{ca[0], page[1], 0.5f, 1, c, 0, 0, 0, 0, 0};
        lines[n++] = GScreenVertex{ca[0], page[3], 0.5f, 1, c, 0, 0, 0, 0, 0};
        lines[n++] = GScreenVertex{page[0], ra[1], 0.5f, 1, c, 0, 0, 0, 0, 0};
        lines[n++] = GScreenVertex{page[2], ra[1], 0.5f, 1, c, 0, 0, 0, 0, 0};
        char column[4];
        int32_t row = 0;
        hud_GridLabel(px, py, 0, 0, hud_State.mapFlip, grid, i, column, &row);
        // A label is skipped when its line falls outside the page, though the line itself is still
        // stored. Half a square is added to move the text from the line to the middle of the
        // square.
        if (ca[0] >= page[0] && ca[0] <= page[2])
            hud_DrawTextScreen(int32_t(ca[0] + square / 2 - 2), 0, column, 0xffffff7fu, DRAW2D_CENTER);
        char number[16];
        std::snprintf(number, sizeof number, "%d", row);
        if (ra[1] >= page[1] && ra[1] <= page[3])
            hud_DrawTextScreen(15, int32_t(ra[1] + square / 2 - 6), number, 0xffffff7fu, DRAW2D_LEFT);
    }
    // The whole grid goes out in one draw, after the labels, which were drawn inside the loop.
    ghw_MaterialSelect(ghw_GetSysMaterial(2), 0x300000);
    if (n) ghw_DrawPrimitive(GFXPT_LINELIST, lines, n);
    char coords[32];
    hud_FormatGridCoords(player->pos[0], player->pos[1], coords, sizeof coords);
    hud_DrawTextScreen(screen.width - 50, screen.height - 25, coords, 0xffffff7fu, DRAW2D_CENTER);
    r3d_SetViewport(0, 0, screen.width, screen.height);
    ghw_SetClipRect(page);
}

void BM_HudMapPageAgainstDirectCalls(benchmark::State& state) {
    MapPageScene s(GFX_BACKEND_NULL);
    if (!s.ok) {
        state.SkipWithError("no null device, sample map or box model");
        return;
    }
    GfxDevice* dev = ghw_GetDevice();
    const DCB* player = localperson_State.object;
    auto page = [&] {
        ghw_BeginScene();
        hud_DrawMapPage();
        ghw_EndScene();
    };
    auto direct = [&] {
        ghw_BeginScene();
        mapPageDirect(player);
        ghw_EndScene();
    };
    // One untimed run of each side, with the log cleared before it, gives the number of device
    // calls for comparison.
    gfxnull_ClearCalls(dev);
    page();
    state.counters["page_calls"] = double(gfxnull_Calls(dev)->size());
    gfxnull_ClearCalls(dev);
    direct();
    state.counters["direct_calls"] = double(gfxnull_Calls(dev)->size());
    gfxnull_ClearCalls(dev);
    float rect[4] = {0, 0, float(W), float(H)};
    state.counters["marked_drawn"] = hud_DrawMarkedObjects(rect, 0x40000000u, 255);
    // Flushed and cleared so that neither the batched markers nor their calls carry over into the
    // timed runs.
    hud_FlushMarkerBatch();
    gfxnull_ClearCalls(dev);
    bench::runPaired(
        state,
        [&] {
            page();
            gfxnull_ClearCalls(dev);
        },
        [&] {
            direct();
            gfxnull_ClearCalls(dev);
        });
}
BENCHMARK(BM_HudMapPageAgainstDirectCalls)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_HudMapPageGl(benchmark::State& state) {
    MapPageScene s(GFX_BACKEND_GL);
    if (!s.ok) {
        state.SkipWithError("no GL device, sample map or box model");
        return;
    }
    std::vector<double> times;
    // No refill is needed between frames here: the page is drawn from the markers and buildings
    // set once by the scene.
    for (auto _ : state)
        times.push_back(bench::timeMs([] {
            ghw_BeginScene();
            hud_DrawMapPage();
            ghw_EndScene();
        }));
    std::sort(times.begin(), times.end());
    state.counters["page_min"] = times.front();
    state.counters["page_med"] = times[times.size() / 2];
}
BENCHMARK(BM_HudMapPageGl)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
