// The sample menus loaded on the null device (or the one named; 800 x 600) in a scratch folder of
// their own, with one screen active and laid out by a first update and render; `ok` when all of it
// worked.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "frontend/menu.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "pfx_scene.h"
#include "sample_menus.h"
#include "scratch.h"

namespace bench {

struct MenuScreen {
    bool ok = false;
    MenuScreen(const char* folder, const char* screen, GfxBackend backend = GFX_BACKEND_NULL) {
        const std::string dir = scratchPath(folder);
        std::filesystem::create_directories(dir);
        if (!fixtures::sample_AddMenus(dir) || !fixtures::pfxScene_Open(backend, 800, 600)) return;
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd) || chdir(dir.c_str()) != 0) return;
        draw2d_State.screen = Canvas2D{800, 600, 0, 0, 799, 599};
        menu_Init(800, 600);
        ok = menu_LoadFile("kqvmenus.mnu") == 1;
        menu_BindCallbacks(menu_CallbackTable());
        menu_ActivateScreen(screen, 0);
        menu_Update();
        menu_Render();
        ok = chdir(cwd) == 0 && ok;
    }
    ~MenuScreen() {
        menu_Reset();
        fixtures::pfxScene_Close();
    }
    MenuScreen(const MenuScreen&) = delete;
    MenuScreen& operator=(const MenuScreen&) = delete;
};

}  // namespace bench
