// Buttons: the BUTTON, ESCAPECB and ENTERCB blocks, the state machine driven by the mouse and hot
// keys, double clicks, check boxes, radio groups with dependent buttons, layout and drawing.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/bytes.h"
#include "engine/input.h"
#include "engine/sys.h"
#include "frontend/menu.h"
#include "frontend/menu_local.h"
#include "gfx/image.h"

namespace {

// After a press, a button in state 2 is passed over by the mouse and key loops for this long, so
// one press cannot run its function again at once.
constexpr uint32_t kMenuRepeatMs = 250;
// Counted in menu updates, not milliseconds.
constexpr uint32_t kMenuDoubleClickUpdates = 30;
// The top bit marks a button that depends on a radio group: GROUP -3 is stored as 0x80000003 and
// follows group 3. Read as a signed number it is negative, so tests for group > 0 leave such
// buttons out.
constexpr uint32_t kMenuGroupDependent = 0x80000000u;

const struct {
    const char* word;
    uint32_t bit;
} kMenuButtonFlags[] = {
    {"LEFT", MENU_BTN_LEFT},
    {"CENTER", MENU_BTN_CENTER},
    {"RIGHT", MENU_BTN_RIGHT},
    {"ACTIVE_ON_DOWN", MENU_BTN_ACTIVE_ON_DOWN},
    {"TEXT_ENTRY", MENU_BTN_TEXT_ENTRY},
    {"NOGROUPINIT", MENU_BTN_NOGROUPINIT},
    {"BROWSER", MENU_BTN_BROWSER},
    {"CHECKBOX", MENU_BTN_CHECKBOX},
};

// Looks for the known word anywhere inside the given one, so a word with a prefix still matches.
// The first table entry that fits wins and a word without a match changes nothing, so one word
// sets at most one flag.
void menuButtonFlagWord(const char* word, void* user) {
    for (const auto& f : kMenuButtonFlags) {
        if (std::strstr(word, f.word)) {
            *static_cast<uint32_t*>(user) |= f.bit;
            return;
        }
    }
}

// Zero and positive numbers pass through; -3 becomes n = 3 and then 0x80000003. INT32_MIN has no
// positive counterpart, so it takes the largest n instead of being negated.
int32_t menuGroupValue(const char* value) {
    const int32_t g = menu_ValueInt(value);
    if (g >= 0) return g;
    const uint32_t n = g == INT32_MIN ? 0x7FFFFFFFu : static_cast<uint32_t>(-g);
    return static_cast<int32_t>(kMenuGroupDependent | n);
}

// With full false, as for the escape and enter blocks, only the five keys marked always are taken.
// Those buttons so keep no image, text, position or group from their block.
void menuCopyKey(MenuButton* b, const MenuPair& p, bool full) {
    struct {
        const char* key;
        char* field;
        int32_t cap;
        bool always;
    } fields[] = {
        {"WND", b->wnd, sizeof b->wnd, true},
        {"CALLBACK", b->callback, sizeof b->callback, true},
        {"SOUND", b->sound, sizeof b->sound, true},
        {"PARAM1", b->param1, sizeof b->param1, true},
        {"PARAM2", b->param2, sizeof b->param2, true},
        {"IMAGE", b->image, sizeof b->image, false},
        {"STRING", b->string, sizeof b->string, false},
        {"FONT", b->font, sizeof b->font, false},
        {"DOUBLECLICK_CALLBACK", b->dblCb, sizeof b->dblCb, false},
        {"DOUBLECLICK_CALLBTN", b->dblBtn, sizeof b->dblBtn, false},
        {"IN_HOVER_CALLBACK", b->inHoverCb, sizeof b->inHoverCb, false},
        {"OUT_HOVER_CALLBACK", b->outHoverCb, sizeof b->outHoverCb, false},
        {"IN_SOUND", b->inSound, sizeof b->inSound, false},
        {"OUT_SOUND", b->outSound, sizeof b->outSound, false},
    };
    // A key found here ends the call, so the comparisons below see only keys that are not plain
    // text fields. Each copy is bounded by the size of its own field.
    for (const auto& f : fields) {
        if ((full || f.always) && menu_SameName(p.key, f.key)) {
            menu_CopyName(f.field, f.cap, p.value);
            return;
        }
    }
    if (!full) return;
    // Flag words are added to those already set, so a second FLAGS pair extends the first, while
    // the number fields below keep the last value given.
    if (menu_SameName(p.key, "FLAGS")) menu_ForEachFlagWord(p.value, menuButtonFlagWord, &b->flags);
    else if (menu_SameName(p.key, "GROUP")) b->group = menuGroupValue(p.value);
    else if (menu_SameName(p.key, "X")) b->x = menu_ValueInt(p.value);
    else if (menu_SameName(p.key, "Y")) b->y = menu_ValueInt(p.value);
    else if (menu_SameName(p.key, "WIDTH")) b->width = menu_ValueInt(p.value);
    else if (menu_SameName(p.key, "HEIGHT")) b->height = menu_ValueInt(p.value);
    else if (menu_SameName(p.key, "SCALE")) b->scale = menu_ValueFloat(p.value);
    else if (menu_SameName(p.key, "INTENSITY"))
        b->intensity = static_cast<int32_t>(menu_ValueFloat(p.value) * 65536.0f);
}

// Releases the button's picture while the IMAGE registry still holds it (at shutdown the images
// go first: the pointer is then only compared, never followed).
void menuReleaseButton(void* record) {
    auto* b = static_cast<MenuButton*>(record);
    if (!b->picture) return;
    // The search compares addresses first because b->picture may point to a freed record; uses is
    // read only after the registry has proved that the picture still exists.
    for (int32_t i = 0; i < menu_State.image.count; ++i) {
        if (menu_State.image.entries[i].record != b->picture) continue;
        if (b->picture->uses > 0) menu_ReleaseImage(menu_State.image.entries[i].name);
        break;
    }
    b->picture = nullptr;
}

// Makes the record, fills in defaults, lets the block's pairs replace them and registers the
// result. Returns 1, or 0 when memory or the registry fails, with the record freed here because
// the registry did not take it.
int32_t menuBuildAnyButton(const MenuBlock* block, bool full, int32_t hotKey) {
    auto* b = static_cast<MenuButton*>(menu_NewRecord(sizeof(MenuButton)));
    if (!b) return 0;
    b->recordKind = MENU_REC_BUTTON;
    b->scale = 1.0f;
    // Intensity is fixed point with 0x10000 for 1.0, the scale the INTENSITY key is converted to:
    // 0.5 gives 32768.
    b->intensity = 0x10000;
    b->hotKey = hotKey;
    menu_CopyName(b->name, sizeof b->name, block->name);
    for (uint32_t i = 0; i < block->count; ++i) menuCopyKey(b, block->pairs[i], full);
    if (!menu_RegAdd(&menu_State.button, b->name, b, MENU_BUTTON, menuReleaseButton)) {
        std::free(b);
        return 0;
    }
    // The window's child list gets a second entry without a release function, so the picture is
    // released through the button registry alone. An unknown window is no error, but the mouse,
    // key and drawing loops walk window children and never reach such a button.
    if (MenuRegEntry* w = menu_RegFind(&menu_State.wnd, b->wnd)) {
        menu_RegAdd(&static_cast<MenuWindow*>(w->record)->children, b->name, b, MENU_BUTTON, nullptr);
    }
    return 1;
}

// The button's own name is chosen before NO_SOUND is tested, so NO_SOUND in the button silences it
// even where the menu has a fallback sound.
void menuButtonSound(const char* own, const char* fallback) {
    const char* name = own[0] ? own : fallback;
    if (!name[0] || menu_SameName(name, "NO_SOUND")) return;
    menu_PlaySound(name);
}

// The hot rectangle is relative to the window, and its right and bottom edges lie outside. With
// equal edges, as for left 10 and right 10, no point is inside.
bool menuInside(const MenuButton* b, const MenuWindow* w, int32_t mx, int32_t my) {
    return mx >= b->hotLeft + w->x && mx < b->hotRight + w->x && my >= b->hotTop + w->y && my < b->hotBottom + w->y;
}

// Makes a clicked button pressed and runs its activation; true when input ends for this update.
bool menuClicked(MenuButton* b) {
    b->input &= ~MENU_IN_CLICKED;
    // A check box toggles its mark and gets no repeat wait. State 2 below is only momentary for a
    // box just unchecked: the next mouse pass that handles it derives the state from the mark
    // again.
    if (b->flags & MENU_BTN_CHECKBOX) b->input ^= MENU_IN_CHECKED;
    else b->repeatTime = menu_Now() + kMenuRepeatMs;
    b->state = 2;
    menuButtonSound(b->sound, menu_State.sButtonDown);
    // menu_ActivateButton calls the function without a test, so a button that has none must leave
    // here; the caller then goes on with the window's other children.
    if (!b->activate) return false;
    menu_ActivateButton(b);
    return true;
}

// Caret drag of the focused field while its button is held.
void menuCaretFollow(MenuButton* b, const MenuWindow* w, int32_t mx, bool first) {
    // Measures every prefix of the text and puts the caret after the one whose end is nearest to
    // the mouse. With left 105, widths 0, 10 and 20 and the mouse at 118 the distances are 13, 3
    // and 7, so the caret becomes 1. On a tie the earlier position stays.
    MenuText* t = menu_State.focus;
    if (!t || !t->text || !b->fnt) return;
    // The inset of 5 and the scroll must agree with menuDrawButtonText, or the caret would land
    // beside the character under the mouse.
    const int32_t left = w->x + b->x + 5 - t->scroll;
    const int32_t len = static_cast<int32_t>(std::strlen(t->text));
    int32_t best = 0, bestDist = INT32_MAX;
    char part[256];
    // Running up to len itself allows a caret behind the last character; the limit of 255 keeps
    // the prefix and its terminator inside part.
    for (int32_t i = 0; i <= len && i < 255; ++i) {
        std::memcpy(part, t->text, static_cast<size_t>(i));
        part[i] = '\0';
        int32_t pw = 0, ph = 0;
        menu_MeasureText(part, b->fnt, b->scale, &pw, &ph);
        const int32_t d = std::abs(left + pw - mx);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    t->caret = best;
    const bool shift = sys_State.keyboard.down[VK_SHIFT_KEY] != 0;
    // Only the first update of a press moves the anchor. While the button stays down the caret
    // moves alone, which spans the selection, and Shift extends one that already exists.
    if (first && !shift) t->anchor = best;
}

}  // namespace

int32_t menu_BuildButton(const MenuBlock* block) { return menuBuildAnyButton(block, true, 0); }
// 27 and 13 are both the character codes and the virtual key codes of Escape and Enter, which lets
// menu_ButtonsKeys compare the hot key with either.
int32_t menu_BuildEscapeButton(const MenuBlock* block) { return menuBuildAnyButton(block, false, 27); }
int32_t menu_BuildEnterButton(const MenuBlock* block) { return menuBuildAnyButton(block, false, 13); }

// Selects b in its radio group: the other members drop to state 0. Calling activate with 0 asks
// whether the choice holds; a zero answer deselects b as well and disables the dependent buttons
// with state 3, any other answer enables them.
void menu_SelectInGroup(MenuButton* b) {
    // Dependent buttons have a negative group and so return here too; they never select anything
    // themselves.
    if (b->group <= 0) return;
    MenuRegistry& reg = menu_State.button;
    for (int32_t i = 0; i < reg.count; ++i) {
        auto* o = static_cast<MenuButton*>(reg.entries[i].record);
        if (o->group == b->group) o->state = o == b ? 2 : 0;
    }
    const int32_t r = b->activate ? b->activate(b, 0) : 1;
    if (r == 0) b->state = 0;
    const int32_t dependent = static_cast<int32_t>(kMenuGroupDependent | static_cast<uint32_t>(b->group));
    for (int32_t i = 0; i < reg.count; ++i) {
        auto* o = static_cast<MenuButton*>(reg.entries[i].record);
        if (o->group == dependent) o->state = r ? 0 : 3;
    }
}

// Needs b->activate to be set. For a member of a radio group the function runs twice, first with 0
// as the question in menu_SelectInGroup, then with the button's parameter.
void menu_ActivateButton(MenuButton* b) {
    if (b->group) menu_SelectInGroup(b);
    // The focus survives only when the button's STRING names the focused field, so a click into
    // the field being edited does not end the edit.
    if (menu_State.focus && !menu_SameName(b->string, menu_State.focus->name)) menu_UnfocusText();
    b->activate(b, b->param);
    // Ends the mouse and key loops over the buttons, so no further button acts on the same input.
    menu_State.stop = 1;
}

// Sets the starting choice of a radio group. A given defaultName decides by name; without one, the
// first member whose function answers nonzero to 0 is chosen, and later members are not asked.
void menu_InitGroup(int32_t group, const char* defaultName) {
    if (group == 0) return;
    MenuRegistry& reg = menu_State.button;
    const int32_t dependent = static_cast<int32_t>(kMenuGroupDependent | static_cast<uint32_t>(group));
    MenuButton* chosen = nullptr;
    for (int32_t i = 0; i < reg.count; ++i) {
        auto* b = static_cast<MenuButton*>(reg.entries[i].record);
        if (b->group == group) b->state = 0;
    }
    for (int32_t i = 0; i < reg.count && !chosen; ++i) {
        auto* b = static_cast<MenuButton*>(reg.entries[i].record);
        if (b->group != group) continue;
        if (defaultName ? menu_SameName(b->name, defaultName) : (b->activate && b->activate(b, 0) != 0)) chosen = b;
    }
    if (chosen) chosen->state = 2;
    // Dependent buttons start disabled and are enabled at the end only if a button was chosen and
    // its answer is not zero, so a group without a choice leaves them at 3.
    for (int32_t i = 0; i < reg.count; ++i) {
        auto* b = static_cast<MenuButton*>(reg.entries[i].record);
        if (b->group == dependent) b->state = 3;
    }
    if (!chosen) return;
    // The chosen button's action runs only if it has no flags at all. The question with 0 comes
    // afterwards because the action may change the answer.
    if (chosen->flags == 0 && chosen->activate) chosen->activate(chosen, chosen->param);
    const int32_t r = chosen->activate ? chosen->activate(chosen, 0) : 1;
    if (!r) return;
    for (int32_t i = 0; i < reg.count; ++i) {
        auto* b = static_cast<MenuButton*>(reg.entries[i].record);
        if (b->group == dependent) b->state = 0;
    }
}

void menu_AgeDoubleClick() {
    // A press at update 100 still counts at update 130 and is forgotten at 131.
    if (menu_State.lastPressed && menu_State.updates - menu_State.lastPress > kMenuDoubleClickUpdates) {
        menu_State.lastPressed = nullptr;
        menu_State.lastPress = 0;
    }
}

// Moves each button of the window through its states: 0 idle, 1 under the mouse, 2 pressed,
// selected or checked, 3 disabled. Double clicks are tested first, then the buttons that must wait
// are passed over, then hover and click follow from the input bits.
void menu_ButtonsMouse(MenuWindow* w) {
    MenuState& s = menu_State;
    const int32_t mx = menu_MouseX(), my = menu_MouseY();
    const bool leftDown = (input_State.mouse.buttons & 1) != 0;
    const bool leftWasDown = (s.lastMouseButtons & 1) != 0;
    // Callbacks may change the menu's generation. After that the window and its buttons may no
    // longer be valid, so the loop must not touch them again.
    const uint32_t generation = s.generation;
    for (int32_t i = 0; i < w->children.count && !s.stop && s.generation == generation; ++i) {
        if (w->children.entries[i].type != MENU_BUTTON) continue;
        auto* b = static_cast<MenuButton*>(w->children.entries[i].record);
        const bool inside = menuInside(b, w, mx, my);
        if (b->state != 3 && inside && leftDown) {
            // A double click needs the same button, a remembered press and a mouse button that was
            // up in the last update. The test stands before the repeat wait, since a quick second
            // click falls within those 250 ms.
            if (b == s.lastPressed && s.lastPress && !leftWasDown) {
                if (b->doubleClick) {
                    b->doubleClick(b, b->param);
                    s.lastPressed = nullptr;
                    s.lastPress = 0;
                    return;
                }
                // Without a double click function of its own, the button can run the one of the
                // button named by DOUBLECLICK_CALLBTN. If that gives nothing either, the press
                // counts below as a new first press.
                MenuRegEntry* other = menu_RegFind(&s.button, b->dblBtn);
                auto* ob = other ? static_cast<MenuButton*>(other->record) : nullptr;
                if (ob && ob->activate) {
                    menu_UnfocusText();
                    ob->activate(ob, ob->param);
                    s.stop = 1;  // an activate function ran from input
                    return;
                }
            }
            // This runs in every update while the mouse is held inside, so the time for a second
            // click counts from the last held update, not from the first.
            s.lastPressed = b;
            s.lastPress = s.updates;
        }
        // The signed difference survives a wrap of the clock: with the wait ending at 0xEA and the
        // time at 0xFFFFFFF0, or later at 0x10, the result is negative and the button still waits.
        if (b->state == 2 && static_cast<int32_t>(menu_Now() - b->repeatTime) < 0) continue;
        if (s.focus && b->state == 2 && leftDown && inside) {
            menuCaretFollow(b, w, mx, !leftWasDown);
        }
        if (b->state == 3) continue;
        // The selected radio button ignores hover and clicks until another member of its group
        // takes over.
        if (b->group > 0 && b->state == 2) continue;
        if (s.inputSuspended) continue;
        if (inside) {
            if (!(b->input & MENU_IN_INSIDE)) {
                menuButtonSound(b->inSound, s.sHoverIn);
                b->input |= MENU_IN_INSIDE;
                if (b->hoverIn) b->hoverIn(b, b->param);
                if (s.generation != generation) return;
            }
            // A checked box keeps state 2 under the mouse.
            if (!(b->input & MENU_IN_CHECKED)) b->state = 1;
            if (leftDown) {
                // ACTIVE_ON_DOWN clicks while the mouse is down. Other buttons only note the hold,
                // and the release inside turns it into a click.
                if (b->flags & MENU_BTN_ACTIVE_ON_DOWN) b->input |= MENU_IN_CLICKED;
                else b->input |= MENU_IN_HELD;
            } else if (b->input & MENU_IN_HELD) {
                b->input = (b->input & ~MENU_IN_HELD) | MENU_IN_CLICKED;
            }
        } else {
            // Leaving the button drops the hold, so a release outside is no click, even if the
            // mouse comes back afterwards.
            b->input &= ~MENU_IN_HELD;
            b->state = (b->input & MENU_IN_CHECKED) ? 2 : 0;
            if (b->input & MENU_IN_INSIDE) {
                menuButtonSound(b->outSound, s.sHoverOut);
                if (b->hoverOut) b->hoverOut(b, b->param);
                // Must come before the next line, which writes to a button that the callback may
                // have removed.
                if (s.generation != generation) return;
                b->input &= ~MENU_IN_INSIDE;
            }
        }
        if ((b->input & MENU_IN_CLICKED) && menuClicked(b)) return;
    }
}

void menu_ButtonsKeys() {
    MenuState& s = menu_State;
    const uint32_t key = input_GetKey();
    if (!key) return;
    // The hook sees the key first; a nonzero answer consumes it and no button gets it.
    if (s.keyHook && s.keyHook(key)) return;
    // The key carries its character in the second byte and its virtual key in the lowest. Hot keys
    // are stored in upper case, so the character is raised to match.
    const int32_t ch = std::toupper(static_cast<int>((key >> 8) & 0xFF));
    const int32_t vk = static_cast<int32_t>(key & 0xFF);
    for (int32_t w = 0; w < s.wnd.count && !s.stop; ++w) {
        auto* win = static_cast<MenuWindow*>(s.wnd.entries[w].record);
        if (!win->shown) continue;
        for (int32_t i = 0; i < win->children.count && !s.stop; ++i) {
            if (win->children.entries[i].type != MENU_BUTTON) continue;
            auto* b = static_cast<MenuButton*>(win->children.entries[i].record);
            if (b->state == 2 && static_cast<int32_t>(menu_Now() - b->repeatTime) < 0) continue;
            if (b->state == 3 || !b->hotKey) continue;
            // Escape and Enter have no character in every keyboard layout: their virtual keys count too.
            const bool hit = b->hotKey == ch || ((b->hotKey == 27 || b->hotKey == 13) && b->hotKey == vk);
            if (!hit) continue;
            b->state = 2;
            b->repeatTime = menu_Now() + kMenuRepeatMs;
            menuButtonSound(b->sound, s.sButtonDown);
            if (b->activate) menu_ActivateButton(b);
            // One key press serves one button: the first match in the order of the shown windows,
            // even when it has no function to run.
            return;
        }
    }
}

// Works out the hot rectangle, the underline and the hot key, once per button, after the drawing
// has looked up its font and string.
void menu_LayoutButton(MenuButton* b) {
    if (!(b->flags & MENU_BTN_BROWSER) && !b->picture && !menu_NoName(b->image))
        b->picture = menu_AcquireImage(b->image);
    if (b->picture) {
        // The cells are stacked in the picture, so only one counts for the height: 96 high with 3
        // cells gives a hot height of 32.
        const int32_t cells = b->picture->cells > 0 ? b->picture->cells : 1;
        b->hotLeft = b->x;
        b->hotTop = b->y;
        b->hotRight = b->x + b->picture->width;
        b->hotBottom = b->y + b->picture->height / cells;
    } else if (b->fnt && b->str && b->str->text) {
        int32_t w = 0, h = 0;
        menu_MeasureText(b->str->text, b->fnt, b->scale, &w, &h);
        // Without LEFT or RIGHT the text is centred on x: x 100 and width 40 start it at 80, and
        // the margin of 5 makes the hot area run from 75 to 125.
        const int32_t x = (b->flags & MENU_BTN_LEFT) ? b->x : (b->flags & MENU_BTN_RIGHT) ? b->x - w : b->x - w / 2;
        b->hotLeft = x - 5;
        b->hotTop = b->y - 5;
        b->hotRight = x + w + 5;
        b->hotBottom = b->y + h + 5;
    }
    // The marked character becomes the hot key and gets the underline. For "Save" with hot 1 the
    // width of "S" is the underline's offset, the width of "a" its length, and the key is 'A'.
    if (b->str && b->str->hot >= 0 && b->str->text && b->str->hot < static_cast<int32_t>(std::strlen(b->str->text))) {
        char before[256];
        str_Copy(before, sizeof before, b->str->text);
        before[b->str->hot < 255 ? b->str->hot : 255] = '\0';
        int32_t w = 0, h = 0;
        menu_MeasureText(before, b->fnt, b->scale, &w, &h);
        b->underlineX = w;
        const char letter[2] = {b->str->text[b->str->hot], '\0'};
        menu_MeasureText(letter, b->fnt, b->scale, &w, &h);
        b->underlineW = w;
        b->hotKey = std::toupper(static_cast<unsigned char>(letter[0]));
    }
    b->laidOut = 1;
}

namespace {

void menuDrawButtonText(MenuButton* b, int32_t x, int32_t y, const char* text) {
    const int32_t alignment = (b->flags & MENU_BTN_LEFT) ? 0 : (b->flags & MENU_BTN_RIGHT) ? 2 : 1;
    int32_t tw = 0, th = 0;
    menu_MeasureText(text, b->fnt, b->scale, &tw, &th);
    int32_t tx = x, ty = y;
    MenuText* field = menu_State.focus;
    const bool showsField = field && (b->flags & MENU_BTN_TEXT_ENTRY) && menu_SameName(b->string, field->name);
    if (b->picture) {
        const int32_t pw = b->picture->width;
        const int32_t cells = b->picture->cells > 0 ? b->picture->cells : 1;
        // Centres the text in one cell: height 96 with 3 cells has its middle at 16, so text 12
        // high starts 10 below y.
        ty = y + b->picture->height / 2 / cells - th / 2;
        // A check box has its text beside the picture, left text ending 5 before it and right text
        // starting 5 after it; other buttons have it inside.
        if (b->flags & MENU_BTN_CHECKBOX) {
            tx = alignment == 0 ? x - 5 - tw : alignment == 2 ? x + pw + 5 : x + pw / 2 - tw / 2;
        } else {
            tx = alignment == 0 ? x + 5 : alignment == 2 ? x + pw - 5 - tw : x + pw / 2 - tw / 2;
        }
        if (showsField) tx = x + 5 - field->scroll;
    } else {
        tx = alignment == 0 ? x : alignment == 2 ? x - tw : x - tw / 2;
    }
    const int32_t index = b->state == 0 ? 0 : b->state == 3 ? 3 : 1;
    if (showsField && b->picture) {
        // Keep the caret inside the picture's inner width.
        char part[256];
        str_Copy(part, sizeof part, text);
        part[field->caret >= 0 && field->caret < 256 ? field->caret : 0] = '\0';
        int32_t cw = 0, ch = 0;
        menu_MeasureText(part, b->fnt, b->scale, &cw, &ch);
        const int32_t inner = b->picture->width - 10;
        // Scrolls just enough to show the caret: with inner 90 and the caret at 120 the scroll
        // becomes 30, and a caret moved back to 10 brings it to 10. The text start must be
        // computed again afterwards.
        if (cw - field->scroll > inner) field->scroll = cw - inner;
        if (cw < field->scroll) field->scroll = cw;
        tx = x + 5 - field->scroll;
        int32_t ax = 0;
        str_Copy(part, sizeof part, text);
        part[field->anchor >= 0 && field->anchor < 256 ? field->anchor : 0] = '\0';
        menu_MeasureText(part, b->fnt, b->scale, &ax, &ch);
        if (field->anchor != field->caret) {
            // The selection is clipped to the picture's inner width, since scrolled text can reach
            // past both sides; r > l drops a part wholly out of view.
            const int32_t l = std::max(x + 5, tx + std::min(ax, cw));
            const int32_t r = std::min(x + b->picture->width - 5, tx + std::max(ax, cw));
            if (r > l) {
                menu_FillPixels(menu_ToPixelX(l), menu_ToPixelY(ty), menu_ToPixelX(r), menu_ToPixelY(ty + th),
                                0x323232);
            }
        }
        menu_DrawTextRaw(text, b->fnt, tx, ty, menu_FontColour(b->fnt, index), b->scale, 0);
        if (b->state == 2) {
            // The counter runs from 32 down to -32 and starts over, one step per draw. The caret
            // shows from 32 to 2, so for 31 draws of every 65.
            if (--menu_State.caretBlink < -32) menu_State.caretBlink = 32;
            if (menu_State.caretBlink >= 2) {
                menu_FillPixels(menu_ToPixelX(tx + cw), menu_ToPixelY(ty), menu_ToPixelX(tx + cw + 2),
                                menu_ToPixelY(ty + th), 0xC8C8C8);
            }
        }
        return;
    }
    // tx is the left edge by now, while the aligned drawing wants the point it aligns to, so half
    // or all of the width is added back.
    menu_DrawTextAligned(text, b->fnt,
                         tx + (alignment == 1   ? tw / 2
                               : alignment == 2 ? tw
                                                : 0),
                         ty, index, alignment, b->scale);
    if (b->underlineW) {
        const uint32_t colour = menu_FontColour(b->fnt, index);
        const int32_t uy = menu_ToPixelY(ty + th - 2);
        menu_LinePixels(menu_ToPixelX(tx + b->underlineX), uy, menu_ToPixelX(tx + b->underlineX + b->underlineW), uy,
                        colour);
    }
}

}  // namespace

// Draws picture and text of each button between two calls of its function with 0; the PRE_DRAW and
// POST_DRAW bits, never set together, tell the function which call it is.
void menu_DrawButtons(MenuWindow* w) {
    const uint32_t generation = menu_State.generation;
    for (int32_t i = 0; i < w->children.count && menu_State.generation == generation; ++i) {
        if (w->children.entries[i].type != MENU_BUTTON) continue;
        auto* b = static_cast<MenuButton*>(w->children.entries[i].record);
        if (b->activate) {
            b->input = (b->input | MENU_IN_PRE_DRAW) & ~MENU_IN_POST_DRAW;
            b->activate(b, 0);
            if (menu_State.generation != generation) return;
        }
        const int32_t x = w->x + b->x, y = w->y + b->y;
        if (!menu_NoName(b->image)) {
            // The value may have been changed by the call above, so the list is searched on each
            // draw. The button's state serves as the cell number, and menuDrawPicture falls back
            // to cell 0 if the picture has too few.
            MenuImage* im = menu_ListImage(b->image, b->value);
            if (im) menu_DrawImageCell(im, x, y, b->width, b->height, b->state, 0);
        }
        if (!b->fnt && !menu_NoName(b->font)) b->fnt = menu_FindFont(b->font);
        if (b->string[0]) {
            if (b->flags & MENU_BTN_TEXT_ENTRY) {
                MenuRegEntry* te = menu_RegFind(&menu_State.text, b->string);
                auto* t = te ? static_cast<MenuText*>(te->record) : nullptr;
                if (t && t->bound && t->text) str_Copy(b->display, sizeof b->display, t->text);
            } else if (b->group == 0) {
                // Asks once more so that b->value is current before it picks the string from the
                // list. Buttons in a group keep the string found first.
                if (b->activate) b->activate(b, 0);
                if (menu_State.generation != generation) return;
                b->str = menu_ListString(b->string, b->value);
            } else if (!b->str) {
                b->str = menu_GetStringRecord(b->string);
            }
        }
        const char* text = b->str && b->str->text && !(b->flags & MENU_BTN_TEXT_ENTRY) ? b->str->text : b->display;
        if (b->fnt && text[0]) menuDrawButtonText(b, x, y, text);
        // Comes after the lookups above because the layout measures with the font and string they
        // found.
        if (!b->laidOut) menu_LayoutButton(b);
        if (b->activate) {
            b->input = (b->input | MENU_IN_POST_DRAW) & ~MENU_IN_PRE_DRAW;
            b->activate(b, 0);
        }
    }
}

// Gives the button an empty picture of its own, PARAM1 wide and PARAM2 high, registered under the
// button's name. State 1 marks it as loaded, so menu_LoadImage does not look for a file.
int32_t menu_MakeButtonImage(MenuButton* b) {
    auto* im = static_cast<MenuImage*>(menu_NewRecord(sizeof(MenuImage)));
    if (!im) return 0;
    menu_CopyName(im->name, sizeof im->name, b->name);
    im->width = menu_ValueInt(b->param1);
    im->height = menu_ValueInt(b->param2);
    im->cells = 1;
    im->flags = menu_MaterialFlag("STANDARD");
    im->state = 1;
    im->picture = ghw_ImageCreate("menu");
    if (!menu_RegAdd(&menu_State.image, im->name, im, MENU_IMAGE, menu_FreeImage)) {
        // The registry did not take the record, so both the picture and the record are still owned
        // here.
        if (im->picture) ghw_ImageFree(im->picture);
        std::free(im);
        return 0;
    }
    b->picture = im;
    return 1;
}
