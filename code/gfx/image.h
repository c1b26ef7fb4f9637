// Pictures of the graphics layer (`GImage`): 2D pictures of any size drawn on the screen.
//
// A picture larger than the device's maximum texture size is cut into a grid of tiles, each a
// power-of-two texture with its own material. A picture can also be a strip of equal-height
// cells (animation frames, button states) drawn cell by cell into a rectangle or onto any
// quadrilateral. Every call checks the handle against the list of live pictures; a bad handle
// raises a diagnostic box naming the calling code (at most two for unknown handles per run,
// every time for a null handle).
//
// Pixels are 32-bit A8R8G8B8, rows top to bottom, packed. Rectangles are four i32 (left, top,
// right, bottom) in screen pixels; a quadrilateral is four corners of two floats (x, y) in the
// order top-left, top-right, bottom-right, bottom-left of the picture.
#pragma once

#include <cstdint>

#include "gfx/ghw.h"

class GTexture;
class GMaterial;

enum { GIMAGE_MAX_TILES = 32, GIMAGE_NOTE = 16 };

// One tile: the texture's size (powers of two) and the part of it holding picture pixels.
struct GImageTile {
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t usedWidth = 0, usedHeight = 0;
    GTexture* texture = nullptr;
    GMaterial* material = nullptr;  // none when the texture could not be made
};

class GImage {
public:
    GResource head;
    int32_t hasTiles = 0;
    int32_t width = 0, height = 0;
    int32_t cellHeight = 0;              // 0 after ghw_ImageSetPixels
    GImageTile tiles[GIMAGE_MAX_TILES];  // row by row, left to right
    int32_t tilesAcross = 0, tilesDown = 0;
    uint32_t tileBlend = 0, tileFlags = 0;  // what the tiles were made with
    uintptr_t createdAt = 0;                // code that made the picture (diagnostics)
    uintptr_t filledAt = 0;                 // code that last set its pixels
    char note[GIMAGE_NOTE] = {};
    GImage* next = nullptr;

    GImage();
    ~GImage();
    GImage(const GImage&) = delete;
    GImage& operator=(const GImage&) = delete;

    // These assume a live picture; the ghw_Image* calls check the handle first.
    int32_t SetPixels(const uint32_t* pixels, int32_t width, int32_t height, uint32_t blend, uint32_t flags);
    int32_t Draw(const int32_t* rect, uint32_t color);
    int32_t DrawCell(const int32_t* rect, uint32_t color, int32_t cell);
    int32_t DrawCellQuad(const float* quad, uint32_t color, int32_t cell);

    void FreeTiles();
    // Writes new pixels into the tiles already made, when they were made for a picture of this
    // size with this blend and these flags (a page redrawn into the same picture); false otherwise.
    bool RefillTiles(const uint32_t* pixels, int32_t width, int32_t height, uint32_t blend, uint32_t flags);
    // The tile row holding a cell's top line, and the cell's top and bottom lines counted from
    // that row's top; 0, or -65280 for a cell outside the picture, -1 for one below the last row.
    int32_t FindCell(int32_t cell, int32_t* row, int32_t* top, int32_t* bottom) const;
};

// The tile size for a picture side: the smallest power of two not below it, at most the limit;
// never 0.
int32_t ghw_ImageTileSide(int32_t side, int32_t limit);

// A new empty picture (the tag only identifies the caller in diagnostics); none without memory.
GImage* ghw_ImageCreate(const char* tag);
// Records the caller and the handle for the diagnostics; 0.
int32_t ghw_ImageMark(GImage* image);
// -1 for a bad handle, else 0.
int32_t ghw_ImageFree(GImage* image);
// Cuts the pixels into tiles; 0, or -1 for a bad handle, bad pixels, more than 32 tiles or no
// memory (the tiles made so far stay). Pixels of the size, blend and flags the picture already has
// are written into its textures in place; other pixels make new ones.
int32_t ghw_ImageSetPixels(GImage* image, const uint32_t* pixels, int32_t width, int32_t height, uint32_t blend,
                           uint32_t flags);
// The same, then the picture is a strip of cells of `cellHeight` rows.
int32_t ghw_ImageSetCells(GImage* image, const uint32_t* pixels, int32_t width, int32_t height, int32_t cellHeight,
                          uint32_t blend, uint32_t flags);
// Drawing: 0, -1 for a bad handle or a picture without pixels; the cell calls also -65280 for a
// cell outside the picture.
int32_t ghw_ImageDraw(GImage* image, const int32_t* rect, uint32_t color);
int32_t ghw_ImageDrawCell(GImage* image, const int32_t* rect, uint32_t color, int32_t cell);
int32_t ghw_ImageDrawCellQuad(GImage* image, const float* quad, uint32_t color, int32_t cell);
// True for a live picture; a null or unknown handle raises the diagnostic box.
bool ghw_ImageValidate(const GImage* image);
void ghw_ImageFreeAll();
// One "GImage:" line per live picture in the device log.
void ghw_LogImages();
