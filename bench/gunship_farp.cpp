// The arming point's menu: farp_DrawMenu with the sample layout, a background and pieces of one
// system material and the HUD's texts in a block font, over a gunship with its stores and a mixed
// loadout, drawn 50 times a frame on the null device, against the same hud_DrawPicture and
// hud_DrawText calls (recorded from one menu draw, in its order) made directly (the goal: within
// 1.2x); the headless GL frame time of the menu beside it, as a report only. The counters give
// each side's device calls and draws of a frame: the two must match.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/farp.h"
#include "ai/gunship.h"
#include "ai/gunship_weapons.h"
#include "box_device.h"
#include "engine/file.h"
#include "font_writer.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "gfx/ghw_objects.h"
#include "hud/hud_draw.h"
#include "ldo_writer.h"
#include "net/netmode.h"
#include "paired.h"
#include "scratch.h"
#include "world/dcb.h"

namespace {

constexpr int kFarpMenusPerFrame = 50;

// One recorded menu call: a picture (text empty) or a text.
struct FarpDrawCall {
    bool picture;
    GMaterial* material;
    int32_t x, y, pw, ph, w, h;
    uint32_t colour;
    int32_t centred;
    std::string text;
};

struct FarpRecording {
    bool on = false;
    std::vector<FarpDrawCall> calls;
};
FarpRecording g_farpBenchLog;

void farpBenchPicture(const HudPicture* p, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    if (g_farpBenchLog.on)
        g_farpBenchLog.calls.push_back({true, p->material, x, y, p->width, p->height, w, h, colour, 0, {}});
    hud_DrawPicture(x, y, p->width, p->height, w, h, p->material, colour);
}

void farpBenchText(const char* text, int32_t x, int32_t y, uint32_t colour, int32_t centred, int32_t) {
    if (g_farpBenchLog.on) g_farpBenchLog.calls.push_back({false, nullptr, x, y, 0, 0, 0, 0, colour, centred, text});
    hud_DrawText(x, y, text, colour, centred ? DRAW2D_CENTER : DRAW2D_LEFT);
}

// The graphics objects' hooks, in place before the device is made so that its system materials
// exist (the menu's pieces use one).
struct FarpObjectHooks {
    FarpObjectHooks() { ghw_InstallObjectHooks(); }
    ~FarpObjectHooks() { ghw_SetObjectHooks(GhwObjectHooks{}); }
};

struct FarpScene {
    FarpObjectHooks hooks;
    bench::BoxDevice device;
    std::vector<uint8_t> font = fixtures::makeFont(fixtures::blockFont(8, 12));
    DCB* g = nullptr;
    bool ok = false;

    explicit FarpScene(GfxBackend backend) : device(backend) {
        if (!device.rm) return;
        file_SetMemoryFile("farpbench.fnt", font.data(), int32_t(font.size()));
        font_Init(&font_State.shared[FONT_BOLD]);
        if (!font_Load("farpbench.fnt", &font_State.shared[FONT_BOLD], 0x10000)) return;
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
        if (!m) return;
        for (HudPicture& p : farp_State.pieces) p = HudPicture{m, 64, 64};
        farp_State.hooks.drawPicture = farpBenchPicture;
        farp_State.hooks.drawText = farpBenchText;
        farp_State.menuOpen = 1;
        farp_State.keyMode = 8;
        g_farpBenchLog = FarpRecording{};
        g_farpBenchLog.on = true;
        ok = farp_DrawMenu() == 1 && !g_farpBenchLog.calls.empty();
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
        font_Free(&font_State.shared[FONT_BOLD]);
        font_Reset();
        file_SetMemoryFile("farpbench.fnt", nullptr, 0);
    }
    FarpScene(const FarpScene&) = delete;
    FarpScene& operator=(const FarpScene&) = delete;

    void MenuFrame() {
        ghw_BeginScene();
        for (int k = 0; k < kFarpMenusPerFrame; ++k) farp_DrawMenu();
        ghw_EndScene();
    }
    // The recorded calls of one menu, in the order the menu made them.
    static void DirectFrame() {
        ghw_BeginScene();
        for (int k = 0; k < kFarpMenusPerFrame; ++k) {
            for (const FarpDrawCall& c : g_farpBenchLog.calls) {
                if (c.picture) hud_DrawPicture(c.x, c.y, c.pw, c.ph, c.w, c.h, c.material, c.colour);
                else hud_DrawText(c.x, c.y, c.text.c_str(), c.colour, c.centred ? DRAW2D_CENTER : DRAW2D_LEFT);
            }
        }
        ghw_EndScene();
    }
};

void BM_FarpDrawMenuAgainstDirectNull(benchmark::State& state) {
    FarpScene s(GFX_BACKEND_NULL);
    if (!s.ok) return state.SkipWithError("no null device or menu");
    GfxDevice* d = ghw_GetDevice();
    bench::countDeviceCalls(
        state, d, [&] { s.MenuFrame(); }, "menu_calls", "menu_draws");
    bench::countDeviceCalls(state, d, FarpScene::DirectFrame, "direct_calls", "direct_draws");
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
