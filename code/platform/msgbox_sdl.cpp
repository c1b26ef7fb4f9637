#include "platform/msgbox.h"

#include <cstdio>

#include "platform/window_sdl_local.h"

int plat_MessageBox(PlatWindow* owner, const char* caption, const char* text, int /*type*/) {
    const char* c = caption ? caption : "";
    const char* t = text ? text : "";
    std::fprintf(stderr, "%s: %s\n", c, t);
    std::fflush(stderr);
    if (plat_HasDisplay()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, c, t, plat_WindowSdl(owner));
    return PLAT_IDOK;
}
