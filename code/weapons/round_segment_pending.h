// The segment sweep of the rounds against object models, which the glow sprites use.
// (Declared here until the rounds module provides it.)
#pragma once

#include <cstdint>

struct DCB;

// A segment: start, end, unit direction (16.16), length and bounding box.
struct RoundSegment {
    int32_t start[3];
    int32_t end[3];
    int32_t direction[3];
    int32_t length;
    int32_t boxMin[3];
    int32_t boxMax[3];
};

// 1 when the segment meets no object's model of the array, 0 at the first hit.
int32_t round_SegmentClearOfObjects(DCB* objects, int32_t count, const RoundSegment* segment);
