// The command map's frame: tab table, open switch, mouse scaling, the button pool, scroll lists, the
// word-wrapped text box and the roster builder the tabs share.
#include <algorithm>
#include <cstring>

#include "character/cmdact.h"
#include "character/player.h"
#include "engine/input.h"
#include "engine/sndtrig.h"
#include "engine/sys.h"
#include "engine/text.h"
#include "engine/wsnd.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/font.h"
#include "hud/cmap.h"
#include "hud/ovl_local.h"
#include "platform/bytes.h"
#include "world/dcb.h"
#include "world/dcb_handle.h"
#include "world/local_person.h"

// Holds the command map's state and the widgets its tabs are built from. Buttons and scroll lists
// come from fixed pools in this one object; a list owns up to five buttons and frees them with
// itself. cmap_ScaleMouse turns mouse events into a canvas position and a click flag, then
// cmap_UpdateHover finds the button under the pointer and calls its handler, which reads the
// current button from the state. Changing a list's range or position requires
// cmap_LayoutScrollList afterwards. The text box and roster builder compute lines and rows from
// their arguments and the world's people.
CmapState cmapscr_State;

namespace {

void cmapNone() {}
void cmapNoneCanvas(Canvas2D*) {}

// One tab's name and hooks. Hooks without work point to empty functions, so init and leave are
// called without a null test.
struct CmapTab {
    int32_t flags;
    char name[48];
    void (*init)();
    void (*draw)(Canvas2D*);
    void (*leave)();
    void (*input)(Canvas2D*);
};

// The index is the tab number, which cmap_DrawScreen repeats in its own switch, so a new tab needs
// an entry here and a case there.
const CmapTab kCmapTabTable[kCmapTabs] = {
    {0, "!Map", cmap_TabMapInit, cmap_TabMapDraw, cmapNone, cmap_TabMapInput},
    {0, "VON", cmapNone, cmap_TabVonDraw, cmapNone, cmapNoneCanvas},
    {0, "!Players", cmapNone, cmap_TabPlayersDraw, cmapNone, cmapNoneCanvas},
    {0, "!Team", cmapNone, cmap_TabTeamDraw, cmapNone, cmapNoneCanvas},
    {0, "!Weapons", cmap_TabWeaponsInit, cmap_TabWeaponsDraw, cmapNone, cmapNoneCanvas},
    {4, "!Mission", cmap_TabMissionInit, cmap_TabMissionDraw, cmapNone, cmapNoneCanvas},
};

// Stands in for a missing click or leave handler, so cmap_UpdateHover can call both without a null
// test.
void cmapNoAction(int32_t) {}

// Bank A is searched before bank B, so a set found in A wins. A name that neither holds plays
// nothing.
void cmapPlay(const char* name) {
    SndTrigSet* set = sndtrig_FindSet(name, wsnd_BankA());
    if (!set) set = sndtrig_FindSet(name, wsnd_BankB());
    if (set) wsnd_Play2D(set);
}

void cmapLeaveTab() {
    CmapState& s = cmapscr_State;
    if (s.tab >= 0 && s.tab < kCmapTabs) kCmapTabTable[s.tab].leave();
}

int32_t cmapTextWidth(const char* text) { return text && *text ? font_TextWidth(text, cmap_Font()) : 0; }

}  // namespace

// Replaces the whole state, including a briefing callback set earlier, so cmapscr_SetBriefingText
// has to be called after a reset.
void cmapscr_Reset() { cmapscr_State = CmapState{}; }
void cmapscr_SetBriefingText(const char* (*briefingText)(const char* key)) {
    cmapscr_State.briefingText = briefingText;
}

int32_t cmap_MapMode() { return cmapscr_State.mapMode; }

void cmap_SetMapMode(int32_t mode) { cmapscr_State.mapMode = mode; }

// A key without an entry comes back as its own text, so a missing string shows on screen as its
// key.
const char* cmap_Text(const char* key) { return text_GetOr("Cmap", key, key); }
const FontHandle* cmap_Font() { return ovlTextFont(); }

int32_t cmap_FontHeight() {
    const CmapState& s = cmapscr_State;
    // A height set in the state takes precedence over the font's own.
    if (s.fontHeight > 0) return s.fontHeight;
    const int32_t h = font_CharHeight('A', cmap_Font());
    return h > 0 ? h : 12;  // no font loaded (a server, a tool): a usual text height
}
int32_t cmap_IsOpen() { return cmdact_State.commandMap; }

void cmap_FreeScrollLists() {
    CmapState& s = cmapscr_State;
    for (int32_t i = 0; i < s.listCount; ++i)
        for (CmapButton*& b : s.lists[i].members) {
            // The in-use test keeps buttonCount right when a member was already freed by other
            // means.
            if (b && b->inUse) {
                b->inUse = 0;
                --s.buttonCount;
            }
            b = nullptr;
        }
    s.listCount = 0;
    s.currentList = nullptr;
}

// Frees the buttons of one group, or with a negative group those of every group except the scroll
// lists' members.
void cmap_FreeButtons(int32_t group) {
    CmapState& s = cmapscr_State;
    for (CmapButton& b : s.buttons) {
        if (!b.inUse || (group >= 0 && b.group != group)) continue;
        if (b.group >= CMAPG_LIST && group < 0) continue;  // list members go with their list
        b.inUse = 0;
        --s.buttonCount;
        // The slot may be handed out again at once, so pointers to it are cleared; otherwise the
        // hover code would take the next button in that slot for the old one.
        if (s.hovered == &b) s.hovered = nullptr;
        if (s.previous == &b) s.previous = nullptr;
        if (s.current == &b) s.current = nullptr;
    }
}

int32_t cmap_CountButtons(int32_t group) {
    int32_t n = 0;
    for (const CmapButton& b : cmapscr_State.buttons) n += b.inUse && b.group == group;
    return n;
}

// Returns the map to its first view: pan, scroll positions, selection and drags are cleared and
// the pictures loaded again. The tab number stays as it is and the tab's init is not run.
void cmap_Reset() {
    CmapState& s = cmapscr_State;
    s.panX = s.panY = 0;
    std::fill(std::begin(s.scroll), std::end(s.scroll), 0);
    s.recipientsOpen = 0;
    cmapLeaveTab();
    cmap_FreeButtons(-1);
    cmap_FreeScrollLists();
    // List members survive cmap_FreeButtons(-1), and the list pass reaches just those their lists
    // point to. This clears whatever is left, so the count of 0 holds.
    for (CmapButton& b : s.buttons) b.inUse = 0;
    s.buttonCount = 0;
    s.hovered = s.previous = s.current = nullptr;
    s.selected = s.grabbed = s.renaming = 0;
    s.dragging = s.rightDrag = 0;
    cmap_LoadPictures();
}

void cmap_SelectTab(int32_t tab) {
    CmapState& s = cmapscr_State;
    // Choosing the current tab again does nothing: its init is not repeated and its buttons stay.
    if (tab < 0 || tab >= kCmapTabs || tab == s.tab) return;
    // The old tab's leave hook runs while its buttons and lists still exist. The new number is
    // stored before init runs, so the hook finds its own tab current. Scroll positions are kept
    // across the change.
    cmapLeaveTab();
    cmap_FreeScrollLists();
    for (CmapButton& b : s.buttons) b.inUse = 0;
    s.buttonCount = 0;
    s.hovered = s.previous = s.current = nullptr;
    s.recipientsOpen = 0;
    s.tab = tab;
    kCmapTabTable[tab].init();
}

// Closing clears the open flag and leaves tab, buttons and lists in place, so opening the same tab
// again continues where it was.
void cmap_OnToggle(int32_t open, int32_t tab) {
    cmdact_SetCommandMap(open ? 1 : 0);
    if (open) {
        cmap_SelectTab(tab);
        cmapPlay("CMAP_OPEN");
    } else {
        cmapPlay("CMAP_CLOSE");
    }
}

void cmap_ScalePoint(int32_t x, int32_t y, int32_t width, int32_t height, int32_t* outX, int32_t* outY) {
    // Maps the 640 by 480 mouse range to pixels: x = 320 on a width of 1920 gives 960, and x = 640
    // gives 1920, which the clamp turns into 1919. A width or height of 0 gives 0.
    const int64_t sx = int64_t(x) * width / 640, sy = int64_t(y) * height / 480;
    *outX = int32_t(std::clamp<int64_t>(sx, 0, std::max(0, width - 1)));
    *outY = int32_t(std::clamp<int64_t>(sy, 0, std::max(0, height - 1)));
}

int32_t cmap_ScaleMouse(int32_t event, uint32_t) {
    CmapState& s = cmapscr_State;
    if (event == MOUSE_EV_MOVE) {
        cmap_ScalePoint(input_State.mouse.x, input_State.mouse.y, draw2d_State.screen.width, draw2d_State.screen.height,
                        &s.mouseX, &s.mouseY);
        return 0;
    }
    if (event == MOUSE_EV_LDOWN) {
        // The flag stays set until cmap_DrawScreen clears it, so a press between two frames is
        // still seen by the next one.
        s.clickFlag |= 1;
        return 2;
    }
    return event;
}

// Takes a free slot, searching from the end of the pool, and sizes the button around its text.
// Positions are canvas pixels. Answers null when every slot is taken.
CmapButton* cmap_CreateButton(const Canvas2D* canvas, const char* text, int32_t x, int32_t y, CmapClickFn click) {
    CmapState& s = cmapscr_State;
    CmapButton* b = nullptr;
    for (int32_t i = kCmapButtons - 1; i >= 0 && !b; --i)
        if (!s.buttons[i].inUse) b = &s.buttons[i];
    if (!b) return nullptr;
    *b = CmapButton{};
    b->inUse = 1;
    str_Copy(b->text, sizeof b->text, text ? text : "");
    const int32_t w = canvas ? canvas->width : 640;
    const int32_t fh = cmap_FontHeight();
    b->x1 = x;
    b->y1 = y;
    b->x2 = x + s.leftMargin + cmapTextWidth(b->text) + s.rightMargin;
    // The height grows with the canvas: a font height of 12 gives 14 * 1600 / 800 = 28 on a width
    // of 1600. Without a canvas the width counts as 640, which gives 11.
    b->y2 = y + int32_t(int64_t(fh + 2) * w / 800);
    b->click = click ? click : cmapNoAction;
    b->leave = cmapNoAction;
    b->flags = CMAPB_TEXT;
    ++s.buttonCount;
    return b;
}

// A width or height of 0 leaves that side as it is.
void cmap_SetButtonSize(CmapButton* button, int32_t width, int32_t height) {
    if (!button) return;
    if (width) button->x2 = button->x1 + width;
    if (height) button->y2 = button->y1 + height;
}

namespace {

// A picture button whose picture file the data does not hold: the scroll arrows are drawn as
// arrow heads, any other button as its text.
void cmapDrawWithoutPicture(const Canvas2D* canvas, const CmapButton& b, uint32_t colour) {
    const CmapState& s = cmapscr_State;
    const int32_t cx = (b.x1 + b.x2) / 2, cy = (b.y1 + b.y2) / 2;
    // The arrow takes a third of the shorter side, at least 2 pixels. A button of 16 by 16 gives d
    // = 5, with the tip 2 pixels from the centre and the ends 2 pixels on its other side.
    const int32_t d = std::max(2, std::min(b.x2 - b.x1, b.y2 - b.y1) / 3);
    if (b.picture == &s.upArrow || b.picture == &s.downArrow) {
        const int32_t dir = b.picture == &s.upArrow ? -1 : 1;
        draw2d_Line(canvas, cx - d, cy - dir * d / 2, 0, cx, cy + dir * d / 2, 0, colour);
        draw2d_Line(canvas, cx, cy + dir * d / 2, 0, cx + d, cy - dir * d / 2, 0, colour);
    } else if (b.text[0]) {
        draw2d_Text(canvas, cx, b.y1 + 2, 0, b.text, cmap_Font(), colour, DRAW2D_CENTER);
    }
}

void cmapDrawPicture(const Canvas2D* canvas, const CmapButton& b, int32_t x, int32_t y, uint32_t colour) {
    const CmapPicture* p = b.picture;
    if (!p->material) {
        cmapDrawWithoutPicture(canvas, b, colour);
        return;
    }
    // The strip's frames are state 0, state 1, then the same two hovered. State 1 under the
    // pointer gives frame 3, the texture rows from 0.75 to 1.0.
    const int32_t frame = std::clamp(b.state + (b.hover ? 2 : 0), 0, 3);
    const int32_t fh = p->height / 4;
    const float tex[4] = {0.0f, float(frame) * 0.25f, 1.0f, float(frame + 1) * 0.25f};
    const float rect[4] = {float(x), float(y), float(x + p->width), float(y + fh)};
    ghw_SetDrawMaterial(p->material);
    ghw_SetDrawColor(0xFF7F7F7Fu);
    ghw_DrawTexturedRect(tex, rect);
}

}  // namespace

void cmap_DrawButtons(const Canvas2D* canvas) {
    const CmapState& s = cmapscr_State;
    const FontHandle* font = cmap_Font();
    for (const CmapButton& cb : s.buttons) {
        if (!cb.inUse) continue;
        // The cast is needed because drawing also clears the pressed mark further down.
        CmapButton& b = const_cast<CmapButton&>(cb);
        const uint32_t colour =
            (b.flags & CMAPB_TOGGLE) ? (b.state ? kCmapGreen : kCmapDarkGreen) : uint32_t(kCmapTextGreen);
        const bool picture = (b.flags & CMAPB_PICTURE) && b.picture;
        const int32_t pw = picture ? b.picture->width : 0, ph = picture ? b.picture->height / 4 : 0;
        if (picture && !(b.flags & CMAPB_TEXT)) {
            const int32_t x = (b.x1 + b.x2 - pw) / 2;
            // Frameless pictures hang 2 pixels below the button's top, the others are centred in
            // its height.
            const int32_t y = (b.flags & CMAPB_NOFRAME) ? b.y1 + 2 : (b.y1 + b.y2 - ph) / 2;
            cmapDrawPicture(canvas, b, x, y, colour);
        } else if (picture) {
            cmapDrawPicture(canvas, b, b.x1 + 2, b.y1 + 2, colour);
            const int32_t left = b.x1 + 2 + pw;
            if (b.flags & CMAPB_RIGHT)
                draw2d_Text(canvas, b.x2 - s.rightMargin, b.y1 + 2, 0, b.text, font, colour, DRAW2D_RIGHT);
            else if (b.flags & CMAPB_CENTRE)
                draw2d_Text(canvas, (left + b.x2) / 2, b.y1 + 2, 0, b.text, font, colour, DRAW2D_CENTER);
            else draw2d_Text(canvas, left + 2, b.y1 + 2, 0, b.text, font, colour, DRAW2D_LEFT);
        } else if (b.flags & CMAPB_TEXT) {
            if (b.flags & CMAPB_RIGHT)
                draw2d_Text(canvas, b.x2 - s.rightMargin, b.y1 + 2, 0, b.text, font, colour, DRAW2D_RIGHT);
            else if (b.flags & CMAPB_CENTRE)
                draw2d_Text(canvas, (b.x1 + b.x2) / 2, b.y1 + 2, 0, b.text, font, colour, DRAW2D_CENTER);
            else draw2d_Text(canvas, b.x1 + s.leftMargin, b.y1 + 2, 0, b.text, font, colour, DRAW2D_LEFT);
        }
        // The mark lasts until the button is drawn; cmap_UpdateHover sets it again in each frame
        // that calls the handler.
        b.flags &= ~CMAPB_PRESSED;
        if (!(b.flags & CMAPB_NOFRAME)) draw2d_Rect(canvas, b.x1, b.y1, b.x2 + 1, b.y2 + 1, 0, kCmapGreen);
    }
}

void cmap_UpdateHover(int32_t x, int32_t y) {
    CmapState& s = cmapscr_State;
    CmapButton* hit = nullptr;
    // The search runs on after a hit, so the highest slot wins where buttons overlap. This agrees
    // with cmap_DrawButtons, which draws higher slots later and so on top.
    for (CmapButton& b : s.buttons)
        if (b.inUse && x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2) hit = &b;
    if (hit == s.previous) {
        // In the frame of a fresh press the target is just recorded. The handler is called from
        // the next frame on, while the button is still held.
        if (s.clickFlag & 1) {
            s.current = s.previous = hit;
            return;
        }
        if (hit && !(hit->flags & CMAPB_DISABLED)) {
            hit->hover = 1;
            if (s.clickMode) {
                cmapPlay("CMAP_CLICK");
                // Handlers take no button argument, so the current one must be set before the
                // call. The count passed starts at 0 when the pointer comes onto the button and
                // grows with each call.
                s.current = hit;
                hit->click(s.repeat);
                hit->flags |= CMAPB_PRESSED;
                ++s.repeat;
            } else {
                // While the button is up the last position follows the pointer, so a thumb drag
                // measures from where the press began.
                s.lastX = x;
                s.lastY = y;
            }
        }
        s.current = s.previous = hit;
        return;
    }
    if (s.previous) s.previous->hover = 0;
    if (hit && !(hit->flags & CMAPB_DISABLED)) hit->hover = 1;
    s.lastX = x;
    s.lastY = y;
    s.repeat = 0;
    // The leave handler also looks at the current button, so the old one is made current for the
    // call and the new one afterwards. The count is cleared again in case the handler changed it.
    if (s.previous && !(s.previous->flags & CMAPB_DISABLED)) {
        s.current = s.previous;
        s.previous->leave(0);
        s.repeat = 0;
    }
    s.hovered = s.current = s.previous = hit;
}

CmapScrollList* cmap_CreateScrollList(const Canvas2D* canvas, const char*, int32_t x, int32_t top, int32_t bottom,
                                      void (*changed)(int32_t)) {
    CmapState& s = cmapscr_State;
    if (s.listCount >= kCmapScrollLists) return nullptr;
    const int32_t number = s.listCount;
    CmapScrollList& l = s.lists[number];
    l = CmapScrollList{};
    // Arrow sizes come from one frame of the strips, at least 8 pixels, so the arrows keep a
    // usable area when the pictures are absent.
    const int32_t aw = std::max(8, s.upArrow.width), uh = std::max(8, s.upArrow.height / 4),
                  dh = std::max(8, s.downArrow.height / 4);
    l.x = x;
    l.top = top;
    l.x2 = x + aw;
    l.bottom = bottom;
    l.trackLeft = x;
    l.trackTop = top + uh - 1;
    l.trackRight = x + aw;
    l.trackBottom = bottom - dh;
    l.minimum = 0;
    l.maximum = 1;
    l.page = 1;
    l.changed = changed;
    ++s.listCount;
    // Members from 0 to 4 are the up arrow, the track above the thumb, the thumb, the track below
    // it and the down arrow. The middle three get their real places from cmap_LayoutScrollList.
    const int32_t ys[5] = {top, top, top, top, bottom - dh + 1};
    for (int32_t i = 0; i < 5; ++i) {
        CmapButton* b = cmap_CreateButton(canvas, "", i == 0 || i == 4 ? x - 1 : x + 1, ys[i], cmap_ScrollListClick);
        l.members[i] = b;
        if (!b) continue;
        // The list's number is kept in the button twice: the group ties it to the list, and the
        // value lets cmap_ScrollListClick find the list.
        b->group = CMAPG_LIST + number;
        b->value = number;
        // With neither text nor picture flag the middle three are invisible click areas;
        // cmap_DrawScrollLists paints the track and thumb.
        b->flags = CMAPB_NOFRAME;
        if (i == 0 || i == 4) {
            b->picture = i == 0 ? &s.upArrow : &s.downArrow;
            b->flags |= CMAPB_PICTURE;
            cmap_SetButtonSize(b, aw, i == 0 ? uh : dh);
        }
    }
    cmap_LayoutScrollList(&l);
    return &l;
}

namespace {

// Places the thumb in proportion to the visible part of the range. With trackTop 231, trackBottom
// 656, maximum 64, page 16 and position 16 the usable track is 234 to 656, and the thumb runs from
// 339 to 445. Both ends stop at the track's end, and an empty range counts as 1 to avoid a
// division by zero.
void cmapThumbSpan(const CmapScrollList& l, int32_t* from, int32_t* to) {
    const int64_t t = l.trackTop + 3, b = l.trackBottom;
    int64_t r = int64_t(l.maximum) - l.minimum;
    if (r <= 0) r = 1;
    *from = int32_t(std::min<int64_t>(t + (int64_t(l.position) - l.minimum) * (b - t) / r, b));
    *to = int32_t(std::min<int64_t>(t + (int64_t(l.position) + l.page - l.minimum) * (b - t) / r, b));
}

}  // namespace

// Has to be called after every change of position, page or maximum, or the click areas no longer
// match the thumb that cmap_DrawScrollLists computes afresh.
void cmap_LayoutScrollList(CmapScrollList* list) {
    if (!list) return;
    int32_t from = 0, to = 0;
    cmapThumbSpan(*list, &from, &to);
    const int32_t spans[3][2] = {{list->trackTop, from - 1}, {from, to}, {to + 1, list->trackBottom}};
    for (int32_t i = 0; i < 3; ++i) {
        CmapButton* b = list->members[i + 1];
        if (!b) continue;
        b->x1 = list->x + 1;
        b->x2 = list->x2 - 2;
        b->y1 = spans[i][0];
        // The area below the thumb is empty when the thumb reaches the end; its bottom is then
        // kept from lying above its top.
        b->y2 = std::max(spans[i][0], spans[i][1]);
    }
}

void cmap_DrawScrollLists(const Canvas2D* canvas) {
    const CmapState& s = cmapscr_State;
    for (int32_t i = 0; i < s.listCount; ++i) {
        const CmapScrollList& l = s.lists[i];
        draw2d_Rect(canvas, l.trackLeft, l.trackTop + 2, l.trackRight - 1, l.trackBottom + 1, 0, kCmapTextGreen);
        int32_t from = 0, to = 0;
        cmapThumbSpan(l, &from, &to);
        if (to >= from && l.trackRight - 2 >= l.trackLeft + 1)
            draw2d_FramedRect(canvas, l.trackLeft + 1, from, l.trackRight - 2, to, 0, kCmapTextGreen, kCmapDarkGreen);
    }
}

void cmap_ScrollListClick(int32_t repeat) {
    CmapState& s = cmapscr_State;
    CmapButton* b = s.current;
    if (!b || b->group < CMAPG_LIST || b->value < 0 || b->value >= s.listCount) return;
    CmapScrollList& l = s.lists[b->value];
    s.currentList = &l;
    int32_t member = -1;
    for (int32_t i = 0; i < 5; ++i)
        if (l.members[i] == b) member = i;
    if (member < 0) return;
    // Arrows and track act on the first call, pause for the next nine and then act on each one,
    // which gives a held button its delay before repeating. The thumb is exempt because it has to
    // follow the mouse.
    if (member != 2 && repeat >= 1 && repeat <= 9) return;
    const int32_t old = l.position;
    int64_t p = l.position;
    switch (member) {
    case 0:
        if (p > l.minimum) --p;
        break;
    case 4:
        // Stops when the page's end reaches the maximum: position 48 for a maximum of 64 and a
        // page of 16.
        if (p + l.page < l.maximum) ++p;
        break;
    case 1: p = std::max<int64_t>(0, p - l.page); break;
    case 3:
        p += l.page;
        // Less than a full further page goes to the last one: from 40 with page 16 and maximum 64,
        // 40 + 32 exceeds 64, so the position becomes 48. A page larger than the range gives a
        // negative value, which the next step raises to 0.
        if (int64_t(old) + 2 * int64_t(l.page) > l.maximum) p = int64_t(l.maximum) - l.page;
        p = std::max<int64_t>(0, p);
        break;
    default: {
        // The thumb: a track of three pixels or less cannot carry a drag.
        const int64_t track = int64_t(l.trackBottom) - l.trackTop - 3;
        const int32_t d = s.mouseY - s.lastY;
        if (track <= 0 || d == 0) return;
        // Converts pixels into positions: over a track of 422 pixels with a range of 64, moving 20
        // pixels gives 3.
        p += (int64_t(l.maximum) - l.minimum) * d / track;
        p = std::clamp<int64_t>(p, 0, std::max<int64_t>(0, int64_t(l.maximum) - l.page));
        s.lastY = s.mouseY;
        break;
    }
    }
    if (p == old) return;
    l.position = int32_t(p);
    // The callback stores the position outside the list, and it is called just for real changes.
    if (l.changed) l.changed(l.position);
    cmap_LayoutScrollList(&l);
}

namespace {

// With noWrap set a space no longer ends a word, so lines break at line-end characters or at the
// box edge.
bool cmapBreakChar(char c, int32_t noWrap) { return c == '\n' || c == '\r' || c == '~' || (!noWrap && c == ' '); }
bool cmapLineEnd(char c) { return c == '\n' || c == '\r' || c == '~'; }

int32_t cmapWidthOf(const char* text, int32_t n, const FontHandle* font) {
    char buf[512];
    // The text is measured from a terminated copy of at most 511 characters. Without a font each
    // character counts as 8 pixels.
    const int32_t m = std::min<int32_t>(n, int32_t(sizeof buf) - 1);
    std::memcpy(buf, text, size_t(m));
    buf[m] = 0;
    return font ? font_TextWidth(buf, font) : m * 8;
}

// The length of the longest prefix of `text` (at most n) narrower than `width`; at least 1.
int32_t cmapFitChars(const char* text, int32_t n, int32_t width, const FontHandle* font) {
    // Starting at 1 keeps cmap_DrawTextBox moving forward when even a single character is too
    // wide.
    int32_t k = 1;
    while (k < n && cmapWidthOf(text, k + 1, font) < width) ++k;
    return k;
}

}  // namespace

// Breaks the text into lines, draws those that fit after the first skip lines and returns the
// count of all lines, so the caller can size a scroll list. Without a canvas it just counts. With
// no font and a width of 80, "alpha beta gamma" takes three lines, since "alpha beta" measures 80
// and must stay below that.
int32_t cmap_DrawTextBox(const Canvas2D* canvas, const char* text, const FontHandle* font, int32_t x1, int32_t y1,
                         int32_t x2, int32_t y2, uint32_t colour, int32_t skip, int32_t noWrap) {
    if (!text) return 0;
    const int32_t lineHeight = font ? std::max(1, font_CharHeight('A', font)) : 12;
    const int32_t width = x2 - x1;
    const int32_t n = int32_t(std::min<size_t>(std::strlen(text), 1 << 16));
    int32_t lines = 0, pos = 0;
    int64_t y = y1;
    char line[512];
    while (pos < n) {
        // Take words while the line stays narrower than the box.
        int32_t end = pos, kept = pos;
        bool hardEnd = false;
        while (end < n) {
            int32_t next = end;
            while (next < n && !cmapBreakChar(text[next], noWrap)) ++next;
            // A line never outgrows the buffer: such a line counts as too wide.
            const bool tooLong = next - pos >= int32_t(sizeof line) - 1;
            const int32_t len = std::min<int32_t>(next - pos, int32_t(sizeof line) - 1);
            const bool tooWide = tooLong || cmapWidthOf(text + pos, len, font) >= width;
            // The line ends after the last word that fitted, and the word that did not fit starts
            // the next one.
            if (tooWide && kept > pos) break;
            if (tooWide) {
                // A word wider than the box alone: cut at the box edge.
                kept = pos + cmapFitChars(text + pos, len, width, font);
                break;
            }
            // The break character counts as part of the line, so the next line begins behind it.
            kept = next < n ? next + 1 : next;
            if (next < n && cmapLineEnd(text[next])) {
                hardEnd = true;
                break;
            }
            end = kept;
        }
        // Each pass must use up at least one character, or the loop would not end.
        if (kept <= pos) kept = pos + 1;
        int32_t len = kept - pos;
        if (hardEnd && len > 0) --len;  // the line-end character is dropped
        len = std::min<int32_t>(len, int32_t(sizeof line) - 1);
        std::memcpy(line, text + pos, size_t(len));
        line[len] = 0;
        pos = kept;
        // Skipped lines are counted but do not move y, so the first line shown starts at the top
        // of the box.
        if (lines++ < skip) continue;
        // A line is drawn if its bottom stays above the box's edge. From 216 to 704 with a line
        // height of 12 the step is 14, and 34 lines fit.
        if (canvas && y + lineHeight < y2) draw2d_Text(canvas, x1, int32_t(y), 0, line, font, colour, DRAW2D_LEFT);
        y += lineHeight + 2;
    }
    return lines;
}

// Fills the rows with the people who pass the filters, in array order, and returns how many were
// placed. Asking for the own team without a local person places nobody.
int32_t cmap_BuildRoster(CmapRosterRow* rows, int32_t rowCount, const Canvas2D* canvas, int32_t x, int32_t y,
                         int32_t rowHeight, int32_t skip, int32_t playersOnly, int32_t ownTeam, int32_t includeSelf) {
    if (!rows || rowCount <= 0) return 0;
    const DCB* self = localperson_State.object;
    int32_t placed = 0, passed = 0;
    for (int32_t i = 0; dcb_Arrays.people && i < DCB_PEOPLE && placed < rowCount; ++i) {
        const DCB* p = &dcb_Arrays.people[i];
        if (!p->def_index || !p->person_ext || (p->flags & DCB_HELD)) continue;
        if (playersOnly && !(p->flags & DCB_PLAYER_SLOT)) continue;
        if (ownTeam && (!self || p->side != self->side)) continue;
        if (!includeSelf && p == self) continue;
        // The count comes after the filters, so skip refers to people who would be listed and not
        // to array slots.
        if (passed++ < skip) continue;
        CmapRosterRow& r = rows[placed];
        str_Copy(r.name, sizeof r.name, p->name[0] ? p->name : cmap_Text("CMAP_ITEM_UNKNOWN"));
        const int32_t nameWidth = canvas ? cmapTextWidth(r.name) : 0;
        r.x1 = x;
        r.y1 = y + placed * rowHeight;
        r.x2 = x + 2 + nameWidth;
        r.y2 = r.y1 + rowHeight;
        // A handle is stored because rows and selection outlive this call; users resolve it again
        // and check for null.
        r.object = dcb_Handle(p);
        ++placed;
    }
    // Unused rows still get their place, so the roster can draw their numbers, and a handle of 0
    // marks them as empty.
    for (int32_t k = placed; k < rowCount; ++k) {
        CmapRosterRow& r = rows[k];
        r.name[0] = 0;
        r.x1 = r.x2 = x;
        r.y1 = y + k * rowHeight;
        r.y2 = r.y1 + rowHeight;
        r.object = 0;
    }
    return placed;
}
