// Pictures (loaded from TGA or PCX files or drawn by callbacks, cached by use count across screen
// switches), sprites, cursors, colours, lists and the string resource.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/bytes.h"
#include "engine/input.h"
#include "engine/mem.h"
#include "engine/text.h"
#include "frontend/menu.h"
#include "frontend/menu_local.h"
#include "gfx/ghw.h"
#include "gfx/image.h"
#include "gfx/imagefile.h"

namespace {

// The lowest three hex digits each hold one choice, not separate bits, so two words for the same
// digit mix: COLOR_CONSTANT with COLOR_ITERATED gives 0x300, which is COLOR_ITERATEDxCONSTANT.
// STANDARD, 0x300600, is COLOR_TEXTURExITERATED with NOWRITEDEPTH and NOCHECKDEPTH;
// STANDARD_TRANSPARENT adds AFUNC_BLEND and ASRC_TEXTURExITERATED.
const struct {
    const char* name;
    uint32_t value;
} kMenuMaterialFlags[42] = {
    {"STANDARD", 0x300600},
    {"STANDARD_TRANSPARENT", 0x300651},
    {"AFUNC_BITMASK", 0xf},
    {"ASRC_BITMASK", 0xf0},
    {"COLOR_BITMASK", 0xf00},
    {"AFUNC_NONE", 0x0},
    {"AFUNC_BLEND", 0x1},
    {"AFUNC_SRCCOPY", 0x0},
    {"AFUNC_ADD", 0x2},
    {"AFUNC_SHADE", 0x3},
    {"AFUNC_GLOW", 0x4},
    {"AFUNC_ALPHALIGHT", 0x5},
    {"AFUNC_MULTIPLY", 0x6},
    {"AFUNC_DEST", 0x7},
    {"AFUNC_MULTIPLYDBL", 0x8},
    {"AFUNC_SQR", 0x9},
    {"AFUNC_SQRADD", 0xa},
    {"ASRC_NONE", 0x0},
    {"ASRC_CONSTANT", 0x10},
    {"ASRC_ITERATED", 0x20},
    {"ASRC_TEXTURE", 0x30},
    {"ASRC_TEXTURExCONSTANT", 0x40},
    {"ASRC_TEXTURExITERATED", 0x50},
    {"COLOR_NONE", 0x0},
    {"COLOR_CONSTANT", 0x100},
    {"COLOR_ITERATED", 0x200},
    {"COLOR_ITERATEDxCONSTANT", 0x300},
    {"COLOR_TEXTURE", 0x400},
    {"COLOR_TEXTURExCONSTANT", 0x500},
    {"COLOR_TEXTURExITERATED", 0x600},
    {"COLOR_TEXTURERAMP", 0x700},
    {"COLOR_TEXTUREdpCONSTANT", 0x800},
    {"COLOR_TEXTUREdpITERATED", 0x900},
    {"COLOR2_SQRD", 0x1000},
    {"APPLYSPECULAR", 0x10000},
    {"APPLYFOG", 0x20000},
    {"ALPHATEST", 0x40000},
    {"NATIVE2X", 0x80000},
    {"NOWRITEDEPTH", 0x100000},
    {"NOCHECKDEPTH", 0x200000},
    {"GMAT_OVR_CLAMPUV1", 0x1000000},
    {"GMAT_OVR_CLAMPUV2", 0x2000000},
};

constexpr int32_t kMenuImageFormat = 0x140000;
constexpr uint32_t kMenuOpaqueWhite = 0xFFFFFFFFu;
// Each colour channel is at about half while the alpha byte stays full.
constexpr uint32_t kMenuHalfWhite = 0xFF7F7F7Fu;

// An unknown word yields 0 and so leaves the flags as they were.
void menuImageFlagWord(const char* word, void* user) { *static_cast<uint32_t*>(user) |= menu_MaterialFlag(word); }

void menuImageAddData(MenuImage* im, const char* value) {
    if (im->initCount >= 255) return;  // the count is one byte
    auto** grown = static_cast<char**>(std::realloc(im->initData, (im->initCount + 1u) * sizeof(char*)));
    if (!grown) return;
    // Stored before the text is copied, because realloc may have moved the array. If the copy then
    // fails the count stays as it was, and the extra slot is merely unused.
    im->initData = grown;
    const size_t n = std::strlen(value ? value : "");
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (!copy) return;
    // A missing value is kept as an empty text, so the init function finds no null among its
    // counted entries.
    std::memcpy(copy, value ? value : "", n + 1);
    im->initData[im->initCount++] = copy;
}

// The cast is unchecked: T must be the record type of that registry and i below its count.
template <typename T>
T* menuRecordAt(MenuRegistry& reg, int32_t i) {
    return static_cast<T*>(reg.entries[i].record);
}

// The destination rectangle of a picture in pixels.
void menuImageRect(const MenuImage* im, int32_t x, int32_t y, int32_t width, int32_t height, int32_t* rect) {
    // A width or height of 0 means the picture's own size.
    const int32_t w = width ? width : im->width;
    const int32_t h = height ? height : im->height;
    const int32_t cells = im->cells > 0 ? im->cells : 1;
    rect[0] = menu_ToPixelX(static_cast<float>(x));
    rect[1] = menu_ToPixelY(static_cast<float>(y));
    rect[2] = rect[0] + menu_ToPixelX(static_cast<float>(w));
    // The height covers all the cells and is divided to get one, also when the caller gives it:
    // height 64 with 2 cells makes a rectangle 32 units high before the conversion to pixels.
    rect[3] = rect[1] + menu_ToPixelY(static_cast<float>(h / cells));
}

// Draws by the picture's state: 0 is not loaded, 1 has pixels, 2 is drawn by its render function.
// With whole set the cell number is ignored.
void menuDrawPicture(MenuImage* im, int32_t x, int32_t y, int32_t width, int32_t height, int32_t cell, int32_t phase,
                     bool whole) {
    if (!im) return;
    // Loading must come before the rectangle, which may need the width and height read from the
    // file. After a failed load the state is still 0, so the next draw tries again.
    if (im->state == 0) menu_LoadImage(im);
    int32_t rect[4];
    menuImageRect(im, x, y, width, height, rect);
    // The draw switch holds back only loaded pixels; render functions are called regardless of it.
    if (im->state == 1 && im->picture && menu_State.draw) {
        const uint32_t colour = menu_PictureColour();
        if (whole) ghw_ImageDraw(im->picture, rect, colour);
        else ghw_ImageDrawCell(im->picture, rect, colour, cell >= im->cells || cell < 0 ? 0 : cell);
    } else if (im->state == 2 && im->renderFn) {
        // Mouse and rectangle are both in pixels here, so they compare without conversion. The
        // right and bottom edges count as outside.
        const int32_t mx = input_State.mouse.x, my = input_State.mouse.y;
        const int32_t inside = mx >= rect[0] && my >= rect[1] && mx < rect[2] && my < rect[3] ? 1 : 0;
        im->renderFn(phase, inside, input_State.mouse.buttons, im, rect, im->flags);
    }
}

}  // namespace

bool menu_HalfIntensity() { return ghw_CurrentCaps().texOpCaps != 0; }
uint32_t menu_PictureColour() { return menu_HalfIntensity() ? kMenuHalfWhite : kMenuOpaqueWhite; }

// An unknown word gives 0, the same as the NONE words, so a caller cannot tell the two apart.
uint32_t menu_MaterialFlag(const char* word) {
    for (const auto& f : kMenuMaterialFlags) {
        if (menu_SameName(f.name, word)) return f.value;
    }
    return 0;
}

// ---- images

int32_t menu_BuildImage(const MenuBlock* block) {
    auto* im = static_cast<MenuImage*>(menu_NewRecord(sizeof(MenuImage)));
    if (!im) return 0;
    // Set before the pairs are read, so an image without a CELLS key counts as a single cell.
    im->cells = 1;
    menu_CopyName(im->name, sizeof im->name, block->name);
    for (uint32_t i = 0; i < block->count; ++i) {
        const MenuPair& p = block->pairs[i];
        if (menu_SameName(p.key, "FILE")) {
            // A name exactly as long as the field is refused as well, since the terminator needs a
            // byte.
            if (p.value && std::strlen(p.value) >= sizeof im->file) {
                // A cut name would open another file: the picture stays unloaded.
                menu_Trace("ERROR - [IMAGE] primative %s file name (%s) is too long.", im->name, p.value);
                im->file[0] = '\0';
            } else {
                menu_CopyName(im->file, sizeof im->file, p.value);
            }
        } else if (menu_SameName(p.key, "CELLS")) {
            im->cells = menu_ValueInt(p.value);
            // menu_LoadImage divides the height by this count, so it must not be 0.
            if (im->cells < 1) im->cells = 1;
        } else if (menu_SameName(p.key, "CELL_HEIGHT")) {
            im->cellHeight = menu_ValueInt(p.value);
        } else if (menu_SameName(p.key, "FLAGS")) {
            menu_ForEachFlagWord(p.value, menuImageFlagWord, &im->flags);
        } else if (menu_SameName(p.key, "INITCB")) {
            menu_CopyName(im->initCb, sizeof im->initCb, p.value);
        } else if (menu_SameName(p.key, "UNINITCB")) {
            menu_CopyName(im->uninitCb, sizeof im->uninitCb, p.value);
        } else if (menu_SameName(p.key, "RENDERCB")) {
            menu_CopyName(im->renderCb, sizeof im->renderCb, p.value);
        } else if (menu_SameName(p.key, "INIT_DATA")) {
            menuImageAddData(im, p.value);
        }
    }
    if (!menu_RegAdd(&menu_State.image, im->name, im, MENU_IMAGE, menu_FreeImage)) {
        menu_FreeImage(im);
        std::free(im);
        return 0;
    }
    return 1;
}

// Brings a picture from state 0 to 1 or 2 and returns the state reached; 0 means that nothing was
// loaded. A picture that is already loaded returns at once, so the call may be repeated.
int32_t menu_LoadImage(MenuImage* im) {
    if (!im || im->state != 0) return im ? im->state : 0;
    // strstr distinguishes case, so the name is lowered in place first; "LOGO.TGA" is then
    // recognised by ".tga".
    for (char* c = im->file; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    const bool tga = std::strstr(im->file, ".tga") != nullptr;
    const bool pcx = !tga && std::strstr(im->file, ".pcx") != nullptr;
    if (!tga && !pcx) {
        if (!im->file[0] && !im->initCb[0] && !im->renderCb[0]) return 0;  // nothing to load or draw
        // Any other name, or none with a callback given, means a picture drawn by functions. The
        // state is set before the init function runs, so that function already sees the picture as
        // loaded.
        im->state = 2;
        if (im->initFn) im->initFn(im, im->file, im->initCount, im->initData);
        return im->state;
    }
    ImageRec rec{};
    const int result = tga ? image_ReadTGA(&rec, im->file) : image_ReadPCX(&rec, im->file);
    if (result != 0) {
        menu_Trace("ERROR - [IMAGE] primative %s could not be loaded.", im->name);
        // The record is freed on failure too, and the state stays 0 so that a later call can try
        // again.
        image_Free(&rec);
        return 0;
    }
    im->width = rec.width;
    // A height that is already set wins over the file's, while the width comes from the file each
    // time.
    if (im->height == 0) im->height = rec.height;
    if (rec.pixels) {
        im->picture = ghw_ImageCreate("menu");
        if (im->picture) {
            // The height of one cell is taken from the file: 96 rows with 3 cells make 32 each.
            ghw_ImageSetCells(im->picture, rec.pixels, rec.width, rec.height, rec.height / im->cells, im->flags,
                              kMenuImageFormat);
            ghw_ImageMark(im->picture);
            im->state = 1;
        }
    }
    image_Free(&rec);
    return im->state;
}

// Takes a picture back to state 0, from which it can be loaded again. The record itself stays, and
// so does its use count.
void menu_FreeImage(void* record) {
    auto* im = static_cast<MenuImage*>(record);
    if (!im) return;
    if (im->state == 1) {
        // A picture marked by menu_MarkImagesInUse survives until menu_SweepImages decides about
        // it.
        if (im->keep) return;
        if (im->picture) ghw_ImageFree(im->picture);
        im->picture = nullptr;
        im->state = 0;
    } else if (im->state == 2) {
        if (im->uninitFn) im->uninitFn(im);
        im->state = 0;
    }
}

// Finds the picture, loads it if needed and counts one more use. A null result has counted
// nothing; a use counted here is given back by name through menu_ReleaseImage.
MenuImage* menu_AcquireImage(const char* name) {
    if (menu_NoName(name)) return nullptr;
    MenuImage* im = menu_FindImage(name);
    if (!im) return nullptr;
    if (im->state == 0) menu_LoadImage(im);
    if (im->state == 0) {
        menu_Trace("ERROR - [IMAGE] primative (%s) did not load correctly.", name);
        return nullptr;
    }
    ++im->uses;
    return im;
}

void menu_ReleaseImage(const char* name) {
    if (menu_NoName(name)) return;
    MenuImage* im = menu_FindImage(name);
    if (!im) return;
    // A picture drawn by functions is shut down at the first release, whatever its count. A loaded
    // one goes only with its last use: from 2 to 1 it stays, from 1 to 0 it is freed.
    if (im->state == 2) {
        menu_FreeImage(im);
    } else if (im->state == 1 && im->uses > 0) {
        if (--im->uses == 0) menu_FreeImage(im);
    }
}

// First half of a screen switch: the mark makes menu_FreeImage leave these pictures alone while
// the old screen gives up its uses, so one that the new screen wants again need not be read from
// its file.
void menu_MarkImagesInUse() {
    for (int32_t i = 0; i < menu_State.image.count; ++i) {
        auto* im = menuRecordAt<MenuImage>(menu_State.image, i);
        if (im->state == 1 && im->uses > 0) im->keep = 1;
    }
}

void menu_SweepImages() {
    for (int32_t i = 0; i < menu_State.image.count; ++i) {
        auto* im = menuRecordAt<MenuImage>(menu_State.image, i);
        // The decision is made before the mark is cleared, and the mark is cleared before the
        // freeing, which it would block. A marked picture with 1 use stays, one with 0 goes.
        const bool drop = im->state == 1 && im->uses == 0 && im->keep;
        im->keep = 0;
        if (drop) menu_FreeImage(im);
    }
}

void menu_ReleaseLoadedImages() {
    for (int32_t i = 0; i < menu_State.image.count; ++i) {
        auto* im = menuRecordAt<MenuImage>(menu_State.image, i);
        // Clears the mark first, since menu_FreeImage would otherwise keep a loaded picture.
        im->keep = 0;
        if (im->uses > 0) menu_FreeImage(im);
        for (uint32_t d = 0; d < im->initCount; ++d) std::free(im->initData[d]);
        std::free(im->initData);
        // Pointer and count are reset together, so a second call finds nothing to free.
        im->initData = nullptr;
        im->initCount = 0;
    }
}

void menu_DrawImageCell(MenuImage* image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t cell,
                        int32_t phase) {
    menuDrawPicture(image, x, y, width, height, cell, phase, false);
}

// Draws without choosing a cell, but the destination height is still divided by the cell count.
void menu_DrawImage(MenuImage* image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t phase) {
    menuDrawPicture(image, x, y, width, height, 0, phase, true);
}

// ---- sprites and cursors

int32_t menu_BuildSprite(const MenuBlock* block) {
    auto* sp = static_cast<MenuSprite*>(menu_NewRecord(sizeof(MenuSprite)));
    if (!sp) return 0;
    menu_CopyName(sp->name, sizeof sp->name, block->name);
    for (uint32_t i = 0; i < block->count; ++i) {
        const MenuPair& p = block->pairs[i];
        if (menu_SameName(p.key, "WND")) menu_CopyName(sp->wnd, sizeof sp->wnd, p.value);
        else if (menu_SameName(p.key, "IMAGE")) menu_CopyName(sp->image, sizeof sp->image, p.value);
        else if (menu_SameName(p.key, "X")) sp->x = menu_ValueInt(p.value);
        else if (menu_SameName(p.key, "Y")) sp->y = menu_ValueInt(p.value);
        else if (menu_SameName(p.key, "WIDTH")) sp->width = menu_ValueInt(p.value);
        else if (menu_SameName(p.key, "HEIGHT")) sp->height = menu_ValueInt(p.value);
        else if (menu_SameName(p.key, "RATE")) sp->rate = menu_ValueInt(p.value);
    }
    if (!menu_RegAdd(&menu_State.sprite, sp->name, sp, MENU_SPRITE, nullptr)) {
        std::free(sp);
        return 0;
    }
    // The sprite registry holds the sprite with or without a window. One without is not drawn as a
    // window's child but can still be found by name, as menuCursorCopy does.
    if (!menu_NoName(sp->wnd)) {
        MenuWindow* w = menu_FindWindow(sp->wnd);
        if (w) menu_RegAdd(&w->children, sp->name, sp, MENU_SPRITE, nullptr);
    }
    return 1;
}

void menu_AnimateSprite(MenuSprite* sp) {
    // With rate 3 the first two calls only count and the third moves to the next cell. Rates 0 and
    // 1 move on at each call.
    if (++sp->counter < sp->rate) return;
    sp->counter = 0;
    ++sp->cell;
    if (!sp->picture) sp->picture = menu_FindImage(sp->image);
    // Wraps to the first cell after the last: with 4 cells, cell 4 becomes 0. Without a picture
    // the number of cells is unknown and the cell just counts on.
    if (sp->picture && sp->cell >= sp->picture->cells) sp->cell = 0;
}

void menu_DrawSprite(MenuSprite* sp, int32_t x, int32_t y) {
    // Only looks the picture up, without counting a use; the drawing loads it if that has not
    // happened yet.
    if (!sp->picture) sp->picture = menu_FindImage(sp->image);
    if (sp->picture) menu_DrawImageCell(sp->picture, x + sp->x, y + sp->y, sp->width, sp->height, sp->cell, 1);
}

int32_t menu_BuildCursor(const MenuBlock* block) {
    auto* c = static_cast<MenuCursor*>(menu_NewRecord(sizeof(MenuCursor)));
    if (!c) return 0;
    menu_CopyName(c->name, sizeof c->name, block->name);
    for (uint32_t i = 0; i < block->count; ++i) {
        const MenuPair& p = block->pairs[i];
        if (menu_SameName(p.key, "SPRITE")) menu_CopyName(c->sprite, sizeof c->sprite, p.value);
        else if (menu_SameName(p.key, "X")) c->hotX = menu_ValueInt(p.value);
        else if (menu_SameName(p.key, "Y")) c->hotY = menu_ValueInt(p.value);
    }
    if (!menu_RegAdd(&menu_State.cursor, c->name, c, MENU_CURSOR, nullptr)) {
        std::free(c);
        return 0;
    }
    return 1;
}

namespace {

// The cursor works on its own copy of the sprite, so its position and animation do not disturb the
// sprite or another cursor that shares it.
bool menuCursorCopy(MenuCursor* c) {
    MenuSprite* sp = menu_FindSprite(c->sprite);
    if (!sp) return false;
    c->copy = *sp;
    c->haveCopy = 1;
    return true;
}

}  // namespace

// An unknown name leaves the present cursor in place. The copy is made afresh each time, which
// also restarts its animation from the sprite's cell.
void menu_SetCursor(const char* name) {
    MenuCursor* c = menu_FindCursor(name);
    if (!c) return;
    menu_State.currentCursor = c;
    if (menuCursorCopy(c)) c->copy.picture = menu_AcquireImage(c->copy.image);
    // Sets the position at once, so the new cursor does not appear where it was last used.
    menu_UpdateCursor();
}

void menu_HideCursor() { menu_State.currentCursor = nullptr; }

void menu_UpdateCursor() {
    MenuCursor* c = menu_State.currentCursor;
    if (!c) return;
    if (!c->haveCopy && !menuCursorCopy(c)) return;
    // A size that is not set yet counts as 800 by 600, which avoids a division by zero. The 64-bit
    // type gives the multiplication below room.
    const int64_t w = menu_State.width > 0 ? menu_State.width : 800;
    const int64_t h = menu_State.height > 0 ? menu_State.height : 600;
    // The hot spot is taken off in pixels, before the scaling to menu units: with width 1600,
    // mouse 410 and hot spot 10 the result is 200.
    c->x = static_cast<int32_t>((input_State.mouse.x - c->hotX) * 800 / w);
    c->y = static_cast<int32_t>((input_State.mouse.y - c->hotY) * 600 / h);
    menu_AnimateSprite(&c->copy);
}

void menu_DrawCursor() {
    MenuCursor* c = menu_State.currentCursor;
    if (!c || !c->haveCopy || !c->copy.image[0]) return;
    // The position goes into the copy, which is then drawn with offset 0, because menu_DrawSprite
    // adds the sprite's own place to the offset.
    c->copy.x = c->x;
    c->copy.y = c->y;
    menu_DrawSprite(&c->copy, 0, 0);
}

// ---- colours and lists

int32_t menu_BuildColour(const MenuBlock* block) {
    auto* c = static_cast<MenuColour*>(menu_NewRecord(sizeof(MenuColour)));
    if (!c) return 0;
    menu_CopyName(c->name, sizeof c->name, block->name);
    for (uint32_t i = 0; i < block->count; ++i) {
        const MenuPair& p = block->pairs[i];
        if (menu_SameName(p.key, "RED")) c->red = menu_ValueInt(p.value);
        else if (menu_SameName(p.key, "GREEN")) c->green = menu_ValueInt(p.value);
        else if (menu_SameName(p.key, "BLUE")) c->blue = menu_ValueInt(p.value);
    }
    if (!menu_RegAdd(&menu_State.rgb, c->name, c, MENU_RGB, nullptr)) {
        std::free(c);
        return 0;
    }
    return 1;
}

// Turns each pair except TYPE into an element of its own: the key is the target name and the value
// the number that selects it. TYPE may stand anywhere in the block, so it is searched for first,
// and the first one found applies to all elements.
int32_t menu_BuildList(const MenuBlock* block) {
    int32_t kind = 0;
    for (uint32_t i = 0; i < block->count; ++i) {
        if (menu_SameName(block->pairs[i].key, "TYPE")) {
            kind = menu_SameName(block->pairs[i].value, "IMAGE") ? 1 : 0;
            break;
        }
    }
    for (uint32_t i = 0; i < block->count; ++i) {
        const MenuPair& p = block->pairs[i];
        if (menu_SameName(p.key, "TYPE")) continue;
        auto* e = static_cast<MenuListElement*>(menu_NewRecord(sizeof(MenuListElement)));
        if (!e) return 0;
        menu_CopyName(e->list, sizeof e->list, block->name);
        e->kind = kind;
        e->number = menu_ValueInt(p.value);
        menu_CopyName(e->target, sizeof e->target, p.key);
        // All the elements share the list's name in the registry. If one fails, those added before
        // it stay registered.
        if (!menu_RegAdd(&menu_State.list, e->list, e, MENU_LIST, nullptr)) {
            std::free(e);
            return 0;
        }
    }
    return 1;
}

namespace {

// With an element HARD numbered 2 in the list LEVEL, the name LEVEL and number 2 give HARD.
// Without a match the name itself comes back, so callers can pass the name of a plain string or
// image the same way.
const char* menuListTarget(const char* name, int32_t number) {
    for (int32_t i = 0; i < menu_State.list.count; ++i) {
        auto* e = menuRecordAt<MenuListElement>(menu_State.list, i);
        if (e->number == number && menu_SameName(e->list, name)) return e->target;
    }
    return name;
}

}  // namespace

namespace {

// A callback-drawn picture whose callbacks cannot say that it would draw the same again.
bool menuImageLive(MenuImage* im, int32_t x, int32_t y, int32_t width, int32_t height) {
    // Pictures with pixels and those not loaded yet change nothing by themselves, so only state 2
    // can be live. Without a still function the answer must be yes, as nothing vouches for an
    // unchanged picture.
    if (!im || im->state != 2 || !im->renderFn) return false;
    if (!im->stillFn) return true;
    int32_t rect[4];
    // The same rectangle as for drawing, so the still function gets the inside value that the
    // render function would get.
    menuImageRect(im, x, y, width, height, rect);
    const int32_t mx = input_State.mouse.x, my = input_State.mouse.y;
    const int32_t inside = mx >= rect[0] && my >= rect[1] && mx < rect[2] && my < rect[3] ? 1 : 0;
    return im->stillFn(im, inside) == 0;
}

}  // namespace

// Repeats the positions and sizes used for drawing, and the first live picture settles the answer.
bool menu_WindowImagesLive(const MenuWindow* w) {
    if (!w) return false;
    if (menuImageLive(w->picture, w->x, w->y, w->width, w->height)) return true;
    for (int32_t i = 0; i < w->children.count; ++i) {
        const MenuRegEntry& c = w->children.entries[i];
        if (c.type == MENU_SPRITE) {
            auto* sp = static_cast<MenuSprite*>(c.record);
            if (menuImageLive(sp->picture, w->x + sp->x, w->y + sp->y, sp->width, sp->height)) return true;
        } else if (c.type == MENU_BUTTON) {
            auto* b = static_cast<MenuButton*>(c.record);
            if (menu_NoName(b->image)) continue;
            // As the drawing finds it, without the trace of a failed search.
            const char* target = menuListTarget(b->image, b->value);
            MenuRegEntry* e = menu_NoName(target) ? nullptr : menu_RegFind(&menu_State.image, target);
            auto* im = e ? static_cast<MenuImage*>(e->record) : nullptr;
            if (menuImageLive(im, w->x + b->x, w->y + b->y, b->width, b->height)) return true;
        }
    }
    return false;
}

bool menu_CursorImageLive() {
    const MenuCursor* c = menu_State.currentCursor;
    // The same conditions as in menu_DrawCursor: a cursor that is not drawn cannot be live.
    if (!c || !c->haveCopy || !c->copy.image[0]) return false;
    return menuImageLive(c->copy.picture, c->x, c->y, c->copy.width, c->copy.height);
}

MenuString* menu_ListString(const char* name, int32_t number) {
    return menu_GetStringRecord(menuListTarget(name, number));
}
MenuImage* menu_ListImage(const char* name, int32_t number) { return menu_FindImage(menuListTarget(name, number)); }

// ---- strings

namespace {

// Frees only the text, not the record that holds it.
void menuFreeString(void* record) { std::free(static_cast<MenuString*>(record)->text); }

// The bank text with "%%" turned into "%" and the "{hot}" marker taken out.
char* menuStringText(const char* source, int32_t* hot) {
    // Both changes only shorten the text, so the source length is enough room.
    const size_t n = std::strlen(source);
    char* text = static_cast<char*>(std::malloc(n + 1));
    if (!text) return nullptr;
    size_t o = 0;
    for (size_t i = 0; i < n; ++i) {
        // Skips the first of two percent signs and copies the second: "50%%" becomes "50%".
        // Reading one character ahead is within bounds, since the last one is followed by the
        // terminator.
        if (source[i] == '%' && source[i + 1] == '%') ++i;
        text[o++] = source[i];
    }
    text[o] = '\0';
    *hot = -1;
    // "Sa{hot}ve" becomes "Save" with hot 2; without a marker hot stays -1. The position is taken
    // after the percent signs are reduced, so it fits the final text. Only the first marker is
    // removed.
    if (char* marker = std::strstr(text, "{hot}")) {
        *hot = static_cast<int32_t>(marker - text);
        // The ranges overlap, which memmove allows, and the extra byte moves the terminator along.
        std::memmove(marker, marker + 5, std::strlen(marker + 5) + 1);
    }
    return text;
}

}  // namespace

int32_t menu_BuildStrings(const MenuBlock* block) {
    const char* file = nullptr;
    for (uint32_t i = 0; i < block->count; ++i) {
        // If FILE is given more than once, the last one counts.
        if (menu_SameName(block->pairs[i].key, "FILE")) file = block->pairs[i].value;
    }
    if (!file) {
        menu_Trace("ERROR - [STRING_RESOURCE] resource file not defined.");
        return 0;
    }
    // The old bank goes before the new one is read, so a failed load leaves no bank at all.
    // Registered strings have their own copies of the text and do not need it.
    menu_FreeStringBank();
    menu_State.stringBank = text_LoadBank(file, 0x4D4E);
    if (!menu_State.stringBank) {
        menu_Trace("ERROR - [STRING_RESOURCE] file (%s) could not be loaded.", file);
        return 0;
    }
    const TextBank* bank = menu_State.stringBank;
    for (uint32_t n = 0; n < text_GetCount(bank); ++n) {
        const TextEntry* entry = text_GetEntry(bank, n);
        // An entry without a key could not be found by name, so it is left out; the numbers stored
        // below still count it.
        if (!entry || !entry->text || !entry->key || !entry->key[0]) continue;
        auto* s = static_cast<MenuString*>(menu_NewRecord(sizeof(MenuString)));
        if (!s) return 0;
        menu_CopyName(s->name, sizeof s->name, entry->key);
        s->entry = static_cast<int32_t>(n);
        s->text = menuStringText(entry->text, &s->hot);
        if (!s->text || !menu_RegAdd(&menu_State.string, s->name, s, MENU_STRING, menuFreeString)) {
            // The registry did not take the string, so text and record are freed here; free
            // accepts the null left by a failed copy. Strings registered earlier stay.
            std::free(s->text);
            std::free(s);
            return 0;
        }
    }
    return 1;
}

void menu_FreeStringBank() {
    if (menu_State.stringBank) mem_Free(menu_State.stringBank);
    // Clearing the pointer makes a second call harmless.
    menu_State.stringBank = nullptr;
}
