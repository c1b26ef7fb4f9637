// Ground and hull probes: the ground height under an object (terrain, then the objects near it
// that can be stood on), a vertical line of probe points against one object's solid volumes, the
// push of spheres out of an object, the slope under an object and the ladder test of a body.
// They read the solid (kind 1) volumes of collision models; points are (x, y, z, unused) in
// world 16.16. Nothing here allocates.
#pragma once

#include <cstdint>

struct DCB;

constexpr int32_t kGroundProbePoints = 33;

// The ground height (16.16) under (x + dx, y + dy), probing down from dz above the object with
// points `step` apart and of radius `step`; sets the object's parent to the object found under it
// (null for the terrain). Only "Landable" neighbours count unless `includeAll`; powerups never.
int32_t organic_FindGround(DCB* object, int32_t dx, int32_t dy, int32_t dz, int32_t step, int32_t includeAll);

// 1 when a probe point of radius `radius` lies inside a solid volume of the object; `contact`
// gets the x and y of the highest such point pushed to the surface, and the surface height.
// Hidden parts and a building's door parts are not probed.
int32_t organic_ProbeModelHulls(const int32_t (*points)[4], int32_t radius, int32_t count, DCB* object,
                                int32_t contact[3]);

// 1 when a sphere penetrates a solid volume of the object; `push` (x, y, z) is the sum of the
// penetrations (the spheres move by minus it).
int32_t organic_PushOutOfModel(const int32_t (*spheres)[4], const int32_t* radii, int32_t count, DCB* object,
                               int32_t push[3]);

// The mean ground height of four probes around the object less its model's ground offset;
// `pitch` and `roll` (binary angles) from the height differences along and across its yaw.
int32_t organic_MeasureSlope(DCB* object, int32_t* pitch, int32_t* roll, int32_t includeAll);

// 1 when the person's body at (x, y, z) touches a ladder volume of one of its neighbours.
int32_t organic_TouchesLadder(DCB* person, int32_t x, int32_t y, int32_t z);
