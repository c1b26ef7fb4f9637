/*
 * Replaces null strings with empty ones, writes and flushes the text, and only then may block on a
 * dialog. Any type other than PLAT_MB_OKCANCEL gets the one-button box.
 */
#include "platform/msgbox.h"

#include <cstdio>

#include "platform/window_sdl_local.h"

int plat_MessageBox(PlatWindow* owner, const char* caption, const char* text, int type) {
    const char* c = caption ? caption : "";
    const char* t = text ? text : "";
    std::fprintf(stderr, "%s: %s\n", c, t);
    std::fflush(stderr);
    if (!plat_HasDisplay()) return PLAT_IDOK;
    if (type != PLAT_MB_OKCANCEL) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, c, t, plat_WindowSdl(owner));
        return PLAT_IDOK;
    }
    // The button ids are the PLAT_ID values themselves, so SDL's answer is returned without
    // translation.
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, PLAT_IDOK, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, PLAT_IDCANCEL, "Cancel"},
    };
    const SDL_MessageBoxData box = {SDL_MESSAGEBOX_INFORMATION, plat_WindowSdl(owner), c, t, 2, buttons, nullptr};
    int pressed = PLAT_IDOK;
    // A box that fails to show counts as OK.
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return PLAT_IDOK;
    return pressed;
}
