/*
 * Draws short-lived vertices out of the shared dynamic vertex buffer. Begin binds the buffer and
 * locks a range, the caller fills it, and End unlocks it and draws from the start index that Begin
 * gave back; the Draw form wraps the same pair round a copy. A Begin that returned a pointer needs
 * its End, or the buffer stays locked.
 */
#include "render/immediate.h"

#include <cstring>

#include "gfx/draw2d.h"
#include "render/device_steps.h"

int32_t render_ImmediatePrimitives(int32_t type, int32_t count) {
    int32_t n = 0;
    switch (type) {
    case GFXPT_LINELIST: n = count / 2; break;
    case GFXPT_LINESTRIP: n = count - 1; break;
    case GFXPT_TRIANGLELIST: n = count / 3; break;
    case GFXPT_TRIANGLESTRIP:
    case GFXPT_TRIANGLEFAN: n = count - 2; break;
    default: break;
    }
    // A strip of one vertex gives -1, and the clamp keeps that from wrapping in the unsigned cast
    // of the draw call.
    return n > 0 ? n : 0;
}

ImmediateVertex* render_BeginImmediate(int32_t count, int32_t* start) {
    GfxDevice* dev = ghw_GetDevice();
    GDynamicVB& vb = r3d_SharedVB();
    if (!dev || !start || count < 1 || count > vb.capacity || !vb.buffer) return nullptr;
    dev->SetVertexShader(R3D_SHARED_FVF);
    dev->SetStreamSource(0, vb.buffer, R3D_SHARED_STRIDE);
    void* out = nullptr;
    if (vb.Lock(count, start, &out) != 0) return nullptr;
    return static_cast<ImmediateVertex*>(out);
}

int32_t render_EndImmediate(int32_t type, int32_t start, int32_t count) {
    GfxDevice* dev = ghw_GetDevice();
    r3d_SharedVB().Unlock();
    if (!dev) return -1;
    // Seven vertices of a triangle list make 7 / 3 = 2 triangles; the seventh is not drawn.
    const int32_t primitives = render_ImmediatePrimitives(type, count);
    if (primitives > 0) dev->DrawPrimitive(uint32_t(type), uint32_t(start), uint32_t(primitives));
    return 0;
}

int32_t render_DrawImmediate(int32_t type, const ImmediateVertex* vertices, int32_t count) {
    if (!vertices) return -1;
    int32_t start = 0;
    ImmediateVertex* out = render_BeginImmediate(count, &start);
    if (!out) return -1;
    std::memcpy(out, vertices, size_t(count) * sizeof(ImmediateVertex));
    return render_EndImmediate(type, start, count);
}

int32_t render_CreateSharedBuffers() {
    water_BuildWakeMesh();
    return r3d_CreateSharedBuffers();
}

void render_ReleaseSharedBuffers() {
    r3d_SharedIB().Release();
    r3d_SharedVB().Release();
    water_ReleaseWakeMesh();
}
