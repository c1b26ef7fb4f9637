// Segment traces of rounds through objects' polygons and people's posed bones. The trace record is
// also filled by ordnance code and the object world's segment queries.
#pragma once

#include <cstdint>

struct DCB;

struct RoundTrace {
    int32_t start[3], end[3], direction[3];  // 16.16; direction is a unit vector
    int32_t length;                          // 16.16
    uint32_t ammoFlags;
    int32_t boxMin[3], boxMax[3];
    DCB* ignored[4];      // shooter, the object it is seated at, that object's parent, one more
    uint32_t hitFlags;    // the polygon's flags, or a bone's body-part code
    int32_t hitMaterial;  // surface number; 19 for a bone
    int32_t moverAngles[3];
    int32_t moverVelocity[3];
    int32_t hitFlag, hitDistance, hitIndex, hitPart, hitPolygon;
};

constexpr int32_t kMaterialFlesh = 19;
constexpr int32_t kMaterialFoliage = 17;
constexpr int32_t kMaterialGlass = 15;
constexpr int32_t kMaterialCloth = 16;
constexpr int32_t kMaterialUnderwater = 7;

// Nearest posed bone of any person within `radius` (16.16) of the segment: 0 on a hit (hit flag,
// distance, person index, bone, body-part code and material 19 set), else 1. In a round pass it
// looks only at the people its grid finds near the segment (round_grid.h), with the same answer.
int32_t round_TraceBones(RoundTrace* trace, int32_t radius);
// Nearest polygon crossed among the objects: 0 on a hit (hit flags, material, flag 1, distance,
// index, sub-model and polygon set), else 1; start, end, direction and length stay as they are.
// In a round pass, over the world's decorations or items, it looks only at the objects its grid
// finds near the segment (round_grid.h), with the same answer.
// With bothSides a crossing from behind counts unless the polygon is one-sided (flag 0x800).
int32_t round_TraceObjects(DCB* objects, int32_t count, RoundTrace* trace, int32_t bothSides);
// The first polygon crossed (any side), with the objects chosen by a box widened 128 units
// horizontally; 0 on a hit.
int32_t round_TraceFirstHit(DCB* objects, int32_t count, RoundTrace* trace);
// round_TraceFirstHit read as a sight test: 1 when clear.
int32_t round_SegmentClearOfObjects(DCB* objects, int32_t count, RoundTrace* trace);
// Fills start, end, unit direction, length and box of a trace; false for a zero-length segment.
bool round_SetupTrace(RoundTrace* trace, const int32_t start[3], const int32_t end[3]);
