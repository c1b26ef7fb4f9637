// Scroll bars: definitions from SCROLL blocks, bars laid out between their two arrow buttons at
// screen activation, ranges, moves, dragging and drawing.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/input.h"
#include "frontend/menu.h"
#include "frontend/menu_local.h"

namespace {

// Gap left between a button's hot rectangle and the track, taken off at both ends in
// menu_CreateScrollBar.
constexpr int32_t kMenuTrackInset = 3;
// Shortest thumb along the track; it outranks the proportional size, so a very long list still
// leaves something to grab.
constexpr int32_t kMenuThumbMin = 15;
// Extra room on either side of the track, applied only across it and only while a drag is on.
constexpr int32_t kMenuDragSlack = 10;

// Truncation that saturates: the products of positions and steps stay in range whatever a callback answers.
int32_t menuScrollTrunc(double v) { return static_cast<int32_t>(std::clamp(v, -2147483520.0, 2147483520.0)); }

// Matches by substring, so a longer word that contains NO_BORDER sets the bit too. Bits are only
// ORed in, and user must point to a uint32_t.
void menuScrollFlagWord(const char* word, void* user) {
    if (std::strstr(word, "NO_BORDER")) *static_cast<uint32_t*>(user) |= MENU_SCROLL_NO_BORDER;
}

// A nonzero orientation means a horizontal bar. These six helpers hide that choice, so the placing
// and dragging code works on one axis, in units relative to the window.
int32_t menuTrackStart(const MenuScrollBar* b) { return b->orientation ? b->left : b->top; }
int32_t menuTrackLength(const MenuScrollBar* b) { return b->orientation ? b->right - b->left : b->bottom - b->top; }
int32_t menuThumbStart(const MenuScrollBar* b) { return b->orientation ? b->thumbX : b->thumbY; }
int32_t menuThumbLength(const MenuScrollBar* b) { return b->orientation ? b->thumbW : b->thumbH; }
void menuSetThumbStart(MenuScrollBar* b, int32_t v) { (b->orientation ? b->thumbX : b->thumbY) = v; }
void menuSetThumbLength(MenuScrollBar* b, int32_t v) { (b->orientation ? b->thumbW : b->thumbH) = v; }

// Derives the thumb from the position: with start 100, step 4 and position 5 it lands at 120. The
// reverse direction, from mouse to position, is menuFollowMouse.
void menuPlaceThumb(MenuScrollBar* b) {
    const int32_t start = menuTrackStart(b);
    const int32_t end = start + menuTrackLength(b) - menuThumbLength(b);
    int32_t t = start + menuScrollTrunc(static_cast<double>(b->position) * b->step);
    // The max comes last on purpose: when the thumb is longer than the track, end lies before
    // start and the thumb must settle at start.
    t = std::max(start, std::min(t, end));
    menuSetThumbStart(b, t);
}

// Thumb centre to the mouse along the track; the callback hears a changed position.
void menuFollowMouse(MenuScrollBar* b, int32_t along) {
    // With start 100, length 200, thumb 40 and maximum 40, a mouse at 156 puts the thumb at 136,
    // and 36 / 160 * 40 gives position 9. The result is truncated, so the maximum is reached only
    // with the thumb at the very end.
    const int32_t start = menuTrackStart(b), length = menuTrackLength(b), thumb = menuThumbLength(b);
    const int32_t t = std::max(start, std::min(along - thumb / 2, start + length - thumb));
    menuSetThumbStart(b, t);
    const int32_t room = length - thumb;
    // A thumb as long as its track has nowhere to go: the position stays 0.
    const int32_t pos =
        room > 0 ? menuScrollTrunc(static_cast<double>(t - start) / static_cast<double>(room) * b->maximum) : 0;
    // The position is stored before the call, so the callback already reads the new value from the
    // bar.
    if (pos != b->position) {
        b->position = pos;
        if (b->callback) b->callback(b, pos);
    }
}

}  // namespace

// Answers 1 even when no record could be had; the block then simply does not join the list.
int32_t menu_BuildScrollDef(const MenuBlock* block) {
    auto* d = static_cast<MenuScrollDef*>(menu_NewRecord(sizeof(MenuScrollDef)));
    if (!d) return 1;
    menu_CopyName(d->name, sizeof d->name, block->name);
    // For most keys a repeated key overwrites the earlier value, while repeated FLAGS words add up
    // because menuScrollFlagWord only ORs.
    for (uint32_t i = 0; i < block->count; ++i) {
        const MenuPair& p = block->pairs[i];
        if (menu_SameName(p.key, "UP_BTN")) menu_CopyName(d->up, sizeof d->up, p.value);
        else if (menu_SameName(p.key, "DN_BTN")) menu_CopyName(d->down, sizeof d->down, p.value);
        else if (menu_SameName(p.key, "CALLBACK")) menu_CopyName(d->callback, sizeof d->callback, p.value);
        else if (menu_SameName(p.key, "BUTTON")) menu_CopyName(d->thumb, sizeof d->thumb, p.value);
        else if (menu_SameName(p.key, "ITEMS")) d->items = menu_ValueInt(p.value);
        else if (menu_SameName(p.key, "COLOR1")) d->colour1 = menu_ColourValue(p.value);
        else if (menu_SameName(p.key, "COLOR2")) d->colour2 = menu_ColourValue(p.value);
        else if (menu_SameName(p.key, "FLAGS")) menu_ForEachFlagWord(p.value, menuScrollFlagWord, &d->flags);
    }
    // New definitions go to the head, so of two with the same name menu_FindScrollDef meets the
    // later one first.
    d->next = menu_State.scrollDefs;
    menu_State.scrollDefs = d;
    return 1;
}

// The head moves on before its record is freed, because next lives inside that record. The list
// ends up null, so a second call does nothing.
void menu_FreeScrollDefs() {
    while (MenuScrollDef* d = menu_State.scrollDefs) {
        menu_State.scrollDefs = d->next;
        std::free(d);
    }
}

// Copies the first definition of that name into the element; without a match it answers 0 and
// leaves the element untouched.
int32_t menu_FindScrollDef(const char* name, MenuScreenElement* e) {
    for (MenuScrollDef* d = menu_State.scrollDefs; d; d = d->next) {
        if (!menu_SameName(d->name, name)) continue;
        // The sizes are those of the destination arrays, so each array in MenuScrollDef must be at
        // least as large as its counterpart in MenuScreenElement.
        std::memcpy(e->up, d->up, sizeof e->up);
        std::memcpy(e->down, d->down, sizeof e->down);
        std::memcpy(e->callbackName, d->callback, sizeof e->callbackName);
        std::memcpy(e->thumb, d->thumb, sizeof e->thumb);
        e->flags = d->flags;
        e->items = d->items;
        e->colour1 = d->colour1;
        e->colour2 = d->colour2;
        return 1;
    }
    return 0;
}

// Both buttons must already be registered, because the track is measured from their hot
// rectangles. Answers 1 once the bar is registered and tied to its buttons, 0 on a failed lookup,
// misaligned buttons or a failed allocation or registration.
int32_t menu_CreateScrollBar(const char* name, const char* up, const char* down, MenuFn callback, const char* thumb,
                             int32_t items, uint32_t flags) {
    MenuRegEntry* ue = menu_RegFind(&menu_State.button, up);
    MenuRegEntry* de = menu_RegFind(&menu_State.button, down);
    if (!ue || !de) {
        menu_Trace("ERROR - [SCROLLBAR] primative could not be registered because btns could not be found.");
        return 0;
    }
    auto* ub = static_cast<MenuButton*>(ue->record);
    auto* db = static_cast<MenuButton*>(de->record);
    for (MenuButton* b : {ub, db}) {
        // A button not yet laid out is laid out here, with its font and string looked up first,
        // since its hot rectangle is read below.
        if (b->laidOut) continue;
        if (!b->fnt && !menu_NoName(b->font)) b->fnt = menu_FindFont(b->font);
        if (!b->str && !menu_NoName(b->string)) b->str = menu_GetStringRecord(b->string);
        menu_LayoutButton(b);
    }
    // A vertical bar needs the up button above the down button; a horizontal one needs it on the
    // right. If both buttons share one point both tests hold, and the horizontal branch below
    // wins.
    const bool vertical = ub->x == db->x && ub->y <= db->y;
    const bool horizontal = ub->y == db->y && ub->x >= db->x;
    if (!vertical && !horizontal) {
        menu_Trace(
            "ERROR - [SCROLLBAR] primative could not be registered because btn coordinates did not line-up "
            "vertically or horizontally.");
        return 0;
    }
    MenuScrollBar bar{};
    menu_CopyName(bar.name, sizeof bar.name, name);
    menu_CopyName(bar.wnd, sizeof bar.wnd, ub->wnd);
    menu_CopyName(bar.thumbName, sizeof bar.thumbName, thumb);
    bar.callback = callback;
    bar.flags = flags;
    // At least one item keeps items - 1 from going negative in the margin and keeps total at 2 or
    // more wherever menu_SetScrollRange divides by it.
    bar.items = std::max(items, 1);
    bar.border = 0x7F7F7F;
    bar.thumbColour = 0xFFFFFF;
    // Provisional range with a thumb of a tenth of the track, until menu_SetScrollRange computes
    // real ones.
    bar.maximum = 10;
    if (horizontal) {
        bar.orientation = 1;
        bar.left = db->hotRight + kMenuTrackInset;
        bar.right = ub->hotLeft - kMenuTrackInset;
        bar.top = ub->hotTop;
        bar.bottom = ub->hotBottom;
        bar.thumbX = bar.left;
        bar.thumbY = bar.top;
        bar.thumbH = bar.bottom - bar.top - 1;
        bar.thumbW = std::max((bar.right - bar.left) / 10, kMenuThumbMin);
    } else {
        // With the up button's hot bottom at 120 and the down button's hot top at 300, the track
        // runs from 123 to 297 and the thumb gets 174 / 10 = 17.
        bar.top = ub->hotBottom + kMenuTrackInset;
        bar.bottom = db->hotTop - kMenuTrackInset;
        bar.left = ub->hotLeft;
        bar.right = ub->hotRight;
        bar.thumbX = bar.left;
        bar.thumbY = bar.top;
        bar.thumbW = bar.right - bar.left - 1;
        bar.thumbH = std::max((bar.bottom - bar.top) / 10, kMenuThumbMin);
    }
    // A bar of the same name is overwritten in place, so pointers held by buttons and windows stay
    // valid, but its position, range and any drag start afresh.
    MenuScrollBar* record = menu_FindScrollBar(name);
    if (record) {
        *record = bar;
    } else {
        record = static_cast<MenuScrollBar*>(menu_NewRecord(sizeof(MenuScrollBar)));
        if (!record) return 0;
        *record = bar;
        if (!menu_RegAdd(&menu_State.scrollbar, record->name, record, MENU_SCROLLBAR, nullptr)) {
            std::free(record);
            return 0;
        }
    }
    // The bar joins the up button's window, whose child list drives mouse handling and drawing.
    // The scan compares record pointers, so rebuilding a bar does not list it twice.
    if (MenuRegEntry* we = menu_RegFind(&menu_State.wnd, record->wnd)) {
        auto* w = static_cast<MenuWindow*>(we->record);
        bool held = false;
        for (int32_t i = 0; i < w->children.count; ++i) held |= w->children.entries[i].record == record;
        if (!held) menu_RegAdd(&w->children, record->name, record, MENU_SCROLLBAR, nullptr);
    }
    ub->scrollBar = record;
    db->scrollBar = record;
    return 1;
}

void menu_SetScrollColours(const char* name, uint32_t colour1, uint32_t colour2) {
    if (MenuScrollBar* b = menu_FindScrollBar(name)) {
        b->thumbColour = colour1;
        b->border = colour2;
    }
}

// Here total counts the whole list and items the part shown at once. With length 200, items 10 and
// total 50, maximum is 40, the thumb 200 * 10 / 50 = 40, the step 160 / 40 = 4 and the margin 9 *
// 4 = 36.
void menu_SetScrollRange(const char* name, int32_t total) {
    MenuScrollBar* b = menu_FindScrollBar(name);
    if (!b) return;
    const int32_t length = menuTrackLength(b);
    const int64_t d = static_cast<int64_t>(total) - b->items;
    int32_t thumb;
    if (d >= 1) {
        b->maximum = static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX));
        thumb = std::max(static_cast<int32_t>(static_cast<int64_t>(length) * b->items / total), kMenuThumbMin);
        menuSetThumbLength(b, thumb);
        b->step = static_cast<float>(length - thumb) / static_cast<float>(d);
    } else {
        // Everything fits, so the only position is 0 and the thumb fills the track, less 3 units
        // on a vertical bar.
        b->maximum = 0;
        thumb = std::max(b->orientation ? length : length - 3, kMenuThumbMin);
        menuSetThumbLength(b, thumb);
        b->step = static_cast<float>(length - thumb);
    }
    // The distance the thumb covers in items - 1 steps; menu_ScrollBarsMouse uses it as the reach
    // of a page click.
    b->margin = menuScrollTrunc(static_cast<double>(b->items - 1) * b->step);
    // A move by 0 pulls the old position into the new range, places the thumb and reports to the
    // callback. An inactive bar skips this and keeps its position until a later move.
    menu_ScrollMove(b, 0, 1);
}

// The sum is taken in 64 bits so a large amount cannot wrap before the clamp. Unlike
// menuFollowMouse, this notifies even when the position did not change, for instance at either
// end.
void menu_ScrollMove(MenuScrollBar* b, int32_t amount, int32_t notify) {
    if (!b || b->inactive) return;
    const int64_t p = static_cast<int64_t>(b->position) + amount;
    b->position = static_cast<int32_t>(std::clamp<int64_t>(p, 0, b->maximum));
    menuPlaceThumb(b);
    if (notify && b->callback) b->callback(b, b->position);
}

void menu_ScrollBy(MenuScrollBar* b, int32_t amount) { menu_ScrollMove(b, amount, 1); }

void menu_ScrollBarsMouse(MenuWindow* w) {
    const bool leftDown = (input_State.mouse.buttons & 1) != 0;
    // Callbacks run inside the loop and may change the menu; the loop ends once stop is set or the
    // generation differs from this one.
    const uint32_t generation = menu_State.generation;
    for (int32_t i = 0; i < w->children.count && !menu_State.stop && menu_State.generation == generation; ++i) {
        if (w->children.entries[i].type != MENU_SCROLLBAR) continue;
        auto* b = static_cast<MenuScrollBar*>(w->children.entries[i].record);
        if (b->inactive) continue;
        int32_t px = input_State.mouse.x, py = input_State.mouse.y;
        if (MenuCursor* c = menu_State.currentCursor) {
            px += c->hotX;
            py += c->hotY;
        }
        // Mouse pixels become units of an 800 by 600 layout relative to the window: at width 1600,
        // pixel 400 is 200, and with the window at 50 it is 150. The max avoids dividing by zero.
        const int32_t mx = static_cast<int32_t>(static_cast<int64_t>(px) * 800 / std::max(menu_State.width, 1)) - w->x;
        const int32_t my = static_cast<int32_t>(static_cast<int64_t>(py) * 600 / std::max(menu_State.height, 1)) - w->y;
        const int32_t along = b->orientation ? mx : my, across = b->orientation ? my : mx;
        const int32_t acrossLo = (b->orientation ? b->top : b->left) - (b->dragging ? kMenuDragSlack : 0);
        const int32_t acrossHi = (b->orientation ? b->bottom : b->right) + (b->dragging ? kMenuDragSlack : 0);
        const int32_t start = menuTrackStart(b), end = start + menuTrackLength(b);
        const int32_t before = b->position;
        const bool inTrack = along >= start && along < end && across >= acrossLo && across < acrossHi;
        if (inTrack) {
            int32_t lo = start, hi = end;
            // With a margin the grab zone reaches that far either side of the thumb's centre:
            // thumb 100, length 40 and margin 36 give 84 to 156. Without one the whole track is
            // the zone.
            if (b->margin) {
                const int32_t t = menuThumbStart(b), len = menuThumbLength(b);
                lo = t + len / 2 - b->margin;
                hi = t + len + b->margin - len / 2;
            }
            // Inside the zone a drag follows the mouse. Outside it a press only arms the drag, and
            // the release moves the thumb's centre to the zone's edge, a page of about items - 1
            // steps.
            if (along >= lo && along < hi) {
                if (b->dragging) menuFollowMouse(b, along);
            } else if (!leftDown && b->dragging) {
                menuFollowMouse(b, along < lo ? lo : hi);
            }
            // The button is read as a level, so moving onto the track with it already held also
            // starts a drag. This must come after the release test above, which needs the old
            // value.
            b->dragging = leftDown && !menu_State.inputSuspended ? 1 : 0;
        } else if (leftDown && b->dragging) {
            // A drag that leaves the track goes on while the button is held; menuFollowMouse keeps
            // the thumb within its ends.
            menuFollowMouse(b, along);
        } else {
            b->dragging = 0;
        }
        // An unchanged position is reported on every pass too; a changed one was already reported
        // by menuFollowMouse.
        if (b->position == before && b->callback) b->callback(b, b->position);
    }
}

// Fills rect with left, top, right and bottom in pixels. Along the track the adjustment is made in
// menu units before conversion: a thumb at 100 of length 40 covers 101 to 139 with a border and 98
// to 142 without.
void menu_ScrollThumbRect(const MenuScrollBar* b, const MenuWindow* w, int32_t* rect) {
    const bool border = !(b->flags & MENU_SCROLL_NO_BORDER);
    const int32_t l = menu_ToPixelX(static_cast<float>(w->x + b->left));
    const int32_t t = menu_ToPixelY(static_cast<float>(w->y + b->top));
    const int32_t r = menu_ToPixelX(static_cast<float>(w->x + b->right));
    const int32_t bt = menu_ToPixelY(static_cast<float>(w->y + b->bottom));
    int32_t s = menuThumbStart(b), len = menuThumbLength(b);
    if (border) {
        s += 1;
        len -= 2;
    } else {
        s -= 2;
        len += 4;
    }
    if (b->orientation) {
        rect[0] = menu_ToPixelX(static_cast<float>(w->x + s));
        // Across the track the insets are whole pixels taken after conversion, so they do not grow
        // with the screen size.
        rect[1] = t + (border ? 3 : 0);
        rect[2] = menu_ToPixelX(static_cast<float>(w->x + s + len));
        rect[3] = bt - (border ? 2 : 0);
    } else {
        rect[0] = l + (border ? 3 : 0);
        rect[1] = menu_ToPixelY(static_cast<float>(w->y + s));
        rect[2] = r - (border ? 2 : 0);
        rect[3] = menu_ToPixelY(static_cast<float>(w->y + s + len));
    }
}

void menu_DrawScrollBars(MenuWindow* w) {
    for (int32_t i = 0; i < w->children.count; ++i) {
        if (w->children.entries[i].type != MENU_SCROLLBAR) continue;
        auto* b = static_cast<MenuScrollBar*>(w->children.entries[i].record);
        if (b->inactive) continue;
        // The corners are converted exactly as in menu_ScrollThumbRect, which keeps the thumb's
        // pixel insets true to the border lines.
        if (!(b->flags & MENU_SCROLL_NO_BORDER)) {
            const int32_t l = menu_ToPixelX(static_cast<float>(w->x + b->left));
            const int32_t t = menu_ToPixelY(static_cast<float>(w->y + b->top));
            const int32_t r = menu_ToPixelX(static_cast<float>(w->x + b->right));
            const int32_t bt = menu_ToPixelY(static_cast<float>(w->y + b->bottom));
            menu_LinePixels(l, t, r, t, b->border);
            menu_LinePixels(r, t, r, bt, b->border);
            menu_LinePixels(r, bt, l, bt, b->border);
            menu_LinePixels(l, bt, l, t, b->border);
        }
        // A thumb colour of 0 means no thumb is drawn; the border above is unaffected.
        if (!b->thumbColour) continue;
        int32_t rect[4];
        menu_ScrollThumbRect(b, w, rect);
        menu_FillPixels(rect[0], rect[1], rect[2], rect[3], b->thumbColour);
    }
}
