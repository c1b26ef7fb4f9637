/*
 * Builds small menu files in memory, loads them through the real menu code and checks the records,
 * callbacks and trace lines that result. A test passes blocks to the fixture's load(), which
 * registers the text as menus.mnu, loads it and binds the test callbacks; the test then activates
 * a screen and drives it with fake mouse, keyboard and clock input through menu_Update. The
 * callbacks append to global logs that the expectations read back. Activation has to follow
 * loading and binding, and mouse tests need button rectangles set first, since no pictures size
 * the buttons.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/input.h"
#include "engine/sys.h"
#include "font_writer.h"
#include "frontend/loadout_menu.h"
#include "frontend/menu.h"
#include "gfx/ghw.h"
#include "gfx/ghw_local.h"
#include "menu_writer.h"
#include "platform/window.h"
#include "textbank_writer.h"
#include "weapons/loadout.h"

namespace {

std::vector<std::string> g_menuTrace;
void menuSysTrace(const char* line) { g_menuTrace.emplace_back(line); }
// Millisecond clock the menus read through menu_State.msTick. It moves when a test changes it and
// is not set back between tests, so tests rely on differences and not on its start value.
unsigned g_menuMs = 1000;
unsigned menuSysMs() { return g_menuMs; }
// Tick clock for the screen pump, separate from the millisecond clock above; a test of the pump
// has to advance this one.
int32_t g_menuTick = 100;
int32_t menuSysTick() { return g_menuTick; }

std::vector<std::string> g_calls;
// Logs "name:value", where the value is the integer of the bound table entry, so a button A bound
// to "rec" gives "A:7". The element is cast without a check: bind this to buttons and button-like
// records, not to scroll bars or texts.
int32_t menuSysRecord(void* element, int32_t value) {
    if (value == 0) return 1;  // refresh calls are not activations
    auto* b = static_cast<MenuButton*>(element);
    g_calls.push_back(std::string(b ? b->name : "-") + ":" + std::to_string(value));
    return 1;
}
// Answers 0 to a refresh, which is what disables the dependents of its group, while an activation
// is logged and answered like menuSysRecord.
int32_t menuSysRefuse(void* element, int32_t value) {
    if (value == 0) return 0;
    return menuSysRecord(element, value);
}
int32_t menuSysScreenInit(void*, int32_t) {
    g_calls.push_back("init");
    return 0;
}
// Activates another screen from inside the first screen's INIT, then sets stop so that the
// activation still in progress does not go on building the first screen.
int32_t menuSysSwitch(void*, int32_t) {
    g_calls.push_back("switch");
    menu_ActivateScreen("Other", 0);
    menu_State.stop = 1;
    return 0;
}
int32_t g_pumps = 0;
int32_t menuSysPump(void*, int32_t) {
    ++g_pumps;
    return 0;
}
std::string g_menuText;
// Replaces the records while one of their callbacks is running, so the element passed in must not
// be used after the load. Refresh calls return early; without that a mere refresh would reload the
// menus. The callbacks are not bound again here, so a test that goes on afterwards has to bind
// them itself.
int32_t menuSysReload(void*, int32_t value) {
    if (value == 0) return 1;
    g_calls.push_back("reload");
    file_SetMemoryFile("menus.mnu", g_menuText.data(), static_cast<int32_t>(g_menuText.size()));
    menu_LoadFile("menus.mnu");
    return 1;
}
// The number of entries menuSysSlider reports for its list. A test that changes it puts 30 back,
// because SetUp does not.
int32_t g_range = 30;
// A value of -1 asks for the range: the callback rewinds the position and returns g_range. Other
// values are new positions and are logged.
int32_t menuSysSlider(void* element, int32_t value) {
    auto* bar = static_cast<MenuScrollBar*>(element);
    if (value == -1) {
        bar->position = 0;
        return g_range;
    }
    g_calls.push_back("slider:" + std::to_string(value));
    return 0;
}

// Records which kind of record it was handed: a menu file may bind one callback anywhere.
int32_t menuSysKinds(void* element, int32_t value) {
    // The menu_As functions return null for a record of another kind, so the chain finds the kind
    // by trying each. What matches none of them is read as a C string, which is how a BMS callback
    // gets its mission name.
    if (MenuButton* b = menu_AsButton(element)) {
        g_calls.push_back(std::string("button ") + b->name);
    } else if (MenuScrollBar* bar = menu_AsScrollBar(element)) {
        g_calls.push_back(std::string("scroll ") + bar->name + " " + std::to_string(value));
    } else if (MenuScreenElement* e = menu_AsScreenElement(element)) {
        g_calls.push_back(std::string("element ") + e->screen);
    } else {
        g_calls.push_back(std::string("text ") + (element ? static_cast<const char*>(element) : "-"));
    }
    // A range query is answered with 4 entries so that a scroll bar bound to this callback has
    // something to scroll; other calls get 0.
    return value == -1 ? 4 : 0;
}

// The integer of an entry becomes the param of the button it is bound to and arrives as the
// callback's value. "rec2" stands twice on purpose, to show which duplicate is taken. The entry
// with the empty name ends the table.
const MenuCallbackEntry kTestTable[] = {
    {"rec", menuSysRecord, 7},
    {"rec2", menuSysRecord, 9},
    {"rec2", menuSysRecord, 11},
    {"refuse", menuSysRefuse, 1},
    {"sinit", menuSysScreenInit, 0},
    {"switch", menuSysSwitch, 0},
    {"pump", menuSysPump, 0},
    {"reload", menuSysReload, 1},
    {"slider", menuSysSlider, 0},
    {"kinds", menuSysKinds, 1},
    {"", nullptr, 0},
};

using fixtures::MenuFileBlock;

// Fixture that starts each test with empty menus, fake clocks, cleared logs and an idle mouse and
// keyboard. The menu state is global, so whatever a test leaves in it would otherwise reach the
// next one.
class MenuSystem : public ::testing::Test {
protected:
    void SetUp() override {
        menu_Reset();
        menu_State.draw = 0;
        menu_State.msTick = menuSysMs;
        menu_State.timerTick = menuSysTick;
        menu_SetTraceHook(menuSysTrace);
        input_ResetKeyboard();
        input_State.mouse = MouseState{};
        g_menuTrace.clear();
        g_calls.clear();
        g_pumps = 0;
        menu_Init(800, 600);
        // The clocks and the draw flag are set a second time because the tests need these values
        // after menu_Init, whatever it leaves there; the first setting covers the time during it.
        menu_State.msTick = menuSysMs;
        menu_State.timerTick = menuSysTick;
        menu_State.draw = 0;
    }
    void TearDown() override {
        menu_Reset();
        menu_SetTraceHook(nullptr);
        file_SetMemoryFile("menus.mnu", nullptr, 0);
        input_ResetKeyboard();
    }
    // Returns the result of menu_LoadFile, 1 for success and 0 for a refused file. The text is
    // kept in the global g_menuText so that menuSysReload can load the same menus again later.
    // Binding runs even after a failed load.
    int load(const std::vector<MenuFileBlock>& blocks, int version = 1) {
        g_menuText = fixtures::buildMenuFile(blocks, version);
        file_SetMemoryFile("menus.mnu", g_menuText.data(), static_cast<int32_t>(g_menuText.size()));
        const int ok = menu_LoadFile("menus.mnu");
        menu_BindCallbacks(kTestTable);
        return ok;
    }
    // Buttons have no pictures here: give each its rectangle from X, Y, WIDTH, HEIGHT.
    static void hotRects() {
        // The rectangles are relative to the window. With the window at (100, 100), a button at
        // (0, 40) is hit on the screen from (100, 140) to (150, 160), which is why the tests click
        // at (110, 145). Call this again after a load, since the records are new.
        for (int32_t i = 0; i < menu_State.button.count; ++i) {
            auto* b = static_cast<MenuButton*>(menu_State.button.entries[i].record);
            b->hotLeft = b->x;
            b->hotTop = b->y;
            b->hotRight = b->x + b->width;
            b->hotBottom = b->y + b->height;
            b->laidOut = 1;
        }
    }
    // Each call is one menu_Update, so a click takes two calls, one with the button down and one
    // with it up. The position is in screen coordinates.
    static void mouse(int x, int y, bool down) {
        input_State.mouse.x = x;
        input_State.mouse.y = y;
        input_State.mouse.buttons = down ? 1 : 0;
        menu_Update();
    }
    // Compares whole lines, so a trailing newline in the traced text has to be in the expected
    // text too.
    static bool traced(const std::string& line) {
        for (const auto& t : g_menuTrace) {
            if (t == line) return true;
        }
        return false;
    }
};

// Windows stand at (100, 100) in these tests; add 100 to a button's X and Y to get its place on
// the screen.
MenuFileBlock wnd(const char* name, int z = 0) {
    return {"WND", name, {{"X", "100"}, {"Y", "100"}, {"ZORDER", std::to_string(z)}}};
}
// Makes a 50 by 20 button in window W, so the test must also load a window of that name. An empty
// callback name leaves the button without a function, and the extra pairs follow the standard ones
// in the block.
MenuFileBlock button(const char* name, const char* cb, int x, int y,
                     std::vector<std::pair<std::string, std::string>> more = {}) {
    MenuFileBlock b{"BUTTON",
                    name,
                    {{"WND", "W"},
                     {"CALLBACK", cb},
                     {"X", std::to_string(x)},
                     {"Y", std::to_string(y)},
                     {"WIDTH", "50"},
                     {"HEIGHT", "20"}}};
    b.pairs.insert(b.pairs.end(), more.begin(), more.end());
    return b;
}

TEST_F(MenuSystem, CallbackTableHas226UniqueNames) {
    std::set<std::string> names;
    int i = 0;
    // The walk ends at the entry with the empty name. Comparing the number of entries with the
    // size of the set then shows that no name occurs twice.
    for (; menu_CallbackTable()[i].name[0]; ++i) names.insert(menu_CallbackTable()[i].name);
    EXPECT_EQ(i, kMenuCallbackCount);
    EXPECT_EQ(names.size(), 226u);
    for (int k = 0; k < i; ++k) {
        if (std::strcmp(menu_CallbackTable()[k].name, "exitOptions") == 0) {
            EXPECT_EQ(menu_CallbackTable()[k].fn(nullptr, 1), 1);
        }
        if (std::strcmp(menu_CallbackTable()[k].name, "hostgame_inc_time") == 0) {
            EXPECT_EQ(menu_CallbackTable()[k].integer, 2);
        }
    }
}

// The unknown MYSTERY block and the unresolved callback name do not fail the load. A later load
// first destroys the records of the one before, which the trace reports with their count.
TEST_F(MenuSystem, LoadingReplacesVersionHaltsAndBindingTraces) {
    ASSERT_EQ(load({wnd("W"), button("A", "xyz", 0, 0), button("B", "rec2", 0, 0), {"MYSTERY", "m", {{"Q", "1"}}}}), 1);
    EXPECT_TRUE(traced("ERROR - [BUTTON] activate callback function (xyz) not found."));
    EXPECT_EQ(menu_FindButton("b")->param, 11);  // the later entry of a name wins
    EXPECT_EQ(menu_State.button.count, 2);
    ASSERT_EQ(load({wnd("W"), button("C", "rec", 0, 0)}), 1);
    EXPECT_EQ(menu_State.button.count, 1);
    EXPECT_TRUE(traced("[BUTTON] - 2 primatives were destroyed."));
    g_menuTrace.clear();
    // A file of version 2 is refused, but the previous menus are already gone by then: both counts
    // are 0 and the old records do not come back.
    EXPECT_EQ(load({wnd("W"), button("C", "rec", 0, 0)}, 2), 0);
    EXPECT_EQ(menu_State.button.count, 0);
    EXPECT_EQ(menu_State.wnd.count, 0);
    EXPECT_TRUE(traced("Client halted parsing at line 5\n"));
    EXPECT_TRUE(traced("ERROR - Menu resource file (menus.mnu) could not be opened."));
}

TEST_F(MenuSystem, ReleaseInsideActivatesOnceOutsideNeverAndUnboundStillPresses) {
    ASSERT_EQ(load({wnd("W"), button("A", "rec", 0, 0), button("U", "xyz", 0, 40), {"SCREEN", "S", {{"WND", "W"}}}}),
              1);
    menu_ActivateScreen("S", 0);
    hotRects();
    mouse(110, 105, true);
    mouse(110, 105, false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A:7"}));
    EXPECT_EQ(menu_FindButton("A")->state, 2);
    // Moves the clock on so that the next press on the same button stands well apart from the
    // click before it. That press is then released outside, and the log must keep its single
    // entry.
    g_menuMs += 300;
    mouse(110, 105, true);
    mouse(300, 300, false);
    EXPECT_EQ(g_calls.size(), 1u);
    mouse(110, 145, true);
    mouse(110, 145, false);
    EXPECT_EQ(menu_FindButton("U")->state, 2);  // no function, yet pressed
}

TEST_F(MenuSystem, ActiveOnDownRepeatsEvery250ms) {
    ASSERT_EQ(
        load({wnd("W"), button("A", "rec", 0, 0, {{"FLAGS", "ACTIVE_ON_DOWN"}}), {"SCREEN", "S", {{"WND", "W"}}}}), 1);
    menu_ActivateScreen("S", 0);
    hotRects();
    // The button is held for 41 updates 25 ms apart. It fires at 0, 250, 500, 750 and 1000 ms,
    // which makes 5 calls; firing on each update would give 41.
    for (int ms = 0; ms <= 1000; ms += 25) {
        g_menuMs = 5000 + static_cast<unsigned>(ms);
        mouse(110, 105, true);
    }
    EXPECT_EQ(g_calls.size(), 5u);
}

// G1a and G1b form group 1, G2a is alone in group 2, and D2 with GROUP -2 depends on group 2.
// Activating the screen selects the default button of each group, and the refresh answer of that
// default decides whether the dependents are usable.
TEST_F(MenuSystem, GroupsDefaultsDependentsAndFlags) {
    ASSERT_EQ(load({wnd("W"),
                    button("G1a", "rec", 0, 0, {{"GROUP", "1"}}),
                    button("G1b", "rec", 0, 30, {{"GROUP", "1"}, {"FLAGS", "CENTER"}}),
                    button("G2a", "refuse", 60, 0, {{"GROUP", "2"}}),
                    button("D2", "", 60, 30, {{"GROUP", "-2"}}),
                    {"SCREEN",
                     "S",
                     {{"WND", "W"},
                      {"GROUP", "1"},
                      {"GROUP_DEFAULT_BUTTON", "G1b"},
                      {"GROUP", "2"},
                      {"GROUP_DEFAULT_BUTTON", "G2a"}}}}),
              1);
    menu_ActivateScreen("S", 0);
    EXPECT_EQ(menu_FindButton("G1b")->state, 2);
    EXPECT_EQ(menu_FindButton("G1a")->state, 0);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "G1b:7"), 0);  // FLAGS CENTER: selected, not activated
    EXPECT_EQ(menu_FindButton("G2a")->state, 2);
    EXPECT_EQ(menu_FindButton("D2")->state, 3);  // the default's refresh answered 0
    // A negative group is stored as the group number with the top bit set, not as a two's
    // complement value: -2 becomes 0x80000002 and not 0xFFFFFFFE.
    EXPECT_EQ(static_cast<uint32_t>(menu_FindButton("D2")->group), 0x80000002u);
    // Selecting through the group: a callback answering 0 leaves state 0 and disables dependents.
    hotRects();
    // The default is already selected, so its state is cleared by hand to let the click start from
    // an unselected button. G2a spans 160 to 210 across and 100 to 120 down on the screen, so
    // (170, 105) hits it.
    menu_FindButton("G2a")->state = 0;
    mouse(170, 105, true);
    mouse(170, 105, false);
    EXPECT_EQ(menu_FindButton("G2a")->state, 0);
    EXPECT_EQ(menu_FindButton("D2")->state, 3);
}

TEST_F(MenuSystem, PumpPeriodInitSwitchAndReloadStop) {
    ASSERT_EQ(load({wnd("W"),
                    wnd("W2"),
                    button("R", "reload", 0, 0),
                    {"SCROLL", "bar", {{"UP_BTN", "R"}, {"DN_BTN", "R"}}},
                    {"SCREEN", "S", {{"WND", "W"}, {"PUMP", "pump"}, {"PUMP_RATE", "0.5"}}},
                    {"SCREEN", "Sw", {{"INIT_CALLBACK", "switch"}, {"SCROLL", "bar"}}},
                    {"SCREEN", "Other", {{"WND", "W2"}}}}),
              1);
    menu_ActivateScreen("S", 0);
    // A PUMP_RATE of 0.5 gives 30 ticks, so the rate is a time in seconds at 60 ticks each.
    EXPECT_EQ(menu_State.pumpPeriod, 30);
    menu_Update();
    EXPECT_EQ(g_pumps, 1);
    // The first update pumps at once. Exactly 30 ticks later nothing happens yet, and the 31st
    // tick pumps: the elapsed time has to exceed the period, not just reach it.
    g_menuTick += 30;
    menu_Update();
    EXPECT_EQ(g_pumps, 1);
    g_menuTick += 1;
    menu_Update();
    EXPECT_EQ(g_pumps, 2);
    // A callback that reloads the menus ends the update: the pump does not run after it.
    hotRects();
    mouse(110, 105, true);
    // The release is set directly instead of through mouse(), so that the same update sees both
    // the click that reloads and a pump that is long overdue. Were the update not stopped, the
    // pump count would rise to 3.
    input_State.mouse.buttons = 0;
    g_menuTick += 100;
    menu_Update();
    EXPECT_EQ(g_calls.back(), "reload");
    EXPECT_EQ(g_pumps, 2);
    EXPECT_EQ(menu_State.stop, 1);
    // An INIT that switches screens: no scroll bars are built for the first screen.
    menu_BindCallbacks(kTestTable);
    menu_ActivateScreen("Sw", 0);
    // Screen Sw names a scroll bar, so a count of 0 shows that its activation ended after the
    // INIT. The window of Other is shown because the nested activation ran to its end.
    EXPECT_EQ(menu_State.scrollbar.count, 0);
    EXPECT_TRUE(menu_FindWindow("W2")->shown);
}

TEST_F(MenuSystem, CallbacksSeeOnlyTheRecordKindTheyAreHanded) {
    // One callback bound as a screen's INIT, a scroll bar's callback and a BMS callback. A button
    // callback handed a scroll bar (or a name text) must not read it as a button.
    ASSERT_EQ(load({wnd("W"),
                    button("up", "kinds", 0, 0),
                    button("dn", "kinds", 0, 30),
                    {"SCROLL", "bar", {{"UP_BTN", "up"}, {"DN_BTN", "dn"}, {"CALLBACK", "kinds"}}},
                    {"SCREEN",
                     "K",
                     {{"WND", "W"},
                      {"INIT_CALLBACK", "kinds"},
                      {"BMS", "mission1"},
                      {"BMS_CALLBACK", "kinds"},
                      {"SCROLL", "bar"}}}}),
              1);
    // Clears whatever loading and binding may have logged, leaving the calls made by the
    // activation.
    g_calls.clear();
    menu_ActivateScreen("K", 0);
    const std::vector<std::string> seen(g_calls.begin(), g_calls.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "element K"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "text mission1"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "scroll bar -1"), seen.end());
    EXPECT_EQ(menu_AsButton(nullptr), nullptr);
    // This record was never loaded or registered, yet it is recognised as a button and refused as
    // a scroll bar. Code may therefore hand over a temporary button.
    MenuButton stack{};
    EXPECT_EQ(menu_AsButton(&stack), &stack);
    EXPECT_EQ(menu_AsScrollBar(&stack), nullptr);
}

// menu_TextKey takes characters shifted left by 8 and editing keys as bare key codes: 'x' << 8
// types an x, while 0x24 is Home, 0x23 End, 0x2E Delete and 8 Backspace. Field F has width 0 and
// so rejects typed characters; G is wide enough that its buffer size is the limit.
TEST_F(MenuSystem, TextFieldEditing) {
    ASSERT_EQ(load({wnd("W"),
                    {"TEXT", "F", {{"WND", "W"}, {"WIDTH", "0"}}},
                    {"TEXT", "G", {{"WND", "W"}, {"WIDTH", "500"}}},
                    {"ESCAPECB", "esc", {{"WND", "W"}, {"CALLBACK", "rec"}}},
                    {"SCREEN", "S", {{"WND", "W"}}}}),
              1);
    menu_ActivateScreen("S", 0);
    char a[16] = "hello";
    char b[8] = "abc";
    // Static so that the lambda can count without a capture.
    static int cancels = 0;
    ASSERT_TRUE(menu_BindTextField("F", a, sizeof a, nullptr, [] { ++cancels; }));
    ASSERT_TRUE(menu_BindTextField("G", b, sizeof b, nullptr, nullptr));
    menu_FocusText("F");
    menu_TextKey('x' << 8);  // replaces the selection, then measures wider than 0: taken back
    EXPECT_STREQ(a, "");
    std::strcpy(menu_State.clipboard, "paste");
    // Character 22 is Ctrl+V. The pasted text stays although the field has width 0, so the width
    // test that took back the typed x does not undo a paste.
    menu_TextKey(22 << 8);
    EXPECT_STREQ(a, "paste");
    // Character 26 is Ctrl+Z. There is one level of undo, and undoing twice brings the pasted text
    // back.
    menu_TextKey(26 << 8);
    EXPECT_STREQ(a, "");
    menu_TextKey(26 << 8);
    EXPECT_STREQ(a, "paste");
    menu_TextKey(27);  // Escape with a cancel callback restores the text from the focus
    EXPECT_STREQ(a, "hello");
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(menu_IsTextFocused());
    menu_FocusText("G");
    // The buffer has 8 bytes, 7 characters and the terminator. The first digit replaces the
    // selected "abc", and the eighth is dropped without harming the rest.
    for (int c : {'1', '2', '3', '4', '5', '6', '7', '8'}) menu_TextKey(static_cast<uint32_t>(c) << 8);
    EXPECT_STREQ(b, "1234567");  // capacity - 1
    menu_TextKey(0x24);
    menu_TextKey(8);
    EXPECT_STREQ(b, "1234567");  // Backspace at 0
    menu_TextKey(0x23);
    menu_TextKey(0x2E);
    EXPECT_STREQ(b, "1234567");  // Delete at the end
    // Escape goes to the field, not to the ESCAPECB button.
    input_OnKeyDown(27, 0);
    menu_Update();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(menu_IsTextFocused());
    input_OnKeyDown(27, 0);
    input_OnChar(27);
    menu_Update();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"esc:7"}));
}

// The editing keys of a field as a keyboard gives them, through the window system's events and the
// platform layer: Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z carry their characters (3, 22, 24, 26), which
// SDL types no text for.
TEST_F(MenuSystem, TextFieldKeysComeFromTheKeyboard) {
    ASSERT_TRUE(plat_VideoStart());
    // Empties the event queue first, so that events from starting the video do not mix with the
    // keys pushed below.
    for (PlatEvent ev; plat_PollEvent(&ev);) {}
    ASSERT_EQ(load({wnd("W"), {"TEXT", "F", {{"WND", "W"}, {"WIDTH", "500"}}}, {"SCREEN", "S", {{"WND", "W"}}}}), 1);
    menu_ActivateScreen("S", 0);
    char text[32] = "hello";
    ASSERT_TRUE(menu_BindTextField("F", text, sizeof text, nullptr, nullptr));
    menu_FocusText("F");  // the whole text selected
    // Pushes key events, lets the platform layer turn them into menu input and runs one update, so
    // a whole key combination is handled in a single menu_Update. The codes are virtual keys: 0x11
    // is Ctrl, 0x10 Shift, 0x23 End and 0x24 Home.
    const auto keys = [](std::initializer_list<std::pair<int, bool>> presses) {
        for (auto [vk, down] : presses) ASSERT_TRUE(plat_PushKey(vk, down)) << vk;
        pump_messages();
        menu_Update();
    };
    const auto ctrl = [&](int vk) { keys({{0x11, true}, {vk, true}, {vk, false}, {0x11, false}}); };
    ctrl('C');
    keys({{0x23, true}, {0x23, false}});  // End
    ctrl('V');
    EXPECT_STREQ("hellohello", text);
    // The paste at the end left the caret at 5, between the two words, so Backspace takes the o of
    // the first "hello".
    keys({{8, true}, {8, false}});  // the caret stays before the pasted text
    EXPECT_STREQ("hellhello", text);
    ctrl('Z');
    EXPECT_STREQ("hellohello", text);
    // End followed by Shift+Home selects from the end back to the start, whatever the caret
    // position was. Ctrl+X then has the whole text to cut.
    keys({{0x23, true}, {0x23, false}, {0x10, true}, {0x24, true}, {0x24, false}, {0x10, false}});  // all selected
    ctrl('X');
    EXPECT_STREQ("", text);
    ctrl('V');
    EXPECT_STREQ("hellohello", text);
    keys({{13, true}, {13, false}});
    EXPECT_FALSE(menu_IsTextFocused());
    plat_VideoStop();
}

// A list maps a number to the name of an image. Entry 1 of "pic" leads to image "one", while 2 has
// no entry and falls back to the image that shares the list's name.
TEST_F(MenuSystem, ListsFallBackToTheirOwnName) {
    ASSERT_EQ(load({{"IMAGE", "pic", {{"FILE", "none.tga"}}},
                    {"IMAGE", "one", {{"FILE", "one.tga"}}},
                    {"LIST", "pic", {{"TYPE", "IMAGE"}, {"zero", "0"}, {"one", "1"}}},
                    {"IMAGE", "toolongname", {{"FILE", "a_very_long_name.tga"}}}}),
              1);
    EXPECT_EQ(menu_ListImage("pic", 1), menu_FindImage("one"));
    EXPECT_EQ(menu_ListImage("pic", 2), menu_FindImage("pic"));
    // A file name too long for its field is stored as empty, not cut short, so a wrong file cannot
    // be opened by a shortened name.
    EXPECT_STREQ(menu_FindImage("toolongname")->file, "");
    EXPECT_EQ(menu_MaterialFlag("standard_transparent"), 0x300651u);
}

TEST_F(MenuSystem, ScrollRangesAndMisalignedArrows) {
    ASSERT_EQ(load({wnd("W"),
                    button("up", "", 0, 0),
                    button("dn", "", 0, 226),
                    button("side", "", 60, 300),
                    {"SCROLL", "list", {{"UP_BTN", "up"}, {"DN_BTN", "dn"}, {"ITEMS", "10"}, {"CALLBACK", "slider"}}},
                    {"SCROLL", "skew", {{"UP_BTN", "up"}, {"DN_BTN", "side"}}},
                    {"SCREEN", "S", {{"WND", "W"}, {"SCROLL", "list"}, {"SCROLL", "skew"}}}}),
              1);
    // The rectangles must be set before the activation, because that is when the scroll bars are
    // built from the places of their arrow buttons.
    hotRects();
    menu_ActivateScreen("S", 0);
    MenuScrollBar* bar = menu_FindScrollBar("list");
    ASSERT_NE(bar, nullptr);
    // The callback reports 30 entries and 10 are visible, so the last position is 20. The thumb
    // takes 10 / 30 of the 200 track, which is 66 after rounding down.
    EXPECT_EQ(bar->maximum, 20);
    EXPECT_EQ(bar->bottom - bar->top, 200);
    EXPECT_EQ(bar->thumbH, 66);  // a third of the track
    // The arrows of "skew" stand at (0, 0) and (60, 300) and share neither a column nor a row, so
    // no direction can be chosen and the bar is dropped.
    EXPECT_EQ(menu_FindScrollBar("skew"), nullptr);
    EXPECT_TRUE(
        traced("ERROR - [SCROLLBAR] primative could not be registered because btn coordinates did not "
               "line-up vertically or horizontally."));
    // Scrolling is clamped to the maximum, so a step of 100 from the top stops at 20.
    menu_ScrollBy(bar, 100);
    EXPECT_EQ(bar->position, 20);
    g_range = 255;
    bar->items = 1;
    // With one visible item the maximum is 255 - 1 = 254. g_range is raised to the same number so
    // that the callback and the new range agree.
    menu_SetScrollRange("list", 255);
    EXPECT_EQ(bar->maximum, 254);
    g_range = 30;
}

TEST_F(MenuSystem, HalfIntensityFollowsTheDeviceCapability) {
    const GhwCaps saved = ghw_CurrentCaps();
    const struct {
        int32_t capability;
        uint32_t text, picture;
    } cases[] = {{0, 0xFFFF8041u, 0xFFFFFFFFu}, {1, 0xFF7F4020u, 0xFF7F7F7Fu}};
    // With the capability at 0 the colour passes through and gets full alpha. With 1 each colour
    // channel is halved and rounded down: FF becomes 7F, 80 becomes 40 and 41 becomes 20, while
    // the alpha stays FF.
    for (const auto& c : cases) {
        GhwCaps caps = saved;
        caps.texOpCaps = c.capability;
        ghw_StoreCurrentCaps(caps);
        EXPECT_EQ(menu_TextColour(0x00FF8041u), c.text);
        EXPECT_EQ(menu_PictureColour(), c.picture);
    }
    // The capabilities are global to the graphics layer, so the saved ones have to go back for the
    // tests that follow.
    ghw_StoreCurrentCaps(saved);
}

// Along the bar the rectangle comes from the thumb, across it from the edges of the bar, both
// moved by the window position. In the first case the thumb starts at 50 + 40 = 90 and is 60 long,
// so it is drawn from 91 to 149; across, the bar's 110 to 130 shrinks to 113 to 128.
TEST_F(MenuSystem, ScrollThumbInsets) {
    MenuWindow w{};
    w.x = 100;
    w.y = 50;
    MenuScrollBar bar{};
    bar.left = 10;
    bar.top = 20;
    bar.right = 30;
    bar.bottom = 220;
    bar.thumbX = 10;
    bar.thumbY = 40;
    bar.thumbW = 19;
    bar.thumbH = 60;
    const struct {
        int32_t orientation;
        uint32_t flags;
        int32_t rect[4];
    } cases[] = {
        {0, 0, {113, 91, 128, 149}},                      // vertical: 3 in across, length - 2 along
        {0, MENU_SCROLL_NO_BORDER, {110, 88, 130, 152}},  // no border: 2 earlier, length + 4
        {1, 0, {111, 73, 128, 268}},                      // horizontal: along x, 3 in across
        {1, MENU_SCROLL_NO_BORDER, {108, 70, 131, 270}},
    };
    for (const auto& c : cases) {
        bar.orientation = c.orientation;
        bar.flags = c.flags;
        int32_t rect[4];
        menu_ScrollThumbRect(&bar, &w, rect);
        EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), std::vector<int32_t>(c.rect, c.rect + 4))
            << c.orientation << " " << c.flags;
    }
}

}  // namespace

namespace {

TEST_F(MenuSystem, StringsHotLettersAndPercentSigns) {
    const std::vector<uint8_t> bank =
        fixtures::buildTextBank({{"Menu", {{"back", "{hot}Back"}, {"pct", "100%% sure"}, {"plain", "Quit"}}}});
    file_SetMemoryFile("menutext.bin", bank.data(), static_cast<int32_t>(bank.size()));
    ASSERT_EQ(load({{"STRING_RESOURCE", "", {{"FILE", "menutext.bin"}}},
                    wnd("W"),
                    button("B", "rec", 0, 0, {{"STRING", "back"}}),
                    {"SCREEN", "S", {{"WND", "W"}}}}),
              1);
    // The bank is withdrawn right after the load, so the lookups below have to work from what the
    // load kept.
    file_SetMemoryFile("menutext.bin", nullptr, 0);
    // The {hot} mark is removed from the text and its place is kept as the index of the hot
    // letter, here 0 for the B. A string without a mark has -1.
    EXPECT_EQ(menu_GetStringRecord("back")->hot, 0);
    EXPECT_STREQ(menu_GetStringRecord("back")->text, "Back");
    EXPECT_STREQ(menu_GetStringRecord("pct")->text, "100% sure");
    EXPECT_EQ(menu_GetStringRecord("plain")->hot, -1);
    menu_ActivateScreen("S", 0);
    menu_Render();  // the first draw lays the button out and finds its hot key
    EXPECT_EQ(menu_FindButton("B")->hotKey, 'B');
    // A key press arrives as a key code and as a character; the test gives both, as a keyboard
    // would.
    input_OnKeyDown('B', 0);
    input_OnChar('b');
    menu_Update();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"B:7"}));
}

}  // namespace

namespace {

// The loadout screens read STRING texts and fill their numbers through the menus: the number
// replaces the first "%i" once; names the menus lack read "" and change nothing.
TEST_F(MenuSystem, LoadoutHooksReadAndFillStrings) {
    const std::vector<uint8_t> bank = fixtures::buildTextBank(
        {{"Menu", {{"MAX_SAVES_AVAIL", "Saves: %i of %i"}, {"NONE", "(none)"}, {"plain", "Quit"}}}});
    file_SetMemoryFile("menutext.bin", bank.data(), static_cast<int32_t>(bank.size()));
    ASSERT_EQ(load({{"STRING_RESOURCE", "", {{"FILE", "menutext.bin"}}}, wnd("W"), {"SCREEN", "S", {{"WND", "W"}}}}),
              1);
    file_SetMemoryFile("menutext.bin", nullptr, 0);
    fe_InstallLoadoutHooks();
    ASSERT_TRUE(loadout_State.hooks.text && loadout_State.hooks.formatText);
    EXPECT_STREQ("(none)", loadout_State.hooks.text("NONE"));
    EXPECT_STREQ("", loadout_State.hooks.text("MISSING"));
    // The smallest 32-bit number, written as a difference because 2147483648 does not fit an int.
    // It is the longest text a filled number can take, 11 characters in place of the two of "%i".
    loadout_State.hooks.formatText("MAX_SAVES_AVAIL", -2147483647 - 1);
    EXPECT_STREQ("Saves: -2147483648 of %i", menu_GetString("MAX_SAVES_AVAIL"));
    // The fill changes the stored string itself. The first "%i" is gone after the call above, so
    // this one replaces the second.
    loadout_State.hooks.formatText("MAX_SAVES_AVAIL", 3);
    EXPECT_STREQ("Saves: -2147483648 of 3", menu_GetString("MAX_SAVES_AVAIL"));
    loadout_State.hooks.formatText("plain", 3);
    EXPECT_STREQ("Quit", menu_GetString("plain"));
    loadout_State.hooks.formatText("MISSING", 3);
    // A null name has to be as harmless as an unknown one: the format call does nothing and the
    // lookup gives an empty string.
    menu_FormatString(nullptr, 3);
    EXPECT_STREQ("", menu_GetString(nullptr));
    loadout_Reset();
}

}  // namespace

namespace {

// Counts double-click calls. SetUp does not clear it, so another test that uses it has to start
// from its current value.
int32_t g_doubles = 0;
int32_t menuSysDouble(void*, int32_t) {
    ++g_doubles;
    return 1;
}

TEST_F(MenuSystem, DoubleClickAndCheckBox) {
    ASSERT_EQ(load({wnd("W"),
                    button("A", "rec", 0, 0, {{"DOUBLECLICK_CALLBACK", "dbl"}}),
                    button("C", "rec", 0, 40, {{"FLAGS", "CHECKBOX"}}),
                    {"SCREEN", "S", {{"WND", "W"}}}}),
              1);
    const MenuCallbackEntry dbl[] = {{"dbl", menuSysDouble, 3}, {"", nullptr, 0}};
    // Binds a second table on top of the one from load(). The single click below still logs "A:7",
    // so a name the new table lacks keeps its earlier binding.
    menu_BindCallbacks(dbl);
    menu_ActivateScreen("S", 0);
    hotRects();
    mouse(110, 105, true);
    mouse(110, 105, false);
    g_menuMs += 300;
    mouse(110, 105, true);  // a fresh press within 30 updates: the double-click function only
    mouse(110, 105, false);
    EXPECT_EQ(g_doubles, 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A:7"}));
    // The first click checks the box and the second clears it. The pointer then moves away before
    // the state is read, so that hovering does not affect it.
    for (int i = 0; i < 2; ++i) {
        g_menuMs += 300;
        mouse(110, 145, true);
        mouse(110, 145, false);
        EXPECT_EQ((menu_FindButton("C")->input & MENU_IN_CHECKED) != 0, i == 0);
        mouse(300, 300, false);
        EXPECT_EQ(menu_FindButton("C")->state, i == 0 ? 2 : 0);  // a checked box stays pressed
    }
}

}  // namespace

namespace {

// Log of the image callbacks. SetUp does not clear it, so the tests that read it clear it after
// binding.
std::vector<std::string> g_imageCalls;
// Logs the file, the number of INIT_DATA values and the second value. The count is tested first
// because an image with a single value has no list[1].
int32_t menuSysImageInit(MenuImage* im, const char* file, int32_t count, char** list) {
    g_imageCalls.push_back("init " + std::string(im->name) + " " + file + " " + std::to_string(count) + " " +
                           (count > 1 ? list[1] : ""));
    return 1;
}
// Logs the arguments as they arrive, so the expected strings pin down the rectangle, the pointer
// test, the mouse buttons and the flags together.
int32_t menuSysImageRender(int32_t phase, int32_t inside, uint32_t buttons, MenuImage* im, const int32_t rect[4],
                           uint32_t flags) {
    g_imageCalls.push_back("render " + std::string(im->name) + " " + std::to_string(phase) + " " +
                           std::to_string(rect[0]) + "," + std::to_string(rect[1]) + "," + std::to_string(rect[2]) +
                           "," + std::to_string(rect[3]) + " inside " + std::to_string(inside) + " buttons " +
                           std::to_string(buttons) + " flags " + std::to_string(flags));
    return 1;
}
int32_t menuSysImageUninit(MenuImage* im) {
    g_imageCalls.push_back("uninit " + std::string(im->name));
    return 1;
}

TEST_F(MenuSystem, CallbackDrawnImagesAndCells) {
    ASSERT_EQ(
        load({wnd("W"),
              {"IMAGE", "page", {{"FILE", "browser"}, {"INITCB", "pinit"}, {"INIT_DATA", "a"}, {"INIT_DATA", "b b"}}},
              {"IMAGE", "drawn", {{"FILE", "canvas"}, {"RENDERCB", "pdraw"}}}}),
        1);
    // An empty button table, so that this call binds image callbacks alone.
    const MenuCallbackEntry none[] = {{"", nullptr, 0}};
    const MenuImageCallbackEntry images[] = {{"pinit", menuSysImageRender, menuSysImageInit, menuSysImageUninit},
                                             {"pdraw", menuSysImageRender, menuSysImageInit, menuSysImageUninit},
                                             {"", nullptr, nullptr, nullptr}};
    menu_BindCallbacks(none, images);
    g_imageCalls.clear();
    EXPECT_NE(menu_AcquireImage("page"), nullptr);
    input_State.mouse.x = 20;
    input_State.mouse.y = 15;
    input_State.mouse.buttons = 1;
    MenuImage* drawn = menu_FindImage("drawn");
    // The size is set by hand because the drawing function has no picture to take it from. Three
    // cells of 10 make up the height of 30, so a cell drawn at (10, 10) ends at (50, 20). The
    // flags 0x300600 show up in the log as 3147264.
    drawn->width = 40;
    drawn->height = 30;
    drawn->cells = 3;
    drawn->flags = 0x300600;
    // The rectangle: the position, the width, the height of one cell.
    menu_DrawImageCell(drawn, 10, 10, 0, 0, 5, 1);
    input_State.mouse.x = 50;  // the right edge is outside
    menu_DrawImage(drawn, 10, 10, 0, 0, 0);
    // A callback-drawn image is freed at once on release: its uninit function has no binding
    // here (the image names INITCB), so nothing more is called.
    menu_ReleaseImage("page");
    input_State.mouse.buttons = 0;
    EXPECT_EQ(g_imageCalls, (std::vector<std::string>{"init page browser 2 b b",
                                                      "render drawn 1 10,10,50,20 inside 1 buttons 1 flags 3147264",
                                                      "render drawn 0 10,10,50,20 inside 0 buttons 1 flags 3147264"}));
}

// A scene image names three callbacks, each its own table entry: all three bind. An entry an image
// names in two fields binds only the first of them (render, then init, then uninit).
TEST_F(MenuSystem, EachImageFieldBindsTheEntryItNames) {
    ASSERT_EQ(load({wnd("W"),
                    {"IMAGE",
                     "scene",
                     {{"FILE", "model.3di"},
                      {"INITCB", "sinit"},
                      {"RENDERCB", "sdraw"},
                      {"UNINITCB", "sfree"},
                      {"INIT_DATA", "x"}}},
                    {"IMAGE", "twice", {{"FILE", "canvas"}, {"INITCB", "both"}, {"RENDERCB", "both"}}},
                    {"IMAGE", "twice2", {{"FILE", "canvas"}, {"UNINITCB", "both2"}, {"INITCB", "both2"}}}}),
              1);
    const MenuCallbackEntry none[] = {{"", nullptr, 0}};
    const MenuImageCallbackEntry images[] = {{"sdraw", menuSysImageRender, nullptr, nullptr},
                                             {"sinit", nullptr, menuSysImageInit, nullptr},
                                             {"sfree", nullptr, nullptr, menuSysImageUninit},
                                             {"both", menuSysImageRender, menuSysImageInit, menuSysImageUninit},
                                             {"both2", menuSysImageRender, menuSysImageInit, menuSysImageUninit},
                                             {"", nullptr, nullptr, nullptr}};
    menu_BindCallbacks(none, images);
    const MenuImage* scene = menu_FindImage("scene");
    EXPECT_EQ(scene->renderFn, menuSysImageRender);
    EXPECT_EQ(scene->initFn, menuSysImageInit);
    EXPECT_EQ(scene->uninitFn, menuSysImageUninit);
    // "twice" puts INITCB first in the file and still gets the render function, and "twice2" puts
    // UNINITCB first and gets init. The order of the fields decides, not the order in the file.
    const MenuImage* twice = menu_FindImage("twice");
    EXPECT_EQ(twice->renderFn, menuSysImageRender);
    EXPECT_EQ(twice->initFn, nullptr);
    const MenuImage* twice2 = menu_FindImage("twice2");
    EXPECT_EQ(twice2->initFn, menuSysImageInit);
    EXPECT_EQ(twice2->uninitFn, nullptr);
    // The scene is made at first use, drawn by its render function and freed on release.
    g_imageCalls.clear();
    MenuImage* im = menu_AcquireImage("scene");
    ASSERT_NE(im, nullptr);
    // The image needs a size before it is drawn, and its init callback here sets none.
    im->width = 8;
    im->height = 8;
    menu_DrawImage(im, 0, 0, 0, 0, 0);
    menu_ReleaseImage("scene");
    ASSERT_EQ(g_imageCalls.size(), 3u);
    EXPECT_EQ(g_imageCalls[0], "init scene model.3di 1 ");
    // rfind with position 0 tests for a prefix, so the rectangle and the mouse values at the end
    // of the line are left open.
    EXPECT_EQ(g_imageCalls[1].rfind("render scene 0 ", 0), 0u) << g_imageCalls[1];
    EXPECT_EQ(g_imageCalls[2], "uninit scene");
}

}  // namespace

namespace {

TEST_F(MenuSystem, ShutdownWithPressedPictureButtonsAndHoverReload) {
    // Buttons holding pictures are destroyed after the pictures: nothing reads a freed picture.
    ASSERT_EQ(load({wnd("W"),
                    {"IMAGE", "pic", {{"FILE", "canvas"}, {"RENDERCB", "rec"}}},
                    button("A", "rec", 0, 0, {{"IMAGE", "pic"}, {"IN_HOVER_CALLBACK", "reload"}}),
                    {"SCREEN", "S", {{"WND", "W"}}}}),
              1);
    menu_ActivateScreen("S", 0);
    menu_Render();
    EXPECT_NE(menu_FindButton("A")->picture, nullptr);
    // A hover-in function that reloads the menus ends the walk over the old buttons.
    hotRects();
    // The mouse button stays up, so the reload comes from hovering alone. The count of 1
    // afterwards is the button of the newly loaded menus.
    mouse(110, 105, false);
    EXPECT_EQ(g_calls.back(), "reload");
    EXPECT_EQ(menu_State.button.count, 1);
    menu_Shutdown();
    EXPECT_EQ(menu_State.button.count, 0);
}

}  // namespace

namespace {

TEST_F(MenuSystem, WrappedLinesBreakAtBlanksAndCutLongWords) {
    const std::vector<uint8_t> font = fixtures::makeFont(fixtures::blockFont(8, 12));
    file_SetMemoryFile("wrap.fnt", font.data(), static_cast<int32_t>(font.size()));
    ASSERT_EQ(load({{"FONT", "f", {{"FILE", "wrap.fnt"}}}}), 1);
    file_SetMemoryFile("wrap.fnt", nullptr, 0);
    MenuFont* f = menu_FindFont("f");
    int32_t cw = 0, ch = 0;
    // One character is measured so that the widths below are multiples of the real advance and do
    // not depend on the spacing of the font.
    menu_MeasureText("a", f, 1.0f, &cw, &ch);
    ASSERT_GT(cw, 0);
    const char* text = "aaaa bbbb\ncccccccccc dd";
    int32_t starts[16], lengths[16];
    const int32_t n = menu_WrapLines(text, f, 5 * cw, 1.0f, starts, lengths, 16);
    std::vector<std::string> lines;
    // The results are offsets and lengths into the original text; nothing is copied, so the text
    // has to outlive them. The ten c's become 5 drawn, 1 dropped at the cut and 4 on the next
    // line.
    for (int32_t i = 0; i < n; ++i) lines.emplace_back(text + starts[i], static_cast<size_t>(lengths[i]));
    // "aaaa" breaks at its blank; the long word is cut where it overflows and that character is
    // not drawn (the text itself is untouched).
    EXPECT_EQ(lines, (std::vector<std::string>{"aaaa", "bbbb", "ccccc", "cccc", "dd"}));
    int32_t total = 0, fitting = 0;
    // The total counts the lines of the whole text, while the fitting count is limited by the box:
    // a height of three characters holds two lines.
    menu_MeasureWrapped(text, f, 5 * cw, 3 * ch, 1.0f, &total, &fitting);
    EXPECT_EQ(total, 5);
    EXPECT_EQ(fitting, 2);
}

}  // namespace

namespace {

// Numbers too large for 32 bits must end at a limit and not wrap around or turn into 0. The
// window's X stops at 1 << 24 and the pump period at 1800000 ticks.
TEST_F(MenuSystem, HugeNumbersSaturate) {
    EXPECT_EQ(load({{"VERSION", "", {{"VERSION", "99999999999"}}}}, -1), 0);  // not read as 0
    ASSERT_EQ(load({{"WND", "W", {{"X", "99999999999"}, {"ZORDER", "0"}}},
                    {"BUTTON", "B", {{"WND", "W"}, {"X", "2147483647"}, {"SCALE", "1e30"}, {"INTENSITY", "1e30"}}},
                    {"SCREEN", "S", {{"WND", "W"}, {"PUMP", "pump"}, {"PUMP_RATE", "1e30"}}}},
                   -1),
              1);
    EXPECT_EQ(menu_FindWindow("W")->x, 1 << 24);
    menu_ActivateScreen("S", 0);
    EXPECT_EQ(menu_State.pumpPeriod, 1800000);
    input_State.mouse.x = 100;
    // Nothing is checked after these calls: the update and the drawing have to get through the
    // extreme position, scale and intensity without failing.
    menu_Update();
    menu_Render();
}

}  // namespace
