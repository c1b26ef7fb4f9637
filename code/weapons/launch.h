// Where a weapon on an object fires from.
// (Stand-in until the weapon models are placed: the launch point is the object's own place.)
#pragma once

#include <cstdint>

#include "engine/math.h"

struct DCB;
struct ModelPoint;

// The launch position and orientation (`out`) and matrix (`matrix`, may be null) of the weapon on
// `object`; for a ridden object the weapon mounted on it. `block` is the weapon block or a given
// pose, `point` a user point or null.
void wpn_GetLaunchPoint(PosRecord* out, int32_t unused, FixMatrix* matrix, DCB* object, void* block,
                        const ModelPoint* point);
