// Font handles: loading, drawing by alignment, measuring, word wrapping and wrapped text boxes.
#include <cstring>

#include "gfx/canvas.h"
#include "gfx/font.h"
#include "gfx/font_local.h"
#include "gfx/ghw_local.h"

// Loads fonts into handles and draws, measures and wraps text through them. The single-text calls
// narrow down to drawAligned, which translates the caller's flags and hands the text to the font
// with the handle's scales; on the way the colour is halved and its alpha is set or kept. Both
// wrapped boxes run layoutBox, which alternates between nextLine to find a break and a callback
// that draws the line and tells how far to move down. A handle has to be initialised before it is
// freed, and freed before it is loaded again, because loading overwrites its font pointer.
FontState font_State;

// Only drops the pointers, so call font_FreeShared first if the handles still own fonts.
void font_Reset() { font_State = FontState{}; }

namespace {

// Halved colour channels (the glyph material doubles them again), alpha as given.
uint32_t halved(uint32_t color, uint32_t alpha) { return alpha | ((color >> 1) & 0x7F7F7F); }

int32_t drawAligned(const FontHandle* h, int32_t x, int32_t y, const char* text, uint32_t color, uint32_t flags,
                    uint32_t alignment) {
    if (!h || !h->font) return -1;
    // The two flag sets differ: FONT_FLAG_ZTEST is 0x2, which the font reads as GFONT_RIGHT, so it
    // has to be translated and not passed on. FONT_FLAG_NOTAGS has the same value as GFONT_NOTAGS
    // and goes through as it is; other caller bits are dropped.
    const uint32_t drawFlags = alignment | (flags & FONT_FLAG_NOTAGS) | ((flags & FONT_FLAG_ZTEST) ? GFONT_ZTEST : 0);
    return h->font->DrawText(float(x), float(y), color, text, h->xScale, h->yScale, drawFlags, 0.5f, nullptr);
}

int32_t drawOpaque(const FontHandle* h, int32_t x, int32_t y, const char* text, uint32_t color, uint32_t flags,
                   uint32_t alignment) {
    // The caller's alpha is replaced by 0xFF. Colour 0x00FF8040 becomes 0xFF7F4020: after the
    // shift, the mask removes the bit each channel receives from its neighbour.
    return drawAligned(h, x, y, text, halved(color, 0xFF000000u), flags, alignment);
}

int32_t drawVirtual(const FontHandle* h, int32_t x, int32_t y, const char* text, uint32_t color, uint32_t flags,
                    uint32_t alignment) {
    // Changes only the local copies of x and y. The point is mapped, but the glyph size still
    // comes from the handle's scales.
    draw2d_ToScreen(&draw2d_State.screen, &x, &y);
    return drawOpaque(h, x, y, text, color, flags, alignment);
}

int32_t drawKeepingAlpha(const FontHandle* h, int32_t x, int32_t y, const char* text, uint32_t color, uint32_t flags,
                         uint32_t alignment) {
    return drawAligned(h, x, y, text, halved(color, color & 0xFF000000u), flags, alignment);
}

int32_t charWidth(const GFont& f, uint8_t ch) {
    int32_t w = 0, h = 0;
    // The result code is ignored; a character the font gives no size for counts with whatever is
    // in w, which starts at 0.
    f.GetCharSize(ch, &w, &h);
    return w;
}

int32_t charHeight(const GFont& f, uint8_t ch) {
    int32_t w = 0, h = 0;
    f.GetCharSize(ch, &w, &h);
    return h;
}

// The lines of a wrapped text box: where each starts and ends, where the next begins.
struct BoxLine {
    // The three pointers point into the caller's text, with start <= end <= next. The space or
    // carriage return between end and next is not drawn.
    char* start;
    char* end;   // one past the last character drawn
    char* next;  // start of the following line
};

// Finds the line that starts at `start`: it ends at the last space before the text grows wider
// than `width` (or just before the character that did not fit when it has no space), at a
// carriage return, or at the end of the text. `widthOf(start, end)` measures. A line keeps at
// least one character, so a box narrower than one glyph still moves on through the text.
template <class WidthOf>
BoxLine nextLine(char* start, int32_t width, WidthOf widthOf) {
    char* lastSpace = nullptr;
    for (char* p = start;; ++p) {
        // Noted before the width test, so a space that itself overflows the line can still be the
        // break.
        if (*p == ' ') lastSpace = p;
        if (*p == '\0') return BoxLine{start, p, p};
        // A carriage return ends the line even when more would fit, and a "\n" right after it is
        // swallowed. A "\n" on its own does not end a line here.
        if (*p == '\r') return BoxLine{start, p, p[1] == '\n' ? p + 2 : p + 1};
        // Measures from the line's start each time rather than adding up single characters, so the
        // measurer sees the whole line with its tags.
        if (widthOf(start, p + 1) <= width) continue;
        if (lastSpace) return BoxLine{start, lastSpace, lastSpace[1] == '\n' ? lastSpace + 2 : lastSpace + 1};
        // With p == start not even one character fits; taking it anyway makes next move past
        // start, without which layoutBox would loop forever.
        char* cut = p == start ? p + 1 : p;
        return BoxLine{start, cut, cut};
    }
}

// Runs the box layout shared by both wrapped boxes. `lineHeight` is the text height of a line;
// `emit(line)` draws a line of the asked range and returns how far y moves. Returns 0 when the
// whole text was laid out, else the number of the first line that did not fit.
template <class WidthOf, class Emit>
int32_t layoutBox(char* text, int32_t width, int32_t top, int32_t bottom, int32_t lineHeight, int32_t firstLine,
                  WidthOf widthOf, Emit emit) {
    int32_t y = top;
    int32_t count = 0;
    for (char* start = text;;) {
        const BoxLine line = nextLine(start, width, widthOf);
        // Lines before firstLine are still broken and counted, but leave y at the top, so the
        // first line drawn sits at the top of the box.
        if (count >= firstLine) y += emit(line, y);
        ++count;
        // Tests the text's own terminator; this works after emit because drawCut has put the cut
        // character back.
        if (*line.end == '\0' && line.next == line.end) return 0;
        if (bottom != top && y + lineHeight > bottom) return count;
        start = line.next;
    }
}

// Draws [start, end) with the text cut there for the call, then restored.
template <class Draw>
void drawCut(const BoxLine& line, Draw draw) {
    // Even a line that ends at the terminator is written to, so the text must not be a string
    // literal.
    const char saved = *line.end;
    *line.end = '\0';
    draw(line.start);
    *line.end = saved;
}

// The x of a line and its alignment flag inside a box.
float boxX(int32_t left, int32_t right, int32_t type, uint32_t* alignment) {
    *alignment = type == FONT_BOX_CENTER ? GFONT_CENTER : type == FONT_BOX_RIGHT ? GFONT_RIGHT : 0;
    // The half width is truncated: left 10 and right 21 give x 15.
    if (type == FONT_BOX_CENTER) return float(left + (right - left) / 2);
    return float(type == FONT_BOX_RIGHT ? right : left);
}

}  // namespace

void font_Init(FontHandle* handle) { *handle = FontHandle{nullptr, 0.0f, 0.0f}; }

// Does not free a font the handle already holds. The scales are set even when loading fails.
FontHandle* font_Load(const char* path, FontHandle* handle, int32_t size) {
    GFont* font = ghw_FontCreate();
    std::vector<uint8_t> image;
    // The order matters: each step needs the one before it, and && stops at the first failure.
    const bool loaded = font && ghw_LoadFile(path, &image) && font->LoadFromMemory(image.data(), image.size()) == 0;
    if (!loaded) {
        if (font) ghw_FontFree(font);
        font = nullptr;
    }
    handle->font = font;
    // 65536 is scale 1, so 49152 gives 0.75.
    handle->xScale = handle->yScale = float(size) / 65536.0f;
    return handle;
}

int32_t font_SetTabStop(const FontHandle* handle, int32_t pixels) {
    if (!handle || !handle->font) return 0;
    const int32_t previous = handle->font->tabSize;
    // Stored in the font, not the handle, so it changes the tabs of every handle that shares this
    // font. Callers can pass the returned value back to restore it.
    handle->font->tabSize = pixels > 0 ? pixels : 0;
    return previous;
}

int32_t font_Free(FontHandle* handle) {
    if (handle->font) {
        handle->font->FreePages();
        ghw_FontFree(handle->font);
    }
    // Clears the pointer so that a second call finds no font and frees nothing. Copies of the
    // handle are not cleared.
    font_Init(handle);
    return 0;
}

void font_InitShared() {
    for (FontHandle& h : font_State.shared) font_Init(&h);
}

void font_LoadShared(int32_t which, const char* path, int32_t size) {
    if (which < 0 || which >= FONT_SHARED_COUNT) return;
    // The old font goes before the new file is tried, so a failed load leaves the shared handle
    // empty rather than with its former font.
    font_Free(&font_State.shared[which]);
    font_Load(path, &font_State.shared[which], size);
}

void font_FreeShared() {
    for (FontHandle& h : font_State.shared) font_Free(&h);
}

int32_t font_DrawLeft(const FontHandle* h, int32_t x, int32_t y, const char* text, uint32_t color, uint32_t flags) {
    return drawOpaque(h, x, y, text, color, flags, 0);
}
int32_t font_DrawCenter(const FontHandle* h, int32_t x, int32_t y, const char* text, uint32_t color, uint32_t flags) {
    return drawOpaque(h, x, y, text, color, flags, GFONT_CENTER);
}
int32_t font_DrawRight(const FontHandle* h, int32_t x, int32_t y, const char* text, uint32_t color, uint32_t flags) {
    return drawOpaque(h, x, y, text, color, flags, GFONT_RIGHT);
}
// The Alpha forms take the top byte as it stands, so a colour written as 0xRRGGBB has alpha 0
// here, while the plain forms make it opaque.
int32_t font_DrawLeftAlpha(const FontHandle* h, int32_t x, int32_t y, const char* text, uint32_t color,
                           uint32_t flags) {
    return drawKeepingAlpha(h, x, y, text, color, flags, 0);
}
int32_t font_DrawCenterAlpha(const FontHandle* h, int32_t x, int32_t y, const char* text, uint32_t color,
                             uint32_t flags) {
    return drawKeepingAlpha(h, x, y, text, color, flags, GFONT_CENTER);
}
int32_t font_DrawRightAlpha(const FontHandle* h, int32_t x, int32_t y, const char* text, uint32_t color,
                            uint32_t flags) {
    return drawKeepingAlpha(h, x, y, text, color, flags, GFONT_RIGHT);
}
int32_t font_DrawLeftV(const FontHandle* h, int32_t x, int32_t y, const char* text, uint32_t color, uint32_t flags) {
    return drawVirtual(h, x, y, text, color, flags, 0);
}
int32_t font_DrawCenterV(const FontHandle* h, int32_t x, int32_t y, const char* text, uint32_t color, uint32_t flags) {
    return drawVirtual(h, x, y, text, color, flags, GFONT_CENTER);
}
int32_t font_DrawRightV(const FontHandle* h, int32_t x, int32_t y, const char* text, uint32_t color, uint32_t flags) {
    return drawVirtual(h, x, y, text, color, flags, GFONT_RIGHT);
}

int32_t font_TextWidth(const char* text, const FontHandle* handle) {
    int32_t w = 0, h = 0;
    font_TextSize(text, handle, &w, &h);
    return w;
}

int32_t font_CharHeight(int32_t ch, const FontHandle* handle) {
    if (!handle->font) return 0;
    // Only the low 8 bits of ch are used. Unlike the drawing calls, the measuring calls need a
    // non-null handle.
    return int32_t(float(charHeight(*handle->font, uint8_t(ch))) * handle->yScale);
}

void font_TextSize(const char* text, const FontHandle* handle, int32_t* width, int32_t* height) {
    // Without a font these zeros become the result, so both outputs are written in either case.
    int32_t w = 0, h = 0;
    if (handle->font) handle->font->GetTextExtent(text, &w, &h, nullptr);
    *width = int32_t(float(w) * handle->xScale);
    *height = int32_t(float(h) * handle->yScale);
}

// Each pass cuts one line off the front, leaving consecutive 0-terminated strings in the buffer. x
// is the room already used on the first line. With characters 9 wide, width 65 and x 0, "AB CD EF"
// grows by 10 a character to 70 at the E, so the space before it is cut; "EF" then starts from x =
// 18 and fits, giving 2 lines.
int32_t font_WrapText(const FontHandle* handle, char* text, int32_t width, int32_t x) {
    int32_t lines = 1;
    for (;;) {
        if (!handle || !handle->font || !text) return 0;
        const GFont& f = *handle->font;
        int32_t extent = 0, h = 0;
        f.GetTextExtent(text, &extent, &h, nullptr);
        // A text that exactly reaches the width does not return here but goes through the
        // character count below.
        if (x + extent < width) return lines;
        char* lastSpace = nullptr;
        char* p = text;
        for (; *p; ++p) {
            if (*p == ' ') lastSpace = p;
            // The cast keeps characters from 128 up positive where char is signed; the 1 is added
            // as a gap after each character.
            x += charWidth(f, uint8_t(*p)) + 1;
            if (x > width) break;
        }
        // Either the count found no overflow or the line has no space to break at; a single long
        // word is left too wide rather than split.
        if (!*p || !lastSpace) return lines;
        *lastSpace = '\0';
        ++lines;
        text = lastSpace + 1;
        x = 2 * charWidth(f, ' ');  // continuation lines are measured as indented by two spaces
    }
}

int32_t font_DrawWrapped(char* text, const FontHandle* handle, int32_t left, int32_t top, int32_t right, int32_t bottom,
                         int32_t type, uint32_t color, int32_t firstLine) {
    // A scale of 0 or less would break the division below. The 0 returned is the same as for a
    // finished text, so a caller paging through the lines stops.
    if (!handle || !handle->font || !text || handle->xScale <= 0.0f) return 0;
    // Lines are measured in the font's own units, so the box is converted to them: 300 pixels at
    // scale 0.75 are 400 units. Heights stay in screen pixels.
    const int32_t width = int32_t(float(right - left) / handle->xScale);
    if (width < 1) return 0;
    GFont& f = *handle->font;
    const int32_t lineHeight = int32_t(float(charHeight(f, 'I')) * handle->yScale);
    const uint32_t boxColor = halved(color, color & 0xFF000000u);
    // One style serves the whole box, so a tag switched on in one drawn line still holds when the
    // next is measured and drawn.
    FontStyle style{0, 0, 0, 0, boxColor, boxColor, f.tabSize};
    uint32_t alignment = 0;
    const float x = boxX(left, right, type, &alignment);
    return layoutBox(
        text, width, top, bottom, lineHeight, firstLine,
        [&](const char* s, const char* e) { return font_LineWidth(f, s, e, style); },
        [&](const BoxLine& line, int32_t y) {
            // An empty line moves down by half a line, so two carriage returns in a row make a
            // half-height paragraph gap.
            if (line.start == line.end) return lineHeight >> 1;
            drawCut(line, [&](const char* s) {
                f.DrawText(x, float(y), color, s, handle->xScale, handle->yScale, alignment, 0.5f, &style);
            });
            return lineHeight;
        });
}

int32_t font_DrawWrappedEx(char* text, GFont* font, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           int32_t type, uint32_t color, int32_t firstLine, int32_t indentFirst,
                           int32_t indentFollowing) {
    const int32_t width = right - left;
    if (!font || !text || width < 1) return 0;
    GFont& f = *font;
    const int32_t lineHeight = charHeight(f, 'I');
    const int32_t firstIndent = indentFirst ? f.tabSize : 0;
    FontStyle style{0, 0, 0, 0, color, color, f.tabSize};
    // The lambdas capture this by reference: the drawing one sets it for the line to come, and the
    // measuring one then counts it against the width.
    int32_t indent = firstIndent;
    uint32_t alignment = 0;
    const float x = boxX(left, right, type, &alignment);
    return layoutBox(
        text, width, top, bottom, lineHeight, firstLine,
        [&](const char* s, const char* e) { return font_LineWidth(f, s, e, style) + indent; },
        [&](const BoxLine& line, int32_t y) {
            if (line.start == line.end) {
                if (indentFirst) indent = firstIndent;
                return lineHeight >> 1;
            }
            // True when the line has no width of its own, for instance when it holds only tags. It
            // is still drawn so that its tags reach the style, but it counts as a paragraph gap:
            // half a line down, with the first-line indent next.
            if (font_LineWidth(f, line.start, line.end, style) + indent <= indent) {
                drawCut(line,
                        [&](const char* s) { f.DrawTextTabbed(float(left + indent), float(y), color, s, 0, &style); });
                indent = firstIndent;
                return lineHeight >> 1;
            }
            drawCut(line,
                    [&](const char* s) { f.DrawTextTabbed(float(indent) + x, float(y), color, s, alignment, &style); });
            // Only a gap line brings back the first-line indent; a line after a single carriage
            // return counts as a following line. With tab size 32 and only indentFollowing set,
            // the first line starts at 0 and the next at 32.
            indent = indentFollowing ? f.tabSize : 0;
            return lineHeight;
        });
}
