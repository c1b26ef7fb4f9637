// The keyboard: SDL scancodes to Windows virtual-key codes (the program's key codes stay the
// virtual-key codes), and the lock keys.
//
// Scancodes name key positions, so the table follows the US layout, as the game's key bindings
// do. Left and right Shift, Ctrl and Alt give the shared codes, as key messages carry them.
// The lock-key state is the program's own: SDL's modifier state, which follows the lock keys
// as they are pressed and which the program may set (no platform lets it switch the lights).
#include <SDL.h>

#include <array>
#include <cstdint>

#include "platform/window_sdl_local.h"

namespace {

enum : uint16_t { EXT = 0x100 };  // the key data carries the extended-key bit

struct KeyVk {
    SDL_Scancode sc;
    uint16_t vk;  // virtual key, plus EXT
};

constexpr KeyVk kKeys[] = {
    {SDL_SCANCODE_0, '0'},
    {SDL_SCANCODE_RETURN, 0x0D},
    {SDL_SCANCODE_ESCAPE, 0x1B},
    {SDL_SCANCODE_BACKSPACE, 0x08},
    {SDL_SCANCODE_TAB, 0x09},
    {SDL_SCANCODE_SPACE, 0x20},
    {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_EQUALS, 0xBB},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_NONUSHASH, 0xDC},
    {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},
    {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
    {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_SCROLLLOCK, 0x91},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90 | EXT},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C | EXT},
    {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_INSERT, 0x2D | EXT},
    {SDL_SCANCODE_HOME, 0x24 | EXT},
    {SDL_SCANCODE_PAGEUP, 0x21 | EXT},
    {SDL_SCANCODE_DELETE, 0x2E | EXT},
    {SDL_SCANCODE_END, 0x23 | EXT},
    {SDL_SCANCODE_PAGEDOWN, 0x22 | EXT},
    {SDL_SCANCODE_RIGHT, 0x27 | EXT},
    {SDL_SCANCODE_LEFT, 0x25 | EXT},
    {SDL_SCANCODE_DOWN, 0x28 | EXT},
    {SDL_SCANCODE_UP, 0x26 | EXT},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F | EXT},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_ENTER, 0x0D | EXT},
    {SDL_SCANCODE_KP_0, 0x60},
    {SDL_SCANCODE_KP_PERIOD, 0x6E},
    {SDL_SCANCODE_KP_COMMA, 0x6C},
    {SDL_SCANCODE_APPLICATION, 0x5D | EXT},
    {SDL_SCANCODE_MENU, 0x5D | EXT},
    {SDL_SCANCODE_EXECUTE, 0x2B},
    {SDL_SCANCODE_HELP, 0x2F},
    {SDL_SCANCODE_SELECT, 0x29},
    {SDL_SCANCODE_CANCEL, 0x03},
    {SDL_SCANCODE_CLEAR, 0x0C},
    {SDL_SCANCODE_SEPARATOR, 0x6C},
    {SDL_SCANCODE_CRSEL, 0xF7},
    {SDL_SCANCODE_EXSEL, 0xF8},
    {SDL_SCANCODE_INTERNATIONAL4, 0x1C},
    {SDL_SCANCODE_INTERNATIONAL5, 0x1D},
    {SDL_SCANCODE_LANG1, 0x15},
    {SDL_SCANCODE_LANG2, 0x19},
    {SDL_SCANCODE_LCTRL, 0x11},
    {SDL_SCANCODE_LSHIFT, 0x10},
    {SDL_SCANCODE_LALT, 0x12},
    {SDL_SCANCODE_LGUI, 0x5B | EXT},
    {SDL_SCANCODE_RCTRL, 0x11 | EXT},
    {SDL_SCANCODE_RSHIFT, 0x10},
    {SDL_SCANCODE_RALT, 0x12 | EXT},
    {SDL_SCANCODE_RGUI, 0x5C | EXT},
    {SDL_SCANCODE_MUTE, 0xAD | EXT},
    {SDL_SCANCODE_AUDIOMUTE, 0xAD | EXT},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE | EXT},
    {SDL_SCANCODE_VOLUMEUP, 0xAF | EXT},
    {SDL_SCANCODE_AUDIONEXT, 0xB0 | EXT},
    {SDL_SCANCODE_AUDIOPREV, 0xB1 | EXT},
    {SDL_SCANCODE_AUDIOSTOP, 0xB2 | EXT},
    {SDL_SCANCODE_AUDIOPLAY, 0xB3 | EXT},
    {SDL_SCANCODE_MAIL, 0xB4 | EXT},
    {SDL_SCANCODE_MEDIASELECT, 0xB5 | EXT},
    {SDL_SCANCODE_COMPUTER, 0xB6 | EXT},
    {SDL_SCANCODE_CALCULATOR, 0xB7 | EXT},
    {SDL_SCANCODE_AC_BACK, 0xA6 | EXT},
    {SDL_SCANCODE_AC_FORWARD, 0xA7 | EXT},
    {SDL_SCANCODE_AC_REFRESH, 0xA8 | EXT},
    {SDL_SCANCODE_AC_STOP, 0xA9 | EXT},
    {SDL_SCANCODE_AC_SEARCH, 0xAA | EXT},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xAB | EXT},
    {SDL_SCANCODE_AC_HOME, 0xAC | EXT},
    {SDL_SCANCODE_SLEEP, 0x5F | EXT},
};

constexpr auto kTable = [] {
    std::array<uint16_t, SDL_NUM_SCANCODES> t{};
    for (int i = 0; i < 26; i++) t[SDL_SCANCODE_A + i] = static_cast<uint16_t>('A' + i);
    for (int i = 0; i < 9; i++) t[SDL_SCANCODE_1 + i] = static_cast<uint16_t>('1' + i);
    for (int i = 0; i < 9; i++) t[SDL_SCANCODE_KP_1 + i] = static_cast<uint16_t>(0x61 + i);
    for (int i = 0; i < 12; i++) t[SDL_SCANCODE_F1 + i] = static_cast<uint16_t>(0x70 + i);
    for (int i = 0; i < 12; i++) t[SDL_SCANCODE_F13 + i] = static_cast<uint16_t>(0x7C + i);
    for (const KeyVk& k : kKeys) t[k.sc] = k.vk;
    return t;
}();

// With Num Lock off the keypad gives the keys printed under its digits: 1..9, 0 and the point.
constexpr uint8_t kKeypadNavigation[11] = {0x23, 0x28, 0x22, 0x25, 0x0C, 0x27, 0x24, 0x26, 0x21, 0x2D, 0x2E};

uint16_t entry(int sc) { return sc >= 0 && sc < SDL_NUM_SCANCODES ? kTable[sc] : 0; }

struct LockKey {
    SDL_Keymod mod;
    SDL_Scancode sc;
};

LockKey lockKey(int vk) {
    switch (vk) {
    case 0x14: return {KMOD_CAPS, SDL_SCANCODE_CAPSLOCK};
    case 0x90: return {KMOD_NUM, SDL_SCANCODE_NUMLOCKCLEAR};
    case 0x91: return {KMOD_SCROLL, SDL_SCANCODE_SCROLLLOCK};
    default: return {KMOD_NONE, SDL_SCANCODE_UNKNOWN};
    }
}

void pushKey(Uint32 type, SDL_Scancode sc) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    SDL_PushEvent(&e);
}

}  // namespace

int plat_VkFromScancode(int sc) { return entry(sc) & 0xFF; }

bool plat_ScancodeIsExtended(int sc) { return (entry(sc) & EXT) != 0; }

int plat_VkFromKey(int sc, bool numLock) {
    if (numLock || sc < SDL_SCANCODE_KP_1 || sc > SDL_SCANCODE_KP_PERIOD) return plat_VkFromScancode(sc);
    return kKeypadNavigation[sc - SDL_SCANCODE_KP_1];
}

bool plat_LockKeyOn(int vk) {
    LockKey k = lockKey(vk);
    if (k.mod == KMOD_NONE) return false;
    return (SDL_GetModState() & k.mod) != 0 || SDL_GetKeyboardState(nullptr)[k.sc] != 0 || plat_PushedKeyHeld(k.sc);
}

void plat_SetLockKey(int vk, bool on) {
    LockKey k = lockKey(vk);
    if (k.mod == KMOD_NONE) return;
    SDL_Keymod state = SDL_GetModState();
    SDL_SetModState(static_cast<SDL_Keymod>(on ? state | k.mod : state & ~k.mod));
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    pushKey(SDL_KEYDOWN, k.sc);
    pushKey(SDL_KEYUP, k.sc);
}
