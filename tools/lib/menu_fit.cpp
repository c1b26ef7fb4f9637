/*
 * Walks the shown windows of the menu state and gathers one line of text for each thing that does
 * not fit. A window is measured against the screen layout; its buttons are then compared with each
 * other, and its buttons, texts and scroll bars are measured against the area inside its frame.
 * Windows use screen coordinates, their children the window's own. The checks append to one shared
 * list and go on after a finding, so one control can give several lines, and an empty list means
 * that none was found.
 */
#include "menu_fit.h"

#include <cstdio>
#include <cstring>

#include "frontend/menu.h"

namespace fixtures {

namespace {

// Right and bottom are exclusive, being position plus size: a rectangle at 10 that is 40 wide ends
// at 50.
struct FitRect {
    int l, t, r, b;
};

// Shared edges count as inside, so a window that ends exactly at 800 still fits.
bool fitInside(const FitRect& in, const FitRect& out) {
    return in.l >= out.l && in.t >= out.t && in.r <= out.r && in.b <= out.b;
}

// Four ints of at most 11 characters, 7 signs between them and the terminator make 52 bytes, so
// the buffer is large enough for any values.
std::string fitText(const FitRect& r) {
    char s[64];
    std::snprintf(s, sizeof s, "(%d,%d)-(%d,%d)", r.l, r.t, r.r, r.b);
    return s;
}

bool fitMissing(const char* text) {
    if (!text) return false;
    const char* open = std::strstr(text, "??");
    return open && std::strstr(open + 2, "??");
}

// The window's frame, in its own coordinates: a window picture is stretched over the window, so its
// outermost row and column of pixels (the frame) cover width / picture width units; a window
// without a picture has no frame.
FitRect fitInner(const MenuWindow& w) {
    int fx = 0, fy = 0;
    // A picture that is not found, is not in state 1 or has no size leaves the frame at zero, and
    // the whole window counts as inside.
    const MenuRegEntry* e = menu_RegFind(&menu_State.image, w.image);
    const MenuImage* im = e ? static_cast<const MenuImage*>(e->record) : nullptr;
    if (im && im->state == 1 && im->width > 0 && im->height > 0) {
        // The picture's height is shared among its cells, and only one cell is stretched over the
        // window. Both fallbacks to 1 keep the divisions below from dividing by zero.
        const int cells = im->cells > 0 ? im->cells : 1;
        const int ph = im->height / cells > 0 ? im->height / cells : 1;
        // Rounds up, so a partly covered unit belongs to the frame: a window 300 wide with a
        // picture 128 wide gives (300 + 127) / 128 = 3.
        fx = (w.width + im->width - 1) / im->width;
        fy = (w.height + ph - 1) / ph;
    }
    return {fx, fy, w.width - fx, w.height - fy};
}

void fitButton(const MenuWindow& w, const FitRect& inner, const MenuButton& b, std::vector<std::string>& out) {
    const std::string name = std::string("button ") + b.name + " in " + w.name;
    if (!b.laidOut) return;  // never drawn
    FitRect hot{b.hotLeft, b.hotTop, b.hotRight, b.hotBottom};
    if (b.flags & MENU_BTN_BROWSER) hot = {b.x, b.y, b.x + b.width, b.y + b.height};
    // A text-entry button is judged by its display text even when it has a string bound to it.
    const char* text = b.str && b.str->text && !(b.flags & MENU_BTN_TEXT_ENTRY) ? b.str->text : b.display;
    if (fitMissing(text)) out.push_back(name + " shows \"" + text + "\"");
    if (hot.r > hot.l && !fitInside(hot, inner))
        out.push_back(name + " at " + fitText(hot) + " leaves the window's inside " + fitText(inner));
    // Without a picture there is no width to hold the label against, and without a font nothing to
    // measure it with.
    if (!b.picture || !b.fnt || !text || !text[0]) return;
    int32_t tw = 0, th = 0;
    menu_MeasureText(text, b.fnt, b.scale, &tw, &th);
    const int32_t pw = b.picture->width;
    if (b.flags & MENU_BTN_CHECKBOX) {
        // The label stands beside the box: left of it, or right of it with RIGHT.
        const bool right = (b.flags & MENU_BTN_RIGHT) != 0;
        // RIGHT wins when both flags are set; with neither, the label is centred on the box and
        // only its width matters.
        const bool centre = !right && !(b.flags & MENU_BTN_LEFT);
        if (centre) {
            if (tw > pw) out.push_back(name + " label \"" + text + "\" is wider than its box");
            return;
        }
        // A gap of 5 separates label and box. For a box at x 40, 16 wide, a label of 60 runs from
        // 61 to 121 on the right, or from -25 to 35 on the left, which would be reported.
        const FitRect label = right ? FitRect{b.x + pw + 5, b.y, b.x + pw + 5 + tw, b.y + th}
                                    : FitRect{b.x - 5 - tw, b.y, b.x - 5, b.y + th};
        if (!fitInside(label, inner))
            out.push_back(name + " label \"" + text + "\" at " + fitText(label) + " leaves the window's inside");
    } else if (!(b.flags & MENU_BTN_TEXT_ENTRY) && tw > pw - 10) {
        // The limit is 10 less than the picture's width: a button 100 wide takes a label of 90,
        // and 91 is reported.
        out.push_back(name + " label \"" + text + "\" (" + std::to_string(tw) + " wide) is wider than its button (" +
                      std::to_string(pw) + ")");
    }
}

void fitTextRecord(const MenuWindow& w, const FitRect& inner, MenuText& t, std::vector<std::string>& out) {
    const std::string name = std::string("text ") + t.name + " in " + w.name;
    const char* text = t.bound ? t.text : t.str ? t.str->text : nullptr;
    if (!text || !text[0] || !t.fnt) return;
    if (fitMissing(text)) out.push_back(name + " shows \"" + text + "\"");
    // Alignments from 3 up are the wrapped counterparts of 0, 1 and 2: x is the left edge, the
    // middle or the right edge. With alignment 4, x 400 and width 200, the box runs from 300 to
    // 500.
    if (t.alignment >= 3) {
        // Wrapped within its box: the box is what must fit.
        const int x0 = t.alignment == 3 ? t.x : t.alignment == 4 ? t.x - t.width / 2 : t.x - t.width;
        const FitRect box{x0, t.y, x0 + t.width, t.y + t.height};
        if (t.width <= 0 || t.height <= 0) out.push_back(name + " wraps without a box");
        else if (!fitInside(box, inner))
            out.push_back(name + " box " + fitText(box) + " leaves the window's inside " + fitText(inner));
        return;
    }
    int32_t tw = 0, th = 0;
    menu_MeasureText(text, t.fnt, t.scale, &tw, &th);
    const int x0 = t.alignment == 0 ? t.x : t.alignment == 1 ? t.x - tw / 2 : t.x - tw;
    const FitRect drawn{x0, t.y, x0 + tw, t.y + th};
    if (!fitInside(drawn, inner))
        out.push_back(name + " \"" + text + "\" at " + fitText(drawn) + " leaves the window's inside " +
                      fitText(inner));
    // A width of zero sets no limit. This check is separate from the one above, so a long text can
    // be reported by both.
    if (t.width > 0 && tw > t.width)
        out.push_back(name + " \"" + text + "\" (" + std::to_string(tw) + " wide) is wider than its box (" +
                      std::to_string(t.width) + ")");
}

}  // namespace

std::vector<std::string> menuFit_Faults() {
    std::vector<std::string> out;
    const FitRect layout{0, 0, 800, 600};
    for (int32_t i = 0; i < menu_State.wnd.count; ++i) {
        const MenuWindow& w = *static_cast<const MenuWindow*>(menu_State.wnd.entries[i].record);
        if (!w.shown) continue;
        const FitRect rect{w.x, w.y, w.x + w.width, w.y + w.height};
        if (!fitInside(rect, layout))
            out.push_back(std::string("window ") + w.name + " at " + fitText(rect) + " leaves the screen");
        const FitRect inner = fitInner(w);
        // Two buttons of one window never share a point: a click would reach either.
        std::vector<const MenuButton*> placed;
        for (int32_t c = 0; c < w.children.count; ++c) {
            const MenuRegEntry& e = w.children.entries[c];
            if (e.type != MENU_BUTTON) continue;
            const auto* b = static_cast<const MenuButton*>(e.record);
            // Buttons without a laid-out area of some size cannot be hit, so they take no part in
            // the comparison.
            if (!b->laidOut || b->hotRight <= b->hotLeft || b->hotBottom <= b->hotTop) continue;
            // Only earlier buttons are in the list, so each pair is compared once. The strict
            // comparisons let neighbours touch: 10 to 50 and 50 to 90 do not overlap.
            for (const MenuButton* o : placed)
                if (b->hotLeft < o->hotRight && o->hotLeft < b->hotRight && b->hotTop < o->hotBottom &&
                    o->hotTop < b->hotBottom)
                    out.push_back(std::string("button ") + b->name + " in " + w.name + " overlaps button " + o->name);
            placed.push_back(b);
        }
        for (int32_t c = 0; c < w.children.count; ++c) {
            const MenuRegEntry& e = w.children.entries[c];
            // The record is untyped, so the entry's type has to decide the cast; children of other
            // types are passed over.
            if (e.type == MENU_BUTTON) {
                fitButton(w, inner, *static_cast<const MenuButton*>(e.record), out);
            } else if (e.type == MENU_TEXT) {
                fitTextRecord(w, inner, *static_cast<MenuText*>(e.record), out);
            } else if (e.type == MENU_SCROLLBAR) {
                const auto& s = *static_cast<const MenuScrollBar*>(e.record);
                const FitRect bar{s.left, s.top, s.right, s.bottom};
                if (!s.inactive && bar.r > bar.l && !fitInside(bar, inner))
                    out.push_back(std::string("scroll ") + s.name + " in " + w.name + " at " + fitText(bar) +
                                  " leaves the window's inside " + fitText(inner));
            }
        }
    }
    return out;
}

}  // namespace fixtures
