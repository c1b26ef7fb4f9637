// Windows and screens: building them, showing and hiding windows with their pictures, screen
// activation and deactivation, the pump, the window input step and drawing by z-order.
#include <cstdlib>

#include "engine/music.h"
#include "frontend/menu.h"
#include "frontend/menu_local.h"

namespace {

// Handed to menu_RegAdd() with each window, because a window record owns a child array of its own.
void menuFreeChildren(void* record) { menu_RegFreeArray(&static_cast<MenuWindow*>(record)->children); }

// Gives null both when the key is absent and when it stands without a value, so callers can't tell
// the two apart. Among repeated keys the first one at or after `from` wins.
const char* menuScreenFirst(const MenuBlock* block, uint32_t from, const char* key) {
    for (uint32_t i = from; i < block->count; ++i) {
        if (menu_SameName(block->pairs[i].key, key)) return block->pairs[i].value;
    }
    return nullptr;
}

// Keys that only supply data to another element. menu_BuildScreen() makes no record for them;
// menuFillElement() looks them up from the key they belong to.
bool menuScreenDataKey(const char* key) {
    return menu_SameName(key, "MUSICVAL") || menu_SameName(key, "INIT_DATA") ||
           menu_SameName(key, "GROUP_DEF_BUTTON") || menu_SameName(key, "PUMP_RATE") ||
           menu_SameName(key, "UNINIT_DATA");
}

// Turns one pair into one element and fetches companion values from elsewhere in the block. Most
// of those searches start at pair 0, so two MUSICVARNUM keys with MUSICVAL 3 and MUSICVAL 5 both
// get 3. Callbacks are stored here by name. An unknown key still gives a record, of kind
// MENU_EL_NONE, which activation and deactivation pass over.
void menuFillElement(MenuScreenElement* e, const MenuBlock* block, uint32_t i) {
    const char* key = block->pairs[i].key;
    const char* value = block->pairs[i].value;
    if (menu_SameName(key, "SCROLL")) {
        // A scroll bar without a definition becomes MENU_EL_NONE, so activation never tries to
        // create it.
        e->kind = menu_FindScrollDef(value, e) ? MENU_EL_SCROLL : MENU_EL_NONE;
        menu_CopyName(e->name, sizeof e->name, value);
    } else if (menu_SameName(key, "WND")) {
        e->kind = MENU_EL_WND;
        menu_CopyName(e->name, sizeof e->name, value);
    } else if (menu_SameName(key, "CURSOR")) {
        e->kind = MENU_EL_CURSOR;
        menu_CopyName(e->name, sizeof e->name, value);
    } else if (menu_SameName(key, "BMS") || menu_SameName(key, "CINE")) {
        const bool bms = menu_SameName(key, "BMS");
        e->kind = bms ? MENU_EL_BMS : MENU_EL_CINE;
        menu_CopyName(e->name, sizeof e->name, value);
        menu_CopyName(e->callbackName, sizeof e->callbackName,
                      menuScreenFirst(block, 0, bms ? "BMS_CALLBACK" : "CINE_CALLBACK"));
    } else if (menu_SameName(key, "MUSICVARNUM")) {
        e->kind = MENU_EL_MUSIC;
        e->number = menu_ValueInt(value);
        e->value = menu_ValueInt(menuScreenFirst(block, 0, "MUSICVAL"));
    } else if (menu_SameName(key, "INIT_CALLBACK") || menu_SameName(key, "UNINIT_CALLBACK")) {
        const bool init = menu_SameName(key, "INIT_CALLBACK");
        e->kind = init ? MENU_EL_INIT : MENU_EL_UNINIT;
        menu_CopyName(e->callbackName, sizeof e->callbackName, value);
        menu_CopyName(e->data, sizeof e->data, menuScreenFirst(block, 0, init ? "INIT_DATA" : "UNINIT_DATA"));
    } else if (menu_SameName(key, "PUMP")) {
        e->kind = MENU_EL_PUMP;
        menu_CopyName(e->callbackName, sizeof e->callbackName, value);
        e->rate = menu_ValueFloat(menuScreenFirst(block, 0, "PUMP_RATE"));
    } else if (menu_SameName(key, "RENDER_CALLBACK")) {
        e->kind = MENU_EL_RENDER;
        menu_CopyName(e->callbackName, sizeof e->callbackName, value);
    } else if (menu_SameName(key, "GROUP")) {
        e->kind = MENU_EL_GROUP;
        e->number = menu_ValueInt(value);
        // The search starts after this pair, so groups can each have a default: GROUP 1, default
        // `a`, GROUP 2, default `b` gives `a` to 1 and `b` to 2.
        menu_CopyName(e->name, sizeof e->name, menuScreenFirst(block, i + 1, "GROUP_DEFAULT_BUTTON"));
    } else {
        e->kind = MENU_EL_NONE;
    }
}

// The elements of a screen in registry order; `fn` returns false to end the walk.
template <typename Fn>
void menuForScreen(const char* name, Fn fn) {
    // Taken by reference and its count read again on each pass, since `fn` may run callbacks that
    // change the registry.
    MenuRegistry& reg = menu_State.screen;
    for (int32_t i = 0; i < reg.count; ++i) {
        auto* e = static_cast<MenuScreenElement*>(reg.entries[i].record);
        if (menu_SameName(e->screen, name) && !fn(e)) return;
    }
}

// Acquires or releases the window's own picture and those of its sprites together. It leaves
// `shown` alone; that is up to the callers.
void menuSetPictures(MenuWindow* w, bool acquire) {
    if (acquire) {
        w->picture = menu_AcquireImage(w->image);
    } else {
        menu_ReleaseImage(w->image);
        // menu_DrawWindow() takes a null picture as nothing to draw.
        w->picture = nullptr;
    }
    for (int32_t i = 0; i < w->children.count; ++i) {
        // The child array mixes record types, so the tag has to be tested before the cast.
        if (w->children.entries[i].type != MENU_SPRITE) continue;
        auto* sp = static_cast<MenuSprite*>(w->children.entries[i].record);
        if (acquire) sp->picture = menu_AcquireImage(sp->image);
        else menu_ReleaseImage(sp->image);
    }
}

// Puts each button of the shown windows back to state 0 and runs its `activate` call with 0. A
// call that sets the stop flag ends both loops.
void menuRefreshShownButtons() {
    MenuRegistry& wnds = menu_State.wnd;
    for (int32_t w = 0; w < wnds.count && !menu_State.stop; ++w) {
        auto* win = static_cast<MenuWindow*>(wnds.entries[w].record);
        if (!win->shown) continue;
        for (int32_t i = 0; i < win->children.count && !menu_State.stop; ++i) {
            if (win->children.entries[i].type != MENU_BUTTON) continue;
            auto* b = static_cast<MenuButton*>(win->children.entries[i].record);
            b->state = 0;
            if (b->activate) b->activate(b, 0);
        }
    }
}

}  // namespace

int32_t menu_BuildWindow(const MenuBlock* block) {
    // The record starts as zero bytes, so a key missing from the block leaves 0 or an empty name.
    // A repeated key overwrites the earlier value.
    auto* w = static_cast<MenuWindow*>(menu_NewRecord(sizeof(MenuWindow)));
    if (!w) return 0;
    menu_CopyName(w->name, sizeof w->name, block->name);
    for (uint32_t i = 0; i < block->count; ++i) {
        const MenuPair& p = block->pairs[i];
        if (menu_SameName(p.key, "IMAGE")) menu_CopyName(w->image, sizeof w->image, p.value);
        else if (menu_SameName(p.key, "X")) w->x = menu_ValueInt(p.value);
        else if (menu_SameName(p.key, "Y")) w->y = menu_ValueInt(p.value);
        else if (menu_SameName(p.key, "WIDTH")) w->width = menu_ValueInt(p.value);
        else if (menu_SameName(p.key, "HEIGHT")) w->height = menu_ValueInt(p.value);
        else if (menu_SameName(p.key, "ZORDER")) w->zorder = menu_ValueInt(p.value);
    }
    // Once added, the record belongs to the registry; only when adding fails is it still ours to
    // free.
    if (!menu_RegAdd(&menu_State.wnd, w->name, w, MENU_WND, menuFreeChildren)) {
        std::free(w);
        return 0;
    }
    return 1;
}

int32_t menu_BuildScreen(const MenuBlock* block) {
    for (uint32_t i = 0; i < block->count; ++i) {
        if (menuScreenDataKey(block->pairs[i].key)) continue;
        auto* e = static_cast<MenuScreenElement*>(menu_NewRecord(sizeof(MenuScreenElement)));
        if (!e) return 1;
        e->recordKind = MENU_REC_SCREEN_ELEMENT;
        // Every element carries the screen's name, and menuForScreen() collects a screen's
        // elements by comparing it.
        menu_CopyName(e->screen, sizeof e->screen, block->name);
        menuFillElement(e, block, i);
        if (!menu_RegAdd(&menu_State.screen, e->screen, e, MENU_SCREEN, nullptr)) {
            std::free(e);
            return 0;
        }
    }
    return 1;
}

void menu_ShowWindow(const char* name) {
    MenuWindow* w = menu_FindWindow(name);
    if (!w) return;
    menuSetPictures(w, true);
    w->shown = 1;
}

void menu_HideWindow(const char* name) {
    MenuWindow* w = menu_FindWindow(name);
    // The `shown` test makes a second hide do nothing, so the pictures are not released twice.
    if (!w || !w->shown) return;
    menuSetPictures(w, false);
    w->shown = 0;
}

// Gets the pictures without marking the window as shown, so the update and draw loops still pass
// it over.
void menu_WindowAcquire(MenuWindow* window) {
    if (window) menuSetPictures(window, true);
}
void menu_WindowRelease(MenuWindow* window) {
    if (window) menuSetPictures(window, false);
}

// Works in a fixed order: windows, music, cursor, pump and media calls first, then the init
// callbacks, the button refresh, the groups and last the scroll bars. `total` is the item count
// for scroll bars that have no callback to ask.
void menu_ActivateScreen(const char* name, int32_t total) {
    MenuState& s = menu_State;
    // Callbacks below may reload the menus, which changes the generation; comparing with this copy
    // tells whether to go on.
    const uint32_t generation = s.generation;
    s.stop = 0;
    menu_CopyName(s.activeScreen, sizeof s.activeScreen, name);
    menuForScreen(name, [](MenuScreenElement* e) {
        switch (e->kind) {
        case MENU_EL_WND: menu_ShowWindow(e->name); break;
        case MENU_EL_MUSIC: music_SetVariable(e->number, e->value); break;
        case MENU_EL_CURSOR: menu_SetCursor(e->name); break;
        case MENU_EL_PUMP:
            menu_State.pump = e->fn;
            menu_State.pumpPeriod = static_cast<int32_t>(e->rate * 60.0f);
            // Set one period back, so the pump time already lies in the past: a rate of 0.5 gives
            // a period of 30, and at timer 1000 nextPump becomes 970.
            menu_State.nextPump = menu_TimerNow() - menu_State.pumpPeriod;
            break;
        case MENU_EL_RENDER: menu_State.render = e->fn; break;
        case MENU_EL_BMS:
        case MENU_EL_CINE:
            // These callbacks receive the name string, while the init and uninit ones receive the
            // whole element.
            if (e->fn) e->fn(e->name, 0);
            break;
        default: break;
        }
        return !menu_State.stop;
    });
    // A second walk, so that init callbacks find the screen's windows shown wherever the
    // INIT_CALLBACK key stands in the block.
    menuForScreen(name, [](MenuScreenElement* e) {
        if (e->kind == MENU_EL_INIT && e->fn) e->fn(e, 0);
        return !menu_State.stop;
    });
    if (s.stop || s.generation != generation) return;
    menuRefreshShownButtons();
    if (s.generation != generation) return;
    menuForScreen(name, [](MenuScreenElement* e) {
        if (e->kind == MENU_EL_GROUP) menu_InitGroup(e->number, e->name[0] ? e->name : nullptr);
        return true;
    });
    menuForScreen(name, [total](MenuScreenElement* e) {
        if (e->kind != MENU_EL_SCROLL) return true;
        if (!menu_CreateScrollBar(e->name, e->up, e->down, e->fn, e->thumb, e->items, e->flags)) return true;
        menu_SetScrollColours(e->name, e->colour1, e->colour2);
        MenuScrollBar* bar = menu_FindScrollBar(e->name);
        // An index of -1 asks the callback for its item count instead of an item.
        const int32_t count = e->fn ? e->fn(bar, -1) : total;
        menu_SetScrollRange(e->name, count);
        return true;
    });
    // Runs after the new windows have acquired their pictures. The early returns above leave it
    // out.
    menu_SweepImages();
}

void menu_DeactivateScreen(const char* name) {
    MenuState& s = menu_State;
    if (menu_SameName(name, s.activeScreen)) s.activeScreen[0] = '\0';
    // The pump and render slots are shared by all screens and are cleared whatever screen is
    // named.
    s.pump = nullptr;
    s.pumpPeriod = 0;
    s.nextPump = 0;
    s.render = nullptr;
    // The uninit callbacks run while the windows are still shown; hiding comes in the last walk.
    menuForScreen(name, [](MenuScreenElement* e) {
        if (e->kind == MENU_EL_UNINIT && e->fn) e->fn(e, 0);
        return true;
    });
    // Has to come before the hiding below, while the windows still hold their pictures.
    menu_MarkImagesInUse();
    menuForScreen(name, [](MenuScreenElement* e) {
        if (e->kind == MENU_EL_WND) menu_HideWindow(e->name);
        else if (e->kind == MENU_EL_CURSOR) menu_HideCursor();
        return true;
    });
}

// Runs one input step: sprites and mouse for each shown window, then the keys once for the whole
// menu.
void menu_UpdateWindows() {
    MenuState& s = menu_State;
    const uint32_t generation = s.generation;
    for (int32_t w = 0; w < s.wnd.count && !s.stop && s.generation == generation; ++w) {
        auto* win = static_cast<MenuWindow*>(s.wnd.entries[w].record);
        if (!win->shown) continue;
        for (int32_t i = 0; i < win->children.count; ++i) {
            if (win->children.entries[i].type == MENU_SPRITE) {
                menu_AnimateSprite(static_cast<MenuSprite*>(win->children.entries[i].record));
            }
        }
        menu_ButtonsMouse(win);
        // A button's call may have stopped or reloaded the menus, after which `win` must not be
        // used again.
        if (!s.stop && s.generation == generation) menu_ScrollBarsMouse(win);
    }
    if (s.stop || s.generation != generation) return;
    // A focused text takes the keys even when they are suspended; the suspension only holds back
    // the button keys.
    if (s.focus) menu_TextKeys();
    else if (!s.keysSuspended) menu_ButtonsKeys();
}

void menu_DrawWindow(MenuWindow* window) {
    if (!window || !window->picture) return;
    menu_DrawImage(window->picture, window->x, window->y, window->width, window->height, 0);
}

void menu_RenderWindows() {
    MenuState& s = menu_State;
    const uint32_t generation = s.generation;
    // Draws from 0 up to 10, so higher windows cover lower ones and, at equal z-order, later
    // registered ones cover earlier ones. A window with a z-order outside 0 to 10 is not drawn.
    for (int32_t z = 0; z <= 10 && s.generation == generation; ++z) {
        for (int32_t w = 0; w < s.wnd.count && s.generation == generation; ++w) {
            auto* win = static_cast<MenuWindow*>(s.wnd.entries[w].record);
            if (!win->shown || win->zorder != z) continue;
            // Without a picture only the background is missing; the children below are still drawn
            // over whatever is there.
            menu_DrawWindow(win);
            for (int32_t i = 0; i < win->children.count; ++i) {
                if (win->children.entries[i].type == MENU_SPRITE) {
                    menu_DrawSprite(static_cast<MenuSprite*>(win->children.entries[i].record), win->x, win->y);
                }
            }
            menu_DrawButtons(win);
            if (s.generation != generation) return;  // a refresh call reloaded the menus
            menu_DrawTexts(win);
            menu_DrawScrollBars(win);
        }
    }
}

void menu_CallRenderCallback() {
    if (menu_State.render) menu_State.render(nullptr, 0);
}
