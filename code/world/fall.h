// Loose objects that are not characters: the floor under a point, objects that drop straight down
// onto it, objects that fly and bounce off what they meet, and objects that ride what they rest on.
#pragma once

#include <cstdint>

struct DCB;
struct SegmentQuery;

// Flag item ids (the definition's id).
enum : int32_t {
    kFlagSide1 = 4091,
    kFlagSide2 = 4093,
    kFlagNeutral = 4095,
    kFlagBaseSide1 = 4098,
    kFlagBaseSide2 = 4100,
    kFlagBaseSide4 = 4102,
    kFlagBaseSide3 = 4103,
};

// Gravity of a falling object per step, and of a bouncing one.
constexpr int32_t kFallGravity = 167;
constexpr int32_t kBounceGravity = 334;

// Height (16.16) of the highest decoration or item surface under the point, or of the terrain when
// that is higher or nothing is found (left out with skipTerrain, then the point's own z). self is
// ignored; stoodOn (may be null) receives the object found, or null. Objects are found only when
// the point lies within their reach (the trace has no direction).
int32_t world_GetFloorHeight(const int32_t point[3], DCB* self, DCB** stoodOn, int32_t skipTerrain);

// Think: drops the object by its velocity onto the highest surface below it; on landing it rides
// (or follows) what it landed on, or keeps no think.
void think_Fall(DCB* object);
// Think: flies along the velocity, bounces off the nearest object met and settles.
void think_Bounce(DCB* object);
// Reflects the object's velocity about the polygon of the hit (the query's part and polygon);
// without such a surface the object is turned back horizontally once.
void world_BounceOffModel(DCB* object, const SegmentQuery* query, DCB* hit);
// Think: keeps the object at its place on its parent as the parent moves and turns, and rebuilds
// its matrix when stale.
void think_FollowParent(DCB* object);
// Think of an object resting on another: follows the object stood on the same way.
void think_RideParent(DCB* object);
