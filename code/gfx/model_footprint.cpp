#include "gfx/model_footprint.h"

#include "gfx/model.h"
#include "platform/bytes.h"

namespace {

// The three corner indices of an occluder face (12 bytes: byte 0 a corner, byte 3 the plane, three
// u16 edges at 4, 6 and 8, each joining the vertex of its low byte to that of bits 8 to 14); false
// when the edges do not join exactly three vertices of the occluder.
bool footprintCorners(const Occluder& o, const uint8_t* face, int32_t corners[3]) {
    int32_t count = 0;
    auto add = [&](int32_t v) {
        if (v < 0 || v >= o.vertexCount) return false;
        for (int32_t i = 0; i < count; ++i)
            if (corners[i] == v) return true;
        if (count == 3) return false;
        corners[count++] = v;
        return true;
    };
    if (!add(face[0])) return false;
    for (int32_t e = 0; e < 3; ++e) {
        const uint16_t edge = get_u16le(face + 4 + 2 * e);
        if (!add(edge & 0xFF) || !add((edge >> 8) & 0x7F)) return false;
    }
    return count == 3;
}

}  // namespace

int32_t model_GetFootprint(const ModelNode* model, float (*triangles)[3][3], int32_t max) {
    if (!model || !model->occluders || !triangles || max <= 0) return 0;
    int32_t n = 0;
    for (int32_t k = 0; k < model->occluderCount && n < max; ++k) {
        const Occluder& o = model->occluders[k];
        if (!o.vertices || !o.faces) continue;
        for (int32_t f = 0; f < o.faceCount && n < max; ++f) {
            const uint8_t* face = o.faces + 12 * f;
            int32_t c[3];
            if (!footprintCorners(o, face, c)) continue;
            float(&t)[3][3] = triangles[n];
            for (int32_t i = 0; i < 3; ++i)
                for (int32_t a = 0; a < 3; ++a) t[i][a] = o.vertices[3 * c[i] + a];
            const int32_t plane = face[3];
            if (!o.planes || plane >= o.planeCount) {
                ++n;
                continue;
            }
            const float u[3] = {t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
            const float v[3] = {t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
            const float normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const float* p = o.planes + 4 * plane;
            if (normal[0] * p[0] + normal[1] * p[1] + normal[2] * p[2] < 0.0f)
                for (int32_t a = 0; a < 3; ++a) {
                    const float swap = t[1][a];
                    t[1][a] = t[2][a];
                    t[2][a] = swap;
                }
            ++n;
        }
    }
    return n;
}
