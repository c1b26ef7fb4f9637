/*
 * Reads the parts and volume kinds of a model's collision model, treating a null model or absent
 * collision data as zero groups.
 */
#include "gfx/model_parts.h"

#include "gfx/model.h"
#include "platform/bytes.h"

namespace {

const CollisionModel* partsCollision(const void* model) {
    const ModelNode* node = static_cast<const ModelNode*>(model);
    return node ? node->collision : nullptr;
}

}  // namespace

int32_t model_PartGroupCount(const void* model) {
    const CollisionModel* cm = partsCollision(model);
    return cm && cm->parts && cm->partCount > 0 ? cm->partCount : 0;
}

int32_t model_PartKinds(const void* model, int32_t group, int32_t* kinds, int32_t capacity) {
    // The range check also proves the collision model and its parts array non-null, so the next
    // line dereferences them unchecked.
    if (!kinds || group < 0 || group >= model_PartGroupCount(model)) return 0;
    const CollisionPart& part = partsCollision(model)->parts[group];
    int32_t n = 0;
    for (int32_t v = 0; part.volumes && v < part.volumeCount && n < capacity; ++v)
        kinds[n++] = get_i32le(part.volumes[v].raw);
    return n;
}
