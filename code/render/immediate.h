// Immediate drawing: a handful of untransformed, coloured primitives drawn through the shared
// dynamic vertex buffer (1,024 vertices of format 0x2C2) by renderers that own no buffer of their
// own -- the dynamic lights' glows, swaying lines hung from objects.
#pragma once

#include <cstdint>

#include "gfx/r3d.h"

// Copies the vertices into the shared buffer and draws them from there: type 2 line list (n / 2
// lines), 3 line strip (n - 1), 4 triangle list (n / 3), 5 triangle strip (n - 2), 6 triangle
// fan (n - 2); any other type, or too few vertices for one primitive, copies but draws nothing.
// 0, or -1 when nothing could be copied: no vertices, more than the buffer holds (1,024), or no
// buffer.
int32_t render_DrawImmediate(int32_t type, const ImmediateVertex* vertices, int32_t count);
// The same draw with the caller writing the vertices in place: render_BeginImmediate sets the
// shared buffer's format and stream and locks room for `count` vertices (null, nothing locked, for
// the cases render_DrawImmediate refuses); the caller fills all of them and render_EndImmediate
// unlocks and draws them (0, or -1 with no device).
ImmediateVertex* render_BeginImmediate(int32_t count, int32_t* start);
int32_t render_EndImmediate(int32_t type, int32_t start, int32_t count);
// The primitive count a type draws from n vertices (0 for a type not drawn).
int32_t render_ImmediatePrimitives(int32_t type, int32_t count);

// Mission start and end: the wake mesh, then the shared dynamic buffers; released in turn.
int32_t render_CreateSharedBuffers();
void render_ReleaseSharedBuffers();
