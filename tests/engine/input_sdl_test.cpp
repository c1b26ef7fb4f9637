// Mouse, keys and a controller fed through SDL, as the running program gets them, and read back
// through the engine's input calls.
#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/input.h"
#include "engine/sys.h"
#include "platform/joy.h"
#include "platform/window.h"

namespace {

void push(const SDL_Event& e) { ASSERT_EQ(1, SDL_PushEvent(const_cast<SDL_Event*>(&e))); }

void pushKey(Uint32 type, SDL_Scancode sc) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = sc;
    push(e);
}

std::vector<PlatEvent> drain() {
    std::vector<PlatEvent> out;
    PlatEvent ev;
    while (plat_PollEvent(&ev)) out.push_back(ev);
    return out;
}

// A 640 x 480 window, as the game has.
class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat_VideoStart());
        win = plat_WindowCreate("input", 0, 0, 640, 480, 0);
        ASSERT_NE(nullptr, win);
        SDL_Event m{};
        m.type = SDL_MOUSEMOTION;  // no buttons held, whatever an earlier test in this process pressed
        push(m);
        drain();
    }
    void TearDown() override {
        sys_SetMouseHandler(nullptr);
        sys_State.window = nullptr;
        plat_WindowDestroy(win);
        plat_VideoStop();
    }
    PlatWindow* win = nullptr;
};

TEST(Keymap, ScancodesGiveVirtualKeys) {
    struct Case {
        int sc;
        int vk;
        bool extended;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, 'A', false},
        {SDL_SCANCODE_Z, 'Z', false},
        {SDL_SCANCODE_0, '0', false},
        {SDL_SCANCODE_9, '9', false},
        {SDL_SCANCODE_F1, 0x70, false},
        {SDL_SCANCODE_F12, 0x7B, false},
        {SDL_SCANCODE_F13, 0x7C, false},
        {SDL_SCANCODE_F24, 0x87, false},
        {SDL_SCANCODE_RETURN, 0x0D, false},
        {SDL_SCANCODE_KP_ENTER, 0x0D, true},
        {SDL_SCANCODE_LCTRL, 0x11, false},
        {SDL_SCANCODE_RCTRL, 0x11, true},
        {SDL_SCANCODE_RSHIFT, 0x10, false},
        {SDL_SCANCODE_RALT, 0x12, true},
        {SDL_SCANCODE_GRAVE, 0xC0, false},
        {SDL_SCANCODE_SEMICOLON, 0xBA, false},
        {SDL_SCANCODE_SLASH, 0xBF, false},
        {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, false},
        {SDL_SCANCODE_KP_7, 0x67, false},
        {SDL_SCANCODE_KP_0, 0x60, false},
        {SDL_SCANCODE_KP_DIVIDE, 0x6F, true},
        {SDL_SCANCODE_KP_PERIOD, 0x6E, false},
        {SDL_SCANCODE_DELETE, 0x2E, true},
        {SDL_SCANCODE_PAGEDOWN, 0x22, true},
        {SDL_SCANCODE_CAPSLOCK, 0x14, false},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, true},
        {SDL_SCANCODE_SCROLLLOCK, 0x91, false},
        {SDL_SCANCODE_PAUSE, 0x13, false},
        {SDL_SCANCODE_PRINTSCREEN, 0x2C, true},
        {SDL_SCANCODE_LGUI, 0x5B, true},
        {SDL_SCANCODE_APPLICATION, 0x5D, true},
        {SDL_SCANCODE_AUDIOPLAY, 0xB3, true},
        {SDL_SCANCODE_UNKNOWN, 0, false},
        {SDL_SCANCODE_KP_00, 0, false},
        {-1, 0, false},
        {SDL_NUM_SCANCODES, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.vk, plat_VkFromScancode(c.sc)) << c.sc;
        EXPECT_EQ(c.extended, plat_ScancodeIsExtended(c.sc)) << c.sc;
    }
    const std::pair<SDL_Scancode, int> keypad[] = {
        {SDL_SCANCODE_KP_1, 0x23}, {SDL_SCANCODE_KP_5, 0x0C},      {SDL_SCANCODE_KP_8, 0x26},
        {SDL_SCANCODE_KP_0, 0x2D}, {SDL_SCANCODE_KP_PERIOD, 0x2E}, {SDL_SCANCODE_KP_PLUS, 0x6B},
    };
    for (auto [sc, vk] : keypad) {
        EXPECT_EQ(vk, plat_VkFromKey(sc, false)) << sc;
        EXPECT_EQ(plat_VkFromScancode(sc), plat_VkFromKey(sc, true)) << sc;
    }
}

TEST_F(Headless, KeysArriveAsVirtualKeys) {
    input_SetNumLock(1);
    drain();
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER);
    pushKey(SDL_KEYUP, SDL_SCANCODE_KP_4);
    std::vector<PlatEvent> evs = drain();
    input_SetNumLock(0);  // queues its own press and release
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_KP_4);
    for (const PlatEvent& e : drain()) evs.push_back(e);
    std::erase_if(evs, [](const PlatEvent& e) { return e.type == PLAT_EV_CHAR; });  // Enter's 13: below
    ASSERT_EQ(5u, evs.size());
    EXPECT_EQ(PLAT_EV_KEYDOWN, evs[0].type);
    EXPECT_EQ(0x0D, evs[0].vk);
    EXPECT_TRUE(evs[0].extended);
    EXPECT_EQ(PLAT_EV_KEYUP, evs[1].type);
    EXPECT_EQ(0x64, evs[1].vk);
    EXPECT_EQ(PLAT_EV_KEYDOWN, evs[2].type);
    EXPECT_EQ(0x90, evs[2].vk);
    EXPECT_EQ(PLAT_EV_KEYUP, evs[3].type);
    EXPECT_EQ(0x90, evs[3].vk);
    EXPECT_EQ(0x25, evs[4].vk) << "keypad 4 with Num Lock off";
}

TEST_F(Headless, LockKeyInTheWantedStateSendsNothing) {
    input_CapsLockOff();
    drain();
    input_CapsLockOff();
    EXPECT_TRUE(drain().empty());
    input_SetLockKey(VK_LOCK_CAPS, 1);
    EXPECT_EQ(1, input_IsCapsLockOn());
    std::vector<PlatEvent> evs = drain();
    ASSERT_EQ(2u, evs.size());
    EXPECT_EQ(PLAT_EV_KEYDOWN, evs[0].type);
    EXPECT_EQ(VK_LOCK_CAPS, evs[0].vk);
    EXPECT_EQ(PLAT_EV_KEYUP, evs[1].type);
    input_CapsLockOff();
}

// The events taken, one word each: "dVK" a key-down, "uVK" a key-up (VK in hex), "cX" a character
// ("c#N" a control character),
// "mX,Y,KEYSTATE" a move, "bBUTTON,X,Y,KEYSTATE" a button pressed, "rBUTTON" one released.
std::string takenWords() {
    std::string out;
    char word[48];
    for (const PlatEvent& e : drain()) {
        word[0] = 0;
        if (e.type == PLAT_EV_KEYDOWN || e.type == PLAT_EV_KEYUP)
            std::snprintf(word, sizeof word, "%c%X", e.type == PLAT_EV_KEYDOWN ? 'd' : 'u', unsigned(e.vk));
        if (e.type == PLAT_EV_CHAR && e.ch >= ' ') std::snprintf(word, sizeof word, "c%c", char(e.ch));
        if (e.type == PLAT_EV_CHAR && e.ch < ' ') std::snprintf(word, sizeof word, "c#%u", e.ch);
        if (e.type == PLAT_EV_MOUSEMOVE) std::snprintf(word, sizeof word, "m%d,%d,%X", e.x, e.y, e.keyState);
        if (e.type == PLAT_EV_MOUSEDOWN)
            std::snprintf(word, sizeof word, "b%d,%d,%d,%X", e.button, e.x, e.y, e.keyState);
        if (e.type == PLAT_EV_MOUSEUP) std::snprintf(word, sizeof word, "r%d", e.button);
        out += (out.empty() ? "" : " ") + std::string(word);
    }
    return out;
}

// Keys pushed as a keyboard sends them: the characters they type, the modifiers held and the locks
// they toggle follow, as the events read them back (the keypad's digits with Num Lock, Ctrl on the
// mouse's key state, Caps Lock on the letters).
TEST_F(Headless, PushedKeysTypeHoldAndToggleAsAKeyboardDoes) {
    SDL_SetModState(KMOD_NUM);  // as the program leaves it at start-up
    SDL_StartTextInput();
    // Each key is taken before the next is pushed, as the program takes a person's keys: the
    // modifier and lock state is read when an event is taken.
    std::string taken;
    const auto took = [&taken] {
        const std::string words = takenWords();
        taken += (taken.empty() || words.empty() ? "" : " ") + words;
    };
    const auto press = [&](std::initializer_list<std::pair<int, bool>> keys) {
        for (auto [vk, down] : keys) {
            EXPECT_TRUE(plat_PushKey(vk, down)) << vk;
            took();
        }
    };
    const auto tap = [&](int vk) { press({{vk, true}, {vk, false}}); };
    struct Case {
        const char* what;
        std::function<void()> keys;
        const char* taken;
    };
    const Case cases[] = {
        {"a letter", [&] { tap('A'); }, "d41 ca u41"},
        {"Shift and 1",
         [&] {
             press({{0x10, true}, {'1', true}, {'1', false}, {0x10, false}});
         },
         "d10 d31 c! u31 u10"},
        {"Ctrl and J: its control character",
         [&] {
             press({{0x11, true}, {'J', true}, {'J', false}, {0x11, false}});
         },
         "d11 d4A c#10 u4A u11"},
        {"Ctrl, Shift and Z: the same character as Ctrl and Z",
         [&] {
             press({{0x11, true}, {0x10, true}, {'Z', true}, {'Z', false}, {0x10, false}, {0x11, false}});
         },
         "d11 d10 d5A c#26 u5A u10 u11"},
        {"Alt and J: none",
         [&] {
             press({{0x12, true}, {'J', true}, {'J', false}, {0x12, false}});
         },
         "d12 d4A u4A u12"},
        {"Backspace, Tab, Escape",
         [&] {
             press({{8, true}, {8, false}, {9, true}, {9, false}, {27, true}, {27, false}});
         },
         "d8 c#8 u8 d9 c#9 u9 d1B c#27 u1B"},
        {"Ctrl and 1: none",
         [&] {
             press({{0x11, true}, {'1', true}, {'1', false}, {0x11, false}});
         },
         "d11 d31 u31 u11"},
        {"Caps Lock, a letter, Shift and a letter, Caps Lock",
         [&] {
             tap(0x14);
             tap('B');
             press({{0x10, true}, {'B', true}, {'B', false}, {0x10, false}});
             tap(0x14);
             tap('B');
         },
         "d14 u14 d42 cB u42 d10 d42 cb u42 u10 d14 u14 d42 cb u42"},
        {"keypad 0 with Num Lock, Num Lock off, keypad 0, Num Lock on",
         [&] {
             tap(0x60);
             tap(0x90);
             tap(0x60);
             tap(0x90);
         },
         "d60 c0 u60 d90 u90 d2D u2D d90 u90"},
        {"Enter", [&] { tap(0x0D); }, "dD c#13 uD"},
        {"a character that needs Shift",
         [&] {
             EXPECT_TRUE(plat_PushChar('?'));
             took();
         },
         "d10 dBF c? uBF u10"},
        {"the left button, dragged, released; the right one with Ctrl held",
         [&] {
             EXPECT_TRUE(plat_PushMouseTo(100, 50));
             took();
             press({{1, true}});
             EXPECT_TRUE(plat_PushMouseMove(5, -5));
             took();
             press({{1, false}, {0x11, true}, {2, true}, {2, false}, {0x11, false}});
         },
         "m100,50,0 b1,100,50,1 m105,45,1 r1 d11 b3,105,45,A r3 u11"},
        {"the left button held through a warp, which SDL's own state does not know of",
         [&] {
             press({{1, true}});
             plat_WindowWarpMouse(win, 320, 240);
             took();
             press({{1, false}});
         },
         "b1,105,45,1 m320,240,1 r1"},
    };
    for (const Case& c : cases) {
        taken.clear();
        c.keys();
        EXPECT_EQ(c.taken, taken) << c.what;
    }
    EXPECT_FALSE(plat_PushKey(0, true));
    EXPECT_FALSE(plat_PushKey(0x07, true)) << "a code no key gives";
    EXPECT_FALSE(plat_PushChar('\n'));
    EXPECT_EQ("", takenWords());
    EXPECT_EQ(KMOD_NUM, SDL_GetModState()) << "every key released, the locks as they were";
}

// The keys SDL sends no text for carry their character as the key messages do, the keypad's Enter
// too, and a text event the window system sends for such a key as well is dropped: no key types
// twice; the keys that type through text events get no second character of their own.
TEST_F(Headless, KeysWithoutTextCarryTheirCharacterOnce) {
    const auto key = [](Uint32 type, SDL_Scancode sc, Uint16 mod) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        push(e);
    };
    const auto text = [](const char* t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", t);
        push(e);
    };
    key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, KMOD_NUM);
    key(SDL_KEYUP, SDL_SCANCODE_KP_ENTER, KMOD_NUM);
    key(SDL_KEYDOWN, SDL_SCANCODE_C, KMOD_LCTRL);
    text("c");  // a backend that types the letter with Ctrl
    key(SDL_KEYUP, SDL_SCANCODE_C, KMOD_LCTRL);
    key(SDL_KEYDOWN, SDL_SCANCODE_Q, KMOD_NONE);
    text("q");
    text("u");  // a second text of one key, as an input method sends it, is text all the same
    key(SDL_KEYUP, SDL_SCANCODE_Q, KMOD_NONE);
    EXPECT_EQ("dD c#13 uD d43 c#3 u43 d51 cq cu u51", takenWords());
}

// The mouse in windows of every size, moved as a person's hand moves it (pushed into SDL's queue):
// while the game holds it, a move far larger than the window turns by the whole move; given back
// to the menus, the pointer is at the window's own centre, and a read there measures from that
// centre, not from a fixed point of a 640 x 480 window.
TEST_F(Headless, AHeldMouseCountsTheWholeMoveAndAFreeOneTheWindowsOwnCentre) {
    struct Case {
        int width, height;
    };
    const Case cases[] = {{640, 480}, {1024, 768}, {1600, 1200}, {320, 240}};
    for (const Case& c : cases) {
        PlatWindow* sized = plat_WindowCreate("input", 0, 0, c.width, c.height, 0);
        ASSERT_NE(nullptr, sized);
        sys_State.window = sized;
        input_Reset();
        sys_HoldMouse(1);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(plat_PushMouseMove(1500, -400));
        pump_messages();  // the frame takes the window's events before it reads the mouse
        sys_ReadMouseMove();
        EXPECT_EQ(4500, input_State.mouse.dx) << c.width;
        EXPECT_EQ(-1200, input_State.mouse.dy) << c.width;
        ASSERT_TRUE(plat_PushMouseMove(-9000, 2500));
        EXPECT_EQ(2500, sys_ReadMouseMove()) << c.width;
        EXPECT_EQ(-9000, input_State.mouse.dx) << c.width;
        sys_ReadMouseMove();  // nothing moved: no turn
        EXPECT_EQ(0, input_State.mouse.dx) << c.width;

        sys_HoldMouse(0);
        EXPECT_EQ(c.width / 2, input_State.mouse.x) << c.width;
        EXPECT_EQ(c.height / 2, input_State.mouse.y) << c.width;
        sys_ReadMouseMove();
        ASSERT_TRUE(plat_PushMouseMove(40, -30));
        sys_ReadMouseMove();
        EXPECT_EQ(40, input_State.mouse.dx) << c.width;
        EXPECT_EQ(-30, input_State.mouse.dy) << c.width;
        EXPECT_EQ(c.width / 2, input_State.mouse.x) << c.width;
        sys_State.window = nullptr;
        plat_WindowDestroy(sized);
    }
}

std::vector<std::pair<int, uint32_t>> g_events;
int recordEvent(int event, uint32_t keyState) {
    g_events.push_back({event, keyState});
    return 0;
}

TEST_F(Headless, ReadMouseMoveDispatchesAndRecentres) {
    sys_State.window = win;
    sys_SetMouseHandler(recordEvent);
    g_events.clear();
    sys_CenterCursor();
    EXPECT_EQ(320, input_State.mouse.x);
    EXPECT_EQ(240, input_State.mouse.y);
    sys_ReadMouseMove();

    pushKey(SDL_KEYDOWN, SDL_SCANCODE_B);  // not a mouse message: stays queued
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.clicks = 2;
    b.button.x = 100;
    b.button.y = 50;
    push(b);
    b.type = SDL_MOUSEBUTTONUP;
    push(b);
    g_events.clear();
    plat_WindowWarpMouse(win, 330, 235);

    EXPECT_EQ(-5, sys_ReadMouseMove());
    EXPECT_EQ(10, input_State.mouse.dx);
    EXPECT_EQ(-5, input_State.mouse.dy);
    EXPECT_EQ(320, input_State.mouse.x);
    EXPECT_EQ(240, input_State.mouse.y);
    // The last read's recentring arrives as a move, then the messages in order; a second click
    // is a plain press, as the window asks for no double clicks.
    const std::vector<std::pair<int, uint32_t>> want = {
        {MOUSE_EV_MOVE, 0}, {MOUSE_EV_LDOWN, 1}, {MOUSE_EV_LUP, 0}, {MOUSE_EV_MOVE, 0}};
    EXPECT_EQ(want, g_events);

    std::vector<PlatEvent> rest = drain();
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(PLAT_EV_KEYDOWN, rest[0].type);
    EXPECT_EQ('B', rest[0].vk);
}

TEST_F(Headless, WheelAndButtonsBecomeMouseMessages) {
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.y = 1;
    w.wheel.preciseY = 0.5f;  // a smooth wheel: half a notch
    push(w);
    push(w);
    w.wheel.y = -1;
    w.wheel.preciseY = -1.0f;
    w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    push(w);
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_RIGHT;
    b.button.clicks = 1;
    b.button.x = -3;
    b.button.y = 7;
    push(b);
    b.button.button = SDL_BUTTON_X1;
    push(b);

    std::vector<MouseMessage> msgs;
    for (const PlatEvent& e : drain()) {
        MouseMessage m;
        if (sys_MouseMessage(e, &m)) msgs.push_back(m);
    }
    ASSERT_EQ(4u, msgs.size()) << "the extra button has no message";
    for (int i = 0; i < 3; i++) EXPECT_EQ(MOUSEMSG_WHEEL, msgs[i].message);
    EXPECT_EQ(60u << 16, msgs[0].keyState);
    EXPECT_EQ(120u << 16, msgs[2].keyState) << "a flipped wheel turns the other way";
    EXPECT_EQ(MOUSEMSG_RBUTTONDOWN, msgs[3].message);
    EXPECT_EQ(2u, msgs[3].keyState);
    EXPECT_EQ(0x0007FFFDu, msgs[3].position);

    sys_SetMouseHandler(recordEvent);
    g_events.clear();
    input_State.mouse.wheel = 0;  // no part notch left by an earlier test
    for (const MouseMessage& m : msgs) sys_DispatchMouse(m.keyState, m.position, m.message, 0);
    ASSERT_EQ(3u, g_events.size());
    EXPECT_EQ(MOUSE_EV_WHEEL_UP, g_events[0].first);
    EXPECT_EQ(MOUSE_EV_WHEEL_UP, g_events[1].first);
    EXPECT_EQ(MOUSE_EV_RDOWN, g_events[2].first);
}

TEST(WindowProcedure, EventsReachTheKeyQueueAndTheListeners) {
    input_ResetKeyboard();
    ASSERT_EQ(1, sys_CreateMainWindow(nullptr, 1));
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;  // no buttons held, whatever earlier tests pressed
    push(m);
    drain();
    sys_SetMouseHandler(recordEvent);
    g_events.clear();

    pushKey(SDL_KEYDOWN, SDL_SCANCODE_B);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.text[0] = 'b';
    push(t);
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.x = 100;
    b.button.y = 50;
    push(b);
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.y = -1;
    w.wheel.preciseY = -1.0f;
    push(w);
    pump_messages();

    EXPECT_EQ('B' | ('b' << 8), static_cast<int>(input_GetKey()));
    EXPECT_EQ(0u, input_GetKey());
    const std::vector<std::pair<int, uint32_t>> want = {{MOUSE_EV_LDOWN, 1}, {MOUSE_EV_WHEEL_DOWN, 0xFF880001u}};
    EXPECT_EQ(want, g_events);
    EXPECT_EQ(100, input_State.mouse.x);
    EXPECT_EQ(50, input_State.mouse.y);

    sys_DestroyWindow();  // releases the listener table
    EXPECT_EQ(nullptr, input_State.mouse.listeners);
    EXPECT_EQ(0u, input_State.mouse.listenerCount);
    plat_VideoStop();
}

TEST(SdlController, VirtualStickIsPolledIntoJoyState) {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_JOYSTICK));
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 6, 12, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(nullptr, stick);

    plat_JoyUse(plat_JoyBackendSdl());
    input_InitDirectInput(nullptr, nullptr);
    InputDevice* d = input_State.selected.device;
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(INPUT_KIND_DIRECT, d->kind);
    EXPECT_EQ(1, input_State.selected.usable);
    EXPECT_EQ(1, input_State.selected.rudder) << "the sixth axis";
    EXPECT_EQ(0, input_State.selected.slider);
    EXPECT_EQ(1, input_State.selected.hat[0]);
    EXPECT_EQ(0, input_State.selected.hat[1]);

    SDL_JoystickSetVirtualAxis(stick, 0, -32768);
    SDL_JoystickSetVirtualAxis(stick, 1, 32767);
    SDL_JoystickSetVirtualAxis(stick, 5, 0);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_LEFTDOWN);
    SDL_JoystickSetVirtualButton(stick, 11, SDL_PRESSED);
    input_PollDevices();
    EXPECT_EQ(0xFC01, input_State.joy.axis[0]);
    EXPECT_EQ(1023, input_State.joy.axis[1]);
    EXPECT_EQ(0, input_State.joy.axis[3]);
    EXPECT_EQ(22500u, d->hats[0]);
    EXPECT_EQ(0x6u, input_State.joy.current[4] & 0xF) << "down and left";
    EXPECT_EQ(1u << 11, input_State.joy.current[0]);

    input_ReleaseDirectInput();
    plat_JoyUse(nullptr);
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace
