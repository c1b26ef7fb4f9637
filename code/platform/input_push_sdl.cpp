// Input pushed into SDL's event queue as a keyboard and a mouse would send it, for scripted runs:
// the events then take the whole road a person's input takes, from plat_PollEvent up.
//
// SDL keeps its modifier and lock state from the keyboard it reads, and a pushed event changes
// neither, so the state is kept here as the keyboard would change it (Shift, Ctrl, Alt and the
// system keys while held, Caps, Num and Scroll Lock toggled at each press) and set into SDL, which
// the key and mouse events read back. The pointer is kept here too: a pushed move goes from where
// the last pushed event or warp left it.
#include <iterator>

#include "platform/window_sdl_local.h"

namespace {

struct InpushState {
    int pointerX = 0, pointerY = 0;
    Uint32 buttons = 0;  // SDL's button mask of the buttons pushed down
    bool held[SDL_NUM_SCANCODES] = {};
};
InpushState g_inpush;

// The key of a virtual-key code: the first scancode that gives it with Num Lock on, one without
// the extended-key bit first (Enter, not the keypad's; the left Ctrl, not the right one).
SDL_Scancode inpushScancode(int vk) {
    if (vk <= 0 || vk > 0xFF) return SDL_SCANCODE_UNKNOWN;
    SDL_Scancode extended = SDL_SCANCODE_UNKNOWN;
    for (int sc = 1; sc < SDL_NUM_SCANCODES; ++sc) {
        if (plat_VkFromScancode(sc) != vk) continue;
        if (!plat_ScancodeIsExtended(sc)) return static_cast<SDL_Scancode>(sc);
        if (extended == SDL_SCANCODE_UNKNOWN) extended = static_cast<SDL_Scancode>(sc);
    }
    return extended;
}

// What the keys of the US layout type, without and with Shift (0: nothing).
struct InpushTyped {
    SDL_Scancode sc;
    char plain, shifted;
};
constexpr InpushTyped kInpushTyped[] = {
    {SDL_SCANCODE_1, '1', '!'},          {SDL_SCANCODE_2, '2', '@'},           {SDL_SCANCODE_3, '3', '#'},
    {SDL_SCANCODE_4, '4', '$'},          {SDL_SCANCODE_5, '5', '%'},           {SDL_SCANCODE_6, '6', '^'},
    {SDL_SCANCODE_7, '7', '&'},          {SDL_SCANCODE_8, '8', '*'},           {SDL_SCANCODE_9, '9', '('},
    {SDL_SCANCODE_0, '0', ')'},          {SDL_SCANCODE_SPACE, ' ', ' '},       {SDL_SCANCODE_MINUS, '-', '_'},
    {SDL_SCANCODE_EQUALS, '=', '+'},     {SDL_SCANCODE_LEFTBRACKET, '[', '{'}, {SDL_SCANCODE_RIGHTBRACKET, ']', '}'},
    {SDL_SCANCODE_BACKSLASH, '\\', '|'}, {SDL_SCANCODE_SEMICOLON, ';', ':'},   {SDL_SCANCODE_APOSTROPHE, '\'', '"'},
    {SDL_SCANCODE_GRAVE, '`', '~'},      {SDL_SCANCODE_COMMA, ',', '<'},       {SDL_SCANCODE_PERIOD, '.', '>'},
    {SDL_SCANCODE_SLASH, '/', '?'},      {SDL_SCANCODE_KP_DIVIDE, '/', '/'},   {SDL_SCANCODE_KP_MULTIPLY, '*', '*'},
    {SDL_SCANCODE_KP_MINUS, '-', '-'},   {SDL_SCANCODE_KP_PLUS, '+', '+'},
};

// The character a key-down types with the modifier and lock state as it stands; 0 for none (a key
// that types nothing, or Ctrl or Alt held).
char inpushCharOf(SDL_Scancode sc) {
    const SDL_Keymod mods = SDL_GetModState();
    if (mods & (KMOD_CTRL | KMOD_ALT)) return 0;
    const bool shift = (mods & KMOD_SHIFT) != 0;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        const bool upper = shift != ((mods & KMOD_CAPS) != 0);
        return static_cast<char>((upper ? 'A' : 'a') + (sc - SDL_SCANCODE_A));
    }
    if ((mods & KMOD_NUM) && sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return static_cast<char>('1' + (sc - SDL_SCANCODE_KP_1));
    if ((mods & KMOD_NUM) && sc == SDL_SCANCODE_KP_0) return '0';
    if ((mods & KMOD_NUM) && sc == SDL_SCANCODE_KP_PERIOD) return '.';
    for (const InpushTyped& t : kInpushTyped)
        if (t.sc == sc) return shift ? t.shifted : t.plain;
    return 0;
}

// The modifier a held key gives, or the lock a press toggles.
SDL_Keymod inpushHeldMod(SDL_Scancode sc) {
    switch (sc) {
    case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return KMOD_RSHIFT;
    case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
    case SDL_SCANCODE_RCTRL: return KMOD_RCTRL;
    case SDL_SCANCODE_LALT: return KMOD_LALT;
    case SDL_SCANCODE_RALT: return KMOD_RALT;
    case SDL_SCANCODE_LGUI: return KMOD_LGUI;
    case SDL_SCANCODE_RGUI: return KMOD_RGUI;
    default: return KMOD_NONE;
    }
}
SDL_Keymod inpushLockMod(SDL_Scancode sc) {
    switch (sc) {
    case SDL_SCANCODE_CAPSLOCK: return KMOD_CAPS;
    case SDL_SCANCODE_NUMLOCKCLEAR: return KMOD_NUM;
    case SDL_SCANCODE_SCROLLLOCK: return KMOD_SCROLL;
    default: return KMOD_NONE;
    }
}

bool inpushEvent(SDL_Event* e) { return SDL_WasInit(SDL_INIT_EVENTS) && SDL_PushEvent(e) == 1; }

bool inpushKeyEvent(SDL_Scancode sc, bool down) {
    SDL_Keymod mods = SDL_GetModState();
    if (const SDL_Keymod m = inpushHeldMod(sc)) mods = static_cast<SDL_Keymod>(down ? mods | m : mods & ~m);
    if (const SDL_Keymod m = inpushLockMod(sc); m && down && !g_inpush.held[sc])
        mods = static_cast<SDL_Keymod>(mods ^ m);
    SDL_SetModState(mods);
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = down && g_inpush.held[sc];
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    e.key.keysym.mod = static_cast<Uint16>(mods);
    g_inpush.held[sc] = down;
    if (!inpushEvent(&e)) return false;
    const char typed = down && SDL_IsTextInputActive() ? inpushCharOf(sc) : 0;
    if (!typed) return true;
    SDL_Event t;
    SDL_zero(t);
    t.type = SDL_TEXTINPUT;
    t.text.text[0] = typed;
    return inpushEvent(&t);
}

Uint8 inpushButtonOf(int vk) {
    switch (vk) {
    case 1: return SDL_BUTTON_LEFT;
    case 2: return SDL_BUTTON_RIGHT;
    case 4: return SDL_BUTTON_MIDDLE;
    default: return 0;
    }
}

bool inpushButton(Uint8 button, bool down) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = g_inpush.pointerX;
    e.button.y = g_inpush.pointerY;
    if (down) g_inpush.buttons |= SDL_BUTTON(button);
    else g_inpush.buttons &= ~SDL_BUTTON(button);
    return inpushEvent(&e);
}

}  // namespace

bool plat_PushKey(int vk, bool down) {
    if (const Uint8 button = inpushButtonOf(vk)) return inpushButton(button, down);
    const SDL_Scancode sc = inpushScancode(vk);
    return sc != SDL_SCANCODE_UNKNOWN && inpushKeyEvent(sc, down);
}

bool plat_PushChar(unsigned ch) {
    SDL_Scancode sc = SDL_SCANCODE_UNKNOWN;
    bool shift = false;
    if (ch >= 'a' && ch <= 'z') sc = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (ch - 'a'));
    if (ch >= 'A' && ch <= 'Z') sc = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (ch - 'A'));
    if (sc != SDL_SCANCODE_UNKNOWN) {
        const bool upper = ch <= 'Z';
        shift = upper != ((SDL_GetModState() & KMOD_CAPS) != 0);
    }
    for (size_t i = 0; sc == SDL_SCANCODE_UNKNOWN && i < std::size(kInpushTyped); ++i) {
        const InpushTyped& t = kInpushTyped[i];
        if (t.sc >= SDL_SCANCODE_KP_DIVIDE) break;  // the main block's keys, not the keypad's
        if (unsigned(t.plain) == ch) sc = t.sc;
        else if (unsigned(t.shifted) == ch) sc = t.sc, shift = true;
    }
    if (sc == SDL_SCANCODE_UNKNOWN) return false;
    const bool addShift = shift && !(SDL_GetModState() & KMOD_SHIFT);
    bool ok = !addShift || inpushKeyEvent(SDL_SCANCODE_LSHIFT, true);
    ok = ok && inpushKeyEvent(sc, true) && inpushKeyEvent(sc, false);
    if (addShift) ok = inpushKeyEvent(SDL_SCANCODE_LSHIFT, false) && ok;
    return ok;
}

bool plat_PushMouseTo(int x, int y) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = x - g_inpush.pointerX;
    e.motion.yrel = y - g_inpush.pointerY;
    e.motion.state = g_inpush.buttons;
    g_inpush.pointerX = x;
    g_inpush.pointerY = y;
    return inpushEvent(&e);
}

bool plat_PushMouseMove(int dx, int dy) { return plat_PushMouseTo(g_inpush.pointerX + dx, g_inpush.pointerY + dy); }

void plat_PushedPointerAt(int x, int y) {
    g_inpush.pointerX = x;
    g_inpush.pointerY = y;
}

bool plat_PushedKeyHeld(int sdlScancode) {
    return sdlScancode > 0 && sdlScancode < SDL_NUM_SCANCODES && g_inpush.held[sdlScancode];
}

Uint32 plat_PushedButtons() { return g_inpush.buttons; }
