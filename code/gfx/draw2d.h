// Dynamic vertex and index buffers, the layer's own 2D drawing (clear, lines, primitives,
// textured rectangles) and the triangle clipper that cuts screen triangles to a rectangle.
#pragma once

#include <cstdint>

#include "gfx/ghw.h"

class GMaterial;

// A pre-transformed screen vertex (vertex format 0x2C4): position, reciprocal w, diffuse and
// specular colours, two texture-coordinate pairs. 40 bytes, the stride the device reads.
struct GScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};
static_assert(sizeof(GScreenVertex) == 40, "screen vertices are 40 bytes");
enum : uint32_t { GHW_SCREEN_FVF = 0x2C4, GHW_2D_VERTICES = 1600, GHW_2D_INDICES = 8192 };

// A write-only dynamic buffer filled by appending: no-overwrite locks while room remains, a
// discard lock that restarts at 0 when full or when asked for (the first lock of a scene).
class GDynamicVB {
public:
    GfxVertexBuffer* buffer = nullptr;
    int32_t capacity = 0;  // vertices
    int32_t stride = 0;    // bytes
    int32_t position = 0;  // next free vertex
    int32_t locked = 0;
    int32_t discardNext = 0;
    int32_t reserved = 0;  // vertices of the last lock

    int32_t Create(uint32_t fvf, int32_t stride, int32_t capacity);
    int32_t Release();
    // Reserves count vertices: 0 with the first vertex and a pointer to it, or -1.
    int32_t Lock(int32_t count, int32_t* start, void** data);
    // Reserves all remaining space (restarting when fewer than 16 vertices remain); the count
    // reserved, or -1.
    int32_t LockRest(int32_t* count, int32_t* start, void** data);
    int32_t Unlock();
    // Unlocks and gives back the part of the last reservation that was not filled.
    int32_t UnlockUsed(int32_t used);
};

// The same for 16-bit indices.
class GDynamicIB {
public:
    GfxIndexBuffer* buffer = nullptr;
    int32_t capacity = 0;
    int32_t position = 0;
    int32_t locked = 0;
    int32_t discardNext = 0;
    int32_t reserved = 0;

    int32_t Create(int32_t capacity);
    int32_t Release();
    int32_t Lock(int32_t count, int32_t* start, void** data);
    int32_t LockRest(int32_t* count, int32_t* start, void** data);
    int32_t Unlock();
    int32_t UnlockUsed(int32_t used);
};

// The layer's two 2D buffers (made at device creation and after every reset).
GDynamicVB& ghw_2DVertexBuffer();
GDynamicIB& ghw_2DIndexBuffer();
int32_t ghw_Create2DBuffers();
void ghw_Release2DBuffers();
void ghw_Discard2DBuffers();

void ghw_SetDrawColor(uint32_t color);
void ghw_SetClearColor(uint32_t color);
void ghw_SetClearDepth(float depth);
void ghw_SetDrawDepth(float z);
float ghw_DrawDepth();
GMaterial* ghw_SetDrawMaterial(GMaterial* material);
// Clears a rectangle (left, top, right, bottom) or the whole target; flags bit 0 colour, bit 1 depth.
void ghw_Clear(const int32_t* rect, uint32_t flags);
int32_t ghw_MoveTo(const int32_t* point);
int32_t ghw_MoveToXY(int32_t x, int32_t y);
int32_t ghw_DrawLinePts(const int32_t* from, const int32_t* to);
int32_t ghw_DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int32_t ghw_LineTo(const int32_t* point);
int32_t ghw_LineToXY(int32_t x, int32_t y);
// The pen position (x, y).
void ghw_GetPen(int32_t* x, int32_t* y);
int32_t ghw_DrawPrimitive(uint32_t type, const GScreenVertex* vertices, int32_t count);
int32_t ghw_DrawIndexedPrimitive(uint32_t type, const GScreenVertex* vertices, int32_t vertexCount,
                                 const uint16_t* indices, int32_t indexCount);
// Texture and screen rectangles are four floats: left, top, right, bottom.
int32_t ghw_DrawTexturedRect(const float* textureRect, const float* screenRect);
void ghw_SetClipRect(const float* rect);

enum { GHW_CLIP_MAX_INDICES = 8 };
// Clips triangle (indices[0..2]) of `vertices` to the clip rectangle. New vertices are appended
// to the array (the count grows, never past `capacity`), reusing any equal vertex appended since
// `firstAppended`. Writes the indices of a triangle fan to `out` (room for GHW_CLIP_MAX_INDICES)
// and returns their number: 0 when nothing is visible, -1 when the array has no room or an index
// is out of range.
int32_t ghw_ClipTriangle(GScreenVertex* vertices, int32_t* vertexCount, int32_t capacity, const uint16_t* indices,
                         uint16_t* out, int32_t firstAppended);
