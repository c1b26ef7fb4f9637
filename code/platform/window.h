// The window and its events: one top-level window through SDL2.
//
// Without a display the video layer falls back to SDL's offscreen driver, so the program and the
// tests run headless; `plat_HasDisplay` tells which one is in use.
#pragma once

#include <cstdint>

struct PlatWindow;

// Starts SDL's video and event subsystems once. Tries the configured driver first and, when that
// fails (no display), the offscreen driver. Returns false when no video driver can start at all.
bool plat_VideoStart();
void plat_VideoStop();
// True when a real display is in use (not the offscreen driver).
bool plat_HasDisplay();
// Size of the desktop (the current mode of the first display); 640x480 when unknown.
void plat_DesktopSize(int* width, int* height);
// Colour depth of the desktop as the program counts it: 16 for 16-bit modes, else 32.
int plat_DesktopBitsPerPixel();

enum : uint32_t {
    PLAT_WINDOW_HIDDEN = 1u << 0,
    PLAT_WINDOW_FULLSCREEN = 1u << 1,
    PLAT_WINDOW_RESIZABLE = 1u << 2,
    // No window on any display, only its record and size: for the null graphics device, which
    // draws nowhere. Video is not started for it, so no display or GL driver is opened.
    PLAT_WINDOW_HEADLESS = 1u << 3,
};

// Creates the window with a client area of w x h at (x, y) on the desktop. The window is always
// OpenGL-capable, so the graphics device can attach a context to it (a headless one excepted).
// Every window call accepts a headless window: it keeps the size it is given and ignores the rest.
PlatWindow* plat_WindowCreate(const char* title, int x, int y, int w, int h, uint32_t flags);
void plat_WindowDestroy(PlatWindow* win);
void plat_WindowSetClientSize(PlatWindow* win, int w, int h);
void plat_WindowSetPosition(PlatWindow* win, int x, int y);
void plat_WindowSetFullscreen(PlatWindow* win, bool fullscreen);
void plat_WindowShow(PlatWindow* win);
void plat_WindowHide(PlatWindow* win);
void plat_WindowRaise(PlatWindow* win);
void plat_WindowClientSize(const PlatWindow* win, int* w, int* h);
void plat_WindowMinimize(PlatWindow* win);
void plat_WindowRestore(PlatWindow* win);
// Shows or hides the mouse cursor over the program's windows.
void plat_ShowCursor(bool show);

// Events, already translated into the program's terms: keys carry Windows virtual-key codes.
enum PlatEventType : int {
    PLAT_EV_NONE = 0,
    PLAT_EV_QUIT,   // the process was asked to end (SIGINT, SIGTERM, last window gone)
    PLAT_EV_CLOSE,  // the window's close button
    PLAT_EV_KEYDOWN,
    PLAT_EV_KEYUP,
    // One character of typed text (Latin-1 when it fits, else '?'); also, right after its key-down,
    // the character of a key that types no text: Backspace 8, Tab 9, Enter 13, Escape 27, a letter
    // with Ctrl 1 to 26 (none with Alt). No key-down is followed by two.
    PLAT_EV_CHAR,
    PLAT_EV_MOUSEMOVE,
    PLAT_EV_MOUSEDOWN,
    PLAT_EV_MOUSEUP,
    PLAT_EV_WHEEL,
    PLAT_EV_FOCUS_GAINED,
    PLAT_EV_FOCUS_LOST,
    PLAT_EV_MINIMIZED,
    PLAT_EV_RESTORED,
    PLAT_EV_EXPOSED,
    PLAT_EV_RESIZED,
};

struct PlatEvent {
    PlatEventType type = PLAT_EV_NONE;
    int vk = 0;             // keys: Windows virtual-key code (0 when the key has none)
    int scancode = 0;       // keys: SDL scancode
    bool repeat = false;    // keys: auto-repeat
    bool extended = false;  // keys: the extended-key bit of the key data
    unsigned ch = 0;        // PLAT_EV_CHAR
    int x = 0, y = 0;       // mouse position in client pixels; PLAT_EV_RESIZED: new size
    int dx = 0, dy = 0;     // mouse motion
    int button = 0;         // 1 left, 2 middle, 3 right
    int wheel = 0;          // wheel rotation, 120 per notch (less on smooth wheels), positive away
                            // from the user
    // Mouse events: the Windows key-state word after the event (1 left, 2 right, 4 Shift,
    // 8 Ctrl, 0x10 middle).
    unsigned keyState = 0;
};

// Takes the next waiting event; false when none is waiting. Scripted events come first, also
// while no video is up.
bool plat_PollEvent(PlatEvent* ev);
// Waits at most `ms` milliseconds for the window system to have an event to take (a key, the
// mouse, a change of the window) and says whether one is waiting. Where the window system cannot
// wait without polling (no display: the offscreen driver takes no input but what the program
// queues itself; or a controller is open, whose state SDL polls) it sleeps the whole time.
bool plat_WaitEvent(unsigned ms);
// Scripted input for headless runs and tests: queued events that plat_PollEvent hands out before
// the system's; a key is queued as its press and its release.
void plat_ScriptEvent(const PlatEvent& ev);
void plat_ScriptKey(int vk);
// A key held back until the program asks for input (plat_InputPrompt): the answer to a wait for a
// key that flushes what was typed before it.
void plat_ScriptAnswerKey(int vk);
// Called by a wait for input once it has flushed the typed keys: releases the held answers, pressed
// through the window system's queue (plat_PushKey) while its events run.
void plat_InputPrompt();
bool plat_TakeScriptedEvent(PlatEvent* ev);
void plat_ClearScriptedEvents();
// From now on SIGINT and SIGTERM become a PLAT_EV_QUIT event (taken once video is up), also when
// the process was started with them ignored or blocked. plat_VideoStart does it too.
void plat_CatchQuitSignals();
// Queues a quit event (used by signal handlers and tests).
void plat_PushQuit();
// Input as a keyboard and a mouse send it, pushed into the window system's own event queue (for
// scripted runs: it then takes the whole road a person's input takes). False when the window
// system's events are not running or the code names no key.
// A key pressed or released: `vk` a virtual-key code (its key on the US layout; a keypad digit with
// Num Lock off gives the key printed under it, as the keyboard does), 1, 2 and 4 the left, right
// and middle mouse buttons at the pointer. Shift, Ctrl, Alt and the system keys count as held
// until released; a press of Caps, Num or Scroll Lock toggles its lock; a key-down that types a
// character (the layout's, with Shift and Caps Lock; none while Ctrl or Alt is held) is followed by
// its text, when the window takes text.
bool plat_PushKey(int vk, bool down);
// Types one printable ASCII character: its key pressed and released, with Shift held around it
// when the character needs Shift and it is not held already.
bool plat_PushChar(unsigned ch);
// Moves the pointer to a point of the window's client area, or by dx, dy from where the last pushed
// event or warp left it; the buttons pushed down are held during the move (the event carries the
// whole movement, as in relative mouse mode).
bool plat_PushMouseTo(int x, int y);
bool plat_PushMouseMove(int dx, int dy);
// Takes the next waiting mouse movement or button event, leaving every other event queued.
bool plat_PollMouseEvent(PlatEvent* ev);
// Puts the mouse cursor at a point of the window's client area.
void plat_WindowWarpMouse(PlatWindow* win, int x, int y);
// Confines the mouse to the window's client area (of width x height); true when it is held there.
bool plat_WindowConfineMouse(PlatWindow* win, int width, int height);
// Relative mouse mode: the pointer is hidden and held, and each mouse movement event carries the
// whole movement in dx, dy, however far it goes (its position stays inside the window). True
// when the mode is on. Without a display the only pointer is the pushed one, which takes the mode
// as a real one would; a display whose driver has no relative mode leaves it off (false).
bool plat_WindowRelativeMouse(PlatWindow* win, bool on);

// SDL scancode to Windows virtual-key code; 0 for keys that have none.
int plat_VkFromScancode(int sdlScancode);
// The same for a key press with Num Lock on or off: without it the keypad gives the keys
// printed under its digits (Home, Up, ..., Insert, Delete).
int plat_VkFromKey(int sdlScancode, bool numLock);
// True for keys whose key data carries the extended-key bit (right Ctrl and Alt, the arrows and
// the block above them, keypad Enter and Divide, the Windows keys).
bool plat_ScancodeIsExtended(int sdlScancode);

// Lock keys (virtual keys 0x14 Caps Lock, 0x90 Num Lock, 0x91 Scroll Lock). Their state is kept
// by the program, starting from the keyboard's and following the lock keys as they are pressed.
// True while the lock is on or its key is held down.
bool plat_LockKeyOn(int vk);
// Sets a lock key's state and queues a press and a release of that key, as a real key would.
void plat_SetLockKey(int vk, bool on);
