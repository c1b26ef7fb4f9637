// Fonts, texts and text fields: the FONT and TEXT blocks, raw, aligned and wrapped drawing, and
// the editing of a bound field (caret, selection, clipboard, undo).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/sys.h"
#include "frontend/menu.h"
#include "frontend/menu_local.h"
#include "gfx/canvas.h"
#include "gfx/font.h"

namespace {

// Turns parsed menu blocks into registered font and text records, draws those records, and feeds
// keystrokes to the one text that has the focus. A text looks up its font and string on first use,
// and both the aligned and the wrapped path end in menu_DrawTextRaw, where menu units become
// pixels. menu_BindTextField has to give a text a caller's buffer before menu_FocusText accepts
// it; menu_TextKeys then edits that buffer in place. Focus, clipboard, saved text and the single
// undo step live in menu_State, so the fields share them.
constexpr int32_t kMenuClipboardMax = 254;
constexpr int32_t kMenuMaxLines = 512;

// Releases the graphics font but not the record itself: menu_BuildFont frees the record on its own
// when registration fails. The pointer is cleared so a second call does nothing.
void menuFreeFont(void* record) {
    auto* f = static_cast<MenuFont*>(record);
    if (f->font) ghw_FontFree(f->font);
    f->font = nullptr;
}

// A font size times a text scale, saturated: a long text at a large scale stays in range.
int32_t menuTextScaled(int32_t v, float scale) {
    // The clamp is done in double before the cast, because converting an out-of-range floating
    // value to int32_t is undefined. The cast drops the fraction: 15 at scale 0.5 gives 7.
    return static_cast<int32_t>(std::clamp(static_cast<double>(v) * scale, -1e9, 1e9));
}

// The order is fixed: position c fills colourNames[c] and colours[c], and menu_FontColour reads
// positions 0, 2 and 4 by number.
const char* const kMenuFontColourKeys[6] = {"NORM_FG", "NORM_BG", "LIT_FG", "LIT_BG", "DIS_FG", "DIS_BG"};

}  // namespace

// Maps a text's colour index to a foreground colour: 0 takes NORM_FG, 3 takes DIS_FG, and any
// other index takes LIT_FG. A null font gives 0, which menu_TextColour turns into opaque black.
uint32_t menu_FontColour(const MenuFont* font, int32_t index) {
    if (!font) return 0;
    return index == 0 ? font->colours[0] : index == 3 ? font->colours[4] : font->colours[2];
}

// Builds a font record from its block and registers it with menuFreeFont as its release function.
// A missing or empty file does not stop registration; the record then holds a graphics font with
// nothing loaded into it.
int32_t menu_BuildFont(const MenuBlock* block) {
    auto* f = static_cast<MenuFont*>(menu_NewRecord(sizeof(MenuFont)));
    if (!f) return 1;
    menu_CopyName(f->name, sizeof f->name, block->name);
    for (uint32_t i = 0; i < block->count; ++i) {
        const MenuPair& p = block->pairs[i];
        if (menu_SameName(p.key, "FILE")) menu_CopyName(f->file, sizeof f->file, p.value);
        for (int c = 0; c < 6; ++c) {
            if (menu_SameName(p.key, kMenuFontColourKeys[c])) menu_CopyName(f->colourNames[c], 32, p.value);
        }
    }
    // Colours are resolved after all pairs are read, so a repeated key counts with its last value.
    // A colour without a name stays 0.
    for (int c = 0; c < 6; ++c) f->colours[c] = f->colourNames[c][0] ? menu_ColourValue(f->colourNames[c]) : 0;
    f->font = ghw_FontCreate();
    // Without a FILE value the size is -1, so neither the load nor ghw_FontLoad runs.
    const int32_t size = f->file[0] ? file_FileSizeEx(f->file) : -1;
    void* image = size > 0 ? file_LoadFileEx(f->file) : nullptr;
    if (f->font && image) ghw_FontLoad(f->font, image, static_cast<size_t>(size));
    if (image) mem_Free(image);
    if (!menu_RegAdd(&menu_State.font, f->name, f, MENU_FONT, menuFreeFont)) {
        menuFreeFont(f);
        std::free(f);
        return 0;
    }
    return 1;
}

// Builds a text record and enters it in the global text registry, then in its window's child list.
// Scale and intensity get their defaults before the pairs are read, so a block may omit them.
int32_t menu_BuildText(const MenuBlock* block) {
    auto* t = static_cast<MenuText*>(menu_NewRecord(sizeof(MenuText)));
    if (!t) return 0;
    t->scale = 1.0f;
    // Intensity is 16.16 fixed point: 0x10000 is 1.0, and an INTENSITY of 0.5 is stored as 32768.
    t->intensity = 0x10000;
    menu_CopyName(t->name, sizeof t->name, block->name);
    for (uint32_t i = 0; i < block->count; ++i) {
        const MenuPair& p = block->pairs[i];
        if (menu_SameName(p.key, "WND")) menu_CopyName(t->wnd, sizeof t->wnd, p.value);
        else if (menu_SameName(p.key, "STRING")) menu_CopyName(t->string, sizeof t->string, p.value);
        else if (menu_SameName(p.key, "FONT")) menu_CopyName(t->font, sizeof t->font, p.value);
        else if (menu_SameName(p.key, "X")) t->x = menu_ValueInt(p.value);
        else if (menu_SameName(p.key, "Y")) t->y = menu_ValueInt(p.value);
        else if (menu_SameName(p.key, "WIDTH")) t->width = menu_ValueInt(p.value);
        else if (menu_SameName(p.key, "HEIGHT")) t->height = menu_ValueInt(p.value);
        else if (menu_SameName(p.key, "SCALE")) t->scale = menu_ValueFloat(p.value);
        else if (menu_SameName(p.key, "INTENSITY"))
            t->intensity = static_cast<int32_t>(menu_ValueFloat(p.value) * 65536.0f);
        else if (menu_SameName(p.key, "ALIGNMENT")) {
            // The tests are independent, so when several match, the last one wins. Values 3 to 5
            // are the wrapped forms of 0 to 2; menu_DrawWrapped subtracts 3 to get the alignment
            // of a single line.
            const char* v = p.value;
            if (menu_HasWord(v, "LEFT")) t->alignment = 0;
            if (menu_HasWord(v, "CENTER")) t->alignment = 1;
            if (menu_HasWord(v, "RIGHT")) t->alignment = 2;
            if (menu_HasWord(v, "MULTI") || menu_HasWord(v, "MULTI_LEFT")) t->alignment = 3;
            if (menu_HasWord(v, "MULTI_CENTER")) t->alignment = 4;
            if (menu_HasWord(v, "MULTI_RIGHT")) t->alignment = 5;
        }
    }
    if (!menu_RegAdd(&menu_State.text, t->name, t, MENU_TEXT, nullptr)) {
        std::free(t);
        return 0;
    }
    // The window has to be registered already. If it is not found, the text still exists by name
    // for menu_DrawTextByName, but menu_DrawTexts does not reach it through a window.
    if (MenuRegEntry* w = menu_RegFind(&menu_State.wnd, t->wnd)) {
        menu_RegAdd(&static_cast<MenuWindow*>(w->record)->children, t->name, t, MENU_TEXT, nullptr);
    }
    return 1;
}

// ---- drawing

uint32_t menu_TextColour(uint32_t colour) {
    // Halving the whole word shifts each channel's low bit into the top of the channel below, and
    // the mask clears those bits. 0xFF8040 becomes 0x7FC020, then 0x7F4020. Alpha is set to full
    // afterwards in either case.
    if (menu_HalfIntensity()) colour = (colour / 2) & 0x7F7F7Fu;
    return colour | 0xFF000000u;
}

// Last step of the text drawing here. Position and scale arrive in menu units and are converted to
// pixels at this point, so callers must not apply menu_State.xScale or yScale themselves.
void menu_DrawTextRaw(const char* text, MenuFont* font, int32_t x, int32_t y, uint32_t colour, float scale,
                      uint32_t flags) {
    if (!text || !font || !font->font || !menu_State.draw) return;
    ghw_FontDrawText(font->font, static_cast<float>(menu_ToPixelX(static_cast<float>(x))),
                     static_cast<float>(menu_ToPixelY(static_cast<float>(y))), menu_TextColour(colour), text,
                     scale * menu_State.xScale, scale * menu_State.yScale, flags | 0x100);
}

// Gives the size in menu units, with the text's own scale but without the screen scale. Both
// outputs are always written; a null text or an unloaded font gives 0 by 0.
void menu_MeasureText(const char* text, MenuFont* font, float scale, int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0;
    if (text && font && font->font) ghw_FontGetTextExtent(font->font, text, &w, &h, nullptr);
    *width = menuTextScaled(w, scale);
    *height = menuTextScaled(h, scale);
}

// The meaning of x depends on the alignment: the centre for 1, the right edge for 2, the left edge
// for anything else. With a width of 101, centring moves x left by 50.
void menu_DrawTextAligned(const char* text, MenuFont* font, int32_t x, int32_t y, int32_t colourIndex,
                          int32_t alignment, float scale) {
    int32_t w = 0, h = 0;
    menu_MeasureText(text, font, scale, &w, &h);
    if (alignment == 1) x -= w / 2;
    else if (alignment == 2) x -= w;
    menu_DrawTextRaw(text, font, x, y, menu_FontColour(font, colourIndex), scale, 0);
}

namespace {

// Scales and truncates each character separately, so a sum can fall below the size of the whole
// string: three characters of width 5 at scale 0.5 count 2 each, 6 in all, while 15 scaled at once
// gives 7. A failed lookup counts as 0.
int32_t menuCharWidth(MenuFont* font, char c, float scale) {
    int32_t w = 0, h = 0;
    if (font && font->font && ghw_FontGetCharSize(font->font, static_cast<unsigned char>(c), &w, &h) < 0) w = 0;
    return menuTextScaled(w, scale);
}

int32_t menuLineHeight(MenuFont* font, float scale) {
    int32_t w = 0, h = 0;
    menu_MeasureText("Ag", font, scale, &w, &h);
    // At least 1, so that the line position in menu_DrawWrapped advances even without a usable
    // font.
    return h > 0 ? h : 1;
}

}  // namespace

// Splits text into lines without changing it: line k is lengths[k] bytes from starts[k], with no
// terminator of its own. Returns the number of lines, at most max; text beyond that is left out.
// Null or empty text gives 0 lines, and a width of 0 or less means a limit of 65536.
int32_t menu_WrapLines(const char* text, MenuFont* font, int32_t width, float scale, int32_t* starts, int32_t* lengths,
                       int32_t max) {
    if (!text) return 0;
    const int32_t limit = width > 0 ? width : 65536;
    int32_t count = 0;
    int32_t i = 0;
    const int32_t n = static_cast<int32_t>(std::strlen(text));
    while (i < n && count < max) {
        const int32_t start = i;
        int32_t sum = 0, lastBlank = -1, end = -1, next = -1;
        for (int32_t j = i; j <= n; ++j) {
            // The newline belongs to neither line, so two in a row give a line of length 0, while
            // one at the very end adds no empty line because i then equals n.
            if (j == n || text[j] == '\n') {
                end = j;
                next = j + 1;
                break;
            }
            sum += menuCharWidth(font, text[j], scale);
            // Breaks at the last blank seen and skips that blank. With characters 10 wide and a
            // limit of 40, "ab cdef" overflows at d with a sum of 50, so the first line is "ab"
            // and the next starts at c.
            if (sum > limit) {
                // A word longer than the line is cut at the character that overflowed, which is not drawn.
                end = lastBlank >= 0 ? lastBlank : j;
                next = end + 1;
                break;
            }
            if (text[j] == ' ') lastBlank = j;
        }
        starts[count] = start;
        lengths[count] = end - start;
        ++count;
        i = next;
    }
    return count;
}

// Draws the wrapped lines from number skip onward, the first of them at y. Expects an alignment of
// 3 to 5. x is passed on per line, so for the centred form it is the middle of the column, not its
// left edge.
void menu_DrawWrapped(const char* text, MenuFont* font, int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t colourIndex, int32_t alignment, float scale, int32_t skip) {
    // Static to keep two 512-entry arrays off the stack. Each call overwrites them, so the
    // function must not run on two threads at once.
    static int32_t starts[kMenuMaxLines], lengths[kMenuMaxLines];
    const int32_t lines = menu_WrapLines(text, font, width, scale, starts, lengths, kMenuMaxLines);
    const int32_t lineH = menuLineHeight(font, scale);
    int32_t cy = y;
    char line[512];
    for (int32_t l = 0; l < lines; ++l) {
        if (l < skip) continue;
        // Only whole lines are drawn. With a line height of 10 and a height of 25, the lines at 0
        // and 10 appear and the one at 20 would end at 30. A height of 0 or less sets no limit.
        if (height > 0 && cy + lineH > y + height) break;
        // A line longer than 511 bytes is cut to leave room for the terminator.
        const int32_t len = std::min(lengths[l], static_cast<int32_t>(sizeof line) - 1);
        std::memcpy(line, text + starts[l], static_cast<size_t>(len));
        line[len] = '\0';
        menu_DrawTextAligned(line, font, x, cy, colourIndex, alignment - 3, scale);
        cy += lineH;
    }
}

// Reports the total number of wrapped lines and how many count as fitting the height, using the
// same wrapping as menu_DrawWrapped so that both agree on the breaks.
void menu_MeasureWrapped(const char* text, MenuFont* font, int32_t width, int32_t height, float scale, int32_t* lines,
                         int32_t* fitting) {
    static int32_t starts[kMenuMaxLines], lengths[kMenuMaxLines];
    const int32_t n = menu_WrapLines(text, font, width, scale, starts, lengths, kMenuMaxLines);
    const int32_t lineH = menuLineHeight(font, scale);
    const int32_t limit = height > 0 ? height : 65536;
    int32_t fit = 0;
    for (int32_t l = 0; l < n; ++l) {
        // When the text overflows, a line counts only if one more line would fit below it: at line
        // height 10 and height 45, ten lines give 3. Four lines take 40 and fit whole, so the test
        // after the loop then gives 4.
        if (l * lineH + 2 * lineH <= limit) ++fit;
    }
    if (n * lineH <= limit) fit = n;
    *lines = n;
    *fitting = fit;
}

namespace {

// Resolves what the text needs, draws it, and adds the blinking mark if it has the focus. The
// window position is looked up at every draw, so the text follows a window that moves.
void menuDrawText(MenuText* t) {
    int32_t x = t->x, y = t->y;
    if (MenuRegEntry* w = menu_RegFind(&menu_State.wnd, t->wnd)) {
        x += static_cast<MenuWindow*>(w->record)->x;
        y += static_cast<MenuWindow*>(w->record)->y;
    }
    // Font and string record are looked up once and kept. A failed lookup leaves null and is tried
    // again at the next draw.
    if (!t->fnt && !menu_NoName(t->font)) t->fnt = menu_FindFont(t->font);
    if (!t->bound && !t->str && !menu_NoName(t->string)) t->str = menu_GetStringRecord(t->string);
    // An unbound text takes its pointer from the string record at each draw, so a changed record
    // shows at once. A bound field is left out, since this would replace the caller's buffer.
    if (!t->bound && t->str) {
        t->text = t->str->text;
        t->capacity = t->text ? static_cast<int32_t>(std::strlen(t->text)) : 0;
    }
    if (!t->text || !t->fnt) return;
    if (t->alignment >= 3) {
        menu_DrawWrapped(t->text, t->fnt, x, y, t->width, t->height, t->colour, t->alignment, t->scale,
                         t->linesSkipped);
        return;
    }
    menu_DrawTextAligned(t->text, t->fnt, x, y, t->colour, t->alignment, t->scale);
    if (t != menu_State.focus) return;
    // Counts draws, not time. The counter runs from 32 down to -32 and starts over, a cycle of 65
    // draws; the mark shows from 32 to 2, which is 31 of them.
    if (--menu_State.underscoreBlink < -32) menu_State.underscoreBlink = 32;
    if (menu_State.underscoreBlink < 2) return;
    int32_t w = 0, h = 0;
    menu_MeasureText(t->text, t->fnt, t->scale, &w, &h);
    // Repeats the shift of menu_DrawTextAligned to find the left edge of the drawn text, so the
    // mark lands right after its end.
    const int32_t left = t->alignment == 1 ? x - w / 2 : t->alignment == 2 ? x - w : x;
    menu_DrawTextRaw("_", t->fnt, left + w, y, menu_FontColour(t->fnt, t->colour), t->scale, 0);
}

}  // namespace

void menu_DrawTexts(MenuWindow* w) {
    for (int32_t i = 0; i < w->children.count; ++i) {
        if (w->children.entries[i].type == MENU_TEXT)
            menuDrawText(static_cast<MenuText*>(w->children.entries[i].record));
    }
}

void menu_DrawTextByName(const char* name) {
    if (MenuText* t = menu_FindText(name)) menuDrawText(t);
}

// ---- fields

MenuText* menu_BindTextField(const char* name, char* buffer, int32_t capacity, MenuTextFn enter, MenuTextFn cancel) {
    MenuText* t = menu_FindText(name);
    if (!t || !buffer || capacity < 1) return nullptr;
    t->text = buffer;
    t->capacity = capacity;
    t->enter = enter;
    t->cancel = cancel;
    t->bound = 1;
    return t;
}

void menu_FocusText(const char* name) {
    MenuRegEntry* e = menu_RegFind(&menu_State.text, name);
    auto* t = e ? static_cast<MenuText*>(e->record) : nullptr;
    if (!t || !t->bound) {
        menu_Trace("ERROR - [TEXT] Tried to activate (%s) but was not registered.", name ? name : "");
        return;
    }
    // Focusing the same field again must change nothing: otherwise savedText would be overwritten
    // with the edited text, and Escape could no longer bring back the old one.
    if (menu_State.focus == t) return;
    // Runs before the new focus is set, because it clears menu_State.focus and ends the key
    // suspension of the previous field.
    menu_UnfocusText();
    menu_State.focus = t;
    menu_State.underscoreBlink = 32;
    t->focused = 1;
    t->colour = 0;
    // The caret at the end and the anchor at 0 select the whole text, so the first typed character
    // replaces it.
    t->caret = static_cast<int32_t>(std::strlen(t->text));
    t->anchor = 0;
    // The saved copy is cut to the smaller of the field and savedText, always with room for the
    // terminator.
    const int32_t keep = std::min<int32_t>(t->capacity - 1, static_cast<int32_t>(sizeof menu_State.savedText) - 1);
    std::memcpy(menu_State.savedText, t->text, static_cast<size_t>(std::min<int32_t>(keep, t->caret)));
    menu_State.savedText[std::min<int32_t>(keep, t->caret)] = '\0';
    menu_SuspendKeys(1);
}

// Takes the focus from whichever field has it and gives it colour index 3. Keys are released only
// if a field was focused, which pairs each menu_SuspendKeys(1) with one menu_SuspendKeys(0).
void menu_UnfocusText() {
    for (int32_t i = 0; i < menu_State.text.count; ++i) {
        auto* t = static_cast<MenuText*>(menu_State.text.entries[i].record);
        if (!t->focused) continue;
        t->focused = 0;
        t->colour = 3;
    }
    if (menu_State.focus) menu_SuspendKeys(0);
    menu_State.focus = nullptr;
}

// Writes into the bound buffer, cut to its capacity; null text empties it. Caret and anchor are
// left alone, and menu_TextKey brings them back into range at the next key.
void menu_SetTextFieldText(const char* name, const char* text) {
    MenuRegEntry* e = menu_RegFind(&menu_State.text, name);
    if (!e) {
        menu_Trace("ERROR - [TEXT] Tried to set text for (%s) but was not found.", name ? name : "");
        return;
    }
    auto* t = static_cast<MenuText*>(e->record);
    if (!t->bound) {
        menu_Trace("ERROR - [TEXT] Tried to activate (%s) but was not registered.", name);
        return;
    }
    str_Copy(t->text, static_cast<size_t>(t->capacity), text ? text : "");
}

void menu_SetTextColour(const char* name, int32_t index) {
    if (!name || !name[0]) return;
    MenuRegEntry* e = menu_RegFind(&menu_State.text, name);
    if (e) static_cast<MenuText*>(e->record)->colour = index;
}

int32_t menu_IsTextFocused() { return menu_State.focus ? 1 : 0; }
MenuText* menu_GetFocusedText() { return menu_State.focus; }

namespace {

// Keeps one step only: text, caret and anchor as they are before the coming edit. It must run
// before the buffer is changed.
void menuSaveUndo(const MenuText* t) {
    str_Copy(menu_State.undoText, sizeof menu_State.undoText, t->text);
    menu_State.undoCaret = t->caret;
    menu_State.undoAnchor = t->anchor;
}

// Removes the text between caret and anchor, whichever comes first, and puts both at the gap. In
// "hello" with caret 4 and anchor 1, the tail "o" and its terminator move to 1, giving "ho".
void menuDeleteSelection(MenuText* t) {
    const int32_t len = static_cast<int32_t>(std::strlen(t->text));
    int32_t a = std::clamp(std::min(t->caret, t->anchor), 0, len);
    int32_t b = std::clamp(std::max(t->caret, t->anchor), 0, len);
    std::memmove(t->text + a, t->text + b, static_cast<size_t>(len - b + 1));
    t->caret = t->anchor = a;
}

// Compares the measured text with the field's width in menu units. It looks the font up itself,
// since a key may arrive before the field was ever drawn.
bool menuTooWide(MenuText* t) {
    if (!t->fnt && !menu_NoName(t->font)) t->fnt = menu_FindFont(t->font);
    int32_t w = 0, h = 0;
    menu_MeasureText(t->text, t->fnt, t->scale, &w, &h);
    if (!t->fnt) w = static_cast<int32_t>(std::strlen(t->text));  // without a font: one unit a character
    return w > t->width;
}

// Inserts at the caret as much as still fits and leaves the caret where it was; moving it is up to
// the caller. With capacity 8 and "abcde", only two characters of "XYZ" go in, one byte being kept
// for the terminator.
void menuInsert(MenuText* t, const char* s, int32_t count) {
    const int32_t len = static_cast<int32_t>(std::strlen(t->text));
    count = std::min(count, t->capacity - 1 - len);
    if (count <= 0) return;
    const int32_t at = std::clamp(t->caret, 0, len);
    std::memmove(t->text + at + count, t->text + at, static_cast<size_t>(len - at + 1));
    std::memcpy(t->text + at, s, static_cast<size_t>(count));
}

}  // namespace

// Applies one key to the focused field. The low byte is the key code, the next byte the character,
// and bit 25 is shift. Printable characters are tested first, then editing keys and control
// characters; each branch returns, so one key causes one action.
void menu_TextKey(uint32_t key) {
    MenuText* t = menu_State.focus;
    if (!t || !t->text) return;
    const int vk = static_cast<int>(key & 0xFF);
    const int ch = static_cast<int>((key >> 8) & 0xFF);
    const bool shift = (key & (1u << 25)) != 0;
    const int32_t len = static_cast<int32_t>(std::strlen(t->text));
    // The buffer's owner or menu_SetTextFieldText may have shortened the text since the last key,
    // so both positions are brought into range before use.
    t->caret = std::clamp(t->caret, 0, len);
    t->anchor = std::clamp(t->anchor, 0, len);
    if (ch >= 0x20 && ch < 0x7F) {
        menuSaveUndo(t);
        if (t->caret != t->anchor) menuDeleteSelection(t);
        if (static_cast<int32_t>(std::strlen(t->text)) < t->capacity - 1) {
            const char c = static_cast<char>(ch);
            menuInsert(t, &c, 1);
            // The width can only be measured with the character in place, so it is inserted first
            // and taken out again if the text became too wide. A selection deleted before that
            // stays deleted.
            if (menuTooWide(t)) {
                std::memmove(t->text + t->caret, t->text + t->caret + 1, std::strlen(t->text + t->caret + 1) + 1);
            } else {
                t->anchor = ++t->caret;
            }
        }
        return;
    }
    if (vk == 8 || vk == 0x2E) {
        menuSaveUndo(t);
        if (t->caret != t->anchor) {
            menuDeleteSelection(t);
        } else if (vk == 8 && t->caret > 0) {
            // Moves the tail including its terminator one place left. In "abc" with the caret at
            // 2, two bytes move and leave "ac" with the caret at 1.
            std::memmove(t->text + t->caret - 1, t->text + t->caret, static_cast<size_t>(len - t->caret + 1));
            t->anchor = --t->caret;
        } else if (vk == 0x2E && t->caret < len) {
            std::memmove(t->text + t->caret, t->text + t->caret + 1, static_cast<size_t>(len - t->caret));
        }
        return;
    }
    if (vk == 0x25 || vk == 0x27 || vk == 0x24 || vk == 0x23) {
        if (vk == 0x25 && t->caret > 0) --t->caret;
        if (vk == 0x27 && t->caret < len) ++t->caret;
        if (vk == 0x24) t->caret = 0;
        if (vk == 0x23) t->caret = len;
        // With shift held the anchor stays, so the selection grows or shrinks with the caret;
        // without shift it collapses.
        if (!shift) t->anchor = t->caret;
        return;
    }
    if (ch == 3 || ch == 24) {
        menuSaveUndo(t);
        const int32_t a = std::min(t->caret, t->anchor);
        // At most 254 characters are copied, which with the terminator needs 255 bytes.
        const int32_t n = std::min(std::max(t->caret, t->anchor) - a, kMenuClipboardMax);
        std::memcpy(menu_State.clipboard, t->text + a, static_cast<size_t>(n));
        menu_State.clipboard[n] = '\0';
        if (ch == 24) menuDeleteSelection(t);
        return;
    }
    if (ch == 22) {
        menuSaveUndo(t);
        if (t->caret != t->anchor) menuDeleteSelection(t);
        menuInsert(t, menu_State.clipboard, static_cast<int32_t>(std::strlen(menu_State.clipboard)));
        t->anchor = t->caret;
        return;
    }
    if (vk == 27) {
        // The old text comes back only for a field with a cancel callback, and before the call, so
        // the callback sees it restored. Without one the edits stay.
        if (t->cancel) {
            str_Copy(t->text, static_cast<size_t>(t->capacity), menu_State.savedText);
            t->cancel();
        }
        menu_UnfocusText();
        return;
    }
    if (vk == 13) {
        // Called while the field still has the focus, so menu_GetFocusedText answers this field
        // inside the callback.
        if (t->enter) t->enter();
        menu_UnfocusText();
        return;
    }
    if (ch == 26) {
        // Undo swaps the current state with the saved one, so pressing it again brings the undone
        // edit back.
        char current[256];
        str_Copy(current, sizeof current, t->text);
        const int32_t caret = t->caret, anchor = t->anchor;
        str_Copy(t->text, static_cast<size_t>(t->capacity), menu_State.undoText);
        t->caret = menu_State.undoCaret;
        t->anchor = menu_State.undoAnchor;
        str_Copy(menu_State.undoText, sizeof menu_State.undoText, current);
        menu_State.undoCaret = caret;
        menu_State.undoAnchor = anchor;
    }
}

// Takes keys until the queue answers 0 or the field loses the focus. After Enter or Escape, the
// remaining keys stay queued for other readers.
void menu_TextKeys() {
    while (menu_State.focus) {
        const uint32_t key = input_GetKey();
        if (!key) return;
        menu_TextKey(key);
    }
}

// ---- pixels on the screen canvas

void menu_FillPixels(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
    if (!menu_State.draw || right <= left || bottom <= top) return;
    draw2d_FillRect(&draw2d_State.screen, left, top, right - 1, bottom - 1, 0, colour);
}

void menu_LinePixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
    if (!menu_State.draw) return;
    draw2d_Line(&draw2d_State.screen, x1, y1, 0, x2, y2, 0, colour);
}
