// Parsing a 2,000-block menu file with menu_ParseFile against one pass of a plain splitter over the
// same delimiters (cutting tokens in place the same way), both over a fresh copy of the text; and
// menu_Update + menu_Render of the sample "Startup" screen on the null device against the same
// pictures and texts drawn through the graphics layer directly (what the difference costs is the
// linear name searches, the refresh calls and the state machine).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "frontend/fe.h"
#include "frontend/menu.h"
#include "frontend/menu_local.h"
#include "frontend/menu_parse.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "gfx/ghw.h"
#include "gfx/image.h"
#include "menu_screen.h"
#include "menu_writer.h"
#include "paired.h"
#include "pfx_scene.h"
#include "platform/gfxdev_null.h"
#include "sample_menus.h"
#include "scratch.h"

namespace {

const std::string& menuBenchText() {
    static const std::string text = [] {
        std::vector<fixtures::MenuFileBlock> blocks;
        for (int i = 0; i < 2000; ++i) {
            blocks.push_back({"BUTTON",
                              "btn" + std::to_string(i),
                              {{"WND", "main"},
                               {"IMAGE", "button"},
                               {"STRING", "TEXT_" + std::to_string(i)},
                               {"X", std::to_string(i % 800)},
                               {"Y", std::to_string(i % 600)},
                               {"FLAGS", "LEFT+CHECKBOX"},
                               {"CALLBACK", "change_screen"},
                               {"PARAM1", "two words"}}});
        }
        return fixtures::buildMenuFile(blocks);
    }();
    return text;
}

int menuBenchClient(const MenuBlock* block, void* user) {
    *static_cast<uint32_t*>(user) += block->count;
    return 1;
}

// The reference: one pass cutting tokens at the same delimiters, counting them.
uint32_t menuBenchSplit(char* p, size_t n) {
    uint32_t tokens = 0;
    bool in = false;
    for (size_t i = 0; i < n; ++i) {
        const char c = p[i];
        const bool delim = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ';' ||
                           c == '=' || c == '{' || c == '}';
        if (delim) {
            if (in) ++tokens;
            p[i] = '\0';
        }
        in = !delim;
    }
    return tokens;
}

void BM_MenuParseVsSplitter(benchmark::State& state) {
    const std::string& text = menuBenchText();
    std::vector<char> buf(text.size());
    bench::runPaired(
        state,
        [&] {
            buf.assign(text.begin(), text.end());
            uint32_t pairs = 0;
            menu_ParseFile(buf.data(), buf.size(), menuBenchClient, &pairs);
            benchmark::DoNotOptimize(pairs);
        },
        [&] {
            buf.assign(text.begin(), text.end());
            benchmark::DoNotOptimize(menuBenchSplit(buf.data(), buf.size()));
        });
}
BENCHMARK(BM_MenuParseVsSplitter)->Iterations(60);

// The same draws straight: every shown window's picture and sprites, each button's picture (its
// list's picture for its value), text (a text field's own text) and hot-key underline, each text,
// the scroll bars and the cursor, without the menu's z-order passes, state machine, callbacks and name searches.
void menuBenchDirect() {
    for (int32_t w = 0; w < menu_State.wnd.count; ++w) {
        auto* win = static_cast<MenuWindow*>(menu_State.wnd.entries[w].record);
        if (!win->shown) continue;
        menu_DrawImage(win->picture, win->x, win->y, win->width, win->height, 0);
        for (int32_t i = 0; i < win->children.count; ++i)
            if (win->children.entries[i].type == MENU_SPRITE)
                menu_DrawSprite(static_cast<MenuSprite*>(win->children.entries[i].record), win->x, win->y);
        for (int32_t i = 0; i < win->children.count; ++i) {
            const MenuRegEntry& e = win->children.entries[i];
            if (e.type != MENU_BUTTON) continue;
            auto* b = static_cast<MenuButton*>(e.record);
            const int32_t x = win->x + b->x, y = win->y + b->y;
            if (MenuImage* im = b->image[0] ? menu_ListImage(b->image, b->value) : nullptr)
                menu_DrawImageCell(im, x, y, b->width, b->height, b->state, 0);
            const char* text = b->str && b->str->text && !(b->flags & MENU_BTN_TEXT_ENTRY) ? b->str->text : b->display;
            if (b->fnt && text[0]) {
                menu_DrawTextAligned(text, b->fnt, x, y, 0, 1, 1.0f);
                if (b->underlineW) {  // the hot key's underline
                    const int32_t uy = menu_ToPixelY(float(y + 10));
                    menu_LinePixels(menu_ToPixelX(float(x + b->underlineX)), uy,
                                    menu_ToPixelX(float(x + b->underlineX + b->underlineW)), uy,
                                    menu_FontColour(b->fnt, 0));
                }
            }
        }
        for (int32_t i = 0; i < win->children.count; ++i) {
            const MenuRegEntry& e = win->children.entries[i];
            if (e.type != MENU_TEXT) continue;
            auto* t = static_cast<MenuText*>(e.record);
            if (t->text && t->fnt)
                menu_DrawTextAligned(t->text, t->fnt, win->x + t->x, win->y + t->y, 0, t->alignment, 1.0f);
        }
        menu_DrawScrollBars(win);
    }
    menu_DrawCursor();
}

void BM_MenuStartupVsDirectDraws(benchmark::State& state) {
    bench::MenuScreen screen("menus", "Startup");
    if (!screen.ok) {
        state.SkipWithError("the sample menus do not load");
        return;
    }
    bench::runPaired(
        state,
        [] {
            for (int i = 0; i < 20; ++i) {
                menu_Update();
                menu_Render();
            }
            gfxnull_ClearCalls(ghw_GetDevice());
        },
        [] {
            for (int i = 0; i < 20; ++i) menuBenchDirect();
            gfxnull_ClearCalls(ghw_GetDevice());
        });
    // Whether the reference is the same work: the device's draw calls and primitives of one frame each.
    GfxDevice* d = ghw_GetDevice();
    const auto draws = [d](auto&& frame) {
        gfxnull_ClearCalls(d);
        frame();
        double calls = 0, primitives = 0;
        for (const GfxCall& c : *gfxnull_Calls(d))
            if (c.op == GFXCALL_DRAW) ++calls, primitives += c.b;
        gfxnull_ClearCalls(d);
        return std::pair<double, double>(calls, primitives);
    };
    const auto measured = draws([] {
        menu_Update();
        menu_Render();
    });
    const auto reference = draws(menuBenchDirect);
    state.counters["draws_measured"] = measured.first;
    state.counters["draws_reference"] = reference.first;
    state.counters["prims_measured"] = measured.second;
    state.counters["prims_reference"] = reference.second;
}
BENCHMARK(BM_MenuStartupVsDirectDraws)->Iterations(60);

// The front end's menu frame, fe_RenderMenu (clear, scene bracket, menu_Render, present), against
// menu_Render alone on the same screen: on the null device (our CPU: goal within 1.2x) and, for the
// record, on the headless GL device, whose software clear and present dominate. Each side forgets
// the null device's recorded calls after its frames, so neither pays for the other's record
// growing. The counters give one frame's device calls and draws of each side.
void BM_FeRenderMenuVsMenuRender(benchmark::State& state) {
    bench::MenuScreen screen("menus_fe", "Startup", state.range(0) ? GFX_BACKEND_GL : GFX_BACKEND_NULL);
    if (!screen.ok) {
        state.SkipWithError("the sample menus do not load");
        return;
    }
    GfxDevice* d = ghw_GetDevice();
    bench::runPaired(
        state,
        [d] {
            for (int i = 0; i < 20; ++i) fe_RenderMenu();
            gfxnull_ClearCalls(d);
        },
        [d] {
            for (int i = 0; i < 20; ++i) menu_Render();
            gfxnull_ClearCalls(d);
        });
    if (!gfxnull_Calls(d)) return;
    bench::countDeviceCalls(state, d, fe_RenderMenu, "calls_measured", "draws_measured");
    bench::countDeviceCalls(state, d, menu_Render, "calls_reference", "draws_reference");
}
BENCHMARK(BM_FeRenderMenuVsMenuRender)->Arg(0)->Arg(1)->Iterations(12);

// The idle main menu's cost on the null device: a second of the loop's menu passes (60 of
// fe_PumpMenu and fe_RenderMenu) in milliseconds of CPU, so cpu_pct is the share of one core it
// takes (goal: under 2%); the same passes' cost on the headless GL device is bench_startup's
// BM_IdleMainMenu, which holds the software rasteriser's drawing.
void BM_IdleMainMenuSecond(benchmark::State& state) {
    bench::MenuScreen screen("menus_idle", "Startup");
    if (!screen.ok) {
        state.SkipWithError("the sample menus do not load");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        ms.push_back(bench::timeMs([] {
            for (int i = 0; i < 60; ++i) {
                fe_PumpMenu();
                fe_RenderMenu();
            }
        }));
        gfxnull_ClearCalls(ghw_GetDevice());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["cpu_pct_min"] = ms.front() / 10.0;
    state.counters["cpu_pct_med"] = ms[ms.size() / 2] / 10.0;
}
BENCHMARK(BM_IdleMainMenuSecond)->Iterations(20);

}  // namespace
