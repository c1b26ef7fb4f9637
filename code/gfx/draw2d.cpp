// Dynamic buffers, 2D drawing and the triangle clipper.
#include "gfx/draw2d.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "gfx/material.h"

namespace {

// Both buffers are used as rings: position is the first unused element, each lock moves it
// forward, and a request that no longer fits starts again at 0 with discarded contents.
GDynamicVB g_vb;
GDynamicIB g_ib;

// This state is read when a vertex is built, so a change of colour or depth affects later lines
// and textured rectangles only. Vertices passed to ghw_DrawPrimitive carry their own values.
uint32_t g_drawColor = 0xFFFFFFFFu;
uint32_t g_clearColor = 0;
float g_clearDepth = 1.0f;
float g_drawDepth = 0.0f;
int32_t g_penX = 0, g_penY = 0;
GMaterial* g_drawMaterial = nullptr;
float g_clip[4] = {0, 0, 0, 0};  // left, top, right, bottom

// Appending promises the driver that elements already handed to draw calls stay untouched, so it
// need not wait for them. Restarting asks for fresh memory, because position 0 may still be in use
// by the GPU.
constexpr uint32_t LOCK_APPEND = GFXLOCK_NOOVERWRITE | GFXLOCK_NOSYSLOCK;
constexpr uint32_t LOCK_RESTART = GFXLOCK_DISCARD | GFXLOCK_NOSYSLOCK;
constexpr uint32_t DYNAMIC_USAGE = GFXUSAGE_WRITEONLY | GFXUSAGE_DYNAMIC;

// The bookkeeping that vertex and index buffers share; `lock` locks (offset, bytes) of the
// buffer with the given flags.
template <class Buf, class LockFn>
int32_t reserve(Buf& b, int32_t count, int32_t elemBytes, int32_t* start, void** data, LockFn lock) {
    if (data) *data = nullptr;
    // A count above the capacity is refused here, so after a restart at 0 the request is sure to
    // fit. A refusal leaves the bookkeeping unchanged.
    if (count < 1 || count > b.capacity || b.locked || !b.buffer) return -1;
    uint32_t flags = LOCK_APPEND;
    // With capacity 100 and position 90, a count of 10 still fits exactly, while 20 would reach
    // 110 and restarts at 0.
    if (b.discardNext || b.position + count > b.capacity) {
        b.position = 0;
        b.discardNext = 0;
        flags = LOCK_RESTART;
    }
    void* p = nullptr;
    if (lock(static_cast<uint32_t>(b.position * elemBytes), static_cast<uint32_t>(count * elemBytes), &p, flags) !=
            GFX_OK ||
        !p)
        return -1;
    b.locked = 1;
    if (start) *start = b.position;
    // The space counts as used from the moment it is locked; reserved remembers its size so that
    // giveBack can return the unused tail.
    b.position += count;
    b.reserved = count;
    if (data) *data = p;
    return 0;
}

// Locks everything from position to the end, for callers that don't know their count in advance.
// Returns the number of elements locked, or -1.
template <class Buf, class LockFn>
int32_t reserveRest(Buf& b, int32_t elemBytes, int32_t* count, int32_t* start, void** data, LockFn lock) {
    if (data) *data = nullptr;
    if (b.locked || !b.buffer) return -1;
    uint32_t flags = LOCK_APPEND;
    // A remainder under 16 elements is skipped: at capacity 1000 and position 990 the lock
    // restarts and offers all 1000.
    if (b.discardNext || b.capacity - b.position < 16) {
        b.position = 0;
        b.discardNext = 0;
        flags = LOCK_RESTART;
    }
    int32_t n = b.capacity - b.position;
    void* p = nullptr;
    if (lock(static_cast<uint32_t>(b.position * elemBytes), static_cast<uint32_t>(n * elemBytes), &p, flags) !=
            GFX_OK ||
        !p)
        return -1;
    b.locked = 1;
    b.reserved = n;
    if (start) *start = b.position;
    if (count) *count = n;
    if (data) *data = p;
    // The buffer now counts as full, so the next lock restarts unless UnlockUsed gives the tail
    // back.
    b.position = b.capacity;
    return n;
}

template <class Buf, class UnlockFn>
int32_t releaseBuffer(Buf& b, UnlockFn unlock) {
    if (!b.locked) return -1;
    // Cleared before the unlock call, so a failed unlock doesn't block later locks.
    b.locked = 0;
    return unlock() == GFX_OK ? 0 : -1;
}

template <class Buf>
void giveBack(Buf& b, int32_t used) {
    // If 100 were reserved and 30 used, position moves back by 70. A negative count, or one not
    // below the reservation, gives nothing back.
    if (used >= 0 && used < b.reserved) b.position -= b.reserved - used;
}

// Vertices are already in screen space; an rhw of 1 makes texture coordinates interpolate
// linearly. Both texture coordinate pairs get the same u and v.
GScreenVertex screenVertex(float x, float y, float u, float v, uint32_t specular) {
    return GScreenVertex{x, y, g_drawDepth, 1.0f, g_drawColor, specular, u, v, u, v};
}

// Binds the layer's vertex buffer as stream 0 with the screen vertex format.
void bindScreenStream(GfxDevice* dev) {
    dev->SetVertexShader(GHW_SCREEN_FVF);
    dev->SetStreamSource(0, g_vb.buffer, sizeof(GScreenVertex));
}

// Leftover elements of a list are ignored: 7 vertices make 2 triangles. A strip or fan with too
// few gives 0 or a negative number; callers treat 0 as nothing to draw and negative as an error,
// which also covers unknown types.
int32_t primitiveCount(uint32_t type, int32_t count) {
    switch (type) {
    case GFXPT_LINELIST: return count / 2;
    case GFXPT_LINESTRIP: return count - 1;
    case GFXPT_TRIANGLELIST: return count / 3;
    case GFXPT_TRIANGLESTRIP:
    case GFXPT_TRIANGLEFAN: return count - 2;
    default: return -1;
    }
}

}  // namespace

// ---- GDynamicVB / GDynamicIB

int32_t GDynamicVB::Create(uint32_t fvf, int32_t vertexStride, int32_t vertexCapacity) {
    GfxDevice* dev = ghw_GetDevice();
    // An existing buffer is refused, not replaced; Release has to come first. The fields below
    // change only after the device has made the buffer.
    if (!dev || buffer || vertexStride < 1 || vertexCapacity < 1 ||
        dev->CreateVertexBuffer(static_cast<uint32_t>(vertexStride * vertexCapacity), DYNAMIC_USAGE, fvf,
                                GFXPOOL_DEFAULT, &buffer) != GFX_OK)
        return -1;
    stride = vertexStride;
    capacity = vertexCapacity;
    position = 0;
    locked = 0;
    // The first lock of a new buffer starts with a discard.
    discardNext = 1;
    // Release subtracts the same product, so stride and capacity must not change while the buffer
    // exists.
    ghw_MemAdd(8, stride * capacity);
    return 0;
}

int32_t GDynamicVB::Release() {
    if (!buffer) return -1;
    ghw_MemAdd(8, -stride * capacity);
    // Without a device only the bookkeeping is undone; the null buffer then makes later locks
    // fail.
    if (GfxDevice* dev = ghw_GetDevice()) dev->Release(buffer);
    buffer = nullptr;
    locked = 0;
    return 0;
}

// The device must exist as long as the buffer does, since the lock callback calls it directly.
int32_t GDynamicVB::Lock(int32_t count, int32_t* start, void** data) {
    return reserve(*this, count, stride, start, data, [this](uint32_t off, uint32_t size, void** p, uint32_t flags) {
        return ghw_GetDevice()->LockVertexBuffer(buffer, off, size, p, flags);
    });
}

int32_t GDynamicVB::LockRest(int32_t* count, int32_t* start, void** data) {
    return reserveRest(*this, stride, count, start, data,
                       [this](uint32_t off, uint32_t size, void** p, uint32_t flags) {
                           return ghw_GetDevice()->LockVertexBuffer(buffer, off, size, p, flags);
                       });
}

int32_t GDynamicVB::Unlock() {
    return releaseBuffer(*this, [this] { return ghw_GetDevice()->UnlockVertexBuffer(buffer); });
}

// The partner of LockRest: the caller writes what it needs and reports how many elements it used,
// and the rest becomes available to the next lock. The result is that of the unlock.
int32_t GDynamicVB::UnlockUsed(int32_t used) {
    int32_t r = Unlock();
    giveBack(*this, used);
    return r;
}

int32_t GDynamicIB::Create(int32_t indexCapacity) {
    GfxDevice* dev = ghw_GetDevice();
    // Indices are 16-bit, hence two bytes each here, in the locks and in the memory count.
    if (!dev || buffer || indexCapacity < 1 ||
        dev->CreateIndexBuffer(static_cast<uint32_t>(indexCapacity * 2), DYNAMIC_USAGE, GFXFMT_INDEX16, GFXPOOL_DEFAULT,
                               &buffer) != GFX_OK)
        return -1;
    capacity = indexCapacity;
    position = 0;
    locked = 0;
    discardNext = 1;
    ghw_MemAdd(9, capacity * 2);
    return 0;
}

int32_t GDynamicIB::Release() {
    if (!buffer) return -1;
    ghw_MemAdd(9, -capacity * 2);
    if (GfxDevice* dev = ghw_GetDevice()) dev->Release(buffer);
    buffer = nullptr;
    locked = 0;
    return 0;
}

int32_t GDynamicIB::Lock(int32_t count, int32_t* start, void** data) {
    return reserve(*this, count, 2, start, data, [this](uint32_t off, uint32_t size, void** p, uint32_t flags) {
        return ghw_GetDevice()->LockIndexBuffer(buffer, off, size, p, flags);
    });
}

int32_t GDynamicIB::LockRest(int32_t* count, int32_t* start, void** data) {
    return reserveRest(*this, 2, count, start, data, [this](uint32_t off, uint32_t size, void** p, uint32_t flags) {
        return ghw_GetDevice()->LockIndexBuffer(buffer, off, size, p, flags);
    });
}

int32_t GDynamicIB::Unlock() {
    return releaseBuffer(*this, [this] { return ghw_GetDevice()->UnlockIndexBuffer(buffer); });
}

int32_t GDynamicIB::UnlockUsed(int32_t used) {
    int32_t r = Unlock();
    giveBack(*this, used);
    return r;
}

GDynamicVB& ghw_2DVertexBuffer() { return g_vb; }
GDynamicIB& ghw_2DIndexBuffer() { return g_ib; }

int32_t ghw_Create2DBuffers() {
    // Both creations are tried even if the first fails, and a buffer that was made stays until
    // ghw_Release2DBuffers.
    int32_t a = g_vb.Create(GHW_SCREEN_FVF, sizeof(GScreenVertex), GHW_2D_VERTICES);
    int32_t b = g_ib.Create(GHW_2D_INDICES);
    return a == 0 && b == 0 ? 0 : -1;
}

void ghw_Release2DBuffers() {
    g_vb.Release();
    g_ib.Release();
}

// Makes the next lock of each buffer restart at 0, whatever room is left.
void ghw_Discard2DBuffers() {
    g_vb.discardNext = 1;
    g_ib.discardNext = 1;
}

// ---- 2D drawing

void ghw_SetDrawColor(uint32_t color) { g_drawColor = color; }
void ghw_SetClearColor(uint32_t color) { g_clearColor = color; }
void ghw_SetClearDepth(float depth) { g_clearDepth = depth; }
void ghw_SetDrawDepth(float z) { g_drawDepth = z; }
float ghw_DrawDepth() { return g_drawDepth; }

// Hands back the previous material so a caller can restore it. With null, lines use the system
// material.
GMaterial* ghw_SetDrawMaterial(GMaterial* material) {
    GMaterial* old = g_drawMaterial;
    g_drawMaterial = material;
    return old;
}

void ghw_Clear(const int32_t* rect, uint32_t flags) {
    GfxDevice* dev = ghw_GetDevice();
    if (!dev) return;
    GhwDevice& gd = ghw_Device();
    // The stencil mode has to reach the device before Clear, hence the flush.
    gd.desired.stencilMode = 1;
    gd.FlushStates();
    uint32_t clearFlags = flags & (GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER);
    // Stencil is cleared whenever the device has it, whether or not the caller asked; other flag
    // bits than target and depth are dropped.
    if (gd.stencilBits) clearFlags |= GFXCLEAR_STENCIL;
    GfxRect r{};
    if (rect) r = GfxRect{rect[0], rect[1], rect[2], rect[3]};
    dev->Clear(rect ? 1 : 0, rect ? &r : nullptr, clearFlags, g_clearColor, g_clearDepth, 0);
    // Only the desired state is reset here; a later flush applies it.
    gd.desired.stencilMode = 0;
}

int32_t ghw_MoveTo(const int32_t* point) { return ghw_MoveToXY(point[0], point[1]); }

int32_t ghw_MoveToXY(int32_t x, int32_t y) {
    g_penX = x;
    g_penY = y;
    return 0;
}

void ghw_GetPen(int32_t* x, int32_t* y) {
    if (x) *x = g_penX;
    if (y) *y = g_penY;
}

// The pen moves to the end point even when nothing could be drawn, so a chain of ghw_LineTo calls
// keeps its shape: after MoveToXY(0, 0), LineToXY(10, 0) and LineToXY(10, 5) the second line
// starts at (10, 0).
int32_t ghw_DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    GfxDevice* dev = ghw_GetDevice();
    int32_t start = 0;
    void* data = nullptr;
    if (dev && g_vb.Lock(2, &start, &data) == 0) {
        GScreenVertex v[2] = {screenVertex(float(x1), float(y1), 0, 0, 0), screenVertex(float(x2), float(y2), 0, 0, 0)};
        std::memcpy(data, v, sizeof v);
        if (g_drawMaterial) g_drawMaterial->Select(0);
        else if (GMaterial* sys = ghw_GetSysMaterial(1)) sys->Select(0x300000);
        g_vb.Unlock();
        bindScreenStream(dev);
        dev->DrawPrimitive(GFXPT_LINELIST, static_cast<uint32_t>(start), 1);
    }
    return ghw_MoveToXY(x2, y2);
}

int32_t ghw_DrawLinePts(const int32_t* from, const int32_t* to) { return ghw_DrawLine(from[0], from[1], to[0], to[1]); }
int32_t ghw_LineTo(const int32_t* point) { return ghw_DrawLine(g_penX, g_penY, point[0], point[1]); }
int32_t ghw_LineToXY(int32_t x, int32_t y) { return ghw_DrawLine(g_penX, g_penY, x, y); }

// Draws through the ring buffer when the vertices fit, else straight from the caller's memory. No
// material is selected here, so the current one applies.
int32_t ghw_DrawPrimitive(uint32_t type, const GScreenVertex* vertices, int32_t count) {
    GfxDevice* dev = ghw_GetDevice();
    int32_t prims = primitiveCount(type, count);
    if (!dev || !vertices || prims < 0) return -1;
    if (prims == 0) return 0;
    int32_t start = 0;
    void* data = nullptr;
    if (g_vb.Lock(count, &start, &data) == 0) {
        std::memcpy(data, vertices, sizeof(GScreenVertex) * static_cast<size_t>(count));
        g_vb.Unlock();
        bindScreenStream(dev);
        dev->DrawPrimitive(type, static_cast<uint32_t>(start), static_cast<uint32_t>(prims));
        return 0;
    }
    // Reached when the count exceeds the buffer or the lock fails. Direct3D unsets stream 0 after
    // such a draw, which is why the buffered paths bind it every time.
    dev->SetVertexShader(GHW_SCREEN_FVF);
    return dev->DrawPrimitiveUP(type, static_cast<uint32_t>(prims), vertices, sizeof(GScreenVertex));
}

int32_t ghw_DrawIndexedPrimitive(uint32_t type, const GScreenVertex* vertices, int32_t vertexCount,
                                 const uint16_t* indices, int32_t indexCount) {
    GfxDevice* dev = ghw_GetDevice();
    // Only triangle types are accepted; points and lines have lower type values.
    if (!dev || !vertices || !indices || vertexCount < 1 || type < GFXPT_TRIANGLELIST) return -1;
    int32_t prims = primitiveCount(type, indexCount);
    if (prims < 0) return -1;
    if (prims == 0) return 0;
    // An index past the vertices would make the device read beyond the caller's array.
    for (int32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount) return -1;
    int32_t vStart = 0, iStart = 0;
    void* vData = nullptr;
    void* iData = nullptr;
    // Both locks must succeed before anything is copied.
    if (g_vb.Lock(vertexCount, &vStart, &vData) == 0) {
        if (g_ib.Lock(indexCount, &iStart, &iData) == 0) {
            std::memcpy(vData, vertices, sizeof(GScreenVertex) * static_cast<size_t>(vertexCount));
            std::memcpy(iData, indices, 2 * static_cast<size_t>(indexCount));
            g_vb.Unlock();
            g_ib.Unlock();
            bindScreenStream(dev);
            // The vertex start is passed as the base index, so the caller's indices are copied
            // unchanged: with vStart 40, index 2 reads vertex 42.
            dev->SetIndices(g_ib.buffer, static_cast<uint32_t>(vStart));
            dev->DrawIndexedPrimitive(type, 0, static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(iStart),
                                      static_cast<uint32_t>(prims));
            return 0;
        }
        // No vertices were written, so the whole reservation is returned.
        g_vb.UnlockUsed(0);
    }
    if (type == GFXPT_TRIANGLEFAN) return 0;
    dev->SetVertexShader(GHW_SCREEN_FVF);
    return dev->DrawIndexedPrimitiveUP(type, 0, static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(prims),
                                       indices, GFXFMT_INDEX16, vertices, sizeof(GScreenVertex));
}

// Both rectangles are left, top, right, bottom: t in texture coordinates, s in target pixels. The
// caller selects the material beforehand. The result is 0 even if nothing was drawn.
int32_t ghw_DrawTexturedRect(const float* t, const float* s) {
    GfxDevice* dev = ghw_GetDevice();
    int32_t start = 0;
    void* data = nullptr;
    if (!dev || g_vb.Lock(4, &start, &data) != 0) return 0;
    const uint32_t specular = 0xFF000000u;
    // The strip order is top left, top right, bottom left, bottom right, which makes two
    // triangles.
    GScreenVertex v[4] = {
        screenVertex(s[0], s[1], t[0], t[1], specular), screenVertex(s[2], s[1], t[2], t[1], specular),
        screenVertex(s[0], s[3], t[0], t[3], specular), screenVertex(s[2], s[3], t[2], t[3], specular)};
    std::memcpy(data, v, sizeof v);
    g_vb.Unlock();
    bindScreenStream(dev);
    dev->DrawPrimitive(GFXPT_TRIANGLESTRIP, static_cast<uint32_t>(start), 2);
    return 0;
}

void ghw_SetClipRect(const float* rect) { std::memcpy(g_clip, rect, sizeof g_clip); }

// ---- triangle clipping

namespace {

// Remembering the source lets corners that survive clipping keep their original index instead of
// being appended again.
struct ClipVertex {
    GScreenVertex v;
    int32_t source;  // index of an input vertex, or -1 for a new one
};

// Each plane adds at most one corner to a convex polygon, so a triangle ends with at most 3 + 4 =
// 7 vertices, well within the scratch arrays.
enum { CLIP_SCRATCH = 32 };

// Plane p: 0 x >= left, 1 x <= right, 2 y >= top, 3 y <= bottom.
bool inside(const GScreenVertex& v, int p) {
    switch (p) {
    case 0: return v.x >= g_clip[0];
    case 1: return v.x <= g_clip[2];
    case 2: return v.y >= g_clip[1];
    default: return v.y <= g_clip[3];
    }
}

// The point where edge a-b meets plane p: the clipped coordinate on the plane, the other one, z
// and rhw linear, texture coordinates perspective-correct, colours of a.
GScreenVertex intersect(const GScreenVertex& a, const GScreenVertex& b, int p) {
    bool xPlane = p < 2;
    // The planes are numbered left, right, top, bottom but g_clip holds left, top, right, bottom,
    // so planes 1 and 2 swap places.
    float plane = g_clip[p == 0 ? 0 : p == 1 ? 2 : p == 2 ? 1 : 3];
    float ca = xPlane ? a.x : a.y, cb = xPlane ? b.x : b.y;
    // The divisor can't be 0, since this is called only for edges whose ends lie on different
    // sides. From x = -10 to x = 30 with the plane at 0, t is 0.25.
    float t = (plane - ca) / (cb - ca);
    auto lerp = [t](float p0, float p1) { return p0 + (p1 - p0) * t; };
    GScreenVertex r = a;
    // The plane value is stored directly, not interpolated, so rounding can't put the new point
    // outside its own plane.
    r.x = xPlane ? plane : lerp(a.x, b.x);
    r.y = xPlane ? lerp(a.y, b.y) : plane;
    r.z = lerp(a.z, b.z);
    r.rhw = lerp(a.rhw, b.rhw);
    // With t = 0.25, rhw from 1 to 0.5 and u from 0 to 1, the new rhw is 0.875 and u is 0.125 /
    // 0.875, about 0.143 instead of 0.25. A zero rhw falls back to linear.
    auto persp = [&](float pa, float pb) {
        return r.rhw != 0.0f ? ((1 - t) * pa * a.rhw + t * pb * b.rhw) / r.rhw : lerp(pa, pb);
    };
    r.u0 = persp(a.u0, b.u0);
    r.v0 = persp(a.v0, b.v0);
    r.u1 = persp(a.u1, b.u1);
    r.v1 = persp(a.v1, b.v1);
    return r;
}

// One Sutherland-Hodgman pass; returns the new vertex count.
int clipAgainst(const ClipVertex* in, int n, ClipVertex* out, int p) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        // For i = 0 this wraps to the last vertex, which closes the polygon.
        const ClipVertex& prev = in[(i + n - 1) % n];
        const ClipVertex& cur = in[i];
        bool prevIn = inside(prev.v, p), curIn = inside(cur.v, p);
        if (prevIn && curIn) {
            out[m++] = cur;
        } else if (!prevIn && curIn) {
            // When the edge enters, the crossing point precedes the current vertex, which
            // preserves the winding.
            out[m++] = ClipVertex{intersect(prev.v, cur.v, p), -1};
            out[m++] = cur;
        } else if (prevIn) {
            out[m++] = ClipVertex{intersect(prev.v, cur.v, p), -1};
        }
    }
    return m;
}

// Compares exactly, and only position, depth and the first texture pair; colours, rhw and the
// second pair don't count.
bool sameVertex(const GScreenVertex& a, const GScreenVertex& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.u0 == b.u0 && a.v0 == b.v0;
}

}  // namespace

// Returns the corner count of the clipped polygon, 0 if nothing remains, or -1 on failure. The
// indices in out run around a convex polygon, so they can be drawn as a fan, and out needs room
// for 7. New corners are appended to vertices and counted in vertexCount.
int32_t ghw_ClipTriangle(GScreenVertex* vertices, int32_t* vertexCount, int32_t capacity, const uint16_t* indices,
                         uint16_t* out, int32_t firstAppended) {
    if (!vertices || !vertexCount || !indices || !out) return -1;
    for (int i = 0; i < 3; ++i)
        if (indices[i] >= *vertexCount) return -1;
    ClipVertex a[CLIP_SCRATCH], b[CLIP_SCRATCH];
    int n = 3;
    bool allInside = true;
    for (int i = 0; i < 3; ++i) {
        a[i] = ClipVertex{vertices[indices[i]], indices[i]};
        for (int p = 0; p < 4; ++p) allInside = allInside && inside(a[i].v, p);
    }
    // A triangle wholly inside keeps its indices and appends nothing.
    if (allInside) {
        std::memcpy(out, indices, 3 * sizeof(uint16_t));
        return 3;
    }
    ClipVertex* cur = a;
    ClipVertex* next = b;
    for (int p = 0; p < 4 && n > 0; ++p) {
        n = clipAgainst(cur, n, next, p);
        // After the swap cur holds the latest result, also once the loop has ended.
        std::swap(cur, next);
    }
    if (n < 3) return 0;
    for (int i = 0; i < n; ++i) {
        if (cur[i].source >= 0) {
            out[i] = static_cast<uint16_t>(cur[i].source);
            continue;
        }
        int32_t found = -1;
        // Looks for an equal corner among the appended vertices, so neighbouring triangles can
        // share the new points on a common edge. Starting at firstAppended keeps the input
        // vertices out of the search.
        for (int32_t k = std::max(firstAppended, 0); k < *vertexCount && found < 0; ++k)
            if (sameVertex(vertices[k], cur[i].v)) found = k;
        if (found < 0) {
            // The new index must fit both the array and 16 bits; 65535 is the highest allowed.
            // Corners appended before a failure stay in the array and in the count.
            if (*vertexCount >= capacity || *vertexCount > 0xFFFF) return -1;
            found = (*vertexCount)++;
            vertices[found] = cur[i].v;
        }
        out[i] = static_cast<uint16_t>(found);
    }
    return n;
}
