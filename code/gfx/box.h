// Box frames: the framed panels of in-mission message and dialog boxes.
//
// A box style is made from three pictures. The border picture is a grid of 4 x 4 cells of
// c x d pixels (c = width / 4, d = height / 4):
//
//     row 0: top-left corner | top edge    | top-right corner
//     row 1: left edge       | centre      | right edge
//     row 2: bottom-left     | bottom edge | bottom-right corner
//     row 3: title corner    | title band  | title end        (the top-left of a titled box)
//
// (column 3 unused). Corners are drawn at their size times the scale, edges stretched; the tile
// picture is laid across the whole frame in screen pixels through the frame material's second
// stage; the centre cell repeats over the inside; the monogram picture is fitted, dimmed, into
// the middle. At mission start the game makes the style "stdbox" from "border.tga", "boxtile.tga"
// and "monogram.tga"; mission end frees every style.
#pragma once

#include <cstdint>

class GTexture;
class GMaterial;

enum {
    BOX_MAX_STYLES = 8,
    BOX_CELLS = 12,
};
// The cells in table order.
enum BoxCellIndex : int32_t {
    BOX_TOP_LEFT,
    BOX_TOP,
    BOX_TOP_RIGHT,
    BOX_LEFT,
    BOX_RIGHT,
    BOX_BOTTOM_LEFT,
    BOX_BOTTOM,
    BOX_BOTTOM_RIGHT,
    BOX_TITLE_CORNER,
    BOX_TITLE_BAND,
    BOX_TITLE_END,
    BOX_CENTRE,
};

struct BoxCell {
    int32_t width, height;
    float uv[4];  // texture rectangle: left, top, right, bottom
};

struct BoxStyle {
    char name[32];
    GTexture* frameTexture;     // "BoxTexA%p", the border picture
    GTexture* tileTexture;      // "BoxTexB%p", the tile picture
    GTexture* centreTexture;    // "BoxCtr%p", the centre cell of the border picture
    GTexture* monogramTexture;  // "BoxMG%p"
    GMaterial* frameMaterial;   // frame and tile textures together
    GMaterial* centreMaterial;
    GMaterial* monogramMaterial;
    BoxCell cells[BOX_CELLS];
    float tileWidth, tileHeight;
    int32_t margins[4];    // left, top, right, bottom at scale 1
    float monogramAspect;  // width / height; 0 without a monogram
};

// The next free style with the name; none when all 8 are taken.
BoxStyle* box_Add(const char* name);
// Case-insensitive, in table order; none when missing.
BoxStyle* box_Find(const char* name);
// Builds the style's textures and materials from TGA pictures. A missing or unreadable border or
// tile picture (or a border smaller than 4 x 4) leaves the style without a frame, so it draws
// nothing; a missing monogram leaves only the monogram out.
void box_LoadAll(BoxStyle* style, const char* borderFile, const char* tileFile, const char* monogramFile);
// Draws a framed box into {left, top, right, bottom} pixels, with a title tab `titleWidth` pixels
// wide when not 0, at `scale`, with alpha 0..255.
void box_Draw(const BoxStyle* style, const int32_t* rect, int32_t titleWidth, float scale, int32_t alpha);
// One quad (four screen vertices as a strip) with the texture rectangle on stage 0 and the tile
// picture laid in screen pixels on stage 1. Rectangles are floats: left, top, right, bottom.
void box_DrawTexturedQuad(const float* textureRect, const float* screenRect, float tileWidth, float tileHeight,
                          uint32_t color);
// Frees every style's materials and textures and empties the table.
void box_FreeAll();
// Styles in the table.
int32_t box_Count();
