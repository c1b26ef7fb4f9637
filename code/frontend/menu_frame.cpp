// The sum of what a menu frame is drawn from, so that a frame loop can leave out a frame that
// would draw the same picture as the last one. The sum walks what menu_Render walks (the shown
// windows in registry order with their children, the cursor) and reads the same fields; it calls
// no callback and finds nothing by name, so it has no effect on the primitives or the trace.
#include <cstring>

#include "frontend/menu.h"
#include "frontend/menu_local.h"

namespace {

// FNV-1a over 64 bits.
struct MenuFrameSum {
    uint64_t h = 14695981039346656037ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void i32(int32_t v) { bytes(&v, sizeof v); }
    void u32(uint32_t v) { bytes(&v, sizeof v); }
    void f32(float v) { bytes(&v, sizeof v); }
    void ptr(const void* p) {
        const auto v = reinterpret_cast<uintptr_t>(p);
        bytes(&v, sizeof v);
    }
    // A text up to its end or `cap` characters; none and "" differ.
    void text(const char* s, size_t cap) {
        ptr(s);
        if (!s) return;
        const size_t n = strnlen(s, cap);
        bytes(s, n);
        u32(static_cast<uint32_t>(n));
    }
};

constexpr size_t kMenuFrameTextCap = 4096;

void menuFrameImage(MenuFrameSum& f, const MenuImage* im) {
    f.ptr(im);
    if (im) {
        f.i32(im->state);
        f.ptr(im->picture);
    }
}

void menuFrameString(MenuFrameSum& f, const MenuString* str) {
    f.ptr(str);
    if (str) {
        f.text(str->text, kMenuFrameTextCap);
        f.i32(str->hot);
    }
}

void menuFrameSprite(MenuFrameSum& f, const MenuSprite* sp) {
    f.i32(sp->x);
    f.i32(sp->y);
    f.i32(sp->width);
    f.i32(sp->height);
    menuFrameImage(f, sp->picture);
    // Without a picture nothing is drawn, whatever cell the animation has counted to.
    f.i32(sp->picture ? sp->cell : 0);
}

void menuFrameButton(MenuFrameSum& f, const MenuButton* b) {
    f.i32(b->state);
    f.u32(b->input);
    f.i32(b->value);
    f.i32(b->x);
    f.i32(b->y);
    f.i32(b->width);
    f.i32(b->height);
    f.u32(b->flags);
    f.f32(b->scale);
    f.i32(b->intensity);
    f.i32(b->group);
    f.i32(b->laidOut);
    f.text(b->display, sizeof b->display);
    menuFrameString(f, b->str);
    f.ptr(b->fnt);
    menuFrameImage(f, b->picture);
}

void menuFrameText(MenuFrameSum& f, const MenuText* t) {
    f.text(t->text, t->bound && t->capacity > 0 ? static_cast<size_t>(t->capacity) : kMenuFrameTextCap);
    menuFrameString(f, t->str);
    f.ptr(t->fnt);
    f.i32(t->x);
    f.i32(t->y);
    f.i32(t->width);
    f.i32(t->height);
    f.f32(t->scale);
    f.i32(t->intensity);
    f.i32(t->alignment);
    f.i32(t->colour);
    f.i32(t->focused);
    f.i32(t->bound);
    f.i32(t->linesSkipped);
    f.i32(t->caret);
    f.i32(t->anchor);
    f.i32(t->scroll);
}

void menuFrameScrollBar(MenuFrameSum& f, const MenuScrollBar* s) {
    f.u32(s->flags);
    f.i32(s->inactive);
    f.i32(s->left);
    f.i32(s->top);
    f.i32(s->right);
    f.i32(s->bottom);
    f.u32(s->border);
    f.i32(s->thumbX);
    f.i32(s->thumbY);
    f.i32(s->thumbW);
    f.i32(s->thumbH);
    f.u32(s->thumbColour);
    f.i32(s->maximum);
    f.i32(s->items);
    f.i32(s->position);
    f.i32(s->orientation);
    f.i32(s->margin);
    f.f32(s->step);
    f.i32(s->dragging);
}

}  // namespace

uint64_t menu_FrameDigest() {
    const MenuState& s = menu_State;
    MenuFrameSum f;
    f.u32(s.generation);
    f.i32(s.loaded);
    f.i32(s.width);
    f.i32(s.height);
    f.text(s.activeScreen, sizeof s.activeScreen);
    f.bytes(&s.render, sizeof s.render);
    f.ptr(s.focus);
    for (int32_t w = 0; w < s.wnd.count; ++w) {
        const auto* win = static_cast<const MenuWindow*>(s.wnd.entries[w].record);
        f.i32(win->shown);
        if (!win->shown) continue;
        f.i32(win->zorder);
        f.i32(win->x);
        f.i32(win->y);
        f.i32(win->width);
        f.i32(win->height);
        menuFrameImage(f, win->picture);
        f.i32(win->children.count);
        for (int32_t i = 0; i < win->children.count; ++i) {
            const MenuRegEntry& c = win->children.entries[i];
            f.i32(c.type);
            f.ptr(c.record);
            switch (c.type) {
            case MENU_SPRITE: menuFrameSprite(f, static_cast<const MenuSprite*>(c.record)); break;
            case MENU_BUTTON: menuFrameButton(f, static_cast<const MenuButton*>(c.record)); break;
            case MENU_TEXT: menuFrameText(f, static_cast<const MenuText*>(c.record)); break;
            case MENU_SCROLLBAR: menuFrameScrollBar(f, static_cast<const MenuScrollBar*>(c.record)); break;
            default: break;
            }
        }
    }
    f.ptr(s.currentCursor);
    if (const MenuCursor* c = s.currentCursor) {
        f.i32(c->haveCopy);
        f.i32(c->x);
        f.i32(c->y);
        f.text(c->copy.image, sizeof c->copy.image);
        menuFrameSprite(f, &c->copy);
    }
    return f.h;
}

bool menu_FrameLive() {
    const MenuState& s = menu_State;
    // A focused field's caret and underscore blink by the frames drawn; a screen's render callback
    // draws what the menu does not hold (credits, models, pages).
    if (s.focus || s.render) return true;
    for (int32_t w = 0; w < s.wnd.count; ++w) {
        const auto* win = static_cast<const MenuWindow*>(s.wnd.entries[w].record);
        if (win->shown && menu_WindowImagesLive(win)) return true;
    }
    return menu_CursorImageLive();
}
