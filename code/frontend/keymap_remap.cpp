// The key-remapping screen: the rows of the player's remappable bindings, the three device pages
// and the combined list, the captures that rebind a key, mouse button or joystick button, and the
// restore of defaults from a key file.
#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "character/cmd.h"
#include "engine/file.h"
#include "engine/input.h"
#include "engine/sys.h"
#include "engine/text.h"
#include "frontend/keymap.h"
#include "frontend/menu.h"
#include "frontend/profile.h"
#include "hud/keyhelp.h"

namespace {

// Picks a current profile on first use. The functions here read the returned record without a null
// test, so a profile must be current once the select has run.
PilotRecord* remapPilot() {
    if (!profile_State.current) profile_SelectCurrent();
    return profile_State.current;
}

// The count comes from the stored profile, so it is held to the size of the binding set before it
// bounds a loop: 200 gives 190, -1 gives 0.
int32_t remapBindingCount(const PilotRecord* p) { return std::clamp(p->bindingCount, 0, kKeyBindings); }

// The buffer must already hold a terminated string. Text that does not fit is cut, and a full
// buffer (127 characters in 128 bytes) is left as it is.
void remapAppend(char* out, int32_t size, const char* text) {
    const size_t at = std::strlen(out);
    if (at + 1 < size_t(size)) std::snprintf(out + at, size_t(size) - at, "%s", text);
}

// Leaves the row's binding number, description and marks alone, so a row can be refreshed in
// place, even during a capture. The binding text comes last because it is made from the flags, key
// and modifier just copied.
void remapFillRow(KeyRemapRow& r, const KeyBinding& b) {
    r.command = b.command;
    r.flags = b.flags;
    r.category = b.category;
    r.order = b.order;
    r.key = b.key;
    r.modKey = b.modKey;
    r.mouse = b.mouse;
    r.modMouse = b.modMouse;
    r.joy = b.joy;
    r.modJoy = b.modJoy;
    r.commandIndex = b.index;
    keymap_BindingText(&r, r.bindingText, sizeof r.bindingText);
}

// Takes the codes that keymap_MouseCaptureHandler produces for buttons and the wheel. Code 0 or an
// unlisted one gives an empty string, which blanks the button.
const char* remapMouseText(int32_t code) {
    switch (code) {
    case 1: return text_GetKeyHelp("Keys", "LEFT", "XXLeft");
    case 2: return text_GetKeyHelp("Keys", "RIGHT", "XXRight");
    case 16: return text_GetKeyHelp("Keys", "MIDDLE", "XXMiddle");
    case 1024: return text_GetKeyHelp("Keys", "MWHLUP", "XXMouse Whl Up");
    case 2048: return text_GetKeyHelp("Keys", "MWHLDN", "XXMouse Whl Dn");
    default: return "";
    }
}

// Codes 129 to 132 index the hat table after subtracting 129, so 131 takes the third entry,
// Hat_left. remapCaptureJoy numbers the hat directions in the same way, so the order of the table
// must not change.
void remapJoyText(int32_t button, char* out, int32_t size) {
    out[0] = 0;
    if (button == 0) return;
    const char* hats[4][2] = {
        {"Hat_up", "!Hat Up"}, {"Hat_down", "!Hat Down"}, {"Hat_left", "!Hat Left"}, {"Hat_right", "!Hat Right"}};
    if (button >= 129 && button <= 132) {
        std::snprintf(out, size_t(size), "%s", text_GetKeyHelp("Keys", hats[button - 129][0], hats[button - 129][1]));
        return;
    }
    text_FormatData(out, size, text_GetKeyHelp("Keys", "JOYBUTTON", "!Button %d"), "d", "!Button %d", button);
}

// The row may lie past the list, since the fill functions pass top plus line number, so the range
// is tested before the marks are read. captureRow keeps its old value after a capture ends, which
// is why the capturing flag has to be tested too.
bool remapCapturing(int32_t row, int32_t mark) {
    const KeymapState& s = keymap_State;
    return s.capturing && s.captureRow == row && row >= 0 && row < kKeyBindings && s.rows[row].marks[mark];
}

// Shows one column button: its text, its value (the row) and pressed while it captures.
void remapShowButton(const char* name, const char* text, int32_t row, bool pressed) {
    MenuButton* b = menu_FindButton(name);
    // Names are built from a prefix and a number, and a screen need not have a button for each of
    // them; a missing one is skipped.
    if (!b) return;
    std::snprintf(b->display, sizeof b->display, "%s", text);
    // Input_remap reads this value back to learn which row the button stands for. Lines past the
    // end of the list get one as well, and Input_remap refuses it there.
    b->value = row;
    // State 2 is the pressed look. A button that is not capturing only loses state 2; any other
    // state it has is kept.
    if (b->group) b->state = pressed ? 2 : (b->state == 2 ? 0 : b->state);
}

// The field is bound to the row's own buffer in keymap_State, not to a local one. With no row, the
// field keeps what it was bound to.
void remapShowDescription(const char* name, KeyRemapRow* row) {
    if (row) menu_BindTextField(name, row->description, sizeof row->description, nullptr, nullptr);
}

// A joystick button no fixed binding uses.
bool remapJoyFree(int32_t button) {
    const PilotRecord* p = remapPilot();
    for (int32_t i = 0; i < remapBindingCount(p); ++i) {
        const KeyBinding& b = p->bindings[i];
        // Remappable bindings cannot refuse a button, because remapTakeJoy takes it away from
        // them.
        if (b.flags & KEYF_REMAPPABLE) continue;
        // A fixed binding that needs a modifier blocks only that modifier: with button 3 held
        // together with 5, button 5 is refused and 3 is still free.
        if ((b.joy == button && !b.modJoy && !b.modKey) || b.modJoy == button) return false;
    }
    return true;
}

// The button is removed from all the player's bindings in both roles before it is stored; the
// other way round, the captured binding would lose it again. The capture index is used unchecked
// here, as pumpctrlremap has already tested it through remapCaptured.
void remapTakeJoy(int32_t button) {
    PilotRecord* p = remapPilot();
    for (int32_t i = 0; i < remapBindingCount(p); ++i) {
        if (p->bindings[i].joy == button) p->bindings[i].joy = 0;
        if (p->bindings[i].modJoy == button) p->bindings[i].modJoy = 0;
    }
    p->bindings[keymap_State.captureBinding].joy = uint8_t(button);
}

// Null while no binding has been captured (-1) or when the index is beyond the player's count.
// pumpctrlremap tests for this before it runs a capture step, so the steps themselves use the
// pointer directly.
KeyBinding* remapCaptured() {
    PilotRecord* p = remapPilot();
    const int32_t i = keymap_State.captureBinding;
    return i >= 0 && i < remapBindingCount(p) ? &p->bindings[i] : nullptr;
}

// Clears the key in both roles first and stores it last, since the captured binding may itself be
// among those cleared.
void remapTakeKey(int32_t key) {
    PilotRecord* p = remapPilot();
    for (int32_t i = 0; i < remapBindingCount(p); ++i) {
        if (p->bindings[i].key == key) p->bindings[i].key = 0;
        if (p->bindings[i].modKey == key) p->bindings[i].modKey = 0;
    }
    remapCaptured()->key = int16_t(key);
}

// A pending key for the modifier: accepted at the first binding holding it as modifier, refused
// at an earlier fixed binding holding it as key.
bool remapModifierKeyFree(int32_t key) {
    const PilotRecord* p = remapPilot();
    for (int32_t i = 0; i < remapBindingCount(p); ++i) {
        const KeyBinding& b = p->bindings[i];
        // The first match in binding order decides. If binding 3 has the key as modifier and fixed
        // binding 10 has it as key, the answer is true; with the two swapped it is false.
        if (b.modKey == key) return true;
        if (!(b.flags & KEYF_REMAPPABLE) && b.key == key) return false;
    }
    return true;
}

// Drains the key queue on each call. A refused key is dropped and the capture goes on, and when
// several keys are accepted in one call the last one stays. Returns true when the capture has
// ended.
bool remapCaptureKeys(int32_t mark) {
    bool taken = false;
    while (const uint32_t pending = input_GetKey()) {
        const int32_t key = int32_t(pending & 0xFF);
        if (key == 27) {
            keymap_EndCapture();
            return true;
        }
        if (mark == KEYMARK_KEY) {
            if (!keymap_KeyAllowed(key)) continue;
            remapTakeKey(key);
        } else {
            if (!remapModifierKeyFree(key)) continue;
            // Only the key role is cleared. Other bindings keep this key as their modifier,
            // because several bindings may share one.
            PilotRecord* p = remapPilot();
            for (int32_t i = 0; i < remapBindingCount(p); ++i)
                if (p->bindings[i].key == key) p->bindings[i].key = 0;
            KeyBinding* c = remapCaptured();
            // A key as modifier replaces a mouse or joystick modifier on the same binding.
            c->modKey = int16_t(key);
            c->modMouse = 0;
            c->modJoy = 0;
        }
        taken = true;
    }
    if (taken) {
        // The rows must be refreshed before the capture ends, because keymap_EndCapture redraws
        // the buttons from the rows and would otherwise show the old key.
        keymap_RefreshRows();
        keymap_EndCapture();
    }
    return taken;
}

void remapCaptureMouse(int32_t mark) {
    KeymapState& s = keymap_State;
    const int32_t code = int32_t(s.mouseEvent);
    // Movement codes start at 0x100000 and cannot be bound, so the capture waits on until a button
    // or wheel code (1 to 2048) arrives.
    if (!code || code >= 0x100000) return;
    // Cleared before the tests below, so that a refused button is looked at once and not again on
    // the next pump.
    s.mouseEvent = 0;
    if (mark == KEYMARK_MODMOUSE) {
        if (!keymap_MouseModifierFree(code)) return;
        keymap_SetMouseModifier(remapCaptured(), code);
        keymap_EndCapture();
        return;
    }
    PilotRecord* p = remapPilot();
    for (int32_t i = 0; i < remapBindingCount(p); ++i) {
        const KeyBinding& b = p->bindings[i];
        if (b.flags & KEYF_REMAPPABLE) continue;
        // A fixed binding refuses a button it uses as modifier, or one it uses alone. If it needs
        // Ctrl, Alt or another modifier with the button, the plain button can still be taken.
        if (b.modMouse == code) return;
        if (b.mouse == code && !b.modMouse && !b.modKey && !(b.flags & (KEYF_ALT | KEYF_CTRL))) return;
    }
    for (int32_t i = 0; i < remapBindingCount(p); ++i) {
        if (p->bindings[i].mouse == code) p->bindings[i].mouse = 0;
        if (p->bindings[i].modMouse == code) p->bindings[i].modMouse = 0;
    }
    // Stored after the loop above, which may have cleared the same button on the captured binding.
    remapCaptured()->mouse = int16_t(code);
    keymap_RefreshRows();
    keymap_EndCapture();
}

void remapCaptureJoy(int32_t mark) {
    input_PollDevices();
    if (mark == KEYMARK_MODJOY) {
        for (int32_t b = 1; b <= 128; ++b) {
            // Button b is bit b - 1 of the state words: button 40 is bit 39, so word 1, bit 7. The
            // lowest held button that is free wins, and a held button that is refused does not
            // stop the search.
            const JoyState& j = input_State.joy;
            if (!((j.current[(b - 1) >> 5] >> ((b - 1) & 31)) & 1u) || !keymap_JoyModifierFree(b)) continue;
            keymap_SetJoyModifier(remapCaptured(), b);
            keymap_EndCapture();
            return;
        }
        // Hat directions are not looked at for a modifier; they can only be captured as the main
        // button.
        return;
    }
    for (int32_t b = 1; b <= 128; ++b) {
        const JoyState& j = input_State.joy;
        if (!((j.current[(b - 1) >> 5] >> ((b - 1) & 31)) & 1u) || !remapJoyFree(b)) continue;
        remapTakeJoy(b);
        keymap_EndCapture();
        return;
    }
    // Hats are tried only when no held button was accepted. Direction h is stored as 129 + h,
    // which still fits the 8-bit field of the binding.
    for (int32_t h = 0; h < 4; ++h) {
        const JoyState& j = input_State.joy;
        const int32_t bit = JOY_HAT_BIT0 + h;
        if (!((j.current[bit >> 5] >> (bit & 31)) & 1u) || !remapJoyFree(129 + h)) continue;
        remapTakeJoy(129 + h);
        keymap_EndCapture();
        return;
    }
}

// A binding has no axis, so an axis capture stores nothing: it ends, with every binding as it was,
// once an axis has moved more than a quarter of its range away from the snapshot taken when the
// capture began (the player sees the stick was noticed), and remembers which axis that was.
void remapCaptureAxis() {
    input_PollDevices();
    KeymapState& s = keymap_State;
    for (int32_t i = 0; i < 8; ++i) {
        // Axes 0-5 are scaled to -1023..1023 and 6-7 are raw signed 16-bit values, all kept in
        // their low 16 bits.
        const int32_t now = int16_t(uint32_t(input_State.joy.axis[i]) & 0xFFFF);
        // The cast through 16 bits restores the sign: a stored 0xFFFF counts as -1, not 65535.
        const int32_t then = int16_t(uint32_t(s.axisSnapshot[i]) & 0xFFFF);
        // The limits are about a quarter of 2046 and of 65535. The move must exceed them: from a
        // snapshot of 0, an axis at 512 keeps the capture running and 513 ends it.
        const int32_t quarter = i < 6 ? 512 : 16384;
        if (std::abs(now - then) <= quarter) continue;
        s.movedAxis = i;
        keymap_EndCapture();
        return;
    }
}

// Adapts the listener's signature to the capture handler; the movement is taken from the current
// mouse state, not from the event.
int remapMouseListener(int event, uint32_t) {
    const MouseState& m = input_State.mouse;
    return keymap_MouseCaptureHandler(event, m.dx, m.dy);
}

// Redraws the device page at the current list top, with the prefix that initkeyremap stored.
void remapRefill() {
    const KeymapState& s = keymap_State;
    keymap_FillPageRows(s.listTop, s.rowPrefix);
}

// The device page's list and the combined list scroll and step alike; they differ in how their
// rows are filled and in what set-up counts (the page's rows, the player's bindings).
struct RemapList {
    // Draws the visible lines: top is the row shown on the first line, prefix the start of the
    // button names.
    void (*fill)(int32_t top, const char* prefix);
    // The number returned by the scroll bar's set-up call.
    int32_t (*count)();
};
int32_t remapPageCount() { return keymap_State.rowCount; }
int32_t remapMapCount() { return remapBindingCount(remapPilot()); }
constexpr RemapList kRemapPageList{keymap_FillPageRows, remapPageCount};
constexpr RemapList kRemapMapList{keymap_FillMapRows, remapMapCount};

// The list's scroll bar: set-up (-1) puts it and the list top at 0, takes its visible rows, fills
// the rows of the remembered prefix and returns the count; a changed position becomes the list top
// and refills them.
int32_t remapListScroll(const RemapList& list, void* element, int32_t value) {
    auto* bar = menu_AsScrollBar(element);
    KeymapState& s = keymap_State;
    // -1 is reserved for set-up, so it is never taken as a scroll position.
    if (value == -1) {
        if (bar) {
            bar->position = 0;
            // Must be set before the fill below, which loops over this many lines. Without a
            // scroll bar the earlier number stays in force.
            s.visibleRows = std::clamp(bar->items, 0, kKeyBindings);
        }
        s.listTop = 0;
        list.fill(0, s.rowPrefix);
        return list.count();
    }
    // An unchanged position skips the redraw. Both lists share this one list top.
    if (value != s.listTop) {
        s.listTop = value;
        list.fill(value, s.rowPrefix);
    }
    return 1;
}

// The list's step buttons: the linked scroll bar moves by the step and the rows named by PARAM1
// are filled from the list top.
int32_t remapListStep(const RemapList& list, void* element, int32_t value) {
    auto* b = menu_AsButton(element);
    if (!b || value == 0) return 0;
    // The list top is not changed here; it is remapListScroll that sets it from a scroll position.
    // The fill therefore has to come after the scroll, and reads the list top as it stands then.
    if (b->scrollBar) menu_ScrollBy(b->scrollBar, value);
    list.fill(keymap_State.listTop, b->param1);
    return 1;
}

}  // namespace

// Without a key the text is empty, even if modifiers are set. Of the modifier keys only 16 is
// named here: with KEYF_CTRL, modKey 16 and a key, the text is the Ctrl part, the Shift part and
// the key name, in that order. Text too long for the buffer is cut.
void keymap_BindingText(const KeyRemapRow* row, char* out, int32_t size) {
    if (!out || size <= 0) return;
    out[0] = 0;
    if (!row || !row->key) return;
    if (row->flags & KEYF_CTRL) remapAppend(out, size, text_GetKeyHelp("Keys", "Ctrl-", "XXCtrl - "));
    if (row->flags & KEYF_ALT) remapAppend(out, size, text_GetKeyHelp("Keys", "Alt-", "XXAlt - "));
    if (row->modKey == 16) remapAppend(out, size, text_GetKeyHelp("Keys", "Shift-", "XXShift - "));
    char name[kKeyHelpText];
    keyhelp_KeyText(row->key, name, sizeof name);
    remapAppend(out, size, name);
}

int32_t keymap_CompareRows(const KeyRemapRow* a, const KeyRemapRow* b) {
    if (a->category != b->category) return a->category < b->category ? -1 : 1;
    // Order 0 is treated as 999999, so within one category a row of order 5 comes before a row of
    // order 0.
    const int64_t oa = a->order ? a->order : 999999, ob = b->order ? b->order : 999999;
    return oa < ob ? -1 : oa > ob ? 1 : 0;
}

// Rebuilds the list from the player's bindings, which also wipes all capture marks. Rows are
// numbered after sorting, so a row number and a binding number are different things; the row's
// binding field links the two.
int32_t keymap_BuildRows() {
    KeymapState& s = keymap_State;
    std::memset(s.rows, 0, sizeof s.rows);
    s.rowCount = 0;
    const PilotRecord* p = remapPilot();
    for (int32_t i = 0; i < remapBindingCount(p) && s.rowCount < kKeyBindings; ++i) {
        const KeyBinding& b = p->bindings[i];
        if (!(b.flags & KEYF_REMAPPABLE) || (b.flags & KEYF_HIDDEN)) continue;
        KeyRemapRow& r = s.rows[s.rowCount++];
        remapFillRow(r, b);
        // Recorded before the sort, so each row still finds its binding wherever it ends up.
        r.binding = i;
        char key[40] = {}, display[48] = {};
        std::memcpy(key, b.description, sizeof b.description);
        // The 34 description bytes are raw data and may fill the field without a terminator, so
        // the last one is forced to zero before the text is used as a lookup key.
        key[sizeof b.description - 1] = 0;
        // An index outside the command table leaves the display text empty instead of reading past
        // the table.
        if (b.index >= 0 && b.index < kCommandSlots) {
            const CommandDef& c = cmd_State.table[b.index];
            std::memcpy(display, c.display, sizeof c.display);
        }
        std::snprintf(r.description, sizeof r.description, "%s", text_GetKeyHelp("Text", key, display));
    }
    // The sort is stable, so rows of equal category and order stay in the order of the player's
    // bindings.
    std::stable_sort(s.rows, s.rows + s.rowCount,
                     [](const KeyRemapRow& a, const KeyRemapRow& b) { return keymap_CompareRows(&a, &b) < 0; });
    return s.rowCount;
}

// Updates the rows in place and neither sorts nor filters again. Row numbers held by the buttons
// and by a running capture therefore stay valid; a changed order shows only after
// keymap_BuildRows.
void keymap_RefreshRows() {
    KeymapState& s = keymap_State;
    const PilotRecord* p = remapPilot();
    for (int32_t i = 0; i < s.rowCount; ++i) {
        KeyRemapRow& r = s.rows[i];
        if (r.binding < 0 || r.binding >= remapBindingCount(p)) continue;
        remapFillRow(r, p->bindings[r.binding]);
    }
}

void keymap_FillPageRows(int32_t top, const char* prefix) {
    KeymapState& s = keymap_State;
    char name[48], text[128];
    for (int32_t i = 0; i < s.visibleRows; ++i) {
        const int32_t row = top + i;
        KeyRemapRow* r = row >= 0 && row < s.rowCount ? &s.rows[row] : nullptr;
        // Buttons are numbered by visible line, not by row: with top 5, the button ending in 2
        // shows row 7.
        std::snprintf(name, sizeof name, "%s%d", prefix ? prefix : "", i);
        text[0] = 0;
        // The page decides both the text and the mark, so a button looks pressed only for a
        // capture of its own device.
        int32_t mark = KEYMARK_KEY;
        if (r && s.page == 0) {
            std::snprintf(text, sizeof text, "%s", r->bindingText);
        } else if (r && s.page == 1) {
            std::snprintf(text, sizeof text, "%s", remapMouseText(r->mouse));
            mark = KEYMARK_MOUSE;
        } else if (r && s.page == 2) {
            remapJoyText(r->joy, text, sizeof text);
            mark = KEYMARK_JOY;
        }
        remapShowButton(name, text, row, remapCapturing(row, mark));
        if (r) remapShowDescription(name, r);
    }
}

void keymap_FillMapRows(int32_t top, const char* prefix) {
    KeymapState& s = keymap_State;
    char name[48], text[128];
    for (int32_t i = 0; i < s.visibleRows; ++i) {
        const int32_t row = top + i;
        KeyRemapRow* r = row >= 0 && row < s.rowCount ? &s.rows[row] : nullptr;
        const char* p = prefix ? prefix : "";
        std::snprintf(name, sizeof name, "%s%d", p, i);
        remapShowButton(name, r ? r->bindingText : "", row, remapCapturing(row, KEYMARK_KEY));
        if (r) remapShowDescription(name, r);
        std::snprintf(name, sizeof name, "%s%d", p, i + 10);
        text[0] = 0;
        if (r && r->modKey) keyhelp_KeyText(r->modKey, text, sizeof text);
        remapShowButton(name, text, row, remapCapturing(row, KEYMARK_MODKEY));
        std::snprintf(name, sizeof name, "%s%d", p, i + 20);
        remapShowButton(name, r ? remapMouseText(r->modMouse) : "", row, remapCapturing(row, KEYMARK_MODMOUSE));
        std::snprintf(name, sizeof name, "%s%d", p, i + 30);
        text[0] = 0;
        if (r && r->joy) std::snprintf(text, sizeof text, "%d", r->joy);
        remapShowButton(name, text, row, remapCapturing(row, KEYMARK_JOY));
        std::snprintf(name, sizeof name, "%s%d", p, i + 40);
        text[0] = 0;
        if (r && r->modJoy) std::snprintf(text, sizeof text, "%d", r->modJoy);
        remapShowButton(name, text, row, remapCapturing(row, KEYMARK_MODJOY));
    }
}

// The player's bindings are asked first: a key already on a remappable or default binding is
// allowed at once, whatever the command table says. Otherwise a fixed table record with a nonzero
// number that uses the key, as key or modifier, refuses it. A key found nowhere is allowed.
bool keymap_KeyAllowed(int32_t key) {
    const PilotRecord* p = remapPilot();
    for (int32_t i = 0; i < remapBindingCount(p); ++i) {
        const KeyBinding& b = p->bindings[i];
        if ((b.flags & (KEYF_REMAPPABLE | KEYF_DEFAULT)) && (b.key == key || b.modKey == key)) return true;
    }
    for (const CommandDef& c : cmd_State.table)
        if (!(c.flags & (KEYF_REMAPPABLE | KEYF_DEFAULT)) && c.number && (c.key == key || c.modKey == key))
            return false;
    return true;
}

// The first match in binding order decides: a binding that already has the button as modifier
// accepts it, a fixed one that has it as main button refuses it. No match means free.
bool keymap_MouseModifierFree(int32_t code) {
    const PilotRecord* p = remapPilot();
    for (int32_t i = 0; i < remapBindingCount(p); ++i) {
        const KeyBinding& b = p->bindings[i];
        if (b.modMouse == code) return true;
        if (!(b.flags & KEYF_REMAPPABLE) && b.mouse == code) return false;
    }
    return true;
}

bool keymap_JoyModifierFree(int32_t button) {
    const PilotRecord* p = remapPilot();
    for (int32_t i = 0; i < remapBindingCount(p); ++i) {
        const KeyBinding& b = p->bindings[i];
        if (b.modJoy == button) return true;
        // Unlike the mouse test, a fixed binding refuses the button only if it uses it without a
        // joystick modifier of its own.
        if (!(b.flags & KEYF_REMAPPABLE) && !b.modJoy && b.joy == button) return false;
    }
    return true;
}

// Takes the button away from bindings that use it as main button, but leaves it where it is a
// modifier, since modifiers may be shared. The binding's joystick modifier is dropped.
void keymap_SetMouseModifier(KeyBinding* binding, int32_t code) {
    if (!binding) return;
    PilotRecord* p = remapPilot();
    for (int32_t i = 0; i < remapBindingCount(p); ++i)
        if (p->bindings[i].mouse == code) p->bindings[i].mouse = 0;
    binding->modMouse = int16_t(code);
    binding->modJoy = 0;
}

// The joystick counterpart: the button is cleared as main button on all the player's bindings,
// while bindings sharing it as modifier keep it.
void keymap_SetJoyModifier(KeyBinding* binding, int32_t button) {
    if (!binding) return;
    PilotRecord* p = remapPilot();
    for (int32_t i = 0; i < remapBindingCount(p); ++i)
        if (p->bindings[i].joy == button) p->bindings[i].joy = 0;
    binding->modJoy = uint8_t(button);
}

// Only records the event; the binding is changed later, when pumpctrlremap reads the code. The
// button and wheel codes are those stored in KeyBinding::mouse.
int keymap_MouseCaptureHandler(int event, int32_t dx, int32_t dy) {
    uint32_t& caught = keymap_State.mouseEvent;
    switch (event) {
    // The larger distance decides the direction and a tie counts as vertical: dx 3, dy -3 gives
    // 0x200000.
    case MOUSE_EV_MOVE: caught = std::abs(dx) > std::abs(dy) ? 0x100000u : 0x200000u; break;
    case MOUSE_EV_LDOWN: caught = 1; break;
    case MOUSE_EV_RDOWN: caught = 2; break;
    case MOUSE_EV_MDOWN: caught = 16; break;
    case MOUSE_EV_WHEEL_UP: caught = 1024; break;
    case MOUSE_EV_WHEEL_DOWN: caught = 2048; break;
    // Events not listed leave the recorded code in place.
    default: break;
    }
    return 0;
}

void keymap_EndCapture() {
    KeymapState& s = keymap_State;
    // The flag makes this function usable for captures that installed no listener, such as those
    // for keys and the joystick.
    if (s.listenerInstalled) {
        sys_AddMouseHandler(nullptr, &s.listenerSlot);
        s.listenerInstalled = 0;
    }
    menu_SuspendInput(0);
    menu_SuspendKeys(0);
    if (s.captureRow >= 0 && s.captureRow < kKeyBindings) std::memset(s.rows[s.captureRow].marks, 0, 7);
    // Must be cleared before the fills below, because remapCapturing reads it and the button would
    // stay pressed.
    s.capturing = 0;
    s.mouseEvent = 0;
    // Both fills use the same prefix. Where they reach the same button, the text of the device
    // page stays, as it is written last.
    keymap_FillMapRows(s.listTop, s.rowPrefix);
    remapRefill();
}

int32_t initkeyremap(void* element, int32_t) {
    auto* e = menu_AsScreenElement(element);
    KeymapState& s = keymap_State;
    // Every later refill by scrolling or by the end of a capture builds its button names from this
    // prefix; it is empty when there is no element.
    std::snprintf(s.rowPrefix, sizeof s.rowPrefix, "%s", e ? e->data : "");
    s.page = 0;
    s.capturing = 0;
    s.listTop = 0;
    keymap_BuildRows();
    // Returns the number of the player's bindings, not the number of rows, which leaves out fixed
    // and hidden ones.
    return remapBindingCount(remapPilot());
}

int32_t select_control(void* element, int32_t value) {
    auto* b = menu_AsButton(element);
    // Value 0 only asks: the result is 1 when this button's page is the current one.
    if (!b || value == 0) return b && std::atoi(b->param1) == keymap_State.page ? 1 : 0;
    const int32_t page = std::atoi(b->param1);
    // Static, so the buffer handed to the text field still exists after the call returns.
    static char caption[128];
    if (page >= 0 && page <= 2) {
        keymap_State.page = page;
        const char* names[3] = {"REMAP_Keyboard", "REMAP_Mouse", "REMAP_Joystick"};
        const MenuString* str = menu_GetStringRecord(names[page]);
        std::snprintf(caption, sizeof caption, "%s", str && str->text ? str->text : "");
        menu_BindTextField(b->name, caption, sizeof caption, nullptr, nullptr);
    }
    // A page number outside 0 to 2 changes neither page nor caption, but the rows are still
    // redrawn.
    keymap_FillPageRows(keymap_State.listTop, b->param2);
    return 1;
}

// Value 0 only brings the button's look into line with the capture state. Any other value starts a
// capture for the row held in the button; pumpctrlremap then carries it on until
// keymap_EndCapture.
int32_t Input_remap(void* element, int32_t value) {
    auto* b = menu_AsButton(element);
    KeymapState& s = keymap_State;
    if (!b) return 0;
    const int32_t row = b->value;
    if (value == 0) {
        if (s.capturing && s.captureRow == row) b->state = 2;
        else if (b->state == 2) b->state = 0;
        return 0;
    }
    // Blank lines below the end of the list hold row numbers too, and are refused here.
    if (row < 0 || row >= s.rowCount) return 0;
    for (int32_t i = 0; i < s.rowCount; ++i) {
        const uint8_t keepMouse = s.rows[i].marks[KEYMARK_MOUSE];
        std::memset(s.rows[i].marks, 0, 7);
        s.rows[i].marks[KEYMARK_MOUSE] = keepMouse;
    }
    int32_t mark = KEYMARK_KEY;
    switch (value) {
    // Value 1 captures for the device of the current page, while 4 to 8 name the column themselves
    // and ignore the page.
    case 1: mark = s.page == 1 ? KEYMARK_MOUSE : s.page == 2 ? KEYMARK_JOY : KEYMARK_KEY; break;
    case 4: mark = KEYMARK_MODKEY; break;
    case 5: mark = KEYMARK_MODMOUSE; break;
    case 6: mark = KEYMARK_JOY; break;
    case 7: mark = KEYMARK_MODJOY; break;
    case 8:
        mark = KEYMARK_AXIS;
        input_PollDevices();
        // The devices are polled first, so later movement is measured from where the axes stand
        // now.
        std::memcpy(s.axisSnapshot, input_State.joy.axis, sizeof s.axisSnapshot);
        s.movedAxis = -1;
        break;
    default: return 0;
    }
    s.rows[row].marks[mark] = 1;
    s.captureRow = row;
    // Kept next to the row number because the capture steps change the player's binding, not the
    // row.
    s.captureBinding = s.rows[row].binding;
    s.capturing = 1;
    // Drops anything recorded earlier, so the capture reacts only to new mouse events.
    s.mouseEvent = 0;
    if (mark == KEYMARK_MOUSE || mark == KEYMARK_MODMOUSE) {
        // The flag prevents a second listener from being added when one is already installed.
        if (!s.listenerInstalled) sys_AddMouseHandler(remapMouseListener, &s.listenerSlot);
        s.listenerInstalled = 1;
    }
    // Keys pressed before this point must not be taken as the new binding. The menu stays
    // suspended until keymap_EndCapture releases it.
    input_FlushKeys();
    menu_SuspendKeys(1);
    menu_SuspendInput(1);
    b->state = 2;
    return 1;
}

int32_t pumpctrlremap(void*, int32_t) {
    KeymapState& s = keymap_State;
    // Does nothing unless a capture is running on a valid row and binding; the capture steps rely
    // on this test.
    if (!s.capturing || s.captureRow < 0 || s.captureRow >= s.rowCount || !remapCaptured()) return 0;
    const uint8_t* marks = s.rows[s.captureRow].marks;
    // The first mark set on the row tells what is being captured. With none set the search ends at
    // 7, and no capture step runs.
    int32_t mark = KEYMARK_KEY;
    while (mark < 7 && !marks[mark]) ++mark;
    // Key captures read the queue themselves and handle Escape there, so they must branch off
    // before the loop below empties it.
    if (mark == KEYMARK_KEY || mark == KEYMARK_MODKEY) {
        remapCaptureKeys(mark);
        return 1;
    }
    // Escape ends every other capture unchanged.
    while (const uint32_t pending = input_GetKey()) {
        if ((pending & 0xFF) == 27) {
            keymap_EndCapture();
            return 1;
        }
    }
    if (mark == KEYMARK_MOUSE || mark == KEYMARK_MODMOUSE) remapCaptureMouse(mark);
    else if (mark == KEYMARK_JOY || mark == KEYMARK_MODJOY) remapCaptureJoy(mark);
    else if (mark == KEYMARK_AXIS) remapCaptureAxis();
    return 1;
}

int32_t keylist_scroll(void* element, int32_t value) { return remapListScroll(kRemapPageList, element, value); }
int32_t Key_listStep(void* element, int32_t value) { return remapListStep(kRemapPageList, element, value); }
int32_t Maplist_scroll(void* element, int32_t value) { return remapListScroll(kRemapMapList, element, value); }
int32_t Map_listStep(void* element, int32_t value) { return remapListStep(kRemapMapList, element, value); }

// Value 0 prepares the button: it gets state 3 and loses its image and texts when it names
// zboard.key without a gaming keyboard, or a userdef.key that is not on disk. Any other value
// restores the defaults, using the key file named by PARAM2.
int32_t Key_default(void* element, int32_t value) {
    auto* b = menu_AsButton(element);
    if (!b) return 0;
    KeymapState& s = keymap_State;
    if (value == 0) {
        const bool zboard = strcasecmp(b->param2, "zboard.key") == 0 && !s.gamingKeyboard;
        const bool userdef = strcasecmp(b->param2, "userdef.key") == 0 && !file_ExistsOnDisk("userdef.key");
        if (zboard || userdef) {
            b->state = 3;
            b->image[0] = 0;
            b->display[0] = 0;
            b->string[0] = 0;
        }
        return 0;
    }
    // The file is read into the default set. If it is missing, the defaults already held are
    // applied instead.
    s.fileRead = keymap_ReadKeyFile(b->param2) ? 1 : 0;
    PilotRecord* p = remapPilot();
    // Defaults and player bindings are paired by position, so only the positions both sets have
    // are visited: 190 defaults and 180 bindings give 180.
    const int32_t count = std::min(remapBindingCount(p), std::clamp(s.defaultCount, 0, kKeyBindings));
    for (int32_t i = 0; i < count; ++i) {
        const KeyBinding& d = s.defaults[i];
        KeyBinding& out = p->bindings[i];
        // A pair whose categories differ is skipped, and the player's binding stays as it was.
        if (d.category != out.category) continue;
        if ((d.flags & KEYF_HIDDEN) && !s.fileRead) continue;
        // The command code, record index and description are not copied; the player's binding
        // keeps its own.
        out.flags = d.flags;
        out.category = d.category;
        out.order = d.order;
        out.key = d.key;
        out.modKey = d.modKey;
        out.mouse = d.mouse;
        out.modMouse = d.modMouse;
        out.joy = d.joy;
        out.modJoy = d.modJoy;
    }
    // The rows are copies of the bindings, so they are refreshed before the page is drawn from
    // them.
    keymap_RefreshRows();
    remapRefill();
    return 1;
}
