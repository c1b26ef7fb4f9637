// The 2D canvas over the graphics layer's 2D drawing.
#include "gfx/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/math.h"
#include "gfx/draw2d.h"
#include "gfx/font.h"
#include "gfx/material.h"

// Draws lines, shapes and text in screen pixels or in a virtual 1024 x 768 space. The shapes are
// broken into single lines that go through draw2d_Line, which clips them to the canvas's clip
// rectangle. Virtual lines take another path: they are clipped to the virtual screen, converted to
// pixels and drawn as vertices. Text shares one helper that converts the position if needed and
// picks a font routine by alignment. The drawing functions work from the canvas they are handed,
// not from the stored screen canvas.
Draw2dState draw2d_State;

void draw2d_Reset() { draw2d_State = Draw2dState{}; }
// Stores a copy, so later changes to the caller's canvas, such as a new clip rectangle, do not
// reach the stored one.
void draw2d_SetScreen(const Canvas2D& screen) { draw2d_State.screen = screen; }

namespace {

constexpr int kVirtualWidth = 1024, kVirtualHeight = 768;

// All four sides are inclusive: a point with x equal to right is inside.
struct Bounds {
    int32_t left, top, right, bottom;
};

struct Segment {
    int32_t x1, y1, x2, y2;
};

// One bit per side, so two ends with a bit in common lie beyond the same side. Against 0..1023 by
// 0..767 the point (-5, 800) gives 8 + 1 = 9.
int outcode(const Bounds& b, int32_t x, int32_t y) {
    return (x < b.left ? 8 : 0) | (x > b.right ? 4 : 0) | (y < b.top ? 2 : 0) | (y > b.bottom ? 1 : 0);
}

// Moves (x, y) along the line towards (ox, oy) until `x` reaches `to`; the same with the axes
// swapped when called with y values first.
void moveEnd(int32_t& x, int32_t& y, int32_t ox, int32_t oy, int32_t to) {
    // Must run before x is overwritten. Moving (0, 0) towards (10, 20) until x is 4 gives y = 4 *
    // 20 / 10 = 8. The two x values must differ, which callers ensure by moving an end only when
    // the other is not beyond the same bound.
    y = int32_t(y + (int64_t(to) - x) * (int64_t(oy) - y) / (int64_t(ox) - x));
    x = to;
}

// Clips a line to the bounds in one pass: ends outside the x bounds move onto them along the
// line, then ends outside the y bounds. Each move lands between the two ends, so ends already
// inside a bound stay inside it. False when the line lies wholly outside.
bool clip(const Bounds& b, Segment& s) {
    if (outcode(b, s.x1, s.y1) & outcode(b, s.x2, s.y2)) return false;
    // All four tests are taken before an end moves, so the right-hand step still judges the
    // original ends.
    const bool left1 = s.x1<b.left, left2 = s.x2<b.left, right1 = s.x1> b.right, right2 = s.x2> b.right;
    // Within 0..99 both ways, (-10, 0) to (190, 200) first becomes (0, 10) to (190, 200), then (0,
    // 10) to (99, 109) at the right bound, and finally (0, 10) to (89, 99) at the bottom.
    if (left1 != left2) left1 ? moveEnd(s.x1, s.y1, s.x2, s.y2, b.left) : moveEnd(s.x2, s.y2, s.x1, s.y1, b.left);
    if (right1 != right2) right1 ? moveEnd(s.x1, s.y1, s.x2, s.y2, b.right) : moveEnd(s.x2, s.y2, s.x1, s.y1, b.right);
    // Needed again after the x moves: a line that passes outside a corner has no side in common at
    // first, yet can end up wholly above or below.
    if ((s.y1 < b.top && s.y2 < b.top) || (s.y1 > b.bottom && s.y2 > b.bottom)) return false;
    // Swapping the arguments makes moveEnd solve for x at a given y.
    if ((s.y1 < b.top) != (s.y2 < b.top))
        s.y1 < b.top ? moveEnd(s.y1, s.x1, s.y2, s.x2, b.top) : moveEnd(s.y2, s.x2, s.y1, s.x1, b.top);
    if ((s.y1 > b.bottom) != (s.y2 > b.bottom))
        s.y1 > b.bottom ? moveEnd(s.y1, s.x1, s.y2, s.x2, b.bottom) : moveEnd(s.y2, s.x2, s.y1, s.x1, b.bottom);
    return true;
}

Bounds clipBounds(const Canvas2D* c) { return Bounds{c->clipLeft, c->clipTop, c->clipRight, c->clipBottom}; }

// The colour's own top byte is replaced: 0x112233 with alpha 0x80 gives 0x80112233. Only the low 8
// bits of alpha survive the shift.
uint32_t withAlpha(uint32_t color, uint32_t alpha) { return alpha << 24 | (color & 0xFFFFFF); }

// Two screen vertices drawn with a system material; nothing for a line of no length.
void drawVertexLine(const Segment& s, uint32_t color, int32_t material, uint32_t type) {
    // Clipping can also shrink a line to one point, which is dropped here as well.
    if (s.x1 == s.x2 && s.y1 == s.y2) return;
    const GScreenVertex v[2] = {{float(s.x1), float(s.y1), 0.5f, 1.0f, color, 0, 0, 0, 0, 0},
                                {float(s.x2), float(s.y2), 0.5f, 1.0f, color, 0, 0, 0, 0, 0}};
    ghw_MaterialSelect(ghw_GetSysMaterial(material), 0x300000);
    ghw_DrawPrimitive(type, v, 2);
}

// A line in virtual units: clipped to the virtual screen, then converted.
void drawVirtualLine(const Canvas2D* canvas, Segment s, uint32_t color, int32_t material) {
    // The bounds are the virtual screen, so the canvas's clip rectangle has no effect on virtual
    // lines.
    if (!clip(Bounds{0, 0, kVirtualWidth - 1, kVirtualHeight - 1}, s)) return;
    draw2d_ToScreen(canvas, &s.x1, &s.y1);
    draw2d_ToScreen(canvas, &s.x2, &s.y2);
    drawVertexLine(s, color, material, GFXPT_LINESTRIP);
}

// A closed or open path of clipped lines through the points.
void polyline(const Canvas2D* canvas, const int32_t (*points)[2], int count, uint32_t color) {
    // count points give count - 1 lines; a closed shape has to repeat its first point at the end.
    for (int i = 1; i < count; ++i)
        draw2d_Line(canvas, points[i - 1][0], points[i - 1][1], 0, points[i][0], points[i][1], 0, color);
}

// The lines that fill a rectangle: one along its longer side for every row or column across it,
// leaving out `inset` of them at each edge.
// Only the rows or columns inside the clip rectangle are visited (the others would be clipped
// whole), and the sizes are worked in 64 bits, so any rectangle costs at most the canvas.
void fillLines(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t inset, uint32_t color) {
    // The shorter side decides the direction, which keeps the number of lines small; a square is
    // filled by columns.
    const int64_t dy = std::abs(int64_t(y1) - y2), dx = std::abs(int64_t(x1) - x2);
    if (dy < dx) {
        // Expects y1 not above y2 in value, or the loop has no rows. For (10, 10) to (50, 20) with
        // inset 1 it draws rows 11 to 19, each still running the full way from x1 to x2.
        const int64_t from = std::max<int64_t>(int64_t(y1) + inset, canvas->clipTop);
        const int64_t to = std::min<int64_t>(int64_t(y2) - inset, canvas->clipBottom);
        for (int64_t y = from; y <= to; ++y) draw2d_Line(canvas, x1, int32_t(y), 0, x2, int32_t(y), 0, color);
    } else {
        const int64_t from = std::max<int64_t>(int64_t(x1) + inset, canvas->clipLeft);
        const int64_t to = std::min<int64_t>(int64_t(x2) - inset, canvas->clipRight);
        for (int64_t x = from; x <= to; ++x) draw2d_Line(canvas, int32_t(x), y1, 0, int32_t(x), y2, 0, color);
    }
}

using FontDrawFn = int32_t (*)(const FontHandle*, int32_t, int32_t, const char*, uint32_t, uint32_t);

int32_t drawText(const Canvas2D* canvas, bool isVirtual, int32_t x, int32_t y, const char* text, const FontHandle* font,
                 uint32_t color, int32_t type, uint32_t flags, bool keepAlpha) {
    static const FontDrawFn opaque[3] = {font_DrawLeft, font_DrawRight, font_DrawCenter};
    static const FontDrawFn alpha[3] = {font_DrawLeftAlpha, font_DrawRightAlpha, font_DrawCenterAlpha};
    // type indexes both tables, so their order must stay left, right, centre like the DRAW2D
    // constants. Other values return -1 without drawing.
    if (type < DRAW2D_LEFT || type > DRAW2D_CENTER) return -1;
    // Only the position is converted; the text's size is left to the font.
    if (isVirtual) draw2d_ToScreen(canvas, &x, &y);
    // Bit 0 is set whatever flags the caller passed.
    return (keepAlpha ? alpha : opaque)[type](font, x, y, text, color, flags | 1);
}

}  // namespace

// Converts in place, in 64 bits so that large values do not overflow. The added 384 is half of
// 768, so y rounds to the nearest pixel, while x goes up from a fraction of 0.625: on a 640-wide
// canvas x = 1 gives (640 + 384) / 1024 = 1.
void draw2d_ToScreen(const Canvas2D* canvas, int32_t* x, int32_t* y) {
    *x = int32_t((int64_t(*x) * canvas->width + 384) / kVirtualWidth);
    *y = int32_t((int64_t(*y) * canvas->height + 384) / kVirtualHeight);
}

// Truncates, so it does not exactly undo draw2d_ToScreen: at width 640, virtual 2 becomes screen 1
// and comes back as 1. A canvas without a size leaves the values unchanged, which avoids dividing
// by zero.
void draw2d_ToVirtual(const Canvas2D* canvas, int32_t* x, int32_t* y) {
    if (canvas->width <= 0 || canvas->height <= 0) return;
    *x = int32_t(int64_t(*x) * kVirtualWidth / canvas->width);
    *y = int32_t(int64_t(*y) * kVirtualHeight / canvas->height);
}

// The bounds are inclusive, hence the minus one: a 640-wide canvas gets 0 to 639.
void draw2d_ResetClip(Canvas2D* canvas) { draw2d_SetClip(canvas, 0, 0, canvas->width - 1, canvas->height - 1); }

// Stores the values as given, without cutting them to the canvas size.
void draw2d_SetClip(Canvas2D* canvas, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    canvas->clipLeft = left;
    canvas->clipTop = top;
    canvas->clipRight = right;
    canvas->clipBottom = bottom;
}

void draw2d_Line(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t, int32_t x2, int32_t y2, int32_t,
                 uint32_t color) {
    Segment s{x1, y1, x2, y2};
    // A line whose ends coincide, from the start or after clipping, draws nothing, so single
    // points cannot be drawn this way.
    if (!clip(clipBounds(canvas), s) || (s.x1 == s.x2 && s.y1 == s.y2)) return;
    ghw_SetDrawColor(color);
    ghw_DrawLine(s.x1, s.y1, s.x2, s.y2);
}

// Clipped like draw2d_Line but drawn as vertices, because the alpha has to travel in the vertex
// colour.
void draw2d_LineAlpha(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color,
                      uint32_t alpha) {
    Segment s{x1, y1, x2, y2};
    if (clip(clipBounds(canvas), s)) drawVertexLine(s, withAlpha(color, alpha), 2, GFXPT_LINELIST);
}

void draw2d_LineV(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t, int32_t x2, int32_t y2, int32_t,
                  uint32_t color) {
    // The colour's top byte is overwritten with 0xFF, so an alpha passed in the colour is ignored.
    drawVirtualLine(canvas, Segment{x1, y1, x2, y2}, withAlpha(color, 0xFF), 1);
}

void draw2d_LineVAlpha(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color,
                       uint32_t alpha) {
    drawVirtualLine(canvas, Segment{x1, y1, x2, y2}, withAlpha(color, alpha), 2);
}

int32_t draw2d_TextV(const Canvas2D* canvas, int32_t x, int32_t y, int32_t, const char* text, const FontHandle* font,
                     uint32_t color, int32_t type) {
    return drawText(canvas, true, x, y, text, font, color, type, 1, false);
}

int32_t draw2d_Text(const Canvas2D* canvas, int32_t x, int32_t y, int32_t, const char* text, const FontHandle* font,
                    uint32_t color, int32_t type) {
    return drawText(canvas, false, x, y, text, font, color, type, 1, false);
}

int32_t draw2d_TextVFlags(const Canvas2D* canvas, int32_t x, int32_t y, int32_t, const char* text,
                          const FontHandle* font, uint32_t color, int32_t type, uint32_t flags) {
    // The caller's flags replace the default 1, but drawText adds bit 0 again.
    return drawText(canvas, true, x, y, text, font, color, type, flags, false);
}

int32_t draw2d_TextFlags(const Canvas2D* canvas, int32_t x, int32_t y, int32_t, const char* text,
                         const FontHandle* font, uint32_t color, int32_t type, uint32_t flags) {
    return drawText(canvas, false, x, y, text, font, color, type, flags, false);
}

int32_t draw2d_TextVAlpha(const Canvas2D* canvas, int32_t x, int32_t y, int32_t, const char* text,
                          const FontHandle* font, uint32_t color, int32_t type) {
    // Chooses the alpha versions of the font routines; the position is still in virtual units.
    return drawText(canvas, true, x, y, text, font, color, type, 1, true);
}

void draw2d_Rect(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t, uint32_t color) {
    // Five points for four sides, the first one repeated to close the outline.
    const int32_t p[5][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
    polyline(canvas, p, 5, color);
}

void draw2d_FillRect(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t, uint32_t color) {
    // With inset 0 the fill includes the rows or columns at both edges.
    fillLines(canvas, x1, y1, x2, y2, 0, color);
}

void draw2d_FramedRect(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t z,
                       uint32_t outline, uint32_t fill) {
    // The fill comes first because its lines run the full length and touch two of the edges; the
    // outline then covers them.
    fillLines(canvas, x1, y1, x2, y2, 1, fill);
    draw2d_Rect(canvas, x1, y1, x2, y2, z, outline);
}

void draw2d_Diamond(const Canvas2D* canvas, int32_t x, int32_t y, int32_t, int32_t d, uint32_t color) {
    const int32_t p[5][2] = {{x - d, y}, {x, y + d}, {x + d, y}, {x, y - d}, {x - d, y}};
    polyline(canvas, p, 5, color);
}

void draw2d_Octagon(const Canvas2D* canvas, int32_t x, int32_t y, int32_t, int32_t d, uint32_t color) {
    // 45 / 64 is about 0.703, close to the 0.707 of a 45 degree corner, so the slanted points lie
    // nearly as far out as the straight ones: d = 64 gives f = 45.
    const int32_t f = int32_t((int64_t(d) * 45) >> 6);
    const int32_t p[9][2] = {{x - d, y},     {x - f, y + f}, {x, y + d},     {x + f, y + f}, {x + d, y},
                             {x + f, y - f}, {x, y - d},     {x - f, y - f}, {x - d, y}};
    polyline(canvas, p, 9, color);
}

void draw2d_Triangle(const Canvas2D* canvas, int32_t x, int32_t y, int32_t, int32_t d, uint32_t color) {
    // The tip is at (x + d, y), so the triangle points right.
    const int32_t p[4][2] = {{x - d, y - d}, {x + d, y}, {x - d, y + d}, {x - d, y - d}};
    polyline(canvas, p, 4, color);
}

void draw2d_Plus(const Canvas2D* canvas, int32_t x, int32_t y, int32_t, int32_t d, uint32_t color) {
    draw2d_Line(canvas, x - d, y, 0, x + d, y, 0, color);
    draw2d_Line(canvas, x, y + d, 0, x, y - d, 0, color);
}

void draw2d_Cross(const Canvas2D* canvas, int32_t x, int32_t y, int32_t, int32_t d, uint32_t color) {
    draw2d_Line(canvas, x - d, y - d, 0, x + d, y + d, 0, color);
    draw2d_Line(canvas, x - d, y + d, 0, x + d, y - d, 0, color);
}

// Fill and outline are switched separately, and a colour of 0 means that part is left out. The
// fill is drawn first, so the outline lies over its edge.
void draw2d_Circle(const Canvas2D* canvas, const Circle2D* c) {
    const int64_t r = c->radius;
    if (c->fillColor) {
        for (int64_t i = -r; i < r; ++i) {
            // Scaling by 65536 under the root gives 256 times the half-width. For radius 5 and row
            // 3 that is 1024, and (1024 + 64) >> 8 = 4; the added 64 rounds up from a fraction of
            // 0.75.
            const int64_t root = std::llround(std::sqrt(double(r * r - i * i) * 65536.0));  // 8.8
            const int32_t e = int32_t((root + 64) >> 8);
            draw2d_Line(canvas, c->x - e, int32_t(c->y + i), 0, c->x + e, int32_t(c->y + i), 0, c->fillColor);
        }
    }
    if (!c->outlineColor) return;
    // The factor is 4 pi / 3, a circumference divided by 1.5, so a segment spans about one and a
    // half pixels: radius 10 gives 41.
    int32_t n = int32_t(float(c->radius) * 4.188793f);
    // A tiny radius still needs one segment, since n is a divisor below; a negative radius has no
    // outline.
    if (n == 0) n = 1;
    if (n < 0) return;
    // A full turn is 2 to the power 32, which does not fit in 32 bits, so 2 to the power 28 is
    // divided and then shifted by 4. For n = 4 the step is 0x40000001, a quarter turn plus one.
    const uint32_t step = ((0x10000000u / uint32_t(n)) << 4) + 1;
    int32_t prevX = 0, prevY = 0;
    // Runs to n inclusive: the last angle wraps round to almost 0 and closes the circle.
    for (int32_t k = 0; k <= n; ++k) {
        int32_t s = 0, co = 0;
        math_SinCosFast(uint32_t(k) * step, &s, &co);
        // Multiplies in 64 bits and leaves a 16.16 result, so the radius has to stay below 32768
        // to fit the 32-bit value.
        const int32_t ps = int32_t((int64_t(s >> 6) * (r << 16)) >> 16);
        const int32_t pc = int32_t((int64_t(co >> 6) * (r << 16)) >> 16);
        // 0x8000 is one half in 16.16, so an offset of 2.6 rounds to 3.
        const int32_t x = c->x + int32_t((int64_t(ps) + 0x8000) >> 16);
        const int32_t y = c->y + int32_t((int64_t(pc) + 0x8000) >> 16);
        // The first point has no predecessor, so it is just remembered.
        if (k > 0) draw2d_Line(canvas, x, y, 0, prevX, prevY, 0, c->outlineColor);
        prevX = x, prevY = y;
    }
}
