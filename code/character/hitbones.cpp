/*
 * Turns a person's current pose into spheres for hit tests, one per model part. The pose is
 * computed once for the whole person; each part's local box is then reduced to a middle and a
 * diagonal, and the middle is carried through that part's matrix into 16.16 world axes.
 */
#include "character/hitbones.h"

#include <algorithm>
#include <cmath>

#include "character/organic_pose.h"
#include "gfx/model.h"
#include "gfx/model_draw.h"
#include "world/dcb.h"

namespace {

// The farthest child among the first `count` parts, when the model's own answer lies beyond them.
int32_t farthestChild(const ModelPartInfo* info, int32_t count, int32_t s) {
    // Squared distances suffice for the comparison. Starting below zero lets a child whose pivot
    // coincides with the parent's still win over no child.
    float far = -1.0f;
    int32_t child = -1;
    for (int32_t c = s + 1; c < count; ++c) {
        if (info[c].parent != s) continue;
        float d = 0;
        for (int a = 0; a < 3; ++a) d += (info[c].pivot[a] - info[s].pivot[a]) * (info[c].pivot[a] - info[s].pivot[a]);
        if (d > far) far = d, child = c;
    }
    return child;
}

// Rounds to the nearest 16.16 value, 1.5 giving 98304, and clamps first because casting a double
// beyond the int32 range is undefined.
int32_t toFixed(float v) {
    const double f = std::nearbyint(double(v) * 65536.0);
    return static_cast<int32_t>(std::clamp(f, double(INT32_MIN), double(INT32_MAX)));
}

}  // namespace

int32_t organic_GetHitBones(DCB* person, HitBone* out, int32_t capacity) {
    if (!person || !out || capacity <= 0) return 0;
    const ModelNode* model = (person->flags & DCB_SHOW_DEAD) && person->model_dead ? person->model_dead : person->model;
    const RenderModel* rm = model && model->renderModelCount > 0 ? model->renderModels[0] : nullptr;
    if (!rm || !rm->segments || rm->segmentCount <= 0) return 0;
    ModelPartInfo info[kPoseParts];
    // The smallest limit wins, so neither the local arrays, the segments nor the caller's array is
    // indexed past its end.
    const int32_t count = std::min({model_GetParts(rm, info, kPoseParts), rm->segmentCount, kPoseParts, capacity});
    if (count <= 0) return 0;
    MatrixF pose[kPoseParts];
    organic_ComputePose(pose, person, nullptr, nullptr, nullptr);
    for (int32_t j = 0; j < count; ++j) {
        // The box of the part's own vertices, else the span from its pivot to its farthest child's.
        const ModelSegmentExtent e = model_SegmentExtent(model, rm, j);
        float lo[3], hi[3];
        if (e.any) {
            for (int a = 0; a < 3; ++a) lo[a] = e.lo[a], hi[a] = e.hi[a];
        } else {
            // A negative farChild passes this test too and means no child: the box shrinks to the
            // pivot and the radius becomes 0.
            const int32_t child = e.farChild < count ? e.farChild : farthestChild(info, count, j);
            for (int a = 0; a < 3; ++a) {
                const float p = info[j].pivot[a], q = child >= 0 ? info[child].pivot[a] : p;
                lo[a] = std::min(p, q), hi[a] = std::max(p, q);
            }
        }
        float local[3], diag = 0;
        for (int a = 0; a < 3; ++a) {
            local[a] = (lo[a] + hi[a]) * 0.5f;
            diag += (hi[a] - lo[a]) * (hi[a] - lo[a]);
        }
        const MatrixF& m = pose[j];
        float w[3];
        for (int c = 0; c < 3; ++c)
            w[c] = local[0] * m.m[0][c] + local[1] * m.m[1][c] + local[2] * m.m[2][c] + m.m[3][c];
        // Renderer axes to the world's: x = renderer z, y = -renderer x, z = renderer y.
        out[j].centre[0] = toFixed(w[2]);
        out[j].centre[1] = toFixed(-w[0]);
        out[j].centre[2] = toFixed(w[1]);
        // A box of 0.2 x 0.4 x 0.4 has a squared diagonal of 0.36, so the radius is 0.3, stored as
        // 19661.
        out[j].radius = toFixed(0.5f * std::sqrt(diag));
        out[j].partCode = static_cast<uint32_t>(j);
    }
    return count;
}
