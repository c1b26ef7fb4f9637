// Processor skinning: blends vertices weighted to up to four bones into plain vertices of format
// 0x252 in world space, for skinned models drawn without a skinning device path.
#pragma once

#include <cstdint>

// The 56-byte palette-skinned vertex as the model reader keeps it.
struct SkinnedVertexIn {
    float x, y, z;
    float w0, w1, w2;  // the fourth weight is 1 - w0 - w1 - w2
    uint8_t bone[4];
    float nx, ny, nz;
    float u0, v0, u1, v1;
};
static_assert(sizeof(SkinnedVertexIn) == 56, "skinned vertices are 56 bytes");

// Format 0x252: position, normal, diffuse colour, two coordinate pairs.
struct SkinnedVertexOut {
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse;
    float u0, v0, u1, v1;
};
static_assert(sizeof(SkinnedVertexOut) == 44, "blended vertices are 44 bytes");

// Blends `count` vertices with `boneCount` 4x4 bone matrices (row vectors, 16 floats each): the
// position is the weighted sum of the four bone transforms (each divided by its w), the normal
// turns with bone b0 only and is not renormalised, the colour is 0 and the coordinates are copied.
// A bone number at or beyond `boneCount` uses bone 0; a count or bone count of 0 or less does
// nothing.
void render_BlendSkinnedVertices(const SkinnedVertexIn* in, SkinnedVertexOut* out, int32_t count,
                                 const float (*bones)[16], int32_t boneCount);
