// Line tests against game objects: the one segment record, the volume and polygon sweeps that
// walk an object array with it, and the composite sight and ray queries built on them.
//
// Queries answer 0 when something is in the way and 1 when clear; ray queries return the object
// hit or null. Points, pads and distances are 16.16.
#pragma once

#include <cstdint>

struct DCB;

struct SegmentQuery {
    int32_t start[3];
    int32_t end[3];        // the sweeps move it toward the start as they find objects
    int32_t direction[3];  // unit vector, 1.0 = 65536
    int32_t length;
    int32_t boxMin[3];
    int32_t boxMax[3];
    int32_t pad;      // widens every object in the volume sweeps
    DCB* ignored[4];  // ignored[0] is the looker; ignored[1] empty: polygons of kind 16 are skipped
    uint32_t hitPolygonFlags;
    int32_t hitPolygonKind;
    int32_t hitFlag;
    int32_t hitDistance;
    int32_t hitIndex;
    int32_t hitPart;
    int32_t hitPolygon;
};

// A segment shorter than this (1/4096 unit) is no query at all.
constexpr int32_t kMinSegmentLength = 16;
// A polygon pair whose distance sum overflows gets this distance, beyond any segment.
constexpr int32_t kOverflowHitDistance = 0x40000000;
// Segments from this length on are not tested by the water-and-objects query.
constexpr int32_t kMaxWaterSegment = 0x3200000;
// Friendly people nearer than this to the start never block.
constexpr int32_t kFriendlyClearance = 0x30000;
// Collision polygon flag: not collidable.
constexpr uint32_t kPolygonNoCollide = 0x2;
// Polygon kind skipped while ignored[1] is empty.
constexpr int32_t kPolygonKindSecondOnly = 16;
// Cheat bit that turns ray hits into polygon tests.
constexpr uint32_t kCheatPolygonRays = 0x40000;

// 0, or 1 when the segment is shorter than 16 and the record holds no query.
int32_t query_InitSegment(SegmentQuery* q, const int32_t start[3], const int32_t end[3], int32_t pad);
// 0 when an object's solid volumes are crossed (the first in array order), else 1.
int32_t query_SegmentVsObjects(DCB* objects, int32_t count, SegmentQuery* q);
// 0 when something blocked the segment, else 1; the segment is shortened to each hit.
int32_t query_SweepObjects(DCB* objects, int32_t count, SegmentQuery* q, int32_t include);
int32_t query_SweepObjectsExact(DCB* objects, int32_t count, SegmentQuery* q, int32_t include);
// The hit distance of the nearest polygon hit, or 0 when none.
int32_t query_SegmentVsModelPolys(DCB* objects, int32_t count, SegmentQuery* q);
// 0 at the first polygon hit, 1 when none.
int32_t query_SegmentVsModelPolys2(DCB* objects, int32_t count, SegmentQuery* q);
// 1 when the 16.16 point lies inside the triangle of 8.8 vertices (four int16 words each: x, y,
// z, unused) in the given projection (1: x-y, 2: x-z, 4: y-z).
int32_t query_PointInTriangle(const int32_t point[3], const int16_t indices[3], const int16_t* vertices,
                              int32_t projection);
// query_SegmentVsModelPolys that also gives the index of the nearest polygon hit (round traces).
int32_t query_SegmentVsModelPolysAt(DCB* objects, int32_t count, SegmentQuery* q, int32_t* polygon);

int32_t query_SegmentClear(DCB* a, DCB* b, const int32_t from[3], const int32_t to[3], int32_t pad);
int32_t query_ObjectsSeeEachOther(DCB* a, DCB* b);
int32_t query_LineOfSight(DCB* a, DCB* b, const int32_t from[3], const int32_t to[3], int32_t pad, int32_t include,
                          DCB** blocker);
int32_t query_BlastLineOfSight(DCB* a, DCB* b, const int32_t from[3], const int32_t to[3], int32_t pad);
DCB* query_RayHitObjects(DCB* looker, const int32_t start[3], int32_t end[3], int32_t include);
DCB* query_RayHitObjectsSimple(DCB* looker, const int32_t start[3], int32_t end[3]);
DCB* query_RayHitPerson(DCB* looker, const int32_t start[3], int32_t end[3]);
DCB* query_RayHitDecoration(DCB* looker, const int32_t start[3], const int32_t end[3]);
int32_t query_TraceBetween(DCB* looker, const int32_t from[3], int32_t to[3]);
// 1 clear, 2 clear with an end at or below the water, 3 the terrain blocks, 0 too long to test,
// -d a decoration or item polygon blocks at distance d.
int32_t query_SegmentVsTerrainAndObjects(DCB* a, const int32_t from[3], DCB* b, const int32_t to[3]);
int32_t query_SegmentVsWaterAndObjects(DCB* a, const int32_t from[3], DCB* b, const int32_t to[3]);
// 0 when the segment crosses the water surface (hit distance = distance to the crossing), else 1.
int32_t query_SegmentVsWater(SegmentQuery* q);
