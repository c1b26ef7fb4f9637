// Traces used until the ballistics arrive: no bone is hit, and objects are traced through their
// collision polygons with the world's polygon sweep (which takes crossings from either side).
#include "weapons/round_trace.h"

#include <cstring>

#include "world/query.h"

int32_t round_TraceBones(RoundTrace*, int32_t) { return 1; }

int32_t round_TraceObjects(DCB* objects, int32_t count, RoundTrace* trace, int32_t) {
    SegmentQuery q{};
    std::memcpy(q.start, trace->start, sizeof q.start);
    std::memcpy(q.end, trace->end, sizeof q.end);
    std::memcpy(q.direction, trace->direction, sizeof q.direction);
    q.length = trace->length;
    std::memcpy(q.boxMin, trace->boxMin, sizeof q.boxMin);
    std::memcpy(q.boxMax, trace->boxMax, sizeof q.boxMax);
    for (int i = 0; i < 3; ++i) q.ignored[i] = trace->ignored[i];
    int32_t polygon = 0;
    if (!query_SegmentVsModelPolysAt(objects, count, &q, &polygon)) return 1;
    trace->hitFlag = 1;
    trace->hitDistance = q.hitDistance;
    trace->hitIndex = q.hitIndex;
    trace->hitPart = q.hitPart;
    trace->hitPolygon = polygon;
    return 0;
}
