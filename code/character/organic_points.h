// Points of a person's model and along its view: named user points, the sight and aim points.
#pragma once

#include <cstdint>

#include "engine/math.h"

struct DCB;

// A user point of the object's model (the destroyed model once the object is destroyed), found by
// name in any case. 1 when found; with `position` the point in the world through the model's part
// matrices (0 when the model has none), with `heading` its direction's heading as a binary angle.
int32_t organic_GetUserPoint(DCB* object, const char* name, FixVec* position, int32_t* heading);
// The same for the point of that 1-based number in the model's list; without the point the
// position is the object's own.
int32_t organic_GetUserPointByNumber(DCB* object, int32_t number, FixVec* position);

// Points `distance` (16.16) along the character's view from its eye pose, in a module-wide record
// {x, y, z, 0, 0, 0} that the next call overwrites. The sight point is cut short at the water
// surface and the terrain unless `noClip` is set; the aim point adds the offsets to the eye's yaw
// and pitch and is always cut at the water, at the terrain only outside buildings (flags 0x10);
// the far sight point looks 750.0 ahead.
const PosRecord* organic_GetSightPoint(DCB* character, int32_t noClip, int32_t distance);
const PosRecord* organic_GetAimPoint(DCB* character, int32_t distance, int32_t yawOffset, int32_t pitchOffset);
const PosRecord* organic_GetFarSightPoint(DCB* character, int32_t noClip);
