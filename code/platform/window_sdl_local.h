// Inside the platform layer only: the SDL objects behind the window seam.
#pragma once

#include <SDL.h>

#include "platform/window.h"

SDL_Window* plat_WindowSdl(PlatWindow* win);

// The pushed input's own record (input_push_sdl.cpp): a warp puts its pointer where the warp put
// the real one; a pushed key held down counts as held for the lock keys; the buttons pushed down
// (SDL's button mask), which SDL's own mouse state, and so the moves a warp makes, do not know.
void plat_PushedPointerAt(int x, int y);
bool plat_PushedKeyHeld(int sdlScancode);
Uint32 plat_PushedButtons();
