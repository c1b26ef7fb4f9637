#include "platform/window_sdl_local.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

// A headless window has no SDL window, only the client size it was last given.
struct PlatWindow {
    SDL_Window* sdl = nullptr;
    int width = 0, height = 0;
};

static bool g_videoUp = false;
static bool g_hasDisplay = false;
static bool g_relativeMouse = false;
static std::atomic<bool> g_quitSignal{false};

static void onQuitSignal(int) { g_quitSignal = true; }

// SIGINT and SIGTERM ask the program to quit through the event queue, also when the process was
// started with them ignored or blocked (as a background job or under a test runner).
void plat_CatchQuitSignals() {
    struct sigaction sa {};
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

bool plat_VideoStart() {
    if (g_videoUp) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    plat_CatchQuitSignals();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
        const char* drv = SDL_GetCurrentVideoDriver();
        g_hasDisplay = drv && std::strcmp(drv, "offscreen") != 0 && std::strcmp(drv, "dummy") != 0;
        g_videoUp = true;
        return true;
    }
    // No display: fall back to the offscreen driver (a GL context on the software renderer).
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
        g_hasDisplay = false;
        g_videoUp = true;
        return true;
    }
    std::fprintf(stderr, "video: %s\n", SDL_GetError());
    return false;
}

void plat_VideoStop() {
    if (!g_videoUp) return;
    g_relativeMouse = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    g_videoUp = false;
    g_hasDisplay = false;
}

bool plat_HasDisplay() { return g_hasDisplay; }

void plat_DesktopSize(int* width, int* height) {
    SDL_DisplayMode mode;
    if (g_videoUp && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        *width = mode.w;
        *height = mode.h;
    } else {
        *width = 640;
        *height = 480;
    }
}

int plat_DesktopBitsPerPixel() {
    SDL_DisplayMode mode;
    if (g_videoUp && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.format != 0 &&
        SDL_BITSPERPIXEL(mode.format) <= 16)
        return 16;
    return 32;
}

PlatWindow* plat_WindowCreate(const char* title, int x, int y, int w, int h, uint32_t flags) {
    if (flags & PLAT_WINDOW_HEADLESS) {
        PlatWindow* win = new PlatWindow;
        win->width = w;
        win->height = h;
        return win;
    }
    if (!plat_VideoStart()) return nullptr;
    Uint32 sdlFlags = SDL_WINDOW_OPENGL;
    if (flags & PLAT_WINDOW_HIDDEN) sdlFlags |= SDL_WINDOW_HIDDEN;
    if (flags & PLAT_WINDOW_FULLSCREEN) sdlFlags |= SDL_WINDOW_FULLSCREEN;
    if (flags & PLAT_WINDOW_RESIZABLE) sdlFlags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* sdl = SDL_CreateWindow(title ? title : "", x, y, w, h, sdlFlags);
    if (!sdl) {
        std::fprintf(stderr, "video: cannot create window: %s\n", SDL_GetError());
        return nullptr;
    }
    PlatWindow* win = new PlatWindow;
    win->sdl = sdl;
    return win;
}

void plat_WindowDestroy(PlatWindow* win) {
    if (!win) return;
    if (win->sdl) {
        if (g_relativeMouse) plat_WindowRelativeMouse(win, false);
        SDL_DestroyWindow(win->sdl);
    }
    delete win;
}

SDL_Window* plat_WindowSdl(PlatWindow* win) { return win ? win->sdl : nullptr; }

void plat_WindowSetClientSize(PlatWindow* win, int w, int h) {
    if (!win) return;
    if (win->sdl) {
        SDL_SetWindowSize(win->sdl, w, h);
    } else {
        win->width = w;
        win->height = h;
    }
}
void plat_WindowSetPosition(PlatWindow* win, int x, int y) {
    if (win && win->sdl) SDL_SetWindowPosition(win->sdl, x, y);
}
void plat_WindowSetFullscreen(PlatWindow* win, bool fullscreen) {
    if (win && win->sdl) SDL_SetWindowFullscreen(win->sdl, fullscreen ? SDL_WINDOW_FULLSCREEN : 0);
}
void plat_WindowShow(PlatWindow* win) {
    if (win && win->sdl) SDL_ShowWindow(win->sdl);
}
void plat_WindowHide(PlatWindow* win) {
    if (win && win->sdl) SDL_HideWindow(win->sdl);
}
void plat_WindowRaise(PlatWindow* win) {
    if (win && win->sdl) SDL_RaiseWindow(win->sdl);
}
void plat_WindowMinimize(PlatWindow* win) {
    if (win && win->sdl) SDL_MinimizeWindow(win->sdl);
}
void plat_WindowRestore(PlatWindow* win) {
    if (win && win->sdl) SDL_RestoreWindow(win->sdl);
}
void plat_ShowCursor(bool show) {
    if (g_videoUp) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}
void plat_WindowClientSize(const PlatWindow* win, int* w, int* h) {
    if (win && win->sdl) {
        SDL_GetWindowSize(win->sdl, w, h);
    } else if (win) {
        *w = win->width;
        *h = win->height;
    } else {
        *w = 0;
        *h = 0;
    }
}

static void fillKey(PlatEvent* ev, const SDL_KeyboardEvent& k) {
    ev->scancode = k.keysym.scancode;
    ev->vk = plat_VkFromKey(k.keysym.scancode, (SDL_GetModState() & KMOD_NUM) != 0);
    ev->repeat = k.repeat != 0;
    ev->extended = plat_ScancodeIsExtended(k.keysym.scancode);
}

// Decodes the first character of a UTF-8 text event.
static unsigned firstChar(const char* s) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
    if (u[0] < 0x80) return u[0];
    if ((u[0] & 0xE0) == 0xC0 && (u[1] & 0xC0) == 0x80) {
        unsigned c = ((u[0] & 0x1Fu) << 6) | (u[1] & 0x3Fu);
        return c < 0x100 ? c : '?';
    }
    return '?';
}

// The character a key-down carries that SDL types no text for, as the key messages carry it:
// Backspace 8, Tab 9, Enter (the keypad's too) 13, Escape 27, a letter with Ctrl 1 to 26; none with
// Alt held (nor for Ctrl and Alt together, which type the layout's own characters). Every other key
// types its character, if any, through SDL's text events.
static unsigned keyDownCharacter(const SDL_KeyboardEvent& k) {
    const Uint16 mods = k.keysym.mod;
    if (mods & KMOD_ALT) return 0;
    const SDL_Scancode sc = k.keysym.scancode;
    if (mods & KMOD_CTRL) return sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z ? 1u + (sc - SDL_SCANCODE_A) : 0;
    switch (sc) {
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_TAB: return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    default: return 0;
    }
}

// A key-down's own character, handed out as the event after it; and whether it was given, so that
// a text event the window system might still send for the same key is dropped (no key types twice).
static unsigned g_keyCharPending = 0;
static bool g_keyCharGiven = false;

// Mouse buttons held, as SDL's button mask; kept from the events themselves so that a queued
// event reports the state as it stood when it happened.
static Uint32 g_mouseHeld = 0;

static unsigned mouseKeyState() {
    SDL_Keymod mods = SDL_GetModState();
    return ((g_mouseHeld & SDL_BUTTON_LMASK) ? 0x01u : 0) | ((g_mouseHeld & SDL_BUTTON_RMASK) ? 0x02u : 0) |
           ((mods & KMOD_SHIFT) ? 0x04u : 0) | ((mods & KMOD_CTRL) ? 0x08u : 0) |
           ((g_mouseHeld & SDL_BUTTON_MMASK) ? 0x10u : 0);
}

static void fillButton(PlatEvent* ev, const SDL_MouseButtonEvent& b) {
    ev->type = b.type == SDL_MOUSEBUTTONDOWN ? PLAT_EV_MOUSEDOWN : PLAT_EV_MOUSEUP;
    if (b.type == SDL_MOUSEBUTTONDOWN) g_mouseHeld |= SDL_BUTTON(b.button);
    else g_mouseHeld &= ~SDL_BUTTON(b.button);
    ev->x = b.x;
    ev->y = b.y;
    ev->button = b.button == SDL_BUTTON_LEFT     ? 1
                 : b.button == SDL_BUTTON_MIDDLE ? 2
                 : b.button == SDL_BUTTON_RIGHT  ? 3
                                                 : b.button;
    ev->keyState = mouseKeyState();
}

static void fillWheel(PlatEvent* ev, const SDL_MouseWheelEvent& w) {
    ev->type = PLAT_EV_WHEEL;
    int delta = w.preciseY != 0.0f ? static_cast<int>(SDL_lroundf(w.preciseY * 120.0f)) : w.y * 120;
    ev->wheel = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -delta : delta;
    ev->keyState = mouseKeyState();
}

static bool translateWindowEvent(PlatEvent* ev, const SDL_WindowEvent& w) {
    switch (w.event) {
    case SDL_WINDOWEVENT_CLOSE: ev->type = PLAT_EV_CLOSE; return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED: ev->type = PLAT_EV_FOCUS_GAINED; return true;
    case SDL_WINDOWEVENT_FOCUS_LOST: ev->type = PLAT_EV_FOCUS_LOST; return true;
    case SDL_WINDOWEVENT_MINIMIZED: ev->type = PLAT_EV_MINIMIZED; return true;
    case SDL_WINDOWEVENT_RESTORED: ev->type = PLAT_EV_RESTORED; return true;
    case SDL_WINDOWEVENT_EXPOSED: ev->type = PLAT_EV_EXPOSED; return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        ev->type = PLAT_EV_RESIZED;
        ev->x = w.data1;
        ev->y = w.data2;
        return true;
    default: return false;
    }
}

// Turns one SDL event into the program's form; false for events the program does not use.
static bool translate(const SDL_Event& e, PlatEvent* ev) {
    *ev = PlatEvent{};
    switch (e.type) {
    case SDL_QUIT: ev->type = PLAT_EV_QUIT; return true;
    case SDL_KEYDOWN:
        ev->type = PLAT_EV_KEYDOWN;
        fillKey(ev, e.key);
        g_keyCharPending = ev->vk ? keyDownCharacter(e.key) : 0;
        g_keyCharGiven = g_keyCharPending != 0;
        return true;
    case SDL_KEYUP:
        ev->type = PLAT_EV_KEYUP;
        fillKey(ev, e.key);
        g_keyCharGiven = false;
        return true;
    case SDL_TEXTINPUT:
        if (g_keyCharGiven) {  // the key-down already carried its character
            g_keyCharGiven = false;
            return false;
        }
        ev->type = PLAT_EV_CHAR;
        ev->ch = firstChar(e.text.text);
        return true;
    case SDL_MOUSEMOTION:
        ev->type = PLAT_EV_MOUSEMOVE;
        ev->x = e.motion.x;
        ev->y = e.motion.y;
        ev->dx = e.motion.xrel;
        ev->dy = e.motion.yrel;
        g_mouseHeld = e.motion.state | plat_PushedButtons();
        ev->keyState = mouseKeyState();
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: fillButton(ev, e.button); return true;
    case SDL_MOUSEWHEEL: fillWheel(ev, e.wheel); return true;
    case SDL_WINDOWEVENT: return translateWindowEvent(ev, e.window);
    default: return false;
    }
}

bool plat_PollEvent(PlatEvent* ev) {
    if (plat_TakeScriptedEvent(ev)) return true;
    if (!g_videoUp) return false;
    if (g_quitSignal.exchange(false)) {
        *ev = PlatEvent{};
        ev->type = PLAT_EV_QUIT;
        return true;
    }
    if (g_keyCharPending) {
        *ev = PlatEvent{};
        ev->type = PLAT_EV_CHAR;
        ev->ch = g_keyCharPending;
        g_keyCharPending = 0;
        return true;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (translate(e, ev)) return true;
    return false;
}

bool plat_WaitEvent(unsigned ms) {
    if (g_quitSignal.load() || g_keyCharPending) return true;
    // SDL waits on the display's connection only while it polls nothing else; with a controller
    // or sensor open it would wake every millisecond instead.
    const bool polled = (SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_NumJoysticks() > 0) ||
                        (SDL_WasInit(SDL_INIT_SENSOR) && SDL_NumSensors() > 0);
    if (!g_videoUp || !g_hasDisplay || polled) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return false;
    }
    return SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min(ms, 0x7FFFFFFFu))) == 1;
}

bool plat_PollMouseEvent(PlatEvent* ev) {
    if (!g_videoUp) return false;
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP) == 1)
        if (translate(e, ev)) return true;
    return false;
}

void plat_WindowWarpMouse(PlatWindow* win, int x, int y) {
    if (!win || !win->sdl) return;
    SDL_WarpMouseInWindow(win->sdl, x, y);
    plat_PushedPointerAt(x, y);
}

bool plat_WindowConfineMouse(PlatWindow* win, int width, int height) {
    if (!g_videoUp || !win || !win->sdl || width <= 0 || height <= 0) return false;
    SDL_SetWindowGrab(win->sdl, SDL_TRUE);
    // Without a display (the offscreen driver) no window takes the input focus, which a grab
    // needs, but no pointer can leave the window either: the only one is the input pushed into
    // the queue (plat_PushMouseMove), which the window holds as a grab would.
    return !g_hasDisplay || SDL_GetWindowGrab(win->sdl) == SDL_TRUE;
}

bool plat_WindowRelativeMouse(PlatWindow* win, bool on) {
    if (!g_videoUp || !win || !win->sdl) return g_relativeMouse = false;
    if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0) return g_relativeMouse = on;
    // No relative mode in the driver: without a display the pushed pointer takes it all the same.
    return g_relativeMouse = on && !g_hasDisplay;
}

void plat_PushQuit() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}
