// Round traces through objects and people's bones: the trace record and the two traces that the
// object queries drive.
#pragma once

#include <cstdint>

struct DCB;

struct RoundTrace {
    int32_t start[3], end[3], direction[3];
    int32_t length;
    int32_t boxMin[3], boxMax[3];
    DCB* ignored[3];
    int32_t hitFlag, hitDistance, hitIndex, hitPart, hitPolygon;
    int32_t spare[4];  // cleared by callers
};

// 0 on a hit through a person's posed bones (hit flag, distance, people index set), else 1.
int32_t round_TraceBones(RoundTrace* trace, int32_t mode);
// 0 on a hit through the objects' polygons (hit flag 1, distance, index, part, polygon set),
// else 1; start, end, direction and length stay as they are. Mode 1 also takes crossings from
// behind.
int32_t round_TraceObjects(DCB* objects, int32_t count, RoundTrace* trace, int32_t mode);
