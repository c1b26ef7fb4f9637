#include "character/hitbones.h"

#include <algorithm>
#include <cmath>

#include "character/organic_pose.h"
#include "gfx/model.h"
#include "gfx/model_draw.h"
#include "platform/bytes.h"
#include "world/dcb.h"

namespace {

struct Box {
    float lo[3], hi[3];
    bool any;
};

void grow(Box& b, const float p[3]) {
    for (int a = 0; a < 3; ++a) {
        b.lo[a] = b.any ? std::min(b.lo[a], p[a]) : p[a];
        b.hi[a] = b.any ? std::max(b.hi[a], p[a]) : p[a];
    }
    b.any = true;
}

// The box (model space, renderer axes) of the vertices that segment `s`'s rigid batches name.
// Batches whose vertex run lies outside the model's vertex array add nothing.
Box segmentBox(const ModelNode* model, const RenderModel* rm, int32_t s) {
    Box box{{0, 0, 0}, {0, 0, 0}, false};
    const ModelSegment& seg = rm->segments[s];
    if (!model->vertices || model->vertexSize < 12 || !seg.groups) return box;
    for (int32_t g = 0; g < seg.groupCount; ++g) {
        for (int l = 0; l < 2; ++l) {
            const BatchGroup& group = seg.groups[g];
            if (!group.list[l]) continue;
            for (int32_t k = 0; k < group.count[l]; ++k) {
                const uint8_t* head = group.list[l][k].head;
                if (!head) continue;
                const int64_t first = get_i32le(head + 16), last = first + int64_t(get_i32le(head + 20));
                if (first < 0 || last < first || last >= model->vertexCount) continue;
                for (int64_t v = first; v <= last; ++v) {
                    const uint8_t* at = model->vertices + v * model->vertexSize;
                    const float p[3] = {get_f32le(at), get_f32le(at + 4), get_f32le(at + 8)};
                    if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) grow(box, p);
                }
            }
        }
    }
    return box;
}

// A part without vertices of its own spans from its pivot to its farthest child's pivot.
Box skeletonBox(const ModelPartInfo* info, int32_t count, int32_t s) {
    Box box{{0, 0, 0}, {0, 0, 0}, false};
    grow(box, info[s].pivot);
    float far = -1.0f;
    int32_t child = -1;
    for (int32_t c = s + 1; c < count; ++c) {
        if (info[c].parent != s) continue;
        float d = 0;
        for (int a = 0; a < 3; ++a) d += (info[c].pivot[a] - info[s].pivot[a]) * (info[c].pivot[a] - info[s].pivot[a]);
        if (d > far) far = d, child = c;
    }
    if (child >= 0) grow(box, info[child].pivot);
    return box;
}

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
    const int32_t count = std::min({model_GetParts(rm, info, kPoseParts), rm->segmentCount, kPoseParts, capacity});
    if (count <= 0) return 0;
    MatrixF pose[kPoseParts];
    organic_ComputePose(pose, person, nullptr, nullptr, nullptr);
    for (int32_t j = 0; j < count; ++j) {
        Box box = segmentBox(model, rm, j);
        if (!box.any) box = skeletonBox(info, count, j);
        float local[3], diag = 0;
        for (int a = 0; a < 3; ++a) {
            local[a] = (box.lo[a] + box.hi[a]) * 0.5f;
            diag += (box.hi[a] - box.lo[a]) * (box.hi[a] - box.lo[a]);
        }
        const MatrixF& m = pose[j];
        float w[3];
        for (int c = 0; c < 3; ++c)
            w[c] = local[0] * m.m[0][c] + local[1] * m.m[1][c] + local[2] * m.m[2][c] + m.m[3][c];
        // Renderer axes to the world's: x = renderer z, y = -renderer x, z = renderer y.
        out[j].centre[0] = toFixed(w[2]);
        out[j].centre[1] = toFixed(-w[0]);
        out[j].centre[2] = toFixed(w[1]);
        out[j].radius = toFixed(0.5f * std::sqrt(diag));
        out[j].partCode = static_cast<uint32_t>(j);
    }
    return count;
}
