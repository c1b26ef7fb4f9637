// The posed bones a round can hit on a person: each bone's centre in the world, its radius and
// its body-part code, indexed by bone number.
//
// A bone is a part (segment) of the first render level of the person's model (its destroyed
// model while that one shows). Its local extent is the box of the part's own vertices, or, for a
// part without vertices of its own (skinned models), the span from its pivot to its farthest
// child's pivot; the model measures both once, when its level is read (`model_SegmentExtent`).
// The centre is that box's middle carried by the part's posed matrix (`organic_ComputePose`), the
// radius half the box's diagonal, and the body-part code the bone number, the hit kind that the
// person's event code reads.
#pragma once

#include <cstdint>

struct DCB;

constexpr int32_t kHitBoneMax = 64;
constexpr int32_t kHeadBone = 14;

struct HitBone {
    int32_t centre[3];  // 16.16 world
    int32_t radius;     // 16.16
    uint32_t partCode;  // body-part code of the bone
};

// Fills up to `capacity` bones of the person's current pose; the bone count, 0 for a person
// without a model or render level.
int32_t organic_GetHitBones(DCB* person, HitBone* out, int32_t capacity);
