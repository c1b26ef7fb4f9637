// Inside the platform layer only: the SDL objects behind the window seam.
#pragma once

#include <SDL.h>

#include "platform/window.h"

SDL_Window* plat_WindowSdl(PlatWindow* win);
