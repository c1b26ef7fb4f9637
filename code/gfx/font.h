// Fonts: the graphics layer's bitmap font `GFont` and the font handles game code draws through.
//
// A `GFont` holds up to 16 glyph pages of 256x256 pixels (each a texture with its own material)
// and the rectangles of the characters 32 to 255. It is loaded from an "FNT0" font file or
// rendered at run time from an installed font. Text is drawn as textured quads batched per page,
// with alignment, scaling, tab stops, several lines and inline style tags:
//   <B> <I> <U>   bold, italic, underline on; a "-" before them switches them off (<-BU>)
//   <Crrggbb>     colour rrggbb, opaque; <CO> goes back to the base colour
//   <Tn>          tab stops n pixels apart
// It can also be drawn by the processor into a 32-bit pixel buffer.
//
// A `FontHandle` pairs a font with a horizontal and a vertical scale, so that one font file
// serves every screen size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/ghw.h"

class GTexture;
class GMaterial;
struct SysFontBackend;

constexpr int32_t GFONT_MAX_PAGES = 16;
constexpr int32_t GFONT_PAGE_SIDE = 256;
constexpr int32_t GFONT_FIRST_CHAR = 32;
constexpr int32_t GFONT_GLYPHS = 224;  // characters 32 to 255

// Rendering flags of `GFont::CreateFromSystemFont`.
constexpr uint32_t GFONT_RENDER_BOLD = 0x1;
constexpr uint32_t GFONT_RENDER_ITALIC = 0x2;
constexpr uint32_t GFONT_RENDER_THICK = 0x4;
constexpr uint32_t GFONT_RENDER_OUTLINE = 0x8;
constexpr uint32_t GFONT_RENDER_KEEP = 0x100;  // keep pixel copies of the pages

// Drawing flags of `GFont::DrawText` and `GFont::DrawTextTabbed`.
constexpr uint32_t GFONT_CENTER = 0x1;  // centre each line on x
constexpr uint32_t GFONT_RIGHT = 0x2;   // right-align each line on x
constexpr uint32_t GFONT_ZTEST = 0x4;   // keep z testing (otherwise z test and z write are off)
constexpr uint32_t GFONT_BOLD = 0x10;
constexpr uint32_t GFONT_ITALIC = 0x20;
constexpr uint32_t GFONT_UNDERLINE = 0x40;
constexpr uint32_t GFONT_NOTAGS = 0x100;  // inline tags are drawn as characters

// One character's place: its page and its rectangle in page coordinates 0 to 1.
struct GGlyph {
    int32_t page;
    float left, top, right, bottom;
};

// The style a text is drawn in; passed in and out of the drawing calls so that a style switched
// by a tag carries over to the next call.
struct FontStyle {
    uint8_t bold, underline, italic, tagsOff;
    uint32_t color;      // ARGB
    uint32_t baseColor;  // restored by <CO>
    int32_t tabSize;     // pixels; 0 = tabs are spaces
};

class GFont {
public:
    GResource head;
    char name[80] = {};       // face name of a rendered font; empty for font files
    int32_t pointSize = 0;    // twice the requested point size (rendered fonts)
    uint32_t styleFlags = 0;  // rendering flags of a rendered font
    GTexture* pageTextures[GFONT_MAX_PAGES] = {};
    GMaterial* pageMaterials[GFONT_MAX_PAGES] = {};
    uint32_t* renderedPages[GFONT_MAX_PAGES] = {};  // pixel copies of rendered pages (GFONT_RENDER_KEEP)
    uint32_t* filePages[GFONT_MAX_PAGES] = {};      // pixel copies of font-file pages (keepCopies)
    int32_t pageCount = 0;
    int32_t spacing = 0;  // added to every glyph's advance, minus 1
    int32_t tabSize = 0;
    GGlyph glyphs[GFONT_GLYPHS] = {};
    float scale = 1.0f;  // 800 / design width for font files
    int32_t keepCopies = 0;
    // Destination of `DrawTextTabbed`, set by the owner: targetRows rows of targetPitch pixels.
    // Glyph pixels falling outside it are not written.
    uint32_t* targetBuffer = nullptr;
    int32_t targetPitch = 0;
    int32_t targetRows = 0;
    uint32_t lastStyle[5] = {};  // colour, style flags, colour, base colour, tab size of the last text
    GFont* next = nullptr;

    GFont();
    ~GFont();
    GFont(const GFont&) = delete;
    GFont& operator=(const GFont&) = delete;

    // Builds the font from an "FNT0" file image of `size` bytes: 0, or -1 (with a line in the
    // log) when the image is not a whole, consistent font file; the font then stays empty.
    int32_t LoadFromMemory(const void* image, size_t size);
    // Renders an installed face at `size` points: 0, or GFONT_E_FAIL when no face can be made.
    int32_t CreateFromSystemFont(const char* face, int32_t size, uint32_t flags);
    int32_t FreePages();
    void SetTabSize(int32_t size);
    // Width and height of one character (scaled by the font's scale); -1 for a control character.
    int32_t GetCharSize(int32_t ch, int32_t* width, int32_t* height) const;
    // Width and height of a text of several lines, tags and tabs applied; -1 for a null text or output.
    int32_t GetTextExtent(const char* text, int32_t* width, int32_t* height, const FontStyle* style) const;
    // Draws through the device; -1 without one.
    int32_t DrawText(float x, float y, uint32_t color, const char* text, float xScale, float yScale, uint32_t flags,
                     float z, FontStyle* style);
    // Draws by the processor into the target buffer from the kept file pages.
    int32_t DrawTextTabbed(float x, float y, uint32_t color, const char* text, uint32_t flags, FontStyle* style);
    // Parses the tag that starts at text[*pos] ("<"). True with *pos past the ">" and the style
    // changed; false (nothing changed) when the text ends before the ">".
    static bool ParseTag(const char* text, int32_t* pos, FontStyle* style);
};

enum : int32_t { GFONT_E_FAIL = static_cast<int32_t>(0x80004005u) };

// Where installed faces come from (default: FreeType; the null backend has none).
void ghw_FontSetSystemBackend(const SysFontBackend* backend);

GFont* ghw_FontCreate();
int32_t ghw_FontFree(GFont* font);
int32_t ghw_FontFreePages(GFont* font);
int32_t ghw_FontLoad(GFont* font, const void* image, size_t size);
int32_t ghw_FontSetTabSize(GFont* font, int32_t size);
int32_t ghw_FontGetCharSize(GFont* font, int32_t ch, int32_t* width, int32_t* height);
int32_t ghw_FontGetTextExtent(GFont* font, const char* text, int32_t* width, int32_t* height, const FontStyle* style);
int32_t ghw_FontDrawText(GFont* font, float x, float y, uint32_t color, const char* text, float xScale, float yScale,
                         uint32_t flags);

// ---- font handles

struct FontHandle {
    GFont* font;
    float xScale;
    float yScale;
};

// The four handles the mission loads by screen width and the HUD, overlays and server pages draw
// with: regular text, bold text, the display font and the large display font.
enum { FONT_TEXT, FONT_BOLD, FONT_DISPLAY, FONT_DISPLAY_LARGE, FONT_SHARED_COUNT };
struct FontState {
    FontHandle shared[FONT_SHARED_COUNT] = {};
};
extern FontState font_State;
// The record back to its start values: no shared font. The fonts are their loader's to free.
void font_Reset();

// Caller flags of the drawing calls.
constexpr uint32_t FONT_FLAG_ZTEST = 0x2;
constexpr uint32_t FONT_FLAG_NOTAGS = 0x100;

void font_Init(FontHandle* handle);
// Loads a font file through the file layer at a 16.16 scale. A missing or damaged file leaves the
// handle without a font (its texts draw nothing).
FontHandle* font_Load(const char* path, FontHandle* handle, int32_t size);
int32_t font_Free(FontHandle* handle);
// The shared handles: all made empty; shared handle `which` (FONT_TEXT..FONT_DISPLAY_LARGE) freed,
// then loaded as font_Load does (another index is ignored); all freed.
void font_InitShared();
void font_LoadShared(int32_t which, const char* path, int32_t size);
void font_FreeShared();
// Sets the tab stop of the handle's font in screen pixels (0 or less: tabs are spaces); returns
// the previous one, 0 for a handle without a font.
int32_t font_SetTabStop(const FontHandle* handle, int32_t pixels);

// Texts at a point in screen pixels (the V forms: on the virtual 1024x768 screen). The plain forms
// draw opaque, the Alpha forms keep the colour's alpha. A handle without a font draws nothing (-1).
int32_t font_DrawLeft(const FontHandle* handle, int32_t x, int32_t y, const char* text, uint32_t color, uint32_t flags);
int32_t font_DrawCenter(const FontHandle* handle, int32_t x, int32_t y, const char* text, uint32_t color,
                        uint32_t flags);
int32_t font_DrawRight(const FontHandle* handle, int32_t x, int32_t y, const char* text, uint32_t color,
                       uint32_t flags);
int32_t font_DrawLeftAlpha(const FontHandle* handle, int32_t x, int32_t y, const char* text, uint32_t color,
                           uint32_t flags);
int32_t font_DrawCenterAlpha(const FontHandle* handle, int32_t x, int32_t y, const char* text, uint32_t color,
                             uint32_t flags);
int32_t font_DrawRightAlpha(const FontHandle* handle, int32_t x, int32_t y, const char* text, uint32_t color,
                            uint32_t flags);
int32_t font_DrawLeftV(const FontHandle* handle, int32_t x, int32_t y, const char* text, uint32_t color,
                       uint32_t flags);
int32_t font_DrawCenterV(const FontHandle* handle, int32_t x, int32_t y, const char* text, uint32_t color,
                         uint32_t flags);
int32_t font_DrawRightV(const FontHandle* handle, int32_t x, int32_t y, const char* text, uint32_t color,
                        uint32_t flags);

// Measures in screen pixels (handle scales applied, truncated).
int32_t font_TextWidth(const char* text, const FontHandle* handle);
int32_t font_CharHeight(int32_t ch, const FontHandle* handle);
void font_TextSize(const char* text, const FontHandle* handle, int32_t* width, int32_t* height);

// Breaks a text in place (spaces become 0 bytes) into lines no wider than `width` in the font's
// own units; the number of lines, 0 without a font.
int32_t font_WrapText(const FontHandle* handle, char* text, int32_t width, int32_t x);

// Box alignment types of the wrapped boxes; any other type aligns left.
enum { FONT_BOX_CENTER = 4, FONT_BOX_RIGHT = 5 };
// Draws a text word-wrapped into a box from line `firstLine` on: 0 when all of it was laid out,
// else the number of the first line that no longer fits. The text is written to while drawing
// and restored.
int32_t font_DrawWrapped(char* text, const FontHandle* handle, int32_t left, int32_t top, int32_t right, int32_t bottom,
                         int32_t type, uint32_t color, int32_t firstLine);
// The same on a bare font at its own size into its target buffer, with optional indents of one
// tab width for the first line and for the lines after it.
int32_t font_DrawWrappedEx(char* text, GFont* font, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           int32_t type, uint32_t color, int32_t firstLine, int32_t indentFirst,
                           int32_t indentFollowing);
