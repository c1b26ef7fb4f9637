// The 2D canvas: lines, boxes, markers, circles and texts of the HUD, maps, overlays and status
// pages. Layout works on a virtual screen of 1024x768 units that the canvas maps to its target;
// lines are clipped against the canvas's clip rectangle in target pixels.
#pragma once

#include <cstdint>

struct FontHandle;

// The drawing target and its clip rectangle (inclusive pixel bounds).
struct Canvas2D {
    int32_t width, height;
    int32_t clipLeft, clipTop, clipRight, clipBottom;
};

// A circle: a colour of 0 leaves that part undrawn.
struct Circle2D {
    int32_t x, y, z, radius;
    uint32_t outlineColor, fillColor;
};

struct Draw2dState {
    // The screen canvas: the video-mode set-up gives it the back buffer's size; the optics view
    // and the snapshot swap it for their target's and put it back.
    Canvas2D screen{640, 480, 0, 0, 639, 479};
};
extern Draw2dState draw2d_State;
// The record back to its start values: a 640x480 screen clipped to itself.
void draw2d_Reset();
// Makes `screen` the screen canvas (the optics view and the snapshot draw to their targets this
// way and then put the one they replaced back).
void draw2d_SetScreen(const Canvas2D& screen);

// Virtual 1024x768 units to target pixels and back, in place.
void draw2d_ToScreen(const Canvas2D* canvas, int32_t* x, int32_t* y);
void draw2d_ToVirtual(const Canvas2D* canvas, int32_t* x, int32_t* y);

void draw2d_ResetClip(Canvas2D* canvas);
void draw2d_SetClip(Canvas2D* canvas, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Lines in target pixels, clipped to the clip rectangle.
void draw2d_Line(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2,
                 uint32_t color);
void draw2d_LineAlpha(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color,
                      uint32_t alpha);
// Lines in virtual units, clipped to the virtual screen: opaque, or with the given alpha.
void draw2d_LineV(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2,
                  uint32_t color);
void draw2d_LineVAlpha(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color,
                       uint32_t alpha);

// Text alignment types; any other type draws nothing.
enum { DRAW2D_LEFT = 0, DRAW2D_RIGHT = 1, DRAW2D_CENTER = 2 };
// Texts through the font handles (V: virtual units). Each returns the font call's result, or -1
// when nothing was drawn.
int32_t draw2d_TextV(const Canvas2D* canvas, int32_t x, int32_t y, int32_t z, const char* text, const FontHandle* font,
                     uint32_t color, int32_t type);
int32_t draw2d_Text(const Canvas2D* canvas, int32_t x, int32_t y, int32_t z, const char* text, const FontHandle* font,
                    uint32_t color, int32_t type);
int32_t draw2d_TextVFlags(const Canvas2D* canvas, int32_t x, int32_t y, int32_t z, const char* text,
                          const FontHandle* font, uint32_t color, int32_t type, uint32_t flags);
int32_t draw2d_TextFlags(const Canvas2D* canvas, int32_t x, int32_t y, int32_t z, const char* text,
                         const FontHandle* font, uint32_t color, int32_t type, uint32_t flags);
int32_t draw2d_TextVAlpha(const Canvas2D* canvas, int32_t x, int32_t y, int32_t z, const char* text,
                          const FontHandle* font, uint32_t color, int32_t type);

// Boxes and markers in target pixels, as clipped lines of one colour. The filled rectangles
// expect x1 <= x2 and y1 <= y2.
void draw2d_Rect(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t z, uint32_t color);
void draw2d_FillRect(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t z, uint32_t color);
void draw2d_FramedRect(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t z,
                       uint32_t outline, uint32_t fill);
void draw2d_Diamond(const Canvas2D* canvas, int32_t x, int32_t y, int32_t z, int32_t d, uint32_t color);
void draw2d_Octagon(const Canvas2D* canvas, int32_t x, int32_t y, int32_t z, int32_t d, uint32_t color);
void draw2d_Triangle(const Canvas2D* canvas, int32_t x, int32_t y, int32_t z, int32_t d, uint32_t color);
void draw2d_Plus(const Canvas2D* canvas, int32_t x, int32_t y, int32_t z, int32_t d, uint32_t color);
void draw2d_Cross(const Canvas2D* canvas, int32_t x, int32_t y, int32_t z, int32_t d, uint32_t color);
void draw2d_Circle(const Canvas2D* canvas, const Circle2D* circle);
