// The arming point's menu: farp_DrawMenu with the sample layout, a background and pieces of one
// system material, over a gunship with its stores and a mixed loadout, drawn 50 times a frame on the
// null device, against the same hud_DrawPicture and hud_DrawText calls (recorded from one menu
// draw) made directly (the goal: within 1.2x); the headless GL frame time of the menu beside it,
// as a report only.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/farp.h"
#include "ai/gunship.h"
#include "ai/gunship_weapons.h"
#include "box_device.h"
#include "gfx/canvas.h"
#include "hud/hud_draw.h"
#include "ldo_writer.h"
#include "net/netmode.h"
#include "scratch.h"
#include "world/dcb.h"

namespace {

constexpr int kFarpMenusPerFrame = 50;

struct FarpPictureCall {
    GMaterial* material;
    int32_t x, y, pw, ph, w, h;
    uint32_t colour;
};
struct FarpTextCall {
    std::string text;
    int32_t x, y;
    uint32_t colour;
    int32_t centred;
};

struct FarpRecording {
    bool on = false;
    std::vector<FarpPictureCall> pictures;
    std::vector<FarpTextCall> texts;
};
FarpRecording g_farpBenchLog;

void farpBenchPicture(const HudPicture* p, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    if (g_farpBenchLog.on) g_farpBenchLog.pictures.push_back({p->material, x, y, p->width, p->height, w, h, colour});
    hud_DrawPicture(x, y, p->width, p->height, w, h, p->material, colour);
}

void farpBenchText(const char* text, int32_t x, int32_t y, uint32_t colour, int32_t centred, int32_t) {
    if (g_farpBenchLog.on) g_farpBenchLog.texts.push_back({text, x, y, colour, centred});
    hud_DrawText(x, y, text, colour, centred ? DRAW2D_CENTER : DRAW2D_LEFT);
}

struct FarpScene {
    bench::BoxDevice device;
    DCB* g = nullptr;
    bool ok = false;

    explicit FarpScene(GfxBackend backend) : device(backend) {
        if (!device.rm) return;
        math_InitSinTable();
        gunship_Reset();
        gunshipwpn_Reset();
        farp_Reset();
        netmode_Reset();
        server_SetHost(1);
        itemdef_FreeAll();
        ItemDef* def = itemdef_Grow();
        def->hp = 1000;
        if (dcb_AllocArrays() != 1) return;
        dcb_ClearAll();
        g = &dcb_Arrays.items[0];
        *g = DCB{};
        g->def_index = 1;
        g->def = def;
        g->hit_points = 1000;
        dcb_Arrays.itemCount = 1;
        gunship_State.localGunship = g;
        gunship_Spawn(g);
        GunshipState* s = gunship_StateOf(g);
        s->flags |= GS_STORES;
        gunship_DefaultLoadout(g, 1);
        const std::string pos = bench::scratchPath("farppos.def");
        if (!fixtures::writeFarpPos(pos, fixtures::sampleFarpPos())) return;
        static std::string s_posPath;
        s_posPath = pos;
        farp_State.posPath = s_posPath.c_str();
        farp_LoadPos();
        draw2d_State.screen = Canvas2D{256, 256, 0, 0, 255, 255};
        GMaterial* m = ghw_GetSysMaterial(1);
        for (HudPicture& p : farp_State.pieces) p = HudPicture{m, 64, 64};
        farp_State.hooks.drawPicture = farpBenchPicture;
        farp_State.hooks.drawText = farpBenchText;
        farp_State.menuOpen = 1;
        farp_State.keyMode = 8;
        g_farpBenchLog = FarpRecording{};
        g_farpBenchLog.on = true;
        ok = farp_DrawMenu() == 1 && !g_farpBenchLog.pictures.empty();
        g_farpBenchLog.on = false;
    }
    ~FarpScene() {
        farp_Reset();
        gunshipwpn_Reset();
        gunship_Reset();
        netmode_Reset();
        dcb_FreeArrays();
        itemdef_FreeAll();
        g_farpBenchLog = FarpRecording{};
    }
    FarpScene(const FarpScene&) = delete;
    FarpScene& operator=(const FarpScene&) = delete;

    void MenuFrame() {
        ghw_BeginScene();
        for (int k = 0; k < kFarpMenusPerFrame; ++k) farp_DrawMenu();
        ghw_EndScene();
    }
    // The recorded calls of one menu, in the order the menu made them (pictures first, as drawn).
    static void DirectFrame() {
        ghw_BeginScene();
        for (int k = 0; k < kFarpMenusPerFrame; ++k) {
            for (const FarpPictureCall& c : g_farpBenchLog.pictures)
                hud_DrawPicture(c.x, c.y, c.pw, c.ph, c.w, c.h, c.material, c.colour);
            for (const FarpTextCall& t : g_farpBenchLog.texts)
                hud_DrawText(t.x, t.y, t.text.c_str(), t.colour, t.centred ? DRAW2D_CENTER : DRAW2D_LEFT);
        }
        ghw_EndScene();
    }
};

void BM_FarpDrawMenuAgainstDirectNull(benchmark::State& state) {
    FarpScene s(GFX_BACKEND_NULL);
    if (!s.ok) return state.SkipWithError("no null device or menu");
    GfxDevice* d = ghw_GetDevice();
    gfxnull_ClearCalls(d);
    s.MenuFrame();
    state.counters["menu_calls"] = double(gfxnull_Calls(d)->size());
    gfxnull_ClearCalls(d);
    FarpScene::DirectFrame();
    state.counters["direct_calls"] = double(gfxnull_Calls(d)->size());
    gfxnull_ClearCalls(d);
    bench::runPaired(
        state,
        [&] {
            s.MenuFrame();
            gfxnull_ClearCalls(d);
        },
        [&] {
            FarpScene::DirectFrame();
            gfxnull_ClearCalls(d);
        });
}
BENCHMARK(BM_FarpDrawMenuAgainstDirectNull)->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(3);

// A report only: the frame time of the menu draws on the headless GL device, read back.
void BM_FarpDrawMenuGl(benchmark::State& state) {
    FarpScene s(GFX_BACKEND_GL);
    if (!s.ok) return state.SkipWithError("no GL device or menu");
    bench::runGlFrames(state, [&] { s.MenuFrame(); });
}
BENCHMARK(BM_FarpDrawMenuGl)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
