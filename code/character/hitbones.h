// The posed bones a round can hit on a person: each bone's centre in the world, its radius and
// its body-part code, indexed by bone number. (Stand-in until the person models carry hit bones:
// a fixed upright body built around the person's position.)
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

// Fills up to `capacity` bones of the person's current pose; the bone count.
int32_t organic_GetHitBones(DCB* person, HitBone* out, int32_t capacity);
