// Processor skinning blend (see skin.h).
#include "render/skin.h"

namespace {

// p transformed as a point by m (row vector), divided by w.
inline void transformCoord(const float* m, float x, float y, float z, float out[3]) {
    // An affine bone matrix has 0, 0, 0, 1 in these four places, which makes w 1 and the division
    // harmless.
    const float w = x * m[3] + y * m[7] + z * m[11] + m[15];
    const float inv = 1.0f / w;
    out[0] = (x * m[0] + y * m[4] + z * m[8] + m[12]) * inv;
    out[1] = (x * m[1] + y * m[5] + z * m[9] + m[13]) * inv;
    out[2] = (x * m[2] + y * m[6] + z * m[10] + m[14]) * inv;
}

}  // namespace

void render_BlendSkinnedVertices(const SkinnedVertexIn* in, SkinnedVertexOut* out, int32_t count,
                                 const float (*bones)[16], int32_t boneCount) {
    if (count <= 0 || boneCount <= 0 || !in || !out || !bones) return;
    const uint32_t limit = static_cast<uint32_t>(boneCount);
    for (int32_t i = 0; i < count; ++i) {
        const SkinnedVertexIn& v = in[i];
        // The fourth weight is whatever the other three leave, so the sum stays 1: 0.5, 0.25 and
        // 0.125 leave 0.125.
        const float w[4] = {v.w0, v.w1, v.w2, 1.0f - (v.w0 + v.w2 + v.w1)};
        float sum[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            // A bone index outside the palette falls back to bone 0, which exists because
            // boneCount was checked to be positive.
            const float* m = bones[v.bone[k] < limit ? v.bone[k] : 0];
            float p[3];
            transformCoord(m, v.x, v.y, v.z, p);
            sum[0] += w[k] * p[0];
            sum[1] += w[k] * p[1];
            sum[2] += w[k] * p[2];
        }
        // Normals follow the first bone alone, whatever its weight, through the 3 x 3 part without
        // translation, and are not normalised again.
        const float* m0 = bones[v.bone[0] < limit ? v.bone[0] : 0];
        SkinnedVertexOut& o = out[i];
        o.x = sum[0];
        o.y = sum[1];
        o.z = sum[2];
        o.nx = v.nx * m0[0] + v.ny * m0[4] + v.nz * m0[8];
        o.ny = v.nx * m0[1] + v.ny * m0[5] + v.nz * m0[9];
        o.nz = v.nx * m0[2] + v.ny * m0[6] + v.nz * m0[10];
        o.diffuse = 0;
        o.u0 = v.u0;
        o.v0 = v.v0;
        o.u1 = v.u1;
        o.v1 = v.v1;
    }
}
